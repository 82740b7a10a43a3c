// The villagers in the world: the manager's layout, look-ups, visibility, script animation and developer
// friendship; each villager's saved state, scale, clothing timers, strolls and speed override.
#include "npctestsupport.h"
#include "support/testfolders.h"

#include "core/files/prefsdb.h"
#include "core/gamestate/gamestate.h"
#include "world/hitgrid.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace TS50;
using npctest::TNPCTest;

TEST_F(TNPCTest, ManagerBuildsTheLayoutsKnownVillagersInOrder)
{
    // Five entries give three villagers, molly, molly and ghost: "nobody" is skipped as an id that
    // is not known, and an element of another kind does not count even though it carries molly's
    // id.
    TWorld* world = OpenWith(Npc("molly", 600, 500) + Npc("nobody", 100, 100) + Npc("molly", 900, 700) +
                             Npc("ghost", 300, 300) + "<other><id>molly</id></other>");
    TNPCManager* npcs = world->GetNPCManager();
    ASSERT_EQ(npcs->GetNPCs().size(), 3u);
    TNPC* first = npcs->GetNPCs()[0].get();
    EXPECT_EQ(npcs->GetNPC("molly"), first) << "two entries of one id make two villagers; the first is found";
    EXPECT_EQ(npcs->GetNPCs()[1]->GetPosition(), TVec2(900, 700));
    EXPECT_EQ(npcs->GetNPC("nobody"), nullptr);
    // Any object can be asked about here: a villager of the manager answers true, the world itself
    // false.
    EXPECT_TRUE(npcs->IsNPCDestination(first));
    EXPECT_FALSE(npcs->IsNPCDestination(world));
    // The head lies at the villager's position plus the top of the model rectangle. That top is
    // negative because y grows downward, so the result is above the position.
    EXPECT_EQ(npcs->GetNPCHeadPosition("molly"), TVec2(600, 500 + first->GetModelRect().top));
    EXPECT_LT(first->GetModelRect().top, 0);
    EXPECT_EQ(npcs->GetNPCHeadPosition("nobody"), TVec2());
    // A gender that is neither is logged and gets the female body.
    EXPECT_NE(Log().find("ERROR: NPC ghost has the gender \"other\""), std::string::npos);
    EXPECT_EQ(npcs->GetNPC("ghost")->GetGender(), 0);
    EXPECT_NE(npcs->GetNPC("ghost")->GetSprite(), nullptr);
    // Yaw 0 looks straight down the screen, so a fresh villager faces the player.
    EXPECT_EQ(first->GetFacing(), 0.0f);
}

TEST_F(TNPCTest, VillagersFarOutsideTheViewAreHidden)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    struct TCase
    {
        float x, y;
        bool visible;
    };
    // Relative to this view corner, x is visible from at least -199 up to 999 and y from -150 up
    // to 749; -201, 1000, -151 and 750 are already outside.
    const float vx = 1000.0f, vy = 800.0f;
    for (const TCase& c : {TCase{vx - 199, vy, true}, TCase{vx - 201, vy, false}, TCase{vx + 999, vy, true},
                           TCase{vx + 1000, vy, false}, TCase{vx, vy - 150, true}, TCase{vx, vy - 151, false},
                           TCase{vx, vy + 749, true}, TCase{vx, vy + 750, false}})
    {
        molly->SetPosition(TVec2(c.x, c.y));
        // The 0.7 shows that the view position loses its fraction before the comparison. With x at
        // 2000 the difference to 1000.7 would be 999.3 and still inside, but against 1000 it is
        // 1000 and hidden. Rounding up to 1001 would wrongly give 999.
        world->GetNPCManager()->UpdateVisibility(vx + 0.7f, vy + 0.7f);
        EXPECT_EQ(molly->IsVisible(), c.visible) << c.x << ", " << c.y;
    }
}

TEST_F(TNPCTest, ScriptsPlayVillagerActionsOnlyInRange)
{
    OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    // Action 6 is the wave, and loops of 0 play it once. No update runs in this test, so no time
    // passes and the wave cannot end by itself before the later checks.
    ASSERT_TRUE(Lua("PlayNPCAnimation('molly', 6, 0)"));
    EXPECT_TRUE(molly->IsPlayingAction(kActionWave));
    ASSERT_TRUE(Lua("PlayNPCAnimation('molly', 10, 0); PlayNPCAnimation('molly', -1, 0)"));
    EXPECT_TRUE(molly->IsPlayingAction(kActionWave)) << "actions outside 0-9 are ignored";
    // An id without a villager must neither raise a script error nor leave a line in the log.
    EXPECT_TRUE(Lua("PlayNPCAnimation('nobody', 5, 0)"));
    EXPECT_EQ(Log().find("PlayNPCAnimation"), std::string::npos);
}

TEST_F(TNPCTest, DeveloperFriendshipSetsVillagersHereAndSavesThoseElsewhere)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    // The script function is replaced by a counter, so the test sees how often setting a
    // friendship level asks for medals.
    Lua("gMedals = 0; function CheckForMedal(m) gMedals = gMedals + 1 end");
    TNPCManager* npcs = world->GetNPCManager();
    EXPECT_TRUE(npcs->SetFriendshipLevel("molly", 2));
    // A level is stored as points: level 2 becomes 30 here and level 3 becomes 60 below.
    EXPECT_EQ(Villager("molly")->GetFriendship(), 30);
    EXPECT_EQ(Pref("npc_molly_friendship"), 30);
    // Setting molly's level may have counted too, so the counter starts again and the 3 below
    // belongs to the next call alone.
    Lua("gMedals = 0");
    // npcBram has no entry in this layout, so there is no villager object to change. Only the
    // saved preference takes the value, and the call still succeeds.
    EXPECT_TRUE(npcs->SetFriendshipLevel("npcBram", 3));
    EXPECT_EQ(Pref("npc_npcBram_friendship"), 60);
    EXPECT_EQ(Global("gMedals"), "3") << "one statement of the three medal checks";
    EXPECT_FALSE(npcs->SetFriendshipLevel("nobody", 1));
    EXPECT_EQ(Pref("npc_nobody_friendship"), -99);
    // The villager of the other level shows that level when its level loads.
    OpenWith(Npc("npcBram", 600, 500));
    // The way back from points to level: the 60 saved earlier is read when the villager is made
    // and answers level 3.
    EXPECT_EQ(Villager("npcBram")->GetFriendshipLevel(), 3);
}

TEST_F(TNPCTest, SavedScaleFriendshipAndRewardsComeBackWithTheVillager)
{
    StartGame();
    // The preferences have to be in place before the level opens, because the villager takes them
    // over while it is being loaded.
    Settings()->SetStringPreference("npc_molly_scale", "1.500000", false);
    SetPref("npc_molly_friendship", 12);
    SetPref("npc_molly_friendship_reward", 1);
    OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    EXPECT_EQ(molly->GetScale(), 1.5f);
    // The target has to be restored together with the scale. With a target left at 1.0 the
    // villager would start shrinking again on its next updates.
    EXPECT_EQ(molly->GetTargetScale(), 1.5f);
    EXPECT_EQ(molly->GetSprite()->GetScale(), 1.5f);
    EXPECT_EQ(molly->GetFriendship(), 12);
    EXPECT_EQ(molly->GetRewardLevel(), 1);
    EXPECT_EQ(Villager("molly")->GetClothingTimer(6), 0);
}

TEST_F(TNPCTest, ScaleMovesAtItsRateOrAtOnceAndIsSavedAsText)
{
    OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    molly->SetScale(2.0f, 0.5f);
    // What is saved is the target, at once, while the shown scale is still 1.0. Leaving in the
    // middle of the change therefore brings the villager back at its final size.
    EXPECT_EQ(StringPref("npc_molly_scale"), "2.000000");
    EXPECT_EQ(molly->GetScale(), 1.0f);
    molly->Update(1000);
    EXPECT_FLOAT_EQ(molly->GetScale(), 1.5f);
    molly->Update(1000);
    // The scale goes 1.0, 1.5, 2.0, and this third second would reach 2.5 without the stop at the
    // target.
    molly->Update(1000);
    EXPECT_FLOAT_EQ(molly->GetScale(), 2.0f) << "two seconds at 0.5 a second, never past the target";
    EXPECT_FLOAT_EQ(molly->GetSprite()->GetScale(), 2.0f);
    // A rate of 0 means at once: the scale and the sprite change inside the call, with no update
    // needed.
    molly->SetScale(0.5f, 0.0f);
    EXPECT_EQ(molly->GetScale(), 0.5f);
    EXPECT_EQ(molly->GetSprite()->GetScale(), 0.5f);
    EXPECT_EQ(StringPref("npc_molly_scale"), "0.500000");
}

TEST_F(TNPCTest, GiftedClothesAreWornForAnHourOfPlayOrTimeAway)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    TClothingPart hat("hat_cap_red");
    hat.model = "cap";
    hat.texture = "red";
    molly->WearClothing(kOutfitHat, hat);
    // The timer counts milliseconds, so 3600000 is one hour.
    EXPECT_EQ(molly->GetClothingTimer(kOutfitHat), 3600000);
    EXPECT_EQ(molly->GetOutfit().parts[kOutfitHat].model, TSharedString("cap"));
    EXPECT_EQ(StringPref("av_molly_hat"), "hat_cap_red:cap:red:0:0:0:0:0");
    // Answers the size of the saved timer blob and the hat's timer in it. The timers lie one after
    // another as 32-bit numbers, low byte first, so a slot begins at its index times 4.
    const auto blob = [this]()
    {
        uint8_t bytes[64] = {};
        TPrefsDB* prefs = Prefs();
        // Asking with no buffer and size 0 only answers how many bytes are stored; the second call
        // fetches them.
        const int size =
            prefs->GetBinary("npc_molly_clothing_timers", nullptr, 0, Settings()->GetCurrentUser());
        prefs->GetBinary("npc_molly_clothing_timers", bytes, 64, Settings()->GetCurrentUser());
        const int hatAt = kOutfitHat * 4;
        return std::make_pair(size,
                              int32_t(uint32_t(bytes[hatAt]) | uint32_t(bytes[hatAt + 1]) << 8 |
                                      uint32_t(bytes[hatAt + 2]) << 16 | uint32_t(bytes[hatAt + 3]) << 24));
    };
    // 48 bytes are twelve timers of 4 bytes each.
    EXPECT_EQ(blob(), std::make_pair(48, 3600000));
    // 3600000 - 3599000 leaves 1000 ms, so the hat is still worn.
    molly->UpdateClothingTimers(3599000);
    EXPECT_EQ(molly->GetClothingTimer(kOutfitHat), 1000);
    EXPECT_EQ(molly->GetOutfit().parts[kOutfitHat].model, TSharedString("cap"));
    // Leaving the level saves the timers, and the next entry counts the time away.
    TWorld::Destroy();
    EXPECT_EQ(blob(), std::make_pair(48, 1000));
    world = OpenWith(Npc("molly", 600, 500));
    // The earlier villager went with its world, so the pointer has to be fetched again before it
    // is used.
    molly = Villager("molly");
    EXPECT_EQ(molly->GetClothingTimer(kOutfitHat), 1000);
    // Time away runs down the same timer as play: 1000 - 999 leaves 1, which the following update
    // of 1 ms uses up.
    world->GetNPCManager()->ApplyOfflineTime(999);
    EXPECT_EQ(molly->GetClothingTimer(kOutfitHat), 1);
    molly->Update(1);
    EXPECT_EQ(molly->GetClothingTimer(kOutfitHat), 0);
    EXPECT_TRUE(molly->GetOutfit().parts[kOutfitHat].model.IsEmpty()) << "the table outfit shows again";
    // Running out saves the timers right away, without waiting for the level to be left.
    EXPECT_EQ(blob(), std::make_pair(48, 0));
    // A damaged timer blob of another size is ignored.
    Prefs()->SetBinary("npc_molly_clothing_timers", "abc", 3, Settings()->GetCurrentUser(), false);
    OpenWith(Npc("molly", 600, 500));
    EXPECT_EQ(Villager("molly")->GetClothingTimer(kOutfitHat), 0);
}

TEST_F(TNPCTest, StrollsStayAboutHomeAndPausesFollowTheRecord)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500) + Npc("npcBram", 800, 600) + Npc("ghost", 1000, 600));
    // Hidden villagers do not stroll, so the view is first placed where all three are inside it.
    world->GetNPCManager()->UpdateVisibility(400, 300);
    TNPC* molly = Villager("molly");
    TNPC* bram = Villager("npcBram");
    TNPC* ghost = Villager("ghost");
    // Pauses: exactly the shortest when it is not below the longest, else within both.
    EXPECT_EQ(molly->GetWanderTimer(), 1000);
    EXPECT_EQ(bram->GetWanderTimer(), 2000);
    // The pause is drawn at random between the shortest and the longest, so a single draw would
    // prove little; both ends are allowed values.
    for (int i = 0; i < 20; ++i)
    {
        ghost->ResetWanderTimer();
        EXPECT_GE(ghost->GetWanderTimer(), 1000);
        EXPECT_LE(ghost->GetWanderTimer(), 3000);
    }
    // A stroll waits for the pause, then heads for a point within the radius of home and the pause restarts.
    molly->Update(999);
    EXPECT_FALSE(molly->IsWalking());
    EXPECT_EQ(molly->GetWanderTimer(), 1);
    molly->Update(1);
    // The last millisecond both starts the stroll and sets the pause back to its full 1000 ms.
    EXPECT_EQ(molly->GetWanderTimer(), 1000);
    for (int i = 0; i < 10; ++i)
    {
        // Each round starts from home again, and the step is called directly so that no pause has
        // to run out. With home at (600, 500) and a radius of 50, goals lie from 550 up to but not
        // including 650 in x, and from 450 up to but not including 550 in y.
        molly->SetPosition(molly->GetHomePosition());
        molly->WanderStep();
        const TVec2 goal = molly->GetGoalPosition();
        EXPECT_GE(goal.x, 550.0f);
        EXPECT_LT(goal.x, 650.0f);
        EXPECT_GE(goal.y, 450.0f);
        EXPECT_LT(goal.y, 550.0f);
    }
    // A radius below half a pixel has no room: no step, but the pause starts again.
    bram->Update(2000);
    EXPECT_FALSE(bram->IsWalking());
    EXPECT_EQ(bram->GetWanderTimer(), 2000);
    // A hidden villager keeps still.
    world->GetNPCManager()->UpdateVisibility(3000, 3000);
    // 5000 ms is longer than ghost's longest pause of 3000, so only being hidden can keep it from
    // walking.
    ghost->Update(5000);
    EXPECT_FALSE(ghost->IsWalking());
}

TEST_F(TNPCTest, QuestMovesUseTheirSpeedOnlyWhileWalking)
{
    OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    EXPECT_EQ(molly->GetMoveSpeed(), 100.0f);
    EXPECT_EQ(molly->GetActionFps(kActionWalk), 24.0f);
    molly->SetSpeedOverride(300.0f);
    // Without this a stroll could fall due during the updates below and send the villager to a
    // goal of its own.
    molly->SetFreeRoam(false);
    molly->WalkTo(TVec2(900, 500));
    EXPECT_EQ(molly->GetMoveSpeed(), 300.0f);
    molly->Update(100);
    const TVec2 moved(molly->GetPosition().x - 600.0f, molly->GetPosition().y - 500.0f);
    // The distance is measured along both axes, since the way over the grid need not be a straight
    // line in x. At the normal speed of 100 it would be only about 10 pixels.
    EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.y * moved.y), 30.0f, 3.0f)
        << "0.1 s at 300 pixels a second";
    EXPECT_EQ(molly->GetSpeedOverride(), 300.0f);
    // 300 pixels at 300 a second take about ten ticks of 100 ms; the limit of 20 only keeps a walk
    // that does not end from hanging the test.
    for (int i = 0; i < 20 && molly->IsWalking(); ++i)
        molly->Update(100);
    // Arriving does not drop the override by itself; it takes one more tick that finds the
    // villager standing. -1 stands for no override.
    molly->Update(16);
    EXPECT_EQ(molly->GetSpeedOverride(), -1.0f) << "dropped on the first tick standing";
}

TEST_F(TNPCTest, OnlyAMoveTouchesTheHitGrid)
{
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    THitGrid* grid = world->GetHitGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->Contains(molly));
    // A stroll would move the villager and put it back into the grid, which would spoil the check
    // that standing still leaves the grid alone.
    molly->SetFreeRoam(false);
    molly->ResetWanderTimer();
    // Taken out by hand, two ticks standing still leave it out.
    grid->Remove(molly);
    molly->Update(16);
    molly->Update(16);
    EXPECT_FALSE(grid->Contains(molly));
    // A step puts it back.
    molly->WalkTo(TVec2(700, 500));
    molly->Update(100);
    EXPECT_NE(molly->GetPosition(), TVec2(600, 500));
    EXPECT_TRUE(grid->Contains(molly));
    IClickable* found = nullptr;
    TRect rect;
    molly->GetScreenRect(rect);
    // The middle of the villager's own screen rectangle has to hit it, which shows that the grid
    // entry matches the place it moved to.
    grid->HitTest(TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), &found, nullptr);
    EXPECT_EQ(found, static_cast<IClickable*>(molly));
}

namespace
{
// The shipped content: the whole assets folder, the village level and its four villagers.
class SampleVillagersTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // The assets are copied before the game starts so that it finds them. Files the base
        // set-up may already have written are replaced, as the copy would otherwise fail on an
        // existing file.
        std::filesystem::copy(
            std::filesystem::path(TS50::testsupport::SourceDir()) / "assets", Path("assets"),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        StartGame();
        ScanAvatarArt();
        int units = 0;
        GetEconomy()->Load(units);
        TNPCLibrary::GetInstance()->Load(units);
    }
    void TearDown() override
    {
        // The world goes first, while the library, the economy and the model cache that its
        // villagers draw on still exist; the base fixture is taken down last.
        TWorld::Destroy();
        TNPCLibrary::Destroy();
        DestroyEconomy();
        TModelCache::Destroy();
        TWorldTest::TearDown();
    }
};
} // namespace

TEST_F(SampleVillagersTest, TheVillageHasFourVillagersWithPlatesMetersAndTwoConversationsEach)
{
    TWorld::Create("grass", "");
    int units = 0, calls = 0;
    // Loading runs in steps and answers true once it is done. The limit on calls turns a load that
    // does not finish into a failed check instead of an endless loop.
    while (!TWorld::Get()->Load(units) && ++calls < 10000)
    {
    }
    TNPCManager* npcs = TWorld::Get()->GetNPCManager();
    ASSERT_EQ(npcs->GetNPCs().size(), 4u) << Log();
    for (const auto& npc : npcs->GetNPCs())
    {
        const std::string name = npc->GetName().CStr();
        EXPECT_EQ(npc->GetTalk()->GetConversations().size(), 2u) << name;
        ASSERT_NE(npc->GetMeterText(), nullptr) << name;
        EXPECT_EQ(npc->GetMeterText()->GetText().CStr()[0] == '#', false) << name;
        EXPECT_FALSE(npc->GetRewardRolloverText().IsEmpty()) << name;
        EXPECT_NE(npc->GetMarker(TNPC::kMarkerQuest).bubble->GetTexture(), nullptr) << name;
        bool plate = false;
        TVtList<TSpritePtr>::Iterator it, end;
        npc->GetSprite()->GetChildren().Begin(it.Out());
        npc->GetSprite()->GetChildren().End(end.Out());
        // The name plate is recognised by its type: the children are held as plain sprites, and
        // one that casts to a text sprite is enough.
        for (; it != end; ++it)
            plate = plate || std::dynamic_pointer_cast<TTextSprite>(*it) != nullptr;
        EXPECT_TRUE(plate) << name;
        EXPECT_GT(npc->GetMoveSpeed(), 10.0f) << name;
    }
    EXPECT_EQ(Log().find("ERROR: NPC"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Illegal"), std::string::npos) << Log();
}

TEST_F(TNPCTest, AVillagerWithNewsWavesAtTheEndOfAnAnimationLoopByTheWaveChance)
{
    // The quest waits for a talk with molly, which gives her the quest marker; ghost gets none and
    // serves as the counterexample.
    WriteQuests({{"chat", "_TalkTo('molly'); coroutine.yield()"}});
    for (const char* chance : {"100", "0"})
    {
        // The chance is written before the level opens in each round, so that the villagers of
        // that round run with it.
        WriteAsset("config/global.xml",
                   std::string("<global><npcwavechance>") + chance + "</npcwavechance></global>");
        TWorld* world = OpenWith(Npc("molly", 600, 500) + Npc("ghost", 700, 500));
        world->GetNPCManager()->UpdateVisibility(300, 200);
        TNPC* molly = Villager("molly");
        TNPC* ghost = Villager("ghost");
        bool waved = false, ghostWaved = false;
        // At most 400 ticks of 50 ms, or 20 seconds, pass so that animation loops can end. With a
        // chance of 100 the loop stops at molly's first wave; with 0 it runs its full length.
        for (int i = 0; i < 400 && !waved; ++i)
        {
            world->GetNPCManager()->Update(50);
            waved = molly->IsPlayingAction(kActionWave);
            ghostWaved = ghostWaved || ghost->IsPlayingAction(kActionWave);
        }
        EXPECT_EQ(molly->GetShownMarker(), TNPC::kMarkerQuest);
        EXPECT_EQ(waved, std::string(chance) == "100") << chance;
        EXPECT_FALSE(ghostWaved) << "no marker, no wave";
    }
}
