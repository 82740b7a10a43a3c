// The tutorial script's functions: its control, tips, input restrictions and its queries over the whole game.
#include "common/dialogparts.h"
#include "quests/tutorialmanager.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/zoo.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/rollover.h"
#include "common/scriptstate.h"
#include "common/tutorialtarget.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/script/script.h"
#include "core/window/button.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/craftmenu.h"
#include "economy/economy.h"
#include "economy/farmtile.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/gardenplant.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"
#include "economy/loot.h"
#include "economy/shopmenu.h"
#include "quests/questlink.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"
#include "quests/questticker.h"
#include "quests/tutorialbuttonblocker.h"
#include "world/portal.h"
#include "world/town.h"

#include <cctype>

using namespace TS50;

namespace
{
// The script sees "" rather than nil for an empty answer.
TSharedString ScriptString(const TSharedString& text)
{
    // The test is on the data pointer, not the length, so a string that has data, even an empty
    // one, passes through unchanged.
    return text.Data() ? text : TSharedString("");
}

// Looks the link up afresh on each call and passes on a null from either step, so callers have a
// single pointer to test.
TInventory* Inventory()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetInventory() : nullptr;
}

TQuestManager* Quests()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetQuestManager() : nullptr;
}

// Null when the link, the player or the pet is missing, which lets the pet functions further down
// cover all three cases with one test.
TPet* Pet()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetPlayer() ? link->GetPlayer()->GetPet() : nullptr;
}

// IsSeed, IsGrowing, IsHarvestable, DoingPlayerAction and the "garden" kind of BlockClicks all
// refer to this one plot, whatever else is planted elsewhere.
TFarmTile* FirstPlot()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetGarden() ? link->GetGarden()->GetFirstBaseFarm() : nullptr;
}

// An exact match, not "at least this far": a ready plant no longer counts as growing, and a
// missing or empty plot answers false for every state.
bool FirstPlotPlantIn(int state)
{
    TFarmTile* plot = FirstPlot();
    return plot && plot->GetPlant() && plot->GetPlant()->GetState() == state;
}

// The type narrows the lookup, so a bouquet's name asked for as kRecipeCollar is not a match.
// Without an economy nothing is a recipe.
bool IsRecipeOf(int type, const TSharedString& name)
{
    TEconomy* economy = TEconomy::Peek();
    return economy && economy->FindRecipe(type, name) != nullptr;
}

// A plain function so that it can be handed to FindBagSlot as its test. StartItemButtonBlocker
// uses it too, which keeps both agreeing on what a flower seed is.
bool IsFlowerSeedItem(const TSharedString& name)
{
    TEconomy* economy = TEconomy::Peek();
    return economy && economy->IsFlowerSeed(name);
}

// The index of the first bag stack that passes the test; the fallback when none does.
template <typename TTest> int FindBagSlot(TTest test, int fallback)
{
    // The lowest matching index wins: a bag of egg, seed, seed gives 1 for seeds. The fallback
    // also covers a missing inventory. Since 0 is a real slot, a caller that must know whether
    // anything was found has to pass -1.
    if (TInventory* inventory = Inventory())
    {
        const std::vector<TBagSlot>& bag = inventory->GetItems();
        for (size_t i = 0; i < bag.size(); ++i)
            if (test(bag[i].item.name))
                return static_cast<int>(i);
    }
    return fallback;
}

// Callers must test the result: it is null without a link or manager, and otherwise whatever
// GetNPC answers for the name.
TNPC* FindNPC(const TSharedString& name)
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetNPCManager() ? link->GetNPCManager()->GetNPC(name) : nullptr;
}
} // namespace

// Binds each Lua global to a method of this object. The quoted names are what the scripts call, so
// a method can be renamed freely but its string cannot. The bindings carry this pointer, so the
// script must not call them once the manager is gone.
void TTutorialManager::RegisterApi()
{
    // m_script has to be set before this runs, since its state is what every binding below goes
    // into.
    lua_State* L = m_script->GetState();
    // Control and tips.
    BindLuaGlobal(L, "StartTutorial", this, &TTutorialManager::StartTutorial);
    // The Lua name and the method name differ here and in the other bindings to a method ending in
    // Lua: the script's EndTutorial reaches EndTutorialLua.
    BindLuaGlobal(L, "EndTutorial", this, &TTutorialManager::EndTutorialLua);
    BindLuaGlobal(L, "MarkDone", this, &TTutorialManager::MarkDoneLua);
    BindLuaGlobal(L, "IsDone", this, &TTutorialManager::IsDoneLua);
    BindLuaGlobal(L, "TutorialEnabled", this, &TTutorialManager::TutorialEnabled);
    BindLuaGlobal(L, "CanTriggerNextTutorial", this, &TTutorialManager::CanTriggerNextTutorial);
    BindLuaGlobal(L, "GetTutorialTime", this, &TTutorialManager::GetTutorialTime);
    BindLuaGlobal(L, "GetTutorialEvent", this, &TTutorialManager::GetTutorialEvent);
    BindLuaGlobal(L, "TutorialErrorWrite", this, &TTutorialManager::TutorialErrorWrite);
    // The leading underscore is part of the global's name, so the script has to write it as well.
    BindLuaGlobal(L, "_EnableNPCRollovers", this, &TTutorialManager::EnableNPCRollovers);
    BindLuaGlobal(L, "DisplayTutorial", this, &TTutorialManager::DisplayTutorialLua);
    BindLuaGlobal(L, "HideTutorial", this, &TTutorialManager::HideTutorialLua);
    // Input restrictions.
    BindLuaGlobal(L, "StartButtonBlocker", this, &TTutorialManager::StartButtonBlocker);
    BindLuaGlobal(L, "StartStrictButtonBlocker", this, &TTutorialManager::StartStrictButtonBlocker);
    BindLuaGlobal(L, "StartItemButtonBlocker", this, &TTutorialManager::StartItemButtonBlocker);
    BindLuaGlobal(L, "AddButtonBlocker", this, &TTutorialManager::AddButtonBlocker);
    // The script's KillButtonBlocker reaches KillButtonBlockerLua, while the method called
    // KillButtonBlocker is the one the Start functions below use.
    BindLuaGlobal(L, "KillButtonBlocker", this, &TTutorialManager::KillButtonBlockerLua);
    BindLuaGlobal(L, "BlockClicks", this, &TTutorialManager::BlockClicks);
    BindLuaGlobal(L, "UnblockClicks", this, &TTutorialManager::UnblockClicks);
    BindLuaGlobal(L, "BlockDrops", this, &TTutorialManager::BlockDrops);
    BindLuaGlobal(L, "UnblockDrops", this, &TTutorialManager::UnblockDrops);
    BindLuaGlobal(L, "CloseOpenWindows", this, &TTutorialManager::CloseOpenWindows);
    BindLuaGlobal(L, "LockTickerToQuest", this, &TTutorialManager::LockTickerToQuest);
    BindLuaGlobal(L, "LockTickerToNPC", this, &TTutorialManager::LockTickerToNPC);
    // Windows.
    BindLuaGlobal(L, "WindowOpen", this, &TTutorialManager::WindowOpen);
    BindLuaGlobal(L, "ButtonOn", this, &TTutorialManager::ButtonOn);
    BindLuaGlobal(L, "ShowingSpeech", this, &TTutorialManager::ShowingSpeech);
    BindLuaGlobal(L, "IsQuestTickerRolloverActive", this, &TTutorialManager::IsQuestTickerRolloverActive);
    BindLuaGlobal(L, "GetCurrentStore", this, &TTutorialManager::GetCurrentStore);
    // Quests.
    BindLuaGlobal(L, "IsQuestActive", this, &TTutorialManager::IsQuestActive);
    BindLuaGlobal(L, "IsQuestComplete", this, &TTutorialManager::IsQuestComplete);
    BindLuaGlobal(L, "NPCWaitingForDelivery", this, &TTutorialManager::NPCWaitingForDelivery);
    BindLuaGlobal(L, "NPCReadyForDelivery", this, &TTutorialManager::NPCReadyForDelivery);
    BindLuaGlobal(L, "NPCHasNewQuest", this, &TTutorialManager::NPCHasNewQuest);
    BindLuaGlobal(L, "HasQuestItem", this, &TTutorialManager::HasQuestItem);
    // Inventory and crafting.
    BindLuaGlobal(L, "InventoryCount", this, &TTutorialManager::InventoryCount);
    BindLuaGlobal(L, "FreeInventorySlots", this, &TTutorialManager::FreeInventorySlots);
    BindLuaGlobal(L, "ForceFindInventorySlot", this, &TTutorialManager::ForceFindInventorySlot);
    BindLuaGlobal(L, "ForceMoneyAmount", this, &TTutorialManager::ForceMoneyAmount);
    BindLuaGlobal(L, "ScrollInventoryToSlot", this, &TTutorialManager::ScrollInventoryToSlot);
    BindLuaGlobal(L, "GetNonWornSlot", this, &TTutorialManager::GetNonWornSlot);
    BindLuaGlobal(L, "HasClothingPattern", this, &TTutorialManager::HasClothingPattern);
    BindLuaGlobal(L, "HasAnimalEgg", this, &TTutorialManager::HasAnimalEgg);
    BindLuaGlobal(L, "HasFlowerSeed", this, &TTutorialManager::HasFlowerSeed);
    BindLuaGlobal(L, "GetFlowerSeedSlot", this, &TTutorialManager::GetFlowerSeedSlot);
    BindLuaGlobal(L, "HasBouquet", this, &TTutorialManager::HasBouquet);
    BindLuaGlobal(L, "HasCollarPattern", this, &TTutorialManager::HasCollarPattern);
    BindLuaGlobal(L, "HasBouquetPattern", this, &TTutorialManager::HasBouquetPattern);
    BindLuaGlobal(L, "GetCollarInvSlot", this, &TTutorialManager::GetCollarInvSlot);
    BindLuaGlobal(L, "CanMakeRecipe", this, &TTutorialManager::CanMakeRecipe);
    BindLuaGlobal(L, "GetCompleteCollarPattern", this, &TTutorialManager::GetCompleteCollarPattern);
    BindLuaGlobal(L, "ForceSelectRecipeByName", this, &TTutorialManager::ForceSelectRecipeByName);
    BindLuaGlobal(L, "GetRecipeSlot", this, &TTutorialManager::GetRecipeSlot);
    BindLuaGlobal(L, "ForceSelectRecipe", this, &TTutorialManager::ForceSelectRecipe);
    // Loot.
    BindLuaGlobal(L, "GroundLootCount", this, &TTutorialManager::GroundLootCount);
    BindLuaGlobal(L, "GetLatestLootId", this, &TTutorialManager::GetLatestLootId);
    BindLuaGlobal(L, "IsLootGone", this, &TTutorialManager::IsLootGone);
    BindLuaGlobal(L, "GetLastLoot", this, &TTutorialManager::GetLastLoot);
    // Garden and flowers.
    BindLuaGlobal(L, "SeedPlanted", this, &TTutorialManager::SeedPlanted);
    BindLuaGlobal(L, "IsSeed", this, &TTutorialManager::IsSeed);
    BindLuaGlobal(L, "IsGrowing", this, &TTutorialManager::IsGrowing);
    BindLuaGlobal(L, "IsHarvestable", this, &TTutorialManager::IsHarvestable);
    BindLuaGlobal(L, "DoingPlayerAction", this, &TTutorialManager::DoingPlayerAction);
    BindLuaGlobal(L, "FlowerPlanted", this, &TTutorialManager::FlowerPlanted);
    BindLuaGlobal(L, "FlowerReady", this, &TTutorialManager::FlowerReady);
    // Pet and stable.
    BindLuaGlobal(L, "IsPetUnhappy", this, &TTutorialManager::IsPetUnhappy);
    BindLuaGlobal(L, "GetDigLevel", this, &TTutorialManager::GetDigLevel);
    BindLuaGlobal(L, "GetClimbLevel", this, &TTutorialManager::GetClimbLevel);
    BindLuaGlobal(L, "GetBefriendLevel", this, &TTutorialManager::GetBefriendLevel);
    BindLuaGlobal(L, "NumCollarSlots", this, &TTutorialManager::NumCollarSlots);
    BindLuaGlobal(L, "NumAvailablePets", this, &TTutorialManager::NumAvailablePets);
    BindLuaGlobal(L, "NumIncubatingPets", this, &TTutorialManager::NumIncubatingPets);
    BindLuaGlobal(L, "GetAvailablePetSlot", this, &TTutorialManager::GetAvailablePetSlot);
    // Times.
    BindLuaGlobal(L, "GetPetFedTime", this, &TTutorialManager::GetPetFedTime);
    BindLuaGlobal(L, "GetDigDoneTime", this, &TTutorialManager::GetDigDoneTime);
    BindLuaGlobal(L, "GetCollarWornTime", this, &TTutorialManager::GetCollarWornTime);
    BindLuaGlobal(L, "GetClothesChangeTime", this, &TTutorialManager::GetClothesChangeTime);
    BindLuaGlobal(L, "GetCraftTime", this, &TTutorialManager::GetCraftTime);
    BindLuaGlobal(L, "GetCraftCompleteTime", this, &TTutorialManager::GetCraftCompleteTime);
    BindLuaGlobal(L, "GetBefriendTime", this, &TTutorialManager::GetBefriendTime);
    BindLuaGlobal(L, "GetBefriendCallTime", this, &TTutorialManager::GetBefriendCallTime);
    BindLuaGlobal(L, "GetFlowerPickTime", this, &TTutorialManager::GetFlowerPickTime);
    // World.
    BindLuaGlobal(L, "NumTeleports", this, &TTutorialManager::NumTeleports);
    BindLuaGlobal(L, "GetHoldMoveTime", this, &TTutorialManager::GetHoldMoveTime);
    BindLuaGlobal(L, "PortalEnabled", this, &TTutorialManager::PortalEnabled);
}

// ---- control ----

bool TTutorialManager::CanTriggerNextTutorial()
{
    // Only a dimmed screen holds the next tutorial back. With no link there is nothing to ask, and
    // the answer is true rather than false.
    IQuestLink* link = GetQuestLink();
    return !link || !link->IsScreenDimmed();
}

TSharedString TTutorialManager::GetTutorialEvent()
{
    // The pending event may have no data, so it goes through ScriptString before the script
    // compares it.
    return ScriptString(GetPendingEvent());
}

void TTutorialManager::TutorialErrorWrite(TSharedString text)
{
    // The script's text is an argument and not the format itself, so a percent sign in it is
    // printed as it stands.
    LogMessage("%s", text);
}

// ---- input restrictions ----

void TTutorialManager::StartButtonBlocker(TSharedString name)
{
    // The test comes before the old blocker is removed, so a call while tutorials are disabled
    // leaves everything as it was.
    if (!m_enabled)
        return;
    // Blockers are found by one fixed name. With two in the tree, AddButtonBlocker and
    // KillButtonBlocker would reach only one of them, so the old one must go first.
    KillButtonBlocker();
    InstallButtonBlocker(std::make_unique<TTutorialButtonBlocker>(name, false));
}

void TTutorialManager::StartStrictButtonBlocker(TSharedString name)
{
    if (!m_enabled)
        return;
    KillButtonBlocker();
    // The true flag, the blocker's strict mode, is the only difference from StartButtonBlocker.
    InstallButtonBlocker(std::make_unique<TTutorialButtonBlocker>(name, true));
}

// Allows the bag slots that hold the item instead of one named window. The slots are worked out
// once, during this call, so stacks that move or arrive later are not picked up until the script
// calls it again.
void TTutorialManager::StartItemButtonBlocker(TSharedString item, bool strict)
{
    if (!m_enabled)
        return;
    KillButtonBlocker();
    // No window is named here; the loop below adds the allowed slots one at a time before the
    // blocker is installed.
    auto blocker = std::make_unique<TTutorialButtonBlocker>(TSharedString(), strict);
    // "flowerseed" is the one item kind understood. For any other the blocker is still installed,
    // but with no slot added.
    if (item == "flowerseed")
        if (TInventory* inventory = Inventory())
        {
            // A slot window's number is the stack's index in the bag, so seeds at positions 0 and
            // 3 allow "slot0" and "slot3". All matching stacks are added, whereas
            // GetFlowerSeedSlot stops at the first.
            const std::vector<TBagSlot>& bag = inventory->GetItems();
            for (size_t i = 0; i < bag.size(); ++i)
                if (IsFlowerSeedItem(bag[i].item.name))
                    blocker->AddAllowedWindow(FormatString("slot%d", static_cast<int>(i)));
        }
    InstallButtonBlocker(std::move(blocker));
}

void TTutorialManager::AddButtonBlocker(TSharedString name)
{
    if (!m_enabled)
        return;
    // Extends the blocker that is already up. Without one the name is dropped, so one of the Start
    // functions has to be called first.
    if (TTutorialButtonBlocker* blocker = FindButtonBlocker())
        blocker->AddAllowedWindow(name);
}

TTutorialButtonBlocker* TTutorialManager::FindButtonBlocker()
{
    TWindow* window = FindUnderRoot(TTutorialButtonBlocker::kName);
    // The check proves only that the window is a TButton. The static_cast then relies on kName
    // being given to no button other than the blocker.
    return WindowCast<TButton>(window) ? static_cast<TTutorialButtonBlocker*>(window) : nullptr;
}

// Takes ownership of the blocker. On the early return the unique_ptr still holds it and frees it;
// after the release below the game window does.
void TTutorialManager::InstallButtonBlocker(std::unique_ptr<TTutorialButtonBlocker> blocker)
{
    TWindow* game = FindUnderRoot("thegame");
    // Never attached, it would never be freed either.
    if (!game || !blocker)
        return;
    // The walk comes before AddChild, so the spider visits the windows already in the game but not
    // the new blocker.
    TBlockerEnableSpider spider;
    game->WalkChildren(spider);
    // The raw pointer is kept because MoveInParent below needs the blocker as its reference after
    // ownership has passed on.
    TTutorialButtonBlocker* installed = blocker.release();
    // The window tree owns it from here on.
    game->AddChild(installed, true);
    // These two are placed relative to the blocker, so this can only follow AddChild. Either may
    // be absent. The comparison with game guards against the search handing back the window it
    // started from, which must not be moved against its own child.
    for (const char* name : {"speechbubble", "rewardwindow"})
        if (TWindow* window = game->FindChild(name, -1))
            if (window != game)
                window->MoveInParent(4, installed);
}

void TTutorialManager::KillButtonBlocker()
{
    // The Start functions call this whether or not a blocker is up, so RemoveAndDestroy has to
    // accept a null window.
    RemoveAndDestroy(FindUnderRoot(TTutorialButtonBlocker::kName));
}

void TTutorialManager::BlockDrops(TSharedString text)
{
    if (m_enabled)
        SetDropBlock(text);
}

// Narrows clicks to one target. The name matters only for "npc"; "garden" always means the first
// plot, and an unknown kind changes nothing.
void TTutorialManager::BlockClicks(TSharedString kind, TSharedString name)
{
    IQuestLink* link = GetQuestLink();
    if (!m_enabled || !link)
        return;
    if (kind == "npc")
    {
        // A villager that cannot be found leaves the present filter in place, whereas "garden"
        // without a plot clears it.
        if (IClickable* npc = NPCClickable(name))
            link->SetClickFilter(npc);
    }
    else if (kind == "garden")
    {
        if (TFarmTile* plot = FirstPlot())
            link->SetClickFilter(plot);
        else
            link->ClearClickFilter();
    }
}

// Unlike BlockClicks this does not look at m_enabled, so a filter set earlier can still be lifted
// after tutorials have been disabled.
void TTutorialManager::UnblockClicks()
{
    if (IQuestLink* link = GetQuestLink())
        link->ClearClickFilter();
}

void TTutorialManager::CloseOpenWindows()
{
    if (IQuestLink* link = GetQuestLink())
    {
        link->CloseFloatingWindows();
        link->CloseOpenWindows();
    }
}

void TTutorialManager::LockTickerToQuest(bool lock, TSharedString quest)
{
    IQuestLink* link = GetQuestLink();
    if (TQuestTicker* ticker = link ? link->GetQuestTicker() : nullptr)
    {
        // The quest is selected before the lock is set. When unlocking, the quest argument is
        // ignored and the ticker keeps its selection.
        if (lock)
            ticker->SelectQuest(quest);
        ticker->SetLocked(lock);
    }
    // Recorded even when there was no ticker to lock. UnlockTicker reads it to decide whether
    // there is a lock to undo.
    m_tickerLocked = lock;
}

// Shares m_tickerLocked and the ticker's one lock with LockTickerToQuest, so unlocking through
// either function also ends a lock made by the other.
void TTutorialManager::LockTickerToNPC(bool lock, TSharedString npc)
{
    IQuestLink* link = GetQuestLink();
    if (TQuestTicker* ticker = link ? link->GetQuestTicker() : nullptr)
    {
        if (lock)
            ticker->SelectNPC(npc);
        ticker->SetLocked(lock);
    }
    m_tickerLocked = lock;
}

void TTutorialManager::UnlockTicker()
{
    IQuestLink* link = GetQuestLink();
    // The && binds before the ?:, so the ticker is fetched only when there is a link and
    // m_tickerLocked is set. A ticker locked by other means is therefore left alone.
    if (TQuestTicker* ticker = link && m_tickerLocked ? link->GetQuestTicker() : nullptr)
        ticker->SetLocked(false);
    m_tickerLocked = false;
}

// ---- windows ----

bool TTutorialManager::WindowOpen(TSharedString name)
{
    // Open means that the lookup finds a window of this name; no separate test is made here of
    // whether it is visible.
    return FindUnderRoot(name) != nullptr;
}

bool TTutorialManager::ButtonOn(TSharedString name)
{
    // The cast gives null for a window that is missing or is not a button, so both cases answer
    // false.
    TButton* button = WindowCast<TButton>(FindUnderRoot(name));
    return button && button->IsOn();
}

bool TTutorialManager::ShowingSpeech()
{
    IQuestLink* link = GetQuestLink();
    return link && link->IsSpeechBubbleOpen();
}

bool TTutorialManager::IsQuestTickerRolloverActive(int index)
{
    // Only panel 0 is searched. Index 2, for example, leads from "qtpanel0" to "qticon2" to its
    // "qtitem", and a miss at any step carries a null through to the final test.
    TWindow* panel = FindUnderRoot("qtpanel0");
    TWindow* slot = panel ? panel->FindChild(TSharedString::Printf("qticon%d", index), -1) : nullptr;
    TWindow* item = slot ? slot->FindChild("qtitem", -1) : nullptr;
    // The icon window is the clickable the rollover is shown for.
    IClickable* icon = item && TSharedString(item->GetClassName()) == TSharedString("TIconWindow")
                           ? dynamic_cast<IClickable*>(item)
                           : nullptr;
    IQuestLink* link = GetQuestLink();
    TRollover* rollover = link ? link->GetRollover() : nullptr;
    // The rollover is asked about this very icon, so one that is showing for something else gives
    // false.
    return icon && rollover && rollover->IsShownFor(icon);
}

TSharedString TTutorialManager::GetCurrentStore()
{
    // Null when no shop window is open. A menu without a shop is treated the same way, and
    // ScriptString turns the missing name into "" for both.
    TShopMenu* menu = TShopMenu::Cast(FindUnderRoot("shopmenu_window"));
    return ScriptString(menu && menu->GetShop() ? menu->GetShopName() : TSharedString());
}

// ---- quests ----

bool TTutorialManager::IsQuestActive(TSharedString quest)
{
    // Without a quest manager this and IsQuestComplete are both false, so a false from one does
    // not imply a true from the other.
    TQuestManager* quests = Quests();
    return quests && quests->IsQuestActive(quest);
}

bool TTutorialManager::IsQuestComplete(TSharedString quest)
{
    TQuestManager* quests = Quests();
    return quests && quests->IsQuestComplete(quest);
}

bool TTutorialManager::NPCWaitingForDelivery(TSharedString npc, TSharedString quest)
{
    // An unknown villager gives false here and in NPCReadyForDelivery alike, so the script should
    // not read "not waiting" as "ready".
    const TNPC* found = FindNPC(npc);
    return found && found->QuestNeedsItems(quest);
}

bool TTutorialManager::NPCReadyForDelivery(TSharedString npc, TSharedString quest)
{
    const TNPC* found = FindNPC(npc);
    return found && found->QuestHasItems(quest);
}

bool TTutorialManager::NPCHasNewQuest(TSharedString npc, TSharedString quest)
{
    const TNPC* found = FindNPC(npc);
    return found && found->QuestHasPart(quest);
}

// Returns a number despite its name: the item's count summed over all delivery quests, so quests
// counting 2 and 1 give 3. Lua treats 0 as true, so the script must compare the result with 0.
int TTutorialManager::HasQuestItem(TSharedString item)
{
    TQuestManager* quests = Quests();
    if (!quests)
        return 0;
    std::vector<TQuestScript*> delivering;
    quests->GetDeliveryQuests(delivering);
    int total = 0;
    for (TQuestScript* quest : delivering)
        total += quest->CountQuestItem(item);
    return total;
}

// ---- inventory and crafting ----

int TTutorialManager::InventoryCount(TSharedString item)
{
    TInventory* inventory = Inventory();
    return inventory ? inventory->GetItemCount(TItemAmount(item, -1)) : 0;
}

int TTutorialManager::FreeInventorySlots()
{
    TInventory* inventory = Inventory();
    return inventory ? inventory->GetFreeSlots() : 0;
}

int TTutorialManager::ForceFindInventorySlot(TSharedString item)
{
    TInventory* inventory = Inventory();
    // Without an inventory the answer is 0, which the script cannot tell from the first slot.
    return inventory ? inventory->FindOrAddItemSlot(TItemAmount(item, -1), true) : 0;
}

void TTutorialManager::ForceMoneyAmount(int amount)
{
    TInventory* inventory = Inventory();
    // Only ever raises the money: for an amount of 50, a purse of 20 becomes 50 and a purse of 80
    // stays at 80.
    if (inventory && inventory->GetMoney() < amount)
        inventory->SetMoney(amount);
}

void TTutorialManager::ScrollInventoryToSlot(int slot)
{
    // The window stops scrolling once a step no longer moves the slot.
    if (TInventoryWindow* window = TInventoryWindow::Cast(FindUnderRoot("inventorywindow")))
        window->ScrollToSlot(slot);
}

int TTutorialManager::GetNonWornSlot()
{
    TInventory* inventory = Inventory();
    if (!inventory)
        return 0;
    // The index counts within the list of tops, not the bag. If the first top is worn and the
    // second is not, the answer is 1.
    const std::vector<TClothingPart>& tops = inventory->GetClothingList(kOutfitTop);
    for (size_t i = 0; i < tops.size(); ++i)
        if (!inventory->IsWorn(kOutfitTop, tops[i], true))
            return static_cast<int>(i);
    // Also the answer when every top is worn or there are none, so 0 does not prove that the first
    // one is free.
    return 0;
}

bool TTutorialManager::HasClothingPattern(TSharedString name)
{
    TInventory* inventory = Inventory();
    return inventory && inventory->HasPattern(name);
}

bool TTutorialManager::HasAnimalEgg()
{
    // The lambda captures this pointer, and the && makes sure the search runs only when it is not
    // null.
    TEconomy* economy = TEconomy::Peek();
    return economy && FindBagSlot(
                          [economy](const TSharedString& name)
                          {
                              // A bag name the economy does not know gives null and is passed
                              // over, so it neither counts as an egg nor stops the search.
                              const TEconomyItem* item = economy->FindItem(name);
                              return item && item->source == kSourceEgg;
                          },
                          -1) >= 0;
}

bool TTutorialManager::HasFlowerSeed()
{
    // The fallback has to be -1, because a seed in the very first slot is found at index 0.
    return FindBagSlot(IsFlowerSeedItem, -1) >= 0;
}

int TTutorialManager::GetFlowerSeedSlot()
{
    // With a fallback of 0, "no seed" looks the same as "seed in the first slot"; HasFlowerSeed
    // tells them apart.
    return FindBagSlot(IsFlowerSeedItem, 0);
}

bool TTutorialManager::HasBouquet()
{
    TInventory* inventory = Inventory();
    if (!inventory)
        return false;
    // Bouquets are looked for among the held outfit pieces, not in the bag, and recognised by
    // having a bouquet recipe of the same name.
    for (const TClothingPart& piece : inventory->GetClothingList(kOutfitHeld))
        if (IsRecipeOf(kRecipeBouquet, piece.name))
            return true;
    return false;
}

bool TTutorialManager::HasCollarPattern()
{
    TInventory* inventory = Inventory();
    if (!inventory)
        return false;
    // Collar patterns come from GetRecipes, while HasBouquetPattern below searches GetPatterns.
    // The two lists are not interchangeable.
    for (const TSharedString& recipe : inventory->GetRecipes())
        if (IsRecipeOf(kRecipeCollar, recipe))
            return true;
    return false;
}

bool TTutorialManager::HasBouquetPattern()
{
    TInventory* inventory = Inventory();
    if (!inventory)
        return false;
    for (const TSharedString& pattern : inventory->GetPatterns())
        if (IsRecipeOf(kRecipeBouquet, pattern))
            return true;
    return false;
}

int TTutorialManager::GetCollarInvSlot()
{
    // Gives -1 when no collar is in the bag, unlike GetFlowerSeedSlot, whose answer is then 0.
    return FindBagSlot([](const TSharedString& name) { return IsRecipeOf(kRecipeCollar, name); }, -1);
}

bool TTutorialManager::CanMakeRecipe(TSharedString name)
{
    TEconomy* economy = TEconomy::Peek();
    TInventory* inventory = Inventory();
    // Looks in recipes of any type, so collars and bouquets can both be asked about by name alone.
    const TRecipe* recipe = economy ? economy->FindRecipe(kRecipeAny, name) : nullptr;
    if (!recipe || !inventory)
        return false;
    // One shortage is enough to fail: a recipe for 2 of one item and 1 of another is refused with
    // 2 and 0 in the inventory. A recipe with no ingredients passes.
    for (const TIngredient& ingredient : recipe->ingredients)
        if (inventory->GetItemCount(TItemAmount(ingredient.name, -1)) < ingredient.count)
            return false;
    return true;
}

int TTutorialManager::GetCompleteCollarPattern()
{
    TInventory* inventory = Inventory();
    if (!inventory)
        return -1;
    // Counts collar recipes only, so the result is a position among collars and not in GetRecipes.
    // For a bouquet, a collar that lacks items and a collar that can be made, the answer is 1, not
    // 2.
    int index = 0;
    for (const TSharedString& recipe : inventory->GetRecipes())
    {
        if (!IsRecipeOf(kRecipeCollar, recipe))
            continue;
        // Returns before the increment, so index is the number of collars that came earlier and
        // could not be made.
        if (CanMakeRecipe(recipe))
            return index;
        ++index;
    }
    // Covers both having no collar recipe and having some but not the items for any of them.
    return -1;
}

void TTutorialManager::ForceSelectRecipeByName(TSharedString name)
{
    // LuaQuote turns the name into a Lua string literal, so a quote mark or backslash in it cannot
    // end the statement early.
    DoWindowScriptString(TSharedString("ForceOpenCraftMenu(") + LuaQuote(name) + ");");
}

int TTutorialManager::GetRecipeSlot(TSharedString name)
{
    TCraftMenu* menu = WindowCast<TCraftMenu>(FindUnderRoot("craftmenu"));
    // -1 means that the craft menu is not up; otherwise the answer is the menu's own.
    return menu ? menu->FindRecipeSlot(name) : -1;
}

void TTutorialManager::ForceSelectRecipe(int slot)
{
    if (TCraftMenu* menu = WindowCast<TCraftMenu>(FindUnderRoot("craftmenu")))
        menu->ForceSelectRecipe(slot);
}

// ---- loot ----

int TTutorialManager::GroundLootCount(TSharedString item)
{
    IQuestLink* link = GetQuestLink();
    return link ? link->CountLoot(1, item) : 0;
}

unsigned TTutorialManager::GetLatestLootId(TSharedString item)
{
    IQuestLink* link = GetQuestLink();
    unsigned id = 0;
    // Every match overwrites the last, so the final one in the live list wins, whichever id is
    // higher. With no match the id stays 0.
    if (link)
        for (const std::unique_ptr<TLoot>& loot : link->GetLiveLoot())
            if (loot->GetName() == item)
                id = static_cast<unsigned>(loot->GetId());
    return id;
}

bool TTutorialManager::IsLootGone(unsigned id)
{
    IQuestLink* link = GetQuestLink();
    // Without a link the loot counts as gone, so a script waiting for it to disappear is not held
    // up.
    return !link || link->IsLootGone(static_cast<int>(id));
}

unsigned TTutorialManager::GetLastLoot()
{
    IQuestLink* link = GetQuestLink();
    return link ? static_cast<unsigned>(link->GetLastLootId()) : 0u;
}

// Appends to targets without clearing it. The pointers still belong to the live loot list, so they
// are good only while that loot exists.
void TTutorialManager::CollectLootTargets(const TSharedString& param,
                                          std::vector<ITutorialTarget*>& targets) const
{
    IQuestLink* link = GetQuestLink();
    if (!link)
        return;
    // The first character decides: "17" is an id, and a name starting with a letter is a name.
    // NotEmpty must be tested before the character is read, and the cast is needed because isdigit
    // is undefined for negative char values.
    const bool byId = param.NotEmpty() && std::isdigit(static_cast<unsigned char>(param.CStr()[0]));
    const int id = byId ? param.ToInt() : 0;
    for (const std::unique_ptr<TLoot>& loot : link->GetLiveLoot())
    {
        // An id matches loot of any kind, while a name matches only loot of kind 1, and then every
        // piece with that name.
        const bool wanted = byId ? loot->GetId() == id : loot->GetKind() == 1 && loot->GetName() == param;
        if (wanted)
            if (ITutorialTarget* target = dynamic_cast<ITutorialTarget*>(loot.get()))
                targets.push_back(target);
    }
}

// ---- garden and flowers ----

bool TTutorialManager::SeedPlanted(TSharedString seed)
{
    IQuestLink* link = GetQuestLink();
    // Asks the garden as a whole, unlike IsSeed, IsGrowing and IsHarvestable, which look at the
    // first plot only.
    return link && link->GetGarden() && link->GetGarden()->HasPlantOf(seed);
}

bool TTutorialManager::IsSeed()
{
    return FirstPlotPlantIn(TGardenPlant::kPlanted);
}
bool TTutorialManager::IsGrowing()
{
    return FirstPlotPlantIn(TGardenPlant::kGrowing);
}
bool TTutorialManager::IsHarvestable()
{
    return FirstPlotPlantIn(TGardenPlant::kReady);
}

bool TTutorialManager::DoingPlayerAction(TSharedString kind)
{
    IQuestLink* link = GetQuestLink();
    TFarmTile* plot = FirstPlot();
    // "garden" is the only kind understood; any other answers false, as does having no plot.
    if (kind != "garden" || !link || !plot)
        return false;
    // Either of two signs is enough: a player target for the plot, or, failing that, an animation
    // watcher of the player's on it.
    if (link->HasPlayerTargetFor(plot))
        return true;
    TPlayer* player = link->GetPlayer();
    return player && player->HasAnimWatcher(plot);
}

bool TTutorialManager::FlowerPlanted()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetFlowerManager() && link->GetFlowerManager()->HasFlowers();
}

bool TTutorialManager::FlowerReady()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetFlowerManager() && link->GetFlowerManager()->HasReadyFlower();
}

// ---- pet and stable: without a pet every answer is 0 or false ----

bool TTutorialManager::IsPetUnhappy()
{
    TPet* pet = Pet();
    TPetLibrary* library = TPetLibrary::GetInstance();
    // Band 0 lies at or above the first threshold; an empty list has band 0 only.
    return pet && library && library->GetHappinessBand(pet->GetStats()->GetHappinessFraction()) > 0;
}

int TTutorialManager::GetDigLevel()
{
    TPet* pet = Pet();
    // Only the pet is tested, so this and the functions below rely on a pet always having stats.
    return pet ? pet->GetStats()->GetDigLevel() : 0;
}

int TTutorialManager::GetClimbLevel()
{
    TPet* pet = Pet();
    return pet ? pet->GetStats()->GetClimbLevel() : 0;
}

int TTutorialManager::GetBefriendLevel()
{
    TPet* pet = Pet();
    // What the script calls the befriend level is the charm level in the pet's stats.
    return pet ? pet->GetStats()->GetCharmLevel() : 0;
}

int TTutorialManager::NumCollarSlots()
{
    TPet* pet = Pet();
    return pet ? pet->GetStats()->GetCollarSlots() : 0;
}

int TTutorialManager::NumAvailablePets()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetStable() ? link->GetStable()->CountAvailable() : 0;
}

int TTutorialManager::NumIncubatingPets()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetStable() ? link->GetStable()->CountIncubating() : 0;
}

// The incubating animals the bar shows before the first hatched one other than the current pet.
int TTutorialManager::GetAvailablePetSlot()
{
    IQuestLink* link = GetQuestLink();
    const TStable* stable = link ? link->GetStable() : nullptr;
    if (!stable)
        return 0;
    // For an incubating animal, the current pet, another incubating one and then a hatched one,
    // the answer is 2: the current pet is skipped without being counted.
    int incubating = 0;
    for (int i = 0; i < stable->GetAnimalCount(); ++i)
    {
        const TAnimalStats* animal = stable->GetAnimal(i);
        if (i == stable->GetCurrentIndex() || !animal)
            continue;
        // No incubation time left means hatched, so the increment below is reached only for
        // animals still incubating.
        if (animal->GetIncubationLeft() <= 0)
            return incubating;
        ++incubating;
    }
    // With no hatched animal besides the current one the count is dropped, and the 0 looks the
    // same as a hatched animal in first place.
    return 0;
}

void TTutorialManager::CollectWildAnimalTargets(int charmBound, std::vector<ITutorialTarget*>& targets) const
{
    IQuestLink* link = GetQuestLink();
    if (link && link->GetZoo())
        link->GetZoo()->GetTutorialTargets(targets, charmBound);
}

// ---- times ----

unsigned TTutorialManager::GetPetFedTime()
{
    TPet* pet = Pet();
    // The time functions in this section fall back to 0. No unsigned time is smaller, so a
    // script's test for "later than a remembered time" stays false when there is nothing to ask.
    return pet ? static_cast<unsigned>(pet->GetLastFedTime()) : 0u;
}

unsigned TTutorialManager::GetDigDoneTime()
{
    TPet* pet = Pet();
    return pet ? static_cast<unsigned>(pet->GetLastDigEndTime()) : 0u;
}
unsigned TTutorialManager::GetCollarWornTime()
{
    TPet* pet = Pet();
    // The collar time is kept in the pet's stats, while the feeding and digging times come from
    // the pet itself.
    return pet ? static_cast<unsigned>(pet->GetStats()->GetLastCollarTime()) : 0u;
}

unsigned TTutorialManager::GetClothesChangeTime()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetPlayer() ? static_cast<unsigned>(link->GetPlayer()->GetClothesChangeTime()) : 0u;
}

unsigned TTutorialManager::GetCraftTime()
{
    IQuestLink* link = GetQuestLink();
    // This is when the craft was requested; GetCraftCompleteTime reads a separate time for when it
    // was done.
    return link && link->GetPlayer() ? static_cast<unsigned>(link->GetPlayer()->GetCraftRequestTime()) : 0u;
}

unsigned TTutorialManager::GetCraftCompleteTime()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetPlayer() ? static_cast<unsigned>(link->GetPlayer()->GetCraftDoneTime()) : 0u;
}

unsigned TTutorialManager::GetBefriendTime()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetZoo() ? static_cast<unsigned>(link->GetZoo()->GetLastBefriendTime()) : 0u;
}

unsigned TTutorialManager::GetBefriendCallTime()
{
    IQuestLink* link = GetQuestLink();
    // Read from the zoo's coo time, which is separate from the befriend time above.
    return link && link->GetZoo() ? static_cast<unsigned>(link->GetZoo()->GetLastCooTime()) : 0u;
}

unsigned TTutorialManager::GetFlowerPickTime()
{
    IQuestLink* link = GetQuestLink();
    return link && link->GetFlowerManager() ? link->GetFlowerManager()->GetLastPickTime() : 0u;
}

// ---- world ----

int TTutorialManager::NumTeleports()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetTeleportCount() : 0;
}

float TTutorialManager::GetHoldMoveTime()
{
    IQuestLink* link = GetQuestLink();
    // Turns milliseconds into seconds for the script, and the float division keeps the fraction:
    // 1500 becomes 1.5.
    return link ? float(link->GetHeldWalkTime()) / 1000.0f : 0.0f;
}

bool TTutorialManager::PortalEnabled()
{
    IQuestLink* link = GetQuestLink();
    // The portal's name is fixed, so the script's PortalEnabled speaks for "tropics" alone. It is
    // false too when there is no town or the portal is not found.
    TPortal* portal = link && link->GetTown() ? link->GetTown()->FindPortal("tropics") : nullptr;
    return portal && portal->IsEnabled();
}

// ---- villagers ----

TVec2 TTutorialManager::NPCPosition(const TSharedString& name) const
{
    TNPC* npc = FindNPC(name);
    // An unknown villager yields a default TVec2, so a caller that must know whether the villager
    // exists has to check by other means.
    return npc ? npc->GetPosition() : TVec2();
}

IClickable* TTutorialManager::NPCClickable(const TSharedString& name) const
{
    // The conversion from TNPC to IClickable keeps a null as null, which is what BlockClicks tests
    // before it sets the filter.
    return FindNPC(name);
}
