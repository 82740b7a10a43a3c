// Overlapping, tabbed and scrollable buttons: which button takes the mouse where they overlap or are clipped.
#include "dialogtestsupport.h"

#include "core/render/enginefunctions.h"
#include "core/window/image.h"
#include "shell/overlappingbutton.h"
#include "shell/scrollablebutton.h"
#include "shell/tabbedbutton.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// Both pictures are 60 by 40 and differ in their left half, which lets a test choose by x alone
// whether a point hits an opaque or a transparent pixel.
class ButtonsTest : public TDialogTest
{
protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        WritePngAsset("ui/solid.png", 60, 40, [](int, int) { return 0xFF808080u; });
        // Transparent on its left half, opaque on its right half.
        WritePngAsset("ui/halfright.png", 60, 40,
                      [](int x, int) { return x < 30 ? 0x00FFFFFFu : 0xFF2060A0u; });
    }
    // Waits for every button image of the dialog, so the pixel tests see their pixels.
    void LoadImages(const char* const* names)
    {
        // The list ends at a null pointer. Names that find no button and buttons without an image
        // are passed over, so a misspelt name goes unnoticed here and shows up later as a wrong
        // pixel result.
        for (const char* const* n = names; *n; ++n)
            if (TButton* button = FindAs<TButton>(*n))
                for (TWindow* child : {button->FindChild("image0", 1)})
                    if (TImage* image = TImage::DynamicCast(child))
                        EnsureAssetLoaded(image->GetTexture());
    }
    // Takes screen coordinates. The move comes before the press, as with a real mouse, and one
    // frame runs before the caller checks the outcome.
    void Click(int x, int y)
    {
        Mouse(kEventMouseMove, x, y);
        Mouse(kEventLeftDown, x, y);
        Mouse(kEventLeftUp, x, y);
        Frames(1);
    }
    // The first entry of the child list is the front window. The parent must exist and have a
    // child, because neither is checked before the iterator is read.
    TWindow* FrontChild(const char* parent)
    {
        TWindow* window = Find(parent);
        TWindowList::Iterator it;
        window->GetChildren().Begin(it.Out());
        return *it;
    }
    bool On(const char* name) { return FindAs<TButton>(name)->IsOn(); }
};

// The tabs take their size from their pictures: lower covers x 0 to 60 and upper x 30 to 90. They
// overlap from 30 to 60, which is just where upper is transparent. The plain button starts
// switched on, so a test can see it go off.
const char* const kTabs = R"(
	Window{ name = "tabs", x = 0, y = 0, w = 300, h = 100,
		Button{ name = "plain", x = 200, y = 0, w = 40, h = 40, type = 1, on = true },
		TabbedButton{ name = "lower", x = 0, y = 0, type = 1, graphics = { "ui/solid.png" },
			command = function() gClicked = "lower" end },
		TabbedButton{ name = "upper", x = 30, y = 0, type = 1, graphics = { "ui/halfright.png" },
			command = function() gClicked = "upper" end },
	}()
)";
const char* const kTabNames[] = {"lower", "upper", nullptr};
} // namespace

TEST_F(ButtonsTest, ATransparentPixelOfTheUpperTabReachesTheLowerOne)
{
    StartGame();
    ASSERT_TRUE(Build(kTabs)) << Log();
    // Has to come before the hit tests, which read the pictures' pixels.
    LoadImages(kTabNames);
    auto* upper = FindAs<TTabbedButton>("upper");
    auto* lower = FindAs<TTabbedButton>("lower");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(upper->GetPixelHitTest()) << "a tab always tests its pixels";
    EXPECT_TRUE(upper->IsKindOf(TOverlappingButton::ClassId()));
    EXPECT_TRUE(upper->IsKindOf(TButton::ClassId()));
    EXPECT_TRUE(upper->IsKindOf(TLayeredWindow::ClassId()));
    // These points are relative to the tab: x 10 lies in the transparent half, x 40 in the opaque
    // half, and x 70 beyond the width of 60.
    EXPECT_FALSE(upper->HitTestPixel(TPoint(10, 10)));
    EXPECT_TRUE(upper->HitTestPixel(TPoint(40, 10)));
    EXPECT_FALSE(upper->HitTestPixel(TPoint(70, 10))) << "outside the image";

    // Screen (40, 10): the upper tab's transparent half over the lower tab's opaque picture.
    Click(40, 10);
    // Screen x 40 is x 10 inside upper, which is transparent, and x 40 inside lower, which is
    // solid.
    EXPECT_EQ(Global("gClicked"), "lower");
    EXPECT_TRUE(On("lower"));
    EXPECT_EQ(FrontChild("tabs"), lower) << "the chosen tab comes to the front";
    EXPECT_FALSE(On("plain")) << "every other button of the parent goes off, tabs or not";
    EXPECT_FALSE(On("upper"));

    // The lower tab, now in front, ends at x 60: the upper tab's opaque half takes (70, 10).
    Click(70, 10);
    EXPECT_EQ(Global("gClicked"), "upper");
    EXPECT_TRUE(On("upper"));
    EXPECT_FALSE(On("lower"));
    EXPECT_EQ(FrontChild("tabs"), upper);
}

TEST_F(ButtonsTest, ATabSwitchedOnBySetStateIsSelectedToo)
{
    StartGame();
    ASSERT_TRUE(Build(kTabs)) << Log();
    auto* lower = FindAs<TTabbedButton>("lower");
    // No mouse is involved, so the reordering and switching off checked below must follow from the
    // state change itself.
    lower->SetToggleState(true);
    EXPECT_EQ(FrontChild("tabs"), lower);
    EXPECT_FALSE(On("plain"));
    EXPECT_FALSE(On("upper"));
}

TEST_F(ButtonsTest, WithoutThePixelTestAButtonTakesItsRectangleButYieldsToAnOpaqueOneAbove)
{
    StartGame();
    // The lower button has no picture and spans x 0 to 90. The upper one starts at x 30, so its
    // opaque half covers screen x 60 to 90.
    ASSERT_TRUE(Build(R"(
	Window{ name = "pile", x = 0, y = 0, w = 300, h = 100,
		OverlappingButton{ name = "under", x = 0, y = 0, w = 90, h = 40,
			command = function() gClicked = "under" end },
		OverlappingButton{ name = "over", x = 30, y = 0, graphics = { "ui/halfright.png" },
			command = function() gClicked = "over" end },
	}()
)")) << Log();
    auto* over = FindAs<TOverlappingButton>("over");
    auto* under = FindAs<TOverlappingButton>("under");
    // Plain overlapping buttons leave the pixel test off, unlike tabs, so it is switched on here
    // for the upper one alone.
    over->SetPixelHitTest(true);
    const char* const names[] = {"over", nullptr};
    LoadImages(names);
    EXPECT_FALSE(under->GetPixelHitTest());
    EXPECT_TRUE(under->HitTestPixel(TPoint(5, 5)));
    // The lower button sits at the origin, so its points equal screen points: 45 is x 15 inside
    // the upper picture, and 70 is x 40.
    EXPECT_TRUE(under->HitTestOverlap(TPoint(45, 10))) << "over's transparent half";
    EXPECT_FALSE(under->HitTestOverlap(TPoint(70, 10))) << "over's opaque half takes the point";
    Click(45, 10);
    EXPECT_EQ(Global("gClicked"), "under");
    Click(70, 10);
    EXPECT_EQ(Global("gClicked"), "over");
    // A hidden button above no longer takes the point.
    over->RemoveFlags(kWinEnabled | kWinVisible);
    EXPECT_TRUE(under->HitTestOverlap(TPoint(70, 10)));
    // Refusing a point leaves the pressed look and answers false.
    over->AddFlags(kWinEnabled | kWinVisible);
    // Called directly, so the button itself has to refuse the point, whatever the window manager
    // would have sent it.
    EXPECT_FALSE(under->OnMouseDown(TPoint(70, 10)));
    EXPECT_EQ(under->GetLook(), TButton::kLookNormal);
}

TEST_F(ButtonsTest, AScrollableButtonIgnoresTheMouseOnItsHiddenHalf)
{
    StartGame();
    // The row starts at y 30 in a pane 50 high, so its top 20 pixels show and its lower 20 are
    // clipped.
    ASSERT_TRUE(Build(R"(
	Window{ name = "frame", x = 100, y = 100, w = 200, h = 200,
		Window{ name = "pane", x = 0, y = 0, w = 100, h = 50,
			ScrollableButton{ name = "row", x = 0, y = 30, w = 100, h = 40 },
		},
	}()
)")) << Log();
    auto* row = FindAs<TScrollableButton>("row");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->IsClippedAt(TPoint(10, 10)));
    // Row y 25 is pane y 55, past the pane's height of 50, though still within the row's own 40.
    EXPECT_TRUE(row->IsClippedAt(TPoint(10, 25))) << "below the pane's bottom edge";
    EXPECT_TRUE(row->IsClippedAt(TPoint(-5, 10)));
    EXPECT_FALSE(row->OnMouseDown(TPoint(10, 25)));
    EXPECT_EQ(row->GetLook(), TButton::kLookNormal);
    EXPECT_FALSE(row->OnMouseMove(TPoint(10, 30)));
    // The same button accepts a press at row y 10, pane y 40, so the refusals above come from the
    // clipping and not from a button that is disabled.
    EXPECT_TRUE(row->OnMouseDown(TPoint(10, 10)));
    EXPECT_EQ(row->GetLook(), TButton::kLookPressed);
    EXPECT_TRUE(row->IsKindOf(TButton::ClassId()));
    EXPECT_FALSE(row->IsKindOf(TOverlappingButton::ClassId()));
}
