// The tutorial's ring effects from the sample content: a ring follows the point it is drawn at, so it moves
// with the world when the view scrolls instead of trailing behind on the screen.
#include "core/particles/fxsprite.h"
#include "support/testfolders.h"
#include "vtlib/core/particles/particletestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace TS50
{
namespace
{
class TutorialEffectsTest : public TParticleTestBase
{
protected:
    std::string ReadSample(const std::string& name)
    {
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(TutorialEffectsTest, RingsFollowTheirTargetWhenTheViewScrolls)
{
    struct TCase
    {
        const char* file;
        float reach; // the farthest a glint sits from the ring's centre
    };
    const TCase cases[] = {{"fx/tutorial_circle.lua", 29.0f},
                           {"fx/tutorial_bigcircle.lua", 59.0f},
                           {"fx/tutorial_longcircle.lua", 67.0f}};
    for (const TCase& c : cases)
    {
        const std::string text = ReadSample(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        AddFile(c.file, text + "\ngPos = GetParticleMemberParts(pPosition)\n");
        TFxSpritePtr ring = CreateFxSprite(0, c.file, false, 0.0f);
        ASSERT_TRUE(ring) << c.file;
        // Half a second around one screen point, then the view scrolls by 150 pixels.
        for (int frame = 0; frame < 30; ++frame)
        {
            ring->Draw(TDrawParams(TVec2(200, 200)), -1);
            ring->Update(16, TVec2());
        }
        ring->Draw(TDrawParams(TVec2(350, 200)), -1);
        ring->Update(16, TVec2());
        TLuaParticleSystem& system = *ring->GetParticleSystem();
        ASSERT_GT(system.GetParticleCount(), 10u) << c.file;
        const int pos = std::stoi(Global(system, "gPos"));
        for (const float* p : system.GetCollection().GetLive())
            EXPECT_LE(std::hypot(p[pos] - 350.0f, p[pos + 1] - 200.0f), c.reach) << c.file;
    }
}
} // namespace
} // namespace TS50
