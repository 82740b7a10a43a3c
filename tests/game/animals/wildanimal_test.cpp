// Tests of the coo's hit and the wild animals: misses, power, armour, befriending, the drain, clicks and
// wandering.
#include "animalworldtestsupport.h"

#include "quests/tutorialmanager.h"
#include "world/clickmarker.h"
#include "world/pathmover.h"

#include <gtest/gtest.h>

#include <set>

using namespace TS50;
using animaltest::CatRows;
using animaltest::LevelRow;

namespace
{
// Puts one pet beside one wild cat in a world opened from a workbook made for the test, so the
// numbers expected follow from the rows that test passes in. OpenWith has to run before the pet,
// the cat or Coos are used. The tests then drive the cat by hand, through coos, clicks and Update
// calls in milliseconds, and read the outcome from its stats, its state or the recorded script
// calls.
class WildAnimalTest : public animaltest::TAnimalWorldTest
{
protected:
    // The pet cooing at a fresh wild cat, both at charm level 0, with the cat's rows as given.
    void OpenWith(const std::vector<std::string>& level1, const TS50::testsupport::TSheetRows& globals = {})
    {
        // Set before OpenWorld, so that the world is opened with these rows.
        m_petsWorkbook = Workbook(globals, CatRows(level1));
        OpenWorld();
        m_pet = MakePet(0, TVec2(400, 600));
        // The cat stands 30 to the right of the pet; the tests click at this spot and measure
        // wandering from it.
        m_wild = MakeWild(3, TVec2(430, 600));
    }
    // The damage of each of n coos landed on the wild cat, its happiness put back to 0 before each.
    std::vector<int> Coos(int n, bool crit = false)
    {
        // Recorded here so that a test can look through Calls() once the coos have landed, as the
        // dodge test does.
        Record("OnWildAnimalHit");
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
        {
            // Without this the readings would be a running sum, and a few coos would fill the cat
            // and befriend it.
            m_wild->GetStats()->SetHappinessFraction(0.0f);
            m_wild->ReceiveCoo(m_pet, crit);
            out.push_back(m_wild->GetStats()->GetHappiness());
        }
        return out;
    }
    TPet* m_pet = nullptr;
    // Owned by the fixture and not by the world, so a test can destroy the cat at a moment of its
    // choosing.
    std::unique_ptr<TWildAnimal> m_wild;
};

TEST_F(WildAnimalTest, PowerIsRolledFromTheMinimumUpToButNotIncludingTheMaximum)
{
    // MaxHap 40 at the wild factor 0.5 gives the wild cat 20 points, more than any coo here.
    OpenWith(LevelRow("1", "40", "2", "5"));
    std::set<int> seen;
    // Were the three values equally likely, the chance that 300 rolls miss one of them would be
    // about 3 * (2/3)^300, so comparing with the exact set gives a steady result.
    for (int damage : Coos(300))
        seen.insert(damage);
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST_F(WildAnimalTest, EqualPowersAlwaysHitWithThatPowerLessTheArmourButNeverBelowZero)
{
    // Power 6 less armour 2.5 leaves 3.5, which is read as 3; 6 less 9 would be -3 and is held at
    // 0.
    const struct
    {
        const char* armor;
        int damage;
    } cases[] = {{"0", 6}, {"2.5", 3}, {"9", 0}};
    for (const auto& c : cases)
    {
        OpenWith(LevelRow("1", "40", "6", "6", c.armor));
        for (int damage : Coos(20))
            EXPECT_EQ(damage, c.damage) << "armour " << c.armor;
        // Frees this round's cat before the next OpenWith opens another world; left alone it would
        // live on until MakeWild's result replaced it.
        m_wild.reset();
    }
}

TEST_F(WildAnimalTest, ADodgeOfAHundredPercentMissesEveryCoo)
{
    // The last cell is the dodge chance as a fraction, so "1" stands for a hundred percent; the
    // "0" before it is the armour.
    OpenWith(LevelRow("1", "40", "6", "6", "0", "1"));
    for (int damage : Coos(20))
        EXPECT_EQ(damage, 0);
    // A miss is reported to the script too, with the cat's id 3 and its position in front.
    EXPECT_NE(Calls().find("OnWildAnimalHit(3,430,600,0,0,1)"), std::string::npos) << Calls();
}

TEST_F(WildAnimalTest, ACooToTheMaximumBefriendsAtOnceAndOneBelowDrainsAway)
{
    // MaxHap 40 (20 for the wild cat) and power 19; the drain takes the row's 40 points in 4 seconds.
    OpenWith(LevelRow("1", "40", "19", "19", "0", "0", "4"));
    Record("OnWildAnimalBefriended");
    m_wild->ReceiveCoo(m_pet, false);
    EXPECT_EQ(m_wild->GetStats()->GetHappiness(), 19);
    EXPECT_FALSE(m_wild->IsBefriended());
    // 40 points in 4 seconds are 10 a second, so 19 falls to 9. The drain is reckoned from the
    // row's 40, not from the wild cat's halved 20.
    m_wild->Update(1000);
    EXPECT_EQ(m_wild->GetStats()->GetHappiness(), 9) << "ten points a second";
    m_wild->Update(1000);
    // Just 9 points were left for a drain of 10, so the value stops at 0.
    EXPECT_EQ(m_wild->GetStats()->GetHappiness(), 0);

    // 0.05 of 20 is 1 point; with the coo's 19 that makes exactly the maximum of 20.
    m_wild->GetStats()->SetHappinessFraction(0.05f);
    const int charmXp = m_pet->GetStats()->GetCharmXp();
    m_wild->ReceiveCoo(m_pet, false);
    EXPECT_TRUE(m_wild->IsBefriended());
    EXPECT_EQ(m_wild->GetState(), TWildAnimal::kBefriended);
    EXPECT_NE(Calls().find("OnWildAnimalBefriended(3,430,600)"), std::string::npos) << Calls();
    EXPECT_GT(m_pet->GetStats()->GetCharmXp(), charmXp);
    // HitTest returns bit flags: a cat still to be charmed gives 5, which is 4 + 1, and here the 1
    // must be gone.
    EXPECT_EQ(m_wild->HitTest(TPoint(430, 600)) & 1, 0) << "rollover only";
    // Coos at a befriended animal change nothing.
    const int happiness = m_wild->GetStats()->GetHappiness();
    // OnHit is called directly, which leaves out ReceiveCoo and its roll.
    m_wild->OnHit(5, false, false);
    EXPECT_EQ(m_wild->GetStats()->GetHappiness(), happiness);
}

TEST_F(WildAnimalTest, AClickStopsThePlayerAndSendsThePetAndATooToughAnimalPostsItsWarning)
{
    OpenWith(LevelRow("1"));
    TWorld* world = TWorld::Get();
    EXPECT_EQ(m_wild->HitTest(TPoint(430, 600)), 5);
    // The player has to be walking first, or the check after the click would prove nothing.
    world->GetPlayer()->WalkTo(TVec2(1000, 600));
    m_wild->OnClick(TPoint(430, 600));
    EXPECT_FALSE(world->GetPlayer()->IsWalking());
    EXPECT_EQ(m_pet->GetTarget(), m_wild.get());
    EXPECT_TRUE(m_wild->IsTargetMarkerShown());
    EXPECT_TRUE(world->GetTutorialManager()->GetPendingEvent().IsEmpty());

    TRolloverInfo info;
    m_wild->GetRollover(info);
    EXPECT_EQ(info.kind, 2);
    // Two charm levels above the pet is exactly the warning gap.
    std::unique_ptr<TWildAnimal> tough = MakeWild(4, TVec2(500, 600), 2);
    // The same info is filled again, so kind has to change from 2 to 1 for the tougher cat.
    tough->GetRollover(info);
    EXPECT_EQ(info.kind, 1);
    tough->OnClick(TPoint(500, 600));
    EXPECT_EQ(world->GetTutorialManager()->GetPendingEvent(), TSharedString("animaltootough"));
    EXPECT_EQ(m_pet->GetTarget(), tough.get()) << "the click still stands";
    // The marker belongs to the pet's present target, so the first cat loses it once the second is
    // clicked.
    EXPECT_FALSE(m_wild->IsTargetMarkerShown());
    // The pet holds a plain pointer to its target; an animal that is destroyed has to clear it, or
    // the pet would be left with a dangling one.
    tough.reset();
    EXPECT_EQ(m_pet->GetTarget(), nullptr);
}

TEST_F(WildAnimalTest, AnAnimalWandersAboutItsHomeOnlyWhenNothingCharmsItAndAQuestAnimalNever)
{
    OpenWith(LevelRow("1"));
    m_wild->GetStats()->SetHappinessFraction(0.0f);
    // Counts one coo on its way to the cat. The call with -1 below balances it, and until then the
    // cat must not stroll.
    m_wild->AddIncoming(1);
    for (int i = 0; i < 100; ++i)
        m_wild->Update(100);
    EXPECT_EQ(m_wild->GetPosition(), TVec2(430, 600)) << "a coo in flight holds it";
    m_wild->AddIncoming(-1);
    bool moved = false;
    // Stops at the first movement, so the destination checked below is that of the stroll just
    // begun; 200 ticks allow 20 seconds for it.
    for (int i = 0; i < 200 && !moved; ++i)
    {
        m_wild->Update(100);
        moved = m_wild->IsMoving();
    }
    EXPECT_TRUE(moved);
    // Home is (430, 600), so x may lie from 380 to 480 and y from 550 to 650.
    EXPECT_LE(std::abs(m_wild->GetDestination().x - 430.0f), 50.0f);
    EXPECT_LE(std::abs(m_wild->GetDestination().y - 600.0f), 50.0f);

    m_wild->SetWanders(false);
    // The cat may be in mid-stroll here. Between them, this call and SetWanders have to end that
    // walk too, since the cat is expected on this spot 20 seconds later.
    m_wild->SetPosition(TVec2(430, 600));
    for (int i = 0; i < 200; ++i)
        m_wild->Update(100);
    EXPECT_EQ(m_wild->GetPosition(), TVec2(430, 600));
}

TEST_F(WildAnimalTest, AWanderRangeBelowOnePixelKeepsTheAnimalOnItsSpot)
{
    // The third argument of CatRows overrides a single setting, here the wander range. OpenWith
    // has no way to pass it, so the world is set up by hand.
    m_petsWorkbook = Workbook({}, CatRows(LevelRow("1"), LevelRow("2", "60"), {{"wanderrange", "0"}}));
    OpenWorld();
    MakePet(0, TVec2(400, 600));
    std::unique_ptr<TWildAnimal> wild = MakeWild(1, TVec2(600, 600));
    for (int i = 0; i < 200; ++i)
        wild->Update(100);
    EXPECT_EQ(wild->GetPosition(), TVec2(600, 600));
    EXPECT_FALSE(wild->IsMoving());
}
} // namespace
