// A villager's friendship: points and levels, the rewards they pay, feeding, and the gifts dropped on it.
#include "characters/npc.h"

#include "characters/characterlink.h"

#include "characters/characterkeys.h"
#include "characters/npclibrary.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questscript.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "world/clickmarker.h"

using namespace TS50;

namespace
{
TNPCLibrary& Library() { return *TNPCLibrary::GetInstance(); }

// The player's pet's friendship perk; 1 without a pet that has it.
float PetFriendshipScale()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetPetFriendshipScale() : 1.0f;
}

TInventory* Inventory()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetInventory() : nullptr;
}

void BumpCounter(const char* name)
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(name, 0);
}
} // namespace

void TNPC::RunStatement(const TSharedString& statement) const { DoWindowScriptString(statement); }

int TNPC::GetFriendshipLevel() const { return Library().GetLevel(m_friendship); }

bool TNPC::IsFriendshipMaxed() const { return GetFriendshipLevel() >= Library().GetLevelCount(); }

void TNPC::SaveFriendship() const
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(TSharedString::Printf(characterkeys::kFriendship, m_info->name.CStr()),
                                   m_friendship, false);
}

void TNPC::SetFriendshipState() const
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(m_info->name + "Friendship", GetFriendshipLevel());
}

int TNPC::AddFriendship(int points)
{
    const int old = GetFriendshipLevel();
    int added = 0;
    if (old < Library().GetLevelCount())
    {
        m_friendship += points;
        added = points;
        SaveFriendship();
        if (GetFriendshipLevel() > old)
        {
            RunStatement(TSharedString::Printf("OnNPCFriendshipLevelUp(%f, %f);", GetPosition().x, GetPosition().y));
            GrantFriendshipRewards();
        }
    }
    SetFriendshipState();
    RunStatement(characterkeys::kMedalStatement);
    return added;
}

void TNPC::SetFriendship(int points)
{
    const int old = GetFriendshipLevel();
    m_friendship = points;
    SaveFriendship();
    RunStatement(characterkeys::kMedalStatement);
    if (GetFriendshipLevel() > old)
    {
        RunStatement(TSharedString::Printf("OnNPCFriendshipLevelUp(%f, %f);", GetPosition().x, GetPosition().y));
        GrantFriendshipRewards();
    }
    SetFriendshipState();
}

void TNPC::GrantFriendshipRewards()
{
    ICharacterLink* link = GetCharacterLink();
    TInventory* inventory = Inventory();
    const TEconomy* economy = TEconomy::Peek();
    const std::vector<TRewardEntry>& rewards = m_info->rewards;
    const int level = GetFriendshipLevel();
    while (m_rewardLevel < static_cast<int>(rewards.size()) && m_rewardLevel < level)
    {
        const TRewardEntry& entry = rewards[static_cast<size_t>(m_rewardLevel)];
        bool shown = true;
        if (entry.kind == TRewardEntry::kItem)
        {
            LogMessage("ERROR: Illegal friendship reward!");
            shown = false;
        }
        else if (entry.kind == TRewardEntry::kRecipe)
        {
            const TRecipe* recipe = economy ? economy->FindRecipe(4, entry.name) : nullptr;
            if (recipe && inventory)
            {
                if (recipe->type == 0 || recipe->type == 2)
                    inventory->LearnRecipe(entry.name, false);
                else
                    inventory->LearnPattern(entry.name, false);
            }
        }
        else if (entry.kind == TRewardEntry::kMoney && inventory)
            inventory->AddMoney(entry.amount);
        if (shown && link)
            link->ShowFriendshipReward(m_info->name, entry);
        ++m_rewardLevel;
    }
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(TSharedString::Printf(characterkeys::kFriendshipReward, m_info->name.CStr()),
                                   m_rewardLevel, false);
    RefreshRewardPreview();
}

int TNPC::GetFeedPoints(const TSharedString& item)
{
    int reaction = 0;
    return TNPCLibrary::GetFeedPoints(*m_info, item, &reaction, PetFriendshipScale());
}

void TNPC::Feed(const TSharedString& item)
{
    if (IsFriendshipMaxed())
        return;
    int reaction = 0;
    const int points = TNPCLibrary::GetFeedPoints(*m_info, item, &reaction, PetFriendshipScale());
    BumpCounter("++NPCFed");
    if (reaction < 0)
        BumpCounter("++NPCFedDislikes");
    else if (reaction > 0)
        BumpCounter("++NPCFedLikes");
    AddFriendship(points);
    RunStatement(TSharedString::Printf("OnNPCFed(%s, %f, %f, %d, %d);", LuaQuote(m_info->name).CStr(),
                                       GetPosition().x, GetPosition().y, points, reaction));
}

bool TNPC::QueueItemGift(const TSharedString& item, int source)
{
    const TEconomy* economy = TEconomy::Peek();
    const TEconomyItem* record = economy ? economy->FindItem(item) : nullptr;
    if (record && record->source == kSourceQuest)
    {
        bool wanted = false;
        for (TQuestScript* quest : m_quests)
            wanted = wanted || quest->WantsItem(item);
        if (!wanted)
            return false;
    }
    ICharacterLink* link = GetCharacterLink();
    if (!link)
        return false;
    const int ticket = link->GetClickMarker().AddTarget(this, TVec2(), 5, false);
    TNPCGift gift;
    gift.item = item;
    gift.source = source;
    m_gifts[ticket] = gift;
    return true;
}

void TNPC::QueueClothingGift(int slot, const TClothingPart& part, int source)
{
    ICharacterLink* link = GetCharacterLink();
    if (!link)
        return;
    const int ticket = link->GetClickMarker().AddTarget(this, TVec2(), 5, false);
    TNPCGift gift;
    gift.source = source;
    gift.clothing = true;
    gift.slot = slot;
    gift.part = part;
    m_gifts[ticket] = gift;
}

bool TNPC::CompleteGift(int ticket, std::vector<TQuestScript*>& taken)
{
    const auto found = m_gifts.find(ticket);
    if (found == m_gifts.end())
        return false;
    const TNPCGift gift = found->second;
    TInventory* inventory = Inventory();
    if (!inventory)
        return false;
    bool handed = false;
    if (gift.clothing)
    {
        if (inventory->CountClothing(gift.part.name, true) >= 1)
        {
            // One piece handed over counts for one quest only, the first that wants it.
            for (TQuestScript* quest : m_quests)
                if (quest->PreGiveClothing(gift.part.name, gift.part.tints[0], gift.part.tints[1],
                                           gift.part.tints[2], gift.part.tints[3]))
                {
                    taken.push_back(quest);
                    break;
                }
            inventory->RemoveClothing(gift.slot, gift.part, gift.source);
            WearClothing(gift.slot, gift.part);
            handed = true;
        }
    }
    else if (inventory->GetItemCount(TItemAmount(gift.item, -1)) >= 1)
    {
        // One item handed over counts for one quest only, the first that wants it.
        for (TQuestScript* quest : m_quests)
            if (quest->PreGiveItem(gift.item))
            {
                taken.push_back(quest);
                break;
            }
        inventory->RemoveItem(TItemAmount(gift.item, -1), gift.source, 1, true);
        handed = true;
    }
    if (!handed)
        return false;
    Feed(gift.clothing ? gift.part.name : gift.item);
    return true;
}
