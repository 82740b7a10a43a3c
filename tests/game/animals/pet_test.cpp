// Tests of the pet: following the player, its band and the scripts told of it, digging, tiring, cooing and
// its globals.
#include "animalworldtestsupport.h"

#include "animals/cooprojectile.h"
#include "common/gameutils.h"
#include "core/gamestate/gamestate.h"
#include "shell/playerstats.h"
#include "world/clickmarker.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/model/animatedmodelsprite.h"
#include "world/pathmover.h"
#include "world/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace TS50;

namespace
{
namespace ts = TS50::testsupport;

// The fixture stands on the shared animal world support, which supplies the world, the pets, the
// wild animals and the record of script calls. It sits in an unnamed namespace, yet the tests
// after that namespace closes can still use it because they are in the same source file.
class PetTest : public animaltest::TAnimalWorldTest
{
protected:
    // Reads the value from the global game state and not from the pet, so a test sees what the pet
    // has published.
    int State(const char* key) { return TGameState::Get()->GetState(key).ToInt(); }
};

// Distance decides whether the pet walks, and the side it stands on decides where to. Each case
// moves the pet and calls FollowPlayer again, so the destination is worked out afresh from the new
// position.
TEST_F(PetTest, FollowsOnlyBeyondOneHundredPixelsToTheSidePointBesideThePlayer)
{
    TWorld* world = OpenWorld();
    TPlayer* player = world->GetPlayer();
    player->SetPosition(TVec2(800, 600));
    TPet* pet = MakePet(0, TVec2(900, 600));
    pet->FollowPlayer(false);
    EXPECT_FALSE(pet->IsMoving()) << "100 away is close enough";

    // One pixel more than the 100 allowed, which pins the limit as inclusive: 100 stays, 101
    // walks.
    pet->SetPosition(TVec2(901, 600));
    pet->FollowPlayer(false);
    EXPECT_TRUE(pet->IsMoving());
    // Right of the player and not below him: 64 across and 40 up.
    EXPECT_EQ(pet->GetDestination(), TVec2(864, 560));

    // Left of the player and below him both signs turn round: 800 - 64 = 736 and 600 + 40 = 640.
    // The pet is about 180 away, so it has to walk.
    pet->SetPosition(TVec2(650, 700));
    pet->FollowPlayer(false);
    EXPECT_EQ(pet->GetDestination(), TVec2(736, 640));

    // The teleport puts the pet on a free tile beside the player and cancels what it did.
    pet->FollowPlayer(true);
    // Which free tile is taken depends on the world, so only the distance is checked, not an exact
    // spot.
    EXPECT_LE(TVec2(pet->GetPosition().x - 800, pet->GetPosition().y - 600).Length(), 80.0f);
    EXPECT_EQ(pet->GetActivity(), TPet::kActivityFree);
}

// The happiness fraction is set directly on the record, but the pet notices a new band only in
// Update, so each change is followed by one before anything is checked.
TEST_F(PetTest, ABandChangeSetsTheGameStateAndTellsTheScriptsOnce)
{
    OpenWorld();
    Record("OnPetStateChange");
    TPet* pet = MakePet();
    TAnimalStats* record = pet->GetStats();
    // The first update reports the starting band 0 although nothing has changed yet. The record is
    // cleared afterwards so that the next check holds only the new call.
    pet->Update(10);
    EXPECT_EQ(Calls(), "OnPetStateChange(400,600,0)\n");
    EXPECT_EQ(State("PetYellowTime"), 0);
    ClearCalls();

    // A fraction of 0.6 falls in band 1. The second update has the same band and must add no call,
    // which the exact comparison of the record proves.
    record->SetHappinessFraction(0.6f);
    pet->Update(10);
    pet->Update(10);
    EXPECT_EQ(Calls(), "OnPetStateChange(400,600,1)\n");
    EXPECT_EQ(State("PetYellowTime"), 1);
    EXPECT_EQ(State("PetRedTime"), 0);
    EXPECT_EQ(pet->GetWalkAnim(), TAnimal::kAnimUnhappyWalk);
    EXPECT_EQ(pet->GetIdleAnim(), TAnimal::kAnimUnhappyIdle);

    // The two states exclude each other: going down to band 2 has to clear the yellow one as well
    // as set the red one.
    record->SetHappinessFraction(0.4f);
    pet->Update(10);
    EXPECT_EQ(State("PetYellowTime"), 0);
    EXPECT_EQ(State("PetRedTime"), 1);

    // Full happiness goes from band 2 straight to band 0, skipping band 1, and must clear both
    // states and restore the normal idle animation.
    record->SetHappinessFraction(1.0f);
    ClearCalls();
    pet->Update(10);
    EXPECT_EQ(Calls(), "OnPetStateChange(400,600,0)\n");
    EXPECT_EQ(State("PetYellowTime"), 0);
    EXPECT_EQ(State("PetRedTime"), 0);
    EXPECT_EQ(pet->GetIdleAnim(), TAnimal::kAnimIdle1);
}

// Time passes in steps of 100 ms throughout, so the timers can be checked by counting frames: 50
// frames for the 5 s of walking and 20 for the 2 s of rest.
TEST_F(PetTest, TirednessCountsOnlyWhileWalkingAndARestEndsItsTime)
{
    TWorld* world = OpenWorld();
    Record("OnPetStartRest");
    Record("OnPetEndRest");
    // The player is 50 away, within the 100 at which the pet stays put, so the ten seconds of
    // updates below are all spent standing.
    world->GetPlayer()->SetPosition(TVec2(400, 600));
    TPet* pet = MakePet(0, TVec2(450, 600));
    for (int i = 0; i < 100; ++i)
        pet->Update(100);
    EXPECT_EQ(pet->GetTiredTimer(), 0) << "standing never starts the tired time";

    // A long walk: the first walking frame sets the 5 s interval, the frames after count it down.
    world->GetPlayer()->SetPosition(TVec2(2400, 600));
    int frames = 0;
    // The condition tests the rest before it counts, so frames ends as the number of updates made.
    // The limit of 200 keeps a pet that does not tire from hanging the test; the assertion after
    // the loop then fails.
    while (!pet->IsResting() && ++frames < 200)
    {
        pet->Update(100);
        // Keeping the player 400 ahead of the pet stops it from arriving, as a pause would break
        // the count of walking frames.
        world->GetPlayer()->SetPosition(TVec2(pet->GetPosition().x + 400, 600));
    }
    ASSERT_TRUE(pet->IsResting());
    // The frame that starts the walk, the one that sets the interval and fifty more.
    EXPECT_EQ(frames, 52);
    // Only the name and the bracket are compared, because the arguments that follow depend on how
    // far the pet has walked.
    EXPECT_EQ(Calls().substr(0, 15), "OnPetStartRest(");
    EXPECT_EQ(pet->GetRestTimer(), 2000);
    ClearCalls();
    const TVec2 resting = pet->GetPosition();
    for (int i = 0; i < 20; ++i)
        pet->Update(100);
    // Twenty steps of 100 ms use up the 2000 ms exactly. The position is still the same after the
    // last one, so the frame that ends the rest does not yet move the pet, even with the player
    // far away.
    EXPECT_EQ(pet->GetPosition(), resting);
    EXPECT_FALSE(pet->IsResting());
    EXPECT_EQ(Calls().substr(0, 13), "OnPetEndRest(");
}

TEST_F(PetTest, DigLootComesOutBetweenTheTwoSharesOfTheDigAndTheRestAtTheEnd)
{
    WriteAsset("levels/test/lumps.xml",
               ts::WorkbookXml({{"lumps", {{"Label", "Level", "Picture"}, {"small", "1", "mound1"}}}}));
    SetLayout("<lumps><maxlumps>1</maxlumps><starton>1</starton></lumps>", "",
              "<lumps><lump><minlevel>1</minlevel><maxlevel>1</maxlevel><x>500</x><y>700</y></lump></lumps>");
    // The shares are written before the game starts, so that they are in place when the world and
    // the dig need them.
    WriteAsset("config/global.xml", "<global><diglootmintimepercent>0</diglootmintimepercent>"
                                    "<diglootmaxtimepercent>1</diglootmaxtimepercent></global>");
    StartGame();
    SetPref("lumps_enabled", 1);
    TWorld* world = OpenWorld();
    // This has to be an assertion that stops the test, since front() on an empty list is
    // undefined.
    ASSERT_EQ(world->GetLumpManager()->GetActive().size(), 1u);
    TLump* lump = world->GetLumpManager()->GetActive().front().get();
    Record("OnDigDone");
    TPet* pet = MakePet(0, TVec2(480, 700));
    // The counter and the live loot are read before the dig, so the checks can compare growth and
    // do not depend on what was there at the start.
    const int stat = Pref(GetPlayerStatName(13), 0);
    const size_t before = world->GetLiveLoot().size();
    pet->StartDig(lump);
    ASSERT_EQ(pet->GetActivity(), TPet::kActivityDig);
    ASSERT_EQ(pet->GetDigLootCount(), 2);
    ASSERT_GT(pet->GetDigDuration(), 200);
    EXPECT_TRUE(pet->IsPlayingAnim(TAnimal::kAnimDig));
    // The loop stops with at most 100 ms left, so that the single update after it is the one that
    // finishes the dig and both pieces of loot can be pinned to that frame.
    while (pet->GetActivityTimer() > 100)
    {
        pet->Update(100);
        EXPECT_EQ(world->GetLiveLoot().size(), before) << "nothing before the dig's end";
    }
    pet->Update(100);
    EXPECT_EQ(world->GetLiveLoot().size(), before + 2);
    EXPECT_EQ(pet->GetActivity(), TPet::kActivityFree);
    // The place reported is the lump's, 500 across, and not the pet's, which stands at 480.
    EXPECT_EQ(Calls(), "OnDigDone(500,700,1,5)\n");
    EXPECT_EQ(Pref(GetPlayerStatName(13), 0), stat + 1);
    EXPECT_TRUE(lump->IsInactive());
    EXPECT_GT(pet->GetStats()->GetDigXp(), 0);
}

TEST_F(PetTest, ACooWithoutHappinessCostsNothingAndOnlyCounts)
{
    TWorld* world = OpenWorld();
    Record("OnPetAttackFail");
    TPet* pet = MakePet(0, TVec2(400, 600));
    // The test owns the wild animal and the pet is handed a bare pointer, so the animal has to
    // outlive the updates that use it as a target.
    std::unique_ptr<TWildAnimal> wild = MakeWild(7, TVec2(420, 600));
    pet->GetStats()->SetHappinessFraction(0.0f);
    pet->SetTarget(wild.get());
    EXPECT_TRUE(wild->IsTargetMarkerShown());
    EXPECT_EQ(pet->GetApproachId(), 7);
    pet->Update(10);
    EXPECT_EQ(Calls(), "OnPetAttackFail(400,600)\n");
    // The failed attempt leaves happiness at 0 and does not take it below.
    EXPECT_EQ(pet->GetStats()->GetHappiness(), 0);
    EXPECT_TRUE(world->GetZoo()->GetCoos().empty());
    // The world's last click was not the animal, so the pet lets it go after the attempt.
    EXPECT_EQ(pet->GetTarget(), nullptr);
    EXPECT_FALSE(wild->IsTargetMarkerShown());
}

TEST_F(PetTest, ACooInRangeLaunchesAProjectileAndPaysItsCost)
{
    TWorld* world = OpenWorld();
    Record("OnPetAttack");
    TPet* pet = MakePet(0, TVec2(400, 600));
    std::unique_ptr<TWildAnimal> wild = MakeWild(7, TVec2(430, 600));
    // Read before the attack, because the cost is checked as a difference: one coo takes 4.
    const int happiness = pet->GetStats()->GetHappiness();
    pet->SetTarget(wild.get());
    pet->Update(10);
    ASSERT_EQ(world->GetZoo()->GetCoos().size(), 1u);
    // The count is raised while the coo is in flight and must be back at 0 once it has landed.
    EXPECT_EQ(wild->GetIncomingCount(), 1);
    EXPECT_EQ(pet->GetStats()->GetHappiness(), happiness - 4);
    EXPECT_EQ(pet->GetCooCooldown(), 1000);
    // The leading arguments are left out of the search and only the tail is matched; the whole
    // record is printed if it is missing.
    EXPECT_NE(Calls().find(",cat,cat,4,0)"), std::string::npos) << Calls();
    // 30 pixels at 100 a second: the coo lands within a third of a second and charms by the power 5.
    world->GetZoo()->Enable();
    // Four steps make 400 ms, which covers the 300 ms of flight with a frame to spare.
    for (int i = 0; i < 4; ++i)
        world->GetZoo()->Update(100);
    EXPECT_TRUE(world->GetZoo()->GetCoos().empty());
    EXPECT_EQ(wild->GetIncomingCount(), 0);
    EXPECT_EQ(wild->GetStats()->GetHappiness(), 5);
}

TEST_F(PetTest, TheGlobalsReadThePetBuiltLastAndAnswerNothingOnceItIsGone)
{
    TWorld* world = OpenWorld();
    MakePet();
    // Joining with .. raises an error in Lua when one side is nil, so the script succeeding shows
    // that both collar calls returned strings, even for the index -1.
    ASSERT_TRUE(Lua("gSpecies = GetPetSpecies() gCollar = GetPetCollar( -1 ) .. '|' .. GetPetCollar( 0 )"));
    EXPECT_EQ(Global("gSpecies"), "cat");
    EXPECT_EQ(Global("gCollar"), "|");
    ASSERT_TRUE(Lua("PlayPetAnimation( 2, -1 )"));
    EXPECT_TRUE(world->GetPlayer()->GetPet()->IsPlayingAnim(TAnimal::kAnimHappy));
    // Puts the pet in band 1 first, so that removing it has a state to reset.
    world->GetPlayer()->GetPet()->GetStats()->SetHappinessFraction(0.6f);
    world->GetPlayer()->GetPet()->Update(10);
    ASSERT_EQ(TGameState::Get()->GetState("PetYellowTime").ToInt(), 1);
    // Creating a pet from null removes the present one, and the state it had set goes back to 0
    // with it.
    world->GetPlayer()->CreatePet(nullptr);
    EXPECT_EQ(TGameState::Get()->GetState("PetYellowTime").ToInt(), 0);
    // The nil is turned into text so that it can be read back like any other global.
    ASSERT_TRUE(Lua("gSpecies = tostring( GetPetSpecies() )"));
    EXPECT_EQ(Global("gSpecies"), "nil");
}
// Up a tree the pet's model hangs from the trunk and its position counts from the tree's foot; the mouse
// still finds it where it is drawn, and the grid lists it there.
TEST_F(PetTest, AClimbingPetIsFoundWhereItIsDrawnNotAtItsSpotCountedFromTheTree)
{
    m_petsWorkbook =
        Workbook({}, animaltest::CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2", "60"),
                                         {{"climbspeed", "60"}}));
    SetLayout("", "<trees><tree><type>appletree</type><x>600</x><y>500</y></tree></trees>");
    TWorld* world = OpenWorld();
    ASSERT_EQ(world->GetForest()->GetTrees().size(), 1u);
    TTree* tree = world->GetForest()->GetTrees()[0].get();
    TPet* pet = MakePet(0, TVec2(600, 540));
    // An empty rectangle would make the hit tests below meaningless, so its size is checked first.
    ASSERT_GT(pet->GetHitRect().Width(), 0);
    ASSERT_GT(pet->GetHitRect().Height(), 0);
    pet->StartClimb(tree);
    // While climbing, y counts up the trunk as negative numbers. Waiting for less than -60 makes
    // sure the relative spot and the drawn one lie far apart: at -60 the pet is drawn at 500 - 60
    // = 440.
    for (int i = 0; i < 500 && !(pet->GetClimbPhase() == 1 && pet->GetPosition().y < -60.0f); ++i)
        pet->Update(20);
    ASSERT_EQ(pet->GetClimbPhase(), 1);
    ASSERT_EQ(pet->GetSprite()->GetParent(), tree->GetSprite().get());
    const TVec2 relative = pet->GetPosition();
    const TVec2 drawn = pet->GetDrawnPosition();
    EXPECT_EQ(drawn, TVec2(600.0f + relative.x, 500.0f + relative.y));

    TRect expected = pet->GetHitRect();
    // The hit rectangle is relative to the pet. The casts cut off the fraction, so the expected
    // rectangle has to be rounded in this same way to match exactly.
    expected.Offset(static_cast<int>(drawn.x), static_cast<int>(drawn.y));
    TRect rect;
    pet->GetScreenRect(rect);
    EXPECT_EQ(rect, expected);

    THitGrid* grid = world->GetHitGrid();
    const TPoint centre((expected.left + expected.right) / 2, (expected.top + expected.bottom) / 2);
    IClickable* found = nullptr;
    // The result is a set of bits and only this one is tested; others may be set too.
    EXPECT_EQ(grid->HitTest(centre, &found, nullptr) & 4, 4);
    EXPECT_EQ(found, pet);
    const std::vector<IClickable*> there = grid->GetCell(centre.x / 200, centre.y / 200);
    // Exactly one entry: climbing must neither drop the pet from the cell nor list it twice. A
    // cell is 200 pixels wide and high.
    EXPECT_EQ(std::count(there.begin(), there.end(), pet), 1);

    // The tree-relative spot lies off the level's top-left corner: nothing of the pet is there.
    TRect stale = pet->GetHitRect();
    stale.Offset(static_cast<int>(relative.x), static_cast<int>(relative.y));
    const TPoint off((stale.left + stale.right) / 2, (stale.top + stale.bottom) / 2);
    EXPECT_EQ(pet->HitTest(off), 0);
    // Cleared so that the pet found by the earlier test cannot pass for the result of this one.
    found = nullptr;
    grid->HitTest(off, &found, nullptr);
    EXPECT_NE(found, pet);
    // Integer division cuts towards zero, so a spot like -60 / 200 gives cell 0. A pet listed by
    // its relative position would turn up in this corner cell.
    const std::vector<IClickable*> corner = grid->GetCell(0, 0);
    EXPECT_EQ(std::count(corner.begin(), corner.end(), pet), 0);

    TRolloverInfo info;
    pet->GetRollover(info);
    EXPECT_EQ(info.anchor.x, drawn.x) << "the bubble stands over the drawn pet";
    // Its meter goes up with it; its shadow stays on the ground at the tree's foot.
    const TVec3& meter = pet->GetMeterBase()->GetDrawParams().transform[2];
    EXPECT_EQ(meter.x, drawn.x);
    EXPECT_GE(meter.y, drawn.y);
    EXPECT_LT(meter.y, drawn.y + 50.0f);
    const TVec3& shadow = pet->GetShadow()->GetDrawParams().transform[2];
    EXPECT_EQ(TVec2(shadow.x, shadow.y), TVec2(600.0f, 500.0f));

    // Down again, the position is the world's once more and so is the rectangle.
    for (int i = 0; i < 2000 && pet->GetActivity() == TPet::kActivityClimb; ++i)
        pet->Update(20);
    ASSERT_EQ(pet->GetActivity(), TPet::kActivityFree);
    EXPECT_EQ(pet->GetDrawnPosition(), pet->GetPosition());
    pet->GetScreenRect(rect);
    expected = pet->GetHitRect();
    expected.Offset(static_cast<int>(pet->GetPosition().x), static_cast<int>(pet->GetPosition().y));
    EXPECT_EQ(rect, expected);
}

// A teleport calls the climb off: the pet comes down from the trunk into the world beside the player, and
// the tree it shook stands still.
TEST_F(PetTest, ATeleportUpATreeBringsThePetDownIntoTheWorldAndStopsTheShaking)
{
    m_petsWorkbook =
        Workbook({}, animaltest::CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2", "60"),
                                         {{"climbspeed", "200"}}));
    SetLayout("", "<trees><tree><type>appletree</type><x>600</x><y>500</y></tree></trees>");
    TWorld* world = OpenWorld();
    ASSERT_EQ(world->GetForest()->GetTrees().size(), 1u);
    TTree* tree = world->GetForest()->GetTrees()[0].get();
    TPet* pet = MakePet(0, TVec2(600, 540));
    pet->StartClimb(tree);
    // Phase 2 is the one in which the tree shakes, so the teleport interrupts the climb at its
    // busiest point.
    for (int i = 0; i < 500 && pet->GetClimbPhase() != 2; ++i)
        pet->Update(20);
    ASSERT_EQ(pet->GetClimbPhase(), 2);
    ASSERT_TRUE(tree->IsShaking());
    ASSERT_EQ(pet->GetSprite()->GetParent(), tree->GetSprite().get());

    world->GetPlayer()->SetPosition(TVec2(800, 600));
    pet->FollowPlayer(true);
    EXPECT_EQ(pet->GetActivity(), TPet::kActivityFree);
    EXPECT_FALSE(tree->IsShaking());
    // The sprite must have changed parents and not merely lost one: a parent exists, and it is no
    // longer the tree.
    ASSERT_NE(pet->GetSprite()->GetParent(), nullptr);
    EXPECT_NE(pet->GetSprite()->GetParent(), tree->GetSprite().get());
    EXPECT_FALSE(pet->GetSprite()->GetModel()->IsHeld());
    EXPECT_EQ(pet->GetDrawnPosition(), pet->GetPosition());
    EXPECT_LE(TVec2(pet->GetPosition().x - 800, pet->GetPosition().y - 600).Length(), 80.0f);
    const TVec3& drawn = pet->GetSprite()->GetDrawParams().transform[2];
    EXPECT_EQ(TVec2(drawn.x, drawn.y), pet->GetPosition()) << "drawn in the world, beside the player";
}

} // namespace

TEST_F(PetTest, TheSocialPhotoLeavesThePetPlayingWhatItPlayed)
{
    OpenWorld();
    TPet* pet = MakePet(0);
    pet->PlayAnim(TAnimal::kAnimDig, 2);
    TModelInstance* model = pet->GetSprite()->GetModel();
    // Moves the animation off its start, so that one restarted by the photo would show a different
    // time.
    model->AdvanceAnimation(0.12f);
    const TSharedString playing = model->GetAnimationName();
    const float time = model->GetTime();
    ASSERT_EQ(playing, pet->GetAnimName(TAnimal::kAnimDig));
    TWorld::Get()->GetPlayer()->CreateSocialPhoto();
    EXPECT_EQ(model->GetAnimationName(), playing) << "the dig goes on after the photo";
    EXPECT_FLOAT_EQ(model->GetTime(), time);
    EXPECT_EQ(pet->GetAnimRepeats(), 2);
}

TEST_F(PetTest, AnIdlePlayerWalksUpToWhatHisPetHuntsAndFacesItOnceInRange)
{
    TWorld* world = OpenWorld();
    TPlayer* player = world->GetPlayer();
    player->SetPosition(TVec2(800, 600));
    TPet* pet = MakePet(0, TVec2(800, 640));
    std::unique_ptr<TWildAnimal> wild = MakeWild(7, TVec2(1400, 600));
    pet->SetTarget(wild.get());
    player->Update(10, world->GetClickMarker());
    ASSERT_EQ(pet->GetTarget(), wild.get());
    EXPECT_TRUE(player->IsWalking());
    const float tile = static_cast<float>(world->GetTileEngine()->GetTileWidth());
    const float range = static_cast<float>(pet->GetFightRange()) + tile;
    const TVec2 goal = player->GetGoalPosition();
    // The goal lies on the straight line between the two, short of the animal by the pet's fight
    // range plus one tile. Both stand at y 600, so only x changes.
    EXPECT_NEAR(goal.x, 1400.0f - range, 1.0f);
    EXPECT_NEAR(goal.y, 600.0f, 1.0f);

    // Within reach he stays where he is and only turns toward it, below him.
    player->Stop();
    // Now the animal is 100 right and 100 down, about 141 away. The expected heading comes from
    // that offset divided by its length, the square root of 20000.
    player->SetPosition(TVec2(1300, 500));
    player->Update(10, world->GetClickMarker());
    ASSERT_EQ(pet->GetTarget(), wild.get());
    EXPECT_FALSE(player->IsWalking());
    EXPECT_FLOAT_EQ(player->GetTargetFacing(),
                    GetHeadingAngle(TVec2(100, 100) * (1.0f / std::sqrt(20000.0f))));
}
