// The players' profiles: users and the current user, preferences, volumes, full screen and medals.
#include "common/usersettings.h"

#include "common/commonkeys.h"
#include "common/gameinfo.h"
#include "common/gamesettings.h"
#include "common/scriptstate.h"
#include "core/app/engineapp.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/prefsdb.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/online/facebooksession.h"
#include "core/online/vthiscores.h"
#include "core/script/luabind.h"
#include "core/sound/soundmanager.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

using namespace TS50;

namespace
{
// Holds the single settings object, which lays numbered player profiles over a preferences store
// and pairs them with a medal store. Each value is addressed by a key and a user index, and the
// number of the current user is itself a saved value, looked up again whenever a per-player
// preference is read or written. Selecting a player passes the name to the medal store, applies
// that profile's volumes and tells the social session. Start-up depends on its order: both stores
// first, then the repair of the current user, the removal of outdated profiles and the selection.
std::unique_ptr<TUserSettings> g_settings;

// The user index of values saved once for the installation. It equals the -1 that means no current
// user, so a per-player read without a current user reads these same values.
constexpr int kInstallWide = -1;
// Levels are divided by 1000 for the sound manager, so this one plays at 0.75.
constexpr int kDefaultLevel = 750;
// Profiles made by this version or an older one are dropped at start-up.
constexpr int kOutdatedBound[4] = {1, 0, 0, 68};
} // namespace

void TUserSettings::Create()
{
    // The old object must be gone before the new one is made: its destructor releases the script
    // bindings and commits its store. A lone reset with new would construct first and destroy
    // afterwards. While the constructor runs, Get still answers null.
    g_settings.reset();
    g_settings.reset(new TUserSettings());
}

TUserSettings* TUserSettings::Get()
{
    return g_settings.get();
}

void TUserSettings::Destroy()
{
    g_settings.reset();
}

TUserSettings::TUserSettings()
{
    m_lastCommitTime = 0;
    RegisterLuaApi();
    m_prefs.reset(CreatePrefsDB(true));
    // Must exist before the calls below, as SetCurrentUser and SetCurrentGameMode both hand it
    // parameters.
    m_hiscores = std::make_unique<TVtHiscores>(true);
    // Comes before the removal of old profiles, which compares row numbers with the current user
    // and needs that number to be in range.
    MendCurrentUser();
    RemoveOutdatedUsers();
    SetCurrentGameMode(0);
    // Selecting the user who is already current is not idle: it hands the name, the volumes and
    // the index to the other systems.
    SetCurrentUser(GetCurrentUser());
}

TUserSettings::~TUserSettings()
{
    // The bindings go first, while the members behind them still exist.
    ReleaseLuaBindings(this);
    // The social session keeps a pointer to the store it was given.
    if (TSFacebook::TFacebookSession* session = TSFacebook::TFacebookSession::Peek())
        session->ForgetPrefsDB(m_prefs.get());
    // Setters called without the commit flag may have left values waiting, so they are written
    // before the store is destroyed.
    if (m_prefs)
        m_prefs->Commit();
}

// ---------------------------------------------------------------------------------------------------------
// Users

bool TUserSettings::IsVersionAtMost(const TSharedString& version, int a, int b, int c, int d)
{
    // Split at the first three dots; what follows the third dot is the last component, whatever it holds.
    const std::string text = version.CStr();
    // Components that the text lacks stay 0, so "1.0" is compared as 1.0.0.0.
    int components[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i)
    {
        // No dot is looked for in the fourth round, so the rest of the text becomes the last part:
        // for "1.0.0.68.5" that is "68.5".
        const size_t dot = i < 3 ? text.find('.', start) : std::string::npos;
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        components[i] = TSharedString(part.c_str()).ToInt();
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    const int bounds[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (components[i] > bounds[i])
            return false;
    return true;
}

void TUserSettings::RemoveOutdatedUsers()
{
    // Runs from the last row down, because a deletion moves the rows above it; those still to be
    // visited keep their numbers.
    for (int index = GetNumUsers() - 1; index >= 0; --index)
    {
        const TSharedString version = m_prefs->GetString(commonkeys::kVersion, "1.0.0.0", index);
        if (!IsVersionAtMost(version, kOutdatedBound[0], kOutdatedBound[1], kOutdatedBound[2],
                             kOutdatedBound[3]))
            continue;
        // Read again in each round, since an earlier removal may have changed it.
        const int current = GetCurrentUser();
        // The selection moves to the row before while both rows still exist; for row 0 that is -1,
        // no current user.
        if (index == current)
            SetCurrentUser(index - 1);
        m_prefs->DeleteUser(index);
        // The rows above the dropped one moved down by one: the current user moves with its row.
        if (index < current)
            m_prefs->SetInt(commonkeys::kCurrentUser, current - 1, kInstallWide, true);
    }
}

void TUserSettings::MendCurrentUser()
{
    // Stands for a key that is not saved, so that an empty saved text can be told from none. The
    // literal is in two pieces because the hex escape would otherwise take in the "a" and "b" that
    // follow.
    static const char* const kAbsent = "\x01"
                                       "absent";
    const TSharedString text = m_prefs->GetString(commonkeys::kCurrentUser, kAbsent, kInstallWide);
    // Nothing saved needs no repair: GetCurrentUser answers -1 for it.
    if (text == TSharedString(kAbsent))
        return;
    const int count = GetNumUsers();
    int stored = 0;
    // With 3 players, a saved 7 becomes 2, while -5 or "abc" becomes 0. With no players, whatever
    // is invalid becomes -1.
    const bool number = TPrefsDB::ParseInt(text, stored);
    if (number && stored >= -1 && stored < count)
        return;
    // Too high: the last player made; below -1 or not a number: the first. The players stay reachable.
    const int mended = count == 0 ? -1 : number && stored >= count ? count - 1 : 0;
    LogMessage("Saved curuser = '%s' names none of the %d players: player %d is made current",
               TPrefsDB::ShownValue(text), count, mended);
    m_prefs->SetInt(commonkeys::kCurrentUser, mended, kInstallWide, true);
}

int TUserSettings::GetCurrentUser()
{
    return m_prefs->GetInt(commonkeys::kCurrentUser, -1, kInstallWide);
}

int TUserSettings::GetNumUsers()
{
    return m_prefs->GetNumUsers();
}

TSharedString TUserSettings::GetUserName(int index)
{
    // The check also keeps -1 from reading the installation's own values as if they were a
    // player's.
    if (index < 0 || index >= GetNumUsers())
        return TSharedString("");
    return m_prefs->GetString(commonkeys::kUserName, "", index);
}

TSharedString TUserSettings::GetCurrentUserName()
{
    return m_prefs->GetString(commonkeys::kUserName, "", GetCurrentUser());
}

void TUserSettings::ChangeCurrentUserName(TSharedString name)
{
    m_prefs->SetString(commonkeys::kUserName, name, GetCurrentUser(), true);
}

bool TUserSettings::IsNameInUse(TSharedString name)
{
    const int count = GetNumUsers();
    for (int i = 0; i < count; ++i)
        if (m_prefs->GetString(commonkeys::kUserName, "", i) == name)
            return true;
    return false;
}

void TUserSettings::SetCurrentUser(int index)
{
    // An index out of range changes nothing. -1 is accepted and saved as no current user; the
    // medal store and the volumes then keep what the last player gave them, but the social session
    // is told.
    if (index >= GetNumUsers() || index < -1)
        return;
    m_prefs->SetInt(commonkeys::kCurrentUser, index, kInstallWide, true);
    if (index >= 0)
    {
        m_hiscores->SetParameter(1, GetUserName(index));
        ApplyVolumes();
    }
    TSFacebook::TFacebookSession::Get()->SetUserIndex(index);
}

void TUserSettings::CreateNewUser(TSharedString name)
{
    // The present count is the first free row. Writing the name there must make the row count as a
    // user, or SetCurrentUser at the end would refuse it.
    const int n = GetNumUsers();
    m_prefs->SetString(commonkeys::kUserName, name, n, true);
    // A profile never stores an empty version: it would read as outdated at the next start.
    TSharedString version = GetConfig("version", "");
    if (version.IsEmpty())
        version = GameVersion();
    m_prefs->SetString(commonkeys::kVersion, version, n, false);
    // The new profile starts with the sound settings of the player current until now, so they are
    // copied before the selection changes and applies them.
    const int current = GetCurrentUser();
    m_prefs->SetInt(commonkeys::kSoundLevel, m_prefs->GetInt(commonkeys::kSoundLevel, kDefaultLevel, current),
                    n, false);
    m_prefs->SetInt(commonkeys::kMusicLevel, m_prefs->GetInt(commonkeys::kMusicLevel, kDefaultLevel, current),
                    n, false);
    m_prefs->SetInt(commonkeys::kSoundOff, m_prefs->GetInt(commonkeys::kSoundOff, 0, current), n, false);
    SetCurrentUser(n);
}

void TUserSettings::DeleteUser(int index)
{
    m_prefs->DeleteUser(index);
    // The row before the deleted one becomes current, whoever was current until then. Deleting row
    // 0 of 3 leaves two rows and selects the last, row 1; deleting the only row gives -1.
    int j = index - 1;
    if (j < 0)
        j = GetNumUsers() - 1;
    SetCurrentUser(j);
}

// ---------------------------------------------------------------------------------------------------------
// Preferences

int TUserSettings::GetIntPreference(TSharedString key, int defaultValue)
{
    return m_prefs->GetInt(key, defaultValue, GetCurrentUser());
}

void TUserSettings::SetIntPreference(TSharedString key, int value, bool commit)
{
    m_prefs->SetInt(key, value, GetCurrentUser(), commit);
}

TSharedString TUserSettings::GetStringPreference(TSharedString key, TSharedString defaultValue)
{
    return m_prefs->GetString(key, defaultValue, GetCurrentUser());
}

void TUserSettings::SetStringPreference(TSharedString key, TSharedString value, bool commit)
{
    m_prefs->SetString(key, value, GetCurrentUser(), commit);
}

int TUserSettings::GetBinaryPreference(const TSharedString& key, void* buffer, int capacity)
{
    return m_prefs->GetBinary(key, buffer, capacity, GetCurrentUser());
}

void TUserSettings::SetBinaryPreference(const TSharedString& key, const void* data, int size, bool commit)
{
    m_prefs->SetBinary(key, data, size, GetCurrentUser(), commit);
}

TSharedString TUserSettings::GetGlobalStringPreference(const TSharedString& key,
                                                       const TSharedString& defaultValue)
{
    return m_prefs->GetString(key, defaultValue, kInstallWide);
}

void TUserSettings::SetGlobalStringPreference(const TSharedString& key, const TSharedString& value,
                                              bool commit)
{
    m_prefs->SetString(key, value, kInstallWide, commit);
}

int TUserSettings::GetGlobalIntPreference(TSharedString key, int defaultValue)
{
    return m_prefs->GetInt(key, defaultValue, kInstallWide);
}

void TUserSettings::SetGlobalIntPreference(TSharedString key, int value, bool commit)
{
    m_prefs->SetInt(key, value, kInstallWide, commit);
}

int TUserSettings::ReadSavedWithin(const TSharedString& key, int defaultValue, int lowest, int highest)
{
    TUserSettings* settings = Get();
    // Without a settings object the default is returned as it is, not fitted to the bounds.
    if (!settings)
        return defaultValue;
    static const char* const kAbsent = "\x01"
                                       "absent";
    const TSharedString text = settings->GetStringPreference(key, kAbsent);
    // A key never saved is no error: the default goes back without a log line, even if it lies
    // outside the bounds.
    if (text == TSharedString(kAbsent))
        return defaultValue;
    int value = 0;
    const bool number = TPrefsDB::ParseInt(text, value);
    if (number && value >= lowest && value <= highest)
        return value;
    // Brings the value to the nearer bound: for 0 to 10, a saved 25 is read as 10 and -3 as 0.
    // Only the answer is corrected; the saved text stays as it is.
    const int kept = value < lowest ? lowest : value > highest ? highest : value;
    // Digits beyond what an int holds are still a number, only too large for any bound.
    const char* digit = text.CStr() + (text.CStr()[0] == '-' ? 1 : 0);
    // An empty text or a lone minus sign has no digits and is reported as not a number.
    bool digits = *digit != '\0';
    for (; *digit && digits; ++digit)
        digits = *digit >= '0' && *digit <= '9';
    const TSharedString shown = TPrefsDB::ShownValue(text);
    // The key and the bad value together identify the report, so a value read again and again does
    // not fill the log.
    if (!settings->m_prefs->FirstReport(key + "=" + shown))
        return kept;
    if (digits)
        LogMessage("Saved %s = %s is outside %d to %d: read as %d", key, shown, lowest, highest, kept);
    else
        LogMessage("Saved %s = '%s' is not a number: read as %d", key, shown, kept);
    return kept;
}

// Takes a saved count only as far as the entries really follow one another from 0. If the count is
// 5 and entry 2 is absent, the answer is 2, and entries 3 and 4 are left out even if they are
// saved. A caller can thus read every entry below the result.
int TUserSettings::ReadSavedCount(const TSharedString& countKey,
                                  const std::function<TSharedString(int)>& entryKey, int highest)
{
    TUserSettings* settings = Get();
    if (!settings)
        return 0;
    static const char* const kAbsent = "\x01"
                                       "absent";
    const int n = ReadSavedWithin(countKey, 0, 0, highest);
    for (int i = 0; i < n; ++i)
        if (settings->GetStringPreference(entryKey(i), kAbsent) == TSharedString(kAbsent))
        {
            // The count and the gap are part of the report's name, so a different gap under the
            // same key is logged as well.
            if (settings->m_prefs->FirstReport(FormatString("%s=%d/%d", countKey, n, i)))
                LogMessage("Saved %s = %d, but entry %d is not saved: %d entries read", countKey, n, i, i);
            return i;
        }
    return n;
}

TSharedString TUserSettings::GetCurrentLevel()
{
    return m_prefs->GetString(commonkeys::kCurrentLevel, "grass", GetCurrentUser());
}

void TUserSettings::SetCurrentLevel(TSharedString level)
{
    m_prefs->SetString(commonkeys::kCurrentLevel, level, GetCurrentUser(), false);
}

void TUserSettings::CommitQueuedSaves()
{
    // The time spent writing does not count as play time of the window on top.
    TClockPtr clock;
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* top = manager->GetTopModal())
            clock = top->GetClock();
    // Having no clock counts as paused, so nothing is started afterwards. A clock that was already
    // paused before the commit must also stay paused, hence the remembered state.
    const bool wasPaused = clock ? clock->Pause() : true;
    m_prefs->Commit();
    if (clock && !wasPaused)
        clock->Start();
    m_lastCommitTime = GetTimer();
}

// ---------------------------------------------------------------------------------------------------------
// Display and sound

void TUserSettings::OpenDisplay()
{
    TEngineApp* app = TEngineApp::Get();
    // Without a display there is no screen mode to switch: the stored choice is kept, not applied.
    const bool full = GetGlobalIntPreference(commonkeys::kFullScreen, 1) == 1 && app && !app->IsHeadless();
    if (app)
        app->CreateScreen(800, 600, full, false, 0);
    ApplyVolumes();
}

void TUserSettings::ApplyVolumes()
{
    const int user = GetCurrentUser();
    const int sound = m_prefs->GetInt(commonkeys::kSoundLevel, kDefaultLevel, user);
    const int music = m_prefs->GetInt(commonkeys::kMusicLevel, kDefaultLevel, user);
    if (TSoundManager* manager = GetSoundManager())
    {
        // Saved levels are thousandths: 750 becomes 0.75. Group 0 takes the sound level and group
        // 1 the music level, while muting acts on the master volume alone and leaves both levels
        // intact.
        manager->SetGroupVolume(0, sound / 1000.0f);
        manager->SetGroupVolume(1, music / 1000.0f);
        manager->SetMasterVolume(m_prefs->GetInt(commonkeys::kSoundOff, 0, user) == 0 ? 1.0f : 0.0f);
    }
    WriteFlashVolume();
}

void TUserSettings::WriteFlashVolume()
{
    TGameState* state = TGameState::Get();
    const bool muted = state && state->QueryMuteGame();
    // The music level is written in hundredths, so 750 becomes 75. Muting is asked of the game
    // state here, not of the saved switch.
    const int volume =
        muted ? 0 : m_prefs->GetInt(commonkeys::kMusicLevel, kDefaultLevel, GetCurrentUser()) / 10;
    const TSharedString text =
        TSharedString::Printf("<Row>\n"
                              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_volume</Data></Cell>\n"
                              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%d</Data></Cell>\n"
                              "</Row>",
                              volume);
    if (TFile* file = OpenFile("user:flashvolume.xml", 1))
    {
        FileWrite(file, text.CStr(), text.ByteLength());
        FileClose(file);
    }
    // The table loads the file only after it has been closed, so that it reads the new row and
    // FLASH_volume takes the value just written.
    if (TEngineApp* app = TEngineApp::Get())
        if (TStringTable* strings = app->GetStringTable())
            strings->LoadFile("user:flashvolume.xml");
}

void TUserSettings::ToggleSoundMute()
{
    const int user = GetCurrentUser();
    // Flips the saved switch: 0 becomes 1 and 1 becomes 0.
    const int muted = (m_prefs->GetInt(commonkeys::kSoundOff, 0, user) + 1) % 2;
    TGameState* state = TGameState::Get();
    // The state must learn of the change first, because QueryMuteGame is asked below for the
    // master volume and again in WriteFlashVolume.
    if (state)
        state->SetStateInt("mute", muted);
    m_prefs->SetInt(commonkeys::kSoundOff, muted, user, true);
    if (TSoundManager* manager = GetSoundManager())
        manager->SetMasterVolume(state && state->QueryMuteGame() ? 0.0f : 1.0f);
    WriteFlashVolume();
}

bool TUserSettings::IsFullScreen()
{
    TEngineApp* app = TEngineApp::Get();
    return app && app->IsFullScreen();
}

bool TUserSettings::ToggleFullScreen()
{
    TEngineApp* app = TEngineApp::Get();
    if (!app)
        return true;
    app->SetFullScreen(!app->IsFullScreen());
    // The mode is read back from the application after the switch, so a change that did not take
    // effect is not saved as if it had.
    SetGlobalIntPreference(commonkeys::kFullScreen, app->IsFullScreen() ? 1 : 0, true);
    return true;
}

void TUserSettings::SaveFullScreenState()
{
    SetGlobalIntPreference(commonkeys::kFullScreen, IsFullScreen() ? 1 : 0, true);
}

bool TUserSettings::IsCheatMode()
{
    return IsEnabled("cheatmode");
}

// ---------------------------------------------------------------------------------------------------------
// Medals and game modes

void TUserSettings::SetCurrentGameMode(int mode)
{
    // A mode out of range leaves both the current mode and the medal store's parameter unchanged.
    if (mode < 0 || mode >= kNumGameModes)
        return;
    m_gameMode = mode;
    m_hiscores->SetParameter(2, GetGameModeId(mode));
}

int TUserSettings::GetNumMedals() const
{
    return kNumMedals;
}

void TUserSettings::EarnMedal(int index)
{
    if (index < 0 || index >= kNumMedals)
        return;
    m_hiscores->AddMedal(GetMedalId(index), false, "");
    // Commits at once, so that a medal does not wait for some later save.
    CommitQueuedSaves();
}

bool TUserSettings::HasEarnedMedal(int index)
{
    if (index < 0 || index >= kNumMedals)
        return false;
    // The index here is a medal's number, whereas the store lists its entries by position, so the
    // medal is searched for by its identifier.
    const TSharedString id = GetMedalId(index);
    const int count = m_hiscores->GetEntryCount();
    for (int i = 0; i < count; ++i)
    {
        TSharedString name;
        if (m_hiscores->GetEntry(i, &name, nullptr, nullptr, nullptr) && name == id)
            return true;
    }
    return false;
}

int TUserSettings::NumEarnedMedals()
{
    return m_hiscores->GetEntryCount();
}

int TUserSettings::NumMedalsToSubmit()
{
    return m_hiscores->GetUnsubmittedMedalCount();
}

TSharedString TUserSettings::GetMedalName(int index)
{
    // The index is a position among the store's entries, not a medal's number as in EarnMedal. The
    // text starts out empty for the case that GetEntry does not fill it.
    TSharedString name("");
    m_hiscores->GetEntry(index, &name, nullptr, nullptr, nullptr);
    return name;
}

TSharedString TUserSettings::GetMedalGameMode(int index)
{
    TSharedString mode("");
    m_hiscores->GetEntry(index, nullptr, nullptr, &mode, nullptr);
    return mode;
}

TSharedString TUserSettings::GetMedalGameData(int index)
{
    TSharedString data("");
    m_hiscores->GetEntry(index, nullptr, nullptr, nullptr, &data);
    return data;
}

int TUserSettings::GetMedalType(int index)
{
    int perType = 0;
    return m_hiscores->GetEntry(index, nullptr, &perType, nullptr, nullptr) ? perType : 0;
}

TSharedString TUserSettings::GetVTMedalName(int index)
{
    return GetMedalId(index);
}

TSharedString TUserSettings::GetVTGameModeName(int index)
{
    return GetGameModeId(index);
}

// ---------------------------------------------------------------------------------------------------------
// Window stack

void TUserSettings::QuitToMainMenu()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    while (TModalWindow* top = manager->GetTopModal())
    {
        // Windows are popped from the top until one without a parent is reached, and that one
        // stays open.
        if (!top->GetParent())
            break;
        // The count is taken before the pop because comparing it afterwards is how the loop learns
        // whether the window really went.
        const int before = manager->GetModalCount();
        manager->DoPopModal(top->GetIdText());
        // A window that would not go ends the loop rather than spinning on it.
        if (manager->GetModalCount() >= before)
            break;
    }
}
