// What a villager asks of a quest it carries: its name, its deliveries and its talk, answered by the quest.
#pragma once

#include "core/base/sharedstring.h"

// The quests sit above the villagers; a villager holds its quests through this face only.
class IVillagerQuest
{
public:
    virtual ~IVillagerQuest() = default;

    virtual TS50::TSharedString GetName() const = 0;
    virtual bool OnTalkTo(const TS50::TSharedString& npc) = 0;
    virtual bool TryCompleteDelivery(const TS50::TSharedString& npc) = 0;
    // 0 no delivery applies, 1 an item is missing, 2 ready, 3 ready but the item rewards would not fit.
    virtual int CheckDeliveries(const TS50::TSharedString& npc, bool checkRoom) = 0;
    // 0 not awaited by that NPC, 1 the item rewards fit, 2 they do not.
    virtual int CheckRewardRoom(const TS50::TSharedString& npc) = 0;
    virtual bool WantsItem(const TS50::TSharedString& item) const = 0;
    virtual bool PreGiveItem(const TS50::TSharedString& item) = 0;
    virtual bool PreGiveClothing(const TS50::TSharedString& item, int tint1, int tint2, int tint3,
                                 int tint4) = 0;
};
