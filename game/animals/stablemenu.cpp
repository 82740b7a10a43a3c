// The stable menu: its slots and incubation meters, scrolling, nests, pet swaps, dismissal and the profile
// dialog.
#include "animals/stablemenu.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/stable.h"
#include "animals/stablebuilding.h"
#include "characters/player.h"
#include "common/dialogparts.h"
#include "common/meterwindow.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "economy/shop.h"
#include "world/town.h"

using namespace TS50;

namespace
{
// Shows every animal but the current one in numbered slots, followed by the free nests, and
// carries out swaps, dismissals and nest purchases. Refresh rebuilds the slots and the record list
// behind them, and it runs again after each action that changes the stable or the nests. Between
// refreshes a timer updates only the incubation meters. Slot numbers skip the current pet, so each
// action turns its slot into a stable index before it changes anything.
constexpr int kMeterPeriodMs = 16;
constexpr int kEveryPeriod = 1;

TSharedString Number(int value)
{
    return TSharedString::Printf("%d", value);
}

// Looked up afresh on each use and null while there is no world, so callers test it every time.
TStable* WorldStable()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetStable() : nullptr;
}

TInventory* WorldInventory()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetInventory() : nullptr;
}

// The list belongs to the town's shop table and is indexed by stable level; a missing link, town
// or table gives null.
const std::vector<int>* StablePrices()
{
    IAnimalLink* link = GetAnimalLink();
    const TTown* town = link ? link->GetTown() : nullptr;
    const TShopTable* shops = town ? town->GetShops() : nullptr;
    return shops ? &shops->GetStablePrices() : nullptr;
}
} // namespace

TWindow* TStableMenu::Create()
{
    return new TStableMenu();
}

TClassId TStableMenu::ClassId()
{
    return MakeClassId(&TStableMenu::Create);
}

bool TStableMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TStableMenu::TStableMenu()
{
    RegisterLuaApi();
}

TStableMenu::~TStableMenu()
{
    // The menu's Lua functions are bound to this window, so they are released before it goes.
    ReleaseLuaBindings(this);
}

// Built anew for each use, so it does not carry window pointers over a Refresh that has deleted
// the slots.
TSlotScroll TStableMenu::Scroll()
{
    return TSlotScroll(this, "stableslotpane", "stableslotscroller", "stableslotscrollwindow",
                       "stableslotscrollbar");
}

// The base goes first, then the slots are built, so the timer's first tick finds them ready.
void TStableMenu::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    Refresh();
    SetTimer(kMeterPeriodMs, kEveryPeriod);
}

// With current index 2, slots 0 and 1 are animals 0 and 1, and slot 2 is animal 3. Refresh skips
// the same animal, so m_animals follows this numbering. A negative slot is not caught here;
// callers check for it.
int TStableMenu::SlotToIndex(int slot) const
{
    const TStable* stable = WorldStable();
    const int current = stable ? stable->GetCurrentIndex() : 0;
    return slot >= current ? slot + 1 : slot;
}

// Compares addresses without reading the record, so it can be asked about one that has been
// deleted.
bool TStableMenu::IsInStable(const TAnimalStats* record)
{
    const TStable* stable = WorldStable();
    for (int i = 0; stable && i < stable->GetAnimalCount(); ++i)
        if (stable->GetAnimal(i) == record)
            return true;
    return false;
}

void TStableMenu::Refresh()
{
    m_animals.clear();
    TStable* stable = WorldStable();
    TInventory* inventory = WorldInventory();
    for (int i = 0; stable && i < stable->GetAnimalCount(); ++i)
        if (i != stable->GetCurrentIndex())
            m_animals.push_back(stable->GetAnimal(i));

    if (TWindow* scroller = FindChild("stableslotscroller", -1))
    {
        // The old slots must go before new ones reuse their names, and the size is reset so that
        // FitToChildren measures the new ones alone.
        scroller->DeleteChildren();
        scroller->SetSize(0, 0);
        const int others = stable ? std::max(0, stable->GetAnimalCount() - 1) : 0;
        const int nests = inventory ? inventory->GetNestCount() : 1;
        // Three other animals and five nests run MakeStableSlots(3, 2). More animals than nests
        // give 0 free nests, not a negative number.
        if (TWindowManager* manager = GetWindowManager())
            manager->DoLuaStringInWindow(scroller, TSharedString::Printf("MakeStableSlots(%d, %d);", others,
                                                                         std::max(0, nests - others)));
        scroller->FitToChildren();
    }
    // The script makes the slots, so they are counted by name; the numbering has to run from slot0
    // without a gap.
    m_slotCount = 0;
    while (FindChild(TSharedString::Printf("slot%d", m_slotCount), -1))
        ++m_slotCount;

    TSlotScroll scroll = Scroll();
    scroll.UpdateFrame();
    if (scroll.scroller)
        scroll.scroller->SetPosition(scroll.scroller->GetRect().left, 0);

    // The offer is hidden once the next level lies past the price list, the same limit BuyNest
    // applies.
    if (TWindow* buy = FindChild("buynest", -1))
    {
        const std::vector<int>* prices = StablePrices();
        const int next = inventory ? inventory->GetStableLevel() + 1 : 0;
        const bool more = prices && inventory && next >= 0 && next < static_cast<int>(prices->size());
        ShowPart(buy, more);
        if (more)
            SetPartText(buy, "nestamount",
                        LabelText("stablemenu_nestamount", Number((*prices)[size_t(next)])));
    }

    // Slots beyond the last animal are empty nests and stay as the script made them.
    for (int i = 0; i < m_slotCount && i < static_cast<int>(m_animals.size()); ++i)
        if (TWindow* slot = FindChild(TSharedString::Printf("slot%d", i), -1))
            FillSlot(slot, *m_animals[size_t(i)]);
    UpdateMeters();
}

// Dig and charm count from 0 in the record and are shown from 1; the climb height is shown
// unchanged.
void TStableMenu::FillSlot(TWindow* slot, const TAnimalStats& record)
{
    const TSharedString species = record.GetSpeciesName();
    SetPartText(slot, "species", LabelText(species));
    if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "stablesloticon"))
        icon->SetPet(species);
    SetPartText(slot, "dig", Number(record.GetDigSkill() + 1));
    SetPartText(slot, "climb", Number(record.GetClimbHeight()));
    SetPartText(slot, "happy", Number(record.GetCharmLevel() + 1));
}

void TStableMenu::UpdateMeters()
{
    for (int i = 0; i < m_slotCount && i < static_cast<int>(m_animals.size()); ++i)
    {
        const TAnimalStats* record = m_animals[size_t(i)];
        // The list dates from the last Refresh, and an animal may have left the stable since, so
        // membership is checked before the record is read.
        if (!IsInStable(record))
            continue;
        TWindow* slot = FindChild(TSharedString::Printf("slot%d", i), -1);
        TWindow* incubating = slot ? FindPart(slot, "incubating") : nullptr;
        if (!incubating)
            continue;
        const int left = record->GetIncubationLeft();
        if (left <= 0)
        {
            ShowPart(incubating, false);
            continue;
        }
        ShowPart(incubating, true);
        if (TMeterWindow* meter = FindPartAs<TMeterWindow>(incubating, "meter"))
            meter->SetValue(record->GetIncubationFraction());
        // From one minute up the text gives minutes: 90000 ms is 90000 / 60000 + 1 = 2. At 59999
        // ms or less the text without a number is used.
        SetPartText(incubating, "metertime",
                    left > 59999 ? LabelText("stablemenu_incubating_time", Number(left / 60000 + 1))
                                 : LabelText("stablemenu_incubating_time_minute"));
    }
}

bool TStableMenu::OnTimer()
{
    UpdateMeters();
    return true;
}

bool TStableMenu::OnMessage(TMessage* message)
{
    return Scroll().OnSliderMessage(message, false);
}

void TStableMenu::AdjustStableScroll(int pixels)
{
    Scroll().Adjust(pixels);
}

// With four animals and current index 1, slot 1 picks animal 2; after the refresh slot 1 shows
// animal 1, the former pet. A slot that is an empty nest gives an index past the list and does
// nothing.
void TStableMenu::DoStableChoice(int slot)
{
    IAnimalLink* link = GetAnimalLink();
    TStable* stable = WorldStable();
    const int index = SlotToIndex(slot);
    if (!stable || slot < 0 || index >= stable->GetAnimalCount())
        return;
    // The index is set first because CreatePet is handed the stable and not the chosen animal. The
    // link needs no test here, since the stable was reached through it.
    stable->SetCurrent(index);
    if (TPlayer* player = link->GetPlayer())
        player->CreatePet(stable);
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++PetSwaps", 0);
    Refresh();
}

void TStableMenu::DismissAnimal(int slot)
{
    IAnimalLink* link = GetAnimalLink();
    TStable* stable = WorldStable();
    const int index = SlotToIndex(slot);
    if (!stable || slot < 0 || index >= stable->GetAnimalCount())
        return;
    const TAnimalStats* record = stable->GetAnimal(index);
    // The pen pets let go of the record before RemoveAnimal deletes it.
    if (const TTown* town = link->GetTown())
        for (TStableBuilding* building : town->GetStableBuildings())
            building->RemovePenPet(record);
    // SlotToIndex never yields the current index, which keeps the rule that the current pet is not
    // removed.
    stable->RemoveAnimal(index);
    Refresh();
}

bool TStableMenu::BuyNest()
{
    TInventory* inventory = WorldInventory();
    const std::vector<int>* prices = StablePrices();
    if (!inventory || !prices)
        return false;
    // The price is that of the level to be reached: at level 0 the entry at index 1 is charged.
    const int next = inventory->GetStableLevel() + 1;
    // Past the price list there is no further nest to sell.
    if (next < 0 || next >= static_cast<int>(prices->size()))
        return false;
    const int price = (*prices)[size_t(next)];
    // Having exactly the price is enough. Every refusal comes before the money or the level is
    // touched.
    if (inventory->GetMoney() < price)
        return false;
    inventory->AddMoney(-price);
    inventory->IncreaseStableLevel();
    // Runs after the level has risen, so the new nest appears and the offer shows the following
    // price.
    Refresh();
    DoWindowScriptString("OnNestBuy();");
    // Money changed hands: kept at once, not with the next commit.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->CommitQueuedSaves();
    return true;
}

void TStableMenu::OpenStableProfile()
{
    // One profile at a time: closing finds only the first.
    if (FindUnderRoot("stableprofile"))
        return;
    // The menu is hidden only once the profile has opened; otherwise a failed opening would leave
    // the player with neither.
    if (!OpenCentredDialog("stableprofile", "scripts/stableprofile.lua"))
        return;
    ShowPart(FindUnderRoot("stablemenu"), false);
}

// Brings back the menu that OpenStableProfile hid, so scripts should close the profile through
// here.
void TStableMenu::CloseStableProfile()
{
    RemoveAndDestroy(FindUnderRoot("stableprofile"));
    ShowPart(FindUnderRoot("stablemenu"), true);
}
