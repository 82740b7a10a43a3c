// The zoom window: the flight with its fading trail, the hidden content, closing, and dialogs without a
// flight.
#include "../shell/dialogtestsupport.h"

#include "world/zoomwindow.h"

#include <cmath>

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// Builds a dialog from a Lua script, with an opener window beside it, and follows its zoom window
// through opening and closing. The script's OnDialogZoom stores its argument in gZoom, which shows
// whether a flight was announced and in which direction. During a flight the zoom window's
// children sit in a container named _expandingcontainer, and afterwards they are its direct
// children again; the tests tell the two states apart by looking at parents. StartGame has to come
// before Open, and Frames then moves the flight on.
class TZoomWindowTest : public TDialogTest
{
protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        WritePngAsset("ui/zoompic.png", 60, 40, [](int, int) { return 0xFF2080C0u; });
    }
    // The opener's centre is (120, 520); the picture's top-left, the end of the flight, is (320, 110).
    TZoomWindow* Open(const std::string& style)
    {
        // Child positions add up: the picture is at 300 + 0 + 20 = 320 and 100 + 0 + 10 = 110. The
        // opener's centre is 100 + 40 / 2 = 120 and 500 + 40 / 2 = 520.
        const std::string lua = R"(
	function OnDialogZoom( opening ) gZoom = tostring( opening ) end
	Window{ name = "opener", x = 100, y = 500, w = 40, h = 40 }()
	Window{ name = "dialog", x = 300, y = 100, w = 200, h = 200,
		ZoomWindow{ name = "inventory_zoom", x = 0, y = 0, w = 200, h = 200, )" +
                                style + R"(
			Bitmap{ name = "pic", x = 20, y = 10, image = "ui/zoompic.png" },
			Window{ name = "content", x = 0, y = 100, w = 10, h = 10 },
		},
	}()
)";
        // Null means that the script did not build, so callers assert on the result and print
        // Log().
        if (!Build(lua))
            return nullptr;
        return FindAs<TZoomWindow>("inventory_zoom");
    }
    bool InZoomWindow(const char* child)
    {
        return Find(child) && Find(child)->GetParent() == Find("inventory_zoom");
    }
};

// Spliced into the middle of the ZoomWindow table, so the text has to end with a comma.
constexpr const char* kFlight = "start = 'opener', target = 'pic', speed = 1000, height = 30, trails = 5,";
} // namespace

TEST_F(TZoomWindowTest, TheContentWaitsWhileThePictureFliesLeavingFiveFadingImages)
{
    StartGame();
    TZoomWindow* zoom = Open(kFlight);
    ASSERT_NE(zoom, nullptr) << Log();
    EXPECT_EQ(zoom->GetStartPoint(), TVec2(120.0f, 520.0f));
    EXPECT_EQ(zoom->GetTargetPoint(), TVec2(320.0f, 110.0f));
    EXPECT_EQ(Global("gZoom"), "true");
    TWindow* container = zoom->FindChild("_expandingcontainer", 1);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(Find("pic")->GetParent(), container);
    EXPECT_EQ(Find("content")->GetParent(), container);
    Frames(8);
    const std::list<TDrawParams>& trail = zoom->GetTrail();
    ASSERT_EQ(trail.size(), 5u);
    // The list runs from the oldest image to the newest, and image i of five has alpha i / 5, so
    // the newest is opaque.
    const float alphas[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    int i = 0;
    for (const TDrawParams& params : trail)
        EXPECT_NEAR(params.alpha, alphas[i++], 1e-5f);
    const TDrawParams& newest = trail.back();
    EXPECT_EQ(newest.flags, uint32_t(kDrawSourceRect | kDrawRegistration));
    // The full width of 60 is kept and only the height grows, up to the style's 30 and not the
    // picture's 40: at a fraction of 0.5 the rectangle is 60 x 15.
    EXPECT_EQ(newest.sourceRect, TRect(0, 0, 60, int(30.0f * zoom->GetFraction())));
    EXPECT_NEAR(newest.transform[0].x, zoom->GetFraction(), 1e-5f);
    EXPECT_GT(zoom->GetFraction(), 0.0f);
    EXPECT_LT(zoom->GetFraction(), 1.0f);
    // A tick in which no time passed adds no image.
    const TDrawParams before = trail.back();
    // trail refers to the window's own list and shows any change at once, while before is a copy
    // to compare with.
    zoom->OnTimer();
    EXPECT_EQ(trail.size(), 5u);
    EXPECT_EQ(trail.back().transform[2], before.transform[2]);
    zoom->Draw();
    // 456 pixels at 1000 a second: after half a second the content is back in order and the timer stops.
    Frames(30);
    EXPECT_TRUE(InZoomWindow("pic"));
    EXPECT_TRUE(InZoomWindow("content"));
    EXPECT_EQ(zoom->FindChild("_expandingcontainer", 1), nullptr);
    EXPECT_FALSE(zoom->IsExpanded());
    EXPECT_EQ(zoom->GetTimerTask(), nullptr);
}

TEST_F(TZoomWindowTest, ClosingFliesBackUnderAnotherNameAndThenDeletesTheDialog)
{
    StartGame();
    TZoomWindow* zoom = Open(kFlight);
    ASSERT_NE(zoom, nullptr) << Log();
    Frames(30);
    ASSERT_TRUE(InZoomWindow("pic"));
    zoom->ZoomOut();
    // A second close during the flight back does not turn it round again.
    zoom->ZoomOut();
    EXPECT_EQ(Global("gZoom"), "false");
    EXPECT_TRUE(zoom->IsClosing());
    // The dialog still exists here, but a lookup by its old name already finds nothing.
    EXPECT_EQ(Find("dialog"), nullptr);
    ASSERT_NE(Find("_zoomwindowclosing"), nullptr);
    // The way back swaps the two ends of the opening flight.
    EXPECT_EQ(zoom->GetStartPoint(), TVec2(320.0f, 110.0f));
    EXPECT_EQ(zoom->GetTargetPoint(), TVec2(120.0f, 520.0f));
    EXPECT_NE(zoom->FindChild("_expandingcontainer", 1), nullptr);
    Frames(5);
    // Closing shrinks the picture as it goes.
    EXPECT_GT(zoom->GetFraction(), 0.5f);
    Frames(30);
    // The dialog is gone by now, so zoom must not be used any more and the checks go by name.
    EXPECT_EQ(Find("_zoomwindowclosing"), nullptr);
    EXPECT_EQ(Find("inventory_zoom"), nullptr);
}

TEST_F(TZoomWindowTest, WithoutAFlightTheDialogShowsAtOnceAndClosesAtOnce)
{
    StartGame();
    struct TCase
    {
        const char* style;
        TVec2 start;
    };
    // Each case takes away one thing a flight needs: trail images, speed, an opener that exists,
    // or a target that is a Bitmap. The first two still work out the start point; the last two
    // leave it at its default.
    const TCase cases[] = {
        {"start = 'opener', target = 'pic', speed = 100, height = 30, trails = 0,", TVec2(120.0f, 520.0f)},
        {"start = 'opener', target = 'pic', speed = 0, height = 30, trails = 5,", TVec2(120.0f, 520.0f)},
        {"start = 'nowhere', target = 'pic', speed = 100, height = 30, trails = 5,", TVec2()},
        {"start = 'opener', target = 'content', speed = 100, height = 30, trails = 5,", TVec2()},
    };
    for (const TCase& c : cases)
    {
        // Cleared before each opening, so that "nil" afterwards proves OnDialogZoom was not called
        // and is not left from an earlier value.
        ASSERT_TRUE(Lua("gZoom = nil"));
        TZoomWindow* zoom = Open(c.style);
        ASSERT_NE(zoom, nullptr) << Log();
        EXPECT_EQ(zoom->GetStartPoint(), c.start) << c.style;
        EXPECT_TRUE(InZoomWindow("pic")) << c.style;
        EXPECT_EQ(zoom->GetTimerTask(), nullptr) << c.style;
        EXPECT_EQ(Global("gZoom"), "nil") << c.style;
        zoom->ZoomOut();
        // No frame has run since ZoomOut, so the windows must be gone from the lookup within that
        // call.
        EXPECT_EQ(Find("dialog"), nullptr) << c.style;
        EXPECT_EQ(Find("inventory_zoom"), nullptr) << c.style;
        Frames(1);
    }
}

TEST_F(TZoomWindowTest, OpeningAgainDuringTheFlightGivesTheContentBackFirst)
{
    StartGame();
    TZoomWindow* zoom = Open(kFlight);
    ASSERT_NE(zoom, nullptr) << Log();
    Frames(5);
    zoom->Locate();
    // Restarts the opening while the children are still in the container of the first flight.
    zoom->ZoomIn();
    Frames(1);
    int containers = 0;
    TWindowList::Iterator it, end;
    for (zoom->GetChildren().Begin(it.Out()), zoom->GetChildren().End(end.Out()); it != end; ++it)
        containers += (*it)->GetName() == TSharedString("_expandingcontainer") ? 1 : 0;
    // A second container would mean that the first was not taken down before the new flight began.
    EXPECT_EQ(containers, 1);
    EXPECT_EQ(Find("pic")->GetParent()->GetName(), TSharedString("_expandingcontainer"));
    // The flight runs from y = 520 to y = 110, so a value under 520 shows that the picture is
    // already moving.
    EXPECT_EQ(zoom->GetCurrentPoint().y < 520.0f, true);
    Frames(30);
    EXPECT_TRUE(InZoomWindow("pic"));
}
