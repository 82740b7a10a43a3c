// One tile of the level grid: its ground images, its centre and whether walkers may enter it.
#pragma once

#include <cstdint>

struct TTileImage;

// Images point into the tile display, which owns them.
struct TTileCell
{
    int32_t baseIndex = 0;
    int32_t transitionIndex = 0;
    // Set by rectangles, type rules and runs below tall images; never cleared while the level lives.
    bool blocked = false;
    // Raised and lowered by sprite and overlay masks; below 0 frees the tile whatever else holds.
    int32_t blockCount = 0;
    float centreX = 0, centreY = 0;
    TTileImage* baseImage = nullptr;
    TTileImage* transitionImage = nullptr;
    TTileImage* markerImage = nullptr;
};
