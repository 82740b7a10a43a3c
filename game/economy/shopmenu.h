// The shop menu: what the shop the player stands at offers, buying it, and buying back what was sold this
// visit.
#pragma once

#include "characters/outfit.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/inventory.h"

#include <vector>

class TShop;

// One offer: the shop's own (count -1) or a buy-back entry (count 1 or more sold).
struct TShopStockEntry
{
    int count = -1;
    // Item, recipe or pattern name; for clothing sold back "slot_model_texture".
    TS50::TSharedString name;
    int price = 0;
    TClothingPart part;
    int clothingSlot = kOutfitSlots;
    // A TShopItemKind.
    int kind = 0;
};

// Made by "scripts/shopmenu.lua" (window type "ShopMenu") beside the inventory open in shop mode. It
// rebuilds its stock and every slot after each purchase, sale and money change. The inventory holds plain
// pointers to it, so every path that closes it calls DetachMoneyDisplay first.
class TShopMenu : public TS50::TWindow, public IMoneyUpdate
{
public:
    // Binds "DoChoice", "IsValidChoice" and "AdjustShopScroll" and listens to the money.
    TShopMenu();
    ~TShopMenu() override;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TShopMenu* Cast(TS50::TWindow* window) { return TS50::WindowCast<TShopMenu>(window); }
    const char* GetClassName() const override { return "TShopMenu"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    // The wheel over the offers scrolls them a row at a time.
    bool OnMouseButton(const TS50::TPoint& point, int code) override;
    void OnMoneyUpdate() override { Refresh(); }

    void SetShop(TShop* shop);
    TShop* GetShop() const { return m_shop; }
    // Empty before SetShop.
    TS50::TSharedString GetShopName() const;
    void Refresh();
    // Buys the slot's offer; nothing when IsValidChoice refuses it or the slot shows nothing.
    void DoChoice(int slot);
    // Empty when the slot can be bought, else the label of the reason.
    TS50::TSharedString IsValidChoice(int slot);
    void AdjustShopScroll(int pixels);
    // A sale to the shop, recorded for buy-back unless the shop sells the same at that price.
    void AddBuyback(const TS50::TSharedString& name, int price);
    void AddBuybackClothing(int slot, const TClothingPart& part, int price);
    void DetachMoneyDisplay();
    bool IsPastItems(int slot) const;

    const std::vector<TShopStockEntry>& GetStock() const { return m_stock; }
    const std::vector<TShopStockEntry>& GetBuyback() const { return m_buyback; }
    int GetSlotCount() const { return m_slotCount; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void RebuildStock();
    void RebuildSlots();
    void FillSlot(TS50::TWindow* slot, const TShopStockEntry& entry);
    void UpdateMeter();
    void DecrementBuyback(int slot);
    void UpdateScrollbar();
    void SyncScrollbar();
    bool Buy(const TShopStockEntry& entry, int slot);

    int m_slotCount = 0;
    std::vector<TShopStockEntry> m_stock;
    std::vector<TShopStockEntry> m_buyback;
    TShop* m_shop = nullptr;
    bool m_detached = false;
};
