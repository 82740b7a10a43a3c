// Stand-in (fake) of the quests' services the shell calls (quest and tutorial managers, ticker, tracker, reward windows), until the quests land.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "quests/tutorialhooks.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

namespace TS34
{
class TXmlNode;
}
class TFXManager;
class TQuestTicker;
class TWorld;

// The quest manager: the progress-medal table, the completed and the active quests. The fake's table is the
// sample village's: three medals of a few chores each, the first chore ("welcome") already done.
class TQuestManager : public ILoadingStep
{
public:
    TQuestManager();

    // The level's loading step (one unit), its update and quest changes; busy is a test switch.
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs) { (void)dtMs, ++m_updates; }
    void UpdateQuests(bool silent, bool force) { (void)silent, (void)force, ++m_questUpdates; }
    bool IsBusy() const { return m_busy; }
    // Whether an active quest names the loot of a lump level; the stand-in's quests name none.
    bool GetLumpLootOverride(int level, TS50::TSharedString& name, int& count, int& extra) const
    {
        (void)level, (void)name, (void)count, (void)extra;
        return false;
    }
    void SetBusy(bool busy) { m_busy = busy; }
    // Announces every active quest on the ticker again.
    void AnnounceQuests(TQuestTicker* ticker) { (void)ticker; }
    // Has the effects manager register its functions in every active quest's state.
    void RegisterEffects(TFXManager* fx) { (void)fx; }
    int GetUpdateCount() const { return m_updates; }
    int GetUpdateQuestsCount() const { return m_questUpdates; }

    int GetNumProgressMedals() const { return static_cast<int>(m_medals.size()); }
    // The share of the medal's quests that are complete; 1.0 at or past the end of the table.
    float GetProgressMedalFraction(int index) const;
    int GetCompletedCount() const { return static_cast<int>(m_completed.size()); }
    // Stores "progress_medal_%d" = 1; announcing runs "OnProgressMedal(%d);".
    void AwardProgressMedal(int index, bool announce);

    // With all, first completes every listed quest before it; then starts the quest again.
    void GotoQuest(const TS50::TSharedString& name, bool all);
    // False, and nothing changes, when no such quest is active.
    bool CompleteQuest(const TS50::TSharedString& name);
    void ForceStartQuest(const TS50::TSharedString& name, bool clear);
    void ResetQuests();
    // Queues a dialog listing the active quests for the end of the world's next update.
    void ShowActiveQuests();

    bool IsComplete(const TS50::TSharedString& name) const { return m_completed.count(name) != 0; }
    bool IsActive(const TS50::TSharedString& name) const;
    const std::vector<TS50::TSharedString>& GetActiveQuests() const { return m_active; }
    // Test hooks of the fake: the table (the quest names of each medal) and a completed quest.
    void SetProgressMedals(const std::vector<std::vector<TS50::TSharedString>>& medals);
    void MarkComplete(const TS50::TSharedString& name) { m_completed.insert(name); }

private:
    std::vector<std::vector<TS50::TSharedString>> m_medals;
    std::set<TS50::TSharedString> m_completed;
    std::vector<TS50::TSharedString> m_active;
    bool m_busy = false;
    int m_updates = 0;
    int m_questUpdates = 0;
};

// The tutorial manager: its hooks, and only whether a tutorial runs, whether it is enabled and how often it
// restarted.
class TTutorialManager : public TTutorialHooks
{
public:
    // Starts the tutorial script when there is one.
    explicit TTutorialManager(const TS34::TXmlNode* textSettings = nullptr);
    void Update(unsigned dtMs) { (void)dtMs; }
    void Draw(const TS50::TDrawParams& view) { (void)view; }
    // The tutorial that runs; empty when none.
    const TS50::TSharedString& GetCurrentTutorial() const { return m_current; }
    void SetCurrentTutorial(const TS50::TSharedString& name) { m_current = name; }
    bool IsRunning() const { return m_enabled && m_running; }
    // Runs "scripts/tutorial.lua" in the window script; false when it did not run.
    bool Restart();
    void SetEnabled(bool enabled);
    void ResetAll();

    bool IsEnabled() const { return m_enabled; }
    int GetRestartCount() const { return m_restarts; }
    int GetResetCount() const { return m_resets; }
    // Test hook of the fake.
    void SetRunning(bool running) { m_running = running; }

private:
    bool m_enabled = true;
    bool m_running = false;
    int m_restarts = 0;
    int m_resets = 0;
    TS50::TSharedString m_current;
};

// The quest ticker: its update times and rotates its panels; the fake counts the updates.
class TQuestTicker : public TPlainWindow<TQuestTicker>
{
public:
    static constexpr const char* kClassName = "TQuestTicker";
    void Update(TWorld* world, unsigned dtMs) { (void)world, (void)dtMs, ++m_updates; }
    int GetUpdateCount() const { return m_updates; }

private:
    int m_updates = 0;
};
DECLARE_PLAIN_WINDOW(TRewardWindow);
DECLARE_PLAIN_WINDOW(TRewardWindowTray);

// The quest tracker window; the fake remembers the quest selected last.
class TQuestTracker : public TPlainWindow<TQuestTracker>
{
public:
    static constexpr const char* kClassName = "TQuestTracker";
    void SelectQuest(const TS50::TSharedString& name) { m_selected = name; }
    const TS50::TSharedString& GetSelectedQuest() const { return m_selected; }

private:
    TS50::TSharedString m_selected;
};
