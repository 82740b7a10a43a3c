// The expanding window: the snapshot before the first draw, the growing scale, the children's return.
#include "dialogtestsupport.h"

#include "core/render/enginefunctions.h"
#include "core/render/texture.h"
#include "core/window/image.h"
#include "shell/expandingwindow.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// Builds the window from Lua text inside the modal dialog, then finds it by name, so the tests
// follow it through real frames by its rectangle, its children's parents and its pixels.
class ExpandingWindowTest : public TDialogTest
{
protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        // One opaque colour in every pixel lets the snapshot be checked against an exact value.
        WritePngAsset("ui/solid.png", 20, 20, [](int, int) { return 0xFF2080C0u; });
    }
    // The time text is pasted into the Lua table as it stands, so it must be empty or end with a
    // comma. Null means that the script did not finish or that no window of this type and name was
    // found.
    TExpandingWindow* Open(const char* time)
    {
        const std::string lua = std::string(R"(
	Window{ name = "host", x = 0, y = 0, w = 800, h = 600,
		ExpandingWindow{ name = "zoom", x = 50, y = 40, w = 200, h = 100, )") +
                                time + R"(
			Bitmap{ name = "inner", x = 90, y = 40, image = "ui/solid.png" },
			Window{ name = "second", x = 0, y = 0, w = 10, h = 10 },
		},
	}()
)";
        if (!Build(lua))
            return nullptr;
        return FindAs<TExpandingWindow>("zoom");
    }
    TWindow* ParentOf(const char* name)
    {
        TWindow* window = Find(name);
        return window ? window->GetParent() : nullptr;
    }
};
} // namespace

TEST_F(ExpandingWindowTest, GrowsItsSnapshotThenHandsTheChildrenBackAndStaysAtTheOrigin)
{
    StartGame();
    TExpandingWindow* zoom = Open("time = 0.25,");
    ASSERT_NE(zoom, nullptr) << Log();
    EXPECT_FLOAT_EQ(zoom->GetExpansionTime(), 0.25f);
    // The frame that built the dialog ran the start task before drawing it.
    EXPECT_FALSE(zoom->HasStartTask());
    ASSERT_NE(zoom->GetSnapshot(), nullptr) << Log();
    // The script placed it at (50, 40): taking the snapshot moves it to the origin and keeps its
    // 200 by 100 size.
    EXPECT_EQ(zoom->GetRect(), TRect(0, 0, 200, 100));
    TWindow* container = zoom->FindChild(TExpandingWindow::kContainerName, 1);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(ParentOf("inner"), container);
    EXPECT_EQ(ParentOf("second"), container);
    EXPECT_EQ(container->GetRect(), TRect()) << "its children are not drawn while the snapshot grows";

    // The snapshot holds the window as it was drawn: the picture in its centre.
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(zoom->GetSnapshot()->Lock(&pixels, &pitch, 1));
    // The pitch counts pixels here, not bytes. Column 100, row 50 lies inside the picture, which
    // covers columns 90 to 109 and rows 40 to 59.
    const uint32_t centre = pixels[50 * pitch + 100];
    // Column 150, row 5 is clear of both the picture and the 10 by 10 second child.
    const uint32_t corner = pixels[5 * pitch + 150];
    zoom->GetSnapshot()->Unlock();
    EXPECT_EQ(centre, 0xFF2080C0u);
    EXPECT_EQ(corner >> 24, 0u) << "the rest of the window stays transparent";

    float last = -1.0f;
    int frames = 0;
    // The cap of 40 frames ends the loop if the snapshot is never released; the upper bound below
    // then fails.
    while (zoom->GetSnapshot() && frames < 40)
    {
        EXPECT_GE(zoom->GetElapsed(), last);
        last = zoom->GetElapsed();
        Frames(1);
        ++frames;
    }
    // 0.25 s / 0.02 s is 12.5 frames, so the time is passed on the 13th; the bounds leave two
    // frames either way.
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 15) << "0.25 s at 20 ms a frame";
    EXPECT_EQ(zoom->GetSnapshot(), nullptr);
    EXPECT_EQ(ParentOf("inner"), zoom) << "the children return on the first tick after the time";
    EXPECT_EQ(ParentOf("second"), zoom);
    Frames(2);
    EXPECT_EQ(zoom->FindChild(TExpandingWindow::kContainerName, -1), nullptr);
    EXPECT_EQ(zoom->GetRect(), TRect(0, 0, 200, 100)) << "it stays where the snapshot was taken";
}

TEST_F(ExpandingWindowTest, ATimeOfZeroOrLessNeverExpands)
{
    StartGame();
    for (const char* time : {"time = 0,", "time = -1,"})
    {
        TExpandingWindow* zoom = Open(time);
        ASSERT_NE(zoom, nullptr) << Log();
        EXPECT_FALSE(zoom->HasStartTask()) << time;
        Frames(3);
        EXPECT_EQ(zoom->GetSnapshot(), nullptr);
        EXPECT_EQ(zoom->GetRect(), TRect(50, 40, 250, 140));
        EXPECT_EQ(ParentOf("inner"), zoom);
    }
}

TEST_F(ExpandingWindowTest, ADefaultTimeIsHalfASecondAndDestroyingItDropsTheStart)
{
    StartGame();
    {
        // Destroyed at the end of this block with its start task still pending, so the frames
        // after it would run a task left behind.
        TExpandingWindow loose;
        EXPECT_TRUE(loose.HasStartTask());
        EXPECT_FLOAT_EQ(loose.GetExpansionTime(), 0.5f);
    }
    // The dropped task does not run.
    Frames(2);
    TExpandingWindow* zoom = Open("");
    ASSERT_NE(zoom, nullptr) << Log();
    EXPECT_FLOAT_EQ(zoom->GetExpansionTime(), 0.5f);
}
