// What the bag, loot, shops and their windows ask of the level being played and of the areas above them.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <memory>

class IClickable;
class IDestination;
class TCameraSettings;
class TGarden;
class TInventory;
class TLoot;
class TPlayer;
class TRollover;
class TShopTable;
class TTileEngine;
struct TClothingPart;
struct TItemAmount;

// The level answers while it is being played; between levels there is no link at all.
class IEconomyLink
{
public:
    virtual ~IEconomyLink() = default;

    // The level's parts; each may be null.
    virtual TInventory* GetInventory() = 0;
    virtual TGarden* GetGarden() = 0;
    virtual TPlayer* GetPlayer() = 0;
    // The shops of the level's town.
    virtual const TShopTable* GetShops() = 0;
    virtual TRollover* GetRollover() = 0;
    virtual TTileEngine* GetTileEngine() = 0;

    // The level's settings and features.
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    virtual float GetLootHitboxScale() = 0;
    virtual bool IsEnabled(const TS50::TSharedString& feature) = 0;
    virtual TCameraSettings* GetCharacterCamera() = 0;
    virtual const TCameraSettings& GetIconCamera(int slot, const TS50::TSharedString& item) = 0;

    // Windows, the mouse and dragging.
    virtual void ForceOpenCraftMenu(const TS50::TSharedString& name) = 0;
    virtual void CloseOpenWindows() = 0;
    virtual void CloseFloatingWindows() = 0;
    // In screen points.
    virtual void SetMousePosition(const TS50::TPoint& screen) = 0;
    // A bag slot's item, or a clothing piece of an outfit slot, starts following the mouse.
    virtual void StartItemDrag(const TS50::TSprite::TSpritePtr& icon, const TItemAmount& item,
                               int bagSlot) = 0;
    virtual void StartClothingDrag(const TS50::TSprite::TSpritePtr& icon, int outfitSlot,
                                   const TClothingPart& piece, int bagSlot) = 0;
    virtual void EndDrag(bool cancel) = 0;

    // The hit grid, the loot list and the player's walks (click-marker targets).
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object, bool alsoRollover) = 0;
    virtual void KillLoot(TLoot* loot) = 0;
    virtual bool HasPlayerTargetFor(IDestination* owner) = 0;
    virtual void AddPlayerTarget(IDestination* owner, const TS50::TVec2& point, int flags) = 0;
    virtual void RemovePlayerTarget() = 0;
    virtual void RemoveTargetsOf(IDestination* owner) = 0;

    // The areas above: the stable's pictures, the pet's perk, the tutorial and the level's effects.
    // The HUD picture of a stable animal (-1 the player's pet); null outside the stable.
    virtual TS50::TTexturePtr GetAnimalPortrait(int stableIndex) = 0;
    // What the player's pet's sell perk scales sell prices by; 1 without it.
    virtual float GetPetSellScale() = 0;
    virtual void PostTutorialEvent(const TS50::TSharedString& event) = 0;
    virtual bool CanShowEffects() = 0;
    // A particle effect from the file at the level point, its picture replaced when one is given.
    virtual void StartEffect(const TS50::TSharedString& file, const TS50::TVec2& at,
                             const TS50::TTexturePtr& picture) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetEconomyLink(IEconomyLink* link);
// The link of the level being played; null between levels.
IEconomyLink* GetEconomyLink();
