// The quest ticker: the game screen's strip that shows, one delivery quest at a time, what is still to be
// brought.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/inventory.h"

#include <set>
#include <vector>

class TQuestScript;

// Window type "QuestTicker", taken by the world as its ticker when it is named "questticker". Two panels
// "qtpanel0" and "qtpanel1" each hold icon slots "qticon%d" (with "qtitem", "qtamount", "qticonbutton",
// "qtcheckmark") and the texts "quest_ticker_who_wants" and "quest_ticker_return"; the arrows
// "quest_ticker_left" and "quest_ticker_right" show with two quests or more. With two or more quests it holds
// one for style "cycle" seconds and slides the next one in over "scroll" seconds. The Lua functions
// "AdvanceQuestTicker", "QuestTickerIconPressed" and "SetTickerToNPCQuest" reach the ticker built last.
class TQuestTicker : public TS50::TWindow, public IInventoryUpdate
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TQuestTicker();
    ~TQuestTicker() override;

    const char* GetClassName() const override { return "TQuestTicker"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void OnInventoryUpdate() override;

    void AddQuest(TQuestScript* quest, bool select);
    void RemoveQuest(TQuestScript* quest);
    void Clear();
    void SelectQuest(const TS50::TSharedString& name);
    void SelectNPC(const TS50::TSharedString& npc);
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    void CheckItemsObtained(bool notify);
    void Tick(int dtMs);
    void Advance(int direction);
    TS50::TSharedString GetIconItem(int panel, int index);

    const std::vector<TQuestScript*>& GetQuests() const { return m_quests; }
    TQuestScript* GetCurrentQuest() const { return m_current; }
    TQuestScript* GetPreviousQuest() const { return m_previous; }
    const std::set<TS50::TSharedString>& GetObtained() const { return m_obtained; }
    int GetIconCount() const { return m_iconCount; }
    int GetScrollTime() const { return m_scrollTime; }
    int GetHoldTime() const { return m_holdTime; }
    int GetHoldTimer() const { return m_holdTimer; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void ResetScroll();
    void FillPanel(TQuestScript* quest, int panel);
    TQuestScript* NextQuest(TQuestScript* quest, int direction) const;
    void UpdateArrows();
    TS50::TWindow* Panel(int panel);

    int m_iconCount = 0;
    std::vector<TQuestScript*> m_quests;
    std::vector<TS50::TSharedString> m_panelItems[2];
    TQuestScript* m_current = nullptr;
    TQuestScript* m_previous = nullptr;
    int m_scrollTime = 1;
    int m_holdTime = 1;
    int m_scrollTimer = 0;
    int m_holdTimer = 0;
    std::set<TS50::TSharedString> m_obtained;
    bool m_locked = false;
};
