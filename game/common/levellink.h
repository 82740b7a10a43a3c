// What the floor's hover text and bubbles, and every area that keys saves by level, ask of the level being
// played: one narrow seam the level hands in.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/render/sprite.h"

class TRollover;

class ILevelLink
{
public:
    virtual ~ILevelLink() = default;

    // The draw parameters of the level's view (scroll and zoom).
    virtual void GetViewDrawParams(TS50::TDrawParams& view) = 0;
    // The string of the player's pet's species, for the "$PETSPECIES$" of hover texts.
    virtual TS50::TSharedString GetPetSpeciesText() = 0;
    // Puts the sprite on the level's ground layer; skipped while the level has no tile engine.
    virtual void AddGroundSprite(const TS50::TSpritePtr& sprite) = 0;
    // The level's own hover-text service, or null.
    virtual TRollover* GetRollover() = 0;
    // The level's name, as its folder under "levels/" spells it.
    virtual TS50::TSharedString GetLevelName() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetLevelLink(ILevelLink* link);
// The link of the level being played; null between levels.
ILevelLink* GetLevelLink();
// The name of the level being played; empty between levels.
TS50::TSharedString GetCurLevel();
