// What a dig lump and the lump manager ask of the level, the player's pet, the quests and the bag: one narrow
// seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/levelobjectlink.h"

class TInventory;
class TPet;
class TQuestManager;
namespace TS34
{
class TXmlNode;
}

class ILumpLink : public ILevelObjectLink
{
public:
    // The level: its tile engine, its set-up element and a section of its layout, each null when missing.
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
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetLumpLink(ILumpLink* link);
// The link of the level being played; null between levels.
ILumpLink* GetLumpLink();
