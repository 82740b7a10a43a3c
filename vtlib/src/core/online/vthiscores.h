// Stand-in for the hiscore client: the players' medal lists, in memory only, until the real client lands.
#pragma once

#include "core/base/sharedstring.h"

#include <map>
#include <string>
#include <vector>

namespace TS50
{
// One medal list per player name; each entry records the game mode that was current when it was added.
// Nothing reaches a server or a file here.
class TVtHiscores
{
public:
    explicit TVtHiscores(bool saveLocally) : m_saveLocally(saveLocally) {}
    TVtHiscores(const TVtHiscores&) = delete;
    TVtHiscores& operator=(const TVtHiscores&) = delete;

    // Kinds: 0 language, 1 player name, 2 game mode; other kinds are ignored.
    void SetParameter(int kind, const TSharedString& value);
    const TSharedString& GetPlayerName() const { return m_playerName; }
    const TSharedString& GetGameMode() const { return m_gameMode; }

    // Appends {name, per, mode, data} unless the list holds the name with the same per and either per is
    // "game" or the entry's mode is the current one.
    void AddMedal(const TSharedString& name, bool perType, const TSharedString& gameData);
    int GetEntryCount() const;
    int GetUnsubmittedMedalCount() const;
    // Each out argument may be null; perType is 1 when the entry's per is not "game". False when there is
    // no list or the index is outside it.
    bool GetEntry(int index, TSharedString* name, int* perType, TSharedString* mode,
                  TSharedString* gameData) const;
    // 0 done, 1 running, 2 failed: nothing ever runs here.
    int Update() { return 0; }
    bool SavesLocally() const { return m_saveLocally; }

private:
    struct TMedalEntry
    {
        TSharedString name, per, mode, gameData;
        bool submitted = false;
    };
    const std::vector<TMedalEntry>* CurrentList() const;

    bool m_saveLocally;
    TSharedString m_language, m_playerName, m_gameMode;
    std::map<std::string, std::vector<TMedalEntry>> m_medals;
};
} // namespace TS50
