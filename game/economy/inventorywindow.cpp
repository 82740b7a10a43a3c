// The inventory window's rebuild, slots and scrolling; its slots' selling, dragging and hover; the trash
// marker.
#include "economy/inventorywindow.h"
#include "common/cursormanager.h"
#include "common/dialogparts.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/slotlist.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/gamestate/gamestate.h"
#include "core/render/enginefunctions.h"
#include "core/script/luabind.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "economy/shop.h"
#include "economy/shopmenu.h"
#include "world/town.h"

#include <algorithm>
#include <cctype>
#include <memory>

using namespace TS50;

namespace
{
// The quest-item refusal, as the OK dialog script expects its table.
const char* const kQuestItemDialog =
    "DisplayDialog {\t\t\t\t\t\t\t\t\t'scripts/ok.lua',\t\t\t\t\t\t\t\t\tbody "
    "='shop_questitem',\t\t\t\t\t\t\t\t\ttitle = ''\t\t\t\t\t\t\t\t};";

// Shows either the bag or the clothing of one outfit slot in script-made slot windows, and turns
// clicks on them into sales or drags. Rebuild has the script make the slots, counts them and hands
// over to RefreshBag or RefreshClothing, which fill them in list order. A slot's number is
// therefore also its index in the list, and goes back to the inventory when something is sold or
// dragged. The window is an inventory listener, so a sale made by a slot can replace that very
// slot. The inventory and the drag state are reached through the economy link, looked up again at
// each use.
TInventory* WorldInventory()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetInventory() : nullptr;
}

TScrollParts InventoryScroll(TWindow* window)
{
    return TScrollParts::Find(window, "slotpane", "slotscroller", "slotscrollbar", "slotscrollwindow");
}

// A name that is not in the item table, such as a recipe's, counts as no quest item.
bool IsQuestItem(const TSharedString& name)
{
    const TEconomyItem* item = GetEconomy()->FindItem(name);
    return item && item->source == kSourceQuest;
}

void SetText(TWindow* window, const TSharedString& text)
{
    if (TText* label = WindowCast<TText>(window))
        label->SetText(text);
}

// The player's pet's sell perk; 1 without one.
float PetSellScale()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetPetSellScale() : 1.0f;
}

// What the shop pays for one: the pet's sell perk raises it, but never above what a shop of the zone asks
// for the same thing, or buying and selling it back would make money out of nothing.
int ShopPaysFor(const TEconomy& economy, const TSharedString& name, float scale)
{
    const int price = economy.GetSellPrice(name, 1, GetCurLevel(), scale);
    IEconomyLink* link = GetEconomyLink();
    const TShopTable* shops = link ? link->GetShops() : nullptr;
    // The cap needs a shop table that sells the thing; otherwise the scaled price stands.
    if (!shops || !shops->SellsItem(name))
        return price;
    // If the scaled price were 120 and the unscaled one 100, a thing the shops sell would fetch
    // 100 and any other 120. A scale below 1 still lowers the price, since the smaller of the two
    // is taken.
    return std::min(price, economy.GetSellPrice(name, 1, GetCurLevel(), 1.0f));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The inventory window

TInventoryWindow::TInventoryWindow()
{
    // The inventory keeps a plain pointer to this window, so the destructor has to take it out
    // again. No slots are built yet; that waits for PostChildrenInit, when the child windows
    // exist.
    if (TInventory* inventory = WorldInventory())
        inventory->AddInventoryListener(this);
    RegisterLuaApi();
}

TInventoryWindow::~TInventoryWindow()
{
    // Scripts lose their way into this window before anything else is taken down. The inventory is
    // looked up anew because it may be gone before the window is.
    ReleaseLuaBindings(this);
    if (TInventory* inventory = WorldInventory())
        inventory->RemoveInventoryListener(this);
}

TWindow* TInventoryWindow::Create()
{
    return new TInventoryWindow();
}

TClassId TInventoryWindow::ClassId()
{
    // The factory function's address serves as the class's identity, so a class that is to be told
    // apart needs a Create of its own.
    return MakeClassId(&TInventoryWindow::Create);
}

bool TInventoryWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TInventoryWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Must be read before Rebuild, which puts prices on the slots only in sell mode. The style
    // calls it "buymode" from the shop's side: the shop buys what the player sells.
    m_sellMode = style.GetBool("buymode", false);
    Rebuild();
}

void TInventoryWindow::Rebuild()
{
    TInventory* inventory = WorldInventory();
    if (!inventory)
        return;
    if (TWindow* scroller = FindBelow(this, "slotscroller"))
    {
        // Clothing gets one slot per owned piece, the bag one per slot the player may fill. With 3
        // stacks and room for 12, twelve windows are made and RefreshBag hides nine. A clothing
        // slot outside the lists gives no windows, as there is no list to ask.
        const int count = m_clothingMode
                              ? (m_clothingSlot < kOutfitSlots
                                     ? static_cast<int>(inventory->GetClothingList(m_clothingSlot).size())
                                     : 0)
                              : inventory->MaxInventorySlots();
        MakeSlots(scroller, "MakeInvSlots", count);
    }
    // Counted from the windows that exist, not taken from the number asked for, so the refresh
    // loops match what the script really made.
    m_slotCount = CountSlots(this, "slot%d");
    const TScrollParts parts = InventoryScroll(this);
    // The bar is updated once the new slots exist, and its position is applied after they have
    // been filled.
    parts.UpdateBar();
    if (m_clothingMode)
        RefreshClothing();
    else
        RefreshBag();
    parts.ApplyBar();
}

// Expects an inventory to exist; Rebuild and InventoryRemove check that before calling. Slots
// beyond the last stack are hidden, not removed.
void TInventoryWindow::RefreshBag()
{
    TInventory* inventory = WorldInventory();
    const TEconomy* economy = GetEconomy();
    const float scale = PetSellScale();
    const std::vector<TBagSlot>& bag = inventory->GetItems();
    for (int i = 0; i < m_slotCount; ++i)
    {
        TWindow* window = FindBelow(this, FormatString("slot%d", i));
        if (!window)
            continue;
        const bool used = i < static_cast<int>(bag.size());
        ShowWindow(FindBelow(window, "remove"), false);
        TWindow* count = FindBelow(window, "count");
        ShowWindow(count, used);
        if (used)
            SetText(count, FormatString("%d", bag[static_cast<size_t>(i)].count));
        TInventorySlot* slot = TInventorySlot::Cast(window);
        if (!slot)
            continue;
        ShowWindow(slot, used);
        if (!used)
            continue;
        const TItemAmount& item = bag[static_cast<size_t>(i)].item;
        slot->SetItem(item);
        if (!m_sellMode)
            continue;
        // The price stays 0 for quest items and for names that are neither an item nor a recipe.
        // It is set even then, so that no price from an earlier filling remains.
        int price = 0;
        if (economy->FindItem(item.name))
            price = IsQuestItem(item.name) ? 0 : ShopPaysFor(*economy, item.name, scale);
        else if (economy->FindRecipe(kRecipeAny, item.name))
            price = ShopPaysFor(*economy, item.name, scale);
        slot->SetSellPrice(price);
    }
}

void TInventoryWindow::RefreshClothing()
{
    TInventory* inventory = WorldInventory();
    const float scale = PetSellScale();
    // Stands in for the list when the clothing slot is out of range. It is static so that the
    // reference below can bind to it without copying either list.
    static const std::vector<TClothingPart> kNone;
    const std::vector<TClothingPart>& pieces =
        m_clothingSlot < kOutfitSlots ? inventory->GetClothingList(m_clothingSlot) : kNone;
    for (int i = 0; i < m_slotCount; ++i)
    {
        TWindow* window = FindBelow(this, FormatString("slot%d", i));
        if (!window)
            continue;
        const bool used = i < static_cast<int>(pieces.size());
        const TClothingPart* piece = used ? &pieces[static_cast<size_t>(i)] : nullptr;
        // Only the worn piece offers its remove button, and not while selling. The id is compared
        // too, so an identical second piece does not show one.
        ShowWindow(FindBelow(window, "remove"),
                   piece && !m_sellMode && inventory->IsWorn(m_clothingSlot, *piece, true));
        TWindow* count = FindBelow(window, "count");
        ShowWindow(count, true);
        // Pieces do not stack, so the label is blanked instead of showing a number.
        SetText(count, TSharedString());
        TInventorySlot* slot = TInventorySlot::Cast(window);
        if (!slot)
            continue;
        // One slot per piece; the script makes exactly as many.
        ShowWindow(slot, used);
        if (!piece)
            continue;
        slot->SetClothing(m_clothingSlot, *piece, false);
        if (m_sellMode)
            slot->SetSellPrice(GetEconomy()->GetSellPrice(piece->name, 1, GetCurLevel(), scale));
    }
}

bool TInventoryWindow::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != kMsgSliderValChanged || message->GetText() != "slotscrollbar")
        return false;
    InventoryScroll(this).ApplyBar();
    return true;
}

void TInventoryWindow::StoreMouse(const TPoint& point)
{
    // Stored in screen coordinates, because slots and this window write the same position from
    // different origins.
    if (IEconomyLink* link = GetEconomyLink())
        link->SetMousePosition(ClientToScreen(point));
}

bool TInventoryWindow::OnMouseDown(const TPoint& point)
{
    StoreMouse(point);
    return true;
}

bool TInventoryWindow::OnMouseMove(const TPoint& point)
{
    StoreMouse(point);
    return true;
}

bool TInventoryWindow::OnMouseUp(const TPoint& point)
{
    StoreMouse(point);
    // Ends a drag that a slot's OnMouseDown may have started. The release point is stored first,
    // so the link already holds it when the drag ends.
    if (IEconomyLink* link = GetEconomyLink())
        link->EndDrag(true);
    return true;
}

void TInventoryWindow::AdjustInventoryScroll(int delta)
{
    InventoryScroll(this).Scroll(delta);
}

// Moves the column up by one slot height at a time until the slot's bottom edge is inside the
// pane. With the pane ending at 400, the slot at 520 and a height of 64, full steps give 456 and
// then 392, so two are enough.
void TInventoryWindow::ScrollToSlot(int index)
{
    TWindow* slot = FindBelow(this, FormatString("slot%d", index));
    const TScrollParts parts = InventoryScroll(this);
    if (!slot || !parts.pane || !parts.scroller)
        return;
    while (slot->GetScreenRect().bottom > parts.pane->GetScreenRect().bottom)
    {
        const int before = parts.scroller->GetRect().top;
        AdjustInventoryScroll(-slot->GetHeight());
        // A column that cannot move any further (or a slot taller than the pane) ends the walk.
        if (parts.scroller->GetRect().top == before)
            break;
    }
}

void TInventoryWindow::SetClothingMode(bool on)
{
    // The two modes need different numbers of slots, so a refresh alone would not do.
    m_clothingMode = on;
    Rebuild();
}

void TInventoryWindow::SetCurClothingSlot(TSharedString slotName)
{
    m_clothingSlot = GetOutfitSlotIndex(slotName);
    // In bag mode the choice is only remembered; switching to clothing mode rebuilds with it.
    if (m_clothingMode)
        Rebuild();
}

// The argument is ignored: an outfit slot has one worn piece, so the current clothing slot is
// enough to find it.
void TInventoryWindow::InventoryRemove(int)
{
    TInventory* inventory = WorldInventory();
    if (!inventory || m_clothingSlot >= kOutfitSlots)
        return;
    inventory->TakeOffClothing(m_clothingSlot);
    DoWindowScriptString("OnClothingRemoved();");
    // Refills the slots already there without asking the script for new ones.
    if (m_clothingMode)
        RefreshClothing();
    else
        RefreshBag();
}

void TInventoryWindow::RemoveItem(const TItemAmount& item, int bagSlot)
{
    // Takes a single one from the stack and notifies, so the listeners redraw.
    if (TInventory* inventory = WorldInventory())
        inventory->RemoveItem(item, bagSlot, 1, true);
}

void TInventoryWindow::RemoveClothing(int outfitSlot, const TClothingPart& part, int listIndex)
{
    if (TInventory* inventory = WorldInventory())
        inventory->RemoveClothing(outfitSlot, part, listIndex);
}

// ---------------------------------------------------------------------------------------------------------
// A slot

TInventorySlot::~TInventorySlot()
{
    // A slot deleted while hovered or dragged may still be attached to the top modal window, which
    // would then hold a dead pointer. The window manager is checked because it may already be gone
    // at shutdown.
    if (m_hover != kNotHovered && GetWindowManager())
        DetachFromTopModal(this);
}

TWindow* TInventorySlot::Create()
{
    return new TInventorySlot();
}

TClassId TInventorySlot::ClassId()
{
    return MakeClassId(&TInventorySlot::Create);
}

bool TInventorySlot::IsKindOf(TClassId id) const
{
    return id == ClassId() || TIconWindow::IsKindOf(id);
}

int TInventorySlot::GetSlotNumber() const
{
    // The window's own name is wanted here; TIconWindow::GetName gives the name of the item shown.
    const TSharedString name = TWindow::GetName();
    const char* text = name.CStr();
    // "slot12" is skipped up to the 1 and read as 12; a name without digits gives 0. The cast
    // keeps characters above 127 from reaching isdigit as negative values, for which it is
    // undefined.
    while (*text && !std::isdigit(static_cast<unsigned char>(*text)))
        ++text;
    return std::atoi(text);
}

bool TInventorySlot::OnMouseDown(const TPoint& point)
{
    if (IsBuyMode())
    {
        // The hover is undone before selling, since the sale can rebuild the window and leave this
        // slot waiting for deletion.
        OnMouseLeave();
        Sell();
        return true;
    }
    IEconomyLink* link = GetEconomyLink();
    if (link)
        link->SetMousePosition(ClientToScreen(point));
    DoWindowScriptString("OnInventoryClick();");
    TClothingPart piece;
    // Fills in the piece and returns its outfit slot; kOutfitSlots or more means the slot holds a
    // bag item.
    const int outfitSlot = GetClothing(&piece);
    if (link)
    {
        if (outfitSlot < kOutfitSlots)
            link->StartClothingDrag(GetSprite(), outfitSlot, piece, GetSlotNumber());
        else
            link->StartItemDrag(GetSprite(), TItemAmount(TIconWindow::GetName(), GetVariant()),
                                GetSlotNumber());
    }
    // While dragged the slot neither attaches again nor sets the selling cursor. OnMouseLeave
    // brings it back to the unhovered state.
    m_hover = kDragged;
    return true;
}

void TInventorySlot::Sell()
{
    TClothingPart piece;
    const int outfitSlot = GetClothing(&piece);
    const TSharedString name = TIconWindow::GetName();
    if (IsQuestItem(name))
    {
        DoWindowScriptString(kQuestItemDialog);
        return;
    }
    TShopMenu* menu = TShopMenu::Cast(FindUnderRoot("shopmenu_window"));
    TInventory* inventory = WorldInventory();
    // Without a shop to take it nothing is sold, counted or paid.
    if (!menu || !inventory)
        return;
    // Price and number are read before the removal, after which this slot's own data must not be
    // used.
    const int price = GetSellPrice();
    const int number = GetSlotNumber();
    // The removal calls report nothing back, so success is judged by comparing the count before
    // and after. If 2 stay 2, the sale stops without payment or a buyback entry.
    bool removed = false;
    if (outfitSlot < kOutfitSlots)
    {
        const size_t before = inventory->GetClothingList(outfitSlot).size();
        inventory->RemoveClothing(outfitSlot, piece, number);
        removed = inventory->GetClothingList(outfitSlot).size() < before;
    }
    else
    {
        const TItemAmount item(name, GetVariant());
        const int before = inventory->GetItemCount(item);
        inventory->RemoveItem(item, number, 1, true);
        removed = inventory->GetItemCount(item) < before;
    }
    // The removal has rebuilt the inventory window; this slot waits for deletion and is not touched again.
    if (!removed)
        return;
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++ItemsSold", 0);
    DoWindowScriptString("OnSellToStore();");
    // The buyback entry carries the same price that is paid out below. Clothing is handed over as
    // the whole piece, taken from the local copy.
    if (outfitSlot < kOutfitSlots)
        menu->AddBuybackClothing(outfitSlot, piece, price);
    else
        menu->AddBuyback(name, price);
    inventory->AddMoney(price);
    // Money changed hands: kept at once, not with the next commit.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->CommitQueuedSaves();
}

bool TInventorySlot::OnMouseMove(const TPoint& point)
{
    // Climbs from the innermost child under the pointer up to this slot. If a button such as the
    // remove button lies on the way, the slot gives up its hover and leaves the mouse to it.
    for (TWindow* under = FindChildAt(point, -1); under && under != this; under = under->GetParent())
        if (WindowCast<TButton>(under))
        {
            OnMouseLeave();
            return false;
        }
    TIconWindow::OnMouseMove(point);
    // Attaching happens once per hover, on the first move. Later moves only check whether the
    // pointer has left the client area, and then end the hover.
    if (m_hover == kNotHovered)
    {
        AttachToTopModal(this);
        m_hover = kHovered;
    }
    else if (!GetClientRect().Contains(point))
    {
        OnMouseLeave();
        return false;
    }
    if (IsBuyMode() && m_hover == kHovered)
        if (TCursorManager* cursors = TCursorManager::Peek())
            cursors->SetMode(7);
    return false;
}

// Undoes what OnMouseMove set up: the attachment, the hover state and, in sell mode, the cursor.
// It is also called directly, before a sale and when a button takes over. With the state reset,
// the next move attaches afresh and the destructor has nothing to detach.
bool TInventorySlot::OnMouseLeave()
{
    TIconWindow::OnMouseLeave();
    DetachFromTopModal(this);
    m_hover = kNotHovered;
    if (IsBuyMode())
        if (TCursorManager* cursors = TCursorManager::Peek())
            cursors->SetMode(0);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The trash marker

TWindow* TInventoryTrashWindow::Create()
{
    return new TInventoryTrashWindow();
}

TClassId TInventoryTrashWindow::ClassId()
{
    return MakeClassId(&TInventoryTrashWindow::Create);
}

// The marker is told from other windows by this class id, while a cast to a base class still
// succeeds through the call to TWindow.
bool TInventoryTrashWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}
