#include "core/window/window.h"

#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
class WindowTest : public ::testing::Test, public TWindowFixture
{
protected:
    // A dialog of 400 x 300 at (100, 100) on the screen.
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(100, 100, 500, 400));
        manager->PushModal(dialog);
        Trace().clear();
    }
    TProbeWindow* Add(TWindow* parent, const char* name, TRect rect)
    {
        auto* w = new TProbeWindow(name, rect);
        parent->AddChild(w, true);
        return w;
    }
    TProbeModal* dialog = nullptr;
};
} // namespace

TEST(WindowFlags, NewWindowIsEnabledVisibleWithCreationNumberInTopByte)
{
    TWindow first;
    const int n = first.GetCreationNumber();
    EXPECT_EQ(0x300u | (static_cast<uint32_t>(n & 0xFF) << 24), first.GetFlags());
    TWindow second;
    EXPECT_EQ(n + 1, second.GetCreationNumber());
    EXPECT_EQ(8, second.GetIdText().Length()); // "%8x", blank padded
    EXPECT_EQ(std::string(TSharedString::Printf("%8x", n + 1).CStr()), second.GetIdText().CStr());

    // Creation number 300 carries 0x2C (300 mod 256) in the top byte.
    std::vector<std::unique_ptr<TWindow>> made;
    while (true)
    {
        made.emplace_back(new TWindow());
        if (made.back()->GetCreationNumber() % 256 == 300 % 256)
            break;
    }
    EXPECT_EQ(0x2Cu, made.back()->GetFlags() >> 24);
}

TEST(WindowFlags, SetFlagsKeepsFixedBitsAndWarnsWithTheDifference)
{
    TLogCapture log;
    TWindow w;
    const uint32_t before = w.GetFlags();
    w.SetFlags((before ^ kWinModal) | kWinDefault | kWinOpaque);
    EXPECT_FALSE(w.IsModal());
    EXPECT_EQ(before | kWinDefault | kWinOpaque, w.GetFlags()); // allowed bits still changed
    EXPECT_TRUE(log.Has("will ignore your attempt to change these unchangeable flags: 00000001"))
        << log.Text();

    w.RemoveFlags(kWinDefault);
    EXPECT_EQ(before | kWinOpaque, w.GetFlags());
    EXPECT_EQ(1, log.Count("unchangeable flags")); // a legal change logs nothing
}

TEST_F(WindowTest, EnabledAndVisibleNeedsEveryAncestorUpToTheModalWindow)
{
    TProbeWindow* panel = Add(dialog, "panel", TRect(0, 0, 200, 200));
    TProbeWindow* leaf = Add(panel, "leaf", TRect(10, 10, 50, 50));
    EXPECT_TRUE(leaf->IsEnabledAndVisible());
    panel->RemoveFlags(kWinEnabled);
    EXPECT_FALSE(leaf->IsEnabledAndVisible());
    panel->AddFlags(kWinEnabled);
    dialog->RemoveFlags(kWinVisible);
    EXPECT_FALSE(leaf->IsEnabledAndVisible());

    // A tree without a modal window at its top is never enabled and visible.
    TWindow detached;
    TWindow* child = new TWindow();
    detached.AddChild(child, false);
    EXPECT_FALSE(child->IsEnabledAndVisible());
    EXPECT_FALSE(detached.IsEnabledAndVisible());
}

TEST_F(WindowTest, NewerChildIsInFrontForHitsAndDrawnLast)
{
    TProbeWindow* older = Add(dialog, "older", TRect(0, 0, 100, 100));
    TProbeWindow* newer = Add(dialog, "newer", TRect(50, 50, 150, 150));
    EXPECT_EQ(newer, dialog->ChildAt(TPoint(60, 60)));
    EXPECT_EQ(older, dialog->ChildAt(TPoint(10, 10)));
    EXPECT_EQ(dialog, dialog->ChildAt(TPoint(300, 10)));

    manager->Draw();
    const std::vector<std::string> want = {"_screen_:draw", "dialog:draw", "older:draw", "newer:draw"};
    EXPECT_EQ(want, Trace());

    older->MoveInParent(1);
    EXPECT_EQ(older, dialog->ChildAt(TPoint(60, 60)));
}

TEST_F(WindowTest, HiddenOrDisabledSubtreesAreNotHitAndHiddenOnesNotDrawn)
{
    TProbeWindow* panel = Add(dialog, "panel", TRect(0, 0, 200, 200));
    TProbeWindow* leaf = Add(panel, "leaf", TRect(10, 10, 50, 50));
    EXPECT_EQ(leaf, dialog->FindChildAt(TPoint(20, 20)));

    panel->RemoveFlags(kWinEnabled); // visible but disabled: nothing inside is hit
    EXPECT_EQ(dialog, dialog->FindChildAt(TPoint(20, 20)));
    panel->AddFlags(kWinEnabled);

    panel->RemoveFlags(kWinVisible);
    EXPECT_EQ(dialog, dialog->FindChildAt(TPoint(20, 20)));
    manager->Draw();
    EXPECT_EQ((std::vector<std::string>{"_screen_:draw", "dialog:draw"}), Trace());
}

TEST_F(WindowTest, ChildrenDrawInsideTheirParentsClip)
{
    // A child sticking out of the dialog is clipped to the dialog; one wholly outside is not drawn.
    Add(dialog, "inside", TRect(350, 250, 450, 350));
    Add(dialog, "outside", TRect(500, 0, 600, 50));
    renderer.clips.clear();
    manager->Draw();
    ASSERT_EQ(3u, renderer.clips.size()); // screen, dialog, the child that overlaps
    EXPECT_EQ(TRect(100, 100, 500, 400), renderer.clips[1]);
    EXPECT_EQ(TRect(450, 350, 500, 400), renderer.clips[2]);
    EXPECT_EQ(Trace().end(), std::find(Trace().begin(), Trace().end(), "outside:draw"));
}

TEST_F(WindowTest, FindChildAtDepthAndFindChildDepth)
{
    TProbeWindow* panel = Add(dialog, "panel", TRect(0, 0, 200, 200));
    TProbeWindow* leaf = Add(panel, "leaf", TRect(10, 10, 50, 50));
    EXPECT_EQ(nullptr, dialog->FindChildAt(TPoint(20, 20), 0));
    EXPECT_EQ(panel, dialog->FindChildAt(TPoint(20, 20), 1));
    EXPECT_EQ(leaf, dialog->FindChildAt(TPoint(20, 20), 2));
    EXPECT_EQ(leaf, dialog->FindChildAt(TPoint(20, 20), -1));

    EXPECT_EQ(nullptr, dialog->FindChild("leaf", 0)); // depth 0 compares the window's own name only
    EXPECT_EQ(dialog, dialog->FindChild("dialog", 0));
    EXPECT_EQ(nullptr, dialog->FindChild("leaf", 1));
    EXPECT_EQ(leaf, dialog->FindChild("leaf", 2));
    EXPECT_EQ(leaf, dialog->FindChild("leaf", -1));
}

TEST_F(WindowTest, UnhandledClickGoesToTheSiblingBehindThenToTheParent)
{
    TProbeWindow* back = Add(dialog, "back", TRect(0, 0, 200, 200));
    TProbeWindow* backLeaf = Add(back, "backLeaf", TRect(40, 40, 100, 100));
    TProbeWindow* front = Add(dialog, "front", TRect(30, 30, 130, 130));
    TProbeWindow* frontLeaf = Add(front, "frontLeaf", TRect(0, 0, 50, 50));
    (void)frontLeaf;

    // Screen (150, 150) is dialog (50, 50): frontLeaf (20, 20), then back's deepest window backLeaf.
    Send(kEventLeftUp, 150, 150);
    const std::vector<std::string> want = {"frontLeaf:up", "front:up", "backLeaf:up", "back:up"};
    ASSERT_LE(want.size(), Trace().size());
    EXPECT_EQ(want, std::vector<std::string>(Trace().begin(), Trace().begin() + 4));
    EXPECT_EQ(TPoint(10, 10), backLeaf->lastPoint); // converted into the sibling's window
    EXPECT_EQ(TPoint(50, 50), back->lastPoint);

    // A handled event stops where it was taken.
    Trace().clear();
    backLeaf->handleMouse = true;
    Send(kEventLeftUp, 150, 150);
    EXPECT_EQ((std::vector<std::string>{"frontLeaf:up", "front:up", "backLeaf:up"}), Trace());
}

TEST_F(WindowTest, LeftPressGivesFocusToTheTakingAncestorAndStops)
{
    struct TEdit : TProbeWindow
    {
        TEdit() : TProbeWindow("edit", TRect(0, 0, 200, 100)) { SetFlagsDirect(GetFlags() | kWinTakesFocus); }
    };
    TEdit* edit = new TEdit();
    dialog->AddChild(edit, true);
    Add(edit, "inner", TRect(0, 0, 50, 50));
    Add(dialog, "under", TRect(0, 0, 300, 300))->MoveInParent(0);
    Trace().clear();

    Send(kEventLeftDown, 110, 110);
    EXPECT_EQ(edit, manager->GetFocus());
    // The press counted as handled at the inner window's level: nothing behind the edit saw it.
    EXPECT_EQ(Trace().end(), std::find(Trace().begin(), Trace().end(), "under:down"));

    // Inside an overlay tree no window is enabled and visible: no focus, but children are still hit.
    TWindow* overlay = new TWindow();
    overlay->SetSize(800, 600);
    TEdit* overlayEdit = new TEdit();
    overlay->AddChild(overlayEdit, false);
    manager->AddOverlayWindow(overlay);
    manager->SetFocus(nullptr);
    Trace().clear();
    Send(kEventLeftDown, 10, 10);
    EXPECT_EQ(nullptr, manager->GetFocus());
    EXPECT_EQ("edit:down", Trace().front());
}

TEST_F(WindowTest, FitToChildrenGrowsToDirectChildrenOnly)
{
    TProbeWindow* box = Add(dialog, "box", TRect(0, 0, 10, 10));
    TProbeWindow* hidden = Add(box, "hidden", TRect(0, 0, 80, 20));
    hidden->RemoveFlags(kWinVisible);
    TProbeWindow* tall = Add(box, "tall", TRect(0, 0, 5, 60));
    Add(tall, "grandchild", TRect(0, 0, 500, 500)); // sticks out of its parent; does not count
    box->FitToChildren();
    EXPECT_EQ(80, box->GetWidth());
    EXPECT_EQ(60, box->GetHeight());
    box->SetSize(200, 200);
    box->FitToChildren(); // never shrinks
    EXPECT_EQ(200, box->GetWidth());
}

TEST_F(WindowTest, AlignmentResolvesAgainstTheParent)
{
    struct TCase
    {
        int x, w, align;
        int left, width;
    };
    const TCase cases[] = {
        {160000 - 10, 100, 2, 690, 100},   // right edge 10 inside the parent's
        {80000, 100, -1, 350, 100},        // centred
        {80000 + 20, 100, 0, 370, 100},    // centred, moved right
        {10, 160000 - 10, 0, 10, 780},     // width to 10 short of the far edge
        {400, 100, 1, 350, 100},           // x is the centre
        {400, -100, 0, 300, 100},          // negative width: x is the right edge
        {159900, 160000, 0, 700, 100},     // far-edge position with a far-edge width
        {80000, 160000 - 100, 0, 50, 700}, // centred with a far-edge width
    };
    TWindow* parent = new TWindow();
    parent->SetSize(800, 600);
    dialog->AddChild(parent, false);
    for (const TCase& c : cases)
    {
        TWindow* w = new TWindow();
        parent->AddChild(w, false);
        w->ApplyAlignValues(c.x, 0, c.w, 10, c.align, true);
        EXPECT_EQ(c.left, w->GetRect().left) << c.x << " " << c.w << " " << c.align;
        EXPECT_EQ(c.width, w->GetWidth()) << c.x << " " << c.w << " " << c.align;
    }
}

TEST_F(WindowTest, AlignmentWaitsForASizeAndKeepsScriptPositions)
{
    TWindow* parent = new TWindow();
    parent->SetSize(800, 600);
    dialog->AddChild(parent, false);

    TWindow* unsized = new TWindow();
    parent->AddChild(unsized, false);
    unsized->ApplyAlignValues(400, 0, 0, 0, 1, false); // first pass: width 0 with a centre bit waits
    EXPECT_EQ(TRect(), unsized->GetRect());
    unsized->SetSize(100, 10);
    unsized->ApplyAlignValues(400, 0, 100, 10, 1, true);
    EXPECT_EQ(350, unsized->GetRect().left);

    TWindow* placed = new TWindow();
    parent->AddChild(placed, false);
    placed->SetPosition(42, 7);
    placed->ApplyAlignValues(80000, 80000, 100, 50, 0, false);
    EXPECT_EQ(42, placed->GetRect().left); // a position set before Init stays
    EXPECT_EQ(7, placed->GetRect().top);
    EXPECT_EQ(100, placed->GetWidth());

    TWindow* vertical = new TWindow();
    parent->AddChild(vertical, false);
    vertical->ApplyAlignValues(0, 160000, 10, 100, 8, true); // bottom edge on the parent's bottom
    EXPECT_EQ(500, vertical->GetRect().top);
}

TEST_F(WindowTest, MoveInParentModes)
{
    TProbeWindow* a = Add(dialog, "a", TRect());
    TProbeWindow* b = Add(dialog, "b", TRect());
    TProbeWindow* c = Add(dialog, "c", TRect()); // order now c, b, a
    auto order = [this]
    {
        std::string s;
        TWindowList::Iterator it, end;
        dialog->GetChildren().Begin(it.Out());
        dialog->GetChildren().End(end.Out());
        for (; it != end; ++it)
            s += (*it)->GetName().CStr();
        return s;
    };
    ASSERT_EQ("cba", order());
    c->MoveInParent(2); // already first
    EXPECT_EQ("cba", order());
    a->MoveInParent(3); // already last
    EXPECT_EQ("cba", order());
    a->MoveInParent(2);
    EXPECT_EQ("cab", order());
    c->MoveInParent(3);
    EXPECT_EQ("acb", order());
    a->MoveInParent(0);
    EXPECT_EQ("cba", order());
    a->MoveInParent(7, c); // just before (above) the sibling
    EXPECT_EQ("acb", order());
    b->MoveInParent(7, nullptr); // unknown sibling: to the back
    EXPECT_EQ("acb", order());
    c->MoveInParent(1);
    EXPECT_EQ("cab", order());
}

TEST_F(WindowTest, RefusedActivationDetachesAndSchedulesDeletion)
{
    struct TRefuser : TProbeWindow
    {
        TRefuser() : TProbeWindow("refuser") {}
        bool Activate() override { return false; }
    };
    TRefuser* w = new TRefuser();
    EXPECT_FALSE(dialog->AddChild(w, true));
    EXPECT_EQ(nullptr, w->GetParent());
    EXPECT_FALSE(dialog->HasChild(w));
    EXPECT_TRUE(manager->IsScheduledForDeletion(w));
    manager->Update(0);
    EXPECT_EQ("~refuser", Trace().back());
}

TEST_F(WindowTest, TimersRunOnTheModalClockAndEndWithTheirWindow)
{
    TProbeWindow* ticking = Add(dialog, "ticking", TRect());
    ticking->SetTimer(100, kScheduleFixedRate);
    ASSERT_NE(nullptr, ticking->GetTimerTask());
    EXPECT_EQ(dialog->GetClock(), ticking->GetTimerTask()->GetClock());
    now += 100;
    manager->Update(0);
    EXPECT_EQ(1, ticking->timerRuns);

    // Deleted with its task still queued: the task ends at its next run without calling the window.
    TTaskList& tasks = dialog->GetTaskList();
    ASSERT_EQ(1, tasks.Count());
    dialog->RemoveChild(ticking);
    delete ticking;
    now += 100;
    manager->Update(0);
    EXPECT_EQ(0, tasks.Count());

    // A timer answering false ends; a later SetTimer makes a new task.
    TProbeWindow* once = Add(dialog, "once", TRect());
    once->keepTimer = false;
    once->SetTimer(10, kScheduleFixedRate);
    now += 10;
    manager->Update(0);
    EXPECT_EQ(nullptr, once->GetTimerTask());
    once->SetTimer(10, kScheduleFixedRate);
    EXPECT_EQ(1, tasks.Count());
}

TEST_F(WindowTest, HitTestReportsMissingBaseInitOncePerFlag)
{
    TLogCapture log;
    TProbeWindow* w = Add(dialog, "lazy", TRect(0, 0, 50, 50));
    // The window script sets both pending flags; a subclass that skips the base calls leaves them.
    w->AddFlags(kWinInitPending | kWinPostInitPending);
    EXPECT_EQ(w, dialog->FindChildAt(TPoint(5, 5)));
    EXPECT_EQ(w, dialog->FindChildAt(TPoint(5, 5)));
    EXPECT_EQ(1,
              log.Count("being used before TWindow::Init() was called in the base class. Are you forgetting "
                        "to call the base class?"));
    EXPECT_EQ(1, log.Count("being used before TWindow::PostChildrenInit() was called"));
    EXPECT_TRUE(log.Has("ERROR: TWindow[lazy][")) << log.Text();
}

TEST_F(WindowTest, WalkVisitorMayDeleteTheChildItVisits)
{
    Add(dialog, "a", TRect());
    Add(dialog, "b", TRect());
    Add(dialog, "c", TRect());
    dialog->DeleteChildren();
    EXPECT_TRUE(dialog->GetChildren().IsEmpty());
    manager->Update(0);
    EXPECT_EQ((std::vector<std::string>{"~c", "~b", "~a"}), Trace());
}

TEST_F(WindowTest, HidingACapturedWindowTellsItTheMouseLeft)
{
    TProbeWindow* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    TProbeWindow* knob = Add(panel, "knob", TRect(0, 0, 10, 10));
    knob->SetCapture(true);
    panel->SetCapture(true);
    EXPECT_TRUE(dialog->IsCaptured(knob));
    panel->RemoveFlags(kWinVisible);
    EXPECT_EQ((std::vector<std::string>{"knob:leave", "panel:leave"}), Trace());
}
