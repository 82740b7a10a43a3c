// A particle effect drawn on the software device with its texture found beside the effect script.
#include "core/particles/luaparticlesystem.h"
#include "vtlib/core/render/texturetestfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// Takes an effect from files on disk to pixels on the target. A texture and a script are written
// to the fx folder and indexed, the script is loaded by path, and one particle is emitted and
// drawn between BeginDraw and EndDraw. Pixels inside and outside the expected square are then
// compared.
class ParticleDrawTest : public TTextureTest
{
};

TEST_F(ParticleDrawTest, EffectTexturesResolveBesideTheEffectAndDrawOnTheScreen)
{
    std::filesystem::create_directories(Path("user/fx"));
    std::filesystem::create_directories(Path("assets/fx"));
    WriteSolidPng("fx/dot.png", 4, 4, 0xFFFF0000);
    WriteFile("assets/fx/dots.lua", "SetNumParticles(2) SetTexture('dot.png') pPosition:Init(Vec2(10, 10))\n"
                                    "function Update() SetTexture('nosuch.png') end");
    BuildFileIndex();

    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("fx/dots.lua"));
    auto* quads = dynamic_cast<T2dParticleRenderer*>(system.GetRenderer().get());
    ASSERT_NE(quads, nullptr);
    const TTexturePtr texture = quads->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(quads->GetTextureSize().x, 4.0f);
    // A name that finds nothing keeps the texture.
    system.Update(16);
    EXPECT_EQ(quads->GetTexture(), texture);

    system.CreateParticles(1);
    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    system.Draw(TVec3(0, 0, 0));
    renderer->End2d();
    renderer->EndDraw();
    // The 4 x 4 texture is centred on (10, 10), so it covers pixels 8 to 11 both ways. Pixel (12,
    // 12) is just past the far edge.
    EXPECT_EQ(Pixel(9, 9), 0xFFFF0000u);
    EXPECT_EQ(Pixel(8, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(12, 12), 0xFF000000u);
    EXPECT_EQ(Pixel(6, 6), 0xFF000000u);
}
} // namespace
