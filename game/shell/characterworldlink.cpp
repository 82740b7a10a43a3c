// The characters' link to the level's world, answered by the world, its tutorial and its reward scene.
#include "shell/characterworldlink.h"

#include "animals/pet.h"
#include "animals/petcompanion.h"
#include "animals/petspecies.h"
#include "animals/stable.h"
#include "characters/player.h"
#include "characters/rewardentry.h"
#include "characters/rewardicon.h"
#include "economy/craftorder.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "quests/questmanager.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"
#include "world/hitgrid.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// A reward picture drawn by one icon window of its own.
class TRewardIconWindow : public IRewardIcon
{
public:
    // The size is set again after the content is cleared, so a new picture starts from a 32 by 32
    // window whatever size it had before.
    void Clear() override
    {
        m_window.Clear();
        m_window.SetSize(32, 32);
    }
    void SetRecipe(const TSharedString& name) override { m_window.SetRecipe(name); }
    void SetPattern(const TSharedString& name, int gender, int slot, const TClothingPart& part) override
    {
        m_window.SetPattern(name, gender, slot, part, false);
    }
    void SetMoney(int amount) override { m_window.SetMoney(amount); }
    TTexturePtr RenderToTexture() override { return m_window.RenderToTexture(); }

private:
    TIconWindow m_window;
};
} // namespace

float TCharacterWorldLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

const TXmlNode* TCharacterWorldLink::GetLayoutSection(const TSharedString& name)
{
    return m_world.GetLayoutSection(name);
}

const TXmlNode* TCharacterWorldLink::GetTextSettings()
{
    return m_world.GetTextSettings();
}

TPlayer* TCharacterWorldLink::GetPlayer()
{
    // A null from the world is handed on unchanged, here and in the other getters that return
    // pointers, so the test is left to the caller.
    return m_world.GetPlayer();
}

TNPCManager* TCharacterWorldLink::GetNPCManager()
{
    return m_world.GetNPCManager();
}

TSpeechBubble* TCharacterWorldLink::GetSpeechBubble()
{
    return m_world.GetSpeechBubble();
}

TTileEngine* TCharacterWorldLink::GetTileEngine()
{
    return m_world.GetTileEngine();
}

TRollover* TCharacterWorldLink::GetRollover()
{
    return m_world.GetRollover();
}

TInventory* TCharacterWorldLink::GetInventory()
{
    return m_world.GetInventory();
}

TStable* TCharacterWorldLink::GetStable()
{
    return m_world.GetStable();
}

TCameraSettings* TCharacterWorldLink::GetCharacterCamera()
{
    return m_world.GetCharacterCamera();
}

TCameraSettings* TCharacterWorldLink::GetPlayerIconCamera()
{
    return m_world.GetPlayerIconCamera();
}

// This one returns a reference, unlike the getters around it, so callers have no null case to
// handle.
TClickMarker& TCharacterWorldLink::GetClickMarker()
{
    return m_world.GetClickMarker();
}

TVec2 TCharacterWorldLink::GetScrollPosition()
{
    return m_world.GetScrollPosition();
}

bool TCharacterWorldLink::IsScreenDimmed()
{
    return m_world.IsScreenDimmed();
}

bool TCharacterWorldLink::CenterViewOn(const TVec2& point)
{
    return m_world.CenterViewOn(point);
}

void TCharacterWorldLink::AddClickable(IClickable* object, int priority)
{
    m_world.AddClickable(object, priority);
}

void TCharacterWorldLink::RemoveClickable(IClickable* object, bool alsoRollover)
{
    m_world.RemoveClickable(object, alsoRollover);
}

bool TCharacterWorldLink::IsInHitGrid(IClickable* object)
{
    THitGrid* grid = m_world.GetHitGrid();
    // With no grid, nothing counts as being in it.
    return grid && grid->Contains(object);
}

void TCharacterWorldLink::OpenSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                           const TSharedString& text)
{
    m_world.OpenSpeechBubble(speaker, partner, text);
}

void TCharacterWorldLink::OpenTalkSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                               const TSharedString& text, TNPCTalk* talk)
{
    m_world.OpenTalkSpeechBubble(speaker, partner, text, talk);
}

bool TCharacterWorldLink::AreNPCRolloversEnabled()
{
    TTutorialManager* tutorial = m_world.GetTutorialManager();
    // Rollovers are on unless a tutorial manager exists and says otherwise.
    return !tutorial || tutorial->AreNPCRolloversEnabled();
}

void TCharacterWorldLink::ShowFriendshipReward(const TSharedString& giver, const TRewardEntry& reward)
{
    TQuestManager* quests = m_world.GetQuestManager();
    TRewardScene* scene = m_world.GetRewardScene();
    // The reward is shown only if there is a scene and the quest manager is not jumping; with no
    // quest manager the scene alone decides. The single reward goes in as a list of one, next to
    // an empty second list.
    if (scene && !(quests && quests->IsJumping()))
        scene->AddRewards(giver, false, -1, {reward}, {});
}

float TCharacterWorldLink::GetPlayerPetSpeed(float fallback)
{
    // Either gap in the chain, no player or a player with no pet, ends in the caller's fallback.
    TPlayer* player = m_world.GetPlayer();
    TPet* pet = player ? player->GetPet() : nullptr;
    return pet ? pet->GetSpeed() : fallback;
}

float TCharacterWorldLink::GetPetFriendshipScale()
{
    return GetPlayerPetCharmPerk(kPerkFriendshipScale);
}

void TCharacterWorldLink::LearnRecipe(const TSharedString& name)
{
    // Without an inventory the recipe is dropped quietly. The same holds for the other methods
    // here that give or take things and return nothing, so a caller cannot tell from the call
    // whether it took effect.
    if (TInventory* inventory = m_world.GetInventory())
        inventory->LearnRecipe(name, false);
}

void TCharacterWorldLink::LearnPattern(const TSharedString& name)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->LearnPattern(name, false);
}

void TCharacterWorldLink::AddMoney(int amount)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->AddMoney(amount);
}

int TCharacterWorldLink::CountItem(const TSharedString& item)
{
    TInventory* inventory = m_world.GetInventory();
    // The -1 asks for the item with no particular variant, and a missing inventory reads as owning
    // none.
    return inventory ? inventory->GetItemCount(TItemAmount(item, -1)) : 0;
}

int TCharacterWorldLink::CountClothing(const TSharedString& name)
{
    TInventory* inventory = m_world.GetInventory();
    return inventory ? inventory->CountClothing(name, true) : 0;
}

void TCharacterWorldLink::TakeItem(const TSharedString& item, int source)
{
    // The item is named with the same -1 as in CountItem, so what is counted and what is taken are
    // described alike.
    if (TInventory* inventory = m_world.GetInventory())
        inventory->RemoveItem(TItemAmount(item, -1), source, 1, true);
}

void TCharacterWorldLink::TakeClothing(int slot, const TClothingPart& piece, int source)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->RemoveClothing(slot, piece, source);
}

std::unique_ptr<IPetCompanion> TCharacterWorldLink::MakePetCompanion(TStable* stable)
{
    // The leading colons are needed: without them the name would find this very method, which
    // takes the same argument, and it would call itself without end.
    return ::MakePetCompanion(stable);
}

int TCharacterWorldLink::GetRecipeType(const TRecipe& recipe)
{
    return recipe.type;
}

void TCharacterWorldLink::SpendIngredients(const TRecipe& recipe)
{
    // The test comes first because the free function is given the inventory by dereferencing the
    // pointer. The colons again step past the member of the same name.
    if (TInventory* inventory = m_world.GetInventory())
        ::SpendIngredients(*inventory, recipe);
}

TCraftResult TCharacterWorldLink::FinishCraft(const TRecipe& recipe, const int tints[4], int count,
                                              int gender, const TVec2& at)
{
    // Here the inventory pointer is passed on even when it is null, unlike in SpendIngredients.
    // The 4 in the parameter is not enforced by the language, as the array arrives as a plain
    // pointer, so the caller must supply four tints.
    return ::FinishCraft(m_world.GetInventory(), recipe, tints, count, gender, at);
}

// Works on the inventory the caller passes in, not on the one the world holds.
void TCharacterWorldLink::ReturnIngredients(TInventory& inventory, const TRecipe& recipe, int units)
{
    ::ReturnIngredients(inventory, recipe, units);
}

std::unique_ptr<IRewardIcon> TCharacterWorldLink::MakeRewardIcon()
{
    // Each icon gets a window of its own, so two icons can be filled and rendered independently.
    // The caller owns the result and sees it only through the interface.
    return std::make_unique<TRewardIconWindow>();
}

bool TCharacterWorldLink::AddStartingPet(const TSharedString& species)
{
    TStable* stable = m_world.GetStable();
    if (!stable)
        return false;
    // The animal has to be in the stable before index 0 can be made current. Picking index 0 fits
    // a stable that was empty before the call, where the first animal is the one just added. The
    // true returned below means only that a stable was there.
    stable->AddAnimal(species, 0, 0, 0, false);
    stable->SetCurrent(0);
    return true;
}

void TCharacterWorldLink::SetStartingMoney(int amount)
{
    // This replaces the sum where AddMoney adds to it: starting from 50, an amount of 100 is meant
    // to leave 100 here and 150 there.
    if (TInventory* inventory = m_world.GetInventory())
        inventory->SetMoney(amount);
}

void TCharacterWorldLink::AddStartingItem(const TSharedString& item, int count)
{
    TInventory* inventory = m_world.GetInventory();
    if (!inventory)
        return;
    // An egg's variant is its packed starting levels: a starting egg hatches at the first levels, where no
    // variant would unpack to the top of every skill.
    const TEconomy* economy = TEconomy::Peek();
    // Both the economy and the item's record may be missing; the variant then falls back to -1,
    // just as for an item that is not an egg.
    const TEconomyItem* record = economy ? economy->FindItem(item) : nullptr;
    // The whole test binds before the question mark: a known egg gets variant 0, and everything
    // else gets -1.
    inventory->AddItem(TItemAmount(item, record && record->source == kSourceEgg ? 0 : -1), count,
                       TVec2(-1.0f, -1.0f));
}
