// The quest manager: the quest list of quests/quests.xml, unlocking, the active quests, completion and
// medals.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "quests/questneighbours.h"

#include <memory>
#include <set>
#include <vector>

// Holds the quest list and each quest's standing. Records start in the incomplete list, running
// quests live as scripts owned by the active list, and finished ones are remembered by name in a
// set that the completion queries read. Load ties the manager into the loading sequence, while
// scripts and callers reach the surrounding world through the one shared neighbours object. The
// window script reads the quest counts through globals bound to this object.
class TQuestScript;

struct TQuestRecord
{
    TS50::TSharedString path;
    TS50::TSharedString name;
    // Stays -1 unless assigned, so test it before using it as an index.
    int medalIndex = -1;
    std::vector<TS50::TSharedString> prerequisites;
};

class TQuestManager : public ILoadingStep
{
public:
    // Registers "NumIncompleteQuests" and "NumCompleteQuests" in the window script. Without neighbours the
    // quests run in an empty level.
    explicit TQuestManager(std::shared_ptr<TQuestNeighbours> neighbours = nullptr);
    // Defined out of line because TQuestScript is only forward-declared here, and destroying the
    // active list needs the complete type.
    ~TQuestManager() override;
    // The script globals are bound to this object's address, so it must stay put; deleting the
    // copies also suppresses the implicit moves.
    TQuestManager(const TQuestManager&) = delete;
    TQuestManager& operator=(const TQuestManager&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void LoadQuests();

    void Update(int dtMs);
    void UpdateQuests(bool silent, bool force);
    void StartQuest(TQuestScript* quest);
    void EndQuest(const TS50::TSharedString& name);
    void AwardProgressMedal(int n, bool notify);
    void PublishActiveQuestList();
    void ReannounceTicker();

    bool IsBusy() const;
    bool IsQuestComplete(const TS50::TSharedString& name) const { return m_completed.count(name) != 0; }
    bool IsQuestActive(const TS50::TSharedString& name) const;
    void GetDeliveryQuests(std::vector<TQuestScript*>& quests) const;
    int GetNumProgressMedals() const { return static_cast<int>(m_medals.size()); }
    float GetProgressMedalFraction(int i) const;
    int FindProgressMedalIndex(const TS50::TSharedString& path) const;
    bool ChooseCharmLoot(int level, TS50::TSharedString& item, int& count, int& happinessCost);
    bool ChooseLumpLoot(int level, TS50::TSharedString& item, int& count, int& happinessCost);
    void RegisterFXFunctions();

    // Developer operations.
    void ShowActiveQuests();
    void ResetQuests();
    void ForceComplete(const TS50::TSharedString& name, const TS50::TSharedString& path);
    void ReplayQuest(const TS50::TSharedString& path, bool clearAll);
    void CompleteUpTo(const TS50::TSharedString& name, const TS50::TSharedString& path, bool start);
    void JumpToQuest(const TS50::TSharedString& name, bool completeEarlier);
    bool CompleteActiveQuest(const TS50::TSharedString& name);

    bool IsJumping() const { return m_jumping; }
    bool IsSavingSpeech() const { return m_saveSpeech; }
    // Dereferences without a check, so m_neighbours must be set even when the constructor was
    // given null.
    TQuestNeighbours& GetNeighbours() { return *m_neighbours; }
    // The list getters return references to the live containers, not snapshots; copy one before
    // running code that may change it.
    const std::vector<TS50::TSharedString>& GetQuestOrder() const { return m_order; }
    const std::vector<TQuestRecord>& GetIncompleteQuests() const { return m_incomplete; }
    const std::vector<std::unique_ptr<TQuestScript>>& GetActiveQuests() const { return m_active; }
    // The pointer is borrowed: the active list owns the script, so don't delete it or keep it past
    // the quest's end.
    TQuestScript* FindActiveQuest(const TS50::TSharedString& name) const;
    const std::set<TS50::TSharedString>& GetCompletedQuests() const { return m_completed; }
    int GetCompletedCount() const { return static_cast<int>(m_completed.size()); }
    const std::vector<TQuestRecord>& GetProgressMedals() const { return m_medals; }

    static TS50::TSharedString QuestPath(const TS50::TSharedString& name);

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    // Called from Lua through RegisterLuaApi, so a changed signature must still suit the binding
    // there.
    int NumIncompleteQuests();
    int NumCompleteQuests();
    void PlaceMedal(const TQuestRecord& record, int number);
    void CollectMedalPrerequisites(const TS50::TSharedString& name,
                                   std::set<TS50::TSharedString>& found) const;
    void SetTasksCompletedStat();
    // Ownership passes to the caller; dropping the result destroys the script.
    std::unique_ptr<TQuestScript> TakeActive(const TS50::TSharedString& name);

    std::shared_ptr<TQuestNeighbours> m_neighbours;
    std::vector<TS50::TSharedString> m_order;
    std::vector<TQuestRecord> m_incomplete;
    std::vector<std::unique_ptr<TQuestScript>> m_active;
    bool m_testRun = false;
    bool m_jumping = false;
    bool m_saveSpeech = false;
    // A set, so completing the same quest twice counts once.
    std::set<TS50::TSharedString> m_completed;
    std::vector<TQuestRecord> m_medals;
};
