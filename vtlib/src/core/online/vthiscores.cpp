// Stand-in for the hiscore client: in-memory medal lists per player.
#include "core/online/vthiscores.h"

namespace TS50
{
void TVtHiscores::SetParameter(int kind, const TSharedString& value)
{
    if (kind == 0)
        m_language = value;
    else if (kind == 1)
        m_playerName = value;
    else if (kind == 2)
        m_gameMode = value;
}

const std::vector<TVtHiscores::TMedalEntry>* TVtHiscores::CurrentList() const
{
    auto found = m_medals.find(m_playerName.CStr());
    return found == m_medals.end() ? nullptr : &found->second;
}

void TVtHiscores::AddMedal(const TSharedString& name, bool perType, const TSharedString& gameData)
{
    const TSharedString per = perType ? "type" : "game";
    std::vector<TMedalEntry>& list = m_medals[m_playerName.CStr()];
    for (const TMedalEntry& entry : list)
        if (entry.name == name && entry.per == per && (per == "game" || entry.mode == m_gameMode))
            return;
    TMedalEntry entry;
    entry.name = name;
    entry.per = per;
    entry.mode = m_gameMode;
    entry.gameData = gameData;
    list.push_back(entry);
}

int TVtHiscores::GetEntryCount() const
{
    const std::vector<TMedalEntry>* list = CurrentList();
    return list ? static_cast<int>(list->size()) : 0;
}

int TVtHiscores::GetUnsubmittedMedalCount() const
{
    const std::vector<TMedalEntry>* list = CurrentList();
    int count = 0;
    if (list)
        for (const TMedalEntry& entry : *list)
            count += entry.submitted ? 0 : 1;
    return count;
}

bool TVtHiscores::GetEntry(int index, TSharedString* name, int* perType, TSharedString* mode,
                           TSharedString* gameData) const
{
    const std::vector<TMedalEntry>* list = CurrentList();
    if (!list || index < 0 || index >= static_cast<int>(list->size()))
        return false;
    const TMedalEntry& entry = (*list)[index];
    if (name)
        *name = entry.name;
    if (perType)
        *perType = entry.per == "game" ? 0 : 1;
    if (mode)
        *mode = entry.mode;
    if (gameData)
        *gameData = entry.gameData;
    return true;
}
} // namespace TS50
