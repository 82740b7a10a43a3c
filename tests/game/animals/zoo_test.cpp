// Tests of the zoo: spawn settings, types and points, spawning and its errors, despawning out of view, quest
// animals and coos.
#include "animalworldtestsupport.h"

#include "animals/cooprojectile.h"
#include "common/usersettings.h"

#include <gtest/gtest.h>

#include <set>

using namespace TS50;
using animaltest::CatRows;
using animaltest::LevelRow;

namespace
{
// Writes the spawn points of a layout, one for each type given, 100 apart along y 600: three types
// stand at x 400, 500 and 600. The same level range goes to each point, as text, so a test can
// pass limits in the wrong order as well.
std::string Points(const std::vector<std::string>& types, const std::string& minLevel = "0",
                   const std::string& maxLevel = "0")
{
    std::string text = "<pets>";
    for (size_t i = 0; i < types.size(); ++i)
        text += "<pet><x>" + std::to_string(400 + 100 * i) + "</x><y>600</y><type>" + types[i] +
                "</type><minlevel>" + minLevel + "</minlevel><maxlevel>" + maxLevel + "</maxlevel></pet>";
    // The extra element is no <pet> and must not count as a point: three types give three points,
    // two taken and one free in the first test.
    return text + "<other/></pets>";
}

// Opens a world whose zoo comes from a small layout and a sheet of spawn types. OpenZoo may be
// called again within a test; the game is started once and the world is opened anew, so callers
// take the new zoo pointer each time.
class ZooTest : public animaltest::TAnimalWorldTest
{
protected:
    void SetUp() override
    {
        TAnimalWorldTest::SetUp();
        // "field" has one proper species cell and one without a dash, "ghosts" names a species the
        // pets workbook lacks, and "empty" is left with no species at all.
        WriteSpawnTypes(
            {{"Type", "A", "B"}, {"field", "cat-1", "note"}, {"ghosts", "phantom-2"}, {"empty", "x"}});
    }
    void WriteSpawnTypes(const TS50::testsupport::TSheetRows& rows)
    {
        WriteAsset("levels/test/petspawns.xml", TS50::testsupport::WorkbookXml({{"spawns", rows}}));
    }
    TZoo* OpenZoo(int maxSpawns, int spawnTime, const std::string& points, bool enabled = true)
    {
        SetLayout("<animals><maxspawns>" + std::to_string(maxSpawns) + "</maxspawns><spawntime>" +
                      std::to_string(spawnTime) + "</spawntime></animals>",
                  "", points);
        if (!m_app)
            StartGame();
        // The preference is set once the game runs but before the world opens, because the zoo
        // fills itself while loading and looks at the switch then.
        SetPref("zoo_enabled", enabled ? 1 : 0);
        return OpenWorld()->GetZoo();
    }
};

TEST_F(ZooTest, FillsUpToTheMostAtLoadAndSpawnsTheNextOnlyWhenOneLeavesOutOfView)
{
    TZoo* zoo = OpenZoo(2, 5, Points({"field", "field", "field"}));
    EXPECT_EQ(zoo->GetMaxSpawns(), 2);
    // The layout gives seconds and the zoo keeps milliseconds.
    EXPECT_EQ(zoo->GetSpawnInterval(), 5000);
    ASSERT_EQ(zoo->GetActiveSpawns().size(), 2u);
    EXPECT_EQ(zoo->GetFreePoints().size(), 1u);
    EXPECT_EQ(zoo->GetNextId(), 3) << "ids 1 and 2 given";
    TWildAnimal* first = zoo->GetActiveSpawns()[0]->animal.get();
    // Copied now, because the animal is gone by the time its id is looked up again.
    const int firstId = first->GetId();
    EXPECT_EQ(zoo->FindSpawned(first->GetId()), first);
    EXPECT_TRUE(first->GetStats()->IsWild());

    // Befriended, it leaves "befriended_lifetime" (3 s) later, but only once the view no longer shows it.
    first->GetStats()->SetHappinessFraction(1.0f);
    first->Befriend();
    // 3100 ms is past the lifetime of 3000, so being in view is the one thing that still keeps the
    // animal.
    zoo->Update(3100);
    EXPECT_EQ(zoo->GetActiveSpawns().size(), 2u) << "still in view";
    // A view this far from the points at x 400 to 600 shows none of the animals.
    zoo->CullAnimals(TVec2(3000, 3000));
    // The lifetime has already run out, so a tick of 10 ms is enough.
    zoo->Update(10);
    EXPECT_EQ(zoo->GetActiveSpawns().size(), 1u);
    // The point that was never taken and the one just given back.
    EXPECT_EQ(zoo->GetFreePoints().size(), 2u);
    EXPECT_EQ(zoo->FindSpawned(firstId), nullptr);
    // The free point waits out the spawn interval; the new animal takes the next id.
    zoo->Update(4000);
    EXPECT_EQ(zoo->GetActiveSpawns().size(), 1u);
    // 4000 ms fell short of the interval of 5000; these 1000 complete it.
    zoo->Update(1000);
    ASSERT_EQ(zoo->GetActiveSpawns().size(), 2u);
    // New spawns go to the end of the list, so the newcomer stands behind the animal that stayed.
    EXPECT_EQ(zoo->GetActiveSpawns()[1]->animal->GetId(), 3);
}

TEST_F(ZooTest, ASpawnTimeOfZeroSpawnsInEveryTickWhileRoomIsLeft)
{
    TZoo* zoo = OpenZoo(3, 0, Points({"field", "field", "field"}), false);
    EXPECT_TRUE(zoo->GetActiveSpawns().empty()) << "disabled at load";
    zoo->Update(10);
    EXPECT_TRUE(zoo->GetActiveSpawns().empty());
    // Enabling fills the free points at once, without an Update in between, and stores the
    // preference as well.
    zoo->Enable();
    EXPECT_EQ(Pref("zoo_enabled"), 1);
    EXPECT_EQ(zoo->GetActiveSpawns().size(), 3u);
}

TEST_F(ZooTest, UnknownTypesAndSpeciesAreLoggedAndLeaveThePointFree)
{
    TZoo* zoo = OpenZoo(1, 0, Points({"nowhere"}));
    EXPECT_TRUE(zoo->GetActiveSpawns().empty());
    EXPECT_EQ(zoo->GetFreePoints().size(), 1u);
    // The log is searched as a whole, and the three messages differ in their type name, so lines
    // from an earlier zoo can't stand in for a later one.
    EXPECT_NE(Log().find("ERROR: Trying to spawn pet from spawn type nowhere but that type is not defined."),
              std::string::npos);
    zoo = OpenZoo(1, 0, Points({"ghosts"}));
    EXPECT_NE(
        Log().find("ERROR: Trying to spawn pet phantom from spawn type ghosts but that type is not defined."),
        std::string::npos);
    zoo = OpenZoo(1, 0, Points({"empty"}));
    // The two spaces are right: the species name between them is empty.
    EXPECT_NE(Log().find("ERROR: Trying to spawn pet  from spawn type empty but that type is not defined."),
              std::string::npos);
    EXPECT_EQ(zoo->GetFreePoints().size(), 1u);
    // A field cell without "-" names no species.
    ASSERT_EQ(zoo->GetSpawnTypes().count("field"), 1u);
    // "cat-1" gives "cat", the part before the dash, and "note" gives nothing.
    EXPECT_EQ(zoo->GetSpawnTypes().at("field")->species, std::vector<TSharedString>{"cat"});
}

TEST_F(ZooTest, WithoutAnimalsOrPetsNothingSpawnsAndNothingIsLogged)
{
    // Called directly because OpenZoo writes an <animals> element whatever its arguments.
    SetLayout("", "");
    StartGame();
    // Switched on, so that the empty zoo is due to the layout and not to the preference.
    SetPref("zoo_enabled", 1);
    TZoo* zoo = OpenWorld()->GetZoo();
    EXPECT_EQ(zoo->GetMaxSpawns(), 0);
    EXPECT_TRUE(zoo->GetFreePoints().empty());
    EXPECT_EQ(Log().find("ERROR: Trying to spawn"), std::string::npos);
}

TEST_F(ZooTest, LevelsComeFromThePointsRange)
{
    // A maximum below the minimum, as in "2" and "0", gives the minimum; otherwise both ends
    // belong to the range.
    const struct
    {
        const char* min;
        const char* max;
        std::set<int> levels;
    } cases[] = {{"1", "1", {1}}, {"2", "0", {2}}, {"0", "1", {0, 1}}};
    for (const auto& c : cases)
    {
        std::set<int> seen;
        // With two equally likely levels, 20 rounds would show just one of them about once in
        // 500,000 runs.
        for (int round = 0; round < 20; ++round)
        {
            // The level is settled when the animal spawns, so a new world is opened for another
            // draw.
            TZoo* zoo = OpenZoo(1, 0, Points({"field"}, c.min, c.max));
            ASSERT_EQ(zoo->GetActiveSpawns().size(), 1u);
            seen.insert(zoo->GetActiveSpawns()[0]->animal->GetStats()->GetCharmLevel());
        }
        EXPECT_EQ(seen, c.levels) << c.min << ".." << c.max;
    }
}

TEST_F(ZooTest, ADisabledZooKeepsItsCoosInTheAirButQuestAnimalsStillMove)
{
    // No spawns, no points and switched off: what moves below is the quest animal alone.
    TZoo* zoo = OpenZoo(0, 0, "", false);
    TPet* pet = MakePet(0, TVec2(400, 600));
    // The quests read id 0 as "no animal": the first animal of a zoo that spawned nothing takes 1.
    const int id = zoo->SpawnAnimal("cat", TVec2(600, 600));
    EXPECT_EQ(id, 1);
    TWildAnimal* quest = zoo->FindAnimal(id);
    ASSERT_NE(quest, nullptr);
    // A quest animal stands where it is put until it is told to walk.
    EXPECT_FALSE(quest->Wanders());
    zoo->LaunchCoo(pet, quest, false);
    quest->WalkTo(TVec2(800, 600));
    // Two seconds pass: the animal walks on, while its coo stays in the list and does not land.
    for (int i = 0; i < 20; ++i)
        zoo->Update(100);
    EXPECT_EQ(zoo->GetCoos().size(), 1u);
    EXPECT_GT(quest->GetPosition().x, 600.0f);
    EXPECT_EQ(quest->GetStats()->GetHappiness(), 0);
    zoo->Enable();
    // Bounded at 5 seconds, so a coo that doesn't land fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 50 && !zoo->GetCoos().empty(); ++i)
        zoo->Update(100);
    EXPECT_TRUE(zoo->GetCoos().empty());
    EXPECT_GT(quest->GetStats()->GetHappiness(), 0);

    // Removing the animal takes its coos with it; ids are not handed out again.
    zoo->LaunchCoo(pet, quest, false);
    // A coo left behind would be flying at an animal that no longer exists. The local pointer
    // "quest" must not be used after this either.
    zoo->RemoveAnimal(id);
    EXPECT_EQ(zoo->FindAnimal(id), nullptr);
    EXPECT_TRUE(zoo->GetCoos().empty());
    EXPECT_EQ(zoo->SpawnAnimal("cat", TVec2(600, 600)), id + 1);
}

TEST_F(ZooTest, PlayWildAnimalAnimationReachesOnlySpawnedAnimals)
{
    TZoo* zoo = OpenZoo(1, 0, Points({"field"}));
    TWildAnimal* animal = zoo->GetActiveSpawns()[0]->animal.get();
    ASSERT_TRUE(Lua("PlayWildAnimalAnimation( " + std::to_string(animal->GetId()) + ", 2, -1 )"));
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimHappy));
    // An id that no animal has is passed over without a script error.
    EXPECT_TRUE(Lua("PlayWildAnimalAnimation( 99, 2, -1 )"));
    // From here on "animal" and "zoo" point to destroyed objects; just the script is used.
    TWorld::Destroy();
    EXPECT_TRUE(Lua("PlayWildAnimalAnimation( 0, 2, -1 )")) << "the global outlives its zoo as a stub";
}
} // namespace
