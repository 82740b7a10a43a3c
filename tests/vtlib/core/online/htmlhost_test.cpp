// The web-page host against the local test server: the address reached, what the game gives up while a
// page is open, the cancel button and the close listeners.
#include "core/base/config.h"
#include "core/online/htmlhost.h"
#include "core/online/nativewindows.h"
#include "core/window/windowmanager.h"
#include "platform/host/navigationpages.h"
#include "platform/host/webkitpages.h"
#include "support/headlessengine.h"
#include "support/httpstub.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;
using namespace TS50::Win;

namespace
{
// Global because RecordEvent is a plain function and has no way to reach the fixture. SetUp
// empties it, so no test sees the events of another.
std::vector<int> g_eventTypes;
bool RecordEvent(TPlatformEvent* event)
{
    g_eventTypes.push_back(event->type);
    return true;
}

// Polls like the login does until the page has reached the address (at most a few seconds); answers the
// address it is at then.
std::string WaitForAddress(const THTMLHost& host, const std::string& address)
{
    // The page loads while the test goes on, so the address has to be polled. The steady clock
    // keeps the limit right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host.GetCurrentUrl().CStr() != address && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return host.GetCurrentUrl().CStr();
}

class HTMLHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the server each address would fail for the wrong reason, so the test stops here.
        ASSERT_TRUE(m_stub.IsRunning());
        g_eventTypes.clear();
        TPlatformData::TCallbacks callbacks;
        callbacks.event = &RecordEvent;
        engine.Start("", GfxSystemOptions(), &callbacks);
        engine.app->CreateScreen(800, 600, false, false, 0);
        Win::TMessage m;
        // Takes out the messages that starting up and creating the screen left behind, so that the
        // tests begin with an empty queue.
        while (engine.windows->PeekMessage(&m))
        {
        }
        // The host notes the cursor state when it is constructed, so the cursor has to be shown
        // before a test makes one.
        engine.app->ShowCursor(true);
    }
    void TearDown() override { engine.Stop(); }

    // Hands the message straight to the window procedure, past the message queue, so its effect on
    // the host is there when Send returns. Events for the game itself are delivered only by
    // DispatchEvents.
    void Send(uint32_t message, WParam w = 0, LParam l = 0)
    {
        bool noFurther = false;
        engine.platform->WindowProc(nullptr, message, w, l, &noFurther);
    }
    TWindowManager* Windows() const { return engine.app->GetWindowManager(); }
    bool DialogFlag() const { return engine.platform->GetFramework()->IsInDialogMode(); }

    // Declared before the engine and so destroyed after it: the server is still there while the
    // engine goes down.
    THttpStub m_stub;
    THeadlessEngine engine;
};
} // namespace

TEST_F(HTMLHostTest, OpenFollowsRedirectsAndReportsTheAddressReached)
{
    // The session part is percent-encoded and stands for {"uid":42}. Both the address reported and
    // the path requested must keep the encoded form.
    const std::string success = m_stub.Url("/connect/login_success.html?session=%7B%22uid%22%3A42%7D");
    // The server gives its answers in the order they are queued: /login.php leads to /step, /step
    // to the success page, and that one is served. This makes three requests.
    m_stub.QueueRedirect(m_stub.Url("/step"));
    m_stub.QueueRedirect(success);
    m_stub.QueueReply("<html>done</html>");
    THTMLHost host(m_stub.Url("/login.php?api_key=K").c_str());
    EXPECT_TRUE(host.GetCurrentUrl().IsEmpty());
    ASSERT_TRUE(host.Open(true, false, 0, 0, ""));
    EXPECT_EQ(WaitForAddress(host, success), success);
    const auto requests = m_stub.Requests();
    // Must stop the test on failure, since the lines below index the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/login.php?api_key=K");
    EXPECT_EQ(requests[2].path, "/connect/login_success.html?session=%7B%22uid%22%3A42%7D");
    host.Close();
    EXPECT_TRUE(host.GetCurrentUrl().IsEmpty());
    EXPECT_FALSE(host.IsClosed()) << "only the cancel button and the close listener mark the host closed";
}

TEST_F(HTMLHostTest, RedirectsToOtherSchemesAreNotFollowed)
{
    m_stub.QueueRedirect("file:///etc/passwd");
    THTMLHost host(m_stub.Url("/go").c_str());
    ASSERT_TRUE(host.Open(false, false, 0, 0, ""));
    EXPECT_EQ(WaitForAddress(host, m_stub.Url("/go")), m_stub.Url("/go"));
    // The wait above ends at once if the address is already the expected one, perhaps before the
    // redirect has been answered. The pause gives a followed redirect time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(std::string(host.GetCurrentUrl().CStr()), m_stub.Url("/go"));
}

TEST_F(HTMLHostTest, AnOpenPageStopsFramesHidesTheCursorAndBlocksTheMouseUntilClosed)
{
    // Both kinds of page take the cursor, set the dialog flag and count as a native window. Only
    // the exclusive one also blocks the mouse.
    for (const bool exclusive : {true, false})
    {
        SCOPED_TRACE(exclusive ? "exclusive" : "not exclusive");
        THTMLHost host(m_stub.Url("/page").c_str());
        ASSERT_TRUE(host.Open(exclusive, false, 0, 0, ""));
        EXPECT_TRUE(host.IsOpen());
        EXPECT_TRUE(DialogFlag());
        EXPECT_FALSE(engine.platform->IsCursorShown());
        EXPECT_TRUE(Windows()->IsNativeWindowShown());
        EXPECT_EQ(Windows()->IsMouseBlocked(), exclusive);
        // The page covers the window: none of its buttons reach the game.
        g_eventTypes.clear();
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(10, 10));
        Send(WM_RBUTTONUP, 0, MakePointLParam(10, 10));
        // Events reach RecordEvent through this call. Without it the list would be empty even if
        // the clicks had got through.
        engine.platform->DispatchEvents();
        EXPECT_TRUE(g_eventTypes.empty());

        host.Close();
        EXPECT_FALSE(host.IsOpen());
        EXPECT_FALSE(DialogFlag());
        EXPECT_TRUE(engine.platform->IsCursorShown());
        EXPECT_FALSE(Windows()->IsNativeWindowShown());
        EXPECT_FALSE(Windows()->IsMouseBlocked());
        // A second Close finds nothing open and must leave cursor and mouse as the first one left
        // them.
        host.Close();
        EXPECT_TRUE(engine.platform->IsCursorShown());
        EXPECT_FALSE(Windows()->IsMouseBlocked());
    }
}

TEST_F(HTMLHostTest, CloseWithoutOpenLeavesTheCursorAsItWasAtConstruction)
{
    // The cursor is hidden when the host is made and shown again before Close. Close hides it,
    // which proves that the state is taken in the constructor and put back even without an
    // opening.
    engine.app->ShowCursor(false);
    THTMLHost host(m_stub.Url("/page").c_str());
    engine.app->ShowCursor(true);
    host.Close();
    EXPECT_FALSE(engine.platform->IsCursorShown());
    EXPECT_FALSE(host.IsClosed());
}

TEST_F(HTMLHostTest, DxBrokenRefusesToOpenAndLeavesEverythingAsItWas)
{
    SetConfig("dxbroken", "1");
    THTMLHost host(m_stub.Url("/page").c_str());
    // Asks for an exclusive page with a cancel button, so that each thing an opening could take is
    // at stake when it is refused.
    EXPECT_FALSE(host.Open(true, true, 5, 5, "Cancel"));
    EXPECT_FALSE(host.IsOpen());
    EXPECT_TRUE(engine.platform->IsCursorShown());
    EXPECT_FALSE(DialogFlag());
    EXPECT_FALSE(Windows()->IsMouseBlocked());
    EXPECT_FALSE(Windows()->IsNativeWindowShown());
    EXPECT_FALSE(host.IsClosed());
    SetConfig("dxbroken", "0");
    // A request sent by mistake would arrive a little later, so the server gets time to see it
    // before the list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_stub.Requests().empty());
}

// A page the layer cannot show, or an address that is no web address: one log line, nothing held, and
// the login that asked keeps waiting until its dialog gives up.
TEST_F(HTMLHostTest, PagesThatCannotBeShownAreRefusedWithOneLogLine)
{
    struct TCase
    {
        const char* what;
        std::string url;
        bool webEngine; // the real web engine's layer, which needs an X11 game window
        const char* reason;
    };
    const std::vector<TCase> cases = {
        {"a file address", "file:///etc/passwd", false, "not an http or https address"},
        {"a scheme of its own", "javascript:alert(1)", false, "not an http or https address"},
        {"the scheme alone", "http://", false, "not an http or https address"},
        {"no display for the web engine", m_stub.Url("/page"), true, "no game window"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLogCapture log;
        // This case uses a valid address, so that the refusal comes from the page layer and not
        // from the address check.
        if (c.webEngine)
            InstallWebKitPages();
        THTMLHost host(c.url.c_str());
        EXPECT_FALSE(host.Open(true, true, 5, 5, "Cancel"));
        // The layer is a global choice. It goes back to the navigation pages right after the
        // opening, so the next case and later tests do not run on the web engine.
        InstallNavigationPages();
        EXPECT_EQ(log.Count("THTMLHost::Open: the page cannot be shown (" + std::string(c.reason) + ")"), 1)
            << log.Text();
        // The check above counts the full message with its reason. This one counts the start
        // alone, so a second line with a different reason would be noticed.
        EXPECT_EQ(log.Count("THTMLHost::Open"), 1);
        EXPECT_FALSE(host.IsOpen());
        EXPECT_TRUE(host.GetCurrentUrl().IsEmpty());
        EXPECT_FALSE(host.IsClosed());
        EXPECT_TRUE(engine.platform->IsCursorShown());
        EXPECT_FALSE(DialogFlag());
        EXPECT_FALSE(Windows()->IsMouseBlocked());
        EXPECT_FALSE(Windows()->IsNativeWindowShown());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_stub.Requests().empty());
}

TEST_F(HTMLHostTest, CancelButtonIsSizedFromTheCaptionAndMarksTheHostClosedWhenClicked)
{
    int w = 0, h = 0;
    THTMLHost::MeasureCancelButton(6, 7, 16, &w, &h);
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 28);

    int averageWidth = 0, lineHeight = 0;
    // The real font depends on the machine, so the expected size is worked out from its metrics
    // and not written as fixed numbers.
    GetGameWindow()->GetDefaultFontMetrics(&averageWidth, &lineHeight);
    ASSERT_GT(averageWidth, 0);
    ASSERT_GT(lineHeight, 0);
    THTMLHost host(m_stub.Url("/page").c_str());
    ASSERT_TRUE(host.Open(true, true, 300, 400, "Cancel"));
    int x = 0, y = 0;
    ASSERT_TRUE(host.GetCancelButtonRect(&x, &y, &w, &h));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    EXPECT_EQ(w, 10 * averageWidth);
    EXPECT_EQ(h, lineHeight * 7 / 4);

    // Outside the button, and on its far edges, nothing happens; the mouse is blocked, yet the button
    // still hears the click.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(299, 400));
    // The far edges are outside: a button from 300 with width w ends at pixel 300 + w - 1, which
    // is the corner clicked further down.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(300 + w, 400));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(300, 400 + h));
    // This point is inside the button, so it is the right button that makes the click count for
    // nothing.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MakePointLParam(301, 401));
    EXPECT_FALSE(host.IsClosed());
    ASSERT_TRUE(Windows()->IsMouseBlocked());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(300 + w - 1, 400 + h - 1));
    EXPECT_TRUE(host.IsClosed());
    EXPECT_TRUE(host.IsOpen()) << "the button only marks the host; its owner closes it";
    host.Close();
    // Closing the page does not clear the mark, so an owner can still ask afterwards whether the
    // user cancelled. The button's rectangle, however, is gone with the page.
    EXPECT_TRUE(host.IsClosed());
    EXPECT_FALSE(host.GetCancelButtonRect(&x, &y, &w, &h));
}

TEST_F(HTMLHostTest, ClosingTheGameWindowClosesEveryPageBeforeTheGameHearsOfIt)
{
    THTMLHost first(m_stub.Url("/a").c_str());
    THTMLHost second(m_stub.Url("/b").c_str());
    // One page open, one never opened: both hear the close.
    ASSERT_TRUE(first.Open(true, true, 0, 0, "Cancel"));
    // The hosts are closed inside the window procedure. The checks that follow run before any
    // event is dispatched, so they show the state the game will find when it hears of the closing.
    Send(WM_CLOSE);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsClosed());
    EXPECT_TRUE(second.IsClosed());
    EXPECT_FALSE(Windows()->IsMouseBlocked());
    EXPECT_FALSE(DialogFlag());
    EXPECT_TRUE(engine.platform->IsCursorShown());
    engine.platform->DispatchEvents();
    // The game's own event waited in the queue until now, and it must be there exactly once
    // however many hosts were closed.
    ASSERT_EQ(g_eventTypes.size(), 1u);
    EXPECT_EQ(g_eventTypes[0], 0);
}

TEST(CloseListenerRegistry, ListenersMayLeaveOrTakeOthersWithThemWhileClosing)
{
    struct TListener : ICloseListener
    {
        // Kept outside: the listener may be gone once it has run.
        const std::function<void()>* onClose = nullptr;
        // The function called may delete this listener, so nothing may touch a member after the
        // call. The function object itself lives in the test and outlasts the listeners.
        void OnClose() override
        {
            if (onClose)
                (*onClose)();
        }
    };
    // Other parts of the program may hold listeners already, so the counts below are compared with
    // this one and not with fixed numbers.
    const int before = GetCloseListenerCount();
    int calls = 0;
    auto a = std::make_unique<TListener>();
    auto b = std::make_unique<TListener>();
    auto c = std::make_unique<TListener>();
    EXPECT_EQ(GetCloseListenerCount(), before + 3);
    // Whichever comes first by address deletes both others.
    const std::function<void()> deleteOthers = [&]
    {
        // Counted first, because the resets also delete the listener that is running. All three
        // pointers are reset since the order of the calls is not known.
        ++calls;
        a.reset();
        b.reset();
        c.reset();
    };
    a->onClose = b->onClose = c->onClose = &deleteOthers;
    // The walk over the listeners must neither call one that was deleted on the way nor rely on
    // the current one still being there.
    CloseAllListeners();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetCloseListenerCount(), before);
    {
        // Being constructed is enough to register the host and being destroyed removes it. It is
        // never opened, so the address is not used to load a page.
        THTMLHost host("http://127.0.0.1:1/");
        EXPECT_EQ(GetCloseListenerCount(), before + 1);
        CloseAllListeners();
        EXPECT_TRUE(host.IsClosed());
    }
    EXPECT_EQ(GetCloseListenerCount(), before);
}
