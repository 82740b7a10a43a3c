// A villager under the mouse and as a walk target: hit test, rollover, click, where the player stops, and
// arrival.
#include "characters/npc.h"

#include "characters/characterlink.h"
#include "characters/npctalk.h"
#include "characters/player.h"
#include "characters/villagerquest.h"
#include "common/scriptstate.h"
#include "core/app/engineapp.h"
#include "core/files/stringtable.h"
#include "core/script/luaquote.h"
#include "world/clickmarker.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Arrival results handed to "OnArrivedAtNPC".
enum
{
    // Turns a click on a villager into a walk target and, once the player gets there, into one
    // outcome reported to script. OnClick puts the villager on the click marker, GetApproachPoint
    // picks where the player stops, and OnArrive first settles the gift tied to the reached
    // ticket, then asks the quests in turn about deliveries and talks. A finished delivery
    // outranks a talk, a talk outranks a delivery without room, and that outranks missing items.
    // Plain conversation starts when none of these applied and no gift was handed over. The result
    // numbers go to script as plain integers, so both sides must agree on them.
    kArrivedNothing = 0,
    kArrivedDelivered = 2,
    kArrivedTalkNoRoom = 3,
    kArrivedTalk = 4,
    kArrivedDeliveryNoRoom = 5,
    kArrivedNeedsItems = 6
};

TSharedString Text(const TSharedString& label, const TSharedString& a1 = TSharedString(),
                   const TSharedString& a2 = TSharedString(), const TSharedString& a3 = TSharedString())
{
    // Without an app or string table the label itself comes back, so callers get the key rather
    // than an empty text.
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, a1, a2, a3) : label;
}

bool RolloversEnabled()
{
    ICharacterLink* link = GetCharacterLink();
    // With no character link, rollovers count as enabled.
    return !link || link->AreNPCRolloversEnabled();
}
} // namespace

bool TNPC::HasSomethingToSay(bool withTalk) const
{
    // Passing false leaves conversations out and asks about quests alone.
    return !m_quests.empty() || (withTalk && m_talk && m_talk->HasConversations());
}

int TNPC::HitTest(const TPoint& point)
{
    const bool talkable = HasSomethingToSay(true);
    TRect rect;
    GetScreenRect(rect);
    if (!rect.Contains(point))
        return 0;
    // With rollovers on, a silent villager can still be hit (4). With them off it yields 0, and
    // callers that test for nonzero, such as the gift drops, pass it by.
    if (RolloversEnabled())
        return talkable ? 5 : 4;
    return talkable ? 1 : 0;
}

int TNPC::GetCursorMode(bool rolloverOnly)
{
    return rolloverOnly ? 0 : 5;
}

void TNPC::GetRollover(TRolloverInfo& info)
{
    ICharacterLink* link = GetCharacterLink();
    const float playerX = link && link->GetPlayer() ? link->GetPlayer()->GetPosition().x : 0.0f;
    const float halfWidth = static_cast<float>(m_modelRect.Width() / 2);
    // The rollover goes on the side away from the player. A villager at x 500 with a model 80 wide
    // and the player at 300 gets its anchor at 540; with the player at 700 the anchor is at 460.
    // Without a player, 0 stands in for its x.
    const bool right = GetPosition().x >= playerX;
    info.screenSpace = false;
    info.anchor = TVec2(right ? GetPosition().x + halfWidth : GetPosition().x - halfWidth,
                        GetPosition().y - static_cast<float>(m_modelRect.Height() / 2));
    info.kind = 2;
    info.placement = right ? 1 : 2;
    info.icon = m_overlayRoot;
    info.marker = nullptr;
    info.keepOnScreen = true;
    const TSharedString likes = m_info->GetLikesText();
    const TSharedString dislikes = m_info->GetDislikesText();
    // The reward line needs its own label, so a villager with no reward text uses the shorter one.
    info.text = m_rewardText.IsEmpty() ? Text("npc_rollover", likes, dislikes)
                                       : Text("npc_rollover_reward", likes, dislikes, m_rewardText);
}

void TNPC::OnClick(const TPoint& point)
{
    // The villager has to stand still, or it could stroll away from the spot the player is walking
    // to.
    StopWander();
    if (ICharacterLink* link = GetCharacterLink())
        link->GetClickMarker().AddTarget(
            this, TVec2(static_cast<float>(point.x), static_cast<float>(point.y)), 5, false);
}

void TNPC::GetScreenRect(TRect& rect)
{
    rect = m_modelRect;
    // m_modelRect is relative to the villager's position and must be moved there before the
    // bubbles are joined to it.
    rect.Offset(static_cast<int>(GetPosition().x), static_cast<int>(GetPosition().y));
    // The marker bubble over the head takes clicks too, so the hit grid lists the villager in its cells.
    for (const TNPCMarker& marker : m_markers)
        if (marker.bubble && marker.bubble->GetParent())
            rect.Union(rect, marker.bubble->GetRect(TDrawParams(), 0));
}

void TNPC::GetApproachPoint(TVec2& out, const TVec2& clicked)
{
    (void)clicked;
    ICharacterLink* link = GetCharacterLink();
    const float playerX = link && link->GetPlayer() ? link->GetPlayer()->GetPosition().x : 0.0f;
    // The first choice is the side the player comes from: for a villager at 200 and a player at
    // 300 the offset is positive. Equal x counts as the right side.
    const float d = GetPosition().x <= playerX ? kApproachDistance : -kApproachDistance;
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    // The near side is tried first, then the far side, then both at half the distance. Without a
    // tile engine nothing counts as blocked and the first candidate wins.
    for (const float dx : {d, -d, d / 2.0f, -d / 2.0f})
    {
        const TVec2 candidate(GetPosition().x + dx, GetPosition().y);
        if (!tiles || !tiles->IsBlockedAt(candidate))
        {
            out = candidate;
            return;
        }
    }
    // With all four spots blocked the player is sent to the villager's own position.
    out = GetPosition();
}

void TNPC::Say(const TSharedString& label)
{
    m_speechFace = true;
    if (ICharacterLink* link = GetCharacterLink())
        link->OpenSpeechBubble(m_info->name, m_info->name, Text(label));
}

void TNPC::OnArrive()
{
    ICharacterLink* link = GetCharacterLink();
    // Nothing has been changed yet at this point, so without a link the queued gifts and the
    // target stay as they are.
    if (!link)
        return;
    if (TPlayer* player = link->GetPlayer())
        player->FaceDirection(
            TVec2(GetPosition().x - player->GetPosition().x, GetPosition().y - player->GetPosition().y));
    int ticket = -1;
    // The ticket must be read before RemovePlayerTarget below, as it is the key that leads to the
    // gift. The -1 stands for no target.
    link->GetClickMarker().GetPlayerTarget(&ticket, nullptr, nullptr);
    std::vector<IVillagerQuest*> taken;
    const bool gave = CompleteGift(ticket, taken);
    // The whole queue goes, whether or not this gift was handed over, so a refused gift is not
    // tried again on a later visit.
    m_gifts.clear();
    link->GetClickMarker().RemovePlayerTarget();

    const auto wasTaken = [&taken](IVillagerQuest* quest)
    { return std::find(taken.begin(), taken.end(), quest) != taken.end(); };
    IVillagerQuest* found = nullptr;
    int foundRoom = 0;
    bool delivered = false, talkPart = false, noRoom = false, missing = false;
    // As used here, state 1 means items are missing, 2 that the delivery can be made and 3 that
    // there is no room for what it pays. After a gift, only the quests in taken may set an
    // outcome; missing items and talks are then ignored.
    for (IVillagerQuest* quest : m_quests)
    {
        const int state = quest->CheckDeliveries(m_info->name, true);
        if (state == 2)
        {
            // A gift that went to another quest must not complete this one as well.
            if (!gave || wasTaken(quest))
            {
                delivered = true;
                found = quest;
            }
            break;
        }
        if (state == 1 && !gave)
        {
            missing = true;
            // Missing items and lack of room keep the first quest found, so they do not displace a
            // talk found earlier.
            if (!found)
                found = quest;
        }
        else if (state == 3 && (!gave || wasTaken(quest)))
        {
            noRoom = true;
            if (!found)
                found = quest;
        }
        const int room = quest->CheckRewardRoom(m_info->name);
        if (room != 0 && !gave)
        {
            talkPart = true;
            // A talk replaces whatever was found before. With several quests ready to talk, the
            // last one in the list is used, together with its own room value.
            found = quest;
            foundRoom = room;
        }
    }

    int result = kArrivedNothing;
    if (found)
    {
        // The flags are tested in order of rank, as several can be set at once: a talk from one
        // quest and missing items from another end in the talk.
        if (delivered)
        {
            // The loop over m_quests has ended, so taking the quest off the villager cannot
            // disturb it. Removal comes before the completion call, as it does in the talk branch.
            RemoveQuest(found);
            found->TryCompleteDelivery(m_info->name);
            result = kArrivedDelivered;
        }
        else if (talkPart)
        {
            // Room value 2 means the talk's reward does not fit. The quest stays with the
            // villager, so the player can make room and come back.
            if (foundRoom == 2)
            {
                Say("generic_inventoryfulltalk");
                result = kArrivedTalkNoRoom;
            }
            else
            {
                RemoveQuest(found);
                found->OnTalkTo(m_info->name);
                result = kArrivedTalk;
            }
        }
        else if (noRoom)
        {
            Say("generic_inventoryfull");
            result = kArrivedDeliveryNoRoom;
        }
        else if (missing)
        {
            Say("generic_needitems");
            result = kArrivedNeedsItems;
        }
    }
    // A handed-over gift leaves the result at 0 unless a quest used it, hence the separate test
    // that keeps small talk from following a gift.
    if (result == kArrivedNothing && !gave && m_talk)
        m_talk->StartTalk();

    // Script hears of each arrival that gets this far, also when the result is 0. The name is
    // quoted because it becomes part of a Lua statement.
    DoWindowScriptString(TSharedString::Printf("OnArrivedAtNPC(%f, %f, %s, %d);", GetPosition().x,
                                               GetPosition().y, LuaQuote(m_info->name).CStr(), result));
    // This asks for any open bubble, so it covers one opened by a quest or a conversation as well
    // as by Say.
    if (link->GetSpeechBubble())
        DoWindowScriptString(TSharedString::Printf("OnNPCSpeechStart(%s);", LuaQuote(m_info->name).CStr()));
}

bool TNPC::QuestNeedsItems(const TSharedString& quest) const
{
    for (IVillagerQuest* q : m_quests)
        if (q->GetName() == quest && q->CheckDeliveries(m_info->name, true) == 1)
            return true;
    return false;
}

bool TNPC::QuestHasItems(const TSharedString& quest) const
{
    for (IVillagerQuest* q : m_quests)
        if (q->GetName() == quest)
        {
            const int state = q->CheckDeliveries(m_info->name, true);
            // State 3 counts too: the items are there and only the room for the reward is lacking.
            if (state == 2 || state == 3)
                return true;
        }
    return false;
}

bool TNPC::QuestHasPart(const TSharedString& quest) const
{
    for (IVillagerQuest* q : m_quests)
        if (q->GetName() == quest && q->CheckRewardRoom(m_info->name) != 0)
            return true;
    return false;
}
