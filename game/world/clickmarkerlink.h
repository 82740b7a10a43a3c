// What the click marker asks of the level, its effects, its people and the bag: one narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

class IDestination;
class TTileEngine;

class IClickMarkerLink
{
public:
    virtual ~IClickMarkerLink() = default;

    // The level's tile engine, or null.
    virtual TTileEngine* GetTileEngine() = 0;
    // Starts the named particle effect from the file at the point; kills it by name. Skipped without effects.
    virtual void StartEffect(const TS50::TSharedString& name, const TS50::TSharedString& file,
                             const TS50::TVec2& position) = 0;
    virtual void KillEffect(const TS50::TSharedString& name) = 0;
    // Whether a walk leads to open ground (the level itself) or to a villager.
    virtual bool IsGround(IDestination* owner) = 0;
    virtual bool IsNPCDestination(IDestination* owner) = 0;
    // Forgets the money of pickups the player was still walking to.
    virtual void ClearPendingMoney() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetClickMarkerLink(IClickMarkerLink* link);
// The link of the level being played; null between levels.
IClickMarkerLink* GetClickMarkerLink();
