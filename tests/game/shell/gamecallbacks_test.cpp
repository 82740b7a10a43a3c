// The game's start-up: fixed settings, the initialise callback, session metrics, events, the failure box,
// global music and shut-down.
#include "shelltestsupport.h"
#include "support/testfolders.h"

#include "animals/petlibrary.h"
#include "characters/avatarlibrary.h"
#include "characters/npclibrary.h"
#include "common/cursormanager.h"
#include "common/textbubble.h"
#include "core/base/buildsecrets.h"
#include "core/files/prefsdb.h"
#include "core/gamestate/gamestatehandler.h"
#include "core/online/facebooksession.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/mainmenu.h"
#include "shell/world.h"
#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// Drives start-up, events and shut-down through the game's own callbacks. Messages caused by an
// event are queued, so a test that reads m_messages first calls ListenToMessages and then runs a
// frame after the event.
class GameStartupTest : public TShellTest
{
protected:
    // Collects every message without a target that reaches the listeners, without taking it.
    struct TRecorder : public TMessageListener
    {
        explicit TRecorder(std::vector<int>* types) : m_types(types) {}
        // False leaves the message to the listeners after this one, so recording does not alter
        // what the game does.
        bool OnMessage(TMessage* message) override
        {
            m_types->push_back(message->GetType());
            return false;
        }
        // Points to the fixture's vector and does not own it. The vector has to outlive the
        // listener.
        std::vector<int>* m_types;
    };
    // Needs a window manager, so it is called after StartGame. The recorder is handed over and the
    // test never deletes it.
    void ListenToMessages() { GetWindowManager()->AddMessageListener(new TRecorder(&m_messages)); }
    // Hands the event straight to the game's callback, without going through the platform's own
    // queue. Only the type and the code are filled in.
    void Event(int type, int code = 0)
    {
        TPlatformEvent event;
        event.type = type;
        event.code = code;
        GameOnEvent(&event);
    }
    // Creates the missing folders first, because copy_file does not. It also fails if the target
    // exists, so a name can be copied only once into the same root.
    void CopySound(const char* from, const char* to)
    {
        const std::filesystem::path target = std::filesystem::path(m_root) / "assets" / to;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / from,
                                   target);
    }
    // The default text tells a key that was never set from one that is set to an empty string.
    std::string Config(const char* key) { return GetConfig(key, "<absent>").CStr(); }
    std::vector<int> m_messages;
};
} // namespace

TEST_F(GameStartupTest, FixedSettingsOverrideTheSettingsFile)
{
    // Four of the fixed keys get a rival value here. The others in the list show that the fixed
    // settings are there without any entry in the file.
    m_settings = {{"nojit", "0"}, {"deferfirststream", "0"}, {"gamename", "Other"}, {"encryptionkey", "x"}};
    StartEngine();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"gamename", "thistledown-glen"},
        {"encryptionkey", "4r2j6xbQMDEE"},
        {"vtgamehandle", "thistledown-glen"},
        {"vtgamemodename1", "tessera_gamemode1"},
        {"vtgamemodename2", "tessera_gamemode2"},
        {"vtgamemedalname1", "thistledown-glen_bff"},
        {"vtgamemedalname6", "thistledown-glen_masterballoonist"},
        {"vtgamemedalname12", "thistledown-glen_tropics"},
        {"nojit", "1"},
        {"deferfirststream", "1"},
        {"noflipcenter", "1"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Config(key), value) << key;
    // The numbering starts at 1 and the medals end at 12, so the numbers just outside must not
    // exist.
    EXPECT_EQ(Config("vtgamemedalname13"), "<absent>");
    EXPECT_EQ(Config("vtgamemodename0"), "<absent>");
    // The game's key reaches the cipher as it is.
    EXPECT_EQ(TStringCipher::PrepareKeyText(BuildSecrets::kGameEncryptionKey),
              TSharedString(BuildSecrets::kGameEncryptionKey));
}

TEST_F(GameStartupTest, InitialiseSetsUpTheEngineTheGlobalsAndRunsTheMainLoop)
{
    // The script notes what it finds in globals because it runs inside StartGame, where the test
    // cannot look. In this way gTypesKnown shows that the window types were registered before the
    // main loop began. The counter shows that it ran once and not twice.
    WriteAsset("scripts/mainloop.lua", "gMainLoopRan = ( gMainLoopRan or 0 ) + 1\n"
                                       "gMath = math ~= nil and math.floor( 2.5 ) == 2\n"
                                       "gTypesKnown = MainMenu ~= nil and PetProfile ~= nil\n");
    StartGame();
    EXPECT_EQ(Global("gMainLoopRan"), "1");
    EXPECT_EQ(Global("gMath"), "true");
    EXPECT_EQ(Global("gTypesKnown"), "true");
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"lpsonescript", "1"},
        {"flashmajorversion", "8"},
        {"keepogguncompressed", "1"},
        {"softwaretextureculling", "1"},
        {"texturememorymax", "125000000"},
        {"windowtitle", "Shell test"},
        {"autoslow", "1"},
    };
    for (const auto& [key, value] : settings)
        EXPECT_EQ(Config(key), value) << key;
    for (const char* global :
         {"StartGlobalMusic", "StopGlobalMusic", "LaunchPrivacyPolicy", "SetGameStateStateValue",
          "SetWindowVisible", "GetLuaServerSubmitSetupVars", "ToggleFullScreen", "GetGlobalIntPreference"})
    {
        lua_getglobal(L(), global);
        EXPECT_TRUE(lua_isfunction(L(), -1)) << global;
        // Each lua_getglobal pushes one value, even for a missing name. The pop keeps the stack
        // level through the loop, also when the expectation above it fails.
        lua_pop(L(), 1);
    }
    EXPECT_NE(TUserSettings::Get(), nullptr);
    EXPECT_NE(TCursorManager::Peek(), nullptr);
    TSFacebook::TFacebookSession* session = TSFacebook::TFacebookSession::Get();
    EXPECT_TRUE(session->IsInitialised());
    EXPECT_EQ(session->GetAppId(), TSharedString(BuildSecrets::kSocialApplicationId));
    EXPECT_EQ(session->GetAppId().ByteLength(), 12);
    EXPECT_TRUE(session->GetApiKey().NotEmpty());
    EXPECT_EQ(session->GetPrefsDB(), Prefs());
    EXPECT_EQ(std::strlen(BuildSecrets::kSocialApiKey), 32u);
    // Checks the form of the key only: together with the length above, 32 lower-case hexadecimal
    // digits.
    for (const char* c = BuildSecrets::kSocialApiKey; *c; ++c)
        EXPECT_TRUE((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')) << BuildSecrets::kSocialApiKey;
    // Written from Lua and read back from C++, so both sides must use the same game state.
    ASSERT_TRUE(Lua("SetGameStateStateValue( 'Probe', 42 )"));
    EXPECT_EQ(TGameState::Get()->GetState("Probe").ToInt(), 42);
    Frames(2);
    // The built-in keys never reach the log.
    const std::string log = Log();
    EXPECT_EQ(log.find(BuildSecrets::kGameEncryptionKey), std::string::npos);
    EXPECT_EQ(log.find(BuildSecrets::kSocialApiKey), std::string::npos);
}

TEST_F(GameStartupTest, MissingTitleLabelGivesTheMissingLabelText)
{
    // This replaces the string file before the start and has no entry for the title, so the lookup
    // falls back to the marker text.
    WriteAsset("strings.xml", StringFile({{"welcome", "Hi"}}));
    StartGame();
    EXPECT_EQ(Config("windowtitle"), "#####");
}

TEST_F(GameStartupTest, BrokenMainLoopIsReportedAndTheGameRunsOn)
{
    // The text does not compile, so none of it runs. Start-up must still leave the user settings
    // in place, and the log must name the file.
    WriteAsset("scripts/mainloop.lua", "this is not lua (");
    StartGame();
    Frames(2);
    EXPECT_NE(TUserSettings::Get(), nullptr);
    EXPECT_NE(Log().find("mainloop.lua"), std::string::npos) << Log();
}

TEST_F(GameStartupTest, SessionMetricsStartAtZeroAndAccumulateAcrossRuns)
{
    // Fatal on purpose: the lines below index the table up to 40.
    ASSERT_EQ(kNumSessionMetrics, 41);
    EXPECT_STREQ(GetSessionMetrics()[0].name, "Money");
    EXPECT_STREQ(GetSessionMetrics()[40].name, "PetSwaps");
    int timers = 0;
    for (int i = 0; i < kNumSessionMetrics; ++i)
        timers += GetSessionMetrics()[i].timer ? 1 : 0;
    EXPECT_EQ(timers, 2);

    StartGame();
    TGameState* state = TGameState::Get();
    EXPECT_EQ(state->GetState("PlantsWatered"), TSharedString("0"));
    EXPECT_EQ(state->GetState("SessionTime").ToInt(), 1);
    // The "++" prefix adds one to the named counter and the value is left empty. Two calls take it
    // from 0 to 2.
    state->SetState("++PlantsWatered", "");
    state->SetState("++PlantsWatered", "");
    state->SetStateInt("ItemsSold", 5);
    // Shut-down writes each metric under "metrics_" and the next start reads it back. Money was
    // never touched and is still stored, as "0".
    RestartGame();
    EXPECT_EQ(Prefs()->GetString("metrics_PlantsWatered", "", -1), TSharedString("2"));
    EXPECT_EQ(Prefs()->GetString("metrics_ItemsSold", "", -1), TSharedString("5"));
    EXPECT_EQ(Prefs()->GetString("metrics_Money", "", -1), TSharedString("0"));
    EXPECT_EQ(TGameState::Get()->GetState("PlantsWatered").ToInt(), 2);
    // One more on top of the restored 2. The last start of this test must therefore find 3, which
    // shows that runs add up instead of starting again.
    TGameState::Get()->SetState("++PlantsWatered", "");
    StopGame();
    // A stored text that is not a number counts as 0.
    StartEngine();
    {
        // The braces close this store before StartGame opens the game's own.
        std::unique_ptr<TPrefsDB> prefs(CreatePrefsDB(true));
        prefs->SetString("metrics_ItemsSold", "lots", -1, true);
    }
    // StopGame is not used for an engine started alone, so its parts are taken down by hand.
    // Clearing the pointer keeps the deleted app from being used or deleted again.
    TGameState::Destroy();
    delete m_app;
    m_app = nullptr;
    StartGame();
    EXPECT_EQ(TGameState::Get()->GetState("PlantsWatered").ToInt(), 3);
    EXPECT_EQ(TGameState::Get()->GetState("ItemsSold").ToInt(), 0);
    // The metrics are install-wide, whoever plays.
    Settings()->CreateNewUser("Ann");
    // The metrics are kept under user -1. Looking for the same key under user 0 finds nothing,
    // even after a user was created.
    EXPECT_EQ(Prefs()->GetString("metrics_PlantsWatered", "", 0), TSharedString(""));
}

TEST_F(GameStartupTest, MetricDirectivesReachTheGameStateInTheirOrder)
{
    // Every write the game state passes on, as the metrics handler would see it.
    struct TRecorder : public TGameStateHandler
    {
        explicit TRecorder(std::vector<std::string>* writes) : m_writes(writes) {}
        bool SetState(const char* key, const char* value) override
        {
            m_writes->push_back(std::string(key) + "=" + value);
            // False keeps the recorder from claiming the write.
            return false;
        }
        std::vector<std::string>* m_writes;
    };
    std::vector<std::string> writes;
    // StartGame would run the whole start-up before a handler could be added. Starting only the
    // engine leaves room to set the version and add the recorder, then vtInit does the rest. The
    // callbacks have to be registered before it, because it is what calls them.
    StartEngine();
    SetConfig("version", "3.1.4.1");
    TGameState::Get()->AddHandler(new TRecorder(&writes));
    m_platform->RegisterFrameworkCallbacks();
    ASSERT_TRUE(vtInit(""));
    // Gives the index of the first match, or the size of the list when there is none. The range
    // checks below therefore also catch a missing entry.
    const auto at = [&](const std::string& write)
    { return std::find(writes.begin(), writes.end(), write) - writes.begin(); };
    // The order matters, so the entries are compared one by one from the first. The last three
    // already belong to the 15-minute block, which follows the session's own entries directly.
    const std::vector<std::string> session = {
        "SessionTime=1",
        "begin-session=SessionData",
        "add-value=3.1.4.1",
        "add-timer=SessionTime",
        "add-timer=MovieTime",
        "add-state=Money",
        "add-state=SessionQuestsCompleted",
        "add-state=AvgSpeechBubbleTime",
        "add-state=LastCompleteQuest",
        "add-state=ActiveQuestList",
        "end-session=SessionData",
        "SessionQuestsCompleted=0",
        "AvgSpeechBubbleTime=0",
        "begin-elapsed(15)=Progress-15",
        "add-timer=SessionTime",
        "add-state=Money",
    };
    const size_t first = at("SessionTime=1");
    ASSERT_LT(first + session.size(), writes.size());
    for (size_t i = 0; i < session.size(); ++i)
        EXPECT_EQ(writes[first + i], session[i]) << i;
    // Each progress block lists the 41 metrics, the two timers as timers, and closes with its own key.
    for (int minutes : {15, 30, 45, 59})
    {
        const std::string tag = std::to_string(minutes);
        const size_t begin = at("begin-elapsed(" + tag + ")=Progress-" + tag);
        const size_t end = at("end-elapsed(" + tag + ")=Progress-" + tag);
        ASSERT_LT(begin, writes.size()) << tag;
        // After the opening entry comes the session timer at +1, then the 41 metrics from +2 to
        // +42, so the closing entry is at +43. Metric 14, PetYellowTime, is thus at +16 and metric
        // 40, PetSwaps, at +42.
        EXPECT_EQ(end, begin + 43) << tag;
        EXPECT_EQ(writes[begin + 16], "add-timer=PetYellowTime") << tag;
        EXPECT_EQ(writes[begin + 17], "add-timer=PetRedTime") << tag;
        EXPECT_EQ(writes[begin + 42], "add-state=PetSwaps") << tag;
    }
    // Then the restore: counters by name, timers through their elapsed-time keys.
    const size_t restore = at("end-elapsed(59)=Progress-59") + 1;
    // The restore takes 41 entries and may be the very end of the list, so restore + 41 may equal
    // the size. That is why one is added on the right.
    ASSERT_LT(restore + 41, writes.size() + 1);
    EXPECT_EQ(writes[restore], "Money=0");
    // The same index 14 as in the blocks above, but a timer is set through a prefixed key where a
    // counter uses its bare name.
    EXPECT_EQ(writes[restore + 14], "elapsed-time:PetYellowTime=0");
    EXPECT_EQ(writes[restore + 40], "PetSwaps=0");
}

TEST_F(GameStartupTest, FocusAndDisplayEventsQueueOneMessageEach)
{
    StartGame();
    ListenToMessages();
    Event(kEventActivate, 0);
    // The message is only queued by the event and arrives during the frame. Comparing the whole
    // vector also shows that there was no second one.
    Frames(1);
    EXPECT_EQ(m_messages, std::vector<int>{1000});
    m_messages.clear();
    // A code other than 0 gives 1001 where 0 gave 1000.
    Event(kEventActivate, 3);
    Frames(1);
    EXPECT_EQ(m_messages, std::vector<int>{1001});
    m_messages.clear();
    m_app->SetFullScreen(true);
    // The preference is set against the real state of the app, so the 1 read at the end can only
    // come from the event's handling.
    Settings()->SetGlobalIntPreference("fullscreen", 0, true);
    Event(kEventDisplayToggled);
    Frames(1);
    EXPECT_EQ(m_messages, std::vector<int>{1000});
    EXPECT_EQ(Settings()->GetGlobalIntPreference("fullscreen", -1), 1);
}

// The script counts its runs. The second request shows that asking to close does not by itself end
// the game.
TEST_F(GameStartupTest, CloseRequestRunsTheQuitScript)
{
    StartGame();
    Event(kEventClose);
    EXPECT_EQ(Global("gQuitVerified"), "1");
    Event(kEventClose);
    EXPECT_EQ(Global("gQuitVerified"), "2");
}

// What changes is written within two seconds without waiting for the minute's commit: the first change
// waits a second and a half for those that follow, and they go in one commit, whichever window is on top.
TEST_F(GameStartupTest, ChangesAreCommittedTogetherASecondAndAHalfAfterTheFirst)
{
    StartGame();
    Frames(1);
    TPrefsDB* store = Settings()->GetPrefsDB();
    // A change left over from start-up would already have its wait running and spoil the timing
    // below.
    ASSERT_FALSE(store->HasUncommittedChanges());
    ASSERT_TRUE(Lua("PushModal( 'dialog' )")); // the game's own tick would stand still under it
    const int committed = Settings()->GetLastCommitTime();
    Settings()->SetGlobalIntPreference("pace", 1, false);
    Frames(70); // 1.4 s
    EXPECT_TRUE(store->HasUncommittedChanges());
    EXPECT_EQ(Settings()->GetLastCommitTime(), committed);
    // A frame lasts 20 ms, so this second change comes 1.4 s after the first and the ten frames
    // bring the total to 1.6 s. The commit at 1.5 s happens only if the second change does not
    // restart the wait, which would otherwise last until 2.9 s.
    Settings()->SetGlobalIntPreference("pace", 2, false);
    Frames(10);
    EXPECT_FALSE(store->HasUncommittedChanges());
    const int written = Settings()->GetLastCommitTime();
    EXPECT_GT(written, committed);
    {
        // Reads through a second store, so the 2 must have reached the file and not only the
        // memory of the first.
        TPrefsDB file(false);
        EXPECT_EQ(file.GetInt("pace", 0, -1), 2);
    }
    // Nothing changed, nothing written.
    Frames(200);
    EXPECT_EQ(Settings()->GetLastCommitTime(), written);
}

TEST_F(GameStartupTest, FailureBoxShowsOnceAndOnlyInDeveloperMode)
{
    // The main loop ends at once, so the window script is not suspended.
    StartGame();
    // The failure check is made while an event is handled, so some event is needed. A mouse move
    // is enough.
    Event(kEventMouseMove);
    EXPECT_FALSE(WasScriptFailureShown());
    StopGame();

    // The same steps with only the mode changed, so the difference in the result comes from
    // developer mode alone.
    m_lateSettings = {{"cheatmode", "1"}};
    StartGame();
    EXPECT_TRUE(TUserSettings::IsCheatMode());
    Event(kEventMouseMove);
    EXPECT_TRUE(WasScriptFailureShown());
    for (int i = 0; i < 5; ++i)
        Event(kEventMouseMove);
    Frames(2);
}

TEST_F(GameStartupTest, RunningMainLoopNeverShowsTheFailureBox)
{
    // The returned function waits for messages without end, so the window script stays suspended
    // instead of finishing. Mode and events match the test before, which leaves the running loop
    // as the only reason for no box.
    WriteAsset("scripts/mainloop.lua", "return function() while true do WaitForMessage() end end");
    m_lateSettings = {{"cheatmode", "1"}};
    StartGame();
    Frames(2);
    for (int i = 0; i < 3; ++i)
        Event(kEventMouseMove);
    EXPECT_FALSE(WasScriptFailureShown());
}

TEST_F(GameStartupTest, GlobalMusicPlaysOneInstancePerName)
{
    CopySound("music/loop.ogg", "music/theme.ogg");
    StartGame();
    // Stopping a name that is not playing must do nothing, so the count stays at 0.
    StopGlobalMusic("music/theme.ogg");
    EXPECT_EQ(GetGlobalMusicCount(), 0);
    ASSERT_TRUE(Lua("StartGlobalMusic( 'music/theme.ogg' ) StartGlobalMusic( 'music/theme.ogg' )"));
    EXPECT_EQ(GetGlobalMusicCount(), 1);
    // A sound that cannot be found adds no entry.
    StartGlobalMusic("music/nothing.ogg");
    EXPECT_EQ(GetGlobalMusicCount(), 1);
    // One stop ends the music although it was started twice: starts are not counted.
    ASSERT_TRUE(Lua("StopGlobalMusic( 'music/theme.ogg' )"));
    EXPECT_EQ(GetGlobalMusicCount(), 0);
    StartGlobalMusic("music/theme.ogg");
    EXPECT_EQ(GetGlobalMusicCount(), 1);
    // The music is still playing here, so shut-down itself has to release it.
    StopGame();
    EXPECT_EQ(GetGlobalMusicCount(), 0);
}

TEST_F(GameStartupTest, PrivacyPolicyOpensTheSecureAddressOfTheBuild)
{
    std::vector<std::string> opened;
    // Records the arguments and reports success, so no browser is started.
    SetUrlSpawnerForTest(
        [&](const std::vector<std::string>& argv)
        {
            opened.insert(opened.end(), argv.begin(), argv.end());
            return true;
        });
    StartGame();
    ASSERT_TRUE(Lua("LaunchPrivacyPolicy()"));
    // The lambda refers to the local vector, so it is removed before that vector goes out of
    // scope.
    SetUrlSpawnerForTest(nullptr);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(std::string(GetPrivacyPolicyAddress()).rfind("https://", 0), 0u);
    EXPECT_NE(std::find(opened.begin(), opened.end(), std::string(GetPrivacyPolicyAddress())), opened.end());
}

TEST_F(GameStartupTest, ShutDownReleasesEverySingletonWithOrWithoutTheGameWindow)
{
    for (bool withGameWindow : {false, true})
    {
        StartGame();
        // Each object is brought to life first. Otherwise Peek could return null simply because
        // nothing had been made.
        TPetLibrary::GetInstance();
        TEconomy::Get();
        TNPCLibrary::GetInstance();
        TTextureManager::Get();
        TAvatarLibrary::GetInstance();
        TModelCache::Get();
        // An entry without a texture is enough to make the map non-empty before shut-down clears
        // it.
        TTextBubble::SharedTextures()["bubble"] = nullptr;
        if (withGameWindow)
        {
            TWindow* game = new TWindow();
            game->SetName("game_win");
            // The root window takes the new window over, and the test does not delete it.
            GetWindowManager()->GetRootWindow()->AddChild(game, false);
        }
        // The two passes use different numbers, so a 4 left from the first cannot pass for the
        // second's 9.
        TGameState::Get()->SetStateInt("PetSwaps", withGameWindow ? 9 : 4);
        StopGame();
        EXPECT_EQ(TPetLibrary::Peek(), nullptr);
        EXPECT_EQ(TEconomy::Peek(), nullptr);
        EXPECT_EQ(TNPCLibrary::Peek(), nullptr);
        EXPECT_EQ(TTextureManager::Peek(), nullptr);
        EXPECT_EQ(TAvatarLibrary::Peek(), nullptr);
        EXPECT_EQ(TModelCache::Peek(), nullptr);
        EXPECT_EQ(TUserSettings::Get(), nullptr);
        EXPECT_EQ(TCursorManager::Peek(), nullptr);
        EXPECT_TRUE(TTextBubble::SharedTextures().empty());
        // The metrics are read through a new engine after the game has gone, which shows that
        // shut-down saved them in both cases.
        StartEngine();
        {
            std::unique_ptr<TPrefsDB> prefs(CreatePrefsDB(false));
            EXPECT_EQ(prefs->GetString("metrics_PetSwaps", "", -1),
                      TSharedString(withGameWindow ? "9" : "4"));
        }
        TGameState::Destroy();
        delete m_app;
        m_app = nullptr;
    }
}
