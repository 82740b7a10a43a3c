// Speech bubbles: the windows built from the dialog script under "thegame", the text placed over the
// tail, the three pieces on one axis (mirrored when facing), and the average time bubbles stay open.
#include "../world/worldtestsupport.h"
#include "characters/speechbubble.h"
#include "characters/speechbubblebackground.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TS50;

namespace
{
constexpr uint32_t kBottomLeft = 0xFFFF0000u, kBottomRight = 0xFF0000FFu, kMiddle = 0xFF00FF00u,
                   kTop = 0xFFFFFF00u;

class SpeechBubbleTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // A bottom piece 40 x 30, its left half red and right half blue; middle and top 40 x 10.
        WritePicture("ui/speechbubble_bottom.png", 40, 30,
                     [](int x, int) { return x < 20 ? kBottomLeft : kBottomRight; });
        WriteSolid("ui/speechbubble_middle.png", 40, 10, kMiddle);
        WriteSolid("ui/speechbubble_top.png", 40, 10, kTop);
        std::filesystem::create_directories(Path("assets/fonts"));
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) /
                                       "assets/fonts/default.mvec",
                                   Path("assets/fonts/default.mvec"));
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) /
                                       "assets/scripts/speechbubble.lua",
                                   Path("assets/scripts/speechbubble.lua"));
        StartGame();
        m_game = new TWindow();
        m_game->SetName("thegame");
        GetWindowManager()->GetRootWindow()->AddChild(m_game, true);
    }
    // The bubble's pieces drawn into an 800 x 600 picture.
    std::vector<uint32_t> DrawPieces(TSpeechBubble& bubble)
    {
        TTexturePtr target = CreateTexture(800, 600, true, 1);
        EXPECT_TRUE(target);
        FillRenderTarget(target, TColor(0.0f, 0.0f, 0.0f, 0.0f));
        TRenderer* renderer = GetFrontRenderer();
        renderer->PushViewport(TRect(0, 0, 800, 600));
        EXPECT_TRUE(TRenderer_BeginRenderTarget(1, target));
        {
            TRender2dScope scope(renderer);
            bubble.DrawBackground();
        }
        renderer->EndRenderTarget();
        renderer->PopViewport();
        return ReadPixels(target);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[size_t(y) * 800 + size_t(x)];
    }
    TWindow* m_game = nullptr;
};
} // namespace

TEST_F(SpeechBubbleTest, OpensItsWindowsUnderTheGameAndPlacesTheTextOverTheTail)
{
    auto bubble = std::make_unique<TSpeechBubble>(400, 300, "Hello there", false);
    TWindow* windows = m_game->FindChild("speechbubble", -1);
    ASSERT_NE(windows, nullptr);
    EXPECT_NE(WindowCast<TSpeechBubbleBackground>(windows->FindChild("speechbubblebackground", -1)), nullptr);
    EXPECT_NE(windows->FindChild("click", -1), nullptr);
    auto* text = WindowCast<TText>(windows->FindChild("speechtext", -1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hello there");
    const int height = bubble->GetTextRect().Height();
    EXPECT_GT(height, 0);
    // The text centres on the pieces' axis at x 420 and ends at the bottom piece's top.
    EXPECT_EQ(text->GetRect().left, 420 - text->GetWidth() / 2);
    EXPECT_EQ(text->GetRect().top, 270 - height);

    const std::vector<uint32_t> pixels = DrawPieces(*bubble);
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // The tail piece's bottom centre at (420, 300): it spans x 400 to 440 and y 270 to 300.
    EXPECT_EQ(At(pixels, 401, 299), kBottomLeft);
    EXPECT_EQ(At(pixels, 438, 271), kBottomRight);
    EXPECT_EQ(At(pixels, 399, 285) >> 24, 0u);
    EXPECT_EQ(At(pixels, 420, 301) >> 24, 0u);
    // The middle spans the text's height above it, the top piece above that.
    EXPECT_EQ(At(pixels, 420, 269), kMiddle);
    EXPECT_EQ(At(pixels, 420, 270 - height + 1), kMiddle);
    EXPECT_EQ(At(pixels, 420, 270 - height - 1), kTop);
    EXPECT_EQ(At(pixels, 420, 270 - height - 11) >> 24, 0u);

    bubble.reset();
    EXPECT_EQ(m_game->FindChild("speechbubble", -1), nullptr);
}

TEST_F(SpeechBubbleTest, FacingMirrorsEveryPieceAboutAnAxisLeftOfTheAnchor)
{
    TSpeechBubble bubble(400, 300, "Hi", true);
    auto* text = WindowCast<TText>(m_game->FindChild("speechtext", -1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetRect().left, 380 - text->GetWidth() / 2);
    const std::vector<uint32_t> pixels = DrawPieces(bubble);
    // Axis at 380: x 360 to 400, the blue half now on the left.
    EXPECT_EQ(At(pixels, 361, 299), kBottomRight);
    EXPECT_EQ(At(pixels, 398, 271), kBottomLeft);
    EXPECT_EQ(At(pixels, 401, 285) >> 24, 0u);
    EXPECT_EQ(At(pixels, 380, 269), kMiddle);
}

TEST_F(SpeechBubbleTest, ASpeakerNearAnEdgeGetsTheWholeBubbleOnTheScreen)
{
    // Pieces 40 wide, bottom 30 and top 10 high: the bubble stands 40 plus the text's height above its tail.
    struct
    {
        int x, y;
        bool facing;
    } cases[] = {{400, 10, false}, {790, 300, false}, {5, 300, true}, {400, 640, false}, {-30, -50, false}};
    for (const auto& c : cases)
    {
        TSpeechBubble bubble(c.x, c.y, "Hello, neighbour!", c.facing);
        const float axis = bubble.GetAnchor().x + (c.facing ? -20.0f : 20.0f);
        const float top = bubble.GetAnchor().y - 40.0f - float(bubble.GetTextRect().Height());
        EXPECT_GE(axis - 20.0f, 0.0f) << c.x << ", " << c.y;
        EXPECT_LE(axis + 20.0f, 800.0f) << c.x << ", " << c.y;
        EXPECT_GE(top, 0.0f) << c.x << ", " << c.y;
        EXPECT_LE(bubble.GetAnchor().y, 600.0f) << c.x << ", " << c.y;
        auto* text = WindowCast<TText>(m_game->FindChild("speechtext", -1));
        ASSERT_NE(text, nullptr);
        EXPECT_GE(text->GetRect().top, 10) << c.x << ", " << c.y;
    }
    // One well inside stays where its speaker is.
    TSpeechBubble inside(400, 300, "Hi", false);
    EXPECT_EQ(inside.GetAnchor(), TVec2(400.0f, 300.0f));
}

TEST_F(SpeechBubbleTest, WithoutItsTextWindowItDrawsAMiddleOfHeightZero)
{
    WriteAsset("scripts/speechbubble.lua",
               "Window{ name = 'speechbubble', x = 0, y = 0, w = 800, h = 600 }()");
    TSpeechBubble bubble(400, 300, "Nobody reads this", false);
    EXPECT_EQ(bubble.GetTextRect().Height(), 0);
    const std::vector<uint32_t> pixels = DrawPieces(bubble);
    EXPECT_EQ(At(pixels, 420, 285), kBottomRight);
    EXPECT_EQ(At(pixels, 420, 265), kTop);
}

TEST_F(SpeechBubbleTest, AverageOpenTimeCountsEveryBubbleOfTheRun)
{
    const int count = TSpeechBubble::GetOpenedCount();
    const int total = TSpeechBubble::GetTotalOpenMs();
    for (int ms : {2000, 4000})
    {
        TSpeechBubble bubble(100, 100, "Wait", false);
        m_windows->AdvanceTime(uint64_t(ms) * 1000u);
    }
    EXPECT_EQ(TSpeechBubble::GetOpenedCount(), count + 2);
    EXPECT_EQ(TSpeechBubble::GetTotalOpenMs(), total + 6000);
    EXPECT_EQ(TGameState::Get()->GetState("AvgSpeechBubbleTime").ToInt(), (total + 6000) / (count + 2));
}
