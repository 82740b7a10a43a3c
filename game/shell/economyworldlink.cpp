// The economy's link to the level's world, its stable, tutorial and effects.
#include "shell/economyworldlink.h"

#include "animals/animalstats.h"
#include "animals/bagdragitem.h"
#include "animals/pet.h"
#include "animals/petspecies.h"
#include "animals/stable.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/town.h"

using namespace TS50;

TInventory* TEconomyWorldLink::GetInventory()
{
    return m_world.GetInventory();
}
TGarden* TEconomyWorldLink::GetGarden()
{
    return m_world.GetGarden();
}
TPlayer* TEconomyWorldLink::GetPlayer()
{
    return m_world.GetPlayer();
}

const TShopTable* TEconomyWorldLink::GetShops()
{
    TTown* town = m_world.GetTown();
    // A world without a town has no shops, so callers must expect null.
    return town ? town->GetShops() : nullptr;
}

TRollover* TEconomyWorldLink::GetRollover()
{
    return m_world.GetRollover();
}
TTileEngine* TEconomyWorldLink::GetTileEngine()
{
    return m_world.GetTileEngine();
}

float TEconomyWorldLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

float TEconomyWorldLink::GetLootHitboxScale()
{
    // The economy only learns the scale for loot; the world keeps one for each kind of hitbox it
    // is asked about.
    return m_world.GetHitboxScale(kHitboxLoot);
}
bool TEconomyWorldLink::IsEnabled(const TSharedString& feature)
{
    return m_world.IsEnabled(feature);
}
TCameraSettings* TEconomyWorldLink::GetCharacterCamera()
{
    return m_world.GetCharacterCamera();
}

const TCameraSettings& TEconomyWorldLink::GetIconCamera(int slot, const TSharedString& item)
{
    return m_world.GetIconCamera(slot, item);
}

void TEconomyWorldLink::ForceOpenCraftMenu(const TSharedString& name)
{
    m_world.ForceOpenCraftMenu(name);
}
void TEconomyWorldLink::CloseOpenWindows()
{
    m_world.CloseOpenWindows();
}
void TEconomyWorldLink::CloseFloatingWindows()
{
    m_world.CloseFloatingWindows();
}
void TEconomyWorldLink::SetMousePosition(const TPoint& screen)
{
    m_world.SetMousePosition(screen);
}
void TEconomyWorldLink::StartItemDrag(const TSprite::TSpritePtr& icon, const TItemAmount& item, int bagSlot)
{
    // The drag item is made here and its ownership passes to the world, so the economy keeps no
    // handle to it and ends the drag through EndDrag.
    m_world.StartDrag(std::make_unique<TBagDragItem>(icon, item, bagSlot));
}
void TEconomyWorldLink::StartClothingDrag(const TSprite::TSpritePtr& icon, int outfitSlot,
                                          const TClothingPart& piece, int bagSlot)
{
    // The same drag item class as StartItemDrag, made by its other constructor, which takes an
    // outfit slot and a clothing piece in place of an item amount.
    m_world.StartDrag(std::make_unique<TBagDragItem>(icon, outfitSlot, piece, bagSlot));
}
void TEconomyWorldLink::EndDrag(bool cancel)
{
    m_world.EndDrag(cancel);
}
void TEconomyWorldLink::AddClickable(IClickable* object, int priority)
{
    m_world.AddClickable(object, priority);
}

void TEconomyWorldLink::RemoveClickable(IClickable* object, bool alsoRollover)
{
    m_world.RemoveClickable(object, alsoRollover);
}

void TEconomyWorldLink::KillLoot(TLoot* loot)
{
    m_world.KillLoot(loot);
}

bool TEconomyWorldLink::HasPlayerTargetFor(IDestination* owner)
{
    // Walking targets belong to the world's click marker; this and the three methods below go
    // there.
    return m_world.GetClickMarker().HasPlayerTargetFor(owner);
}

void TEconomyWorldLink::AddPlayerTarget(IDestination* owner, const TVec2& point, int flags)
{
    m_world.GetClickMarker().AddTarget(owner, point, flags, true);
}

void TEconomyWorldLink::RemovePlayerTarget()
{
    m_world.GetClickMarker().RemovePlayerTarget();
}
void TEconomyWorldLink::RemoveTargetsOf(IDestination* owner)
{
    m_world.GetClickMarker().RemoveTargetsOf(owner);
}

TTexturePtr TEconomyWorldLink::GetAnimalPortrait(int stableIndex)
{
    const TStable* stable = m_world.GetStable();
    if (!stable)
        return nullptr;
    // A negative index means the current animal: -1 asks GetCurrentAnimal, while 0 asks
    // GetAnimal(0).
    const TAnimalStats* animal =
        stableIndex < 0 ? stable->GetCurrentAnimal() : stable->GetAnimal(stableIndex);
    // Null has two sources before the texture itself is asked for: no stable in this world, or no
    // animal at the index.
    return animal ? animal->GetHudTexture() : nullptr;
}

float TEconomyWorldLink::GetPetSellScale()
{
    // This does not go through m_world: the perk comes from the player's pet charm by a free
    // function.
    return GetPlayerPetCharmPerk(kPerkSellScale);
}

void TEconomyWorldLink::PostTutorialEvent(const TSharedString& event)
{
    // Without a tutorial manager the event is dropped, not kept for later.
    if (TTutorialManager* tutorial = m_world.GetTutorialManager())
        tutorial->PostEvent(event);
}

bool TEconomyWorldLink::CanShowEffects()
{
    // Tells only that a manager exists. While its effects are hidden, StartParticle still ignores
    // requests, so true does not promise a visible effect.
    return m_world.GetFXManager() != nullptr;
}

void TEconomyWorldLink::StartEffect(const TSharedString& file, const TVec2& at, const TTexturePtr& picture)
{
    TFXManager* fx = m_world.GetFXManager();
    // The check is repeated here, so a caller that did not ask CanShowEffects first does no harm.
    if (!fx)
        return;
    // Only the place, file and picture are filled in; the other fields keep the defaults of the
    // spec.
    TParticleSpec request;
    request.x = at.x;
    request.y = at.y;
    request.file = file;
    // The picture may be null: StartParticle replaces the effect's own texture only when one is
    // given.
    request.override = picture;
    fx->StartParticle(request);
}
