// What the villagers ask of the game's items and recipes: one seam the economy answers while it is loaded.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

class IItemCatalog
{
public:
    virtual ~IItemCatalog() = default;

    // The type of the recipe of that name, of any kind; -1 when there is none.
    virtual int GetRecipeType(const TS50::TSharedString& name) const = 0;
    // Whether the item is one of the quests' own (it goes only to a villager whose quest wants it).
    virtual bool IsQuestItem(const TS50::TSharedString& name) const = 0;
    // The worth of a gift to someone with these likes and dislikes; reaction gets 1, -1 or 0.
    virtual int GetFriendshipReward(const TS50::TSharedString& name,
                                    const std::vector<TS50::TSharedString>& likes,
                                    const std::vector<TS50::TSharedString>& dislikes, float likeFactor,
                                    float dislikeFactor, int& reaction, float extraFactor) const = 0;
    // The avatar slot, model and texture a clothing or bouquet name stands for.
    virtual void GetClothingParts(const TS50::TSharedString& name, TS50::TSharedString& slot,
                                  TS50::TSharedString& model, TS50::TSharedString& texture) const = 0;
};

// The economy hands itself in when it is made and takes it back (null) when it goes.
void SetItemCatalog(const IItemCatalog* catalog);
// The loaded economy's catalogue; null before it is made.
const IItemCatalog* GetItemCatalog();
