// The egg menu: listing the bag's eggs with their starting levels, scrolling, and dragging an egg to a nest.
#include "animals/eggmenu.h"

#include "animals/animallink.h"
#include "animals/bagdragitem.h"
#include "animals/egglevel.h"
#include "animals/petlibrary.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "core/window/message.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/inventory.h"

#include <memory>

using namespace TS50;

namespace
{
// Turns the bag's egg stacks into a list with one entry per egg, lets a script build the matching
// slots, and fills each slot with name, icon and starting levels. Rebuild runs once the child
// windows exist and again on request. The bag index stored in an entry travels through FillSlot
// into the egg slot, which hands it to the drag item when pressed. Slider messages and the
// script's scroll call go through a TSlotScroll that Scroll makes afresh.
TSharedString Number(int value)
{
    return TSharedString::Printf("%d", value);
}
} // namespace

TWindow* TEggMenu::Create()
{
    return new TEggMenu();
}

TClassId TEggMenu::ClassId()
{
    return MakeClassId(&TEggMenu::Create);
}

bool TEggMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TEggMenu::TEggMenu()
{
    RegisterLuaApi();
}

TEggMenu::~TEggMenu()
{
    // The script global is bound to this object, so the binding has to go before the object does.
    ReleaseLuaBindings(this);
}

TSlotScroll TEggMenu::Scroll()
{
    return TSlotScroll(this, "eggslotpane", "eggslotscroller", "eggslotscrollwindow", "eggslotscrollbar");
}

void TEggMenu::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    Rebuild();
}

// Reads the bag again from scratch. The stored bag indexes match the item list as it is now, so a
// change to the bag makes them stale until the next call.
void TEggMenu::Rebuild()
{
    m_eggs.clear();
    IAnimalLink* link = GetAnimalLink();
    TInventory* inventory = link ? link->GetInventory() : nullptr;
    TEconomy* economy = TEconomy::Peek();
    if (inventory && economy)
    {
        const std::vector<TBagSlot>& bag = inventory->GetItems();
        for (size_t b = 0; b < bag.size(); ++b)
        {
            const TEconomyItem* item = economy->FindItem(bag[b].item.name);
            if (!item || item->source != kSourceEgg)
                continue;
            // A stack of three eggs gives three entries that share one bag index; a count of zero
            // gives none.
            for (int n = 0; n < bag[b].count; ++n)
                m_eggs.push_back({bag[b].item.name, bag[b].item.variant, static_cast<int>(b)});
        }
    }
    if (TWindow* scroller = FindChild("eggslotscroller", -1))
    {
        scroller->DeleteChildren();
        scroller->SetSize(0, 0);
        if (TWindowManager* manager = GetWindowManager())
            manager->DoLuaStringInWindow(
                scroller, TSharedString::Printf("MakeStableEggSlots(%d);", static_cast<int>(m_eggs.size())));
        scroller->FitToChildren();
    }
    m_slotCount = 0;
    // The count comes from the windows that exist, not from the eggs: with eggslot0 to eggslot4
    // present it stops at 5. A gap in the numbering would end it early.
    while (FindChild(TSharedString::Printf("eggslot%d", m_slotCount), -1))
        ++m_slotCount;
    if (m_slotCount == 0)
    {
        ShowPart(this, false);
        return;
    }
    ShowPart(this, true);
    TSlotScroll scroll = Scroll();
    scroll.UpdateFrame();
    if (scroll.Range() > 0 && scroll.scroller)
        scroll.scroller->SetPosition(scroll.scroller->GetRect().left, 0);
    // Bounded by both counts, so neither a surplus slot nor a surplus egg is read past the end of
    // the list.
    for (int i = 0; i < m_slotCount && i < static_cast<int>(m_eggs.size()); ++i)
    {
        TWindow* slot = FindChild(TSharedString::Printf("eggslot%d", i), -1);
        if (!slot)
            break;
        FillSlot(slot, m_eggs[size_t(i)]);
    }
}

void TEggMenu::FillSlot(TWindow* slot, const TEggEntry& egg)
{
    SetPartText(slot, "species", LabelText(egg.name));
    if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "eggsloticon"))
    {
        icon->SetItem(TItemAmount(egg.name, egg.eggLevel));
        // An icon window that is not an egg slot still shows the egg but gets no bag index.
        if (TEggSlot* eggSlot = WindowCast<TEggSlot>(icon))
            eggSlot->SetBagSlot(egg.bagSlot);
    }
    int climb = 0, dig = 0, happiness = 0;
    EggLevelToAnimalLevel(egg.eggLevel, climb, dig, happiness);
    // Dig and happiness are shown one higher than the decoded level, so level 0 reads as 1. Climb
    // is shown as the library's height for that level, or 0 without a library.
    SetPartText(slot, "dig", Number(dig + 1));
    TPetLibrary* library = TPetLibrary::Peek();
    SetPartText(slot, "climb", Number(library ? library->GetClimbHeight(climb) : 0));
    SetPartText(slot, "happy", Number(happiness + 1));
}

bool TEggMenu::OnMessage(TMessage* message)
{
    return Scroll().OnSliderMessage(message, false);
}

void TEggMenu::AdjustEggScroll(int delta)
{
    Scroll().Adjust(delta);
}

TWindow* TEggSlot::Create()
{
    return new TEggSlot();
}

TClassId TEggSlot::ClassId()
{
    return MakeClassId(&TEggSlot::Create);
}

bool TEggSlot::IsKindOf(TClassId id) const
{
    return id == ClassId() || TIconWindow::IsKindOf(id);
}

bool TEggSlot::OnMouseDown(const TPoint& point)
{
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return true;
    // The press is converted to screen coordinates and passed on first, so the drag begins with
    // the current position.
    link->SetMousePosition(ClientToScreen(point));
    link->StartDrag(
        std::make_unique<TBagDragItem>(GetSprite(), TItemAmount(GetName(), GetVariant()), m_bagSlot));
    DoWindowScriptString("OnEggInventoryClick();");
    return true;
}

bool TEggSlot::OnMouseMove(const TPoint&)
{
    return true;
}
