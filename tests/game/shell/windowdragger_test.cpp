// The window dragger: the grab offset, the drag clamped inside the parent, and a grip without a target.
#include "dialogtestsupport.h"

#include "shell/windowdragger.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// The numbers place the panel at (100, 100) to (300, 200) in an 800 x 600 parent, with the grip
// over its top 20 pixels. The loose grip names a window that the layout does not contain, and its
// press point lies clear of the panel.
const char* const kDraggable = R"(
	Window{ name = "area", x = 0, y = 0, w = 800, h = 600,
		Window{ name = "panel", x = 100, y = 100, w = 200, h = 100,
			WindowDragger{ name = "grip", x = 0, y = 0, w = 200, h = 20, dragwin = "panel" },
		},
		WindowDragger{ name = "loose", x = 600, y = 500, w = 50, h = 20, dragwin = "nosuchwindow" },
	}()
)";

class WindowDraggerTest : public TDialogTest
{
protected:
    TRect PanelRect() { return Find("panel")->GetRect(); }
};
} // namespace

TEST_F(WindowDraggerTest, KeepsTheGrabOffsetAndClampsToTheParent)
{
    StartGame();
    ASSERT_TRUE(Build(kDraggable)) << Log();
    auto* grip = FindAs<TWindowDragger>("grip");
    ASSERT_NE(grip, nullptr);
    Mouse(kEventLeftDown, 110, 105);
    EXPECT_TRUE(grip->IsDragging());
    // The offset is the panel's corner minus the press point: 100 - 110 = -10 and 100 - 105 = -5.
    // Later positions add it to the mouse, so 130 - 10 and 125 - 5 put the corner at (120, 120).
    EXPECT_EQ(grip->GetGrabOffset(), TPoint(-10, -5));
    EXPECT_TRUE(Dialog()->IsCaptured(grip));

    Mouse(kEventMouseMove, 130, 125);
    EXPECT_EQ(PanelRect(), TRect(120, 120, 320, 220));
    // Far outside the grip, the drag goes on; the right edge would be at 950 and stops at 800.
    Mouse(kEventMouseMove, 760, 305);
    EXPECT_EQ(PanelRect(), TRect(600, 300, 800, 400));
    // A negative position is clamped to 0.
    Mouse(kEventMouseMove, 5, 2);
    EXPECT_EQ(PanelRect(), TRect(0, 0, 200, 100));
    // The release moves the panel a last time before the drag ends: 60 - 10 = 50 and 45 - 5 = 40.
    Mouse(kEventLeftUp, 60, 45);
    EXPECT_EQ(PanelRect(), TRect(50, 40, 250, 140));
    EXPECT_FALSE(grip->IsDragging());
    EXPECT_FALSE(Dialog()->IsCaptured(grip));
    Mouse(kEventMouseMove, 400, 400);
    EXPECT_EQ(PanelRect(), TRect(50, 40, 250, 140)) << "released: moves no longer drag";
    // A release with no drag under way is refused.
    EXPECT_FALSE(grip->OnMouseUp(TPoint(0, 0)));
}

TEST_F(WindowDraggerTest, AGripWithoutItsWindowStillTakesAndReleasesTheMouse)
{
    StartGame();
    ASSERT_TRUE(Build(kDraggable)) << Log();
    auto* loose = FindAs<TWindowDragger>("loose");
    ASSERT_NE(loose, nullptr);
    Mouse(kEventLeftDown, 610, 505);
    EXPECT_TRUE(loose->IsDragging());
    EXPECT_TRUE(Dialog()->IsCaptured(loose));
    // With no target to move, the drag must still run through move and release, or the capture
    // would stay with the grip.
    Mouse(kEventMouseMove, 100, 100);
    Mouse(kEventLeftUp, 100, 100);
    EXPECT_FALSE(loose->IsDragging());
    EXPECT_FALSE(Dialog()->IsCaptured(loose));
    EXPECT_EQ(PanelRect(), TRect(100, 100, 300, 200));
}
