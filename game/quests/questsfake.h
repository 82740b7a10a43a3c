// Stand-in (fake) of the quests' services the shell calls (ticker, tracker, reward windows), until the quests land.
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
