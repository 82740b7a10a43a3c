// Stand-in of the zone's seed shop until the shops land: the "seed" sheet of "levels/<level>/shops.xml", its level rows and level-done text.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

struct TSeedShopLevels
{
    // Experience threshold and label of each seed level, in order.
    std::vector<std::pair<int, TS50::TSharedString>> levels;
    TS50::TSharedString doneText;
};

// False when the level has no seed shop.
bool LoadSeedShopLevels(const TS50::TSharedString& level, TSeedShopLevels& shop);
