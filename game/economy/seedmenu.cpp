// The seed menu: its offer from the seed shop, the slots with prices and marks, the seed level meter and the
// choice.
#include "economy/seedmenu.h"
#include "common/dialogparts.h"

#include "common/gameutils.h"
#include "common/meterwindow.h"
#include "common/scriptstate.h"
#include "common/slotlist.h"
#include "core/base/formatstring.h"
#include "core/script/luabind.h"
#include "core/window/text.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "economy/farmtile.h"
#include "economy/iconwindow.h"
#include "economy/shop.h"
#include "world/town.h"

using namespace TS50;

namespace
{
// Offers the seeds of the zone's seed shop that the player's seed level allows and hands the
// chosen one to a farm plot. The offer is gathered once, when the window's children exist; after
// that a change of money only redraws the slots. Slot number, index in the offer and the script's
// choice are the same number, so the order of the offer must not change while the menu is open.
// The plot has to be set before a choice has any effect.
TInventory* WorldInventory()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetInventory() : nullptr;
}

// Null without a link, without shops or in a zone that has no seed shop; the menu then offers
// nothing.
const TShopType* SeedShop()
{
    IEconomyLink* link = GetEconomyLink();
    const TShopTable* shops = link ? link->GetShops() : nullptr;
    return shops ? shops->FindShop("seed") : nullptr;
}

void SetText(TWindow* window, const TSharedString& text)
{
    if (TText* label = WindowCast<TText>(window))
        label->SetText(text);
}
} // namespace

TSeedMenu::TSeedMenu()
{
    RegisterLuaApi();
    // Money news may come before the children are built; the slot count is still 0 then, so
    // Refresh does nothing.
    if (TInventory* inventory = WorldInventory())
        inventory->AddMoneyListener(this);
}

TSeedMenu::~TSeedMenu()
{
    // Both the script and the inventory point at this window, so both ties must be cut before it
    // goes.
    ReleaseLuaBindings(this);
    if (TInventory* inventory = WorldInventory())
        inventory->RemoveMoneyListener(this);
}

TWindow* TSeedMenu::Create()
{
    return new TSeedMenu();
}

TClassId TSeedMenu::ClassId()
{
    return MakeClassId(&TSeedMenu::Create);
}

bool TSeedMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TSeedMenu::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_seeds.clear();
    TInventory* inventory = WorldInventory();
    if (const TShopType* shop = SeedShop())
    {
        const int level = inventory ? inventory->GetSeedLevel() : 0;
        // Shop levels count from 0, as the seed level does here: a seed marked 1 in the sheet is
        // stored as 0 and offered from the start.
        for (const TShopItem& item : shop->items)
            if (item.kind == kShopSeed && item.level <= level)
                m_seeds.push_back(item.name);
        if (TIconWindow* icon = TIconWindow::Cast(FindBelow(this, "npcicon")))
            icon->SetNpc(shop->npcIcon);
    }
    // The count must come before Refresh, which walks the slots by it.
    m_slotCount = CountSlots(this, "slot%d");
    Refresh();
    RefreshMeter();
}

void TSeedMenu::Refresh()
{
    for (int i = 0; i < m_slotCount; ++i)
    {
        TWindow* slot = FindBelow(this, FormatString("slot%d", i));
        if (!slot)
            break;
        const bool used = i < static_cast<int>(m_seeds.size());
        // With 5 seeds and 8 slots, slots 5 to 7 are hidden. Seeds beyond the last slot are not
        // shown.
        ShowWindow(slot, used);
        if (used)
            FillSlot(slot, i);
    }
}

void TSeedMenu::FillSlot(TWindow* slot, int index)
{
    const TSharedString& name = m_seeds[static_cast<size_t>(index)];
    const TEconomyItem* item = GetEconomy()->FindItem(name);
    const int price = item ? item->goldCost : 0;
    TInventory* inventory = WorldInventory();
    SetText(FindBelow(slot, "item"), LabelText(name));
    // The mark shows when the money is below the price: at a price of 50 it shows with 49 and not
    // with 50. IsValidChoice draws the same line.
    ShowWindow(FindBelow(slot, "unavailable"), !inventory || inventory->GetMoney() < price);
    // A seed the item table does not know gets an empty cost text instead of a price of 0.
    SetText(FindBelow(slot, "cost"),
            item ? LabelText("seedcost", FormatString("%d", price)) : TSharedString());
    if (TIconWindow* icon = TIconWindow::Cast(FindBelow(slot, "icon")))
        icon->SetItem(TItemAmount(name, -1));
}

void TSeedMenu::RefreshMeter()
{
    TInventory* inventory = WorldInventory();
    if (!inventory)
        return;
    if (TMeterWindow* meter = WindowCast<TMeterWindow>(FindBelow(this, "meter")))
        meter->SetValue(inventory->GetSeedLevelProgress());
    SetText(FindBelow(this, "meter_status"), inventory->GetSeedLevelText());
}

// Does not check the money; the script can ask IsValidChoice for that beforehand.
void TSeedMenu::DoChoice(int index)
{
    if (!m_plot || index < 0 || index >= static_cast<int>(m_seeds.size()))
        return;
    m_plot->SetChosenSeed(m_seeds[static_cast<size_t>(index)]);
}

bool TSeedMenu::IsValidChoice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_seeds.size()))
        return false;
    const TEconomyItem* item = GetEconomy()->FindItem(m_seeds[static_cast<size_t>(index)]);
    TInventory* inventory = WorldInventory();
    return item && inventory && inventory->GetMoney() >= item->goldCost;
}
