// A villager's friendship, rewards, feeding and gifts, and the overlays that show them: the meter, the reward
// preview, the name plate, the quest markers and the map entry.
#include "npctestsupport.h"

#include "common/rollover.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "economy/inventory.h"
#include "quests/rewardscene.h"
#include "world/hitgrid.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

using namespace TS50;
using npctest::TNPCTest;

namespace
{
// Reads the shared game state as an integer. The counters belong to that state and not to a
// villager, so the feeding test takes their values first and compares differences.
int State(const char* key)
{
    return TGameState::Get()->GetState(key).ToInt();
}

// The mini map's marker as the villagers fill it.
struct TMapMarker
{
    // TNPCManager::AddMiniMapMarkers fills this type although it is private to this test, so it
    // must be a template that reaches the fields by name. Renaming or dropping a field it sets
    // breaks the build here.
    TTexturePtr icon;
    IDestination* owner = nullptr;
    TVec2 position;
    bool pulsing = false;
    TSharedString name;
};
} // namespace

TEST_F(TNPCTest, GainingTwoLevelsCallsBackOnceAndPaysBothRewardsInOrder)
{
    // The thresholds behind the numbers below are 10 and 30 points, with the top level reached by
    // 60. The first two levels pay 25 and 50 coins.
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    TInventory* inventory = world->GetInventory();
    const int money = inventory->GetMoney();
    EXPECT_EQ(molly->AddFriendship(9), 9);
    EXPECT_EQ(Calls(), "");
    // 9 + 26 = 35 points passes both 10 and 30 in one call. The level goes from 0 to 2 with a
    // single callback, while the money rises by 25 + 50 = 75.
    EXPECT_EQ(molly->AddFriendship(26), 26);
    EXPECT_EQ(Calls(), "levelup;");
    EXPECT_EQ(molly->GetFriendshipLevel(), 2);
    EXPECT_EQ(inventory->GetMoney(), money + 75);
    EXPECT_EQ(molly->GetRewardLevel(), 2);
    EXPECT_EQ(Pref("npc_molly_friendship"), 35);
    EXPECT_EQ(Pref("npc_molly_friendship_reward"), 2);
    EXPECT_EQ(State("mollyFriendship"), 2);
    // Each paid reward is its own entry of the reward scene, giver first, in list order.
    std::vector<int> amounts;
    for (const TRewardSceneEntry& entry : world->GetRewardScene()->GetQueue())
    {
        EXPECT_EQ(entry.giver, TSharedString("molly"));
        EXPECT_FALSE(entry.questReward);
        ASSERT_EQ(entry.rewards.size(), 1u);
        amounts.push_back(entry.rewards[0].amount);
    }
    EXPECT_EQ(amounts, (std::vector<int>{25, 50}));

    // Lowering is allowed without a callback; raising again past paid levels pays nothing more.
    molly->SetFriendship(5);
    // The level follows the points down, but the paid reward level is kept apart from it and stays
    // at 2. That separate count is what prevents a second payment when the points come back.
    EXPECT_EQ(molly->GetFriendshipLevel(), 0);
    EXPECT_EQ(State("mollyFriendship"), 0);
    molly->SetFriendship(35);
    // The second entry comes from climbing back from 5 to 35. The callback depends on the level
    // before the change, not on the rewards already paid.
    EXPECT_EQ(Calls(), "levelup;levelup;");
    EXPECT_EQ(molly->GetRewardLevel(), 2);
    EXPECT_EQ(inventory->GetMoney(), money + 75);
    // Maxed: nothing is added, the state is still set.
    EXPECT_EQ(molly->AddFriendship(100), 100);
    EXPECT_TRUE(molly->IsFriendshipMaxed());
    EXPECT_EQ(molly->AddFriendship(5), 0);
    // 35 + 100 is stored as 135, not cut back to the top threshold. Maxed blocks further
    // additions, so the call with 5 returns 0 and leaves the sum alone.
    EXPECT_EQ(molly->GetFriendship(), 135);
    EXPECT_EQ(State("mollyFriendship"), 3);
}

TEST_F(TNPCTest, AnIllegalRewardIsLoggedSkippedAndCountedAsPaid)
{
    TWorld* world = OpenWith("");
    // A copy, so that the changed name and rewards do not touch the library's own record of molly.
    // It is declared outside the inner block because the villager is given its address and must
    // not outlive it.
    TNPCInfo info = *TNPCLibrary::GetInstance()->GetInfo("molly");
    info.name = "tester";
    info.rewards.clear();
    TRewardEntry illegal;
    illegal.kind = TRewardEntry::kItem;
    illegal.name = "apple";
    TRewardEntry money;
    money.kind = TRewardEntry::kMoney;
    money.amount = 7;
    info.rewards = {illegal, money};
    const int before = world->GetInventory()->GetMoney();
    IClickable* gone = nullptr;
    {
        TNPC tester(&info, TVec2(500, 500));
        gone = &tester;
        EXPECT_TRUE(world->GetHitGrid()->Contains(gone));
        // 30 points reach level 2, which makes both entries due at once. The item entry is refused
        // with a log line, yet it still moves the reward level on, so the money behind it is
        // reached and pays its 7 coins.
        tester.SetFriendship(30);
        EXPECT_EQ(tester.GetRewardLevel(), 2);
        EXPECT_EQ(world->GetInventory()->GetMoney(), before + 7);
        EXPECT_NE(Log().find("ERROR: Illegal friendship reward!"), std::string::npos);
        EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 0);
    }
    EXPECT_FALSE(world->GetHitGrid()->Contains(gone)) << "a destroyed villager leaves the hit grid";
}

TEST_F(TNPCTest, FeedingCountsTastesAndAMaxedVillagerIgnoresIt)
{
    OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    const int fed = State("NPCFed"), likes = State("NPCFedLikes"), dislikes = State("NPCFedDislikes");
    // Asked before feeding, because the expected script call and the friendship sum are built from
    // the points the villager herself reports. The test therefore holds when the point values are
    // tuned.
    const int liked = molly->GetFeedPoints("apple");
    molly->Feed("apple");
    molly->Feed("iron");
    EXPECT_EQ(State("NPCFed"), fed + 2);
    EXPECT_EQ(State("NPCFedLikes"), likes + 1);
    EXPECT_EQ(State("NPCFedDislikes"), dislikes + 1);
    const int disliked = molly->GetFeedPoints("iron");
    EXPECT_EQ(Calls(),
              "fed molly " + std::to_string(liked) + " 1;fed molly " + std::to_string(disliked) + " -1;");
    // The two feedings add up to the whole friendship. No levelup stands among the calls above, so
    // the sum has not crossed a threshold.
    EXPECT_EQ(molly->GetFriendship(), liked + disliked);
    molly->SetFriendship(60);
    // Raising the points to 60 runs the level callback, so the record is emptied here. Whatever
    // appears afterwards can come from the feeding alone.
    Lua("gCalls = ''");
    molly->Feed("apple");
    // Still two: a maxed villager turns the food away before the counters, not just before the
    // points.
    EXPECT_EQ(State("NPCFed"), fed + 2);
    EXPECT_EQ(Calls(), "");
}

TEST_F(TNPCTest, GiftsQueueAWalkAndQuestItemsOnlyWhenWanted)
{
    WriteEconomy();
    // A quest item: the economy's source 7.
    {
        namespace ts = TS50::testsupport;
        using economytest::ItemColumns;
        using economytest::Row;
        ts::TSheetRows items = {
            ItemColumns(), Row(ItemColumns(), {{"Comm", "apple"}, {"Source", "Tree"}, {"Rarity", "1"}}),
            Row(ItemColumns(), {{"Comm", "locket"}, {"Source", "Quest"}, {"Rarity", "1"}})};
        // Written before OpenWith, so that the opened world knows the locket as a quest item and
        // the apple as an ordinary one.
        WriteAsset("config/economy.xml", ts::WorkbookXml({{"items", items}}));
    }
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    TClickMarker& marker = world->GetClickMarker();
    // A refusal has to happen before the walk is set up, which is why the next line checks that
    // the player has no target for her.
    EXPECT_FALSE(molly->QueueItemGift("locket", 0)) << "no quest of hers wants it";
    EXPECT_FALSE(marker.HasPlayerTargetFor(molly));
    EXPECT_TRUE(molly->QueueItemGift("apple", 3));
    EXPECT_TRUE(marker.HasPlayerTargetFor(molly));
    ASSERT_EQ(molly->GetPendingGifts().size(), 1u);
    // The source handed to QueueItemGift travels with the pending gift under its ticket, so it is
    // still known when the player arrives.
    EXPECT_EQ(molly->GetPendingGifts().begin()->second.source, 3);
    // The manager offers a drop to the villager under the point only.
    TRect rect;
    molly->GetScreenRect(rect);
    // Five pixels right of her screen rectangle is a miss and queues nothing. The next point lies
    // one pixel inside the lower left corner and does queue a gift.
    EXPECT_FALSE(world->GetNPCManager()->GiveItemAt(TPoint(rect.right + 5, rect.bottom), "apple", 0));
    EXPECT_TRUE(world->GetNPCManager()->GiveItemAt(TPoint(rect.left + 1, rect.bottom - 1), "apple", 0));
    EXPECT_EQ(molly->GetPendingGifts().size(), 2u);
    // Each gift spent its own ticket; the player's targets were cleared each time.
    EXPECT_EQ(marker.GetPlayerQueueLength() + (marker.HasPlayerTarget() ? 1u : 0u), 1u);
    // A ticket without a gift hands nothing over.
    std::vector<IVillagerQuest*> taken;
    EXPECT_FALSE(molly->CompleteGift(-5, taken));
    // The item left the bag before the walk ended: nothing is handed over or fed.
    const int ticket = molly->GetPendingGifts().rbegin()->first;
    EXPECT_FALSE(molly->CompleteGift(ticket, taken));
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 1, TVec2(-1, -1));
    // The same ticket that failed a moment ago now succeeds. A failed handover must therefore
    // leave its gift in the map and not use the ticket up.
    EXPECT_TRUE(molly->CompleteGift(ticket, taken));
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 0);
    // With no quest wanting the apple, no quest is reported as having taken it, and the gift is
    // fed to her instead.
    EXPECT_TRUE(taken.empty());
    EXPECT_NE(Calls().find("fed molly"), std::string::npos);
}

TEST_F(TNPCTest, OneGiftCountsForOneQuestOnly)
{
    WriteQuests(
        {{"pies", "_AddDelivery('molly', 'apple', 2, true); _WaitForDelivery('molly'); coroutine.yield()"},
         {"jam", "_AddDelivery('molly', 'apple', 2, true); _WaitForDelivery('molly'); coroutine.yield()"}});
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    ASSERT_EQ(molly->GetQuests().size(), 2u) << Log();
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 1, TVec2(-1, -1));
    ASSERT_TRUE(molly->QueueItemGift("apple", 0));
    std::vector<IVillagerQuest*> taken;
    ASSERT_TRUE(molly->CompleteGift(molly->GetPendingGifts().begin()->first, taken));
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 0);
    ASSERT_EQ(taken.size(), 1u) << "one apple handed over";
    int given = 0;
    // The cast relies on both quests in her list being scripts, which holds because they were
    // written by WriteQuests above. Adding up over both is the point: an apple credited to each
    // would give 2.
    for (IVillagerQuest* quest : molly->GetQuests())
        given += static_cast<TQuestScript*>(quest)->GetDeliveries()[0].GetGiven();
    EXPECT_EQ(given, 1) << "the apple counts once, for the first quest that wants it";
    EXPECT_EQ(static_cast<TQuestScript*>(taken[0])->GetDeliveries()[0].GetGiven(), 1);
}

TEST_F(TNPCTest, TheMeterFillsEmptiesAndGrowsWhileTheRolloverStaysPinned)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    // 8 of the 10 points of level 0 make 0.8. Updating with no elapsed time and the flag off sets
    // the bar straight to that value, and the front sprite shows it as its horizontal scale.
    molly->SetFriendship(8);
    molly->UpdateFriendshipMeter(0, false);
    EXPECT_FLOAT_EQ(molly->GetMeterFraction(), 0.8f);
    EXPECT_FLOAT_EQ(molly->GetMeterFront()->GetDrawParams().transform[0].x, 0.8f);
    ASSERT_NE(molly->GetMeterText(), nullptr);
    EXPECT_EQ(molly->GetMeterText()->GetText(), TSharedString("Acquaintance"));
    // Level 1 at 14 of 20 points: 0.2 into the new level. The bar runs up to 1, drops to 0, grows to 0.2.
    molly->SetFriendship(14);
    int ticks = 0;
    bool wrapped = false;
    float last = molly->GetMeterFraction();
    // The limit of 100 ticks ends the loop if the bar never arrives, so a broken animation fails
    // the checks below instead of hanging the test.
    while (ticks < 100)
    {
        molly->UpdateFriendshipMeter(50, true);
        ++ticks;
        wrapped = wrapped || molly->GetMeterFraction() < last;
        last = molly->GetMeterFraction();
        EXPECT_EQ(world->GetRollover()->GetPinned().size(), 1u) << ticks;
        // The wrap has to be part of the condition. The bar starts at 0.8, already above 0.2, and
        // without it the loop would stop on the first tick.
        if (wrapped && last >= 0.2f)
            break;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_FLOAT_EQ(last, 0.2f);
    // The bar travels 0.2 up to the end and 0.2 from zero, 0.4 in all, which is about eight ticks
    // of 50 milliseconds. The tolerance of 60 leaves room for one tick more or less.
    EXPECT_NEAR(ticks * 50, 400, 60) << "about 0.4 seconds of animation";
    EXPECT_EQ(molly->GetMeterText()->GetText(), TSharedString("Friend"));
    // Pinned for the default second more, then released.
    for (int t = 0; t < 19; ++t)
        molly->UpdateFriendshipMeter(50, true);
    EXPECT_EQ(world->GetRollover()->GetPinned().size(), 1u);
    molly->UpdateFriendshipMeter(50, true);
    EXPECT_EQ(world->GetRollover()->GetPinned().size(), 0u);
    // Maxed: a full bar and the name past the last level.
    molly->SetFriendship(70);
    molly->UpdateFriendshipMeter(0, false);
    EXPECT_FLOAT_EQ(molly->GetMeterFraction(), 1.0f);
    EXPECT_EQ(molly->GetMeterText()->GetText(), TSharedString("Best friends forever"));
}

TEST_F(TNPCTest, TheRolloverShowsTastesAndTheNextRewardUntilTheListRunsOut)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    // The player at 400 is left of her at 600, which gives placement 1. Moving him to 800 further
    // down puts him on her other side and gives 2.
    world->GetPlayer()->SetPosition(TVec2(400, 500));
    TNPC* molly = Villager("molly");
    TRolloverInfo info;
    molly->GetRollover(info);
    EXPECT_EQ(molly->GetRewardRolloverText(), TSharedString("25 coins"));
    EXPECT_EQ(info.text, TSharedString("Likes Apple. Dislikes Iron. Next: 25 coins"));
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.placement, 1) << "she stands right of the player";
    EXPECT_TRUE(info.keepOnScreen);
    EXPECT_EQ(info.icon, molly->GetOverlayRoot());
    // The anchor is half the model's width to the right of her position and half its height above
    // it, since y grows downwards.
    EXPECT_EQ(info.anchor,
              TVec2(600 + molly->GetModelRect().Width() / 2, 500 - molly->GetModelRect().Height() / 2));
    ASSERT_NE(molly->GetRewardIcon(), nullptr);
    EXPECT_EQ(molly->GetMeterBack()->GetParent(), molly->GetOverlayRoot().get());
    // 24 / 2 + 17 = 29 applies while a reward icon is present. Once the rewards are used up the
    // icon goes and the offset returns to 0.
    EXPECT_EQ(molly->GetMeterBack()->GetDrawParams().transform[2].y, 24 / 2 + 17);
    world->GetPlayer()->SetPosition(TVec2(800, 500));
    molly->GetRollover(info);
    EXPECT_EQ(info.placement, 2);
    // Both rewards paid: no icon, the meter at "npcfriendshipy", the plain rollover text.
    molly->SetFriendship(30);
    EXPECT_EQ(molly->GetRewardIcon(), nullptr);
    EXPECT_EQ(molly->GetMeterBack()->GetDrawParams().transform[2].y, 0.0f);
    molly->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("Likes Apple. Dislikes Iron."));
}

TEST_F(TNPCTest, ThePlateAndTheMeterTextNeedTheirTextSettings)
{
    OpenWith(Npc("molly", 600, 500));
    auto hasPlate = [this](TNPC* npc)
    {
        // The search ends at the first text sprite among the direct children, whatever it says.
        // Another text added to the villager before the plate would make this answer false.
        for (const TSpritePtr& child : Children(npc->GetSprite().get()))
            if (auto text = std::dynamic_pointer_cast<TTextSprite>(child))
                return text->GetText() == TSharedString("~Molly~");
        return false;
    };
    EXPECT_TRUE(hasPlate(Villager("molly")));
    // The settings are replaced before the world is opened again, and the villager is looked up
    // afresh afterwards, because the earlier pointer belongs to the previous world.
    WriteAsset("config/textsettings.xml", "<textsettings/>");
    OpenWith(Npc("molly", 600, 500));
    EXPECT_FALSE(hasPlate(Villager("molly")));
    EXPECT_EQ(Villager("molly")->GetMeterText(), nullptr);
    EXPECT_EQ(Children(Villager("molly")->GetMeterBack().get()).size(), 1u);
}

TEST_F(TNPCTest, MarkersFollowTheQuestsOneAtATimeAndHideWhileDimmed)
{
    WriteQuests({{"chat", "_TalkTo('molly'); coroutine.yield()"},
                 {"apples",
                  "_AddDelivery('molly', 'apple', 2, true); _WaitForDelivery('molly'); coroutine.yield()"}});
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    ASSERT_EQ(molly->GetQuests().size(), 2u) << Log();
    // The marker is chosen during Update, so a change to the quests or the bag shows up after the
    // next tick. That is why each change below is followed by one.
    molly->Update(16);
    // A talk part and a delivery still missing its apples: the talk marker wins.
    EXPECT_EQ(molly->GetShownMarker(), TNPC::kMarkerQuest);
    std::vector<TMapMarker> map;
    world->GetNPCManager()->AddMiniMapMarkers(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map[0].pulsing);
    EXPECT_EQ(map[0].name, TSharedString("Molly"));
    EXPECT_EQ(map[0].owner, static_cast<IDestination*>(molly));
    // The apples in the bag: the has-items marker, over the talk.
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 2, TVec2(-1, -1));
    molly->Update(16);
    EXPECT_EQ(molly->GetShownMarker(), TNPC::kMarkerHasItems);
    // A bubble has a parent while it is attached to the layer. Counting over the three markers
    // shows that the talk bubble was taken off when the has-items one came.
    int inTop = 0;
    for (int i = 0; i < 3; ++i)
        inTop += molly->GetMarker(i).bubble->GetParent() ? 1 : 0;
    EXPECT_EQ(inTop, 1);
    // The marker bubble adds its rectangle to what the mouse can hit.
    const TRect bubble = molly->GetMarker(TNPC::kMarkerHasItems).bubble->GetRect(TDrawParams(), 0);
    TRect body = molly->GetModelRect();
    body.Offset(static_cast<int>(molly->GetPosition().x), static_cast<int>(molly->GetPosition().y));
    // This makes sure that the bubble rises above the body, so that the point near its top edge
    // tests the bubble's rectangle.
    ASSERT_LT(bubble.top, body.top);
    EXPECT_NE(molly->HitTest(TPoint((bubble.left + bubble.right) / 2, bubble.top + 1)), 0);
    // Only the delivery left, missing items again: the needs-items marker, not pulsing on the map.
    molly->RemoveQuest(molly->GetQuests()[0]);
    world->GetInventory()->RemoveItem(TItemAmount("apple", -1), -1, 2, false);
    molly->Update(16);
    EXPECT_EQ(molly->GetShownMarker(), TNPC::kMarkerNeedsItems);
    map.clear();
    world->GetNPCManager()->AddMiniMapMarkers(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_FALSE(map[0].pulsing);
    // Dimmed: still in the top layer, but invisible.
    world->OpenSpeechBubble("molly", "molly", "Hello");
    // Dimming takes some ticks after the bubble opens, so the world runs until it reports a dimmed
    // screen, for at most 20 ticks.
    for (int i = 0; i < 20 && !world->IsScreenDimmed(); ++i)
        world->Update(16);
    ASSERT_TRUE(world->IsScreenDimmed());
    molly->Update(16);
    EXPECT_EQ(molly->GetShownMarker(), TNPC::kMarkerNeedsItems);
    EXPECT_FALSE(molly->GetMarker(TNPC::kMarkerNeedsItems).bubble->IsVisible());
}

TEST_F(TNPCTest, ADeviceResetDrawsTheRewardIconAgainAndTheListenerLeavesWithTheVillager)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    // Holding the old icon keeps it alive through the reset. The new one cannot be given the same
    // address, so the comparison below really proves that it was drawn again.
    const TSpritePtr before = molly->GetRewardIcon();
    ASSERT_NE(before, nullptr);
    m_app->RunRefreshListeners();
    ASSERT_NE(molly->GetRewardIcon(), nullptr);
    EXPECT_NE(molly->GetRewardIcon(), before);
    EXPECT_EQ(molly->GetRewardIcon()->GetParent(), molly->GetOverlayRoot().get());
    (void)world;
    TWorld::Destroy();
    // The villager is gone with the world, and molly must not be used from here on. A listener
    // left behind would now run on a destroyed object, so finishing this call is the check.
    m_app->RunRefreshListeners();
}

TEST_F(TNPCTest, NamesReachTheScriptsQuoted)
{
    OpenWith("");
    TNPCInfo info = *TNPCLibrary::GetInstance()->GetInfo("molly");
    // The name is o'neil followed by one backslash. Pasted unescaped into a quoted Lua string, the
    // apostrophe could end the string early and the backslash could swallow the closing quote.
    info.name = "o'neil\\";
    TNPC odd(&info, TVec2(500, 500));
    odd.Feed("apple");
    odd.OnArrive();
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // record begins with the feeding call and the unchanged name.
    EXPECT_EQ(Calls().rfind("fed o'neil\\ ", 0), 0u) << Calls();
    EXPECT_NE(Calls().find("arrived o'neil\\ 0;"), std::string::npos) << Calls();
}
