/*
 * Exercises program start and stop: splitting the command line into settings, reading codes and
 * handles from it, and the order in which PlatformMain builds and tears down. The tests that run
 * PlatformMain pass an initialise callback that returns false, so no frame is run, yet an accepted
 * command line still goes through start-up and shutdown. Those callbacks are lambdas without
 * captures, so they report through static or global variables. Settings and environment variables
 * belong to the whole process, so what one test sets can be seen by the next unless it is cleared.
 */
#include "platform/platformmain.h"

#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "core/gamestate/gamestatehandler.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

#include "platform/platformdata.h"
#include "platform/window/windowsystem.h"

#include "support/programfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;

// An ampersand separates pairs, and so does a space when another pair follows it. In "a=1 x&b=2"
// the word after the space has no equals sign, so it stays part of the value. A space directly
// after "options=" ends the list at once, a key without an equals sign is dropped, and "k=" stores
// an empty value.
TEST(PlatformMainTest, OptionsPairs)
{
    const struct
    {
        const char* line;
        const char* stored; // key=value pairs found afterwards, "|"-separated, of the keys a, b, k
    } cases[] = {
        {"options=a=1&b=2", "a=1|b=2"},
        {"options=a=1 b=2", "a=1|b=2"},
        {"options=a=1 x&b=2", "a=1 x|b=2"},
        {"options=a", ""},
        {"options= a=1", ""},
        {"options=k=", "k="},
        {"-x options=a=7 --multiple", "a=7"},
        {"options=a=1&b", "a=1"},
    };
    for (const auto& c : cases)
    {
        // Settings outlive a case, so without this a pair from an earlier line would be found
        // again.
        ClearConfig();
        StoreCommandLineOptions(c.line);
        std::string found;
        for (const char* key : {"a", "b", "k"})
        {
            // The default is a text no case stores, which tells a missing key from one stored with
            // an empty value, as in "k=".
            const TSharedString v = GetConfig(key, "<absent>");
            if (v == "<absent>")
                continue;
            found += std::string(found.empty() ? "" : "|") + key + "=" + v.CStr();
        }
        EXPECT_EQ(found, c.stored) << c.line;
    }
    ClearConfig();
}

TEST(PlatformMainTest, CheatCodeAndHostWindow)
{
    std::string code = "x";
    EXPECT_TRUE(FindCheatCode("--cheat 1234 --multiple", &code));
    EXPECT_EQ(code, "1234");
    // The option is found although nothing follows it. The code is then emptied, and the earlier
    // "1234" does not linger.
    EXPECT_TRUE(FindCheatCode("-a --cheat", &code));
    EXPECT_EQ(code, "");
    EXPECT_FALSE(FindCheatCode("--multiple", &code));

    // Starts at 1 so that the 0 expected next proves the function wrote the handle.
    uintptr_t handle = 1;
    EXPECT_TRUE(FindHostWindow("-wnd=0", &handle));
    EXPECT_EQ(handle, 0u);
    // The digits are hexadecimal in either case and end at the space, so "1aF0" becomes 0x1AF0.
    EXPECT_TRUE(FindHostWindow("x -wnd=1aF0 y", &handle));
    EXPECT_EQ(handle, 0x1AF0u);
    EXPECT_FALSE(FindHostWindow("--multiple", &handle));
}

// A host window of 0 is refused with -1 before the initialise callback is reached. The callback
// cannot capture the local flag, so it finds it through a static pointer.
TEST(PlatformMainTest, BadHostWindowExitsBeforeAnythingIsBuilt)
{
    bool initCalled = false;
    static bool* s_init = nullptr;
    s_init = &initCalled;
    const int rc = PlatformMain(
        nullptr, nullptr, "-wnd=0 --multiple", 1,
        [](const char*)
        {
            *s_init = true;
            return false;
        },
        nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(initCalled);
}

TEST(PlatformMainTest, StartupSeedAndPortalQuery)
{
    // The seed is the input times 8627, modulo 104729. For 600000 the product 5176200000 exceeds
    // 32 bits and wraps to 881232704, whose remainder is 42898; a 64-bit product would give
    // another seed.
    EXPECT_EQ(MakeStartupSeed(0), 0u);
    EXPECT_EQ(MakeStartupSeed(1), 8627u);
    EXPECT_EQ(MakeStartupSeed(1000), (1000u * 8627u) % 104729u);
    // The product wraps at 32 bits before the remainder.
    EXPECT_EQ(MakeStartupSeed(600000), uint32_t(600000u * 8627u) % 104729u);
    SetKeptCommandLine("-pq=1 --x");
    EXPECT_TRUE(IsPortalQueryMode());
    SetKeptCommandLine("--x");
    EXPECT_FALSE(IsPortalQueryMode());
}

// A bare file name, an absolute path with no file behind it and an unset variable all leave the
// caller's command line pointer as it was.
TEST(PlatformMainTest, HarnessOnlyFromAnAbsolutePath)
{
    const char* line = "original";
    setenv("VT_HARNESS", "libvtharness.so", 1);
    RunTestHarness(&line);
    setenv("VT_HARNESS", "/nonexistent/libvtharness.so", 1);
    RunTestHarness(&line);
    unsetenv("VT_HARNESS");
    RunTestHarness(&line);
    EXPECT_STREQ(line, "original");
}

namespace
{
// Filled by the shutdown callback and by the destructors below, so its order is the order of
// teardown.
std::vector<std::string> g_shutdownOrder;

// Reads the setting at the moment of the call, so each entry shows whether "shutdown" had been
// stored by then.
std::string ShutdownSetting()
{
    return GetConfig("shutdown", "").CStr();
}

// Leaves its mark only when it is deleted, which shows when the window manager lets go of its
// modal windows.
class TOrderModal : public TModalWindow
{
public:
    ~TOrderModal() override { g_shutdownOrder.push_back("window deleted, shutdown=" + ShutdownSetting()); }
};

// Accepts no state and exists for its destructor, which runs when the game state goes. It also
// notes whether the window manager can still be reached with no modal windows left.
class TOrderHandler : public TGameStateHandler
{
public:
    bool SetState(const char*, const char*) override { return false; }
    ~TOrderHandler() override
    {
        g_shutdownOrder.push_back("game state deleted, shutdown=" + ShutdownSetting() +
                                  (GetWindowManager() && GetWindowManager()->GetModalCount() == 0
                                       ? ", windows gone"
                                       : ", windows left"));
    }
};
} // namespace

TEST(PlatformMainTest, ShutdownRunsTheGameFirstThenTheWindowsThenTheGameState)
{
    // The run's folders and log go to a temporary home.
    testsupport::TProgramFolder folder("vt_mainorder");
    ASSERT_TRUE(folder.IsValid());
    folder.Enter();
    g_shutdownOrder.clear();
    const int rc = PlatformMain(
        nullptr, nullptr, "--multiple", 1,
        [](const char*)
        {
            // Both objects are handed over and never deleted here, so their destructors run only
            // when the shutdown reaches their owners.
            TGameState::Get()->AddHandler(new TOrderHandler);
            GetWindowManager()->PushModal(new TOrderModal);
            return false;
        },
        nullptr, nullptr, nullptr,
        [] { g_shutdownOrder.push_back("game shutdown, shutdown=" + ShutdownSetting()); }, false);
    // A refused initialise is an orderly end, so the program still returns 0.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(g_shutdownOrder,
              (std::vector<std::string>{"game shutdown, shutdown=", "window deleted, shutdown=",
                                        "game state deleted, shutdown=, windows gone"}));
}

TEST(PlatformMainTest, RefusedInitialiseSkipsTheLoopAndSaysSo)
{
    char pattern[] = "/tmp/vt_mainrefused_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", pattern, 1);
    // Static so that the update callback can reach it, and set to 0 separately because a static
    // keeps its value if the test is repeated in one process.
    static int updates = 0;
    updates = 0;
    const int rc = PlatformMain(
        nullptr, nullptr, "--multiple options=quitafterframes=5", 1, [](const char*) { return false; },
        nullptr, nullptr, [](float) { ++updates; }, [] {}, false);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(updates, 0);
    std::string log;
    // The log lies in a folder below the data home whose name depends on the game, so the tree is
    // searched for the file name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pattern))
        if (entry.path().filename() == "logfile.txt")
        {
            std::ifstream in(entry.path());
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // The limit of 5 is taken from the command line and logged even though the loop then runs 0
    // frames.
    EXPECT_NE(log.find("Frame limit 5."), std::string::npos) << log;
    EXPECT_NE(log.find("vtInit returned FALSE: going to immediate shutdown."), std::string::npos) << log;
    EXPECT_NE(log.find("Frame loop ended after 0 frames."), std::string::npos) << log;
}

TEST(PlatformMainTest, TheSettingsFilesProblemIsLoggedAfterTheVersionLine)
{
    char pattern[] = "/tmp/vt_mainsettings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "assets");
    // A thousand nested elements, well past the limit of 256, so reading stops with a problem that
    // has to be remembered until a log exists.
    std::string deep = "<settings>";
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    std::ofstream(root / "assets/settings.xml") << deep;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root);
    // Read before any log is open, as at a real start.
    SetLogFolder(static_cast<const char*>(nullptr));
    // Takes away any problem remembered from an earlier read, so the one logged later belongs to
    // this file.
    TakeSettingsFileProblem();
    LoadSettingsFile("::assets/settings.xml");
    std::filesystem::current_path(before);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    const int rc = PlatformMain(
        nullptr, nullptr, "--multiple", 1, [](const char*) { return false; }, nullptr, nullptr, nullptr,
        [] {}, false);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(rc, 0);
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "data"))
        if (entry.path().filename() == "logfile.txt")
        {
            std::ifstream in(entry.path());
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // Removed only after the log has been read into memory, since the log lies under the same
    // folder.
    std::filesystem::remove_all(root);
    const size_t version = log.find(", version ");
    const size_t problem = log.find("could not be read: elements nested more than 256 deep");
    ASSERT_NE(version, std::string::npos) << log;
    ASSERT_NE(problem, std::string::npos) << log;
    EXPECT_LT(version, problem) << log;
}

// The command line's settings hold over those of the settings file and the game from the start: the
// platform object's names and folders, the window layer and the device (made before the pairs are stored
// again in their place in the start-up order) follow them, as everything read later does.
TEST(PlatformMainTest, EverySettingReadAtStartFollowsTheCommandLine)
{
    testsupport::TProgramFolder folder("vt_mainoptions");
    ASSERT_TRUE(folder.IsValid());
    folder.Enter();
    // What the settings file and the game's fixed settings gave.
    SetConfig("gamename", "file-game");
    SetConfig("internalname", "FileTag");
    SetConfig("gfxnull", "0");
    SetConfig("windowtitle", "File title");
    struct TSeen
    {
        std::string gameName, internalName, userFolder, windowTitle;
        // The defaults are the opposite of what is expected, so the checks fail if the callback
        // never runs.
        bool headless = false, device = true;
    };
    static TSeen seen;
    seen = TSeen();
    const int rc = PlatformMain(
        nullptr, nullptr,
        "--multiple options=windowtitle=Line title&gamename=line-game&internalname=LineTag&gfxnull=1", 1,
        [](const char*)
        {
            // Read inside the initialise callback, while the platform object exists; by the time
            // PlatformMain returns it has been torn down, so the values are copied out.
            TPlatformData* platform = TEngineApp::Get()->GetPlatform();
            seen.gameName = platform->GetGameName().CStr();
            seen.internalName = platform->GetInternalName().CStr();
            seen.userFolder = platform->GetUserFolder().CStr();
            seen.windowTitle = GetConfig("windowtitle", "").CStr();
            seen.headless = platform->GetWindowSystem()->IsHeadless();
            seen.device = platform->GetFramework()->GetDriver() != nullptr;
            return false;
        },
        nullptr, nullptr, nullptr, [] {}, false);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(seen.gameName, "line-game");
    EXPECT_EQ(seen.internalName, "LineTag");
    EXPECT_NE(seen.userFolder.find("line-game"), std::string::npos) << seen.userFolder;
    EXPECT_EQ(seen.windowTitle, "Line title");
    EXPECT_TRUE(seen.headless) << "\"gfxnull\" from the command line makes no window";
    EXPECT_FALSE(seen.device) << "\"gfxnull\" from the command line makes no device";
    ClearConfig();
}
