// The players' profiles: users, the start-up purge, volumes, the Flash volume file, full screen, medals.
#include "../shell/shelltestsupport.h"

#include "common/gameinfo.h"
#include "core/base/clock.h"
#include "core/online/facebooksession.h"
#include "core/online/vthiscores.h"
#include "core/window/modalwindow.h"
#include "support/savedfixture.h"

#include <filesystem>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// Runs the player profiles inside a started game: tests change users and preferences through
// Settings(), then look either at the live result or at the raw rows through Prefs(). In the
// store, rows from 0 up are players and row -1 holds install-wide values; as a current user, -1
// means nobody is selected. RestartGame() runs the start-up work again over the same store, so
// purging, mending and persistence are checked after it. AddProfile goes round Settings() because
// CreateNewUser would stamp a version of its own.
class UserSettingsTest : public TShellTest
{
protected:
    // Profiles written straight into the store, as an older game would have left them.
    void AddProfile(const char* name, const char* version)
    {
        // The count is the index of the next free row. It is taken once, before the name is
        // written, because that write adds a player and a second call would point one row too far.
        const int n = Prefs()->GetNumUsers();
        Prefs()->SetString("name", name, n, true);
        // With a null version the row gets no "version" value at all, which the start-up purge
        // treats like an outdated one.
        if (version)
            Prefs()->SetString("version", version, n, true);
    }
    // Names come in row order, so comparing the whole list also checks which rows moved up after a
    // deletion.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Settings()->GetNumUsers(); ++i)
            names.push_back(Settings()->GetUserName(i).CStr());
        return names;
    }
    std::string CurrentName() { return Settings()->GetCurrentUserName().CStr(); }
    // Volumes run from 0 to 1, while the stored levels are in thousandths: a "musiclevel" of 500
    // gives 0.5 for group 1. Group -1 is the master volume.
    float Group(int group) { return GetSoundManager()->GetVolume(group); }
};

// Compared with the whole file, so the line breaks, the style ids and the missing newline after
// the closing Row all count.
const char* const kFlashVolume75 =
    "<Row>\n"
    "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_volume</Data></Cell>\n"
    "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">75</Data></Cell>\n"
    "</Row>";
} // namespace

TEST_F(UserSettingsTest, FreshInstallHasNoUserAndInstallWideVolumes)
{
    StartGame();
    EXPECT_EQ(Settings()->GetNumUsers(), 0);
    EXPECT_EQ(Settings()->GetCurrentUser(), -1);
    // "curuser" was written during construction, not only read.
    EXPECT_EQ(Prefs()->GetString("curuser", "absent", -1), TSharedString("-1"));
    EXPECT_FLOAT_EQ(Group(0), 0.75f);
    EXPECT_FLOAT_EQ(Group(1), 0.75f);
    EXPECT_EQ(Settings()->GetCurrentLevel(), TSharedString("grass"));
    EXPECT_EQ(Settings()->GetCurrentUserName(), TSharedString(""));
    // The stored choice is full screen; without a display the screen opens in a window all the same.
    EXPECT_EQ(Settings()->GetGlobalIntPreference("fullscreen", 1), 1);
    EXPECT_FALSE(Settings()->IsFullScreen());
    // With no player the volumes come from install-wide values: 0.75 for both groups, written for
    // Flash as the whole percentage 75.
    EXPECT_EQ(ReadUserFile("flashvolume.xml"), kFlashVolume75);
    EXPECT_EQ(Settings()->GetNumMedals(), 12);
}

TEST_F(UserSettingsTest, NewUserCopiesTheSoundChoicesOfThePlayerBefore)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Settings()->CreateNewUser("Bo");
    // The two levels differ from each other and from the 750 a fresh install plays at, so swapped
    // or defaulted values would show up in the copy.
    Settings()->SetIntPreference("soundlevel", 300, false);
    Settings()->SetIntPreference("musiclevel", 420, false);
    Settings()->ToggleSoundMute();
    SetConfig("version", "1.2.3.4");
    // Bo is current here, so Cy takes over Bo's levels and mute. Creating a player also makes it
    // current, as index 2 of three.
    Settings()->CreateNewUser("Cy");
    EXPECT_EQ(Settings()->GetNumUsers(), 3);
    EXPECT_EQ(Settings()->GetCurrentUser(), 2);
    EXPECT_EQ(CurrentName(), "Cy");
    EXPECT_EQ(Settings()->GetIntPreference("soundlevel", 0), 300);
    EXPECT_EQ(Settings()->GetIntPreference("musiclevel", 0), 420);
    EXPECT_EQ(Settings()->GetIntPreference("soundoff", 0), 1);
    EXPECT_EQ(Prefs()->GetString("version", "", 2), TSharedString("1.2.3.4"));
    // Muted: the master volume is 0, so every group is silent.
    EXPECT_FLOAT_EQ(GetSoundManager()->GetVolume(-1), 0.0f);
    EXPECT_TRUE(Settings()->IsNameInUse("Ann"));
    // Names are compared case-sensitively: "ann" is still free although "Ann" is taken.
    EXPECT_FALSE(Settings()->IsNameInUse("ann"));
    EXPECT_FALSE(Settings()->IsNameInUse("Dee"));
    // The social layer follows the current user.
    EXPECT_EQ(TSFacebook::TFacebookSession::Get()->GetUserIndex(), 2);
}

TEST_F(UserSettingsTest, EmptyVersionSettingStoresTheBuildVersionSoTheProfileSurvives)
{
    StartGame();
    // An empty version counts as outdated in IsVersionAtMost, so storing it as it stands would
    // have the purge at the restart below drop Ann.
    SetConfig("version", "");
    Settings()->CreateNewUser("Ann");
    EXPECT_EQ(Prefs()->GetString("version", "", 0), TSharedString(GameVersion()));
    RestartGame();
    EXPECT_EQ(Names(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(CurrentName(), "Ann");
}

TEST_F(UserSettingsTest, DeletingUsersReselects)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cy"})
        Settings()->CreateNewUser(name);
    Settings()->SetCurrentUser(0);
    Settings()->DeleteUser(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bo", "Cy"}));
    // After a deletion the last remaining row becomes current, not the one that moved into the
    // gap: Ann's row 0 goes, Bo and Cy become 0 and 1, and Cy is selected.
    EXPECT_EQ(Settings()->GetCurrentUser(), 1);
    EXPECT_EQ(CurrentName(), "Cy");

    Settings()->DeleteUser(1);
    EXPECT_EQ(CurrentName(), "Bo");
    Settings()->DeleteUser(0);
    EXPECT_EQ(Settings()->GetNumUsers(), 0);
    EXPECT_EQ(Settings()->GetCurrentUser(), -1);
    // An index that names no user deletes nothing and still re-selects.
    Settings()->CreateNewUser("Dee");
    Settings()->DeleteUser(5);
    EXPECT_EQ(Names(), std::vector<std::string>{"Dee"});
    EXPECT_EQ(Settings()->GetCurrentUser(), 0);
}

TEST_F(UserSettingsTest, SetCurrentUserIgnoresIndexesOutsideTheList)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Settings()->CreateNewUser("Bo");
    // 2 is the first index past the two players and -2 the first below -1, which is itself valid.
    // Bo, current since being created, must stay current at 1.
    for (int bad : {2, 7, -2, -100})
    {
        Settings()->SetCurrentUser(bad);
        EXPECT_EQ(Settings()->GetCurrentUser(), 1) << bad;
    }
    // -1 is accepted and deselects the player; the names on either side of the list, at -1 and 2,
    // read as empty text.
    Settings()->SetCurrentUser(-1);
    EXPECT_EQ(Settings()->GetCurrentUser(), -1);
    EXPECT_EQ(Settings()->GetUserName(-1), TSharedString(""));
    EXPECT_EQ(Settings()->GetUserName(2), TSharedString(""));
    Settings()->SetCurrentUser(0);
    EXPECT_EQ(CurrentName(), "Ann");
}

TEST_F(UserSettingsTest, VersionComponentsAreComparedOneByOne)
{
    const struct
    {
        const char* version;
        bool atMost;
    } cases[] = {
        {"1.0.0.68", true},   {"0.0.0.5", true}, {"1.0.0.69", false}, {"1.0.1.0", false}, {"2.0.0.0", false},
        {"0.9.0.0", false},   {"", true},        {"1", true},         {"1.0", true},      {"1.0.0", true},
        {"1.0.0.68.9", true}, {"1.1", false},    {"abc", true},       {"1.0.0.x", true},  {"1..0.99", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUserSettings::IsVersionAtMost(c.version, 1, 0, 0, 68), c.atMost)
            << '"' << c.version << '"';
}

TEST_F(UserSettingsTest, OutdatedProfilesAreDroppedAtStartAndTheCurrentOneStaysItself)
{
    StartGame();
    AddProfile("Old", "1.0.0.68");    // 0: dropped
    AddProfile("Kept", "1.0.0.69");   // 1
    AddProfile("NoVersion", nullptr); // 2: dropped
    AddProfile("Also", "1.0.2.0");    // 3
    AddProfile("Current", "2.0.0.0"); // 4
    Settings()->SetCurrentUser(4);
    RestartGame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kept", "Also", "Current"}));
    // The rows below it went, so the current user's index moved down with its row.
    EXPECT_EQ(CurrentName(), "Current");
    // Rows 0 and 2 were dropped below row 4, so the index becomes 4 - 2 = 2. Keeping 4 would point
    // past the three players left.
    EXPECT_EQ(Settings()->GetCurrentUser(), 2);
}

TEST_F(UserSettingsTest, DroppingTheCurrentProfileSelectsTheOneBefore)
{
    StartGame();
    AddProfile("First", "1.0.0.70");
    AddProfile("Gone", "1.0.0.1");
    // The current row 1 is the one the purge drops, so the selection has to fall back to row 0.
    Settings()->SetCurrentUser(1);
    RestartGame();
    EXPECT_EQ(Names(), std::vector<std::string>{"First"});
    EXPECT_EQ(CurrentName(), "First");

    AddProfile("AlsoGone", "1.0.0.2");
    Settings()->DeleteUser(0); // current is now the only other row
    Settings()->SetCurrentUser(0);
    // The only row is now an outdated one, so the purge empties the list and the current user must
    // become -1 rather than stay at 0.
    RestartGame();
    EXPECT_EQ(Settings()->GetNumUsers(), 0);
    EXPECT_EQ(Settings()->GetCurrentUser(), -1);
}

TEST_F(UserSettingsTest, MuteTogglesBackAndTheFlashVolumeFollows)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    // 755 thousandths is 75.5 percent, yet the Flash text must stay "75" and not become 76.
    Settings()->SetIntPreference("musiclevel", 755, false);
    Settings()->ApplyVolumes();
    EXPECT_EQ(ReadUserFile("flashvolume.xml"), kFlashVolume75);
    TSharedString text;
    // The Flash volume lives in two places, the user's file and the loaded string table, and both
    // must change together.
    ASSERT_TRUE(m_app->GetStringTable()->GetStoredText("FLASH_volume", text));
    EXPECT_EQ(text, TSharedString("75"));

    Settings()->ToggleSoundMute();
    EXPECT_EQ(Settings()->GetIntPreference("soundoff", 0), 1);
    EXPECT_EQ(TGameState::Get()->GetState("mute").ToInt(), 1);
    EXPECT_FLOAT_EQ(GetSoundManager()->GetVolume(-1), 0.0f);
    // The leading ">" ties the match to the complete cell text, so a value such as 50 cannot pass
    // as 0.
    EXPECT_NE(ReadUserFile("flashvolume.xml").find(">0</Data>"), std::string::npos);
    ASSERT_TRUE(m_app->GetStringTable()->GetStoredText("FLASH_volume", text));
    EXPECT_EQ(text, TSharedString("0"));

    Settings()->ToggleSoundMute();
    // The default is 1 here and 0 in the check after muting, each the opposite of the expected
    // value, so a missing entry fails instead of passing by its default.
    EXPECT_EQ(Settings()->GetIntPreference("soundoff", 1), 0);
    EXPECT_EQ(TGameState::Get()->GetState("mute").ToInt(), 0);
    // Unmuting brings the master volume back to full; the players' levels belong to the groups and
    // are not folded into it.
    EXPECT_FLOAT_EQ(GetSoundManager()->GetVolume(-1), 1.0f);
    EXPECT_EQ(ReadUserFile("flashvolume.xml"), kFlashVolume75);
}

TEST_F(UserSettingsTest, FullScreenChoiceIsStoredAtOnce)
{
    StartGame();
    // The game begins in a window although the stored choice is 1, so the first toggle goes to
    // full screen.
    EXPECT_TRUE(Settings()->ToggleFullScreen());
    EXPECT_TRUE(Settings()->IsFullScreen());
    // -1 is neither of the stored values, so reading 1 or 0 shows the choice was written at once,
    // without a commit.
    EXPECT_EQ(Settings()->GetGlobalIntPreference("fullscreen", -1), 1);
    // The result is true in both directions: it does not tell which mode the screen is in now.
    EXPECT_TRUE(Settings()->ToggleFullScreen());
    EXPECT_FALSE(Settings()->IsFullScreen());
    EXPECT_EQ(Settings()->GetGlobalIntPreference("fullscreen", -1), 0);
    // This switches the screen through the application, past Settings(), so the stored choice is
    // still 0 until SaveFullScreenState copies the actual state.
    m_app->SetFullScreen(true);
    Settings()->SaveFullScreenState();
    EXPECT_EQ(Settings()->GetGlobalIntPreference("fullscreen", -1), 1);
}

TEST_F(UserSettingsTest, MedalsBelongToThePlayerNotToTheMode)
{
    StartGame();
    // There are twelve medals, 0 to 11, so 12 is the first index past the end and gives empty
    // text.
    EXPECT_EQ(Settings()->GetVTMedalName(12), TSharedString(""));
    EXPECT_EQ(Settings()->GetVTMedalName(0), TSharedString("thistledown-glen_bff"));
    EXPECT_EQ(Settings()->GetVTMedalName(11), TSharedString("thistledown-glen_tropics"));
    EXPECT_EQ(Settings()->GetVTGameModeName(-1), TSharedString(""));
    EXPECT_EQ(Settings()->GetVTGameModeName(1), TSharedString("tessera_gamemode2"));
    EXPECT_FALSE(Settings()->HasEarnedMedal(-1));
    EXPECT_FALSE(Settings()->HasEarnedMedal(12));

    Settings()->CreateNewUser("Ann");
    Settings()->EarnMedal(3);
    const int firstCommit = Settings()->GetLastCommitTime();
    // A medal already held and the indexes 12 and -1 on either side of the range add nothing,
    // which leaves one medal earned and one to submit.
    Settings()->EarnMedal(3);
    Settings()->EarnMedal(12);
    Settings()->EarnMedal(-1);
    EXPECT_EQ(Settings()->NumEarnedMedals(), 1);
    EXPECT_EQ(Settings()->NumMedalsToSubmit(), 1);
    EXPECT_GE(Settings()->GetLastCommitTime(), firstCommit);
    // These getters take a position in the player's earned list, not a medal number: position 0
    // holds medal 3, and position 1 is past the end.
    EXPECT_EQ(Settings()->GetMedalName(0), TSharedString("thistledown-glen_mastertailor"));
    EXPECT_EQ(Settings()->GetMedalGameMode(0), TSharedString("tessera_gamemode1"));
    EXPECT_EQ(Settings()->GetMedalType(0), 0);
    EXPECT_EQ(Settings()->GetMedalGameData(0), TSharedString(""));
    EXPECT_EQ(Settings()->GetMedalName(1), TSharedString(""));
    EXPECT_EQ(Settings()->GetMedalType(-1), 0);

    // Only modes 0 and 1 exist; 2 is ignored and the mode stays 0.
    Settings()->SetCurrentGameMode(2);
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 0);
    Settings()->SetCurrentGameMode(1);
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 1);
    EXPECT_TRUE(Settings()->HasEarnedMedal(3));
    // Earning medal 3 again in mode 1 must not add a second entry, since the list is per player
    // and not per mode.
    Settings()->EarnMedal(3);
    EXPECT_EQ(Settings()->NumEarnedMedals(), 1);

    // Another player has a list of their own; a profile of the same name shares Ann's.
    Settings()->CreateNewUser("Bo");
    EXPECT_FALSE(Settings()->HasEarnedMedal(3));
    EXPECT_EQ(Settings()->NumEarnedMedals(), 0);
    // This is a new row, but earned medals are found by player name, so it sees the medal the
    // first Ann earned.
    Settings()->CreateNewUser("Ann");
    EXPECT_TRUE(Settings()->HasEarnedMedal(3));
}

TEST_F(UserSettingsTest, CommittingPausesTheTopWindowsClockOnlyWhileWriting)
{
    StartGame();
    TModalWindow* top = GetWindowManager()->GetTopModal();
    ASSERT_NE(top, nullptr);
    // Committing must leave the clock as it found it: a running clock runs again afterwards, and
    // one that was already paused stays paused.
    top->GetClock()->Start();
    Settings()->CommitQueuedSaves();
    EXPECT_FALSE(top->GetClock()->IsPaused());
    top->GetClock()->Pause();
    Settings()->CommitQueuedSaves();
    EXPECT_TRUE(top->GetClock()->IsPaused());
    EXPECT_EQ(Settings()->GetLastCommitTime(), GetTimer());
}

TEST_F(UserSettingsTest, QuitToMainMenuPopsEveryDialogAboveTheScreen)
{
    WriteAsset("scripts/mainloop.lua", R"(
return function()
	PushModal( "first" )
	PushModal( "second" )
	gOpen = GetWindowDepth()
	WaitForMessage()
end
)");
    StartGame();
    // The main loop script runs as frames pass; it needs them to push its two dialogs before it
    // waits.
    Frames(3);
    // The root window and both dialogs must be open, or the quit below would have nothing to pop
    // and would prove little.
    ASSERT_GE(GetWindowManager()->GetModalCount(), 3) << Log();
    Settings()->QuitToMainMenu();
    EXPECT_EQ(GetWindowManager()->GetModalCount(), 1);
    EXPECT_EQ(GetWindowManager()->GetTopModal(), GetWindowManager()->GetRootWindow());
}

TEST_F(UserSettingsTest, LuaApiReachesTheProfiles)
{
    StartGame();
    // Out-of-range indexes give the empty text, 0 or false, never nil, so scripts can join them.
    ASSERT_TRUE(Lua(R"(
gNoName = type( GetCurrentUserName() ) .. ":" .. GetCurrentUserName()
gBadMedal = type( GetVTMedalName( 12 ) ) .. type( GetVTGameModeName( -1 ) ) .. type( GetMedalName( 3 ) ) ..
	type( GetMedalGameMode( -1 ) ) .. type( GetMedalGameData( 9 ) ) .. GetMedalType( 4 ) ..
	tostring( HasEarnedMedal( 12 ) )
)"));
    EXPECT_EQ(Global("gNoName"), "string:");
    // Five type names, then medal type 0 and false. Lua cannot join nil with "..", so a nil medal
    // type would already stop the script.
    EXPECT_EQ(Global("gBadMedal"), "stringstringstringstringstring0false");
    // The order of the calls matters: Ann is selected before the rename, and the medal is earned
    // before the mode changes, so it is recorded under mode 0. Bo, row 1, is deleted last, taking
    // the count from 2 to 1.
    ASSERT_TRUE(Lua(R"(
CreateNewUser( "Ann" )
CreateNewUser( "Bo" )
gCount = GetNumUsers()
gInUse = IsNameInUse( "Ann" )
gFree = IsNameInUse( "Cy" )
SetCurrentUser( 0 )
gName = GetCurrentUserName()
ChangeCurrentUserName( "Anna" )
gRenamed = GetCurrentUserName()
SetIntPreference( "soundlevel", 123, true )
gLevel = GetIntPreference( "soundlevel", 0 )
SetGlobalIntPreference( "things", 7, false )
gGlobal = GetGlobalIntPreference( "things", 0 )
SetCurrentLevel( "meadow" )
gCurLevel = GetCurrentLevel()
EarnMedal( 1 )
gHas = HasEarnedMedal( 1 )
gEarned = NumEarnedMedals()
gMedal = GetMedalName( 0 )
gMedalType = GetMedalType( 0 )
gMode = GetMedalGameMode( 0 )
gVTMedal = GetVTMedalName( 1 )
gVTMode = GetVTGameModeName( 0 )
gSubmit = NumMedalsToSubmit()
SetCurrentGameMode( 1 )
gFull = ToggleFullScreen()
DeleteUser( 1 )
gAfterDelete = GetNumUsers()
CommitQueuedSaves()
)"));
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"gCount", "2"},
        {"gInUse", "true"},
        {"gFree", "false"},
        {"gName", "Ann"},
        {"gRenamed", "Anna"},
        {"gLevel", "123"},
        {"gGlobal", "7"},
        {"gCurLevel", "meadow"},
        {"gHas", "true"},
        {"gEarned", "1"},
        {"gMedal", "thistledown-glen_pettrainer"},
        {"gMedalType", "0"},
        {"gMode", "tessera_gamemode1"},
        {"gVTMedal", "thistledown-glen_pettrainer"},
        {"gVTMode", "tessera_gamemode1"},
        {"gSubmit", "1"},
        {"gFull", "true"},
        {"gAfterDelete", "1"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Global(name), value) << name;
    // No script variable holds the new mode, so it is checked here on the C++ side.
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 1);
}

TEST_F(UserSettingsTest, ProfilesSurviveARestart)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Settings()->CreateNewUser("Bo");
    // Bo is current and gets the level; Ann is then selected, so the restart has to bring back the
    // selection and the other player's value separately.
    Settings()->SetIntPreference("musiclevel", 500, false);
    Settings()->SetCurrentUser(0);
    RestartGame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(CurrentName(), "Ann");
    Settings()->SetCurrentUser(1);
    EXPECT_EQ(Settings()->GetIntPreference("musiclevel", 0), 500);
    // Selecting Bo also applies Bo's volumes: 500 thousandths become 0.5 without a call to
    // ApplyVolumes.
    EXPECT_FLOAT_EQ(Group(1), 0.5f);
}

TEST_F(UserSettingsTest, EachPlayersSocialLoginIsSavedAndComesBackAfterARestart)
{
    // The setting has to be in place before StartGame, so that the game comes up with the Facebook
    // functions registered for Lua.
    m_settings.emplace_back("facebook", "1");
    // The switch is put back by a destructor because a failed ASSERT returns from the test early,
    // and "facebook" would otherwise stay on for later tests.
    struct TSwitchOff
    {
        ~TSwitchOff() { SetConfig("facebook", "0"); }
    } switchOff;
    StartGame();
    ASSERT_TRUE(Lua("enabled = IsFacebookEnabled() kind = type(Facebook_PostNewsStream)"));
    EXPECT_EQ(Global("enabled"), "true");
    EXPECT_EQ(Global("kind"), "function");
    Settings()->CreateNewUser("Ann");
    TSFacebook::TFacebookSession* session = TSFacebook::TFacebookSession::Get();
    EXPECT_FALSE(session->IsLoggedIn());
    session->TakeSessionFromUrl("x?{\"session_key\":\"ann-key\",\"secret\":\"ann-secret-77\",\"uid\":5}");
    // Ann's login is saved while she is still current; creating Bo switches the session to a
    // player with no login.
    ASSERT_TRUE(Lua("Facebook_SaveCurrentUser() CommitQueuedSaves()"));
    Settings()->CreateNewUser("Bo");
    EXPECT_FALSE(session->IsLoggedIn());

    RestartGame();
    // The session is fetched again instead of using the pointer obtained before the restart.
    session = TSFacebook::TFacebookSession::Get();
    Settings()->SetCurrentUser(0);
    EXPECT_TRUE(session->IsLoggedIn());
    // The uid arrived as a JSON number and is read back as text.
    EXPECT_EQ(session->GetUserId(), TSharedString("5"));
    EXPECT_EQ(session->GetSessionSecret(), TSharedString("ann-secret-77"));
    Settings()->SetCurrentUser(1);
    EXPECT_FALSE(session->IsLoggedIn());
    // The secret has been saved and loaded by now, and must not show up in the log.
    EXPECT_EQ(Log().find("ann-secret-77"), std::string::npos);
}

TEST_F(UserSettingsTest, BinaryValuesBelongToTheCurrentUserAndTextToTheInstallWhenAskedSo)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Settings()->CreateNewUser("Bo");
    Settings()->SetCurrentUser(0);
    // All eight bytes differ, so a shortened or reordered copy would not compare equal.
    const int64_t stamp = 0x0102030405060708;
    Settings()->SetBinaryPreference("last_time_grass", &stamp, sizeof(stamp), false);
    Settings()->SetGlobalStringPreference("metrics_Money", "42", false);

    // Size first, then the bytes, as the world reads its time away.
    EXPECT_EQ(Settings()->GetBinaryPreference("last_time_grass", nullptr, 0),
              static_cast<int>(sizeof(stamp)));
    // A null buffer asks for the size, 8 here; a real buffer is filled and the call returns 0. A
    // key that is not there gives -1, as Bo's does below.
    int64_t back = 0;
    EXPECT_EQ(Settings()->GetBinaryPreference("last_time_grass", &back, sizeof(back)), 0);
    EXPECT_EQ(back, stamp);
    // The raw store shows where each value went: the bytes in Ann's row 0, the text in the
    // install-wide row -1.
    EXPECT_EQ(Prefs()->GetBinary("last_time_grass", nullptr, 0, 0), static_cast<int>(sizeof(stamp)));
    EXPECT_EQ(Prefs()->GetString("metrics_Money", "", -1), TSharedString("42"));

    Settings()->SetCurrentUser(1);
    EXPECT_EQ(Settings()->GetBinaryPreference("last_time_grass", nullptr, 0), -1);
    EXPECT_EQ(Settings()->GetGlobalStringPreference("metrics_Money", ""), TSharedString("42"));
    // The player's getter does not fall back to the install-wide value of the same key.
    EXPECT_EQ(Settings()->GetStringPreference("metrics_Money", "none"), TSharedString("none"));
}

// A stored current user that names no player (hand-edited or damaged) is brought back to a player that is
// there when the game starts, named in the log; the game neither hangs nor adds player rows up to it.
TEST_F(UserSettingsTest, ADamagedCurrentUserIsMendedToAPlayerThatIsThere)
{
    // An index that is too large goes to the last player, so 2147483647 with two players becomes
    // 1. A negative number or a text goes to player 0. With no players at all the result is -1.
    const struct
    {
        const char* fixture;
        int players;
        int current;
        const char* logged;
    } cases[] = {
        {"curuser-max.sav", 2, 1,
         "Saved curuser = '2147483647' names none of the 2 players: player 1 is made current"},
        {"curuser-negative.sav", 2, 0,
         "Saved curuser = '-7' names none of the 2 players: player 0 is made current"},
        {"curuser-text.sav", 2, 0,
         "Saved curuser = 'two' names none of the 2 players: player 0 is made current"},
        {"curuser-max.sav", 0, -1,
         "Saved curuser = '2147483647' names none of the 0 players: player -1 is made current"},
    };
    for (const auto& c : cases)
    {
        StartGame();
        for (int i = 0; i < c.players; ++i)
            Settings()->CreateNewUser(i == 0 ? "Ann" : "Bo");
        // The damaged value is written into the store while the game runs, after the players
        // exist; the restart is what reads and mends it.
        ASSERT_TRUE(testsupport::WriteSavedFixture(*Prefs(), c.fixture, 0)) << c.fixture;
        RestartGame();
        EXPECT_EQ(Settings()->GetCurrentUser(), c.current) << c.fixture;
        EXPECT_EQ(Settings()->GetNumUsers(), c.players) << c.fixture;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.fixture << "\n" << Log();
        // Play goes on for the player reached, and the store keeps its rows.
        Settings()->SetIntPreference("inv_money", 5, true);
        // Saving must not create rows to reach the index. In the case without players the current
        // user is -1, and the value still has to read back as 5 with the count at 0.
        EXPECT_EQ(Settings()->GetNumUsers(), c.players) << c.fixture;
        RestartGame();
        EXPECT_EQ(Settings()->GetCurrentUser(), c.current) << c.fixture;
        EXPECT_EQ(Settings()->GetIntPreference("inv_money", 0), 5) << c.fixture;
        // The game is stopped before its store file is deleted. Each case needs an empty store,
        // above all the last one, which expects no players.
        StopGame();
        std::filesystem::remove(m_userFolder + "/prefsdb.dat");
    }
}
