// Stand-in (fake) of the quests' services the shell calls (quest and tutorial managers, ticker, tracker, reward windows), until the quests land.
#pragma once

#include "core/base/sharedstring.h"
#include "quests/tutorialhooks.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

// The quest manager: the progress-medal table, the completed and the active quests. The fake's table is the
// sample village's: three medals of a few chores each, the first chore ("welcome") already done.
class TQuestManager
{
public:
    TQuestManager();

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
};

// The tutorial manager: its hooks, and only whether a tutorial runs, whether it is enabled and how often it
// restarted.
class TTutorialManager : public TTutorialHooks
{
public:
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
};

DECLARE_PLAIN_WINDOW(TQuestTicker);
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
