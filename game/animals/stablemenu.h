// The stable menu: one slot per animal other than the current pet, the free nests, buying nests and swapping
// pets.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"

#include <vector>

class TAnimalStats;
struct TSlotScroll;

// Window type "StableMenu". The script's "MakeStableSlots(animals, freeNests)", run in "stableslotscroller",
// makes the slots "slot%d" (each with "species", "stablesloticon", "dig", "climb", "happy" and "incubating"
// holding "meter" and "metertime") and the free nests; "stableslotpane" is the visible part of the column,
// "stableslotscrollwindow" holds the slider "stableslotscrollbar", and "buynest" with "nestamount" offers the
// next nest. Slot k shows stable index k below the current pet's index and k + 1 from it on. The Lua globals
// reach the menu built last.
class TStableMenu : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TStableMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TStableMenu>(window); }

    TStableMenu();
    ~TStableMenu() override;

    const char* GetClassName() const override { return "TStableMenu"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    // Keeps the incubation meters moving.
    bool OnTimer() override;

    // Lists the stable again and remakes the slots.
    void Refresh();
    // The stable index a slot shows.
    int SlotToIndex(int slot) const;

    void DoStableChoice(int slot);
    void AdjustStableScroll(int pixels);
    void DismissAnimal(int slot);
    // Pays for the next nest of the zone's price list; false when the money is short or the list has no more.
    bool BuyNest();
    int ChoiceNumToPetNum(int slot) { return SlotToIndex(slot); }
    void OpenStableProfile();
    void CloseStableProfile();

    const std::vector<TAnimalStats*>& GetAnimals() const { return m_animals; }
    int GetSlotCount() const { return m_slotCount; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    TSlotScroll Scroll();
    void FillSlot(TS50::TWindow* slot, const TAnimalStats& record);
    void UpdateMeters();
    // Whether the stable still holds the record: the list is the stable's and may have changed behind the
    // menu.
    static bool IsInStable(const TAnimalStats* record);

    int m_slotCount = 0;
    // The stable's records, not owned.
    std::vector<TAnimalStats*> m_animals;
};
