// One reward of a friendship level, a quest or the reward scene: a kind, a name and an amount.
#pragma once

#include "core/base/sharedstring.h"

// Kinds: 0 item, 1 recipe or pattern, 2 money, 3 friendship points with the named character, 4 clothing.
// Clothing rewards carry the palette index of each texture layer (-1 none).
struct TRewardEntry
{
    static constexpr int kItem = 0;
    static constexpr int kRecipe = 1;
    static constexpr int kMoney = 2;
    static constexpr int kFriendship = 3;
    static constexpr int kClothing = 4;

    int kind = 0;
    bool hidden = false;
    TS50::TSharedString name;
    int amount = 1;
    int tints[4] = {-1, -1, -1, -1};
};
