// The animation window: the animation its style picks, a still frame or a script, flips and placement.
#include "dialogtestsupport.h"

#include "core/compat40/animatedtexture40.h"
#include "shell/animwindow.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// Four frames: the first spans (-20, -40) to (30, 10) around its registration point, the others lie
// inside that.
const char* const kDefinition = R"(<?xml version="1.0"?>
<sequence name="dial" source="test">
  <img name="sheet.png" w="64" h="64" regx="3" regy="4"/>
  <framelist>
    <frame x="0" y="0" w="50" h="50" regx="20" regy="40"/>
    <frame x="0" y="0" w="10" h="10" regx="0" regy="0"/>
    <frame x="0" y="0" w="10" h="10" regx="5" regy="5"/>
    <frame x="0" y="0" w="10" h="10" regx="5" regy="5"/>
  </framelist>
  <script luascript="function Spin() while true do frames{1,2,3,4} end end"/>
</sequence>
)";

// Each test calls StartGame after SetUp has written the sheet and the definition, then opens one
// window whose style keys are the only thing that varies.
class AnimWindowTest : public TDialogTest
{
protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        WritePngAsset("anims/sheet.png", 64, 64, [](int, int) { return 0xFF40A040u; });
        WriteAsset("anims/dial.xml", kDefinition);
    }
    // The style is pasted into the Lua table as further keys. The rectangle is fixed at (100, 100)
    // with sides of 10, so TRect(100, 100, 110, 110) in a test means that the window was left as
    // the script placed it. Returns null when the script fails, which is why the callers assert
    // with Log().
    TAnimWindow* Open(const std::string& style)
    {
        if (!Build("AnimWindow{ name = 'anim', x = 100, y = 100, w = 10, h = 10, " + style + " }()"))
            return nullptr;
        return FindAs<TAnimWindow>("anim");
    }
};
} // namespace

TEST_F(AnimWindowTest, WithoutAutoposTheWindowCoversTheFramesBounds)
{
    StartGame();
    TAnimWindow* anim = Open("anim = 'anims/dial.xml', frame = 0");
    ASSERT_NE(anim, nullptr) << Log();
    ASSERT_NE(anim->GetSprite()->GetAnimationTexture(), nullptr) << Log();
    // The first frame has its registration point at (20, 40), so the corner moves to 100 - 20 = 80
    // and 100 - 40 = 60, and the size becomes 50 by 50 instead of the script's 10 by 10.
    EXPECT_EQ(anim->GetRect(), TRect(80, 60, 130, 110));
    // The offset leads from the moved corner back to the point the script gave: 80 + 20 and 60 +
    // 40 are both 100.
    EXPECT_FLOAT_EQ(anim->GetDrawOffsetX(), 20.0f);
    EXPECT_FLOAT_EQ(anim->GetDrawOffsetY(), 40.0f);
    Frames(2);
}

TEST_F(AnimWindowTest, AutoposPlacesByTheRegistrationPointAndKeepsTheWindow)
{
    StartGame();
    TAnimWindow* anim = Open("anim = 'anims/dial.xml', autopos = true, xoffset = 5, yoffset = -2");
    ASSERT_NE(anim, nullptr) << Log();
    EXPECT_EQ(anim->GetRect(), TRect(100, 100, 110, 110));
    // The sheet image's own registration point (3, 4) is added to the script's offsets: 3 + 5 = 8
    // and 4 - 2 = 2.
    EXPECT_FLOAT_EQ(anim->GetDrawOffsetX(), 8.0f);
    EXPECT_FLOAT_EQ(anim->GetDrawOffsetY(), 2.0f);
}

TEST_F(AnimWindowTest, FlipOnlyWhenExactlyOne)
{
    StartGame();
    // The results are those of cutting the value to a whole number before comparing it with 1: 1.5
    // becomes 1 and mirrors, 0.9 becomes 0 and does not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"1", true}, {"2", false}, {"0.9", false}, {"0", false}, {"1.5", true}};
    for (const auto& [flip, mirrored] : cases)
    {
        TAnimWindow* anim = Open(std::string("anim = 'anims/dial.xml', flip = ") + flip);
        ASSERT_NE(anim, nullptr) << Log();
        EXPECT_EQ(anim->IsFlipped(), mirrored) << flip;
    }
}

TEST_F(AnimWindowTest, AFrameWithoutAScriptStartsNoTimerAndAScriptRunsOnTheDialogsClock)
{
    StartGame();
    TAnimWindow* still = Open("anim = 'anims/dial.xml', frame = 3");
    ASSERT_NE(still, nullptr) << Log();
    EXPECT_EQ(still->GetSprite()->GetCurrentFrame(), 3);
    EXPECT_EQ(still->GetTimerTask(), nullptr);

    TAnimWindow* playing = Open("anim = 'anims/dial.xml', script = 'Spin', frame = 3");
    ASSERT_NE(playing, nullptr) << Log();
    ASSERT_NE(playing->GetTimerTask(), nullptr);
    EXPECT_EQ(playing->GetTimerTask()->GetPeriod(), 16);
    EXPECT_EQ(playing->GetSprite()->GetClock(), Dialog()->GetClock());
    // Spin goes through its own frame list, so a sprite standing at 3 here would mean that the
    // style's frame had been applied as well.
    EXPECT_NE(playing->GetSprite()->GetCurrentFrame(), 3) << "the frame key is not used with a script";
    Frames(3);
}

TEST_F(AnimWindowTest, AMissingAnimationDrawsNothingAndKeepsItsRectangle)
{
    StartGame();
    // Naming a script as well checks that it is not needed when there is no animation to run it
    // on.
    TAnimWindow* anim = Open("anim = 'anims/nothere.xml', script = 'Spin'");
    ASSERT_NE(anim, nullptr) << Log();
    EXPECT_EQ(anim->GetSprite()->GetAnimationTexture(), nullptr);
    EXPECT_EQ(anim->GetRect(), TRect(100, 100, 110, 110));
    Frames(2);
}
