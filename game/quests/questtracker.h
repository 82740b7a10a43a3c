// The quest tracker: the floating list of active delivery quests and the details of the one selected.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/inventory.h"

#include <vector>

class TQuestScript;
struct TSlotScroll;

// Window type "QuestTracker", made by "scripts/questtracker.lua". Its script's "MakeQuestTrackerSlots(n)"
// builds the slots "slot%d" inside "slotscroller" (each with "button", "npcicon", "npctext", "questtext",
// "questdone"); "results" shows the selected quest's title, deliveries ("delivery%d", "deliverytext%d",
// "deliverydonetext%d", "deliverydonehighlight%d"), delivery NPC and rewards ("reward%d"). Every inventory
// change rebuilds it, keeping the selected quest. Lua: "DoChoice", "AdjustQuestTrackerScroll", "SelectQuest".
class TQuestTracker : public TS50::TWindow, public IInventoryUpdate
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TQuestTracker();
    ~TQuestTracker() override;

    const char* GetClassName() const override { return "TQuestTracker"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    void OnInventoryUpdate() override;

    void Rebuild();
    void ShowQuest(int index);
    void AdjustScroll(int delta);
    void SelectQuest(const TS50::TSharedString& name);

    int GetSelected() const { return m_selected; }
    int GetSlotCount() const { return m_slotCount; }
    const std::vector<TQuestScript*>& GetQuests() const { return m_quests; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    TSlotScroll Scroll();
    void FillSlot(TS50::TWindow* slot, TQuestScript* quest);
    void ShowDeliveries(TS50::TWindow* results, TQuestScript* quest, TS50::TSharedString& deliveryNPC);
    void ShowRewards(TS50::TWindow* results, TQuestScript* quest, const TS50::TSharedString& deliveryNPC);

    int m_slotCount = 0;
    int m_selected = 0;
    std::vector<TQuestScript*> m_quests;
};
