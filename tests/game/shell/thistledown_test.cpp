// Runs the real executable in a temporary program folder and reads the log it writes.
#include "common/gameinfo.h"
#include "core/base/buildsecrets.h"
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/files/prefsdb.h"
#include "support/childprocess.h"
#include "support/programfolder.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
std::string BuildKeyText()
{
    return TS50::BuildSecrets::kGameEncryptionKey;
}
} // namespace

namespace
{
class ThistledownRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        root = m_folder.Root();
        fs::create_directories(root / "program" / "assets");
        // A copy, not a link: the program finds its folder through its own file.
        fs::copy_file(fs::path(TS50::testsupport::BuildDir()) / "thistledown", Program());
        WriteSettings("<windowtitle>Run test</windowtitle><gfxnull>1</gfxnull>");
    }
    void TearDown() override
    {
        for (pid_t pid : running)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    fs::path Program() const { return root / "program" / "thistledown"; }
    fs::path UserFolder() const { return root / "home" / "data" / "Vantrell" / "thistledown-glen"; }
    fs::path LogPath() const { return UserFolder() / "logfile.txt"; }

    void WriteSettings(const std::string& children)
    {
        std::ofstream(root / "program" / "assets" / "settings.xml")
            << "<?xml version=\"1.0\"?>\n<settings>" << children << "</settings>\n";
    }

    pid_t Start(const std::vector<std::string>& args)
    {
        const pid_t pid = TS50::testsupport::SpawnProgram(Program().string(), args, m_folder.Environment());
        EXPECT_NE(pid, -1);
        running.push_back(pid);
        return pid;
    }
    // The exit status, or -1000 when the process did not end within the time.
    int Wait(pid_t pid, int seconds = 20)
    {
        const int status = TS50::testsupport::WaitForProgram(pid, seconds);
        if (status != TS50::testsupport::kProgramTimedOut)
            running.erase(std::remove(running.begin(), running.end(), pid), running.end());
        return status;
    }
    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }
    std::string Log() const
    {
        std::ifstream in(LogPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Whether the text came into the log within the time.
    bool WaitForLog(const std::string& text, int seconds) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!LogHas(text) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return LogHas(text);
    }
    std::string ReadUserFile(const char* name) const
    {
        std::ifstream in(UserFolder() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TS50::testsupport::TProgramFolder m_folder{"thistledown_run"};
    fs::path root;
    std::vector<pid_t> running;
};
} // namespace

TEST_F(ThistledownRunTest, RunsHeadlessAndShutsDownInOrder)
{
    WriteSettings("<gfxnull>1</gfxnull><quitafterframes>7</quitafterframes><gamename>Other</gamename>");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    // The game's fixed name wins over the settings file; the file's frame limit is read.
    const size_t version = log.find("thistledown-glen, version ");
    const size_t started = log.find("Frame limit 7.");
    const size_t done = log.find("Frame loop ended after 7 frames.");
    EXPECT_NE(log.find("Running headless: drawing is off."), std::string::npos) << log;
    ASSERT_NE(version, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(done, std::string::npos) << log;
    EXPECT_LT(version, started);
    EXPECT_LT(started, done);
}

TEST_F(ThistledownRunTest, HeadlessRunsEndByThemselves)
{
    ASSERT_EQ(Wait(Start({}), 60), 0);
    EXPECT_TRUE(LogHas("Frame limit 600.")) << Log();
    EXPECT_TRUE(LogHas("Frame loop ended after 600 frames.")) << Log();
}

TEST_F(ThistledownRunTest, OptionsOverrideTheSettingsFile)
{
    WriteSettings("<gfxnull>1</gfxnull><quitafterframes>7</quitafterframes>");
    ASSERT_EQ(Run({"--x", "options=quitafterframes=3&unused=1"}), 0);
    EXPECT_TRUE(LogHas("Frame loop ended after 3 frames.")) << Log();
}

TEST_F(ThistledownRunTest, BadHostWindowExitsAtOnce)
{
    EXPECT_EQ(Run({"-wnd=0"}), 255);
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(ThistledownRunTest, SecondInstanceLeavesUnlessMultiple)
{
    // Every wait is for something the programs do; the bound is only there for one that hangs, far beyond a
    // start on a machine busy with builds.
    constexpr int kBound = 300;
    const pid_t first = Start({"options=quitafterframes=0"});
    ASSERT_TRUE(WaitForLog("Frame limit 0.", kBound)) << Log();

    EXPECT_EQ(Wait(Start({"options=quitafterframes=2"}), kBound), 0);
    // It asked the first to come to the front, which the first does at its next look at its lock.
    EXPECT_TRUE(WaitForLog("Another start of the game asked for this window to come to the front", kBound))
        << Log();
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance must keep running";
    EXPECT_FALSE(LogHas("after 2 frames")) << "the second instance must not have run";

    // Both instances write the one log, each at its own offset, so a line of one can overwrite a line of
    // the other: the first is held still while the second runs and its log is read.
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    EXPECT_EQ(Wait(Start({"--multiple", "options=quitafterframes=2"}), kBound), 0);
    const bool ended = LogHas("Frame loop ended after 2 frames.");
    ASSERT_EQ(kill(first, SIGCONT), 0);
    EXPECT_TRUE(ended) << Log();
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
}

TEST_F(ThistledownRunTest, AProgramWithoutItsContentFolderSaysSoAndFails)
{
    fs::remove_all(root / "program" / "assets");
    const fs::path errors = root / "errors.txt";
    const pid_t pid =
        TS50::testsupport::SpawnProgram(Program().string(), {}, m_folder.Environment(), errors.string());
    ASSERT_NE(pid, -1);
    running.push_back(pid);
    EXPECT_EQ(Wait(pid, 300), 1);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find((root / "program" / "assets").string() + " is missing"), std::string::npos)
        << text.str();
}

TEST_F(ThistledownRunTest, WorkingFolderSwitchIsLogged)
{
    const fs::path folder = root / "work dir";
    fs::create_directories(folder);
    WriteSettings("<gfxnull>1</gfxnull><quitafterframes>1</quitafterframes>");
    ASSERT_EQ(Run({"-wd=\"" + folder.string() + "\"", "--multiple"}), 0);
    EXPECT_TRUE(LogHas("Switching current directory to: " + folder.string() + "\n")) << Log();
    ASSERT_EQ(Run({"-wd=" + folder.string(), "--multiple"}), 0);
    EXPECT_TRUE(LogHas("Switching current directory to: " + (root / "work").string() + "\n")) << Log();
}

TEST_F(ThistledownRunTest, UnreadableSettingsFileIsLoggedOnceTheLogIsOpen)
{
    // Read before the log exists: the reason waits for the log. Nested this deep it used to end the process.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    WriteSettings("<quitafterframes>1</quitafterframes>" + deep);
    ASSERT_EQ(Run({"--multiple", "options=gfxnull=1&quitafterframes=1"}), 0);
    EXPECT_TRUE(
        LogHas("Settings file ::assets/settings.xml could not be read: elements nested more than 256 deep"))
        << Log();
}

namespace
{
// The real executable on content of its own: the main-loop script (and the files it reads) under
// assets/scripts, reporting through _ALERT, which the engine logs as "Lua error: <text>". Without
// "gfxnull" and without a display the frames are drawn by the software device into memory.
class ThistledownScriptTest : public ThistledownRunTest
{
protected:
    void WriteScript(const std::string& name, const std::string& text)
    {
        fs::create_directories(root / "program" / "assets" / "scripts");
        std::ofstream(root / "program" / "assets" / "scripts" / name) << text;
    }
    void CopySample(const std::string& name)
    {
        const fs::path target = root / "program" / "assets" / name;
        fs::create_directories(target.parent_path());
        fs::copy(fs::path(TS50::testsupport::SourceDir()) / "assets" / name, target,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void CopySampleScript(const std::string& name) { CopySample("scripts/" + name); }
    // The whole sample content but its settings file.
    void CopySampleContent()
    {
        for (const auto& entry : fs::directory_iterator(fs::path(TS50::testsupport::SourceDir()) / "assets"))
            if (entry.path().filename() != "settings.xml")
                CopySample(entry.path().filename().string());
    }
};
} // namespace

TEST_F(ThistledownScriptTest, MainLoopRunsItsDialogOverTheFramesThroughTheRenderer)
{
    // The pause is real time and a frame may take a tenth of a millisecond: enough frames for it to end.
    WriteSettings("<quitafterframes>400</quitafterframes>");
    WriteScript("mainloop.lua", R"(
_ALERT( "main loop read" )
return function()
	local id = PushModal( "probe" )
	_ALERT( "dialog open, depth " .. GetWindowDepth() )
	Pause( 30, true )
	CloseWindow( "finished" )
	WaitForCloseMessage( id )
	_ALERT( "dialog answered " .. tostring( gReturnValue ) )
	while true do WaitForMessage() end
end
)");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    const size_t started = log.find("Frame limit 400.");
    const size_t read = log.find("Lua error: main loop read");
    const size_t open = log.find("Lua error: dialog open, depth ");
    const size_t answered = log.find("Lua error: dialog answered finished");
    const size_t done = log.find("Frame loop ended after 400 frames.");
    EXPECT_NE(log.find("Running headless: no display."), std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(read, std::string::npos) << log;
    ASSERT_NE(open, std::string::npos) << log;
    ASSERT_NE(answered, std::string::npos) << log;
    ASSERT_NE(done, std::string::npos) << log;
    EXPECT_LT(started, read);
    EXPECT_LT(read, open);
    EXPECT_LT(open, answered);
    EXPECT_LT(answered, done);
}

TEST_F(ThistledownScriptTest, MainLoopSeesTheGameStateTheSettingsAndTheShell)
{
    WriteSettings("<quitafterframes>3</quitafterframes><gfxnull>1</gfxnull>");
    WriteScript("mainloop.lua", R"(
_ALERT( "game " .. GetConfig( "gamename", "?" ) .. ", gfxnull " .. GetConfig( "gfxnull", "?" ) )
_ALERT( "user folder known: " .. tostring( GetState ~= nil and GetState( "userdatadir" ) ~= "" ) )
_ALERT( "players " .. GetNumUsers() .. ", menu type " .. tostring( MainMenu ~= nil ) )
)");
    ASSERT_EQ(Run({}), 0);
    EXPECT_TRUE(LogHas("Lua error: game thistledown-glen, gfxnull 1")) << Log();
    EXPECT_TRUE(LogHas("Lua error: user folder known: true")) << Log();
    EXPECT_TRUE(LogHas("Lua error: players 0, menu type true")) << Log();
    EXPECT_TRUE(LogHas("Frame loop ended after 3 frames.")) << Log();
}

TEST_F(ThistledownScriptTest, SampleScreensPreloadTheirAssetsThroughTheListScript)
{
    CopySampleContent();
    // Not an asset of any kind: the preloader reports it and loads the rest.
    std::ofstream(root / "program" / "assets" / "ui" / "notes.txt") << "not an asset\n";
    WriteSettings("<quitafterframes>30</quitafterframes>");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("TAssetLoader Failed to load ui/notes.txt"), std::string::npos) << log;
    EXPECT_EQ(log.find("TAssetLoader Failed to load ui/panel.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_NE(log.find("Frame loop ended after 30 frames."), std::string::npos) << log;
}

TEST_F(ThistledownScriptTest, SampleEngine40AnimationsPlayOnTheirPage)
{
    CopySampleScript("anim40demo.lua");
    CopySampleScript("demos.lua");
    CopySampleScript("preload.lua");
    fs::copy(fs::path(TS50::testsupport::SourceDir()) / "assets" / "anims40",
             root / "program" / "assets" / "anims40");
    fs::copy(fs::path(TS50::testsupport::SourceDir()) / "assets" / "fonts",
             root / "program" / "assets" / "fonts");
    // Frames for the page's real-time 0.15 s even when each takes a fifth of a millisecond, no more: each is
    // drawn in full by the software device.
    WriteSettings("<quitafterframes>800</quitafterframes><demoseconds>0.15</demoseconds>");
    WriteScript("mainloop.lua", R"(
return function()
	Load( "scripts/preload.lua", "gSampleAssets" )
	ReadFile( "scripts/demos.lua" )
	local id = PushModal( "anim40demo" )
	ReadFile( "scripts/anim40demo.lua" )
	DoFitToChildren()
	_ALERT( "page answered " .. tostring( RunTimedDemoPage( id ) ) )
end
)");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Lua error: page answered shown"), std::string::npos) << log;
    for (const char* bad : {"did not load", "lua_resume", "DoLuaString", "TAssetLoader Failed", "Animation "})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
}

TEST_F(ThistledownScriptTest, BrokenMainLoopIsLoggedAndTheGameRunsOn)
{
    WriteSettings("<quitafterframes>3</quitafterframes><gfxnull>1</gfxnull>");
    WriteScript("mainloop.lua", "this is not lua (");
    ASSERT_EQ(Run({}), 0);
    EXPECT_TRUE(LogHas("Lua error: ")) << Log();
    EXPECT_TRUE(LogHas("Frame loop ended after 3 frames.")) << Log();
}

TEST_F(ThistledownScriptTest, SampleMainMenuOpensWithoutErrors)
{
    CopySampleContent();
    WriteSettings("<quitafterframes>20</quitafterframes>");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("#####"), std::string::npos) << log;
    EXPECT_NE(log.find("Frame loop ended after 20 frames."), std::string::npos) << log;
}

TEST_F(ThistledownScriptTest, SampleDemoPagesStayReachableFromTheMenu)
{
    CopySampleContent();
    WriteSettings("<quitafterframes>2000</quitafterframes><demoseconds>0.1</demoseconds>"
                  "<widgetseconds>0.1</widgetseconds>");
    // The menu's "Engine demos" button runs RunDemoPages; so does this loop, then quits as the menu does.
    WriteScript("mainloop.lua", R"(
ReadFile( "scripts/menu.lua" )
return function()
	_ALERT( "demo pages shown: " .. RunDemoPages() )
	QuitGame()
	while true do WaitForMessage() end
end
)");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("Lua error: demo pages shown: 5"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Frame loop ended after 2000 frames."), std::string::npos)
        << "the menu's quit ends it";
}

// Two runs of the real game on the sample content in one program folder: the first makes two players
// through the menu's actions, mutes the sound, counts a metric and quits; the second finds them.
TEST_F(ThistledownScriptTest, PlayersSettingsAndMetricsSurviveBetweenRuns)
{
    CopySampleContent();
    WriteSettings("<quitafterframes>300</quitafterframes><gfxnull>1</gfxnull>");
    WriteScript("mainloop.lua", R"(
ReadFile( "scripts/menu.lua" )
return function()
	_ALERT( "first: " .. MenuCreatePlayer( "Ann" ) )
	_ALERT( "first: " .. MenuCreatePlayer( "Ann" ) )
	_ALERT( "first: " .. MenuCreatePlayer( "  " ) )
	_ALERT( "first: " .. MenuCreatePlayer( "Bo" ) )
	_ALERT( "first: " .. MenuNextPlayer() )
	_ALERT( "first: " .. MenuNextPlayer() )
	_ALERT( "first: " .. MenuToggleMute() )
	_ALERT( "first: " .. MenuRenamePlayer( "Ann" ) )
	_ALERT( "first: " .. MenuRenamePlayer( "Bob" ) )
	SetGameStateStateValue( "PlantsWatered", GetState( "PlantsWatered" ) + 3 )
	local id = PushModal( "scripts/mainmenu.lua" )
	ReadFile( "scripts/mainmenu.lua" )
	_ALERT( "first: menu says " .. GetLabel( "welcome" ) )
	QuitGame()
	while true do WaitForMessage() end
end
)");
    ASSERT_EQ(Run({}), 0);
    std::string log = Log();
    for (const char* line :
         {"first: Hello, Ann!", "first: There is already a player called Ann.",
          "first: A player needs a name.", "first: Hello, Bo!", "first: Now playing: Ann",
          "first: Now playing: Bo", "first: Sound is off.", "first: There is already a player called Ann.",
          "first: Renamed to Bob.", "first: menu says Welcome back, Bob!"})
        EXPECT_NE(log.find(std::string("Lua error: ") + line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Frame loop ended after 300 frames."), std::string::npos) << log;
    // Muted: the Flash volume file shows 0, in its four lines without a final line feed.
    EXPECT_EQ(ReadUserFile("flashvolume.xml"),
              "<Row>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_volume</Data></Cell>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">0</Data></Cell>\n"
              "</Row>");
    // The store keeps its values enciphered: no name or metric shows in the clear.
    const std::string store = ReadUserFile("prefsdb.dat");
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(store.find("Bob"), std::string::npos);

    WriteScript("mainloop.lua", R"(
ReadFile( "scripts/menu.lua" )
return function()
	_ALERT( "second: " .. GetNumUsers() .. " players, current " .. GetCurrentUserName() ..
		", sound off " .. GetIntPreference( "soundoff", -1 ) .. ", watered " .. GetState( "PlantsWatered" ) )
	SetGameStateStateValue( "PlantsWatered", GetState( "PlantsWatered" ) + 3 )
	_ALERT( "second: " .. MenuToggleMute() )
	_ALERT( "second: " .. MenuDeletePlayer() )
	_ALERT( "second: " .. GetNumUsers() .. " left, current " .. GetCurrentUserName() )
	QuitGame()
	while true do WaitForMessage() end
end
)");
    ASSERT_EQ(Run({}), 0);
    log = Log();
    for (const char* line : {"second: 2 players, current Bob, sound off 1, watered 3", "second: Sound is on.",
                             "second: Bob was deleted.", "second: 1 left, current Ann"})
        EXPECT_NE(log.find(std::string("Lua error: ") + line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(ReadUserFile("flashvolume.xml").find(">75</Data>"), std::string::npos);
    EXPECT_EQ(log.find(BuildKeyText()), std::string::npos) << "the cipher key must never be logged";

    // The store, read with the game's key: one player left, current, sound on; the metric counted twice.
    TS50::SetConfig("encryptionkey", TS50::BuildSecrets::kGameEncryptionKey);
    // The store keeps each installation's values apart, keyed by its program folder.
    TS50::SetConfig("installkey", ((root / "program").string() + "/").c_str());
    TS50::SetFolderRoots(UserFolder().c_str(), (root / "common").c_str(), (root / "desktop").c_str());
    {
        TS50::TPrefsDB store(false);
        EXPECT_EQ(store.GetNumUsers(), 1);
        EXPECT_EQ(std::string(store.GetString("name", "", 0).CStr()), "Ann");
        EXPECT_EQ(store.GetInt("curuser", -2, -1), 0);
        EXPECT_EQ(store.GetInt("soundoff", -1, 0), 0);
        EXPECT_EQ(std::string(store.GetString("metrics_PlantsWatered", "", -1).CStr()), "6");
        EXPECT_EQ(std::string(store.GetString("version", "", 0).CStr()), std::string(GameVersion()));
    }
    TS50::SetFolderRoots("", "", "");
    TS50::ClearConfig();
}

// Without a display an interrupt or a termination ends the game as its window's close button does: the
// close script saves what is queued and the game shuts down in order.
TEST_F(ThistledownScriptTest, AnInterruptOrTerminationClosesTheGameAsItsWindowDoes)
{
    CopySampleScript("quitverify.lua");
    WriteSettings("<gfxnull>1</gfxnull><quitafterframes>0</quitafterframes>");
    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal);
        WriteScript("mainloop.lua", "SetGlobalIntPreference( \"signalled\", " + std::to_string(signal) +
                                        ", false )\n_ALERT( \"waiting\" )\n"
                                        "return function() while true do WaitForMessage() end end\n");
        fs::remove(LogPath());
        const pid_t game = Start({});
        ASSERT_TRUE(WaitForLog("Lua error: waiting", 300)) << Log();
        ASSERT_EQ(kill(game, signal), 0);
        EXPECT_EQ(Wait(game, 300), 0);
        EXPECT_TRUE(LogHas("Signal " + std::to_string(signal) + ": closing")) << Log();
        EXPECT_TRUE(LogHas("Frame loop ended after ")) << Log();

        TS50::SetConfig("encryptionkey", TS50::BuildSecrets::kGameEncryptionKey);
        TS50::SetConfig("installkey", ((root / "program").string() + "/").c_str());
        TS50::SetFolderRoots(UserFolder().c_str(), (root / "common").c_str(), (root / "desktop").c_str());
        TS50::ClearFileIndex(); // names another test of this process resolved are not this folder's
        {
            TS50::TPrefsDB store(false);
            EXPECT_EQ(store.GetInt("signalled", -1, -1), signal);
        }
        TS50::SetFolderRoots("", "", "");
        TS50::ClearConfig();
    }
}

namespace
{
// The host's end of the socket: reads the game's records until a whole text has come (or the time is up).
std::string ReadHostText(int fd, int seconds = 20)
{
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned char record[12];
    size_t have = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(fd, record + have, sizeof(record) - have);
        if (n <= 0)
            return text + "<host channel closed>";
        have += size_t(n);
        if (have < sizeof(record))
            continue;
        have = 0;
        const uint32_t message = uint32_t(record[0]) | (uint32_t(record[1]) << 8);
        if (message != 0x400)
            return text + "<not a host message>";
        for (int i = 4; i < 12; ++i)
        {
            if (record[i] == 0)
                return text;
            text += char(record[i]);
        }
    }
    return text + "<timed out>";
}

void WriteHostCommand(int fd, uint32_t command)
{
    unsigned char record[12] = {0x00, 0x04, 0, 0, uint8_t(command), uint8_t(command >> 8), 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(write(fd, record, sizeof(record)), ssize_t(sizeof(record)));
}
} // namespace

TEST_F(ThistledownScriptTest, PlaysToAPortalHostOnTheSocketItWasGiven)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The host keeps its end to itself; the game inherits the other.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    WriteSettings("<gfxnull>1</gfxnull><quitafterframes>0</quitafterframes>");
    WriteScript("mainloop.lua", R"(
SetState( "sessionready", 1 )
SetState( "gamemode", "story" )
return function()
	while GetState( "windowmessage" ) ~= "7" do Pause( 10 ) end
	SetState( "pause", 1 )
	PostMessage( CreateNamedMessage( kQuitNow, "" ) )
	while true do WaitForMessage() end
end
)");
    char hostSwitch[32];
    std::snprintf(hostSwitch, sizeof(hostSwitch), "-wnd=%x", fds[1]);
    const pid_t game = Start({hostSwitch, "-quarn"});
    close(fds[1]);
    EXPECT_EQ(ReadHostText(fds[0]), "SessionReady(\"<data></data>\")");
    EXPECT_EQ(ReadHostText(fds[0]), "GameReady(\"<data><mode>story</mode></data>\")");
    WriteHostCommand(fds[0], 7);
    EXPECT_EQ(ReadHostText(fds[0]), "GamePause(\"<data>true</data>\")");
    EXPECT_EQ(Wait(game), 0);
    close(fds[0]);
}

TEST_F(ThistledownRunTest, AHostSwitchThatNamesNoSocketExitsAtOnce)
{
    const int file = open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    char hostSwitch[32];
    std::snprintf(hostSwitch, sizeof(hostSwitch), "-wnd=%x", file);
    EXPECT_EQ(Run({hostSwitch}), 255);
    EXPECT_EQ(Run({"-wnd=7ff0"}), 255);
    close(file);
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(ThistledownScriptTest, TheSplashFallsBackToItsStillPictureWithoutAMoviePlayer)
{
    CopySampleContent();
    // The splash waits its 0.2 s of real time; headless frames are not paced, so the frame limit is only a
    // net far beyond it (the script quits once the splash is over).
    WriteSettings("<quitafterframes>100000</quitafterframes><splashseconds>0.2</splashseconds>");
    WriteScript("mainloop.lua", R"(
ReadFile( "scripts/menu.lua" )
return function()
	_ALERT( "splash " .. RunSplashDemo() .. ", movie playing " .. tostring( IsMoviePlaying() ) )
	QuitGame()
	while true do WaitForMessage() end
end
)");
    ASSERT_EQ(Run({}), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Lua error: splash shown, movie playing false"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
}
