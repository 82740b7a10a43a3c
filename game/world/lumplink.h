// What a dig lump and the lump manager ask of the level, the player's pet, the quests and the bag: one narrow
// seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

class IClickable;
class IDestination;
class TInventory;
class TPet;
class TQuestManager;
class TTileEngine;
namespace TS34
{
class TXmlNode;
}

class ILumpLink
{
public:
    virtual ~ILumpLink() = default;

    // The level: its tile engine, its set-up element and a section of its layout, each null when missing.
    virtual TTileEngine* GetTileEngine() = 0;
    virtual const TS34::TXmlNode* GetLevelSetup() = 0;
    virtual const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) = 0;
    // The scale of a lump's hit rectangle.
    virtual float GetLumpHitboxScale() = 0;
    virtual int NextLootId() = 0;

    // The player's pet, or null; the player's position, the origin without a player.
    virtual TPet* GetPlayerPet() = 0;
    virtual TS50::TVec2 GetPlayerPosition() = 0;
    // Each null when the level has none.
    virtual TQuestManager* GetQuestManager() = 0;
    virtual TInventory* GetInventory() = 0;

    // The hit grid; removing also takes the rollover from the object.
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object) = 0;

    // The click marker's walks.
    virtual int AddTarget(IDestination* owner, const TS50::TVec2& position, int flags, bool withMarks) = 0;
    virtual bool HasPetTargetFor(IDestination* owner) = 0;
    virtual void RemoveTargetsOf(IDestination* owner) = 0;

    // Tells the tutorial, when there is one.
    virtual void PostTutorialEvent(const char* event) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetLumpLink(ILumpLink* link);
// The link of the level being played; null between levels.
ILumpLink* GetLumpLink();
