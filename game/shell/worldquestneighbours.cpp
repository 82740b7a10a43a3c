// The quests' calls into the world of the level: its inventory, item table, effects, view and speech bubble.
#include "shell/worldquestneighbours.h"

#include "characters/npcmanager.h"
#include "characters/outfit.h"
#include "characters/player.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/questticker.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/town.h"

using namespace TS50;

namespace
{
// Passes the quests' requests on to the part of the world that owns the matter, such as a
// villager, the inventory, the item table, the effects manager or the quest ticker. Villagers are
// named by string and looked up again on each call, and the other parts are fetched again too, so
// no pointer to them is held between calls. Where a part is absent, the request does nothing or
// answers with a neutral value such as false, 0 or -1. A villager's walk spans several calls: its
// start hands back a home and a goal point, which the caller keeps for sending him back or placing
// him.
TEconomy* Economy()
{
    return TEconomy::Peek();
}
} // namespace

// An empty name is refused before the manager is asked, and a world without a manager also gives
// null, so callers need only one null test.
TNPC* TWorldQuestNeighbours::FindNPC(const TSharedString& npc) const
{
    return npc.NotEmpty() && m_world.GetNPCManager() ? m_world.GetNPCManager()->GetNPC(npc) : nullptr;
}

bool TWorldQuestNeighbours::HasNPC(const TSharedString& npc)
{
    return FindNPC(npc) != nullptr;
}

void TWorldQuestNeighbours::AddQuestMarker(const TSharedString& npc, TQuestScript* quest)
{
    if (TNPC* found = FindNPC(npc))
        found->AddQuest(quest);
}

void TWorldQuestNeighbours::RemoveQuestMarker(const TSharedString& npc, TQuestScript* quest)
{
    if (TNPC* found = FindNPC(npc))
        found->RemoveQuest(quest);
}

void TWorldQuestNeighbours::SetFacePlayer(const TSharedString& npc, bool face)
{
    if (TNPC* found = FindNPC(npc))
        found->SetFacePlayer(face);
}

// An unknown villager gives 0, which looks the same as a gift worth 0 points; HasNPC tells the two
// apart.
int TWorldQuestNeighbours::GetGiftFriendship(const TSharedString& npc, const TSharedString& item)
{
    TNPC* found = FindNPC(npc);
    return found ? found->GetFeedPoints(item) : 0;
}

// The result says whether the villager was found, not whether his friendship changed.
bool TWorldQuestNeighbours::AddFriendship(const TSharedString& npc, int points)
{
    TNPC* found = FindNPC(npc);
    if (found)
        found->AddFriendship(points);
    return found != nullptr;
}

void TWorldQuestNeighbours::WearClothing(const TSharedString& npc, const TSharedString& item,
                                         const int* tints)
{
    TNPC* found = FindNPC(npc);
    // Dressing needs both the villager and the item table that resolves the item, so both are
    // checked before anything is changed.
    if (!found || !Economy())
        return;
    // The item table fills these three from the item name: the slot picks the outfit index, the
    // model and texture go into the part.
    TSharedString slot, model, texture;
    Economy()->GetClothingParts(item, slot, model, texture);
    TClothingPart part(item);
    part.model = model;
    part.texture = texture;
    // A null tints pointer stops the loop before its first pass, and the part keeps the tints it
    // was built with. Otherwise four ints are read, so the array must hold at least four.
    for (int c = 0; c < 4 && tints; ++c)
        part.tints[c] = tints[c];
    found->WearClothing(GetOutfitSlotIndex(slot), part);
}

bool TWorldQuestNeighbours::IsFriendshipMaxed(const TSharedString& npc)
{
    TNPC* found = FindNPC(npc);
    return found && found->IsFriendshipMaxed();
}

void TWorldQuestNeighbours::SetNPCScale(const TSharedString& npc, float scale, float time)
{
    if (TNPC* found = FindNPC(npc))
        found->SetScale(scale, time);
}

// On false neither home nor goal is written, so the caller must not read them unless the walk
// began.
bool TWorldQuestNeighbours::WalkNPC(const TSharedString& npc, const TVec2& to, float speed, TVec2& home,
                                    TVec2& goal)
{
    TNPC* found = FindNPC(npc);
    if (!found)
        return false;
    // Taken before the walk is ordered, so it is the spot to give ReturnNPC later.
    home = found->GetPosition();
    found->SetSpeedOverride(speed);
    found->WalkTo(to);
    found->SetFreeRoam(false);
    // Read back from the villager after WalkTo instead of copying the requested point, so the
    // caller gets the goal the villager really holds.
    goal = found->GetGoalPosition();
    return true;
}

// Undoes the free-roam lock set by WalkNPC and orders the walk home. The speed given here stays as
// the override; this call does not take it back.
void TWorldQuestNeighbours::ReturnNPC(const TSharedString& npc, const TVec2& home, float speed)
{
    if (TNPC* found = FindNPC(npc))
    {
        found->SetFreeRoam(true);
        found->SetSpeedOverride(speed);
        found->WalkTo(home);
    }
}

bool TWorldQuestNeighbours::IsNPCWalking(const TSharedString& npc)
{
    TNPC* found = FindNPC(npc);
    return found && found->IsWalking();
}

void TWorldQuestNeighbours::PlaceNPC(const TSharedString& npc, const TVec2& goal)
{
    if (TNPC* found = FindNPC(npc))
    {
        // Replaces the speed left by WalkNPC before the jump. Free roaming is not touched here, so
        // a villager who was walked and then placed still has it off until ReturnNPC.
        found->SetSpeedOverride(-1.0f);
        found->SetPosition(goal);
    }
}

int TWorldQuestNeighbours::GetItemCount(const TSharedString& item)
{
    return m_world.GetInventory() ? m_world.GetInventory()->GetItemCount(TItemAmount(item, -1)) : 0;
}

// Without an inventory the answer is false, whatever the lists hold, even when both are empty.
bool TWorldQuestNeighbours::CheckItemList(const TItemList& take, const TItemList& give)
{
    TInventory* inventory = m_world.GetInventory();
    if (!inventory)
        return false;
    std::vector<TItemAmount> takeItems, giveItems;
    std::vector<int> takeCounts, giveCounts;
    // Each list is split into two vectors that run in step: taking 3 wood and 2 stone gives the
    // items wood, stone and the counts 3, 2. Entry i of one belongs to entry i of the other, so
    // both must be pushed together.
    for (const auto& [name, count] : take)
    {
        takeItems.emplace_back(name, -1);
        takeCounts.push_back(count);
    }
    for (const auto& [name, count] : give)
    {
        giveItems.emplace_back(name, -1);
        giveCounts.push_back(count);
    }
    return inventory->CheckItemList(takeItems, takeCounts, giveItems, giveCounts);
}

void TWorldQuestNeighbours::RemoveItem(const TSharedString& item, int count)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->RemoveItem(TItemAmount(item, -1), -1, count, true);
}

// The player's position goes along with the item. The result is the inventory's own number, or 0
// when there is no inventory.
int TWorldQuestNeighbours::AddItem(const TSharedString& item, int count)
{
    TInventory* inventory = m_world.GetInventory();
    return inventory ? inventory->AddItem(TItemAmount(item, -1), count, GetPlayerPosition()) : 0;
}

void TWorldQuestNeighbours::AddMoney(int amount)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->AddMoney(amount);
}

bool TWorldQuestNeighbours::HasRecipe(const TSharedString& name)
{
    return m_world.GetInventory() && m_world.GetInventory()->HasRecipe(name);
}

bool TWorldQuestNeighbours::HasPattern(const TSharedString& name)
{
    return m_world.GetInventory() && m_world.GetInventory()->HasPattern(name);
}

void TWorldQuestNeighbours::LearnRecipe(const TSharedString& name)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->LearnRecipe(name, false);
}

void TWorldQuestNeighbours::LearnPattern(const TSharedString& name)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->LearnPattern(name, false);
}

void TWorldQuestNeighbours::NotifyInventoryUpdate()
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->NotifyInventoryUpdate();
}

// -1 covers both a missing item table and an unknown recipe name.
int TWorldQuestNeighbours::FindRecipeType(const TSharedString& name)
{
    const TRecipe* recipe = Economy() ? Economy()->FindRecipe(4, name) : nullptr;
    return recipe ? recipe->type : -1;
}

// The world's current level is part of the price query, next to the item and the count.
int TWorldQuestNeighbours::GetSellPrice(const TSharedString& item, int count)
{
    return Economy() ? Economy()->GetSellPrice(item, count, m_world.GetLevel(), 1.0f) : 0;
}

bool TWorldQuestNeighbours::IsFlowerSeed(const TSharedString& item)
{
    return Economy() && Economy()->IsFlowerSeed(item);
}

int TWorldQuestNeighbours::GetDigHappinessCost(int level)
{
    return Economy() ? Economy()->GetDigHappinessCost(level) : 0;
}

void TWorldQuestNeighbours::RegisterFXFunctions(TScript& script)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->RegisterLuaApi(script);
}

void TWorldQuestNeighbours::SetSuppressSounds(bool suppress)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->SetOneShotSoundsMuted(suppress);
}

void TWorldQuestNeighbours::ShowOverlay(int id, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->ShowLevelOverlay(id, zone);
}

void TWorldQuestNeighbours::HideOverlay(int id, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->HideLevelOverlay(id, zone);
}

void TWorldQuestNeighbours::ChangeOverlay(int id, const TSharedString& image, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->ChangeLevelOverlay(id, image, zone);
}

void TWorldQuestNeighbours::PlayAnimation(int id, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->StartLevelAnim(id, zone);
}

// The request lands in the manager's StoreLevelAnimState, and StopFX likewise in
// StoreLevelFxState, so look there for what becomes of a stopped animation or effect.
void TWorldQuestNeighbours::StopAnimation(int id, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->StoreLevelAnimState(id, zone);
}

// Without an effects manager this reads as not playing, so a caller waiting for the end is not
// held up.
bool TWorldQuestNeighbours::IsAnimationPlaying(int id)
{
    return m_world.GetFXManager() && m_world.GetFXManager()->IsLevelAnimRunning(id);
}

void TWorldQuestNeighbours::PlayFX(int id, const TSharedString& zone, bool remember)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->StartLevelFx(id, zone, remember);
}

void TWorldQuestNeighbours::StopFX(int id, const TSharedString& zone)
{
    if (TFXManager* fx = m_world.GetFXManager())
        fx->StoreLevelFxState(id, zone);
}

bool TWorldQuestNeighbours::IsFXPlaying(int id)
{
    return m_world.GetFXManager() && m_world.GetFXManager()->IsLevelFxRunning(id);
}

// Zone and level are one and the same string here.
TSharedString TWorldQuestNeighbours::GetCurrentZone()
{
    return m_world.GetLevel();
}

void TWorldQuestNeighbours::Enable(const TSharedString& name)
{
    m_world.Enable(name);
}

// Portals are switched on through the town, while Enable goes to the world itself; without a town
// nothing happens.
void TWorldQuestNeighbours::EnablePortal(const TSharedString& name)
{
    if (TTown* town = m_world.GetTown())
        town->EnablePortal(name);
}

bool TWorldQuestNeighbours::IsDeliveryCheatOn()
{
    return m_world.GetFreeDeliveries();
}

// A default TVec2 stands in when there is no player, so AddItem has a point to pass on in any
// case.
TVec2 TWorldQuestNeighbours::GetPlayerPosition()
{
    return m_world.GetPlayer() ? m_world.GetPlayer()->GetPosition() : TVec2();
}

TVec2 TWorldQuestNeighbours::GetViewCenter()
{
    return m_world.GetViewCenter();
}

bool TWorldQuestNeighbours::CenterViewOn(const TVec2& centre)
{
    return m_world.CenterViewOn(centre);
}

void TWorldQuestNeighbours::ShowQuestSpeech(const TSharedString& npc, const TSharedString& speaker,
                                            const TSharedString& text, TQuestScript* quest)
{
    // The name "player" as npc overrides the speaker, because the world tests the speaker for that
    // name to put the bubble above the player. With npc "baker" and speaker "smith", the smith
    // speaks and the baker is the partner.
    m_world.OpenQuestSpeechBubble(npc == "player" ? npc : speaker, npc, text, quest);
}

// Calls the world's CloseOpenWindows, not its function of this same name. The two close different
// sets of windows: this one takes the quest tracker, crafting, inventory and pet profile windows.
void TWorldQuestNeighbours::CloseFloatingWindows()
{
    m_world.CloseOpenWindows();
}

void TWorldQuestNeighbours::QueueScript(const TSharedString& statement)
{
    m_world.QueueScript(statement);
}

TRewardScene* TWorldQuestNeighbours::GetRewardScene()
{
    return m_world.GetRewardScene();
}

bool TWorldQuestNeighbours::IsTutorialDone(const TSharedString& name)
{
    return m_world.GetTutorialManager() && m_world.GetTutorialManager()->IsDone(name);
}

// True means that a ticker was there to take the quest; what the ticker then did with it is not
// reported.
bool TWorldQuestNeighbours::AddToTicker(TQuestScript* quest, bool select)
{
    TQuestTicker* ticker = m_world.GetQuestTicker();
    if (!ticker)
        return false;
    ticker->AddQuest(quest, select);
    return true;
}

void TWorldQuestNeighbours::RemoveFromTicker(TQuestScript* quest)
{
    if (TQuestTicker* ticker = m_world.GetQuestTicker())
        ticker->RemoveQuest(quest);
}

void TWorldQuestNeighbours::CheckTickerItems()
{
    if (TQuestTicker* ticker = m_world.GetQuestTicker())
        ticker->CheckItemsObtained(false);
}
