// The shop menu: its stock, slots, purchases, buy-back list, level meter and scrolling.
#include "economy/shopmenu.h"

#include "common/dialogparts.h"
#include "core/window/platformevent.h"

#include "characters/player.h"
#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/meterwindow.h"
#include "common/scriptstate.h"
#include "common/slotlist.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/message.h"
#include "core/window/platformevent.h"
#include "core/window/text.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "economy/garden.h"
#include "economy/iconwindow.h"
#include "economy/shop.h"
#include "world/town.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Null until an economy link exists, and null again if the link has no inventory, so callers test
// the result on each use instead of keeping the pointer.
TInventory* WorldInventory()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetInventory() : nullptr;
}

TGarden* WorldGarden()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetGarden() : nullptr;
}

const TShopTable* ZoneShops()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetShops() : nullptr;
}

// An unknown recipe is priced at 0 rather than reported, so a shop row naming one would still be
// listed, at no cost.
int RecipePrice(int type, const TSharedString& name)
{
    const TRecipe* recipe = GetEconomy()->FindRecipe(type, name);
    return recipe ? recipe->recipePrice : 0;
}

void SetText(TWindow* window, const TSharedString& text)
{
    if (TText* label = WindowCast<TText>(window))
        label->SetText(text);
}

TScrollParts ShopScroll(TWindow* menu)
{
    // The four windows are looked up by name on each call, so no pointer to them is held across a
    // rebuild of the slots.
    return TScrollParts::Find(menu, "shopslotpane", "shopslotscroller", "shopslotscrollbar",
                              "shopslotscrollwindow");
}

TVec2 PlayerPosition()
{
    IEconomyLink* link = GetEconomyLink();
    return link && link->GetPlayer() ? link->GetPlayer()->GetPosition() : TVec2(-1.0f, -1.0f);
}

// One more of the entry among the bought-back goods: a held entry of the same kind, name and price that also
// passes same is counted up, else the entry joins the list as the first of its kind.
template <class TSame>
void AddOneToBuyback(std::vector<TShopStockEntry>& buyback, TShopStockEntry entry, TSame same)
{
    // Price is part of the match: two sales of one item at 5 give a single entry with count 2,
    // while a third sale at 7 starts a second entry.
    for (TShopStockEntry& held : buyback)
        if (held.kind == entry.kind && held.name == entry.name && held.price == entry.price && same(held))
        {
            ++held.count;
            return;
        }
    // The count goes from its default of -1 to 1 here, and a count above 0 is what makes FillSlot
    // draw the entry as a buy-back.
    entry.count = 1;
    buyback.push_back(entry);
}
} // namespace

TShopMenu::TShopMenu()
{
    RegisterLuaApi();
    if (TInventory* inventory = WorldInventory())
        inventory->AddMoneyListener(this);
}

// The script globals bound to this object are released first, so no script can call into it
// afterwards. Detaching does nothing if the path that closed the menu has already done it.
TShopMenu::~TShopMenu()
{
    ReleaseLuaBindings(this);
    DetachMoneyDisplay();
}

TWindow* TShopMenu::Create()
{
    return new TShopMenu();
}

TClassId TShopMenu::ClassId()
{
    return MakeClassId(&TShopMenu::Create);
}

bool TShopMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TShopMenu::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_slotCount = CountSlots(this, "shopslot%d");
    // The label can only be found once the children exist, so the display is registered here and
    // not in the constructor. A menu that is already detached must not register again, because its
    // one removal has been used up.
    if (TText* money = WindowCast<TText>(FindBelow(this, "shopmoney")))
        if (TInventory* inventory = WorldInventory(); inventory && !m_detached)
            inventory->AddMoneyDisplay(money);
}

void TShopMenu::DetachMoneyDisplay()
{
    if (m_detached)
        return;
    // Set before the inventory is looked up, so detaching is tried once only, even when no
    // inventory is there to detach from.
    m_detached = true;
    TInventory* inventory = WorldInventory();
    if (!inventory)
        return;
    if (TText* money = WindowCast<TText>(FindBelow(this, "shopmoney")))
        inventory->RemoveMoneyDisplay(money);
    inventory->RemoveMoneyListener(this);
}

// The shop is kept as a plain pointer and is not owned. A null shop leaves only the buy-back
// entries in the stock, and the meter and the shopkeeper icon keep what they last showed.
void TShopMenu::SetShop(TShop* shop)
{
    m_shop = shop;
    Refresh();
    UpdateMeter();
    if (TIconWindow* icon = TIconWindow::Cast(FindBelow(this, "storenpcicon")); icon && shop)
        icon->SetNpc(shop->GetType().npcIcon);
}

TSharedString TShopMenu::GetShopName() const
{
    return m_shop ? m_shop->GetName() : TSharedString();
}

void TShopMenu::Refresh()
{
    RebuildStock();
    RebuildSlots();
}

// ---------------------------------------------------------------------------------------------------------
// Stock and slots

void TShopMenu::RebuildStock()
{
    // The stock is laid out as the shop's own offers followed by a copy of the whole buy-back
    // list. IsPastItems, DecrementBuyback and AddBuyback find the border by subtracting the two
    // sizes, so this order must hold and each change to m_buyback needs a rebuild.
    m_stock.clear();
    TInventory* inventory = WorldInventory();
    TGarden* garden = WorldGarden();
    const TShopTable* shops = ZoneShops();
    const TEconomy* economy = GetEconomy();
    // Before a shop is handed over there is nothing of its own to offer.
    for (size_t i = 0; m_shop && inventory && i < m_shop->GetType().items.size(); ++i)
    {
        const TShopItem& item = m_shop->GetType().items[i];
        // Both levels count from 0: an item stored with level 2 stays hidden at shop levels 0 and
        // 1 and appears at 2.
        if (item.level > m_shop->GetLevel())
            continue;
        TShopStockEntry entry;
        entry.name = item.name;
        entry.kind = item.kind;
        // Inside this switch, continue leaves the row out by moving to the next item, while break
        // goes on to add the entry. Goods already known or upgrades at their limit therefore
        // vanish from the stock on the next rebuild.
        switch (item.kind)
        {
        case kShopItem:
            entry.price = economy->GetSellPrice(item.name, 1, GetCurLevel(), 1.0f);
            break;
        case kShopRecipe:
            if (inventory->HasRecipe(item.name))
                continue;
            entry.price = RecipePrice(kRecipeItem, item.name);
            break;
        case kShopPattern:
        {
            // The lookup accepts any recipe type, so the type is checked afterwards: only clothing
            // and bouquet recipes can be sold as patterns.
            const TRecipe* recipe = economy->FindRecipe(kRecipeAny, item.name);
            if (inventory->HasPattern(item.name) || !recipe ||
                (recipe->type != kRecipeClothing && recipe->type != kRecipeBouquet))
                continue;
            entry.price = recipe->recipePrice;
            TSharedString slotName;
            economy->GetClothingParts(item.name, slotName, entry.part.model, entry.part.texture);
            entry.part.name = item.name;
            entry.clothingSlot = GetOutfitSlotIndex(slotName);
            break;
        }
        case kShopFarm:
            if (!garden || !garden->HasLockedFarms())
                continue;
            // Upgrade prices are indexed by the level to be reached: a garden at level 1 asks for
            // index 2. With only two prices in the list, the last one is used again.
            entry.price = shops ? shops->GetFarmPrice(garden->GetGardenLevel() + 1) : 0;
            break;
        case kShopInventory:
            if (!inventory->CanUpgradeBag())
                continue;
            entry.price = shops ? shops->GetBagPrice(inventory->GetInventoryLevel() + 1) : 0;
            break;
        case kShopWater:
            if (!garden || !garden->CanUpgradeWater())
                continue;
            entry.price = shops ? shops->GetWaterPrice(garden->GetWaterLevel() + 1) : 0;
            break;
        // Clothing and seed rows end up here and are skipped; clothing reaches the stock only
        // through the buy-back list.
        default:
            continue;
        }
        m_stock.push_back(entry);
    }
    m_stock.insert(m_stock.end(), m_buyback.begin(), m_buyback.end());
}

void TShopMenu::RebuildSlots()
{
    if (TWindow* scroller = FindBelow(this, "shopslotscroller"))
        MakeSlots(scroller, "MakeShopSlots", static_cast<int>(m_stock.size()));
    // Counted again because the script has just been asked for slots to suit the new stock size,
    // and the loop below relies on the real number.
    m_slotCount = CountSlots(this, "shopslot%d");
    UpdateScrollbar();
    for (int j = 0; j < m_slotCount; ++j)
    {
        TWindow* slot = FindBelow(this, FormatString("shopslot%d", j));
        if (!slot)
            break;
        // Surplus slots are hidden, not removed: with 5 slots and 3 entries, slots 3 and 4
        // disappear.
        const bool used = j < static_cast<int>(m_stock.size());
        ShowWindow(slot, used);
        if (used)
            FillSlot(slot, m_stock[static_cast<size_t>(j)]);
    }
}

void TShopMenu::FillSlot(TWindow* slot, const TShopStockEntry& entry)
{
    SetText(FindBelow(slot, "shopitemcost"), LabelText("shop_price", FormatString("%d", entry.price)));
    SetText(FindBelow(slot, "count"), TSharedString());
    TSharedString label;
    TIconWindow* icon = TIconWindow::Cast(FindBelow(slot, "shopsloticon"));
    switch (entry.kind)
    {
    case kShopItem:
        label = LabelText(entry.name);
        if (icon)
            icon->SetItem(TItemAmount(entry.name, -1));
        break;
    case kShopRecipe:
        label = LabelText("shop_recipe", LabelText(entry.name));
        if (icon)
            icon->SetRecipe(entry.name);
        break;
    case kShopFarm:
        label = LabelText("shop_farm");
        if (icon)
            icon->SetFarm();
        break;
    case kShopPattern:
    {
        label = LabelText("shop_pattern", LabelText(entry.name));
        IEconomyLink* link = GetEconomyLink();
        const int gender = link && link->GetPlayer() ? link->GetPlayer()->GetGender() : 0;
        if (icon)
            icon->SetPattern(entry.name, gender, entry.clothingSlot, entry.part, true);
        break;
    }
    case kShopInventory:
        label = LabelText("shop_inventory");
        if (icon)
            icon->SetBag();
        break;
    case kShopWater:
        label = LabelText("shop_water");
        if (icon)
            icon->SetWater();
        break;
    case kShopClothing:
        label = LabelText(entry.name);
        if (icon)
            icon->SetClothing(entry.clothingSlot, entry.part, false);
        break;
    default:
        break;
    }
    // Own offers carry a count of -1, so the sign alone tells the two sorts apart without knowing
    // the slot's index.
    const bool buyback = entry.count > 0;
    if (buyback)
        label = LabelText("shop_buyback", label);
    SetText(FindBelow(slot, "shopitemlabel"), label);
    TInventory* inventory = WorldInventory();
    // This mark reflects money only. A full inventory does not show here and is reported by
    // IsValidChoice when the slot is chosen.
    ShowWindow(FindBelow(slot, "unavailable"), !inventory || inventory->GetMoney() < entry.price);
    ShowWindow(FindBelow(slot, "buyback"), buyback);
    if (buyback)
        SetText(FindBelow(slot, "buybackcount"), FormatString("%d", entry.count));
}

void TShopMenu::UpdateMeter()
{
    if (!m_shop)
        return;
    if (TMeterWindow* meter = WindowCast<TMeterWindow>(FindBelow(this, "meter")))
        meter->SetValue(m_shop->GetLevelProgress());
    SetText(FindBelow(this, "meter_status"), m_shop->GetLevelText());
}

// ---------------------------------------------------------------------------------------------------------
// Buying

bool TShopMenu::IsPastItems(int slot) const
{
    // With 6 entries in stock, 2 of them bought back, the border is 4, so slots 4 and 5 are
    // buy-backs. Slots beyond the stock also pass, so callers check the range first.
    return slot >= static_cast<int>(m_stock.size() - m_buyback.size());
}

TSharedString TShopMenu::IsValidChoice(int slot)
{
    TInventory* inventory = WorldInventory();
    // An empty result here means there is no reason to show, not that the slot can be bought,
    // which is why DoChoice tests the same conditions itself.
    if (!inventory || slot < 0 || slot >= static_cast<int>(m_stock.size()))
        return TSharedString();
    const TShopStockEntry& entry = m_stock[static_cast<size_t>(slot)];
    if (inventory->GetMoney() < entry.price)
        return "shop_notenoughmoney";
    // Only plain items are checked for room; the other kinds pass once the price can be paid.
    // Money equal to the price is enough.
    if (entry.kind == kShopItem && !inventory->HasRoomFor(TItemAmount(entry.name, -1), 1))
        return "shop_notenoughspace";
    return TSharedString();
}

void TShopMenu::DoChoice(int slot)
{
    TInventory* inventory = WorldInventory();
    if (!inventory || slot < 0 || slot >= static_cast<int>(m_stock.size()) || !IsValidChoice(slot).IsEmpty())
        return;
    // A copy, not a reference: a money change can reach OnMoneyUpdate, which rebuilds m_stock
    // while this purchase is still running.
    const TShopStockEntry entry = m_stock[static_cast<size_t>(slot)];
    // Must be settled before Buy, which may erase the entry. With 4 own offers and 1 buy-back,
    // slot 4 is a buy-back, but once that entry is erased the border moves to 5 and the slot would
    // pass for an own offer and earn experience.
    const bool buyback = IsPastItems(slot);
    const int before = inventory->GetMoney();
    inventory->AddMoney(-entry.price);
    const int taken = before - inventory->GetMoney();
    // Payment comes first and delivery second, so a delivery that fails has to be undone by a
    // refund.
    if (!Buy(entry, slot))
    {
        // Only what was actually taken goes back.
        inventory->AddMoney(taken);
        Refresh();
        return;
    }
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++ItemsBought", 0);
    DoWindowScriptString("OnBuyFromStore();");
    // Buy-backs earn nothing, otherwise selling and rebuying the same goods would raise the shop's
    // level. An own offer adds its price as experience.
    if (!buyback && m_shop)
        m_shop->AddExperience(entry.price);
    // Has to follow AddExperience, since a new shop level may unlock further items for the stock.
    Refresh();
    UpdateMeter();
    // Money changed hands: kept at once, not with the next commit.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->CommitQueuedSaves();
}

// Hands over the goods only; the money is DoChoice's business. Returning false means nothing was
// delivered and makes DoChoice refund the price.
bool TShopMenu::Buy(const TShopStockEntry& entry, int slot)
{
    TInventory* inventory = WorldInventory();
    TGarden* garden = WorldGarden();
    const bool buyback = IsPastItems(slot);
    switch (entry.kind)
    {
    case kShopItem:
        // The buy-back count is lowered only after the item has been accepted, so a failed
        // delivery leaves the entry available.
        if (inventory->AddItem(TItemAmount(entry.name, -1), 1, PlayerPosition()) < 1)
            return false;
        if (buyback)
            DecrementBuyback(slot);
        return true;
    // A recipe or pattern bought keeps the player at the shop: the script tells him where it is made, rather
    // than the workbench taking the shop's place.
    case kShopRecipe:
        inventory->LearnRecipe(entry.name, false);
        // The name is quoted for Lua because it becomes part of a script line, where a quote mark
        // or backslash in it would otherwise break the call.
        DoWindowScriptString(TSharedString("OnStoreRecipeLearned(") + LuaQuote(entry.name) + ");");
        return true;
    case kShopPattern:
        inventory->LearnPattern(entry.name, false);
        DoWindowScriptString(TSharedString("OnStoreRecipeLearned(") + LuaQuote(entry.name) + ");");
        return true;
    case kShopFarm:
        if (!garden)
            return false;
        garden->UpgradeGarden();
        return true;
    case kShopInventory:
        inventory->UpgradeBag();
        return true;
    case kShopWater:
        if (!garden)
            return false;
        garden->UpgradeWater();
        return true;
    case kShopClothing:
        inventory->AddClothing(entry.clothingSlot, entry.part);
        if (buyback)
            DecrementBuyback(slot);
        return true;
    default:
        return false;
    }
}

void TShopMenu::DecrementBuyback(int slot)
{
    // Turns a slot into a buy-back index: with 6 entries in stock and 2 bought back, slot 5
    // becomes 5 - 4 = 1.
    const int index = slot - static_cast<int>(m_stock.size() - m_buyback.size());
    if (index < 0 || index >= static_cast<int>(m_buyback.size()))
        return;
    // One unit leaves per purchase, and the entry goes with its last unit. m_stock still holds the
    // old copy until DoChoice refreshes.
    if (--m_buyback[static_cast<size_t>(index)].count <= 0)
        m_buyback.erase(m_buyback.begin() + index);
}

void TShopMenu::AddBuyback(const TSharedString& name, int price)
{
    const size_t own = m_stock.size() - m_buyback.size();
    // Only the shop's own part is searched. An item it offers at 10 and takes back at 10 needs no
    // entry, but one sold to it for 5 is recorded so that the player can have it back for 5.
    for (size_t i = 0; i < own; ++i)
        if (m_stock[i].kind == kShopItem && m_stock[i].name == name && m_stock[i].price == price)
            return;
    TShopStockEntry entry;
    entry.name = name;
    entry.price = price;
    entry.kind = kShopItem;
    // Kind, name and price already identify a plain item, so there is nothing further to compare.
    AddOneToBuyback(m_buyback, entry, [](const TShopStockEntry&) { return true; });
    Refresh();
}

void TShopMenu::AddBuybackClothing(int slot, const TClothingPart& part, int price)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return;
    // The key leaves out the part's own name and its tints, so those are compared separately
    // below.
    const TSharedString key = GetOutfitSlotName(slot) + "_" + part.model + "_" + part.texture;
    TShopStockEntry entry;
    entry.name = key;
    entry.price = price;
    entry.part = part;
    entry.clothingSlot = slot;
    entry.kind = kShopClothing;
    AddOneToBuyback(m_buyback, entry,
                    [&](const TShopStockEntry& held)
                    {
                        const TClothingPart& other = held.part;
                        // Two garments that differ only in one of the four tints stay separate
                        // entries; merging them would give the player back the wrong colours.
                        return other.name == part.name && other.model == part.model &&
                               other.texture == part.texture &&
                               std::equal(part.tints, part.tints + 4, other.tints);
                    });
    Refresh();
}

// ---------------------------------------------------------------------------------------------------------
// Scrolling

void TShopMenu::UpdateScrollbar()
{
    // Runs after the slots have been made, because the bar depends on their total height. If
    // everything fits, the scroller returns to the top; otherwise a list that has shrunk could
    // stay shifted out of view.
    const TScrollParts parts = ShopScroll(this);
    parts.UpdateBar();
    // Slots that fit again start at the top.
    if (parts.Range() <= 0 && parts.scroller)
        parts.scroller->MoveTo(parts.scroller->GetRect().left, 0);
}

void TShopMenu::SyncScrollbar()
{
    ShopScroll(this).SyncBar();
}

bool TShopMenu::OnMessage(TMessage* message)
{
    // Other messages are refused with false, including changes of sliders with another name.
    if (!message || message->GetType() != kMsgSliderValChanged || message->GetText() != "shopslotscrollbar")
        return false;
    const TScrollParts parts = ShopScroll(this);
    if (!parts.bar)
        return false;
    // When there is nothing to scroll, the message still counts as handled but the slots stay
    // where they are.
    if (parts.Range() > 0)
        parts.ApplyBar();
    return true;
}

bool TShopMenu::OnMouseButton(const TPoint& point, int code)
{
    (void)point;
    if (code != kWheelForward && code != kWheelBackward)
        return false;
    // One row of offers: a slot and the gap below it.
    constexpr int kRowPixels = 50;
    // Wheel forward passes +50 and wheel backward -50, one row per notch.
    AdjustShopScroll(code == kWheelForward ? kRowPixels : -kRowPixels);
    return true;
}

void TShopMenu::AdjustShopScroll(int pixels)
{
    ShopScroll(this).Scroll(pixels);
}
