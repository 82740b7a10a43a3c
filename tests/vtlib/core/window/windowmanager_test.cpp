/*
 * Drives a window manager through its modal stack, message routing, mouse and key routes, drawing
 * and deferred deletion, and judges it mainly by the order of entries in one shared trace. Probe
 * windows, the test script and a named task all write to that trace, so a test clears it just
 * before the step it wants to look at. Windows are detached or popped first and deleted later, in
 * an Update, an event or the teardown, which is why destructor entries such as "~game" are looked
 * for only after such a call. Timers depend on the fixture's "now", which a test moves by hand.
 */
#include "core/window/windowmanager.h"

#include "core/asset/assetmanager.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// Pushes no modal window of its own, so a test starts with only the fixture's screen on the stack.
// Modal counts include that screen: three pushes give 4.
class WindowManagerTest : public ::testing::Test, public TWindowFixture
{
protected:
    // The rectangle is relative to the parent. The result of AddChild is ignored, which suits
    // probes that accept activation; a window whose Activate answers false would be detached and
    // scheduled for deletion, and the returned pointer would not outlive the next Update.
    TProbeWindow* Add(TWindow* parent, const char* name, TRect rect)
    {
        auto* w = new TProbeWindow(name, rect);
        parent->AddChild(w, true);
        return w;
    }
    // Matches a whole entry and ignores its position. Where order matters, compare the full trace
    // instead.
    bool Saw(const std::string& entry) const
    {
        return std::find(Trace().begin(), Trace().end(), entry) != Trace().end();
    }
    // Counts what the script has received since the start of the test. Clearing the trace does not
    // reset it, so later checks in a test must expect the running total.
    int CountOf(int type) const
    {
        int n = 0;
        for (const auto& m : script.messages)
            n += m.first == type;
        return n;
    }
};

// A task that writes its name into the trace.
class TNamedTask : public TTask
{
public:
    // The name is copied into a string, so the task does not depend on the caller's buffer when it
    // runs later.
    explicit TNamedTask(const char* name) : m_name(name) {}
    bool Run() override
    {
        Trace().push_back(m_name);
        return true;
    }

private:
    std::string m_name;
};
} // namespace

TEST_F(WindowManagerTest, PushedModalIsAChildOfTheOneBelowAndTakesFocus)
{
    // Created without a rectangle, so its width is 0 and the push has to size it.
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    EXPECT_EQ(game, manager->GetTopModal());
    EXPECT_EQ(screen, game->GetParent());
    EXPECT_EQ(800, game->GetWidth()); // sized to its parent when it had no width
    EXPECT_EQ(game, manager->GetFocus());
    // The script keeps a stack of its own and is told of the push; screen is not on it.
    ASSERT_EQ(1u, script.stack.size());
    EXPECT_EQ(game, script.stack[0]);

    // Popping moves top and focus back and detaches the window at once, but the deletion waits for
    // the Update below.
    manager->PopModal();
    EXPECT_EQ(screen, manager->GetTopModal());
    EXPECT_EQ(screen, manager->GetFocus());
    EXPECT_FALSE(screen->HasChild(game));
    manager->Update(0);
    EXPECT_TRUE(Saw("~game"));
}

TEST_F(WindowManagerTest, DoPopModalByNameOrIdTextPopsEverythingAbove)
{
    auto* game = new TProbeModal("game");
    auto* middle = new TProbeModal("middle");
    auto* top = new TProbeModal("top");
    manager->PushModal(game);
    manager->PushModal(middle);
    manager->PushModal(top);
    const TSharedString middleId = middle->GetIdText();

    // An unknown name pops nothing: screen and the three pushed windows remain.
    manager->DoPopModal("nothing");
    EXPECT_EQ(4, manager->GetModalCount());

    // middle is not on top, so top has to go with it, which leaves game.
    manager->DoPopModal(middleId);
    EXPECT_EQ(game, manager->GetTopModal());
    manager->Update(0);
    EXPECT_TRUE(Saw("~top"));
    EXPECT_TRUE(Saw("~middle"));
    // The closing messages are queued while Update deletes the windows. Dispatching here makes the
    // count hold whether or not that Update already delivered them.
    manager->DispatchMessages();
    // Each destroyed modal window told the scripts with its id text (type 6).
    EXPECT_EQ(2, CountOf(kMsgModalClosed));

    manager->DoPopModal("game");
    EXPECT_EQ(screen, manager->GetTopModal());
}

TEST_F(WindowManagerTest, CloseMessageFromADialogPopsTheNamedModal)
{
    auto* game = new TProbeModal("game");
    auto* dialog = new TProbeModal("dialog");
    manager->PushModal(game);
    manager->PushModal(dialog);
    TProbeWindow* button = Add(dialog, "ok", TRect(0, 0, 10, 10));
    // A close button sends the id text of a modal window in the middle of the stack.
    manager->QueueMessage(new TMessage(kMsgCloseWindow, game->GetIdText(), button));
    // The button sits in dialog but names game, which lies below it. Popping game takes dialog
    // along, so screen is on top afterwards.
    manager->DispatchMessages();
    EXPECT_EQ(screen, manager->GetTopModal());

    // An empty close text is not handled by the modal window and reaches the script.
    manager->QueueMessage(new TMessage(kMsgCloseWindow, "", nullptr));
    manager->DispatchMessages();
    // A count of one covers both close messages: the first was consumed by a modal window on its
    // way and never got to the script.
    EXPECT_EQ(1, CountOf(kMsgCloseWindow));
}

TEST_F(WindowManagerTest, DialogOverGameStopsGameTimersAndClockUntilPopped)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    TProbeWindow* ticker = Add(game, "ticker", TRect());
    ticker->SetTimer(10, kScheduleFixedRate);
    now += 10;
    manager->Update(0);
    EXPECT_EQ(1, ticker->timerRuns);

    auto* dialog = new TProbeModal("dialog");
    manager->PushModal(dialog);
    // The clock stops with the push itself; no Update is needed for it.
    EXPECT_TRUE(game->GetClock()->IsPaused());
    const int frozen = game->GetClock()->GetTime();
    // Ten timer periods pass while the dialog is up, and none of them may run.
    now += 100;
    manager->Update(0);
    EXPECT_EQ(1, ticker->timerRuns);
    EXPECT_EQ(frozen, game->GetClock()->GetTime());

    manager->DoPopModal("dialog");
    EXPECT_FALSE(game->GetClock()->IsPaused());
    // One period after the pop gives exactly one more run, 2 in total. The 100 spent under the
    // dialog are not caught up, because the game's clock stood still.
    now += 10;
    manager->Update(0);
    EXPECT_EQ(2, ticker->timerRuns);
}

TEST_F(WindowManagerTest, UpdateRunsApplicationTasksThenMessagesThenTopModalTasks)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    host.tasks.Add(new TNamedTask("app-task"));
    TProbeWindow* ticker = Add(game, "ticker", TRect());
    // A period of 0 makes the timer due in the very next Update, without moving "now".
    ticker->SetTimer(0, kScheduleFixedRate);
    // The message climbs from ticker to game and then reaches the script, which accounts for the
    // three msg0 entries between the two tasks.
    manager->QueueMessage(new TMessage(kMsgGeneric, "", ticker));
    screen->AddTask(new TNamedTask("screen-task")); // below the top: never runs
    Trace().clear();
    manager->Update(0);
    const std::vector<std::string> want = {"app-task", "ticker:msg0", "game:msg0", "script:msg0",
                                           "ticker:timer"};
    EXPECT_EQ(want, Trace());

    // The host is set through a free function and outlasts this check, so it is put back before
    // the fixture is taken down.
    SetWindowHost(nullptr); // without an application object nothing runs
    EXPECT_FALSE(manager->Update(0));
    SetWindowHost(&host);
}

TEST_F(WindowManagerTest, EventsWithAnEmptyModalStackAreDroppedAfterMessagesAndDeletions)
{
    // A manager whose stack was never filled.
    manager.reset();
    // The old manager is destroyed in a step of its own. A single reset(new ...) would build the
    // second one while the first still exists, although GetWindowManager() can answer only one.
    // The fixture's screen came from the old manager, so the rest of the test keeps off it.
    manager.reset(new TWindowManager());
    // The script belongs to the manager it was set on, so the new one needs it again.
    manager->SetWindowScript(&script);
    TWindow* orphan = new TProbeWindow("orphan");
    manager->SafeDestroyWindow(orphan);
    manager->QueueMessage(new TMessage(kMsgGeneric, "", nullptr));
    Trace().clear();
    // Five events leave two entries: the first event already deletes the orphan, and only the
    // close event at the end resumes the script.
    for (int type : {kEventLeftDown, kEventKeyDown, kEventChar, kEventMouseLeave, kEventClose})
        manager->HandleEvent(Event(type, 5, 5, 'a'));
    EXPECT_EQ((std::vector<std::string>{"~orphan", "script:resume"}), Trace());
    EXPECT_EQ(0, manager->GetQueuedMessageCount()); // a target-less message with no modal is deleted
    manager->Draw();                                // nothing to draw, nothing breaks
    EXPECT_EQ(0, renderer.begins);
}

TEST_F(WindowManagerTest, KeysGoToTheFocusWindowOrTheTopModalAndNeverToWatchersOrOverlays)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    TProbeWindow* field = Add(game, "field", TRect(0, 0, 10, 10));
    TProbeWindow* watcher = Add(game, "watcher", TRect(0, 0, 10, 10));
    manager->AddMouseWatcher(watcher);
    // Covers the whole root, so a mouse event at (0, 0) would be offered to it. Keys must pass it
    // by all the same.
    auto* overlay = new TProbeWindow("overlay", TRect(0, 0, 800, 600));
    manager->AddOverlayWindow(overlay);

    manager->SetFocus(field);
    Trace().clear();
    Send(kEventKeyDown, 0, 0, 'K');
    Send(kEventChar, 0, 0, 'k');
    // The trace shows character codes: 'K' is 75 and 'k' is 107.
    EXPECT_EQ((std::vector<std::string>{"field:key75", "field:char107"}), Trace());

    // Without a focus window the keys go to the top modal, not back to field, which held the focus
    // before.
    manager->SetFocus(nullptr);
    Trace().clear();
    Send(kEventKeyDown, 0, 0, 'K');
    EXPECT_FALSE(Saw("field:key75"));
    EXPECT_FALSE(Saw("overlay:key75"));
    EXPECT_FALSE(Saw("watcher:key75"));
}

TEST_F(WindowManagerTest, MouseRouteWatchersCapturedOverlaysThenTopModal)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    Add(game, "button", TRect(100, 100, 200, 200));
    TProbeWindow* slider = Add(game, "slider", TRect(300, 300, 400, 400));
    // Has no rectangle, so a hit test cannot find it; its entries come from the watcher list
    // alone.
    auto* watcher = new TProbeWindow("watcher");
    watcher->handleMouse = true; // else its own dispatch bubbles on into the tree
    game->AddChild(watcher, false);
    manager->AddMouseWatcher(watcher);
    auto* older = new TProbeWindow("older", TRect(0, 0, 50, 50));
    auto* newer = new TProbeWindow("newer", TRect(0, 0, 50, 50));
    manager->AddOverlayWindow(older);
    manager->AddOverlayWindow(newer);

    slider->SetCapture(true);
    Trace().clear();
    // The point is inside button (100 to 200) and outside slider (300 to 400).
    Send(kEventMouseMove, 150, 150);
    // The captured slider hears first that the mouse is outside it, then gets the event anyway (and,
    // unhandled, bubbles it to the sibling behind it at the point).
    const std::vector<std::string> want = {"watcher:move", "slider:leave", "slider:move", "button:move",
                                           "newer:move",   "older:move",   "button:move"};
    // button:move appears twice. The first comes from slider passing its unhandled event to the
    // sibling behind it, the second from the ordinary dispatch to the top modal after both
    // overlays declined.
    EXPECT_EQ(want, Trace());
    // Relative to slider, whose corner is at (300, 300): 150 - 300 = -150. A captured window must
    // cope with negative coordinates.
    EXPECT_EQ(TPoint(-150, -150), slider->lastPoint);
    // Overlays are offered the event even outside their own rectangle.
    EXPECT_EQ(TPoint(150, 150), newer->lastPoint);

    // A handled captured event ends the route, without a message dispatch in the same call.
    slider->handleMouse = true;
    Trace().clear();
    // This point lies inside slider, so no leave entry comes before the release.
    Send(kEventLeftUp, 350, 350);
    EXPECT_EQ((std::vector<std::string>{"watcher:up", "slider:up"}), Trace());

    // A handling overlay ends it too; the watchers still saw it.
    slider->SetCapture(false);
    // Overlays are asked newest first, so older no longer hears of the event once newer takes it.
    newer->handleMouse = true;
    Trace().clear();
    Send(kEventLeftUp, 150, 150);
    EXPECT_EQ((std::vector<std::string>{"watcher:up", "newer:up"}), Trace());

    // Disabled or hidden overlays are skipped.
    newer->RemoveFlags(kWinEnabled);
    older->RemoveFlags(kWinVisible);
    Trace().clear();
    Send(kEventMouseMove, 150, 150);
    // A single button:move this time, since the capture was released and only the ordinary
    // dispatch is left.
    EXPECT_EQ((std::vector<std::string>{"watcher:move", "button:move"}), Trace());
}

TEST_F(WindowManagerTest, UnhandledLeftReleaseQueuesOneMouseUp)
{
    auto* dialog = new TProbeModal("dialog", TRect(100, 100, 300, 300));
    manager->PushModal(dialog);
    TProbeWindow* ok = Add(dialog, "ok", TRect(10, 10, 50, 30));
    // Inside the dialog but clear of ok, which covers 110 to 150 by 110 to 130 on the screen.
    Send(kEventLeftDown, 250, 250);
    Send(kEventLeftUp, 250, 250);
    // Press and release together make one message, so the press queues none. Sending the event
    // also delivers the message, without a DispatchMessages call. The ASSERT guards the iterator
    // used below.
    ASSERT_EQ(1, CountOf(kMsgPressAnyKey));
    auto it = std::find_if(script.messages.begin(), script.messages.end(),
                           [](const auto& m) { return m.first == kMsgPressAnyKey; });
    EXPECT_EQ("mouse:up", it->second);

    ok->handleMouse = true;
    // Falls on ok at its local point (10, 10). Since ok handles the release, the count stays at 1.
    Send(kEventLeftUp, 120, 120);
    EXPECT_EQ(1, CountOf(kMsgPressAnyKey));
}

TEST_F(WindowManagerTest, MouseLeavingTheGameTellsTheCapturedWindows)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    TProbeWindow* a = Add(game, "a", TRect());
    TProbeWindow* b = Add(game, "b", TRect());
    a->SetCapture(true);
    b->SetCapture(true);
    Trace().clear();
    Send(kEventMouseLeave);
    // Both rectangles are empty, so only the capture can bring the event here. b is the newer
    // child and would come first in child order; a leads because it was captured first.
    EXPECT_EQ((std::vector<std::string>{"a:leave", "b:leave"}), Trace());
}

TEST_F(WindowManagerTest, DrawStartsAtTheTopMostOpaqueModalCoveringTheRoot)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    auto* full = new TProbeModal("full");
    manager->PushModal(full);
    auto* backdrop = new TProbeWindow("backdrop", TRect(0, 0, 800, 600));
    backdrop->AddFlags(kWinOpaque);
    full->AddChild(backdrop, true);
    EXPECT_TRUE(full->GetFlags() & kWinOpaque); // the covering child made the modal opaque
    auto* popup = new TProbeModal("popup", TRect(200, 200, 400, 300));
    manager->PushModal(popup);

    Trace().clear();
    manager->Draw();
    // screen and game are missing: drawing starts at full and goes up the stack to popup.
    EXPECT_EQ((std::vector<std::string>{"full:draw", "backdrop:draw", "popup:draw"}), Trace());

    // Shrinking the backdrop uncovers the windows below.
    backdrop->SetSize(100, 100);
    // The modal loses the flag inside the child's SetSize, before anything is drawn.
    EXPECT_FALSE(full->GetFlags() & kWinOpaque);
    Trace().clear();
    manager->Draw();
    EXPECT_EQ("_screen_:draw", Trace().front());
    EXPECT_TRUE(Saw("game:draw"));

    // Hiding a covering window uncovers as well.
    backdrop->SetSize(800, 600);
    // The cover is restored first, so that hiding is tested on its own and not on top of the
    // smaller size.
    EXPECT_TRUE(full->GetFlags() & kWinOpaque);
    backdrop->RemoveFlags(kWinVisible);
    EXPECT_FALSE(full->GetFlags() & kWinOpaque);

    // full is no longer opaque here, so without this switch drawing would start at screen again.
    manager->SetTopModalOnly(true);
    Trace().clear();
    manager->Draw();
    EXPECT_EQ((std::vector<std::string>{"popup:draw"}), Trace());
}

TEST_F(WindowManagerTest, OverlaysDrawNewestFirstAndALostDeviceDrawsNoModal)
{
    auto* older = new TProbeWindow("older", TRect(0, 0, 10, 10));
    auto* newer = new TProbeWindow("newer", TRect(0, 0, 10, 10));
    auto* hidden = new TProbeWindow("hidden", TRect(0, 0, 10, 10));
    hidden->RemoveFlags(kWinVisible);
    manager->AddOverlayWindow(older);
    manager->AddOverlayWindow(hidden);
    manager->AddOverlayWindow(newer);
    Trace().clear();
    manager->Draw();
    // Overlays come after the modal stack and are walked from newest to oldest, the same direction
    // as in the mouse route.
    EXPECT_EQ((std::vector<std::string>{"_screen_:draw", "newer:draw", "older:draw"}), Trace());

    // Only the modal stack depends on the device; the overlays are still drawn.
    host.deviceOk = false;
    Trace().clear();
    manager->Draw();
    EXPECT_EQ((std::vector<std::string>{"newer:draw", "older:draw"}), Trace());
}

TEST_F(WindowManagerTest, PopDuringTheModalStackDrawStopsItForThatFrame)
{
    // Pops from inside its own Draw. popup is on top at that moment, so popup leaves the stack
    // while game, the window being drawn, stays.
    struct TPoppingModal : TProbeModal
    {
        TPoppingModal() : TProbeModal("game") {}
        // Lets the pop happen once; a second one in the next frame would remove game itself.
        bool pop = true;
        void Draw() override
        {
            TProbeModal::Draw();
            if (pop)
                GetWindowManager()->PopModal();
            pop = false;
        }
    };
    auto* game = new TPoppingModal();
    manager->PushModal(game);
    auto* popup = new TProbeModal("popup", TRect(10, 10, 20, 20));
    manager->PushModal(popup);
    Trace().clear();
    manager->Draw();
    EXPECT_EQ(game, manager->GetTopModal());
    // popup was still due in this frame, but the walk over the stack ends after the pop and does
    // not go on with a changed stack.
    EXPECT_EQ((std::vector<std::string>{"_screen_:draw", "game:draw"}), Trace());
    Trace().clear();
    manager->Draw(); // the next frame draws again
    EXPECT_EQ((std::vector<std::string>{"_screen_:draw", "game:draw"}), Trace());
}

TEST_F(WindowManagerTest, SafeDestroyTwiceWarnsAndDeletesOnceAndQueuedMessagesLoseTheirTarget)
{
    TLogCapture log;
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    TProbeWindow* panel = Add(game, "panel", TRect());
    TProbeWindow* leaf = Add(panel, "leaf", TRect());
    leaf->SetCapture(true);
    manager->AddMouseWatcher(panel);
    // With this, three things point into the subtree about to be destroyed: a capture on leaf, the
    // watcher entry for panel, and a queued message aimed at leaf.
    manager->QueueMessage(new TMessage(kMsgButtonPress, "leaf", leaf));

    // Detached first, then handed over for deletion. The second SafeDestroyWindow must only log,
    // because the window is already scheduled.
    game->RemoveChild(panel);
    manager->SafeDestroyWindow(panel);
    manager->SafeDestroyWindow(panel);
    EXPECT_TRUE(log.Has("Warning:: Calling SafeDestroyWindow twice on the same window[")) << log.Text();
    EXPECT_EQ(1, log.Count("SafeDestroyWindow twice"));

    Trace().clear();
    manager->Update(0);
    // The message was routed by focus (the top modal window), not to the deleted leaf.
    EXPECT_EQ("game:msg3", Trace().front());
    EXPECT_EQ(1, std::count(Trace().begin(), Trace().end(), "~panel"));
    // Only panel was handed over for deletion, yet the capture that game held for its child leaf
    // has to go too.
    EXPECT_FALSE(game->IsCaptured(leaf));
    Send(kEventMouseMove, 1, 1); // the watcher is gone: no call into a deleted window
}

TEST_F(WindowManagerTest, DestroyedFocusWindowAndFocusChildAreForgotten)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    TProbeWindow* field = Add(game, "field", TRect());
    game->SetFocusWindow(field);
    EXPECT_EQ(field, manager->GetFocus()); // the modal held the focus, so the child gets it
    game->RemoveChild(field);
    manager->SafeDestroyWindow(field);
    manager->Update(0);
    // The focus does not fall back to game. It becomes null, and keys then go to the top modal
    // window.
    EXPECT_EQ(nullptr, manager->GetFocus());
    EXPECT_EQ(nullptr, game->GetFocusWindow());
}

TEST_F(WindowManagerTest, MessageRoutingClimbsToTheModalThenItsFocusChildThenTheScript)
{
    auto* dialog = new TProbeModal("dialog");
    manager->PushModal(dialog);
    TProbeWindow* row = Add(dialog, "row", TRect());
    TProbeWindow* button = Add(row, "button", TRect());
    TProbeWindow* focus = Add(dialog, "focus", TRect());
    dialog->SetFocusWindow(focus);
    Trace().clear();

    // Sent to the button's parent, as a button does.
    manager->QueueMessage(new TMessage(kMsgButtonPress, "button", row));
    manager->DispatchMessages();
    // button has no entry because the message starts at row. From the modal window it goes down
    // once, to that window's focus child, and then to the script.
    EXPECT_EQ((std::vector<std::string>{"row:msg3", "dialog:msg3", "focus:msg3", "script:msg3"}), Trace());
    (void)button;

    // A message to the focus child itself is seen by it twice.
    Trace().clear();
    manager->QueueMessage(new TMessage(kMsgGeneric, "", focus));
    manager->DispatchMessages();
    // Once as the target, and once more as the focus child of the modal window the message climbed
    // to.
    EXPECT_EQ(2, std::count(Trace().begin(), Trace().end(), "focus:msg0"));

    // A handler that takes it ends the routing.
    row->handleMessages = true;
    Trace().clear();
    manager->QueueMessage(new TMessage(kMsgButtonPress, "button", row));
    manager->DispatchMessages();
    EXPECT_EQ((std::vector<std::string>{"row:msg3"}), Trace());
}

TEST_F(WindowManagerTest, QuitMessagesListenersAndTheMissingScript)
{
    struct TTaker : TMessageListener
    {
        int seen = 0;
        // Answering true takes the message before windows and script see it; false lets it travel
        // on.
        bool OnMessage(TMessage* m) override
        {
            ++seen;
            return m->GetType() == 1234;
        }
    };
    auto* taker = new TTaker();
    manager->AddMessageListener(taker);

    manager->QueueMessage(new TMessage(kMsgQuitNow, "", screen));
    manager->DispatchMessages();
    // The quit goes straight to the host, with 0 as its value, and even the listener does not see
    // it.
    EXPECT_EQ(std::vector<int>{0}, host.quits);
    EXPECT_TRUE(script.messages.empty()); // never reached a window or the script
    EXPECT_EQ(0, taker->seen);

    manager->QueueMessage(new TMessage(1234, "", nullptr));
    manager->DispatchMessages();
    EXPECT_EQ(1, taker->seen);
    EXPECT_TRUE(script.messages.empty());

    // Messages queued while delivering are delivered in the same call.
    struct TRequeue : TMessageListener
    {
        bool OnMessage(TMessage* m) override
        {
            if (m->GetType() == 77)
                GetWindowManager()->QueueMessage(new TMessage(78, "", nullptr));
            // Lets 77 travel on as well, so the script receives two messages from one dispatch: 77
            // first, then 78.
            return false;
        }
    };
    manager->AddMessageListener(new TRequeue());
    manager->QueueMessage(new TMessage(77, "", nullptr));
    manager->DispatchMessages();
    ASSERT_EQ(2u, script.messages.size());
    EXPECT_EQ(78, script.messages[1].first);

    TLogCapture log;
    // With no script at the end of the route, the message is logged and dropped.
    manager->SetWindowScript(nullptr);
    manager->QueueMessage(new TMessage(kMsgGeneric, "", nullptr));
    manager->DispatchMessages();
    EXPECT_TRUE(log.Has("TWindowManager::OnScriptMessage dumps message[")) << log.Text();
    EXPECT_TRUE(log.Has("] without processing [no script]"));

    // A chain that ends without a modal window (an overlay's child) deletes the message quietly.
    auto* overlay = new TProbeWindow("overlay");
    auto* child = new TProbeWindow("child");
    overlay->AddChild(child, false);
    manager->AddOverlayWindow(overlay);
    manager->QueueMessage(new TMessage(kMsgButtonPress, "child", child));
    manager->DispatchMessages();
    // Still 1 from the message before, so the overlay child's message was dropped without a log
    // line.
    EXPECT_EQ(1, log.Count("dumps message"));
    manager->SetWindowScript(&script);
}

TEST_F(WindowManagerTest, ModalPoppedReachesEveryDescendantChildrenFirst)
{
    auto* dialog = new TProbeModal("dialog");
    manager->PushModal(dialog);
    TProbeWindow* panel = Add(dialog, "panel", TRect());
    Add(panel, "leaf", TRect());
    Trace().clear();
    manager->PopModal();
    // No destructor entries yet: the windows are told while they still exist, and deletion waits
    // for a later Update.
    EXPECT_EQ((std::vector<std::string>{"leaf:popped", "panel:popped"}), Trace());
}

TEST_F(WindowManagerTest, CloseEventResumesTheScriptAndShutdownDeletesEverything)
{
    auto* game = new TProbeModal("game");
    manager->PushModal(game);
    Add(game, "child", TRect());
    manager->AddOverlayWindow(new TProbeWindow("overlay"));
    Trace().clear();
    Send(kEventClose);
    EXPECT_EQ("script:resume", Trace().front());
    Trace().clear();
    // The shutdown's teardown deletes the trees while the manager itself stays.
    manager->Teardown();
    EXPECT_TRUE(Saw("~game"));
    EXPECT_TRUE(Saw("~child"));
    EXPECT_TRUE(Saw("~overlay"));
    EXPECT_EQ(0, manager->GetModalCount());
    // Teardown empties the manager but leaves it registered; only its destructor clears the global
    // pointer, as the last check shows.
    EXPECT_EQ(manager.get(), GetWindowManager());
    Trace().clear();
    manager.reset();
    EXPECT_TRUE(Trace().empty()); // nothing is deleted twice
    EXPECT_EQ(nullptr, GetWindowManager());
}

TEST_F(WindowManagerTest, EveryEventHandsTheFinishedLoadsBack)
{
    // The test hands this object to nobody, so constructing it has to be enough for the window
    // manager to find it.
    TAssetManager assets;
    ASSERT_EQ(nullptr, assets.GetLoader());
    Send(kEventMouseMove);
    EXPECT_NE(nullptr, assets.GetLoader()); // the first Update creates the loader
}
