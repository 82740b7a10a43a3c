// One delivery of a quest step, and one rule of the loot that lumps and wild animals yield for a quest.
#pragma once

#include "core/base/sharedstring.h"

struct TQuestDelivery
{
    // The NPC that receives the items.
    TS50::TSharedString npc;
    // Empty in the placeholder of an NPC that only has to be visited.
    TS50::TSharedString item;
    // False: the player only shows the items, and what was handed over early comes back.
    bool take = false;
    // The clothing piece handed over (for the reward window); 0 until one was.
    int tints[4] = {0, 0, 0, 0};
    int amount = 0;
    // Handed over in advance.
    int given = 0;

    int GetAmount() const { return amount; }
    int GetGiven() const { return given; }
    int GetRemaining() const { return amount - given; }
    void AddGiven() { ++given; }
    void SetAmount(int count) { amount = count; }
};

struct TQuestLootRule
{
    TS50::TSharedString item;
    // Levels counted from 0.
    int lowestLevel = 0;
    int highestLevel = 0;
    // Percent.
    int chance = 0;
    int lowestCount = 0;
    int highestCount = 0;
    // 0 none; else a learned recipe or this many in the bag stops the rule.
    int cap = 0;
};
