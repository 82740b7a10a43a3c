// One kind of fruit tree of the levels, as the item table's "trees" sheet describes it.
#pragma once

#include "core/base/rect.h"
#include "core/base/sharedstring.h"

#include <utility>
#include <vector>

// The fruit it carries are item names with their rarity as weight.
struct TTreeType
{
    TS50::TSharedString name;
    TS50::TSharedString label;
    TS50::TSharedString texture;
    int climbLevel = 0;
    int minCapacity = 0, maxCapacity = 0;
    int minFruitDelay = 0, maxFruitDelay = 0;
    int swayPeriod = 0;
    float swayAmplitude = 0.0f;
    TS50::TRect fruitArea;
    TS50::TSharedString extraText;
    float extraA = 0.0f, extraB = 0.0f;
    std::vector<std::pair<TS50::TSharedString, int>> fruit;
};
