// The quest tracker: the slot list of delivery quests, the selected quest's details, and its scrolling.
#include "quests/questtracker.h"

#include "characters/npclibrary.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "economy/clothingpiece.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "quests/questlink.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"

#include <algorithm>

using namespace TS50;

namespace
{
// The lookup runs anew on each call and gives null when no quest link is set, so each caller tests
// the result before using it.
TInventory* Inventory()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetInventory() : nullptr;
}

// The order of this list decides the slots: quest i is shown in "slot" i and m_selected indexes
// the same list. Without a quest link or manager the list is empty.
std::vector<TQuestScript*> DeliveryQuests()
{
    std::vector<TQuestScript*> quests;
    IQuestLink* link = GetQuestLink();
    if (TQuestManager* manager = link ? link->GetQuestManager() : nullptr)
        manager->GetDeliveryQuests(quests);
    return quests;
}

// Null for an empty NPC name as well as for a missing library; the callers then write no name from
// it.
const TNPCInfo* NPCInfo(const TSharedString& npc)
{
    TNPCLibrary* library = TNPCLibrary::Peek();
    return library && npc.NotEmpty() ? library->GetInfo(npc) : nullptr;
}

TSharedString Slot(int index)
{
    return TSharedString::Printf("slot%d", index);
}

TSharedString Number(int value)
{
    return TSharedString::Printf("%d", value);
}
} // namespace

TWindow* TQuestTracker::Create()
{
    return new TQuestTracker();
}

TClassId TQuestTracker::ClassId()
{
    return MakeClassId(&TQuestTracker::Create);
}

bool TQuestTracker::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// No slots are filled here, because the child windows do not exist yet; PostChildrenInit does the
// first Rebuild. The destructor undoes both registrations made here.
TQuestTracker::TQuestTracker()
{
    if (TInventory* inventory = Inventory())
        inventory->AddInventoryListener(this);
    RegisterLuaApi();
}

TQuestTracker::~TQuestTracker()
{
    // The Lua globals are bound to this object, so they have to be released before it is gone.
    ReleaseLuaBindings(this);
    if (TInventory* inventory = Inventory())
        inventory->RemoveInventoryListener(this);
    // The script is told of the closing only while there is a window manager.
    if (GetWindowManager())
        DoWindowScriptString("OnGoalTabClosed();");
}

void TQuestTracker::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Rebuild works on "slotscroller" and "results", so it has to wait until the children have
    // been made.
    Rebuild();
}

// Reads the quests again, lets the script build one slot for each, counts and fills what was
// built, then shows the selection. The selection is kept by index only; a caller that wants to
// keep the same quest must select it again by name, as OnInventoryUpdate does.
void TQuestTracker::Rebuild()
{
    m_quests = DeliveryQuests();
    TWindow* scroller = FindChild("slotscroller", -1);
    if (scroller)
    {
        // The old slots have to go before the script runs, because the count below finds slots by
        // name and would pick up leftovers.
        scroller->DeleteChildren();
        scroller->SetSize(0, 0);
        if (TWindowManager* manager = GetWindowManager())
            manager->DoLuaStringInWindow(scroller, TSharedString::Printf("MakeQuestTrackerSlots(%d);",
                                                                         static_cast<int>(m_quests.size())));
        scroller->FitToChildren();
    }
    m_slotCount = 0;
    // Counts by probing "slot0", "slot1" and so on up to the first missing name, so a gap in the
    // numbering ends the count. The result is what the script really built, which may differ from
    // the number of quests; the code below handles both cases.
    while (TWindow* slot = FindChild(Slot(m_slotCount), -1))
    {
        if (TButton* button = FindPartAs<TButton>(slot, "button"))
        {
            // Only the first button gets the group flag, so that the slot buttons after it belong
            // to one group.
            if (m_slotCount == 0)
                button->AddFlags(kWinBeginGroup);
            if (m_slotCount == m_selected)
                button->SetToggleState(true);
        }
        ++m_slotCount;
    }
    Scroll().UpdateFrame();
    for (int i = 0; i < m_slotCount; ++i)
    {
        TWindow* slot = FindChild(Slot(i), -1);
        if (!slot)
            break;
        // Slots beyond the quest list are hidden. With two quests and three slots, slot2
        // disappears.
        if (i < static_cast<int>(m_quests.size()))
        {
            ShowPart(slot, true);
            FillSlot(slot, m_quests[size_t(i)]);
        }
        else
            ShowPart(slot, false);
    }
    // A selection past the end moves to the last slot: with three slots, index 4 becomes 2. When
    // there are neither slots nor quests it becomes 0, and ShowQuest then hides the details.
    if (m_slotCount > 0 && m_selected >= m_slotCount)
        m_selected = m_slotCount - 1;
    if (m_slotCount == 0)
        m_selected = 0;
    ShowQuest(m_selected);
}

void TQuestTracker::FillSlot(TWindow* slot, TQuestScript* quest)
{
    const TSharedString& start = quest->GetStartNPC();
    if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "npcicon"))
    {
        // A quest may have no start NPC; its slot then gets a cleared icon and an empty name.
        if (start.IsEmpty())
            icon->Clear();
        else
            icon->SetNpc(start);
    }
    const TNPCInfo* info = NPCInfo(start);
    SetPartText(slot, "npctext", info ? LabelText(info->displayNameKey) : TSharedString());
    SetPartText(slot, "questtext", quest->GetTitle());
    const std::vector<TQuestDelivery>& deliveries = quest->GetDeliveries();
    // Only the NPC of the first delivery is asked about, and the name stays empty for a quest
    // without deliveries. Just the result 1 hides the "questdone" mark; every other result shows
    // it.
    const TSharedString firstNPC = deliveries.empty() ? TSharedString() : deliveries.front().npc;
    ShowPart(FindPart(slot, "questdone"), quest->CheckDeliveries(firstNPC, true) != 1);
}

// Lua reaches this as "DoChoice", so the index may be anything. One outside the list is still
// stored, but it only hides "results", and OnInventoryUpdate checks the range before using it.
void TQuestTracker::ShowQuest(int index)
{
    // Every button is set, not only the chosen one, because the selection also changes without a
    // click, through Rebuild and SelectQuest.
    for (int k = 0; k < m_slotCount; ++k)
        if (TButton* button = FindPartAs<TButton>(FindChild(Slot(k), -1), "button"))
            button->SetToggleState(k == index);
    m_selected = index;
    TWindow* results = FindChild("results", -1);
    if (!results)
        return;
    if (index < 0 || index >= static_cast<int>(m_quests.size()))
    {
        ShowPart(results, false);
        return;
    }
    ShowPart(results, true);
    TQuestScript* quest = m_quests[size_t(index)];
    SetPartText(results, "questtitle", quest->GetTitle());
    SetPartText(results, "questdescrip", quest->GetDescription());
    TSharedString deliveryNPC;
    // This call has to come first: it fills in deliveryNPC, which ShowRewards needs for the
    // friendship icon.
    ShowDeliveries(results, quest, deliveryNPC);
    ShowRewards(results, quest, deliveryNPC);
}

// Fills the four fixed delivery rows; a fifth delivery would not be shown. A delivery with an
// empty item counts as absent. Each shown row overwrites deliveryNPC, so the caller gets the NPC
// of the last one, or an empty name when no row is shown.
void TQuestTracker::ShowDeliveries(TWindow* results, TQuestScript* quest, TSharedString& deliveryNPC)
{
    TInventory* inventory = Inventory();
    const std::vector<TQuestDelivery>& deliveries = quest->GetDeliveries();
    bool anyShown = false;
    for (int j = 0; j < 4; ++j)
    {
        const TQuestDelivery* delivery =
            j < static_cast<int>(deliveries.size()) && deliveries[size_t(j)].item.NotEmpty()
                ? &deliveries[size_t(j)]
                : nullptr;
        // An absent row keeps need at 0, which hides both its open and its finished text below.
        int need = 0, have = 0;
        if (delivery)
        {
            need = delivery->GetAmount();
            // The name may stand for an item or a piece of clothing, so the larger of the two
            // counts is used, not their sum. What was already handed over is added afterwards:
            // with 2 in stock, 1 given and 5 needed, the row shows 3 and 5. Without an inventory
            // only the given amount counts.
            if (inventory)
                have = std::max(inventory->GetItemCount(TItemAmount(delivery->item, -1)),
                                inventory->CountClothing(delivery->item, true));
            have += delivery->GetGiven();
        }
        // The test for at least one needed keeps an absent row, 0 of 0, from passing as complete.
        const bool complete = need >= 1 && have >= need;
        TIconWindow* icon = FindPartAs<TIconWindow>(results, TSharedString::Printf("delivery%d", j));
        if (icon)
        {
            if (!delivery)
                icon->Clear();
            else
            {
                icon->SetFindHint(true);
                int outfitSlot = 12;
                TClothingPart part;
                // Clothing is tried first, as the lookup also supplies the slot and part to draw;
                // a name it does not find is drawn as an item.
                if (FindClothingPiece(delivery->item, GetPlayerGender(), outfitSlot, part))
                    icon->SetClothing(outfitSlot, part, true);
                else
                    icon->SetItem(TItemAmount(delivery->item, -1));
            }
            ShowPart(FindPart(icon, "checkmark"), complete);
        }
        if (delivery)
        {
            anyShown = true;
            deliveryNPC = delivery->npc;
        }
        TWindow* todo = FindPart(results, TSharedString::Printf("deliverytext%d", j));
        ShowPart(todo, need > 0 && have < need);
        if (need > 0 && have < need)
            SetPartText(results, TSharedString::Printf("deliverytext%d", j),
                        LabelText("todo_status", Number(have), Number(need)));
        ShowPart(FindPart(results, TSharedString::Printf("deliverydonetext%d", j)), complete);
        // The finished text uses the needed amount twice, so a surplus stays out of sight: 7 held
        // of 5 needed reads as 5 and 5.
        if (complete)
            SetPartText(results, TSharedString::Printf("deliverydonetext%d", j),
                        LabelText("todo_status", Number(need), Number(need)));
        ShowPart(FindPart(results, TSharedString::Printf("deliverydonehighlight%d", j)), complete);
    }
    TWindow* wants = FindPart(results, "wants");
    TWindow* npc = FindPart(results, "deliverynpc");
    if (!anyShown)
    {
        ShowPart(wants, false);
        ShowPart(npc, false);
        return;
    }
    ShowPart(wants, true);
    if (TIconWindow* icon = FindPartAs<TIconWindow>(npc, "dnpcicon"))
        icon->SetNpc(deliveryNPC);
    ShowPart(npc, true);
    if (const TNPCInfo* info = NPCInfo(deliveryNPC))
        SetPartText(npc, "deliverynpc_name", LabelText(info->displayNameKey));
}

// Icon k belongs to reward k. A hidden reward therefore leaves its icon cleared instead of moving
// later ones up: money, hidden, item fill reward0 and reward2. Rewards after the fourth are not
// shown.
void TQuestTracker::ShowRewards(TWindow* results, TQuestScript* quest, const TSharedString& deliveryNPC)
{
    // The local list must live through the loop, because the reward pointer points into it.
    const std::vector<TRewardEntry> rewards = quest->GetRewards();
    TEconomy* economy = TEconomy::Peek();
    const int gender = GetPlayerGender();
    bool anyShown = false;
    for (int k = 0; k < 4; ++k)
    {
        TIconWindow* icon = FindPartAs<TIconWindow>(results, TSharedString::Printf("reward%d", k));
        if (!icon)
            continue;
        const TRewardEntry* reward = k < static_cast<int>(rewards.size()) ? &rewards[size_t(k)] : nullptr;
        bool shown = false;
        if (reward && !reward->hidden)
        {
            int outfitSlot = 12;
            TClothingPart part;
            switch (reward->kind)
            {
            case TRewardEntry::kFriendship:
                icon->SetFriendship(deliveryNPC, reward->amount);
                shown = true;
                break;
            case TRewardEntry::kMoney:
                icon->SetMoney(reward->amount);
                shown = true;
                break;
            case TRewardEntry::kRecipe:
            {
                const TRecipe* recipe = economy ? economy->FindRecipe(kRecipeAny, reward->name) : nullptr;
                // Item and collar recipes have a recipe icon of their own. Other types are drawn
                // as a pattern of the clothing piece for the player's gender; an unknown recipe,
                // or one without such a piece, leaves the icon cleared.
                if (recipe && (recipe->type == kRecipeItem || recipe->type == kRecipeCollar))
                {
                    icon->SetRecipe(reward->name);
                    shown = true;
                }
                else if (recipe && FindClothingPiece(reward->name, gender, outfitSlot, part))
                {
                    icon->SetPattern(reward->name, gender, outfitSlot, part, true);
                    shown = true;
                }
                break;
            }
            case TRewardEntry::kClothing:
                if (FindClothingPiece(reward->name, gender, outfitSlot, part))
                {
                    // The reward's own four tints replace those of the piece that was looked up.
                    for (int t = 0; t < 4; ++t)
                        part.tints[t] = reward->tints[t];
                    icon->SetClothing(outfitSlot, part, false);
                    shown = true;
                }
                break;
            default:
                icon->SetItem(TItemAmount(reward->name, -1));
                shown = true;
                break;
            }
        }
        // Every case that drew nothing ends here: no reward at this index, a hidden one, or a
        // recipe or clothing name that was not found.
        if (!shown)
            icon->Clear();
        anyShown = anyShown || shown;
    }
    ShowPart(FindChild("reward", -1), anyShown);
}

// Made anew from the window names on every call, so the tracker keeps no scroll object that
// Rebuild would have to update when it replaces the slots.
TSlotScroll TQuestTracker::Scroll()
{
    return TSlotScroll(this, "slotpane", "slotscroller", "slotscrollwindow", "slotscrollbar");
}

bool TQuestTracker::OnMessage(TMessage* message)
{
    return Scroll().OnSliderMessage(message, false);
}

void TQuestTracker::AdjustScroll(int delta)
{
    Scroll().Adjust(delta);
}

// Takes the first quest with this name and does nothing if there is none. The search follows the
// pointers in m_quests, so the list has to be current; OnInventoryUpdate calls this right after
// Rebuild.
void TQuestTracker::SelectQuest(const TSharedString& name)
{
    for (size_t i = 0; i < m_quests.size(); ++i)
    {
        if (m_quests[i]->GetName() != name)
            continue;
        ShowQuest(static_cast<int>(i));
        TWindow* scroller = FindChild("slotscroller", -1);
        ScrollSlotIntoView(FindChild(Slot(static_cast<int>(i)), -1), scroller, scroller,
                           [this](int delta) { AdjustScroll(delta); });
        return;
    }
}

// The selected quest is remembered by name because its index can shift: when the first of three
// quests ends, the one at index 2 moves to 1.
void TQuestTracker::OnInventoryUpdate()
{
    TSharedString remembered;
    if (m_selected >= 0 && m_selected < static_cast<int>(m_quests.size()))
    {
        const std::vector<TQuestScript*> current = DeliveryQuests();
        TQuestScript* selected = m_quests[size_t(m_selected)];
        // The old pointer is only compared, never followed, unless the quest is still active.
        if (std::find(current.begin(), current.end(), selected) != current.end())
            remembered = selected->GetName();
    }
    // A selected quest that is no longer active hands the selection to the first slot. This must
    // precede Rebuild, which shows whatever m_selected says.
    if (remembered.IsEmpty())
        m_selected = 0;
    Rebuild();
    // Rebuild has shown the quest at the old index, which may now be another one; this puts the
    // remembered quest back and scrolls to its slot.
    if (remembered.NotEmpty())
        SelectQuest(remembered);
}
