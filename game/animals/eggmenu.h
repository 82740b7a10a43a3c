// The egg menu of the stable: one slot per egg in the bag with its starting levels, each dragged to a nest to
// hatch.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/iconwindow.h"

#include <vector>

struct TSlotScroll;

// One egg of the bag.
struct TEggEntry
{
    TS50::TSharedString name;
    // The packed starting levels.
    int eggLevel = 0;
    int bagSlot = 0;
};

// Window type "EggMenu". The script's "MakeStableEggSlots(n)" builds the slots "eggslot%d" inside
// "eggslotscroller" (each with "species", "dig", "climb", "happy" and the "eggsloticon" egg slot); the menu
// hides itself without eggs. "AdjustEggScroll" reaches the menu built last.
class TEggMenu : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TEggMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TEggMenu>(window); }

    TEggMenu();
    ~TEggMenu() override;

    const char* GetClassName() const override { return "TEggMenu"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;

    // Lists the bag's eggs again; the world calls it after a dragged egg hatched.
    void Rebuild();
    void AdjustEggScroll(int delta);

    const std::vector<TEggEntry>& GetEggs() const { return m_eggs; }
    int GetSlotCount() const { return m_slotCount; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    TSlotScroll Scroll();
    void FillSlot(TS50::TWindow* slot, const TEggEntry& egg);

    std::vector<TEggEntry> m_eggs;
    int m_slotCount = 0;
};

// Window type "EggSlot": the egg's icon; pressing it starts dragging the egg and shows no hover text.
class TEggSlot : public TIconWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    const char* GetClassName() const override { return "TEggSlot"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;

    void SetBagSlot(int slot) { m_bagSlot = slot; }
    int GetBagSlot() const { return m_bagSlot; }

private:
    int m_bagSlot = 0;
};
