// A villager's small talk, and the mouse and the player meeting it: hit test, click, approach point and the
// decision taken on the player's arrival.
#include "npctestsupport.h"

#include "economy/inventory.h"
#include "quests/tutorialmanager.h"
#include "world/hitgrid.h"
#include "world/tilecell.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TS50;
using npctest::TNPCTest;

TEST_F(TNPCTest, TalkLabelsDropALeadingLowerCaseNpcAndTheFirstGapEndsTheList)
{
    for (const auto& [name, base] : std::vector<std::pair<const char*, const char*>>{
             {"npcBram", "bram"}, {"Bram", "bram"}, {"NPCBram", "npcbram"}, {"npc", ""}, {"molly", "molly"}})
        EXPECT_EQ(TNPCTalk::MakeBase(name), TSharedString(base)) << name;
    EXPECT_EQ(TNPCTalk::BuildTalkLabel(2, 0, "bram", true), TSharedString("bram_talk2_0_player"));
    EXPECT_EQ(TNPCTalk::BuildTalkLabel(1, 3, "bram", false), TSharedString("bram_talk1_3_npc"));

    OpenWith(Npc("molly", 600, 500) + Npc("npcBram", 700, 500) + Npc("ghost", 800, 500));
    // Conversation 3 exists but 2 does not: one conversation of three lines, speakers as labelled.
    const auto& molly = Villager("molly")->GetTalk()->GetConversations();
    ASSERT_EQ(molly.size(), 1u);
    ASSERT_EQ(molly[0].size(), 3u);
    EXPECT_FALSE(molly[0][0].byPlayer);
    EXPECT_TRUE(molly[0][1].byPlayer);
    EXPECT_EQ(molly[0][2].text, TSharedString("Bye then."));
    EXPECT_TRUE(Villager("npcBram")->GetTalk()->GetConversations().at(0).at(0).byPlayer);
    EXPECT_FALSE(Villager("ghost")->GetTalk()->HasConversations());
    // Probing for the missing labels logged nothing.
    EXPECT_EQ(Log().find("talk"), std::string::npos) << Log();
}

TEST_F(TNPCTest, ATalkShowsItsLinesBubbleByBubbleFacingThePlayer)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500) + Npc("ghost", 800, 500));
    TNPC* molly = Villager("molly");
    molly->GetTalk()->StartTalk();
    ASSERT_NE(world->GetSpeechBubble(), nullptr);
    EXPECT_TRUE(molly->IsFacingPlayer());
    EXPECT_EQ(molly->GetTalk()->GetNext(), 1);
    world->CloseSpeechBubble();
    EXPECT_EQ(molly->GetTalk()->GetNext(), 2) << "closing a line shows the next";
    ASSERT_NE(world->GetSpeechBubble(), nullptr);
    world->CloseSpeechBubble();
    world->CloseSpeechBubble();
    EXPECT_EQ(world->GetSpeechBubble(), nullptr);
    EXPECT_FALSE(molly->IsFacingPlayer()) << "the last bubble closed";
    // Without conversations a talk only stops the facing.
    TNPC* ghost = Villager("ghost");
    ghost->SetFacePlayer(true);
    ghost->GetTalk()->StartTalk();
    EXPECT_EQ(world->GetSpeechBubble(), nullptr);
    EXPECT_FALSE(ghost->IsFacingPlayer());
}

TEST_F(TNPCTest, TheMouseFindsOnlyVillagersWithSomethingToSayUnlessTheTutorialShowsAll)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500) + Npc("ghost", 900, 500));
    TRect rect;
    Villager("ghost")->GetScreenRect(rect);
    const TPoint inGhost((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Villager("molly")->GetScreenRect(rect);
    const TPoint inMolly((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    struct TCase
    {
        bool rollovers;
        const char* npc;
        TPoint point;
        int flags;
    };
    for (const TCase& c : {TCase{true, "molly", inMolly, 5}, TCase{true, "ghost", inGhost, 4},
                           TCase{false, "molly", inMolly, 1}, TCase{false, "ghost", inGhost, 0},
                           TCase{true, "molly", TPoint(rect.right, rect.bottom), 0}})
    {
        world->GetTutorialManager()->SetNPCRolloversEnabled(c.rollovers);
        EXPECT_EQ(Villager(c.npc)->HitTest(c.point), c.flags) << c.npc << " " << c.rollovers;
    }
    EXPECT_EQ(Villager("molly")->GetCursorMode(false), 5);
    EXPECT_EQ(Villager("molly")->GetCursorMode(true), 0);
}

// The quest marker stands on the head; with the head just below a row of hit-grid cells the bubble reaches
// into the row above, where a click on it still finds the villager.
TEST_F(TNPCTest, AClickOnTheMarkerBubbleFindsTheVillagerInCellsItsBodyDoesNotReach)
{
    WriteQuests({{"chat", "_TalkTo('molly'); coroutine.yield()"}});
    OpenWith(Npc("molly", 600, 500));
    const int head = Villager("molly")->GetModelRect().top;
    // 200-pixel cells: the head at 410, in the third row.
    TWorld* world = OpenWith(Npc("molly", 600, 410 - head));
    TNPC* molly = Villager("molly");
    THitGrid* grid = world->GetHitGrid();
    ASSERT_EQ(molly->GetShownMarker(), TNPC::kMarkerNone);
    const TPoint onBubble(600 + 30, 395);
    IClickable* found = nullptr;
    EXPECT_EQ(grid->HitTest(onBubble, &found, nullptr), 0) << "no bubble yet";

    world->GetNPCManager()->UpdateVisibility(300, 200);
    world->GetNPCManager()->Update(50);
    ASSERT_EQ(molly->GetShownMarker(), TNPC::kMarkerQuest);
    const TRect bubble = molly->GetMarker(TNPC::kMarkerQuest).bubble->GetRect(TDrawParams(), 0);
    ASSERT_TRUE(bubble.Contains(onBubble))
        << bubble.left << "," << bubble.top << "," << bubble.right << "," << bubble.bottom;
    TRect body = molly->GetModelRect();
    body.Offset(static_cast<int>(molly->GetPosition().x), static_cast<int>(molly->GetPosition().y));
    ASSERT_EQ(body.top, 410);
    EXPECT_EQ(grid->HitTest(onBubble, &found, nullptr) & 1, 1);
    EXPECT_EQ(found, molly);
    const std::vector<IClickable*> row = grid->GetCell(onBubble.x / 200, onBubble.y / 200);
    EXPECT_NE(std::find(row.begin(), row.end(), molly), row.end());

    // Sent on by a quest, the villager walks: the bubble goes with it and so do the cells it is listed in.
    molly->SetFreeRoam(false);
    molly->WalkTo(TVec2(700, molly->GetPosition().y));
    for (int i = 0; i < 100 && molly->IsWalking(); ++i)
        world->GetNPCManager()->Update(50);
    const TRect moved = molly->GetMarker(TNPC::kMarkerQuest).bubble->GetRect(TDrawParams(), 0);
    ASSERT_GT(moved.left, bubble.left);
    const TPoint onMoved((moved.left + moved.right) / 2, moved.top + 2);
    found = nullptr;
    grid->HitTest(onMoved, &found, nullptr);
    EXPECT_EQ(found, molly) << moved.left << "," << moved.top;
}

TEST_F(TNPCTest, ThePlayerStopsBesideTheVillagerOnHisSideWhenThatIsOpen)
{
    TWorld* world = OpenWith(Npc("molly", 640, 480));
    TNPC* molly = Villager("molly");
    world->GetPlayer()->SetPosition(TVec2(300, 480));
    // Tiles half the usual size put every candidate on a tile of its own.
    TTileEngine* tiles = world->GetTileEngine();
    tiles->SetTileSize(32, 16);
    tiles->Resize(160, 80);
    const auto block = [tiles](float x, float y)
    {
        const TTileCoord t = tiles->PointToTile(x, y);
        tiles->GetCell(t.row, t.column)->blocked = true;
    };
    TVec2 at;
    const std::vector<std::pair<std::pair<float, float>, TVec2>> steps = {{{576, 480}, TVec2(576, 480)},
                                                                          {{576, 480}, TVec2(704, 480)},
                                                                          {{704, 480}, TVec2(608, 480)},
                                                                          {{608, 480}, TVec2(672, 480)},
                                                                          {{672, 480}, TVec2(640, 480)}};
    // Each step blocks the point the one before chose.
    molly->GetApproachPoint(at, TVec2());
    EXPECT_EQ(at, TVec2(576, 480)) << "64 on the player's side";
    for (size_t i = 1; i < steps.size(); ++i)
    {
        block(steps[i].first.first, steps[i].first.second);
        molly->GetApproachPoint(at, TVec2());
        EXPECT_EQ(at, steps[i].second) << i;
    }
    // The player on the right: the first choice is to the right.
    tiles->SetPathingEnabled(false);
    world->GetPlayer()->SetPosition(TVec2(900, 480));
    molly->GetApproachPoint(at, TVec2());
    EXPECT_EQ(at, TVec2(704, 480));
}

TEST_F(TNPCTest, ArrivalWithNothingToDoStartsSmallTalkAndTellsTheScripts)
{
    TWorld* world = OpenWith(Npc("molly", 640, 480) + Npc("ghost", 900, 480));
    world->GetPlayer()->SetPosition(TVec2(500, 480));
    Lua("function OnPlayerStop(x, y) Note('stop') end");
    TNPC* molly = Villager("molly");
    molly->OnClick(TPoint(640, 400));
    EXPECT_TRUE(world->GetClickMarker().HasPlayerTargetFor(molly));
    // The player walks over; on arrival he faces her and she talks.
    for (int i = 0; i < 200 && world->GetClickMarker().HasPlayerTargetFor(molly); ++i)
        world->GetPlayer()->Update(50, world->GetClickMarker());
    EXPECT_FALSE(world->GetClickMarker().HasPlayerTargetFor(molly));
    EXPECT_NEAR(world->GetPlayer()->GetPosition().x, 576.0f, 1.0f);
    EXPECT_EQ(Calls(), "arrived molly 0;speech molly;stop;");
    EXPECT_NE(world->GetSpeechBubble(), nullptr);
    EXPECT_TRUE(molly->IsFacingPlayer());
    // Without conversations no bubble opens, so the speech call does not run.
    world->CloseSpeechBubble();
    world->CloseSpeechBubble();
    world->CloseSpeechBubble();
    Lua("gCalls = ''");
    Villager("ghost")->OnArrive();
    EXPECT_EQ(Calls(), "arrived ghost 0;");
}

TEST_F(TNPCTest, ArrivalDeliversTalksOrAnswersWithAGenericLine)
{
    WriteQuests(
        {{"apples", "_AddDelivery('molly', 'apple', 2, true); _WaitForDelivery('molly'); coroutine.yield()"},
         {"chat", "_TalkTo('molly'); coroutine.yield()"}});
    TWorld* world = OpenWith(Npc("molly", 640, 480));
    TNPC* molly = Villager("molly");
    ASSERT_EQ(molly->GetQuests().size(), 2u);
    // The apples are missing but the talk is waiting: the talk wins and its quest leaves her list.
    molly->OnArrive();
    EXPECT_EQ(Calls(), "arrived molly 4;");
    ASSERT_EQ(molly->GetQuests().size(), 1u);
    // Only the delivery left, still missing apples: the needs-items line, which faces the player.
    Lua("gCalls = ''");
    molly->OnArrive();
    EXPECT_EQ(Calls(), "arrived molly 6;speech molly;");
    EXPECT_TRUE(molly->IsSpeechFacing());
    world->CloseSpeechBubble();
    molly->Update(16);
    EXPECT_FALSE(molly->IsSpeechFacing()) << "only while the bubble is open";
    // With the apples the delivery completes and the bag gives them up.
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 2, TVec2(-1, -1));
    Lua("gCalls = ''");
    molly->OnArrive();
    EXPECT_EQ(Calls().substr(0, 17), "arrived molly 2;");
    EXPECT_TRUE(molly->GetQuests().empty());
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 0);
}

TEST_F(TNPCTest, AGiftHandedOverOnArrivalFeedsAndStartsNoTalk)
{
    TWorld* world = OpenWith(Npc("molly", 640, 480));
    TNPC* molly = Villager("molly");
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 1, TVec2(-1, -1));
    ASSERT_TRUE(molly->QueueItemGift("apple", 0));
    // A second gift under an older ticket never reaches her: every arrival empties the map.
    ASSERT_TRUE(molly->QueueItemGift("apple", 0));
    ASSERT_EQ(molly->GetPendingGifts().size(), 2u);
    world->GetClickMarker().NextPlayerTarget();
    molly->OnArrive();
    EXPECT_TRUE(molly->GetPendingGifts().empty());
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 0);
    EXPECT_EQ(Calls(), "fed molly " + std::to_string(molly->GetFeedPoints("apple")) + " 1;arrived molly 0;");
    EXPECT_EQ(world->GetSpeechBubble(), nullptr);
    EXPECT_FALSE(world->GetClickMarker().HasPlayerTarget());
}

TEST_F(TNPCTest, RewardsThatWouldNotFitAreAnsweredWithTheBagFullLines)
{
    // Far more apples than a bag of 8 stacks of 10 holds.
    WriteQuests({{"big", "_AddItemReward('apple', 500, false); _TalkTo('molly'); coroutine.yield()"},
                 {"heavy", "_AddItemReward('apple', 500, false); _AddDelivery('npcBram', 'apple', 1, true); "
                           "_WaitForDelivery('npcBram'); coroutine.yield()"}});
    TWorld* world = OpenWith(Npc("molly", 640, 480) + Npc("npcBram", 900, 480));
    world->GetInventory()->AddItem(TItemAmount("apple", -1), 1, TVec2(-1, -1));
    TNPC* molly = Villager("molly");
    ASSERT_EQ(molly->GetQuests().size(), 1u);
    molly->OnArrive();
    EXPECT_EQ(Calls(), "arrived molly 3;speech molly;");
    EXPECT_EQ(molly->GetQuests().size(), 1u) << "the talk waits for room";
    world->CloseSpeechBubble();
    Lua("gCalls = ''");
    Villager("npcBram")->OnArrive();
    EXPECT_EQ(Calls(), "arrived npcBram 5;speech npcBram;");
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 1);
}
