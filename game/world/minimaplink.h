// What the little map asks of the level, its people and the player's walk: one narrow seam.
#pragma once

#include "core/base/vector.h"

#include <vector>

class IDestination;
class TRollover;
class TTileEngine;
struct TMiniMapMarker;

class IMiniMapLink
{
public:
    virtual ~IMiniMapLink() = default;

    // The level's tile engine and hover-text service, each null when missing.
    virtual TTileEngine* GetTileEngine() = 0;
    virtual TRollover* GetRollover() = 0;
    // Adds the villagers' and the player's markers, in level coordinates.
    virtual void AddMarkers(std::vector<TMiniMapMarker>& markers) = 0;
    // While a speech bubble or a reward scene shows, the map takes no clicks.
    virtual bool RefusesClicks() = 0;
    // The destination of a walk to open ground.
    virtual IDestination* GetGround() = 0;
    // Sends the player walking there; the next path is searched to its end at once.
    virtual void WalkPlayer(IDestination* destination, const TS50::TVec2& target, int flags) = 0;
    virtual void CloseFloatingWindows() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetMiniMapLink(IMiniMapLink* link);
// The link of the level being played; null between levels.
IMiniMapLink* GetMiniMapLink();
