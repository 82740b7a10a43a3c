// The inventory windows: the bag or clothing column with its slots, selling to the shop, dragging out, and
// the trash marker.
#pragma once

#include "characters/outfit.h"
#include "core/window/window.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"

// Window type "InventoryWindow": the player's bag, or in clothing mode the owned pieces of one outfit
// slot, as a scrolling column of "slot%d" windows the script's "MakeInvSlots" makes. With the style key
// "buymode" (shop layouts) its slots sell to the open shop menu. Binds "AdjustInventoryScroll",
// "SetInventoryClothingMode", "SetCurClothingSlot" and "InventoryRemove"; the window built last owns them.
class TInventoryWindow : public TS50::TWindow, public IInventoryUpdate
{
public:
    TInventoryWindow();
    ~TInventoryWindow() override;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TInventoryWindow* Cast(TS50::TWindow* window)
    {
        return TS50::WindowCast<TInventoryWindow>(window);
    }
    const char* GetClassName() const override { return "TInventoryWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    // A drag released over the inventory goes back.
    bool OnMouseUp(const TS50::TPoint& point) override;
    void OnInventoryUpdate() override { Rebuild(); }

    void Rebuild();
    // Scrolls until the slot is wholly inside the pane, or as far as the column goes.
    void ScrollToSlot(int index);
    void AdjustInventoryScroll(int delta);
    void SetClothingMode(bool on);
    void SetCurClothingSlot(TS50::TSharedString slotName);
    void InventoryRemove(int ignored);
    // Used by the drop code for a release over a trash window.
    static void RemoveItem(const TItemAmount& item, int bagSlot);
    static void RemoveClothing(int outfitSlot, const TClothingPart& part, int listIndex);

    int GetSlotCount() const { return m_slotCount; }
    bool IsClothingMode() const { return m_clothingMode; }
    bool IsSellMode() const { return m_sellMode; }
    int GetClothingSlot() const { return m_clothingSlot; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void RefreshBag();
    void RefreshClothing();
    void StoreMouse(const TS50::TPoint& point);

    int m_slotCount = 16;
    bool m_clothingMode = false;
    bool m_sellMode = false;
    int m_clothingSlot = kOutfitTop;
};

// Window type "InventorySlot": one bag stack or clothing piece. In buy mode a press sells it to the shop;
// otherwise a press starts dragging it.
class TInventorySlot : public TIconWindow
{
public:
    enum
    {
        kNotHovered = 0,
        kHovered = 1,
        kDragged = 2,
    };

    ~TInventorySlot() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TInventorySlot* Cast(TS50::TWindow* window) { return TS50::WindowCast<TInventorySlot>(window); }
    const char* GetClassName() const override { return "TInventorySlot"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseLeave() override;

    // The digits after the leading non-digits of the window's name.
    int GetSlotNumber() const;
    int GetHoverState() const { return m_hover; }

private:
    void Sell();

    int m_hover = kNotHovered;
};

// Window type "InventoryTrashWindow": a marker over which a released drag is thrown away.
class TInventoryTrashWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TInventoryTrashWindow* Cast(TS50::TWindow* window)
    {
        return TS50::WindowCast<TInventoryTrashWindow>(window);
    }
    const char* GetClassName() const override { return "TInventoryTrashWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
};
