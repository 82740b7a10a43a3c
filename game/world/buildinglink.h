// What the town, a building and a portal ask of the level, the player and the click marker: one narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

class IClickable;
class IDestination;
class TTileEngine;
namespace TS34
{
class TXmlNode;
}

class IBuildingLink
{
public:
    virtual ~IBuildingLink() = default;

    // The level's tile engine, or null.
    virtual TTileEngine* GetTileEngine() = 0;
    // A section of the layout's "terrain" and the level's set-up element, each null when missing.
    virtual const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) = 0;
    virtual const TS34::TXmlNode* GetLevelSetup() = 0;
    // The scale of a hit rectangle of the kind (the world's hit-box kinds).
    virtual float GetHitboxScale(int kind) = 0;
    // False without a player.
    virtual bool GetPlayerPosition(TS50::TVec2& position) = 0;

    // The hit grid; removing also takes the rollover from the object.
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object) = 0;

    // The click marker's walks.
    virtual int AddTarget(IDestination* owner, const TS50::TVec2& position, int flags, bool withMarks) = 0;
    virtual void RemoveTargetsOf(IDestination* owner) = 0;
    virtual void RemovePlayerTarget() = 0;

    // Tells the tutorial, when there is one.
    virtual void PostTutorialEvent(const char* event) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetBuildingLink(IBuildingLink* link);
// The link of the level being played; null between levels.
IBuildingLink* GetBuildingLink();
