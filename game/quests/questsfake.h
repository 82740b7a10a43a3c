// Stand-in (fake) of the quests' services the shell calls (tutorial manager, ticker, tracker, reward windows), until the quests land.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "quests/questmanager.h"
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
    // The preference "tutorial_%s" is set.
    bool IsDone(const TS50::TSharedString& name) const;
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
