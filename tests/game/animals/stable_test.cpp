// Tests of the stable: its saved list and current pet, removal with renumbering, hatching in play and away,
// medals and globals.
#include "animalworldtestsupport.h"

#include "common/usersettings.h"
#include "core/files/prefsdb.h"
#include "core/gamestate/gamestate.h"

#include <gtest/gtest.h>

using namespace TS50;
using animaltest::CatRows;

namespace
{
// These tests drive the stable through a running world and check it against the saved preferences,
// the recorded Lua calls and the globals that scripts ask. The preferences are the shared state:
// "stable_size" and "stable_current" describe the list, and the "animal_N_" keys hold its records,
// with N counted from 1 while list indexes count from 0. Opening the world again loads the list
// back from them, so tests that need a particular saved state write it between StartGame and
// OpenWorld. Eggs lose time through Update in play and through AdvanceIncubation for time spent
// away.
class StableTest : public animaltest::TAnimalWorldTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so that nothing it sets can replace the workbook chosen here, which
        // the tests' later OpenWorld relies on.
        TAnimalWorldTest::SetUp();
        // A second species that counts for the medals and one that does not.
        m_petsWorkbook =
            pettest::PetsWorkbook({}, {},
                                  {{"cat", CatRows()},
                                   {"owl", CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2"))},
                                   {"newt", CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2"),
                                                    {{"countsformedal", "false"}})}});
    }
    // Asked of the world on each call, because tests open the world more than once and a kept
    // pointer could outlive its stable.
    TStable* Stable() { return TWorld::Get()->GetStable(); }
};

TEST_F(StableTest, RemovingRenumbersTheRecordsAndKeepsTheCurrentPet)
{
    OpenWorld();
    Record("CheckForMedal");
    // The last argument false adds a hatched animal, true an egg.
    for (const char* species : {"cat", "owl", "newt", "cat"})
        Stable()->AddAnimal(species, 0, 0, 0, false);
    // The medal's name is the content's: a test script without it passes nil.
    EXPECT_EQ(Calls(), "CheckForMedal(nil)\nCheckForMedal(nil)\nCheckForMedal(nil)\nCheckForMedal(nil)\n");
    EXPECT_EQ(Pref("stable_size"), 4);
    Stable()->SetCurrent(3);
    EXPECT_EQ(Pref("stable_current"), 3);
    // Removing the owl at index 1 moves the newt from 2 to 1 and the last cat from 3 to 2. The
    // current index must follow from 3 to 2, or the player's pet would change.
    Stable()->RemoveAnimal(1);
    EXPECT_EQ(Stable()->GetCurrentIndex(), 2);
    EXPECT_EQ(Stable()->GetCurrentAnimal()->GetSpeciesName(), TSharedString("cat"));
    EXPECT_EQ(Pref("stable_size"), 3);
    EXPECT_EQ(StringPref("animal_1_species"), "cat");
    EXPECT_EQ(StringPref("animal_2_species"), "newt");
    EXPECT_EQ(StringPref("animal_3_species"), "cat");
    EXPECT_EQ(StringPref("animal_4_species"), "cat") << "the old last keys stay";
    // An id is the list index plus one, the same number as in the record's keys, so it changes
    // when an earlier animal is removed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Stable()->GetAnimal(i)->GetId(), i + 1);
    EXPECT_EQ(Stable()->GetAnimal(3), nullptr);
    EXPECT_EQ(Stable()->GetAnimal(-1), nullptr);

    // The next level loads the same list back.
    OpenWorld();
    // Four species keys are still saved at this point; the saved size of 3 keeps the stale fourth
    // one out.
    ASSERT_EQ(Stable()->GetAnimalCount(), 3);
    EXPECT_EQ(Stable()->GetAnimal(1)->GetSpeciesName(), TSharedString("newt"));
    EXPECT_EQ(Stable()->GetCurrentIndex(), 2);
}

TEST_F(StableTest, ACurrentIndexPastTheListIsClampedAndAnEmptyStableHasNoPet)
{
    StartGame();
    SetPref("stable_size", 2);
    // Index 7 in a list of two falls back to the last animal, index 1.
    SetPref("stable_current", 7);
    TUserSettings::Get()->SetStringPreference("animal_1_species", "cat", false);
    TUserSettings::Get()->SetStringPreference("animal_2_species", "owl", false);
    OpenWorld();
    EXPECT_EQ(Stable()->GetCurrentIndex(), 1);
    EXPECT_EQ(Stable()->GetCurrentAnimal()->GetSpeciesName(), TSharedString("owl"));
    // A size of 0 is taken as an empty stable although two records are still saved. The current
    // index is then 0 too, so only a null GetCurrentAnimal tells that there is no pet.
    SetPref("stable_size", 0);
    OpenWorld();
    EXPECT_EQ(Stable()->GetCurrentIndex(), 0);
    EXPECT_EQ(Stable()->GetCurrentAnimal(), nullptr);
    EXPECT_EQ(TWorld::Get()->GetPlayer()->GetPet(), nullptr);
}

TEST_F(StableTest, AnEggHatchesInTheTickItsTimeRunsOutAndAwayOnlyCounts)
{
    OpenWorld();
    Record("OnPetHatched");
    Record("CheckForMedal");
    Stable()->AddAnimal("cat", 0, 0, 0, false);
    Stable()->AddAnimal("owl", 0, 0, 0, true);
    // Adding the cat already asked about the medal; clearing leaves only the calls made by the
    // hatching.
    ClearCalls();
    EXPECT_EQ(Stable()->CountAvailable(), 1);
    EXPECT_EQ(Stable()->CountIncubating(), 1);
    // Charm level 0 incubates for 60 seconds.
    const int hatched = TGameState::Get()->GetState("PetsHatched").ToInt();
    // One millisecond short of the 60000, so the egg must still be incubating.
    Stable()->Update(59999);
    EXPECT_EQ(Stable()->CountIncubating(), 1);
    TPrefsDB* store = TUserSettings::Get()->GetPrefsDB();
    // If the store had nothing uncommitted here, the check after the hatching would prove nothing.
    ASSERT_TRUE(store->HasUncommittedChanges()) << "the egg's time waits for a commit";
    Stable()->Update(1);
    EXPECT_FALSE(store->HasUncommittedChanges()) << "a hatched pet is kept at once";
    EXPECT_EQ(Stable()->CountAvailable(), 2);
    EXPECT_EQ(Calls(), "OnPetHatched(owl)\nCheckForMedal(nil)\n");
    EXPECT_EQ(TGameState::Get()->GetState("PetsHatched").ToInt(), hatched + 1);

    Stable()->AddAnimal("newt", 0, 0, 0, true);
    ClearCalls();
    // 100000 ms is past the newt's 60000, so it hatches without any script call, yet the
    // PetsHatched count still goes up.
    Stable()->AdvanceIncubation(100000);
    EXPECT_EQ(Stable()->CountIncubating(), 0);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(TGameState::Get()->GetState("PetsHatched").ToInt(), hatched + 2);
}

TEST_F(StableTest, ALongAbsenceHatchesTheEggInsteadOfWrappingItsTime)
{
    OpenWorld();
    Stable()->AddAnimal("cat", 0, 0, 0, false);
    Stable()->AddAnimal("owl", 0, 0, 0, true);
    // Leaves the owl 20000 ms, so the first absence below has to finish a partly run egg as well
    // as a fresh one.
    Stable()->Update(40000);
    // Thirty days away is more than an int of milliseconds holds; sixty days hands the most there is.
    for (unsigned away : {2592000000u, 0xFFFFFFFFu})
    {
        // Each round needs a new egg, as the previous one has hatched. Forced into a 32-bit int,
        // 2592000000 would turn into -1702967296 and the largest value into -1, and subtracting
        // those would add time.
        Stable()->AddAnimal("newt", 0, 0, 0, true);
        Stable()->AdvanceIncubation(away);
        EXPECT_EQ(Stable()->CountIncubating(), 0) << away;
        EXPECT_EQ(Stable()->GetAnimal(1)->GetIncubationLeft(), 0) << away;
    }
    // A step backwards never moves the hatching further off.
    Stable()->AddAnimal("newt", 0, 0, 0, true);
    // Subtracting -5000 unchecked would leave 65000 ms instead of 60000.
    Stable()->Update(-5000);
    EXPECT_EQ(Stable()->GetAnimal(Stable()->GetAnimalCount() - 1)->GetIncubationLeft(), 60000);
}

// The saved size is believed only as far as records were saved: a larger one would make animals out of
// nothing, a negative one would lose the real pet and let the next egg take its id.
TEST_F(StableTest, TheSavedSizeIsBoundByTheRecordsSaved)
{
    StartGame();
    // One more than the records, far more, and negative: all three must load just the owl.
    for (int saved : {2, 20000, -3})
    {
        // Written anew each round together with the size, because loading corrects the saved size
        // to 1.
        TUserSettings::Get()->SetStringPreference("animal_1_species", "owl", false);
        SetPref("stable_size", saved);
        SetPref("stable_current", 0);
        OpenWorld();
        ASSERT_EQ(Stable()->GetAnimalCount(), 1) << saved;
        EXPECT_EQ(Stable()->GetAnimal(0)->GetSpeciesName(), TSharedString("owl")) << saved;
        EXPECT_EQ(StringPref("animal_2_species"), "") << "no record is written for an animal from nothing";
        EXPECT_EQ(Pref("stable_size"), 1) << saved;
        EXPECT_NE(Log().find("Saved stable_size = " + std::to_string(saved) +
                             ", but records 1 to 1 are saved: 1 animals loaded"),
                  std::string::npos)
            << Log();
    }
    // The next animal takes the next id and leaves the owl's keys alone.
    Stable()->AddAnimal("cat", 0, 0, 0, true);
    EXPECT_EQ(Stable()->GetAnimal(1)->GetId(), 2);
    EXPECT_EQ(StringPref("animal_1_species"), "owl");
    EXPECT_EQ(StringPref("animal_2_species"), "cat");
}

TEST_F(StableTest, MedalQuestionsCountOnlyMedalSpeciesAndEggsAsOwned)
{
    OpenWorld();
    Stable()->AddAnimal("cat", 0, 0, 0, false);
    Stable()->AddAnimal("newt", 3, 3, 3, false);
    // The owl is still missing, so not every medal species is owned. The newt alone answers
    // PetLevelMaxed, although it does not count for the medals.
    ASSERT_TRUE(Lua("gOwned = tostring( EveryPetOwned() ) gMaxed = tostring( PetLevelMaxed() )"));
    EXPECT_EQ(Global("gOwned"), "false");
    EXPECT_EQ(Global("gMaxed"), "true") << "any hatched record at the top of all three skills";
    Stable()->AddAnimal("owl", 0, 0, 0, true);
    ASSERT_TRUE(Lua("gOwned = tostring( EveryPetOwned() ) gEvery = tostring( EveryPetMaxed() )"));
    EXPECT_EQ(Global("gOwned"), "true");
    EXPECT_EQ(Global("gEvery"), "false") << "the newt does not count";
    // The untrained cat and the owl's egg stay in the list, so one fully trained record per medal
    // species is enough.
    Stable()->AddAnimal("cat", 3, 3, 3, false);
    Stable()->AddAnimal("owl", 3, 3, 3, false);
    ASSERT_TRUE(Lua("gEvery = tostring( EveryPetMaxed() )"));
    EXPECT_EQ(Global("gEvery"), "true");
}

TEST_F(StableTest, TheGlobalsAnswerPerIndexAndNothingForABadOne)
{
    WriteAsset("strings.xml", StringFile({{"windowtitle", "Stable test"},
                                          {"pet_hud_dig", "Dig %1%"},
                                          {"pet_hud_befriend", "Charm %1%"}}));
    OpenWorld();
    // Levels count from 0 but are shown from 1: the second number, 2, reads "Dig 3", and the
    // third, 1, reads "Charm 2". The closing "110" is one pet, one available and current index 0.
    Stable()->AddAnimal("cat", 0, 2, 1, false);
    ASSERT_TRUE(
        Lua("gText = GetStableAnimalSpecies( 0 ) .. '|' .. GetDigMeterText( 0 ) .. '|' .. "
            "GetEnergyMeterText( 0 ) .. '|' .. NumPets() .. NumAvailablePets() .. GetCurrentPetIndex()"));
    EXPECT_EQ(Global("gText"), "cat|Dig 3|Charm 2|110");
    // With one animal, all four indexes are out of range. The texts must come back as empty
    // strings and the percentage as 0, since joining a nil would stop the script with an error.
    ASSERT_TRUE(Lua("gText = GetStableAnimalSpecies( 5 ) .. '|' .. GetDigMeterText( -1 ) .. '|' .. "
                    "GetDigMeterPercent( 9 ) .. '|' .. GetStableAnimalPerkInfo( 3 )"));
    EXPECT_EQ(Global("gText"), "||0|");
}
} // namespace
