// What the forest, a fruit tree and its fruit ask of the level, the player's pet and the click marker: one
// narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/levelobjectlink.h"

class TPet;
namespace TS34
{
class TXmlNode;
}

class ITreeLink : public ILevelObjectLink
{
public:
    // A section of the layout's "terrain", or null.
    virtual const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) = 0;
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    virtual float GetFruitDropSpeed() = 0;
    // The scale of a fruit's hanging rectangle.
    virtual float GetFruitHitboxScale() = 0;
    // Drops one piece of the item as loot on the ground.
    virtual void DropLoot(const TS50::TSharedString& item, const TS50::TVec2& position) = 0;

    // The player's pet, or null; the player's position, the origin without a player.
    virtual TPet* GetPlayerPet() = 0;
    virtual TS50::TVec2 GetPlayerPosition() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetTreeLink(ITreeLink* link);
// The link of the level being played; null between levels.
ITreeLink* GetTreeLink();
