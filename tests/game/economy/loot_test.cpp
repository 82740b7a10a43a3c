// Loot in a small level of the real world: placing, throwing and its arc, expiry, the click-walk-pick-up
// road with the real player, and what each kind gives.
#include "../world/groundobjectstestsupport.h"

#include "animals/egglevel.h"
#include "core/gamestate/gamestate.h"
#include "economy/inventory.h"
#include "economy/loot.h"
#include "world/hitgrid.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

using namespace TS50;
using economytest::ItemColumns;
using economytest::Row;
namespace ts = TS50::testsupport;

namespace
{
// Fixture that writes a small set of items, recipes and labels over the base world's assets and
// then drives loot by hand. Time passes through the world's Update, while the player's walk and
// the pick-up animation are replaced by direct calls to the loot and the click marker.
class LootTest : public worldtest::TGroundObjectsTest
{
protected:
    // The base set-up comes first and these assets are laid over it, before a test opens the
    // world. The bag table is read on opening, which is why a test can still swap
    // config/inventory.xml as long as it does so before OpenWithScripts.
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        // The first row is the header. The ruby and the daisyseed carry tags and the cat comes
        // from an egg, which gives the kind-by-kind pick-up test one find for each of its three
        // counters.
        ts::TSheetRows items = {
            ItemColumns(),
            Row(ItemColumns(), {{"Comm", "apple"}, {"Source", "Tree"}}),
            Row(ItemColumns(), {{"Comm", "ruby"}, {"Source", "Animal"}, {"Tags", "gems"}}),
            Row(ItemColumns(), {{"Comm", "daisyseed"}, {"Source", "Shop"}, {"Tags", "seed"}}),
            Row(ItemColumns(), {{"Comm", "daisy"}, {"Source", "Flower"}, {"Plant Source", "daisyseed"}}),
            Row(ItemColumns(), {{"Comm", "cat"}, {"Source", "Egg"}})};
        ts::TSheetRows recipes = {economytest::RecipeColumns(),
                                  economytest::Recipe({{"Name", "pie"}, {"Type", "Food"}}, {{"apple", "1"}})};
        WriteAsset("config/economy.xml", ts::WorkbookXml({{"items", items}, {"recipes", recipes}}));
        // Seconds here, milliseconds in the loot: 2 becomes a life of 2000, so two updates of 1000
        // use it up exactly.
        WriteAsset("config/global.xml", "<global><lootlife>2</lootlife></global>");
        WriteAsset(
            "strings.xml",
            StringFile({{"windowtitle", "Loot test"}, {"loot_item", "Pick up %1%"}, {"apple", "an apple"}}));
        // The height matters to the rollover test: a loot at y 500 with a picture 20 high is
        // anchored at 480.
        WriteSolid("items/apple/world.png", 16, 20, 0xFFDD2222u);
        WriteAsset("config/inventory.xml",
                   ts::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "10", "10"}}}}));
    }
    // Opens the world and defines Lua handlers that append each loot event to gEvents, so a test
    // can compare both the events and their order as one string. They must exist before the first
    // loot is made, because a loot placed at once reports itself ready straight away.
    TWorld* OpenWithScripts()
    {
        TWorld* world = Open();
        // The final argument of OnLootPickup goes through %d, so it has to arrive as the number 1
        // or 0; a Lua boolean would make string.format raise an error.
        EXPECT_TRUE(Lua("gEvents = ''\n"
                        "function OnLootFly() gEvents = gEvents .. 'fly;' end\n"
                        "function OnLootReady(id, x, y, kind, name) gEvents = gEvents .. "
                        "string.format('ready %d %d %d %d %s;', id, x, y, kind, name) end\n"
                        "function OnLootDisappear(id, x, y) gEvents = gEvents .. string.format('gone %d %d "
                        "%d;', id, x, y) end\n"
                        "function OnLootPickup(id, x, y, kind, name, ok) gEvents = gEvents .. "
                        "string.format('pick %d %d %s %d;', id, kind, name, ok) end"));
        return world;
    }
    // A loot the world owns.
    TLoot* Make(int kind, const char* name, const TVec2& at, bool placeNow, int eggLevel = 0)
    {
        // Ids come from the world and start at 1 in a fresh one, which is why tests can ask
        // IsLootGone(1) for the first loot they make and IsLootGone(2) for the second.
        TWorld* world = TWorld::Get();
        auto* loot = new TLoot(world->NextLootId(), kind, name, at, placeNow, eggLevel);
        world->AddLoot(loot);
        return loot;
    }
    // Reads a game state value as a number. Tests read it before and after the action and compare
    // the difference, so they do not depend on the counter starting at zero.
    static int Counter(const char* name) { return TGameState::Get()->GetState(name).ToInt(); }
    // The cast cuts off fractions, which loses nothing here because the loot positions in the
    // tests are whole numbers.
    static TPoint At(const TVec2& v) { return TPoint(static_cast<int>(v.x), static_cast<int>(v.y)); }
    // The player walked there and played the pick-up.
    void PickUp(TLoot* loot)
    {
        // The order is the real one: the click queues the walk, the marker moves on to that
        // target, the arrival starts the harvest action and the end of the animation hands over
        // the find. No world update happens in between, so none of the loot's life is used.
        loot->OnClick(At(loot->GetPosition()));
        TWorld::Get()->GetClickMarker().NextPlayerTarget();
        loot->OnArrive();
        loot->OnAnimDone();
    }
};

TEST_F(LootTest, PlacedLootIsClickableAtOnceAndVanishesWhenItsLifeRunsOut)
{
    TWorld* world = OpenWithScripts();
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(400, 500), true);
    EXPECT_EQ(Global("gEvents"), "ready 1 400 500 1 apple;");
    EXPECT_EQ(loot->HitTest(TPoint(400, 500)), 5);
    // This point is 30 pixels to the side, more than the whole 16 pixel width of the picture.
    EXPECT_EQ(loot->HitTest(TPoint(430, 500)), 0);
    IClickable* found = nullptr;
    world->GetHitGrid()->HitTest(TPoint(400, 500), &found, nullptr);
    EXPECT_EQ(found, static_cast<IClickable*>(loot));
    EXPECT_EQ(loot->GetCursorMode(false), 3);
    EXPECT_EQ(loot->GetCursorMode(true), 0);
    TRolloverInfo info;
    loot->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("Pick up an apple"));
    EXPECT_EQ(info.anchor, TVec2(400, 480)) << "raised by the picture's height";
    EXPECT_EQ(loot->GetLife(), 2000) << "\"lootlife\" of 2 seconds";
    const int expired = Counter("LootExpired");
    // Half of the 2000 milliseconds is gone and the loot must still lie there; the second update
    // brings its life to zero and removes it.
    world->Update(1000);
    EXPECT_FALSE(world->IsLootGone(1));
    world->Update(1000);
    EXPECT_TRUE(world->IsLootGone(1));
    EXPECT_EQ(Counter("LootExpired"), expired + 1);
    EXPECT_NE(Global("gEvents").find("gone 1 400 500;"), std::string::npos);
    // Cleared first, so that the pointer from the earlier hit cannot be mistaken for the result of
    // this one.
    found = nullptr;
    world->GetHitGrid()->HitTest(TPoint(400, 500), &found, nullptr);
    EXPECT_EQ(found, nullptr);
}

// Follows one throw of 100 pixels at 100 pixels a second, so 500 milliseconds is the middle of the
// flight and 1000 the landing. The last two arguments of Throw are the growth and the arc, in that
// order.
TEST_F(LootTest, AThrowArcsUpAndGrowsTowardMidFlightLandsAndOnlyThenStartsItsLife)
{
    TWorld* world = OpenWithScripts();
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(400, 500), false);
    IClickable* found = nullptr;
    world->GetHitGrid()->HitTest(TPoint(400, 500), &found, nullptr);
    EXPECT_EQ(found, nullptr) << "not placed yet";
    loot->Throw(TVec2(400, 500), TVec2(400, 600), 100.0f, 0.01f, 0.5f);
    EXPECT_EQ(Global("gEvents"), "fly;");
    EXPECT_TRUE(loot->IsFlying());
    // The layer is the y of the landing point, 600, from the moment of the throw and not the 500
    // it starts from.
    EXPECT_EQ(loot->GetSprite()->GetLayer(), 600) << "sorted by where it lands";
    world->Update(500);
    EXPECT_FLOAT_EQ(loot->GetProgress(), 0.5f);
    // The reference is kept past the landing on purpose: it shows the sprite's current values, 1.5
    // here and 1.0 after the next update.
    const TDrawParams& params = loot->GetSprite()->GetDrawParams();
    // Half the distance is 50. The straight path is at y 550 by now and the arc lifts it by 50 x
    // 0.5 = 25, to 525; the size grows by 50 x 0.01 to 1.5.
    EXPECT_FLOAT_EQ(params.transform[2].y, 550.0f - 50.0f * 0.5f) << "raised by D / 2 x arc at the top";
    EXPECT_FLOAT_EQ(params.transform[0].x, 1.5f) << "grown by 1 + D / 2 x scale";
    // Tested where the picture is drawn at this moment, so a miss comes from the flight and not
    // from aiming at the wrong spot.
    world->GetHitGrid()->HitTest(TPoint(400, 525), &found, nullptr);
    EXPECT_EQ(found, nullptr) << "not clickable in flight";
    EXPECT_EQ(loot->GetLife(), 2000);
    world->Update(500);
    EXPECT_FALSE(loot->IsFlying());
    EXPECT_EQ(loot->GetPosition(), TVec2(400, 600));
    EXPECT_FLOAT_EQ(params.transform[0].x, 1.0f);
    EXPECT_EQ(Global("gEvents"), "fly;ready 1 400 600 1 apple;");
    EXPECT_EQ(loot->GetLife(), 2000) << "the landing tick does not age it";
    world->GetHitGrid()->HitTest(TPoint(400, 600), &found, nullptr);
    EXPECT_EQ(found, static_cast<IClickable*>(loot));
    // A throw to its own start lands in its first update.
    TLoot* still = Make(TLoot::kItem, "apple", TVec2(), false);
    // The loot was made at the origin, so ending at (300, 300) also shows that the throw sets the
    // position itself.
    still->Throw(TVec2(300, 300), TVec2(300, 300), 100.0f, 1.0f, 1.0f);
    world->Update(16);
    EXPECT_FALSE(still->IsFlying());
    EXPECT_EQ(still->GetPosition(), TVec2(300, 300));
}

TEST_F(LootTest, AThrowLeavesBlockedGroundAndStopsShortOfAnObstacle)
{
    TWorld* world = OpenWithScripts();
    TTileEngine* tiles = world->GetTileEngine();
    // The one tile under (700, 500).
    tiles->BlockRect(TRect(700, 500, 700, 500));
    // Without a blocked tile the checks below would pass and prove nothing, so the test stops here
    // if the block did not take.
    ASSERT_TRUE(tiles->IsBlockedAt(TVec2(700, 500)));
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(), false);
    // Starts on the blocked tile. Throw moves the start at once, so the position can be checked
    // without an update.
    loot->Throw(TVec2(700, 500), TVec2(1000, 500), 100.0f, 0.0f, 0.0f);
    EXPECT_FALSE(tiles->IsBlockedAt(loot->GetPosition())) << "the start moved to a free neighbour";
    EXPECT_FALSE(tiles->IsBlockedAt(loot->GetFlightEnd()));
    TLoot* short_ = Make(TLoot::kItem, "apple", TVec2(), false);
    // Starts on free ground, but the straight line to x 1000 crosses the blocked tile at 700.
    short_->Throw(TVec2(500, 500), TVec2(1000, 500), 100.0f, 0.0f, 0.0f);
    EXPECT_LT(short_->GetFlightEnd().x, 700.0f) << "clipped to the last free point before the block";
    EXPECT_FALSE(tiles->IsBlockedAt(short_->GetFlightEnd()));
    // One axis reaches its end first: progress stays below 1 until both have.
    TLoot* slanted = Make(TLoot::kItem, "apple", TVec2(), false);
    // The throw is level, so y is at its end from the beginning while x still has 100 pixels to
    // go. At 1000 pixels a second, 50 milliseconds is half way.
    slanted->Throw(TVec2(100, 100), TVec2(200, 100), 1000.0f, 0.0f, 0.0f);
    world->Update(50);
    EXPECT_TRUE(slanted->IsFlying());
    EXPECT_LT(slanted->GetProgress(), 1.0f);
    // Together 150 milliseconds, enough for 150 pixels on a path of 100, so the position has to be
    // held at the end point.
    world->Update(100);
    EXPECT_FALSE(slanted->IsFlying());
    EXPECT_EQ(slanted->GetPosition(), TVec2(200, 100)) << "no overshoot";
}

TEST_F(LootTest, ClickingWalksThePlayerThereOnceAndThePickUpFillsTheBag)
{
    TWorld* world = OpenWithScripts();
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(400, 500), true);
    loot->OnClick(TPoint(400, 500));
    EXPECT_TRUE(world->GetClickMarker().HasPlayerTargetFor(loot));
    EXPECT_EQ(loot->HitTest(TPoint(400, 500)), 4) << "rollover only while the player is on his way";
    // The marker's next ticket number would move on if another target were queued, so an unchanged
    // number proves that the second click was ignored.
    const int ticket = world->GetClickMarker().GetNextTicket();
    loot->OnClick(TPoint(400, 500));
    EXPECT_EQ(world->GetClickMarker().GetNextTicket(), ticket) << "a second click queues nothing";
    TVec2 approach;
    loot->GetApproachPoint(approach, TVec2());
    EXPECT_EQ(approach, TVec2(400, 490));
    world->GetClickMarker().NextPlayerTarget();
    loot->OnArrive();
    // Stops the test on an empty list, since back() on it would be undefined.
    ASSERT_FALSE(world->GetPlayer()->GetActions().empty());
    EXPECT_EQ(world->GetPlayer()->GetActions().back().action, kActionHarvest);
    // The loot watches the player's animation to learn when the pick-up is over; the test calls
    // OnAnimDone itself instead of playing it.
    EXPECT_TRUE(world->GetPlayer()->HasAnimWatcher(loot));
    loot->OnAnimDone();
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 1);
    EXPECT_TRUE(world->IsLootGone(1));
    EXPECT_FALSE(world->GetClickMarker().HasPlayerTargetFor(loot));
    EXPECT_NE(Global("gEvents").find("pick 1 1 apple 1;"), std::string::npos);
}

// A click is answered: the find waits for the player on his way and through the pick-up, however long its
// life had left, and only then goes into the bag. Left alone again it fades as before.
TEST_F(LootTest, ClickedLootWaitsForThePlayerPastItsLife)
{
    TWorld* world = OpenWithScripts();
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(400, 500), true);
    // Leaves 500 of the 2000 milliseconds. The two seconds that follow the click are four times
    // that, yet the life must still read 500.
    world->Update(1500);
    loot->OnClick(TPoint(400, 500));
    world->Update(1000);
    world->Update(1000);
    EXPECT_FALSE(world->IsLootGone(1)) << "faded while the player walked to it";
    EXPECT_EQ(loot->GetLife(), 500);
    world->GetClickMarker().NextPlayerTarget();
    loot->OnArrive();
    // The walk is over, so this second checks the other half of the wait: the loot is held while
    // the harvest action runs, again for longer than the 500 it has left.
    world->Update(1000);
    EXPECT_FALSE(world->IsLootGone(1)) << "faded during the pick-up";
    loot->OnAnimDone();
    EXPECT_EQ(world->GetInventory()->GetItemCount(TItemAmount("apple", -1)), 1);
    EXPECT_TRUE(world->IsLootGone(1));

    TLoot* other = Make(TLoot::kItem, "apple", TVec2(200, 500), true);
    other->OnClick(TPoint(200, 500));
    // Calling off the walk releases the loot. None of its life had run before the click, so the
    // full 2000 is needed to remove it.
    world->GetClickMarker().ClearPlayerTargets();
    world->Update(2000);
    EXPECT_TRUE(world->IsLootGone(2)) << "once the walk was called off, its life runs on";
}

TEST_F(LootTest, EachKindCountsItsPickUpAndAFullBagLeavesTheLootLying)
{
    // Three slots that hold one item each, written before the world opens. The egg, the seed and
    // the ruby fill them, and the apple that follows is the first find to be refused.
    WriteAsset("config/inventory.xml",
               ts::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "3", "1"}}}}));
    TWorld* world = OpenWithScripts();
    TInventory* bag = world->GetInventory();
    const int eggs = Counter("EggsRecieved");
    const int seeds = Counter("FlowerseedReceived");
    const int gems = Counter("GemsReceived");
    const int eggLevel = AnimalLevelToEggLevel(1, 2, 3);
    PickUp(Make(TLoot::kEgg, "cat", TVec2(100, 100), true, eggLevel));
    EXPECT_EQ(bag->GetItemCount(TItemAmount("cat", eggLevel)), 1);
    EXPECT_EQ(bag->GetItemCount(TItemAmount("cat", 0)), 0) << "the egg carries its level";
    PickUp(Make(TLoot::kItem, "daisyseed", TVec2(100, 200), true));
    PickUp(Make(TLoot::kItem, "ruby", TVec2(100, 300), true));
    EXPECT_EQ(Counter("EggsRecieved"), eggs + 1);
    EXPECT_EQ(Counter("FlowerseedReceived"), seeds + 1);
    EXPECT_EQ(Counter("GemsReceived"), gems + 1);
    // The bag is full: the apple stays, clickable, and its life runs on.
    TLoot* apple = Make(TLoot::kItem, "apple", TVec2(100, 400), true);
    // The whole pick-up is played and fails at its end: the event for the fourth loot carries 0
    // for the result, and the loot can be clicked again.
    PickUp(apple);
    EXPECT_FALSE(world->IsLootGone(apple->GetId()));
    EXPECT_NE(Global("gEvents").find("pick 4 1 apple 0;"), std::string::npos);
    EXPECT_EQ(apple->HitTest(TPoint(100, 400)), 5) << "the walk ended";
    // Recipes and patterns always leave, known or not.
    PickUp(Make(TLoot::kRecipe, "pie", TVec2(200, 100), true));
    EXPECT_TRUE(bag->HasRecipe("pie"));
    // The player knows this recipe already and the bag is still full, but the loot leaves all the
    // same.
    TLoot* again = Make(TLoot::kRecipe, "pie", TVec2(200, 200), true);
    PickUp(again);
    EXPECT_TRUE(world->IsLootGone(again->GetId()));
    // The name is in neither the item rows nor the recipes written in SetUp, and the pattern still
    // goes.
    TLoot* pattern = Make(TLoot::kPattern, "posy", TVec2(200, 300), true);
    PickUp(pattern);
    EXPECT_TRUE(world->IsLootGone(pattern->GetId()));
}

TEST_F(LootTest, TheTutorialMeasuresToALootUntilItIsCleared)
{
    TWorld* world = Open();
    TLoot* loot = Make(TLoot::kItem, "apple", TVec2(400, 700), true);
    // Read from the world instead of written as a number, so the test holds wherever the level
    // puts the player.
    const TVec2 player = world->GetPlayer()->GetPosition();
    EXPECT_FLOAT_EQ(loot->GetDistanceToPlayer(), (TVec2(400, 700) - player).Length());
    TVec2 at;
    loot->GetTargetPosition(at);
    EXPECT_EQ(at, TVec2(400, 700));
    // After this the distance is a plain 0, which means that there is no target, not that the
    // player has reached the loot.
    loot->ClearTarget();
    EXPECT_FLOAT_EQ(loot->GetDistanceToPlayer(), 0.0f);
}
} // namespace
