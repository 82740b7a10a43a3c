// The players' profiles and everything kept about them: users, preferences, volumes, full screen, medals.
#pragma once

#include "core/base/sharedstring.h"

#include <functional>
#include <memory>

namespace TS50
{
class TPrefsDB;
class TVtHiscores;
} // namespace TS50

// The game's one object for player profiles. Every per-user key of the game is stored under the index
// GetCurrentUser answers (-1, the install-wide scope, when there is no current user).
class TUserSettings
{
public:
    static void Create();
    static TUserSettings* Get();
    // Commits the store, then deletes it and the hiscore client; nothing once the instance is gone.
    static void Destroy();

    ~TUserSettings();
    TUserSettings(const TUserSettings&) = delete;
    TUserSettings& operator=(const TUserSettings&) = delete;

    TS50::TPrefsDB* GetPrefsDB() const { return m_prefs.get(); }
    TS50::TVtHiscores* GetHiscores() const { return m_hiscores.get(); }

    // Users.
    int GetCurrentUser();
    int GetNumUsers();
    TS50::TSharedString GetUserName(int index);
    TS50::TSharedString GetCurrentUserName();
    void ChangeCurrentUserName(TS50::TSharedString name);
    bool IsNameInUse(TS50::TSharedString name);
    void CreateNewUser(TS50::TSharedString name);
    // Ignores an index at or above the count, and below -1.
    void SetCurrentUser(int index);
    void DeleteUser(int index);

    // Preferences of the current user, and install-wide ones.
    int GetIntPreference(TS50::TSharedString key, int defaultValue);
    void SetIntPreference(TS50::TSharedString key, int value, bool commit);
    TS50::TSharedString GetStringPreference(TS50::TSharedString key, TS50::TSharedString defaultValue);
    void SetStringPreference(TS50::TSharedString key, TS50::TSharedString value, bool commit);
    // -1 when absent; 0 when copied; the value's size when the buffer is null or too small.
    int GetBinaryPreference(const TS50::TSharedString& key, void* buffer, int capacity);
    void SetBinaryPreference(const TS50::TSharedString& key, const void* data, int size, bool commit);
    int GetGlobalIntPreference(TS50::TSharedString key, int defaultValue);
    void SetGlobalIntPreference(TS50::TSharedString key, int value, bool commit);
    TS50::TSharedString GetGlobalStringPreference(const TS50::TSharedString& key,
                                                  const TS50::TSharedString& defaultValue);
    void SetGlobalStringPreference(const TS50::TSharedString& key, const TS50::TSharedString& value,
                                   bool commit);
    // Saved numbers of the current user that size a loop, a list, a level or a rectangle, read within what
    // the game can hold: a value outside lowest..highest, or one that is not a number, is read as the nearest
    // bound and named in the log once. An absent key, or no settings at all, answers the default unchecked.
    static int ReadSavedWithin(const TS50::TSharedString& key, int defaultValue, int lowest, int highest);
    // How many entries of a saved list to read: its count (default 0) within 0..highest, and no more than the
    // entries saved (entryKey(i) names the key entry i always has), so that a damaged count ends at the first
    // entry missing, with one line naming the count's key.
    static int ReadSavedCount(const TS50::TSharedString& countKey,
                              const std::function<TS50::TSharedString(int)>& entryKey,
                              int highest = kMaxSavedCount);
    // The most entries of any saved list.
    static constexpr int kMaxSavedCount = 4096;
    TS50::TSharedString GetCurrentLevel();
    void SetCurrentLevel(TS50::TSharedString level);
    void CommitQueuedSaves();
    int GetLastCommitTime() const { return m_lastCommitTime; }

    // Display, sound and developer mode.
    void OpenDisplay();
    void ApplyVolumes();
    void WriteFlashVolume();
    void ToggleSoundMute();
    bool ToggleFullScreen();
    void SaveFullScreenState();
    bool IsFullScreen();
    static bool IsCheatMode();

    // Medals and game modes.
    void SetCurrentGameMode(int mode);
    int GetCurrentGameMode() const { return m_gameMode; }
    int GetNumMedals() const;
    void EarnMedal(int index);
    bool HasEarnedMedal(int index);
    int NumEarnedMedals();
    int NumMedalsToSubmit();
    TS50::TSharedString GetMedalName(int index);
    TS50::TSharedString GetMedalGameMode(int index);
    TS50::TSharedString GetMedalGameData(int index);
    int GetMedalType(int index);
    TS50::TSharedString GetVTMedalName(int index);
    TS50::TSharedString GetVTGameModeName(int index);

    // Pops modal windows until the root screen is on top.
    void QuitToMainMenu();

    // True when each component of the "a.b.c.d" text is at most its bound; missing components read as 0.
    static bool IsVersionAtMost(const TS50::TSharedString& version, int a, int b, int c, int d);

private:
    TUserSettings();
    void RegisterLuaApi();
    void RemoveOutdatedUsers();
    // A stored "curuser" that names no player (beyond the rows, below -1, or not a number) is brought back to
    // a player that is there, or to none when there is none, and the mend is logged.
    void MendCurrentUser();

    std::unique_ptr<TS50::TPrefsDB> m_prefs;
    std::unique_ptr<TS50::TVtHiscores> m_hiscores;
    int m_gameMode = 0;
    int m_lastCommitTime = 0;
};
