// The shared helpers: image-file tests, rectangles, headings, weighted choice, colours, random numbers,
// and the window and rectangle helpers.
#include "../shell/shelltestsupport.h"

#include "animals/eggmenu.h"
#include "animals/pethud.h"
#include "animals/stablemenu.h"
#include "common/gameutils.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/mousewatcher.h"

#include <cmath>
#include <memory>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// Adds nothing to the shell fixture; it serves the tests here that need files, the engine or a
// renderer, while pure calculations use plain TEST.
class GameUtilsTest : public TShellTest
{
};

void ExpectVec(const TVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}
} // namespace

TEST_F(GameUtilsTest, ImageFilesAreFoundByTheirThreeExtensions)
{
    // The content is no real image: the lookup goes by name and extension and decodes nothing.
    WriteAsset("pics/both.png", "x");
    WriteAsset("pics/both.jpg", "x");
    WriteAsset("pics/late.jp2", "x");
    WriteAsset("pics/other.bmp", "x");
    StartEngine();
    EXPECT_TRUE(ImageFileExists("pics/both"));
    EXPECT_TRUE(ImageFileExists("pics/late"));
    EXPECT_FALSE(ImageFileExists("pics/other"));
    EXPECT_FALSE(ImageFileExists("pics/none"));

    EXPECT_TRUE(HasImageExtension("a.png"));
    // The extension is matched anywhere in the name, not just at its end, and case matters.
    EXPECT_TRUE(HasImageExtension("shots/a.png.old"));
    EXPECT_TRUE(HasImageExtension("x.jp2"));
    EXPECT_FALSE(HasImageExtension("A.PNG"));
    EXPECT_FALSE(HasImageExtension("a.bmp"));
    EXPECT_FALSE(HasImageExtension(""));
}

TEST(GameUtils, RectanglesScaleAboutTheirCentreInWholePixels)
{
    TRect a(0, 0, 5, 5);
    // Even a factor of 1 shrinks an odd size: centre and half size of 5 both come to 2 whole
    // pixels, giving 0 to 4.
    ScaleRectAboutCenter(a, 1.0f);
    EXPECT_EQ(a, TRect(0, 0, 4, 4));
    TRect b(10, 10, 30, 20);
    ScaleRectAboutCenter(b, 0.5f);
    // Vertically the centre is 15 and the scaled half height 2.5 is cut to 2, hence 13 to 17.
    EXPECT_EQ(b, TRect(15, 13, 25, 17));
    TRect c(-10, -10, 10, 10);
    ScaleRectAboutCenter(c, 2.0f);
    EXPECT_EQ(c, TRect(-20, -20, 20, 20));
}

TEST(GameUtils, HeadingsKeepTheSinglePrecisionConstants)
{
    // The float nearest to half pi, written out as a double. The heading is atan2(y, x) minus this
    // value, so 0 points along positive y.
    const float halfPi = 1.5707963705062866f;
    // Vectors with x = 0 don't follow the plain formula: the zero vector gives 0 instead of minus
    // half pi, and straight down gives plus pi instead of minus pi.
    EXPECT_EQ(GetHeadingAngle(TVec2(0, 0)), 0.0f);
    EXPECT_EQ(GetHeadingAngle(TVec2(0, 1)), 0.0f);
    EXPECT_EQ(GetHeadingAngle(TVec2(0, -1)), 3.1415927f);
    EXPECT_FLOAT_EQ(GetHeadingAngle(TVec2(1, 0)), -halfPi);
    EXPECT_FLOAT_EQ(GetHeadingAngle(TVec2(-1, 0)), halfPi);
    // The result is not wrapped into one turn: -3/4 pi minus half pi stays at about -3.927.
    EXPECT_FLOAT_EQ(GetHeadingAngle(TVec2(-1, -1)),
                    static_cast<float>(std::atan2(-1.0, -1.0) - 1.5707963705062866));
}

TEST_F(GameUtilsTest, WeightedChoiceFollowsTheWeights)
{
    StartEngine();
    // An empty list also answers 0, which is no valid index there, so a caller must check for
    // emptiness itself.
    EXPECT_EQ(PickWeightedIndex({}), 0);
    EXPECT_EQ(PickWeightedIndex({0, 0}), 0);
    // The weights sum to -2, and a total that is not positive gives index 0 even though index 1
    // has a positive weight.
    EXPECT_EQ(PickWeightedIndex({-3, 1}), 0);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i)
    {
        EXPECT_EQ(PickWeightedIndex({0, 0, 5}), 2);
        // The running sum goes from -5 to 5, so index 0 can never be reached.
        EXPECT_EQ(PickWeightedIndex({-5, 10}), 1);
        // The remainder folds index 4 onto 1; index 3 would fold onto 0, but its weight is 0.
        ++counts[PickWeightedIndex({1, 2, 0, 0, 3}) % 3];
    }
    // Index 0 about a sixth, 1 about a third, 4 (counted as 1) about a half.
    EXPECT_NEAR(counts[0] / 3000.0, 1.0 / 6, 0.04);
    // Weights 2 and 3 out of 6 make 0.833. Over 3000 draws the tolerance of 0.04 is more than five
    // standard deviations, so chance failures are very rare.
    EXPECT_NEAR(counts[1] / 3000.0, 1.0 / 3 + 0.5, 0.04);
    EXPECT_EQ(counts[2], 0);

    for (int i = 0; i < 500; ++i)
    {
        // Both ends of the integer range can come up, whereas the real number below never reaches
        // 1.
        const int r = RandomInt(3, 5);
        EXPECT_GE(r, 3);
        EXPECT_LE(r, 5);
        const double d = RandomReal53();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

TEST(GameUtils, Real53UsesBothOutputs)
{
    // The first output gives its upper 27 bits and the second its upper 26, joined over 2^53. So
    // 32 becomes 1 in the high part, worth 2^26 = 67108864, and 64 becomes 1 in the low part.
    EXPECT_EQ(RandomReal53(0, 0), 0.0);
    EXPECT_EQ(RandomReal53(0xFFFFFFFFu, 0xFFFFFFFFu), (9007199254740991.0) / 9007199254740992.0);
    EXPECT_EQ(RandomReal53(32, 0), 67108864.0 / 9007199254740992.0);
    EXPECT_EQ(RandomReal53(0, 64), 1.0 / 9007199254740992.0);
}

TEST(GameUtils, ColoursConvertBetweenRgbAndHsv)
{
    ExpectVec(RgbToHsv(TVec3(1, 0, 0)), 0, 1, 1);
    ExpectVec(RgbToHsv(TVec3(0, 0, 1)), 0.6666667f, 1, 1);
    ExpectVec(RgbToHsv(TVec3(0, 1, 0)), 0.33333334f, 1, 1);
    // Greys have no hue and get 0; black must also avoid dividing by its maximum of 0.
    ExpectVec(RgbToHsv(TVec3(0.5f, 0.5f, 0.5f)), 0, 0, 0.5f);
    ExpectVec(RgbToHsv(TVec3(0, 0, 0)), 0, 0, 0);
    // Magenta's hue comes out negative and wraps into [0, 1).
    ExpectVec(RgbToHsv(TVec3(1, 0, 1)), 1.0f - 0.16666667f, 1, 1);

    // Hue 1 is a full turn and must come out as red, the same as hue 0.
    const TColor red = HsvToRgb(TVec3(1.0f, 1, 1));
    EXPECT_FLOAT_EQ(red.r, 1);
    EXPECT_FLOAT_EQ(red.g, 0);
    EXPECT_FLOAT_EQ(red.b, 0);
    EXPECT_FLOAT_EQ(red.a, 1);
    const TColor cyan = HsvToRgb(TVec3(0.5f, 1, 1));
    EXPECT_NEAR(cyan.r, 0, 1e-6f);
    EXPECT_NEAR(cyan.g, 1, 1e-6f);
    EXPECT_NEAR(cyan.b, 1, 1e-6f);

    // From red to blue through green, not magenta; the alpha is mixed too.
    const TColor mid = LerpColorHsv(TColor(1, 0, 0, 1), TColor(0, 0, 1, 0), 0.5f);
    // Hues 0 and 2/3 average to 1/3, which is pure green; mixing the channels directly would give
    // (0.5, 0, 0.5).
    EXPECT_NEAR(mid.r, 0, 1e-5f);
    EXPECT_NEAR(mid.g, 1, 1e-5f);
    EXPECT_NEAR(mid.b, 0, 1e-5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
}

TEST_F(GameUtilsTest, ColourQuadDrawsInsideOrOutsideA2dBlock)
{
    StartGame();
    ASSERT_TRUE(m_renderer->BeginDraw());
    DrawColorQuad(TVec2(10, 10), 50, 40, TColor(1, 0, 0, 1));
    // Called outside a block, the helper must close the one it opened; called inside, as below, it
    // must leave the caller's block open.
    EXPECT_FALSE(m_renderer->IsIn2d());
    ASSERT_TRUE(m_renderer->Begin2d());
    DrawColorQuad(TVec2(10, 10), 50, 40, TColor(0, 1, 0, 0.5f));
    EXPECT_TRUE(m_renderer->IsIn2d());
    m_renderer->End2d();
    m_renderer->EndDraw();
}

TEST(WindowUtils, RectangleCornersAreItsEdgePairs)
{
    TRect r(1, 2, 3, 4);
    EXPECT_EQ(r.TopLeft(), TPoint(1, 2));
    EXPECT_EQ(r.BottomRight(), TPoint(3, 4));
    // The corners are references into the rectangle, so writing to them moves its edges; setting
    // only x below leaves the bottom at 4.
    r.TopLeft() = TPoint(-5, -6);
    r.BottomRight().x = 9;
    EXPECT_EQ(r, TRect(-5, -6, 9, 4));
}

TEST(WindowUtils, ScreenRectanglesConvertIntoWindowCoordinates)
{
    TWindow parent;
    parent.SetPosition(60, 20);
    parent.SetSize(400, 300);
    TWindow* child = new TWindow();
    child->SetPosition(40, 30);
    child->SetSize(100, 100);
    parent.AddChild(child, false);
    TRect r(110, 60, 150, 90);
    // The child's origin on the screen is (60 + 40, 20 + 30) = (100, 50), which is subtracted from
    // both corners, so the size stays 40 x 30.
    child->ScreenToClient(r);
    EXPECT_EQ(r, TRect(10, 10, 50, 40));
    EXPECT_EQ(r.Width(), 40);

    child->SetFlags(kWinVisible | kWinEnabled);
    EXPECT_FALSE(child->IsModal());
}

TEST(WindowUtils, KindCastsAnswerNoneForOtherWindows)
{
    // These windows have no parent, so the test owns and deletes them.
    std::unique_ptr<TWindow> stable(TStableMenu::Create());
    std::unique_ptr<TWindow> egg(TEggMenu::Create());
    std::unique_ptr<TWindow> block(TMouseBlockBitmap::Create());
    std::unique_ptr<TWindow> plain(TWindow::Create());
    EXPECT_EQ(TStableMenu::DynamicCast(stable.get()), stable.get());
    EXPECT_EQ(TStableMenu::DynamicCast(egg.get()), nullptr);
    EXPECT_EQ(TEggMenu::DynamicCast(egg.get()), egg.get());
    EXPECT_EQ(TEggMenu::DynamicCast(nullptr), nullptr);
    EXPECT_EQ(TMouseBlockBitmap::Cast(block.get()), block.get());
    EXPECT_EQ(TMouseBlockBitmap::Cast(plain.get()), nullptr);

    TSharedString text;
    text.Format("%d-%d-%d-%d", 1, 22, 333, -4);
    EXPECT_EQ(text, TSharedString("1-22-333--4"));
    // The second argument lands in variant, and the copy must carry it along with the name.
    const TItemAmount seeds("seed", 3);
    const TItemAmount copy(seeds);
    EXPECT_EQ(copy.name, TSharedString("seed"));
    EXPECT_EQ(copy.variant, 3);
}
