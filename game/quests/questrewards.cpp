// An active quest's economy: its deliveries and their settlement, paying rewards, pre-give and quest loot.
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "quests/questkeys.h"
#include "quests/questneighbours.h"
#include "quests/questscript.h"
#include "quests/rewardscene.h"

#include <map>

using namespace TS50;

namespace
{
// Runs the economy of a quest step. AddDelivery queues what an NPC is owed, the check functions
// answer whether the bag can meet it, and TryCompleteDelivery marks the step delivered and lets
// the script go on. SettleDeliveries takes the goods and turns them into friendship and money
// entries in m_rewards; PayRewards hands out that list and empties it, so settlement has to come
// first. Pieces given ahead of time are counted in the user settings, from which AddDelivery
// restores them. ChooseLoot stands apart and picks one drop from a list of rules.
int GetPref(const TSharedString& key)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, 0) : 0;
}

void SetPref(const TSharedString& key, int value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(key, value, false);
}

// Without an engine app this yields 0, so in ChooseLoot each chance above 0 succeeds and the count
// is the lowest.
uint32_t Random()
{
    TEngineApp* app = TEngineApp::Get();
    return app ? app->Random() : 0u;
}

// Recipe types as FindRecipeType returns them; PayRewards teaches these two as patterns and the
// others as recipes.
constexpr int kRecipeClothing = 1;
constexpr int kRecipeBouquet = 3;
} // namespace

// The key holds the quest's path as well as the item, so two quests that want the same item keep
// separate counts.
TSharedString TQuestScript::PreGiveKey(const TSharedString& item) const
{
    return FormatString(questkeys::kPreGive, m_path, item);
}

bool TQuestScript::DeliveriesNameOther(const TSharedString& npc) const
{
    for (const TQuestDelivery& delivery : m_deliveries)
        if (delivery.npc != npc)
            return true;
    return false;
}

void TQuestScript::PromiseReward(const TRewardEntry& entry)
{
    // Runs before the entry is added, so FinishStep never sees the new reward in the list.
    FinishStep();
    // A replayed quest promises nothing unless it is being fast-forwarded; PayRewards applies the
    // same test.
    if (!InReplayMode() || m_fastForward)
        m_rewards.push_back(entry);
}

// Queues the delivery, marks the NPC if present, then restores what was given in an earlier
// session. A delivery for a second NPC is dropped, which lets SettleDeliveries credit all
// friendship to one name.
void TQuestScript::AddDelivery(const TSharedString& npc, const TSharedString& item, int amount, bool take)
{
    // One step delivers to one NPC.
    if (DeliveriesNameOther(npc))
        return;
    TQuestDelivery delivery;
    delivery.npc = npc;
    delivery.item = item;
    delivery.take = take;
    delivery.amount = amount;
    m_deliveries.push_back(delivery);
    if (!m_fastForward && m_neighbours.HasNPC(npc))
        m_neighbours.AddQuestMarker(npc, this);
    // Read once before the loop, because the PreGive calls below write the same key again,
    // counting up from 1 to this value.
    const int given = GetPref(PreGiveKey(item));
    const bool clothing = m_neighbours.IsClothing(item);
    for (int i = 0; i < given; ++i)
    {
        if (!clothing)
        {
            PreGiveItem(item);
            continue;
        }
        int tints[4];
        // Piece numbers start at 0 and tint numbers at 1, matching the keys PreGiveClothing
        // writes.
        for (int c = 0; c < 4; ++c)
            tints[c] = GetPref(FormatString(questkeys::kPreGiveTint, m_path, item, i, c + 1));
        PreGiveClothing(item, tints[0], tints[1], tints[2], tints[3]);
    }
}

// Returns 0 when nothing is due to this NPC, 1 when something is missing, 2 when all can be handed
// over, and 3 when it can but the bag would not hold the item rewards. An empty npc matches every
// delivery.
int TQuestScript::CheckDeliveries(const TSharedString& npc, bool checkRoom)
{
    if (m_deliveries.empty())
        return 0;
    int result = 0;
    TQuestNeighbours::TItemList take, give;
    for (const TQuestDelivery& delivery : m_deliveries)
    {
        if (npc.NotEmpty() && delivery.npc != npc)
            continue;
        if (delivery.item.NotEmpty() && !m_neighbours.IsDeliveryCheatOn())
        {
            const int remaining = delivery.GetRemaining();
            // Either count alone must cover the rest; they are not added together. With 5 wanted
            // and 2 given, 3 in the bag are enough.
            if (m_neighbours.GetItemCount(delivery.item) < remaining &&
                m_neighbours.CountClothing(delivery.item) < remaining)
                return 1;
            take.emplace_back(delivery.item, remaining);
        }
        result = 2;
    }
    if (result == 2 && checkRoom)
    {
        // Only item rewards are tested for room; clothing, money, friendship and recipes are left
        // out.
        for (const TRewardEntry& reward : m_rewards)
            if (reward.kind == TRewardEntry::kItem)
                give.emplace_back(reward.name, reward.amount);
        if (!m_neighbours.CheckItemList(take, give))
            result = 3;
    }
    return result;
}

// Returns 0 when the NPC is not the one to talk to, 1 when the item rewards fit in the bag, and 2
// when they do not.
int TQuestScript::CheckRewardRoom(const TSharedString& npc)
{
    if (npc != m_talkTarget)
        return 0;
    TQuestNeighbours::TItemList give;
    for (const TRewardEntry& reward : m_rewards)
        if (reward.kind == TRewardEntry::kItem)
            give.emplace_back(reward.name, reward.amount);
    return m_neighbours.CheckItemList({}, give) ? 1 : 2;
}

bool TQuestScript::TryCompleteDelivery(const TSharedString& npc)
{
    // Anything but 2 leaves the step untouched, so a full bag (3) lets the player make room and
    // try again.
    if (CheckDeliveries(npc, true) != 2)
        return false;
    m_talkTarget = TSharedString();
    m_delivered = true;
    FinishStep();
    TRewardScene* scene = m_neighbours.GetRewardScene();
    // Checked after FinishStep, since a scene may be showing by then. If so, the script waits for
    // it to close instead of resuming beneath it.
    if (scene && scene->IsShowing())
        scene->SetCloseListener(this);
    else
        Resume();
    return true;
}

bool TQuestScript::WantsItem(const TSharedString& item) const
{
    for (const TQuestDelivery& delivery : m_deliveries)
        if (delivery.item == item && delivery.GetRemaining() != 0)
            return true;
    return false;
}

int TQuestScript::CountQuestItem(const TSharedString& item)
{
    int count = 0;
    for (const TQuestDelivery& delivery : m_deliveries)
        if (delivery.item == item)
            count += m_neighbours.GetItemCount(item) + delivery.given;
    return count;
}

// Hands over one unit to the first delivery that still lacks this item. Returns false, changing
// nothing, when none does.
bool TQuestScript::PreGiveItem(const TSharedString& item)
{
    for (TQuestDelivery& delivery : m_deliveries)
    {
        if (delivery.item != item || delivery.GetRemaining() <= 0)
            continue;
        delivery.AddGiven();
        // Saved with every unit, so the count survives until SettleDeliveries resets it.
        SetPref(PreGiveKey(item), delivery.given);
        if (!delivery.take)
        {
            // Shown items come back when the step completes.
            TRewardEntry entry;
            entry.name = item;
            entry.hidden = true;
            PromiseReward(entry);
        }
        return true;
    }
    return false;
}

// Works like PreGiveItem for one piece of clothing, but also stores its four tints so that the
// same colours can be restored.
bool TQuestScript::PreGiveClothing(const TSharedString& item, int tint1, int tint2, int tint3, int tint4)
{
    const int tints[4] = {tint1, tint2, tint3, tint4};
    for (TQuestDelivery& delivery : m_deliveries)
    {
        if (delivery.item != item || delivery.GetRemaining() <= 0)
            continue;
        delivery.AddGiven();
        SetPref(PreGiveKey(item), delivery.given);
        // AddGiven has already counted this piece, hence the minus one: the first piece is stored
        // under number 0.
        for (int c = 0; c < 4; ++c)
            SetPref(FormatString(questkeys::kPreGiveTint, m_path, item, delivery.given - 1, c + 1), tints[c]);
        if (!delivery.take)
        {
            TRewardEntry entry;
            entry.kind = TRewardEntry::kClothing;
            entry.name = item;
            entry.hidden = true;
            // The reward carries the tints so that the piece returned has the colours of the one
            // handed in.
            for (int c = 0; c < 4; ++c)
                delivery.tints[c] = entry.tints[c] = tints[c];
            PromiseReward(entry);
        }
        return true;
    }
    return false;
}

// Takes what is still owed from the bag and appends at most one friendship and one money entry to
// m_rewards. Nothing is paid here; PayRewards does that.
void TQuestScript::SettleDeliveries()
{
    float friendshipSum = 0.0f;
    float alreadyGiven = 0.0f;
    int moneySum = 0;
    TSharedString lastNPC;
    for (TQuestDelivery& delivery : m_deliveries)
    {
        // Resetting the count is enough to forget the pieces: AddDelivery reads tints only for
        // numbers below it.
        SetPref(PreGiveKey(delivery.item), 0);
        lastNPC = delivery.npc;
        const bool npcHere = m_neighbours.HasNPC(delivery.npc);
        const int remaining = delivery.GetRemaining();
        // Deliveries that are only shown (take is false) stay in the bag, and units given earlier
        // are not taken twice.
        if (delivery.item.NotEmpty() && delivery.take && remaining > 0)
        {
            if (m_neighbours.IsClothing(delivery.item))
            {
                // Every piece still owed leaves the bag, not just one.
                for (int piece = 0; piece < remaining; ++piece)
                {
                    int tints[4] = {0, 0, 0, 0};
                    if (!m_neighbours.TakeClothing(delivery.item, tints))
                        break;
                    // The piece has left the bag either way; with the NPC absent there is nobody
                    // to dress.
                    if (!npcHere)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        delivery.tints[c] = tints[c];
                    m_neighbours.WearClothing(delivery.npc, delivery.item, tints);
                }
            }
            else
                m_neighbours.RemoveItem(delivery.item, remaining);
        }
        if (npcHere)
        {
            // The full amount counts, including units given earlier, whose share is summed
            // separately and subtracted below.
            const float f = static_cast<float>(m_neighbours.GetGiftFriendship(delivery.npc, delivery.item));
            friendshipSum += static_cast<float>(delivery.amount) * f;
            alreadyGiven += static_cast<float>(delivery.given) * f;
        }
        if (delivery.item.NotEmpty())
            moneySum += m_neighbours.GetSellPrice(delivery.item, delivery.amount);
    }
    // The factor scales the whole sum, the fraction is dropped, and then the bonus is added. For 5
    // items worth 10 each, 2 of them given earlier, a factor of 1.5 and no bonus, friendship is
    // 75; less the 20 already given, the entry is 55.
    const int friendship = static_cast<int>(friendshipSum * m_friendshipFactor) + m_friendshipBonus;
    if (static_cast<float>(friendship) > alreadyGiven)
    {
        TRewardEntry entry;
        entry.kind = TRewardEntry::kFriendship;
        entry.name = lastNPC;
        entry.amount = friendship - static_cast<int>(alreadyGiven);
        m_rewards.push_back(entry);
    }
    // Same order as for friendship: a price sum of 200 with factor 0.5 and bonus 25 pays 125. Zero
    // or less adds no entry.
    const int money = static_cast<int>(static_cast<float>(moneySum) * m_moneyFactor) + m_moneyBonus;
    if (money > 0)
    {
        TRewardEntry entry;
        entry.kind = TRewardEntry::kMoney;
        entry.amount = money;
        m_rewards.push_back(entry);
    }
}

// Hands out m_rewards in list order, but sums money and friendship first so that each is granted
// once. The reward scene is held meanwhile, and both the release and the clearing of the list
// happen even when a replay pays nothing.
void TQuestScript::PayRewards()
{
    TRewardScene* scene = m_neighbours.GetRewardScene();
    if (scene)
        scene->SetHold(true);
    if (!InReplayMode() || m_fastForward)
    {
        std::vector<TRewardEntry> shown;
        // Only money or positive friendship sets this. Items, clothing and recipes join the list
        // but do not open the scene by themselves.
        bool show = false;
        int money = 0;
        std::map<TSharedString, int> friendship;
        for (const TRewardEntry& reward : m_rewards)
        {
            switch (reward.kind)
            {
            case TRewardEntry::kMoney:
                money += reward.amount;
                break;
            case TRewardEntry::kRecipe:
            {
                const int type = m_neighbours.FindRecipeType(reward.name);
                if (type < 0)
                    break;
                // A pattern or recipe the player already has is neither learned again nor shown.
                if (type == kRecipeClothing || type == kRecipeBouquet)
                {
                    if (m_neighbours.HasPattern(reward.name))
                        break;
                    m_neighbours.LearnPattern(reward.name);
                }
                else
                {
                    if (m_neighbours.HasRecipe(reward.name))
                        break;
                    m_neighbours.LearnRecipe(reward.name);
                }
                shown.push_back(reward);
                break;
            }
            case TRewardEntry::kItem:
            {
                // A bag that took fewer shows, and counts, only what went in.
                TRewardEntry added = reward;
                added.amount = m_neighbours.AddItem(reward.name, reward.amount);
                if (added.amount < reward.amount)
                    LogMessage("Quest %s: the bag took %d of %d %s", GetName(), added.amount, reward.amount,
                               reward.name);
                if (added.amount <= 0)
                    break;
                // Counted once per seed that reached the bag. A fast-forwarded replay still gives
                // the seeds but leaves the count alone.
                if (!InReplayMode() && m_neighbours.IsFlowerSeed(reward.name))
                    if (TGameState* state = TGameState::Get())
                        for (int i = 0; i < added.amount; ++i)
                            state->SetState("++FlowerseedReceived", "");
                shown.push_back(added);
                break;
            }
            case TRewardEntry::kFriendship:
                friendship[reward.name] += reward.amount;
                break;
            case TRewardEntry::kClothing:
                // Only what reached the bag is shown.
                if (m_neighbours.AddClothing(reward.name, reward.tints))
                    shown.push_back(reward);
                else
                    LogMessage("Quest %s: clothing %s has no texture for the player; not given", GetName(),
                               reward.name);
                break;
            default:
                break;
            }
        }
        // One pass per NPC, so a promised friendship reward and the one from settlement arrive as
        // a single sum.
        for (const auto& [npc, total] : friendship)
        {
            if (!m_neighbours.HasNPC(npc))
            {
                LogMessage("Quest %s: %s is not in this level; %d friendship not given", GetName(), npc,
                           total);
                continue;
            }
            if (total > 0)
            {
                show = true;
                m_neighbours.AddFriendship(npc, total);
            }
            TRewardEntry entry;
            entry.kind = TRewardEntry::kFriendship;
            entry.name = npc;
            entry.amount = total;
            shown.push_back(entry);
        }
        if (money > 0)
        {
            show = true;
            m_neighbours.AddMoney(money);
            TRewardEntry entry;
            entry.kind = TRewardEntry::kMoney;
            entry.amount = money;
            shown.push_back(entry);
        }
        // Fast-forwarding pays silently, and without a step NPC or a scene the rewards are still
        // granted, just not displayed.
        if (!m_fastForward && show && m_stepNPC.NotEmpty() && scene)
            scene->AddRewards(m_stepNPC, true, m_medalIndex, shown, m_deliveries);
    }
    if (scene)
        scene->SetHold(false);
    m_rewards.clear();
}

// Tries the rules in order and takes the first that passes, so earlier rules have precedence. On
// false the output arguments are left as they were.
bool TQuestScript::ChooseLoot(const std::vector<TQuestLootRule>& rules, int level, TSharedString& item,
                              int& count, int& happinessCost)
{
    for (const TQuestLootRule& rule : rules)
    {
        if (rule.item.IsEmpty())
            continue;
        // A cap of 0 or less means no limit. For a recipe any positive cap means once only, as a
        // known one is skipped; other items are skipped once the bag holds the cap.
        if (rule.cap > 0)
        {
            if (m_neighbours.FindRecipeType(rule.item) >= 0)
            {
                if (m_neighbours.HasRecipe(rule.item) || m_neighbours.HasPattern(rule.item))
                    continue;
            }
            else if (m_neighbours.GetItemCount(rule.item) >= rule.cap)
                continue;
        }
        if (level < rule.lowestLevel || level > rule.highestLevel)
            continue;
        // The roll is 0 to 99: a chance of 25 passes on 0 to 24, 100 always passes and 0 never
        // does.
        if (static_cast<int>(Random() % 100u) >= rule.chance)
            continue;
        item = rule.item;
        count = rule.lowestCount;
        // Both ends are included: from 2 to 5 the remainder is 0 to 3, giving 2 to 5. The test
        // also keeps the divisor from reaching zero when the highest count is below the lowest.
        if (rule.highestCount > rule.lowestCount)
            count +=
                static_cast<int>(Random() % static_cast<uint32_t>(rule.highestCount - rule.lowestCount + 1));
        happinessCost = m_neighbours.GetDigHappinessCost(level);
        return true;
    }
    return false;
}
