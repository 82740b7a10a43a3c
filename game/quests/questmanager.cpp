// The quest manager: reading the quest list, unlocking and ending quests, medals and the developer
// operations.
#include "quests/questmanager.h"

#include "common/playercounters.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "quests/questkeys.h"
#include "quests/questscript.h"
#include "quests/rewardscene.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Takes quests from the list in quests.xml through waiting, running and completed. LoadQuests
// sorts them into m_incomplete and m_completed by the saved preferences and fills m_medals.
// UpdateQuests ends finished scripts and moves quests whose prerequisites are complete into
// m_active, which owns the running scripts, and Update ticks those. EndQuest records a completion
// in the preferences, the game state and the medals, but removing the script is left to its
// caller. The developer operations near the end work on the same lists.
constexpr int kStatTasksCompleted = 15;

// Without user settings the fallback is returned, so with a fallback of 0 a quest reads as not
// complete.
int GetPref(const TSharedString& key, int fallback)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, fallback) : fallback;
}

void SetPref(const TSharedString& key, int value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(key, value, false);
}

void SetGameState(const TSharedString& key, const TSharedString& value)
{
    if (TGameState* state = TGameState::Get())
        state->SetState(key, value);
}

// The name has to stand between the begin and the end of the same status, so the three writes
// belong together in this order.
void WriteMetric(const char* status, const TSharedString& name)
{
    SetGameState("begin-status", status);
    SetGameState("add-value", name);
    SetGameState("end-status", status);
}

TSharedString StringText(const TSharedString& label, const TSharedString& a1 = TSharedString(),
                         const TSharedString& a2 = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // Without a string table the label itself comes back, so a dialog still has some text.
    return strings ? strings->GetString(label, a1, a2) : label;
}

// The ok dialog with a body text, as one statement.
TSharedString OkDialogStatement(const TSharedString& body)
{
    // The body is pasted into Lua source, where a raw quote would end the literal early, hence
    // LuaQuote. Callers put "#" before text that is already looked up and pass a bare label
    // without it.
    return TSharedString("DisplayDialog{\t'scripts/ok.lua',\t\tbody=") + LuaQuote(body) + ",\t\ttitle=''\t};";
}

void DevLog(const TSharedString& text)
{
    if (TUserSettings::IsCheatMode())
        LogMessage(text);
}
} // namespace

TQuestManager::TQuestManager(std::shared_ptr<TQuestNeighbours> neighbours)
    : m_neighbours(neighbours ? std::move(neighbours) : std::make_shared<TQuestNeighbours>())
{
    // The globals bound here point at this object, so the destructor has to release them again.
    RegisterLuaApi();
    TUserSettings* settings = TUserSettings::Get();
    TSharedString last;
    if (settings)
        last = settings->GetStringPreference(questkeys::kLastCompleted, "");
    // Publishes an empty name when there are no settings or no quest was ever completed, which
    // replaces the value of a user played before.
    SetGameState("LastCompleteQuest", last);
}

TQuestManager::~TQuestManager()
{
    ReleaseLuaBindings(this);
    // The scripts hold a reference to this manager, so they are destroyed here, while its other
    // members still exist.
    m_active.clear();
}

TSharedString TQuestManager::QuestPath(const TSharedString& name)
{
    return TSharedString("quests/") + name + ".lua";
}

bool TQuestManager::Load(int& units)
{
    // Everything is read within this one call, so it is reported as a single unit.
    units = 1;
    LoadQuests();
    return true;
}

void TQuestManager::PlaceMedal(const TQuestRecord& record, int number)
{
    // Medal numbers count from 1 and the list from 0. Blank entries fill gaps: number 3 on an
    // empty list adds two blanks and lands at index 2. Since the entry is appended, numbers must
    // come in rising order for the index to match.
    while (static_cast<int>(m_medals.size()) < number - 1)
        m_medals.emplace_back();
    TQuestRecord entry;
    entry.path = record.path;
    entry.name = record.name;
    entry.medalIndex = number - 1;
    m_medals.push_back(entry);
}

void TQuestManager::LoadQuests()
{
    TXmlSpreadsheet book("quests/quests.xml");
    book.SelectSheet(book.GetSheetName(0));
    // m_active is not cleared here. Whoever reloads must come with no running quests, or an
    // unfinished one would be read as incomplete and started a second time.
    m_incomplete.clear();
    m_order.clear();
    m_medals.clear();
    m_completed.clear();
    std::set<TSharedString> accepted;
    // NextRow starts below the header row.
    while (book.NextRow())
    {
        book.NextCell();
        const TSharedString name = book.GetCell("");
        if (name.IsEmpty())
            continue;
        const TSharedString path = QuestPath(name);
        if (!FileExists(path))
        {
            DevLog(
                FormatString("ERROR: Quest %s mentioned in quests.xml does not exist. Skipping it.", path));
            continue;
        }
        // Holds the quests accepted so far in file order, completed ones included, so a
        // prerequisite must stand in an earlier row. The quest's own path goes in before its
        // prerequisites are read, so one that names itself passes that test and is caught by the
        // check after it.
        accepted.insert(path);
        m_order.push_back(name);
        TQuestRecord record;
        record.path = path;
        record.name = name;
        book.NextCell();
        const TSharedString medal = book.GetCell("");
        // A completed quest gets no record in m_incomplete and its prerequisites are not read, but
        // its medal is still placed so that later medals keep their index.
        if (GetPref(FormatString(questkeys::kComplete, name), 0) == 1)
        {
            m_completed.insert(name);
            if (medal.NotEmpty())
                PlaceMedal(record, medal.ToInt());
            continue;
        }
        // Medal number 4 becomes index 3; -1 marks a quest without a medal.
        record.medalIndex = medal.NotEmpty() ? medal.ToInt() - 1 : -1;
        if (medal.NotEmpty())
            PlaceMedal(record, medal.ToInt());
        while (book.NextCell())
        {
            const TSharedString cell = book.GetCell("");
            if (cell.IsEmpty())
                continue;
            // A prerequisite that fails a check below is dropped, not the quest, which then
            // unlocks by the remaining ones.
            const TSharedString prereqPath = QuestPath(cell);
            if (!FileExists(prereqPath))
                DevLog(FormatString(
                    "ERROR: Prereq quest %s mentioned for quest %s does not exist. Skipping the prereq.",
                    prereqPath, path));
            else if (!accepted.count(prereqPath))
                DevLog(FormatString(
                    "ERROR: Quest %s uses prereq %s, but that quest is not completed first. Quests "
                    "must be ordered in quests.xml in order of competion. Skipping the prereq.",
                    path, prereqPath));
            else if (prereqPath == path)
                DevLog(FormatString("ERROR: Quest %s lists itself as a pre-req. Skipping the prereq.", path));
            else
                record.prerequisites.push_back(cell);
        }
        m_incomplete.push_back(record);
    }
    SetTasksCompletedStat();
    // Runs after the whole list is read, because the walk needs the records and the other medals,
    // and before UpdateQuests, which takes unlocked quests out of m_incomplete.
    for (TQuestRecord& medal : m_medals)
    {
        std::set<TSharedString> found;
        if (medal.name.NotEmpty())
            CollectMedalPrerequisites(medal.name, found);
        medal.prerequisites.assign(found.begin(), found.end());
    }
    // Silent: unlocked quests are created without being activated; the first Update does that.
    UpdateQuests(true, true);
}

void TQuestManager::CollectMedalPrerequisites(const TSharedString& name, std::set<TSharedString>& found) const
{
    auto record = std::find_if(m_incomplete.begin(), m_incomplete.end(),
                               [&](const TQuestRecord& r) { return r.name == name; });
    // Completed quests have no record, so the walk ends at them: they are counted themselves, but
    // not what they required.
    if (record == m_incomplete.end())
        return;
    for (const TSharedString& prerequisite : record->prerequisites)
    {
        const bool isMedal = std::any_of(m_medals.begin(), m_medals.end(),
                                         [&](const TQuestRecord& m) { return m.name == prerequisite; });
        // Stops at quests with a medal of their own, so each medal covers just its own stretch. If
        // C needs B and B needs A, C collects both; if B has a medal, C collects neither.
        if (isMedal || found.count(prerequisite))
            continue;
        // Inserted before descending, so a quest reached by two paths is walked once.
        found.insert(prerequisite);
        CollectMedalPrerequisites(prerequisite, found);
    }
}

float TQuestManager::GetProgressMedalFraction(int i) const
{
    if (i < 0 || i >= GetNumProgressMedals())
        return 1.0f;
    const TQuestRecord& entry = m_medals[static_cast<size_t>(i)];
    int count = IsQuestComplete(entry.name) ? 1 : 0;
    // The medal's own quest counts too: with three prerequisites, two of them complete, and the
    // quest itself open, the result is 2 / 4 = 0.5.
    int total = 1;
    for (const TSharedString& name : entry.prerequisites)
    {
        ++total;
        count += IsQuestComplete(name) ? 1 : 0;
    }
    return static_cast<float>(count) / static_cast<float>(total);
}

int TQuestManager::FindProgressMedalIndex(const TSharedString& path) const
{
    // Blank entries that only fill gaps have no path and are passed over.
    for (size_t i = 0; i < m_medals.size(); ++i)
        if (m_medals[i].path.NotEmpty() && m_medals[i].path == path)
            return static_cast<int>(i);
    return -1;
}

void TQuestManager::Update(int dtMs)
{
    // Ticking may resume scripts that end or fail; the list itself changes only below.
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        // Called on every tick, so Activate must bear repeated calls; for quests that were started
        // silently this is the first one.
        m_active[i]->Activate();
        m_active[i]->Tick(dtMs);
    }
    // Outside cheat mode a failed quest stays in m_active, where UpdateQuests leaves it alone. In
    // cheat mode one failed quest is reported and dropped per call.
    if (!TUserSettings::IsCheatMode())
        return;
    auto failed = std::find_if(m_active.begin(), m_active.end(),
                               [](const std::unique_ptr<TQuestScript>& q) { return q->HasFailed(); });
    if (failed == m_active.end())
        return;
    const TSharedString text = StringText("quest_error", (*failed)->GetName(), (*failed)->GetErrorText());
    DoWindowScriptString(OkDialogStatement(TSharedString("#") + text));
    // Moved out first, so the script is destroyed after the list is whole again, in case its
    // destructor leads back to the manager.
    std::unique_ptr<TQuestScript> dropped = std::move(*failed);
    m_active.erase(failed);
}

void TQuestManager::UpdateQuests(bool silent, bool force)
{
    TRewardScene* scene = m_neighbours->GetRewardScene();
    for (size_t i = 0; i < m_active.size();)
    {
        TQuestScript* quest = m_active[i].get();
        // While the reward window is showing no quest is ended; finished ones wait for a later
        // call.
        if ((scene && scene->IsShowing()) || quest->HasFailed() || !quest->IsFinished())
        {
            ++i;
            continue;
        }
        EndQuest(quest->GetName());
        std::unique_ptr<TQuestScript> ended = std::move(m_active[i]);
        // The next quest slides into this index, so i is not advanced.
        m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
        ended.reset();
        // A completion may unlock other quests, so the pass below must run even if the caller did
        // not ask for it.
        force = true;
        if (TUserSettings* settings = TUserSettings::Get())
            settings->CommitQueuedSaves();
    }
    if (force)
    {
        for (size_t i = 0; i < m_incomplete.size();)
        {
            const TQuestRecord& record = m_incomplete[i];
            const bool unlocked = std::all_of(record.prerequisites.begin(), record.prerequisites.end(),
                                              [&](const TSharedString& p) { return IsQuestComplete(p); });
            if (!unlocked)
            {
                ++i;
                continue;
            }
            // A copy, because record refers into m_incomplete and would dangle after the erase.
            const TQuestRecord taken = record;
            m_incomplete.erase(m_incomplete.begin() + static_cast<std::ptrdiff_t>(i));
            auto quest = std::make_unique<TQuestScript>(*this, taken.path, taken.medalIndex, false, false);
            TQuestScript* started = quest.get();
            m_active.push_back(std::move(quest));
            // Activated once it is in m_active, so that a lookup by name made during activation
            // finds it.
            if (!silent)
                started->Activate();
        }
        m_neighbours->NotifyInventoryUpdate();
    }
    if (m_active.empty() && m_testRun)
    {
        m_neighbours->QueueScript(OkDialogStatement("quest_cheat_done"));
        // Cleared before LoadQuests, which calls this method again; with the flag still set and no
        // active quest the two would call each other without end.
        m_testRun = false;
        // Rebuilds the lists from the preferences, since ReplayQuest may have emptied
        // m_incomplete.
        LoadQuests();
    }
    if (!silent && force)
        DoWindowScriptString("CheckForMedal(kMedal_DetailOriented);");
    PublishActiveQuestList();
}

void TQuestManager::StartQuest(TQuestScript* quest)
{
    // The start is counted and measured only when the ticker reports the quest as added; the
    // inventory is told either way.
    if (m_neighbours->AddToTicker(quest, true))
    {
        SetGameState("++QuestsStarted", "");
        WriteMetric("QuestStart", quest->GetName());
    }
    m_neighbours->NotifyInventoryUpdate();
}

void TQuestManager::EndQuest(const TSharedString& name)
{
    SetGameState("++QuestsCompleted", "");
    SetGameState("++SessionQuestsCompleted", "");
    SetGameState("LastCompleteQuest", name);
    WriteMetric("QuestEnd", name);
    SetPref(FormatString(questkeys::kComplete, name), 1);
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetStringPreference(questkeys::kLastCompleted, name, false);
    m_completed.insert(name);
    for (size_t i = 0; i < m_medals.size(); ++i)
        if (m_medals[i].name == name)
        {
            // Medal numbers count from 1, so index 2 awards medal 3.
            AwardProgressMedal(static_cast<int>(i) + 1, true);
            break;
        }
    SetTasksCompletedStat();
}

void TQuestManager::AwardProgressMedal(int n, bool notify)
{
    SetPref(FormatString(questkeys::kProgressMedal, n), 1);
    if (notify)
        DoWindowScriptString(FormatString("OnProgressMedal(%d);", n));
}

void TQuestManager::SetTasksCompletedStat()
{
    SetPlayerStat(kStatTasksCompleted, GetCompletedCount());
}

void TQuestManager::PublishActiveQuestList()
{
    TSharedString names;
    // Lists only quests that have spoken, with a space between names; ShowActiveQuests lists all
    // running ones.
    for (const auto& quest : m_active)
        if (quest->HasSpoken())
            names = names.IsEmpty() ? quest->GetName() : names + " " + quest->GetName();
    SetGameState("ActiveQuestList", names);
}

void TQuestManager::ReannounceTicker()
{
    bool ticker = false;
    // AddToTicker stands to the left of the or, so it is called for each delivery quest even after
    // one has returned true.
    for (const auto& quest : m_active)
        if (quest->HasDeliveries())
            ticker = m_neighbours->AddToTicker(quest.get(), false) || ticker;
    m_neighbours->CheckTickerItems();
    (void)ticker;
}

bool TQuestManager::IsBusy() const
{
    return std::any_of(m_active.begin(), m_active.end(),
                       [](const std::unique_ptr<TQuestScript>& q) { return q->IsBusy(); });
}

TQuestScript* TQuestManager::FindActiveQuest(const TSharedString& name) const
{
    for (const auto& quest : m_active)
        if (quest->GetName() == name)
            return quest.get();
    return nullptr;
}

bool TQuestManager::IsQuestActive(const TSharedString& name) const
{
    return FindActiveQuest(name) != nullptr;
}

void TQuestManager::GetDeliveryQuests(std::vector<TQuestScript*>& quests) const
{
    // Appends without clearing the caller's list. The pointers stay owned by m_active and are good
    // only until the quest is removed.
    for (const auto& quest : m_active)
        if (quest->HasDeliveries())
            quests.push_back(quest.get());
}

bool TQuestManager::ChooseCharmLoot(int level, TSharedString& item, int& count, int& happinessCost)
{
    // The first quest in list order that yields loot wins; the rules of those after it are not
    // consulted.
    for (const auto& quest : m_active)
        if (quest->ChooseLoot(quest->GetCharmLootRules(), level, item, count, happinessCost))
            return true;
    return false;
}

bool TQuestManager::ChooseLumpLoot(int level, TSharedString& item, int& count, int& happinessCost)
{
    for (const auto& quest : m_active)
        if (quest->ChooseLoot(quest->GetLumpLootRules(), level, item, count, happinessCost))
            return true;
    return false;
}

void TQuestManager::RegisterFXFunctions()
{
    for (const auto& quest : m_active)
        quest->RegisterFXFunctions();
}

int TQuestManager::NumIncompleteQuests()
{
    return static_cast<int>(m_incomplete.size() + m_active.size());
}

int TQuestManager::NumCompleteQuests()
{
    return GetCompletedCount();
}

std::unique_ptr<TQuestScript> TQuestManager::TakeActive(const TSharedString& name)
{
    for (auto it = m_active.begin(); it != m_active.end(); ++it)
        if ((*it)->GetName() == name)
        {
            // Ownership passes to the caller, so the script is destroyed when the caller lets go
            // of it; null means that the quest is not running.
            std::unique_ptr<TQuestScript> quest = std::move(*it);
            m_active.erase(it);
            return quest;
        }
    return nullptr;
}

void TQuestManager::ShowActiveQuests()
{
    TSharedString names;
    for (const auto& quest : m_active)
        names = names.IsEmpty() ? quest->GetName() : names + ", " + quest->GetName();
    m_neighbours->QueueScript(
        OkDialogStatement(TSharedString("#") + StringText("activequests_cheat", names)));
}

void TQuestManager::ResetQuests()
{
    m_active.clear();
    // The names come from m_completed, so it is cleared after this loop, and LoadQuests reads the
    // preferences, so they must be 0 before it runs.
    for (const TSharedString& name : m_completed)
        SetPref(FormatString(questkeys::kComplete, name), 0);
    m_completed.clear();
    LoadQuests();
}

void TQuestManager::ForceComplete(const TSharedString& name, const TSharedString& path)
{
    std::unique_ptr<TQuestScript> quest = TakeActive(name);
    // A quest that is not running gets a temporary script, so that ForceStep has something to work
    // on.
    if (!quest)
        quest = std::make_unique<TQuestScript>(*this, path, FindProgressMedalIndex(path), false, true);
    quest->ForceStep();
    EndQuest(name);
    quest.reset();
    // Without this, UpdateQuests would start the quest again although it is complete.
    m_incomplete.erase(std::remove_if(m_incomplete.begin(), m_incomplete.end(),
                                      [&](const TQuestRecord& r) { return r.path == path; }),
                       m_incomplete.end());
}

void TQuestManager::ReplayQuest(const TSharedString& path, bool clearAll)
{
    // Makes UpdateQuests show the closing dialog and reload the list once no quest is active.
    // Without clearAll the other running quests have to end first as well.
    m_testRun = true;
    if (clearAll)
    {
        m_active.clear();
        m_incomplete.clear();
    }
    m_active.push_back(
        std::make_unique<TQuestScript>(*this, path, FindProgressMedalIndex(path), true, false));
}

void TQuestManager::CompleteUpTo(const TSharedString& name, const TSharedString& path, bool start)
{
    for (;;)
    {
        // Looked up anew on each round, because completing a prerequisite erases from m_incomplete
        // and invalidates iterators. If C needs B and B needs A, starting C completes A, then B,
        // and then creates C.
        auto record = std::find_if(m_incomplete.begin(), m_incomplete.end(),
                                   [&](const TQuestRecord& r) { return r.path == path; });
        // A quest that is running or complete has no record, so nothing is done for it.
        if (record == m_incomplete.end())
            return;
        auto open = std::find_if(record->prerequisites.begin(), record->prerequisites.end(),
                                 [&](const TSharedString& p) { return !IsQuestComplete(p); });
        if (open == record->prerequisites.end())
            break;
        // A copy, because the record that holds the string may move while the recursion erases
        // others.
        const TSharedString prerequisite = *open;
        CompleteUpTo(prerequisite, QuestPath(prerequisite), false);
        if (!IsQuestComplete(prerequisite))
            return; // it could not be completed: stop rather than loop
    }
    if (!start)
    {
        ForceComplete(name, path);
        return;
    }
    // Needs no check for the end: the loop is left by break only after the record was found, and
    // the list has not changed since.
    auto record = std::find_if(m_incomplete.begin(), m_incomplete.end(),
                               [&](const TQuestRecord& r) { return r.path == path; });
    const int medal = record->medalIndex;
    m_incomplete.erase(record);
    m_active.push_back(std::make_unique<TQuestScript>(*this, path, medal, false, false));
}

void TQuestManager::JumpToQuest(const TSharedString& name, bool completeEarlier)
{
    m_jumping = true;
    const TSharedString path = QuestPath(name);
    TakeActive(name).reset();
    if (completeEarlier)
    {
        // A copy, so the loop and its references do not depend on m_order staying unchanged while
        // scripts run.
        const std::vector<TSharedString> order = m_order;
        for (const TSharedString& earlier : order)
        {
            if (earlier == name)
                break;
            if (!IsQuestComplete(earlier))
                ForceComplete(earlier, QuestPath(earlier));
        }
    }
    // A completed quest has no record for CompleteUpTo to start from, so its script is created
    // directly, in the same form as in ReplayQuest.
    if (IsQuestComplete(name))
        m_active.push_back(
            std::make_unique<TQuestScript>(*this, path, FindProgressMedalIndex(path), true, false));
    else
        CompleteUpTo(name, path, true);
    m_jumping = false;
    // Raised for the one UpdateQuests call only, so other speeches are not affected by it.
    m_saveSpeech = true;
    UpdateQuests(false, true);
    m_saveSpeech = false;
}

bool TQuestManager::CompleteActiveQuest(const TSharedString& name)
{
    // Only a running quest can be completed this way; otherwise nothing changes and the result is
    // false.
    std::unique_ptr<TQuestScript> quest = TakeActive(name);
    if (!quest)
        return false;
    quest->ForceStep();
    // The script is gone before EndQuest uses name, so callers must not pass a reference to a
    // string that the script owns.
    quest.reset();
    EndQuest(name);
    UpdateQuests(false, true);
    return true;
}
