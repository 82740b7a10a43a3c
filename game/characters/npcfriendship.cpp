// A villager's friendship: points and levels, the rewards they pay, feeding, and the gifts dropped on it.
#include "characters/npc.h"

#include "characters/characterlink.h"

#include "characters/characterkeys.h"
#include "characters/itemcatalog.h"
#include "characters/npclibrary.h"
#include "characters/villagerquest.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luaquote.h"
#include "world/clickmarker.h"

using namespace TS50;

namespace
{
// Keeps a villager's friendship points, pays the rewards that new levels bring and takes the gifts
// dropped on it. A drop is only queued under the click marker's ticket; on arrival CompleteGift
// hands it over, lets at most one quest claim it and feeds the villager. Feed turns the item into
// points, AddFriendship saves them and, when the level rises, GrantFriendshipRewards pays what is
// due. The level is worked out from the points each time, while m_rewardLevel counts the reward
// entries already dealt with and is saved under its own key, so a later rise carries on from
// there.
TNPCLibrary& Library()
{
    return *TNPCLibrary::GetInstance();
}

// The player's pet's friendship perk; 1 without a pet that has it.
float PetFriendshipScale()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetPetFriendshipScale() : 1.0f;
}

void BumpCounter(const char* name)
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(name, 0);
}
} // namespace

void TNPC::RunStatement(const TSharedString& statement) const
{
    DoWindowScriptString(statement);
}

int TNPC::GetFriendshipLevel() const
{
    return Library().GetLevel(m_friendship);
}

bool TNPC::IsFriendshipMaxed() const
{
    // With no thresholds loaded both sides are 0, so the villager counts as maxed and Feed does
    // nothing.
    return GetFriendshipLevel() >= Library().GetLevelCount();
}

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
    // The old level must be taken before the points change, as it cannot be told afterwards
    // whether a level was gained.
    const int old = GetFriendshipLevel();
    int added = 0;
    // At the last level points are no longer added and the result is 0, but the state and the
    // medal statement below still run.
    if (old < Library().GetLevelCount())
    {
        // Points may be negative and the sum is not clamped. With thresholds 10 and 30, 28 points
        // plus 5 give 33 and level 2; 12 minus 5 give 7 and level 0.
        m_friendship += points;
        added = points;
        SaveFriendship();
        // A jump over several levels makes one script call, while the rewards of all levels passed
        // are paid. Falling back and climbing again repeats the call but pays nothing twice,
        // because m_rewardLevel does not go down.
        if (GetFriendshipLevel() > old)
        {
            RunStatement(
                TSharedString::Printf("OnNPCFriendshipLevelUp(%f, %f);", GetPosition().x, GetPosition().y));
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
    // The points are replaced, not added, and there is no stop at the last level. A lower value is
    // accepted as well and simply brings no level-up.
    m_friendship = points;
    SaveFriendship();
    RunStatement(characterkeys::kMedalStatement);
    if (GetFriendshipLevel() > old)
    {
        RunStatement(
            TSharedString::Printf("OnNPCFriendshipLevelUp(%f, %f);", GetPosition().x, GetPosition().y));
        GrantFriendshipRewards();
    }
    SetFriendshipState();
}

void TNPC::GrantFriendshipRewards()
{
    ICharacterLink* link = GetCharacterLink();
    const bool hasBag = link && link->GetInventory();
    const IItemCatalog* catalog = GetItemCatalog();
    const std::vector<TRewardEntry>& rewards = m_info->rewards;
    const int level = GetFriendshipLevel();
    // Entry 0 belongs to level 1. At level 3 with m_rewardLevel at 1, entries 1 and 2 are paid and
    // m_rewardLevel ends at 3. A list shorter than the level ends the loop early.
    while (m_rewardLevel < static_cast<int>(rewards.size()) && m_rewardLevel < level)
    {
        const TRewardEntry& entry = rewards[static_cast<size_t>(m_rewardLevel)];
        bool shown = true;
        if (entry.kind == TRewardEntry::kItem)
        {
            LogMessage("ERROR: Illegal friendship reward!");
            // An item entry is logged and not shown, yet it is counted below so that it cannot
            // block the entries after it.
            shown = false;
        }
        else if (entry.kind == TRewardEntry::kRecipe)
        {
            // A type below 0 means there is no catalog or it does not know the name, and then
            // nothing is learned.
            const int type = catalog ? catalog->GetRecipeType(entry.name) : -1;
            if (type >= 0 && hasBag)
            {
                if (type == 0 || type == 2)
                    link->LearnRecipe(entry.name);
                else
                    link->LearnPattern(entry.name);
            }
        }
        else if (entry.kind == TRewardEntry::kMoney && hasBag)
            link->AddMoney(entry.amount);
        if (shown && link)
            link->ShowFriendshipReward(m_info->name, entry);
        // Counting each entry, whatever its kind, is what ends the loop.
        ++m_rewardLevel;
    }
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(
            TSharedString::Printf(characterkeys::kFriendshipReward, m_info->name.CStr()), m_rewardLevel,
            false);
    // The refresh comes last, once m_rewardLevel has its final value.
    RefreshRewardPreview();
}

int TNPC::GetFeedPoints(const TSharedString& item)
{
    int reaction = 0;
    // The same scale as in Feed is used, so the points foretold here match those given. The
    // reaction is not needed.
    return TNPCLibrary::GetFeedPoints(*m_info, item, &reaction, PetFriendshipScale());
}

void TNPC::Feed(const TSharedString& item)
{
    // A villager at the last level adds to no feeding counter and sends no OnNPCFed.
    if (IsFriendshipMaxed())
        return;
    int reaction = 0;
    const int points = TNPCLibrary::GetFeedPoints(*m_info, item, &reaction, PetFriendshipScale());
    BumpCounter("++NPCFed");
    if (reaction < 0)
        BumpCounter("++NPCFedDislikes");
    else if (reaction > 0)
        BumpCounter("++NPCFedLikes");
    // Points go in before OnNPCFed runs, so a level-up call reaches script ahead of the feeding
    // call.
    AddFriendship(points);
    RunStatement(TSharedString::Printf("OnNPCFed(%s, %f, %f, %d, %d);", LuaQuote(m_info->name).CStr(),
                                       GetPosition().x, GetPosition().y, points, reaction));
}

bool TNPC::QueueItemGift(const TSharedString& item, int source)
{
    const IItemCatalog* catalog = GetItemCatalog();
    if (catalog && catalog->IsQuestItem(item))
    {
        bool wanted = false;
        // A quest item is accepted only if one of this villager's quests wants it. Otherwise the
        // false lets the caller offer it to another villager.
        for (IVillagerQuest* quest : m_quests)
            wanted = wanted || quest->WantsItem(item);
        if (!wanted)
            return false;
    }
    ICharacterLink* link = GetCharacterLink();
    if (!link)
        return false;
    // Nothing leaves the bag yet. The ticket is the only tie between this walk target and the gift
    // stored under it.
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
    // Clothing has no quest-item test, so any piece is queued as long as there is a link.
    const int ticket = link->GetClickMarker().AddTarget(this, TVec2(), 5, false);
    TNPCGift gift;
    gift.source = source;
    gift.clothing = true;
    gift.slot = slot;
    gift.part = part;
    m_gifts[ticket] = gift;
}

bool TNPC::CompleteGift(int ticket, std::vector<IVillagerQuest*>& taken)
{
    const auto found = m_gifts.find(ticket);
    // A plain click, or the -1 for no target, has no entry here and ends as a visit without a
    // gift.
    if (found == m_gifts.end())
        return false;
    // Working on a copy keeps the gift valid even if one of the calls below changes m_gifts.
    const TNPCGift gift = found->second;
    ICharacterLink* link = GetCharacterLink();
    if (!link || !link->GetInventory())
        return false;
    bool handed = false;
    if (gift.clothing)
    {
        // The bag is checked on arrival because the piece may have gone while the player was
        // walking.
        if (link->CountClothing(gift.part.name) >= 1)
        {
            // One piece handed over counts for one quest only, the first that wants it.
            for (IVillagerQuest* quest : m_quests)
                if (quest->PreGiveClothing(gift.part.name, gift.part.tints[0], gift.part.tints[1],
                                           gift.part.tints[2], gift.part.tints[3]))
                {
                    // OnArrive uses this list to tell which quest may complete with the gift.
                    taken.push_back(quest);
                    break;
                }
            // The quests are asked while the piece is still in the bag; only then is it taken and
            // worn.
            link->TakeClothing(gift.slot, gift.part, gift.source);
            WearClothing(gift.slot, gift.part);
            handed = true;
        }
    }
    else if (link->CountItem(gift.item) >= 1)
    {
        // One item handed over counts for one quest only, the first that wants it.
        for (IVillagerQuest* quest : m_quests)
            if (quest->PreGiveItem(gift.item))
            {
                taken.push_back(quest);
                break;
            }
        link->TakeItem(gift.item, gift.source);
        handed = true;
    }
    if (!handed)
        return false;
    // Clothing is fed under its part name. A villager at the last level gains nothing from it, but
    // the gift still counts as handed over.
    Feed(gift.clothing ? gift.part.name : gift.item);
    // What left the bag for a villager is kept at once, not with the next commit.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->CommitQueuedSaves();
    return true;
}
