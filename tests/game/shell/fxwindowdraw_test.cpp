// The effect window on the screen: its effect is drawn where its positions say, whatever the window's own
// place and size.
#include "gametestsupport.h"
#include "platform/graphics/headlesspresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
class FXWindowDrawTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        const std::string path = std::string(m_root) + "/assets/fx/red.png";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::vector<uint32_t> pixels(16 * 16, 0xFFFF0000u);
        ASSERT_TRUE(GfxWritePng(path, pixels.data(), 16, 16, 16, true));
        // One red particle that stays where it is made.
        WriteAsset("fx/still.lua",
                   "SetNumParticles( 1 ) SetTexture( 'fx/red.png' ) "
                   "pColor:Init( Color( 1, 0, 0, 1 ) ) "
                   "function Update( seconds ) if GetParticleCount() == 0 then CreateParticles( 1 ) "
                   "end end");
    }
    // Red pixels in the box around (x, y).
    int RedAround(int x, int y, int reach) const
    {
        int red = 0;
        for (int py = y - reach; py <= y + reach; ++py)
            for (int px = x - reach; px <= x + reach; ++px)
                if ((Screen()->Pixel(uint32_t(px), uint32_t(py)) & 0xFFFFFFu) == 0xFF0000u)
                    ++red;
        return red;
    }
};

TEST_F(FXWindowDrawTest, ASmallWindowAwayFromItsEffectStillDrawsItWhereItsPositionsSay)
{
    StartGame();
    ASSERT_TRUE(Lua("PushModal( 'fxpage' ) "
                    "FXWindow{ name = 'small', x = 300, y = 200, w = 10, h = 10, fx = 'fx/still.lua', "
                    "posx = 100, posy = 50 }()"))
        << Log();
    Frames(20);
    EXPECT_GT(RedAround(100, 50, 12), 50) << "the effect is cut away by the window's rectangle";
    EXPECT_EQ(RedAround(305, 205, 5), 0) << "the window's place does not move the effect";
}
} // namespace
