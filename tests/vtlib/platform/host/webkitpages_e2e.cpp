// The social login on the real web engine, on a virtual display: the engine with its SDL window and frame
// loop, the stand-in social network's login page shown over the game window, typed into and pressed as a
// person would, and the pages that do not load.
#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/files/stringtable.h"
#include "core/online/facebooksession.h"
#include "core/online/htmlhost.h"
#include "core/online/nativewindows.h"
#include "core/window/windowmanager.h"
#include "platform/host/webkitpages.h"
#include "platform/platformdata.h"
#include "platform/platformmain.h"
#include "platform/renderersetup.h"
#include "platform/window/sdlwindowsystem.h"
#include "support/httpstub.h"
#include "support/logcapture.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// The X11 headers come last: their macros clash with the test framework's names.
#include <SDL_syswm.h>

#include "support/virtualdisplay.h"

using namespace TS50;
using namespace TS50::testsupport;
using namespace TSFacebook;

#if defined(__SANITIZE_ADDRESS__)
// Once the web engine has run in this process, the leak check at its exit cannot stop the process's threads
// ("LeakSanitizer has encountered a fatal error"), so this program runs without it; AddressSanitizer's other
// checks stay, and the other test programs keep the leak check.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace
{
constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";
// The stand-in's login page: its background, and its parts in the page's (the client area's) pixels.
constexpr unsigned long kPageBackground = 0x2a6f97, kFocusedField = 0xfff7c0, kFocusedSubmit = 0x1e5a14;
struct TSpot
{
    int x, y;
};
constexpr TSpot kNameField{400, 248}, kPasswordField{400, 318}, kSubmit{400, 392};
// The login's cancel button, as the social dialog places it.
constexpr int kCancelX = 620, kCancelY = 16;

// The display lives to the end of the process: the web engine keeps its connection to it until then.
TVirtualDisplay& VirtualScreen()
{
    static TVirtualDisplay* display = new TVirtualDisplay();
    return *display;
}

// The home folder of the test program: the web engine, which lives to process exit, keeps its files open
// in it, so it goes only when the program ends.
struct THome
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vt_webpage_" + std::to_string(getpid()));
    ~THome()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
const std::filesystem::path& Home()
{
    static THome home;
    return home.path;
}

// Whether a library whose name holds the text is mapped into this process.
bool Mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

bool Near(unsigned long a, unsigned long b)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d < -12 || d > 12)
            return false;
    }
    return true;
}

class WebPageOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!VirtualScreen().IsReady())
            GTEST_SKIP() << "no virtual display: " << VirtualScreen().Problem();
        ASSERT_TRUE(m_stub.IsRunning());
        namespace fs = std::filesystem;
        m_home = Home();
        fs::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_home / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("DISPLAY", VirtualScreen().Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);

        std::string error;
        auto windows = TSdlWindowSystem::Create(&error);
        ASSERT_NE(windows, nullptr) << error;
        platform = CreatePlatformData(nullptr, nullptr, "", 1, true, std::move(windows));
        platform->SetupFolders(platform->GetGameName());
        app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
        CreateRenderer(platform);
        app->CreateScreen(800, 600, false, false, 0);
        // The game's own frame is on screen before any page opens.
        ASSERT_TRUE(FramesUntil([&] { return Origin(); }));

        // The web module lies beside the game in the build folder.
        SetConfig("programdir", (std::string(BuildDir()) + "/").c_str());
        SetConfig("facebookwebhost", m_stub.Url("").c_str());
        SetConfig("facebookapihost", m_stub.Url("").c_str());
        TFacebookSession::Destroy();
        session = TFacebookSession::Get();
        session->Init("1", kApiKey, nullptr);
    }
    void TearDown() override
    {
        if (!app)
            return;
        TFacebookSession::Destroy();
        SetConfig("facebookwebhost", "");
        SetConfig("facebookapihost", "");
        delete app;
    }

    // Runs the game's frame loop until the condition holds; a busy machine may take long to start the web
    // engine's processes, so the bound is generous.
    bool FramesUntil(const std::function<bool()>& condition, int seconds = 90)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (!platform->GetFramework()->StepFrame())
                return false;
            if (condition())
                return true;
        }
        return condition();
    }
    // The game window's client area on the screen.
    bool Origin()
    {
        // The window layer may make the system window anew when it first presents, so it is asked each time.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(platform->GetWindowSystem()->GetNativeWindow()),
                                 &info))
            return false;
        XSync(info.info.x11.display, False);
        return VirtualScreen().WindowOrigin(info.info.x11.window, &m_originX, &m_originY) && m_originX >= 0 &&
               m_originY >= 0;
    }
    unsigned long PixelAt(int x, int y)
    {
        return Origin() ? VirtualScreen().Pixel(m_originX + x, m_originY + y) : 0;
    }
    void ClickAt(int x, int y)
    {
        if (Origin())
            VirtualScreen().Click(m_originX + x, m_originY + y);
    }
    // The page's background shows at the window's corners, below the form and beside it.
    bool PageShown()
    {
        for (TSpot p : {TSpot{30, 580}, TSpot{770, 580}, TSpot{60, 300}, TSpot{740, 300}})
            if (!Near(PixelAt(p.x, p.y), kPageBackground))
                return false;
        return true;
    }
    bool PageGone()
    {
        for (TSpot p : {TSpot{30, 580}, TSpot{770, 580}, TSpot{60, 300}, TSpot{740, 300}})
            if (Near(PixelAt(p.x, p.y), kPageBackground))
                return false;
        return true;
    }
    // Waits until the page shows the focus at that point.
    bool FocusShows(TSpot at, unsigned long colour)
    {
        return FramesUntil([&] { return Near(PixelAt(at.x, at.y), colour); });
    }
    // The cancel button's middle, in client pixels, sized as the host sizes it.
    TSpot CancelButton()
    {
        int averageWidth = 0, lineHeight = 0, w = 0, h = 0;
        GetGameWindow()->GetDefaultFontMetrics(&averageWidth, &lineHeight);
        THTMLHost::MeasureCancelButton(int(Caption().Length()), averageWidth, lineHeight, &w, &h);
        return {kCancelX + w / 2, kCancelY + h / 2};
    }
    TSharedString Caption()
    {
        return app->GetStringTable() ? app->GetStringTable()->GetString("facebook_logincancel")
                                     : TSharedString();
    }
    std::vector<THttpStubRequest> Posts()
    {
        std::vector<THttpStubRequest> posts;
        for (const THttpStubRequest& r : m_stub.Requests())
            if (r.method == "POST" && r.path.find("login.php") != std::string::npos)
                posts.push_back(r);
        return posts;
    }

    THttpStub m_stub;
    std::filesystem::path m_home;
    TPlatformData* platform = nullptr;
    TEngineApp* app = nullptr;
    TFacebookSession* session = nullptr;
    int m_originX = 0, m_originY = 0;
};
} // namespace

TEST_F(WebPageOnScreen, TheLoginPageIsTypedIntoAndPostedAndTheLoginHoldsTheSession)
{
    m_stub.ConfigureSocial(kApiKey, "s3", true,
                           "{\"session_key\":\"sk-typed\",\"uid\":4242,\"secret\":\"s3\"}", "form");
    EXPECT_TRUE(PageGone()) << "the game's own frame shows before the login";
    // The game runs without the web engine until its first page opens.
    EXPECT_FALSE(IsWebModuleLoaded());
    EXPECT_FALSE(Mapped("libwebkit2gtk"));
    EXPECT_FALSE(Mapped("libgtk-3"));
    session->StartLogin(kCancelX, kCancelY);
    ASSERT_TRUE(FramesUntil([&] { return PageShown(); }))
        << "the login page's pixels never covered the game window";
    EXPECT_TRUE(IsWebModuleLoaded());
    EXPECT_TRUE(Mapped("vtwebpages.so"));
    EXPECT_TRUE(Mapped("libwebkit2gtk"));
    EXPECT_TRUE(platform->GetFramework()->IsInDialogMode())
        << "the game draws no frames while the page shows";
    EXPECT_EQ(session->UpdateLogin(), 0);

    // The page's process takes clicks and keys on separate queues, in order each. So each step waits until
    // the page shows it: the click's focus on the name field, then (a Tab after the typed keys) the focus on
    // the next field, which says every key before it has arrived.
    ClickAt(kNameField.x, kNameField.y);
    ASSERT_TRUE(FocusShows({kNameField.x + 140, kNameField.y}, kFocusedField)) << "the click gave no focus";
    VirtualScreen().Type("wren");
    VirtualScreen().Key(XK_Tab);
    ASSERT_TRUE(FocusShows({kPasswordField.x + 140, kPasswordField.y}, kFocusedField));
    VirtualScreen().Type("hazel42");
    VirtualScreen().Key(XK_Tab);
    ASSERT_TRUE(FocusShows({kSubmit.x - 70, kSubmit.y}, kFocusedSubmit));
    ClickAt(kSubmit.x, kSubmit.y);
    ASSERT_TRUE(FramesUntil([&] { return session->UpdateLogin() != 0; })) << "the login never ended";
    EXPECT_EQ(session->UpdateLogin(), 1);
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u) << "the submit button posts the form once";
    EXPECT_EQ(posts[0].Form("name"), "wren");
    EXPECT_EQ(posts[0].Form("password"), "hazel42");

    session->StopLogin();
    EXPECT_FALSE(platform->GetFramework()->IsInDialogMode());
    EXPECT_TRUE(FramesUntil([&] { return PageGone(); }))
        << "the page stayed on screen after the login closed it";
    EXPECT_EQ(session->GetSessionKey(), "sk-typed");
    EXPECT_EQ(session->GetUserId(), "4242");
    // The engine's files are the game's: under its user folder, not the home folder's defaults.
    namespace fs = std::filesystem;
    const fs::path webFolder = fs::path(platform->GetUserFolder().CStr()) / "webpages";
    EXPECT_TRUE(FramesUntil([&] { return fs::exists(webFolder / "cookies.sqlite"); }))
        << "the login page's cookie is not kept in " << webFolder;
    EXPECT_EQ(std::string(platform->GetUserFolder().CStr()).rfind((m_home / "data").string(), 0), 0u);
    // Nothing of the engine's data lands in the home folder's defaults (the sandbox's notes on its running
    // processes, under ".flatpak", are no data).
    for (const auto& entry : fs::recursive_directory_iterator(m_home))
    {
        const std::string path = entry.path().string(), name = entry.path().filename().string();
        if (path.rfind(webFolder.string(), 0) != 0)
        {
            EXPECT_TRUE(name != "cookies.sqlite" && name != "webkitgtk" && name != "WebKitCache" &&
                        name != "localstorage")
                << path;
        }
    }
}

TEST_F(WebPageOnScreen, CancelClosesThePageAndTheLoginFails)
{
    m_stub.ConfigureSocial(kApiKey, "s3", true, "{\"session_key\":\"never\"}", "form");
    session->StartLogin(kCancelX, kCancelY);
    ASSERT_TRUE(FramesUntil([&] { return PageShown(); }));
    const TSpot cancel = CancelButton();
    ClickAt(cancel.x, cancel.y);
    ASSERT_TRUE(FramesUntil([&] { return session->UpdateLogin() != 0; })) << "the cancel button did nothing";
    EXPECT_EQ(session->UpdateLogin(), 2);
    session->StopLogin();
    EXPECT_TRUE(FramesUntil([&] { return PageGone(); }));
    EXPECT_TRUE(session->GetSessionKey().IsEmpty());
    EXPECT_TRUE(Posts().empty());
    // The game goes on: frames are drawn again.
    EXPECT_FALSE(platform->GetFramework()->IsInDialogMode());
    EXPECT_TRUE(platform->GetFramework()->StepFrame());
}

// Pages that never show what they should: the engine shows its own error page (or the page stays empty),
// the log says why, Cancel closes the page all the same and the game goes on.
TEST_F(WebPageOnScreen, BadPagesShowTheEnginesErrorOrAreRefusedAndCancelAlwaysCloses)
{
    // Without the web module in the program folder a page is refused with one line saying why, and the
    // next page tries the module again. (Once opened, the module stays for the process: a run of every case
    // in one process sees this only in the first test that opens a page.)
    if (!IsWebModuleLoaded())
    {
        const std::filesystem::path empty = m_home / "nomodule";
        std::filesystem::create_directories(empty);
        SetConfig("programdir", (empty.string() + "/").c_str());
        TLogCapture log;
        THTMLHost host(m_stub.Url("/page").c_str());
        EXPECT_FALSE(host.Open(true, true, kCancelX, kCancelY, Caption()));
        EXPECT_EQ(log.Count("THTMLHost::Open: the page cannot be shown (the web module " + empty.string() +
                            "/vtwebpages.so cannot be loaded: "),
                  1)
            << log.Text();
        EXPECT_EQ(log.Count("THTMLHost::Open"), 1);
        EXPECT_FALSE(IsWebModuleLoaded());
        EXPECT_FALSE(platform->GetFramework()->IsInDialogMode());
        EXPECT_TRUE(platform->GetFramework()->StepFrame()) << "the game goes on";
        SetConfig("programdir", (std::string(BuildDir()) + "/").c_str());
    }

    struct TCase
    {
        const char* what;
        std::function<void(THttpStub&)> serve;
        const char* logLine; // empty: nothing need be logged
        bool showsItsAddress;
    };
    const std::vector<TCase> cases = {
        {"a page that never loads", [](THttpStub& stub) { stub.QueueStall(600); }, "", true},
        {"a server that closes the connection", [](THttpStub& stub) { stub.QueueStall(0); },
         "Web pages: the page did not load", true},
        // The engine itself will not follow a web page to a file: it ends the page's process (or, where it
        // asks first, the layer refuses the address).
        {"a redirect to a file", [](THttpStub& stub) { stub.QueueRedirect("file:///etc/passwd"); },
         "Web pages: ", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLogCapture log;
        m_stub.Clear();
        c.serve(m_stub);
        bool cancelled = false;
        {
            THTMLHost host(m_stub.Url("/page").c_str());
            ASSERT_TRUE(host.Open(true, true, kCancelX, kCancelY, Caption()));
            if (*c.logLine)
            {
                EXPECT_TRUE(FramesUntil([&] { return log.Has(c.logLine); })) << log.Text();
            }
            else
                FramesUntil([&] { return !m_stub.Requests().empty(); });
            const std::string address = host.GetCurrentUrl().CStr();
            if (c.showsItsAddress)
            {
                EXPECT_EQ(address.rfind(m_stub.Url("/page"), 0), 0u) << address;
            }
            EXPECT_EQ(address.find("passwd"), std::string::npos) << "a web page led to a local file";
            // The page's window is over the game (whatever it shows), so the press reaches its button.
            const TSpot cancel = CancelButton();
            FramesUntil([&] { return !Near(PixelAt(400, 300), 0); }, 10);
            ClickAt(cancel.x, cancel.y);
            cancelled = FramesUntil([&] { return host.IsClosed(); });
        }
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(platform->GetFramework()->IsInDialogMode());
        EXPECT_TRUE(platform->GetFramework()->StepFrame()) << "the game goes on";
    }

    // An address that is no web address is refused before any window opens.
    TLogCapture log;
    THTMLHost host("file:///etc/passwd");
    EXPECT_FALSE(host.Open(true, true, kCancelX, kCancelY, Caption()));
    EXPECT_EQ(log.Count("THTMLHost::Open: the page cannot be shown (not an http or https address)"), 1);
    EXPECT_FALSE(platform->GetFramework()->IsInDialogMode());
}
