// The game window's drawing: the world under and over its children, dimming under dialogs, and screenshots.
#include "gametestsupport.h"

#include "core/image/jpegcodec.h"
#include "platform/graphics/headlesspresenter.h"

#include <filesystem>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
class GameDrawTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
        const std::string path = std::string(m_root) + "/assets/ui/white.png";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        GfxWritePng(path, white.data(), 64, 64, 64, true);
        WriteAsset("scripts/game.lua", "PushModal( 'thegame' )\nGameWindow{ name = 'game_win', x = 0, y = 0, "
                                       "w = 800, h = 600, Bitmap{ name = 'patch', x = 100, y = 100, "
                                       "image = 'ui/white.png' } }()");
    }
    // The red of a pixel of the screenshot file.
    int ScreenshotRed(int x, int y)
    {
        uint32_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        if (!ReadJpegFile("user:screenshot.jpg", pixels, w, h))
            return -1;
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(h, 600u);
        const int red = int((pixels[size_t(y) * w + size_t(x)] >> 16) & 0xFF);
        ReleaseJpegPixels(pixels);
        return red;
    }
};
} // namespace

TEST_F(GameDrawTest, DialogsDimTheGameButScreenshotsShowItUndimmed)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    Frames(2);
    EXPECT_EQ(Screen()->Pixel(120, 120) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_TRUE(Lua("PushModal( 'dialog' )"));
    Frames(2);
    // A quarter of the white shows through the black quad of alpha 0.75.
    const int dimmed = int((Screen()->Pixel(120, 120) >> 16) & 0xFF);
    EXPECT_NEAR(dimmed, 64, 2);
    ASSERT_TRUE(Lua("gSaved = CreateScreenshot( 0.9 )")) << Log();
    EXPECT_EQ(Global("gSaved"), "true");
    EXPECT_GT(ScreenshotRed(120, 120), 245);
    // The background outside the game's picture is the target's opaque black.
    EXPECT_LT(ScreenshotRed(700, 500), 10);
    // The dimming still shows on the next frame.
    Frames(1);
    EXPECT_NEAR(int((Screen()->Pixel(120, 120) >> 16) & 0xFF), 64, 2);
}

TEST_F(GameDrawTest, AScreenshotThatCannotDrawAnswersFalseAndSavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // Inside a frame's drawing no render target can begin.
    ASSERT_TRUE(m_renderer->BeginDraw());
    EXPECT_FALSE(m_game->CreateScreenshot(0.9f));
    m_renderer->EndDraw();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "screenshot.jpg"));
    EXPECT_TRUE(m_game->CreateScreenshot(0.5f));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "screenshot.jpg"));
}
