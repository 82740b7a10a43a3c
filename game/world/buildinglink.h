// What the town, a building and a portal ask of the level, the player and the click marker: one narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/levelobjectlink.h"

namespace TS34
{
class TXmlNode;
}

class IBuildingLink : public ILevelObjectLink
{
public:
    // A section of the layout's "terrain" and the level's set-up element, each null when missing.
    virtual const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) = 0;
    virtual const TS34::TXmlNode* GetLevelSetup() = 0;
    // The scale of a hit rectangle of the kind (the world's hit-box kinds).
    virtual float GetHitboxScale(int kind) = 0;
    // False without a player.
    virtual bool GetPlayerPosition(TS50::TVec2& position) = 0;
    virtual void RemovePlayerTarget() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetBuildingLink(IBuildingLink* link);
// The link of the level being played; null between levels.
IBuildingLink* GetBuildingLink();
