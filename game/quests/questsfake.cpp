// Stand-in (fake) of the quest and tutorial managers: progress medals, completed and active quests, restarts.
#include "quests/questsfake.h"

#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/script/luaquote.h"
#include "shell/scriptstate.h"
#include "shell/usersettings.h"
#include "core/files/fileindex.h"
#include "world/world.h"

#include <algorithm>

using namespace TS50;

TQuestManager::TQuestManager()
    : m_medals({{"welcome", "firstharvest"}, {"meetmolly", "meetsilas", "petwalk"}, {"bigharvest", "festival"}}),
      m_completed({"welcome"})
{
}

bool TQuestManager::Load(int& units)
{
    units = 1;
    return true;
}

void TQuestManager::SetProgressMedals(const std::vector<std::vector<TSharedString>>& medals)
{
    m_medals = medals;
}

float TQuestManager::GetProgressMedalFraction(int index) const
{
    if (index < 0 || index >= GetNumProgressMedals())
        return 1.0f;
    const std::vector<TSharedString>& quests = m_medals[static_cast<size_t>(index)];
    if (quests.empty())
        return 1.0f;
    int done = 0;
    for (const TSharedString& quest : quests)
        done += IsComplete(quest) ? 1 : 0;
    return static_cast<float>(done) / static_cast<float>(quests.size());
}

void TQuestManager::AwardProgressMedal(int index, bool announce)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(FormatString("progress_medal_%d", index), 1, false);
    if (announce)
        DoWindowScriptString(FormatString("OnProgressMedal(%d);", index));
}

bool TQuestManager::IsActive(const TSharedString& name) const
{
    return std::find(m_active.begin(), m_active.end(), name) != m_active.end();
}

void TQuestManager::GotoQuest(const TSharedString& name, bool all)
{
    m_active.erase(std::remove(m_active.begin(), m_active.end(), name), m_active.end());
    if (all)
    {
        // Every quest listed before it, in table order.
        bool reached = false;
        for (const std::vector<TSharedString>& medal : m_medals)
            for (const TSharedString& quest : medal)
            {
                reached = reached || quest == name;
                if (!reached)
                    m_completed.insert(quest);
            }
    }
    m_completed.erase(name);
    m_active.push_back(name);
}

bool TQuestManager::CompleteQuest(const TSharedString& name)
{
    if (!IsActive(name))
        return false;
    m_active.erase(std::remove(m_active.begin(), m_active.end(), name), m_active.end());
    m_completed.insert(name);
    return true;
}

void TQuestManager::ForceStartQuest(const TSharedString& name, bool clear)
{
    if (clear)
        m_active.clear();
    m_active.push_back(name);
}

void TQuestManager::ResetQuests()
{
    m_active.clear();
    if (TUserSettings* settings = TUserSettings::Get())
        for (const TSharedString& quest : m_completed)
            settings->SetIntPreference(TSharedString("quest_complete_") + quest, 0, false);
    m_completed.clear();
}

void TQuestManager::ShowActiveQuests()
{
    TSharedString names;
    for (const TSharedString& quest : m_active)
        names = names.IsEmpty() ? quest : names + ", " + quest;
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    const TSharedString body =
        TSharedString("#") + (strings ? strings->GetString("activequests_cheat", names) : names);
    if (TWorld* world = TWorld::Get())
        world->QueueScript(TSharedString("DisplayDialog{ 'scripts/ok.lua', body = ") + LuaQuote(body) +
                           ", title = '' }");
}

TTutorialManager::TTutorialManager(const TS34::TXmlNode*)
{
    if (FileExists("scripts/tutorial.lua"))
        Restart();
}

bool TTutorialManager::Restart()
{
    ++m_restarts;
    return RunWindowScript("scripts/tutorial.lua");
}

void TTutorialManager::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void TTutorialManager::ResetAll()
{
    ++m_resets;
    Restart();
}
