// What a dig lump and the lump manager ask of the level, the player's pet and the item table: one narrow
// seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/levelobjectlink.h"

#include <vector>

class TAnimalStats;
class TLoot;
class TLump;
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
    // How long a lump of that level (0-based) grows unseen, and how long it then waits to be dug (ms).
    virtual int RollLumpRegrowTime(int level) = 0;
    virtual int RollLumpLifeTime(int level) = 0;
    // The loot the animal digs out of a lump of that level at that place, as new loot objects the caller
    // owns; answers the dig's happiness cost.
    virtual int RollDigLoot(TAnimalStats& digger, int level, const TS50::TVec2& position,
                            std::vector<TLoot*>& loot) = 0;

    // The dig level of the player's pet, 0 without a pet; how far left of a lump it stands to dig.
    virtual int GetPetDigSkill() = 0;
    virtual float GetPetDigOffset() = 0;
    // Sends the player's pet to dig the lump, when there is a pet.
    virtual void SendPetToDig(TLump* lump) = 0;
    // The player's position, the origin without a player.
    virtual TS50::TVec2 GetPlayerPosition() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetLumpLink(ILumpLink* link);
// The link of the level being played; null between levels.
ILumpLink* GetLumpLink();
