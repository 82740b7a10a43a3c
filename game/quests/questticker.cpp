// The quest ticker: its panels of missing items, rotation between quests, and the notices of items obtained.
#include "quests/questticker.h"

#include "characters/avatarlibrary.h"
#include "characters/npclibrary.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/windowstyle.h"
#include "economy/clothingpiece.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "quests/questlink.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"

#include <algorithm>
#include <cstdlib>

using namespace TS50;

namespace
{
// Shows what the listed quests still need, one quest at a time. FillPanel writes a quest's missing
// deliveries into one of two panels; when the hold time ends, Tick puts the next quest in panel 0,
// the old one in panel 1, and slides them across. Inventory updates refill both panels and tell
// the window script about items used up or completed. m_current and m_previous point to quests
// owned elsewhere, so changes to the list go through ResetScroll to keep panels, timers and
// pointers in step.
TInventory* Inventory()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetInventory() : nullptr;
}

const TRecipe* FindAnyRecipe(const TSharedString& name)
{
    TEconomy* economy = TEconomy::Peek();
    return economy && name.NotEmpty() ? economy->FindRecipe(kRecipeAny, name) : nullptr;
}

// The string-table text of the NPC's display label; empty when the library does not know him.
bool NPCDisplayText(const TSharedString& npc, TSharedString& text)
{
    TNPCLibrary* library = TNPCLibrary::Peek();
    const TNPCInfo* info = library ? library->GetInfo(npc) : nullptr;
    if (!info)
        return false;
    text = LabelText(info->displayNameKey);
    return true;
}

TSharedString IconName(int index)
{
    return TSharedString::Printf("qticon%d", index);
}
} // namespace

TWindow* TQuestTicker::Create()
{
    return new TQuestTicker();
}

TClassId TQuestTicker::ClassId()
{
    return MakeClassId(&TQuestTicker::Create);
}

bool TQuestTicker::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TQuestTicker::TQuestTicker()
{
    if (TInventory* inventory = Inventory())
        inventory->AddInventoryListener(this);
    RegisterLuaApi();
}

TQuestTicker::~TQuestTicker()
{
    // The inventory has had this window as a listener since the constructor, so it has to be
    // removed before the window is gone.
    ReleaseLuaBindings(this);
    if (IQuestLink* link = GetQuestLink())
    {
        if (TInventory* inventory = link->GetInventory())
            inventory->RemoveInventoryListener(this);
        link->DetachQuestTicker(this);
    }
}

void TQuestTicker::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // The style gives seconds and the timers run in milliseconds: the defaults of 1 and 10 become
    // 1000 and 10000.
    m_scrollTime = static_cast<int>(style.GetNumber("scroll", 1.0) * 1000.0);
    m_holdTime = static_cast<int>(style.GetNumber("cycle", 10.0) * 1000.0);
    m_scrollTimer = m_scrollTime;
    m_holdTimer = m_holdTime;
    m_iconCount = 0;
    // Slots are numbered without a gap from qticon0; qticon0 to qticon3 give a count of 4, and the
    // first missing name ends it.
    while (FindChild(IconName(m_iconCount), -1))
        ++m_iconCount;
    UpdateArrows();
    ShowPart(Panel(0), false);
    ShowPart(Panel(1), false);
    // Quests whose items are already there are added and remembered without a notice.
    CheckItemsObtained(false);
}

TWindow* TQuestTicker::Panel(int panel)
{
    return FindChild(TSharedString::Printf("qtpanel%d", panel), -1);
}

void TQuestTicker::UpdateArrows()
{
    const bool arrows = m_quests.size() >= 2;
    ShowPart(FindChild("quest_ticker_left", -1), arrows);
    ShowPart(FindChild("quest_ticker_right", -1), arrows);
}

void TQuestTicker::FillPanel(TQuestScript* quest, int panel)
{
    std::vector<TSharedString>& items = m_panelItems[panel];
    // Emptied before the early returns, so GetIconItem finds no items of a quest the panel no
    // longer shows.
    items.clear();
    TWindow* window = Panel(panel);
    if (!window)
        return;
    if (!quest)
    {
        ShowPart(window, false);
        return;
    }
    ShowPart(window, true);
    TInventory* inventory = Inventory();
    int used = 0;
    bool anyItem = false;
    TSharedString lastNPC;
    const std::vector<TQuestDelivery>& deliveries = quest->GetDeliveries();
    for (size_t d = 0; d < deliveries.size() && static_cast<int>(d) < m_iconCount; ++d)
    {
        const TQuestDelivery& delivery = deliveries[d];
        lastNPC = delivery.npc;
        int needed = 0;
        if (delivery.item.NotEmpty())
        {
            anyItem = true;
            int have = 0;
            if (inventory)
                have = std::max(inventory->GetItemCount(TItemAmount(delivery.item, -1)),
                                inventory->CountClothing(delivery.item, false));
            // 10 wanted with 3 in the bag and 2 already given leave 5; zero or less means the
            // delivery needs no slot.
            needed = delivery.GetAmount() - (have + delivery.GetGiven());
        }
        if (needed <= 0)
            continue;
        TWindow* slot = FindPart(window, IconName(used));
        ShowPart(slot, true);
        const TRecipe* recipe = FindAnyRecipe(delivery.item);
        if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "qtitem"))
        {
            int outfitSlot = 12;
            TClothingPart part;
            const TAvatarTexture* texture = nullptr;
            if (FindClothingPiece(delivery.item, GetPlayerGender(), outfitSlot, part, &texture))
            {
                // Random tints come first because the recipe's own colours overwrite them below; a
                // negative colour leaves the random tint.
                if (TAvatarLibrary* avatars = TAvatarLibrary::Peek())
                    avatars->RandomizeTints(*texture, part);
                bool coloured = false;
                if (recipe)
                    for (size_t c = 0; c < recipe->colours.size() && c < 4; ++c)
                        if (recipe->colours[c] >= 0)
                        {
                            part.tints[c] = recipe->colours[c];
                            coloured = true;
                        }
                icon->SetClothing(outfitSlot, part, !coloured);
            }
            else
                icon->SetItem(TItemAmount(delivery.item, -1));
            icon->SetFindHint(true);
        }
        SetPartText(slot, "qtamount", TSharedString::Printf("%d", needed));
        const TSharedString recipeItem = recipe ? delivery.item : TSharedString();
        ShowPart(FindPart(slot, "qticonbutton"), recipeItem.NotEmpty());
        ShowPart(FindPart(slot, "qtcheckmark"), recipe && inventory && inventory->CanCraft(recipe, false));
        // An entry goes in even when it is empty, which keeps the list index equal to the slot
        // index.
        items.push_back(recipeItem);
        ++used;
    }
    // Slots left from a longer list are hidden; OnInventoryUpdate takes a shown slot for a missing
    // item.
    for (int i = used; i < m_iconCount; ++i)
        ShowPart(FindPart(window, IconName(i)), false);

    TSharedString display;
    // The text names the NPC of the last delivery looked at and stays blank if the library does
    // not know him.
    const bool known = NPCDisplayText(lastNPC, display);
    TWindow* wants = FindPart(window, "quest_ticker_who_wants");
    TWindow* ready = FindPart(window, "quest_ticker_return");
    if (used > 0)
    {
        ShowPart(ready, false);
        ShowPart(wants, true);
        SetPartText(window, "quest_ticker_who_wants",
                    known ? LabelText("questticker_npc_wants", display) : "");
    }
    else
    {
        ShowPart(wants, false);
        ShowPart(ready, true);
        const char* label = anyItem ? "questticker_npc_ready" : "questticker_npc_ready_no_items";
        SetPartText(window, "quest_ticker_return", known ? LabelText(label, display) : "");
    }
}

// Ends a slide at once: panel 0 shows m_current at the origin, panel 1 is hidden and a full hold
// time starts.
void TQuestTicker::ResetScroll()
{
    m_scrollTimer = m_scrollTime;
    m_holdTimer = m_holdTime;
    if (TWindow* panel = Panel(0))
        panel->SetPosition(0, 0);
    FillPanel(m_current, 0);
    if (TWindow* panel = Panel(1))
    {
        ShowPart(panel, false);
        panel->SetPosition(0, 0);
    }
    m_previous = nullptr;
}

// Wraps at both ends: of three quests, forward from the third gives the first and back from the
// first gives the third. Null if the quest is not in the list.
TQuestScript* TQuestTicker::NextQuest(TQuestScript* quest, int direction) const
{
    auto at = std::find(m_quests.begin(), m_quests.end(), quest);
    if (at == m_quests.end())
        return nullptr;
    if (direction < 1)
        return at == m_quests.begin() ? m_quests.back() : *(at - 1);
    ++at;
    return at == m_quests.end() ? m_quests.front() : *at;
}

void TQuestTicker::Tick(int dtMs)
{
    // The timers are kept full so that a second quest starts with a whole hold time.
    if (m_quests.size() < 2)
    {
        m_scrollTimer = m_scrollTime;
        m_holdTimer = m_holdTime;
        return;
    }
    if (m_locked)
        return;
    if (m_holdTimer > 0)
    {
        m_holdTimer -= dtMs;
        if (m_holdTimer < 1)
        {
            // The slide starts in this same call, since the hold timer is now used up.
            m_previous = m_current;
            m_current = NextQuest(m_current, 1);
            FillPanel(m_current, 0);
            FillPanel(m_previous, 1);
        }
    }
    if (m_holdTimer > 0)
        return;
    m_scrollTimer -= dtMs;
    // Leaving here also keeps a scroll time of 0 away from the division below.
    if (m_scrollTimer < 1)
    {
        ResetScroll();
        return;
    }
    // f falls from 1 to 0. Halfway, with panels 200 wide, panel 0 is at -100 and panel 1 at 100:
    // the new quest comes in from the left as the old one leaves to the right.
    const float f = static_cast<float>(m_scrollTimer) / static_cast<float>(m_scrollTime);
    if (TWindow* panel = Panel(0))
        panel->SetPosition(static_cast<int>(-(static_cast<float>(panel->GetWidth()) * f)), 0);
    if (TWindow* panel = Panel(1))
        panel->SetPosition(static_cast<int>(static_cast<float>(panel->GetWidth()) * (1.0f - f)), 0);
}

// A quest already listed is not added or announced again, but can still be selected. The first one
// becomes current even without select.
void TQuestTicker::AddQuest(TQuestScript* quest, bool select)
{
    if (!quest)
        return;
    if (std::find(m_quests.begin(), m_quests.end(), quest) == m_quests.end())
    {
        m_quests.push_back(quest);
        DoWindowScriptString(TSharedString("OnQuestAdded(") + LuaQuote(quest->GetName()) + ");");
    }
    if (select || !m_current)
    {
        m_current = quest;
        ResetScroll();
    }
    UpdateArrows();
}

// Has to be called before the quest is destroyed, because the ticker keeps bare pointers. A
// removed m_previous ends the slide, or the next inventory update would fill panel 1 from it.
void TQuestTicker::RemoveQuest(TQuestScript* quest)
{
    m_quests.erase(std::remove(m_quests.begin(), m_quests.end(), quest), m_quests.end());
    if (quest == m_current)
    {
        m_current = m_quests.empty() ? nullptr : m_quests.front();
        ResetScroll();
    }
    else if (quest == m_previous)
        ResetScroll();
    UpdateArrows();
}

void TQuestTicker::Clear()
{
    m_quests.clear();
    m_current = nullptr;
    ResetScroll();
    UpdateArrows();
}

void TQuestTicker::SelectQuest(const TSharedString& name)
{
    for (TQuestScript* quest : m_quests)
        if (quest->GetName() == name)
        {
            m_current = quest;
            ResetScroll();
            return;
        }
}

// Looks at the NPC of a quest's first delivery; HasDeliveries keeps front() off an empty list.
void TQuestTicker::SelectNPC(const TSharedString& npc)
{
    for (TQuestScript* quest : m_quests)
        if (quest->HasDeliveries() && quest->GetDeliveries().front().npc == npc)
        {
            m_current = quest;
            ResetScroll();
            return;
        }
}

void TQuestTicker::Advance(int direction)
{
    if (TQuestScript* next = NextQuest(m_current, direction))
        m_current = next;
    ResetScroll();
}

TSharedString TQuestTicker::GetIconItem(int panel, int index)
{
    if (panel < 0 || panel > 1 || index < 0 || index >= static_cast<int>(m_panelItems[panel].size()))
        return TSharedString();
    const TSharedString& entry = m_panelItems[panel][size_t(index)];
    return FindAnyRecipe(entry) ? entry : TSharedString();
}

// m_obtained remembers the quests already noticed. With 5 items needed, going from 4 to 5 gives a
// notice and 6 gives none; falling back to 4 forgets the quest, so reaching 5 again gives a new
// one.
void TQuestTicker::CheckItemsObtained(bool notify)
{
    IQuestLink* link = GetQuestLink();
    TQuestManager* manager = link ? link->GetQuestManager() : nullptr;
    if (!manager)
        return;
    std::vector<TQuestScript*> quests;
    manager->GetDeliveryQuests(quests);
    for (TQuestScript* quest : quests)
    {
        const TSharedString name = quest->GetName();
        if (quest->CheckDeliveries(TSharedString(), false) == 1)
        {
            m_obtained.erase(name);
            continue;
        }
        if (m_obtained.count(name))
            continue;
        m_obtained.insert(name);
        AddQuest(quest, true);
        if (notify)
            DoWindowScriptString(TSharedString("OnQuestItemsObtained(") + LuaQuote(name) + ");");
    }
}

void TQuestTicker::OnInventoryUpdate()
{
    struct TShown
    {
        TSharedString item;
        int count;
        TPoint centre;
    };
    // Names, amounts and centres are read off the panel before FillPanel overwrites them, since a
    // finished item's slot may be hidden or go to the next item.
    std::vector<TShown> before;
    TWindow* panel = Panel(0);
    for (int i = 0; panel && i < m_iconCount; ++i)
    {
        TWindow* slot = FindPart(panel, IconName(i));
        if (!IsPartShown(slot))
            continue;
        TIconWindow* icon = FindPartAs<TIconWindow>(slot, "qtitem");
        before.push_back({icon ? icon->GetName() : TSharedString(),
                          std::atoi(GetPartText(slot, "qtamount").CStr()), GetScreenCentre(slot)});
    }
    FillPanel(m_current, 0);
    FillPanel(m_previous, 1);
    if (panel)
        for (const TShown& shown : before)
        {
            bool kept = false;
            // An item may have moved to a lower slot, so the search covers them all. An amount of
            // 5 that is now 3, or gone, sends the decrement at its old place; 5 or more does not.
            for (int i = 0; i < m_iconCount && !kept; ++i)
            {
                TWindow* slot = FindPart(panel, IconName(i));
                if (!IsPartShown(slot))
                    continue;
                TIconWindow* icon = FindPartAs<TIconWindow>(slot, "qtitem");
                kept = (icon ? icon->GetName() : TSharedString()) == shown.item &&
                       std::atoi(GetPartText(slot, "qtamount").CStr()) >= shown.count;
            }
            if (!kept)
                DoWindowScriptString(TSharedString::Printf("OnQuestTickerItemDecrement(%d, %d);",
                                                           shown.centre.x, shown.centre.y));
        }
    // Comes last because it may select another quest and refill panel 0, which would make the old
    // items look used up in the comparison above.
    CheckItemsObtained(true);
}
