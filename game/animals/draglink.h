// What a dragged bag item, egg or clothing piece asks of the level where it is dropped: one narrow seam.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"

namespace TS50
{
class TWindow;
}
class TFlowerManager;
class TGarden;
class TInventory;
class TNPCManager;
class TPlayer;
class TStable;
class TTileEngine;

class IDragLink
{
public:
    virtual ~IDragLink() = default;

    // Where the tutorial limits drops ("me", "pet", ...); empty without a limit.
    virtual TS50::TSharedString GetDropBlock() = 0;
    // The level's parts a drop lands on, each null when the level has none.
    virtual TInventory* GetInventory() = 0;
    virtual TPlayer* GetPlayer() = 0;
    virtual TNPCManager* GetNPCManager() = 0;
    virtual TGarden* GetGarden() = 0;
    virtual TFlowerManager* GetFlowerManager() = 0;
    virtual TTileEngine* GetTileEngine() = 0;
    virtual TStable* GetStable() = 0;
    // Whether the game window's mouse mask is clear at its client point, so a drop there reaches the world
    // under the windows over it; false for a game window without a mask.
    virtual bool IsMaskClearAt(TS50::TWindow& game, const TS50::TPoint& client) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetDragLink(IDragLink* link);
// The link of the level being played; null between levels.
IDragLink* GetDragLink();
