// Animal records in a loaded world: starting experience, happiness and its decay, feeding, experience gains
// and level-ups, collars, incubation, and the saved keys.
#include "../world/groundobjectstestsupport.h"
#include "support/savedfixture.h"
#include "support/testfolders.h"

#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "economy/collarmodifier.h"
#include "economy/inventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TS50;
using economytest::ItemColumns;
using economytest::Row;
namespace ts = TS50::testsupport;

namespace
{
// Puts single animal records through their public calls and checks the levels, meters, bag counts
// and stored preferences that come out. SetUp writes the item, collar and bag sheets, so they are
// in place before Open loads the world. OpenWithScripts then defines Lua functions that note their
// calls in globals, which the tests read back with Global. A record stores itself under keys that
// start with animal_ and its id, and Pref and StringPref show what was written. A stable record
// also saves in its destructor, so the inner braces in some tests decide when that last write
// happens.
class AnimalStatsTest : public worldtest::TGroundObjectsTest
{
protected:
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        // An apple worth 45 happiness and three collars.
        ts::TSheetRows items = {ItemColumns(),
                                Row(ItemColumns(), {{"Comm", "apple"}, {"Source", "Tree"}, {"Hap R", "45"}}),
                                Row(ItemColumns(), {{"Comm", "redcollar"}, {"Source", "Shop"}}),
                                Row(ItemColumns(), {{"Comm", "tallcollar"}, {"Source", "Shop"}}),
                                Row(ItemColumns(), {{"Comm", "charmcollar"}, {"Source", "Shop"}})};
        // The tags give numbers that the tests rely on: maxxp=20 lifts a maximum of 40 to 60,
        // climb=2 makes climb level 0 read the height of level 2, and energyxp=7 turns a charm
        // gain of 30 into 210.
        ts::TSheetRows recipes = {
            economytest::RecipeColumns(),
            economytest::Recipe({{"Name", "redcollar"}, {"Type", "Collar"}, {"Tags", "maxxp=20"}}, {}),
            economytest::Recipe({{"Name", "tallcollar"}, {"Type", "Collar"}, {"Tags", "climb=2"}}, {}),
            economytest::Recipe({{"Name", "charmcollar"}, {"Type", "Collar"}, {"Tags", "energyxp=7"}}, {})};
        WriteAsset("config/economy.xml", ts::WorkbookXml({{"items", items}, {"recipes", recipes}}));
        WriteAsset("config/inventory.xml",
                   ts::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "10", "10"}}}}));
    }
    // The counters and notes stay nil until their function is first called, so a test that reads
    // "nil" from Global shows that the event was not sent.
    void OpenWithScripts()
    {
        Open();
        ASSERT_TRUE(
            Lua("kMedal_PetTrainer = 7\n"
                "function CheckForMedal(m) gMedal = (gMedal or 0) + m end\n"
                "function OnDigLevelUp(x, y, top) gDig = string.format('%d %d %s', x, y, tostring(top)) end\n"
                "function OnHappinessLevelUp(x, y, top) gCharm = tostring(top) end\n"
                "function DisplayDialog(t) gDialog = t[1] .. ' ' .. t.body end\n"
                "function DoModal(path) gModal = path end\n"
                "function OnPetCollarPutOn() gPut = (gPut or 0) + 1 end"));
    }
    TInventory* Bag() const { return TWorld::Get()->GetInventory(); }
};

// The three numbers after the species are the climb, dig and charm levels. Experience starts
// exactly at the threshold of its level, 100 for level 1, 300 for 2 and 600 for 3, so (2, 1, 3)
// gives 300, 100 and 600.
TEST_F(AnimalStatsTest, NewRecordsStartAtTheirLevelsThresholdsStableOnesFullWildOnesEmpty)
{
    Open();
    TAnimalStats stable(1, "cat", 2, 1, 3, false);
    EXPECT_EQ(stable.GetClimbXp(), 300);
    EXPECT_EQ(stable.GetDigXp(), 100);
    EXPECT_EQ(stable.GetCharmXp(), 600);
    EXPECT_EQ(stable.GetClimbLevel(), 2);
    EXPECT_EQ(stable.GetMaxHappiness(), 100);
    EXPECT_EQ(stable.GetHappiness(), 100);
    EXPECT_TRUE(stable.IsHappinessFull());
    // The decay time of 40 minutes is spread over the maximum: 2400000 ms / 100 points leaves
    // 24000 ms until the next point goes.
    EXPECT_EQ(stable.GetHappinessCounter(), 40 * 60000 / 100);
    TAnimalStats wild(0, "cat", 1, 1, 1, true);
    EXPECT_EQ(wild.GetHappiness(), 0);
    EXPECT_EQ(wild.GetMaxHappiness(), 30) << "wild maxima times 0.5";
    EXPECT_FLOAT_EQ(wild.GetDamageMultiplier(), 0.0f) << "the sheet gives no wild damage factor";
    EXPECT_FLOAT_EQ(stable.GetDamageMultiplier(), 1.0f);
    // A species that is not in the library gives a record with a null species and an empty name
    // instead of a failure, so callers have to check GetSpecies before they use it.
    TAnimalStats unknown(2, "dragon", 0, 0, 0, false);
    EXPECT_EQ(unknown.GetSpecies(), nullptr);
    EXPECT_TRUE(unknown.GetSpeciesName().IsEmpty());
}

TEST_F(AnimalStatsTest, HappinessClampsAndFeedingAnswersWhatFitUnderTheTop)
{
    Open();
    Bag()->AddItem(TItemAmount("apple", -1), 2, TVec2(-1, -1));
    TAnimalStats cat(1, "cat", 0, 0, 0, false);
    ASSERT_EQ(cat.GetMaxHappiness(), 40);
    cat.SetHappinessFraction(0.25f);
    EXPECT_EQ(cat.GetHappiness(), 10);
    // Both ends clamp: 10 - 25 stops at 0, and 0 + 45 stops at the maximum of 40.
    cat.AddHappiness(-25);
    EXPECT_EQ(cat.GetHappiness(), 0);
    cat.AddHappiness(45);
    EXPECT_EQ(cat.GetHappiness(), 40);
    cat.SetHappinessFraction(0.25f);
    // reaction starts at 9 so that the 0 read later must have been written by Feed. The meter
    // stands at 10 of 40, so Feed answers the 30 that fit, while gain reports the apple's full 45.
    int gain = 0, reaction = 9;
    EXPECT_EQ(cat.Feed("apple", 0, &gain, &reaction), 30);
    EXPECT_EQ(gain, 45);
    EXPECT_EQ(reaction, 0);
    EXPECT_EQ(cat.GetHappiness(), 40);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 1) << "one apple was eaten from the bag";
    cat.SetHappinessFraction(0.5f);
    // From 20 of 40 there is room for 20, which is the answer. The bag still holds its one apple
    // afterwards, because a picked fruit is not taken from there.
    EXPECT_EQ(cat.EatFruit("apple"), 20) << "a picked fruit fills to the top";
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 1);
    // The record is still alive here, so the stored 40 comes from the save made with the change
    // and not from the destructor.
    EXPECT_EQ(Pref("animal_1_happiness"), 40) << "saved at the change";
}

TEST_F(AnimalStatsTest, HappinessFallsOnePointPerDecayTime)
{
    Open();
    // 40 points in 40 minutes: a point a minute.
    TAnimalStats cat(1, "cat", 0, 0, 0, false);
    ASSERT_EQ(cat.GetHappinessCounter(), 60000);
    // 210000 ms is three and a half decay times. 60000 - 210000 = -150000, and three refills of
    // 60000 bring the counter to 30000, with one point lost for each refill.
    cat.UpdateHappiness(210000);
    EXPECT_EQ(cat.GetHappiness(), 37);
    EXPECT_EQ(cat.GetHappinessCounter(), 30000);
    cat.AddHappiness(-100);
    // The counter keeps running on an empty meter: 30000 - 120000 = -90000, and two refills bring
    // it back to 30000, while happiness is held at 0.
    cat.UpdateHappiness(120000);
    EXPECT_EQ(cat.GetHappiness(), 0) << "never below 0";
    EXPECT_EQ(cat.GetHappinessCounter(), 30000);
}

TEST_F(AnimalStatsTest, WithoutDecayOrLevelTablesNothingLoopsOrDividesByZero)
{
    // The workbook has to be set before Open, which loads it. The species "still" has no level
    // rows and a decay of 0, so its maximum happiness, experience span and incubation time would
    // all be divisors of 0.
    m_petsWorkbook = ts::WorkbookXml({{"globals", {{"Key", "Value"}, {"maxdiglevel", "4"}}},
                                      {"still", {{"Key", "Value"}, {"happiness-decay", "0"}}}});
    Open();
    EXPECT_NE(Log().find("Pet still has a happiness decay time of 0 or below"), std::string::npos)
        << "told once at load";
    TAnimalStats still(1, "still", 0, 0, 0, false);
    still.SetHappinessFraction(1.0f);
    // Refilling the counter by a decay time of 0 would never lift it above 0, so the update has to
    // stop without a refill loop. The counter stays at 0 however long the tick is.
    still.UpdateHappiness(1000000);
    EXPECT_EQ(still.GetHappinessCounter(), 0);
    EXPECT_FLOAT_EQ(still.GetDigXpFraction(), 0.0f) << "a span of 0";
    EXPECT_FLOAT_EQ(still.GetIncubationFraction(), 1.0f) << "an incubation time of 0";
    EXPECT_FLOAT_EQ(still.GetHappinessFraction(), 0.0f);
}

TEST_F(AnimalStatsTest, GainsRaiseLevelsUntilTheTopAndOnlyThePlayersPetAnnouncesThem)
{
    OpenWithScripts();
    // This record belongs to the player's current pet, which is why its level-ups reach
    // OnDigLevelUp with the pet's position. It has id 1, as the saved key below shows.
    TAnimalStats* pet = GivePet(0, 0);
    TWorld::Get()->GetPlayer()->GetPet()->SetPosition(TVec2(120, 340));
    // Setting the levels announced them; start counting afresh.
    ASSERT_TRUE(Lua("gDig = nil; gMedal = nil"));
    // 20 dig experience a strength-1 lump: the fifth dig reaches 100.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(pet->AddDigXp(1));
    // Four digs make 4 * 20 = 80, still short of 100, so no level-up has been announced yet.
    EXPECT_EQ(Global("gDig"), "nil");
    EXPECT_TRUE(pet->AddDigXp(1));
    EXPECT_EQ(pet->GetDigLevel(), 1);
    EXPECT_EQ(Global("gDig"), "120 340 false");
    EXPECT_EQ(Global("gMedal"), "7");
    // The fraction is measured from the threshold of the current level: (100 - 100) / (300 - 100)
    // = 0 right after the level-up.
    EXPECT_FLOAT_EQ(pet->GetDigXpFraction(), 0.0f);
    EXPECT_EQ(Pref("animal_1_digxp"), 100);
    // Another animal's level-up only checks the medal.
    ASSERT_TRUE(Lua("gDig = nil"));
    TAnimalStats other(3, "cat", 0, 0, 0, false);
    other.SetDigLevel(2);
    EXPECT_EQ(Global("gDig"), "nil");
    // CheckForMedal adds its argument, so a second call with 7 makes 14: the medal check ran for
    // this animal although the dig event did not.
    EXPECT_EQ(Global("gMedal"), "14");
    // At the top gains stop and the fraction reads 1.
    pet->SetDigLevel(3);
    // The third argument tells the script whether the top level was reached. It was false at level
    // 1 and is true at level 3, the highest.
    EXPECT_EQ(Global("gDig"), "120 340 true");
    const int xp = pet->GetDigXp();
    EXPECT_FALSE(pet->AddDigXp(1));
    EXPECT_EQ(pet->GetDigXp(), xp);
    EXPECT_FLOAT_EQ(pet->GetDigXpFraction(), 1.0f);
    EXPECT_TRUE(pet->IsDigMaxed());
    EXPECT_FALSE(pet->RaiseDigLevel());
    // The skills are capped separately: a dig skill at its top does not stop the climb level from
    // rising from 0 to 1.
    EXPECT_TRUE(pet->RaiseClimbLevel());
    EXPECT_EQ(pet->GetClimbLevel(), 1);
}

TEST_F(AnimalStatsTest, ACharmLevelUpKeepsTheMetersFractionAndTheTopPinsCharmExperience)
{
    OpenWithScripts();
    TAnimalStats cat(1, "cat", 0, 0, 0, false);
    cat.SetHappinessFraction(0.5f);
    // 30 charm experience for befriending a level-3 animal: the fourth reaches 100.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cat.AddCharmXp(3));
    // Three gains make 90, and the fourth makes 120, which passes 100. The maximum then grows from
    // 40 to 60, and happiness moves from 20 to 30 so that the meter still looks half full.
    EXPECT_TRUE(cat.AddCharmXp(3));
    EXPECT_EQ(cat.GetCharmLevel(), 1);
    EXPECT_EQ(cat.GetHappiness(), 30) << "half of the new maximum 60";
    // A collar multiplying charm experience by 7 overshoots the top threshold, which pins it.
    TAnimalStats star(2, "cat", 0, 0, 2, false);
    Bag()->AddItem(TItemAmount("charmcollar", -1), 1, TVec2(-1, -1));
    star.PutOnCollar("charmcollar", 0);
    // Charm level 2 starts at 300, and 300 + 30 * 7 = 510 is still under 600. The second gain
    // would give 720, but reaching level 3 cuts it to 600, and later gains answer false and change
    // nothing.
    EXPECT_FALSE(star.AddCharmXp(3));
    EXPECT_EQ(star.GetCharmXp(), 510);
    EXPECT_TRUE(star.AddCharmXp(3));
    EXPECT_EQ(star.GetCharmLevel(), 3);
    EXPECT_EQ(star.GetCharmXp(), 600);
    EXPECT_FALSE(star.AddCharmXp(3));
    EXPECT_EQ(star.GetCharmXp(), 600);
    EXPECT_FLOAT_EQ(star.GetCharmXpFraction(), 1.0f);
}

TEST_F(AnimalStatsTest, PuttingOnACollarTakesItFromTheBagUntilTheSlotsAreFull)
{
    OpenWithScripts();
    Bag()->AddItem(TItemAmount("redcollar", -1), 2, TVec2(-1, -1));
    Bag()->AddItem(TItemAmount("tallcollar", -1), 1, TVec2(-1, -1));
    TAnimalStats cat(1, "cat", 0, 0, 0, false);
    // Charm level 0 opens a single slot, so the second known collar below has to meet a full list.
    ASSERT_EQ(cat.GetCollarSlots(), 1);
    // The time of the attempt is noted even when the name belongs to no collar, while the put-on
    // event is not sent.
    cat.PutOnCollar("unknown", 0);
    EXPECT_NE(cat.GetLastCollarTime(), -1);
    EXPECT_EQ(Global("gPut"), "nil") << "no such collar";
    cat.PutOnCollar("tallcollar", 1);
    EXPECT_EQ(Global("gPut"), "1");
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("tallcollar", -1)), 0);
    EXPECT_EQ(cat.GetClimbHeight(), 3) << "climb level 0 + 2 reads the third height";
    // A full list is not changed on the spot: the collars dialog is opened and the bag keeps both
    // red collars, so the choice is left to the dialog.
    cat.PutOnCollar("redcollar", 0);
    EXPECT_EQ(Global("gModal"), "scripts/collars.lua");
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("redcollar", -1)), 2)
        << "nothing taken when all slots are full";
    EXPECT_EQ(Global("gPut"), "1");
    // Removing frees the slot; an index outside the list does nothing.
    cat.RemoveCollar(5);
    // The index counts the worn collars, so 0 is the tall one. Without its bonus of 2 the climb
    // height falls back from 3 to 1.
    cat.RemoveCollar(0);
    EXPECT_EQ(cat.GetClimbHeight(), 1);
    cat.PutOnCollar("redcollar", 0);
    // The red collar's maxxp of 20 is added to the maximum of 40 for charm level 0.
    EXPECT_EQ(cat.GetMaxHappiness(), 60);
    std::vector<const TCollarModifier*> worn;
    cat.GetCollars(worn);
    ASSERT_EQ(worn.size(), 1u);
    EXPECT_EQ(worn[0]->GetName(), TSharedString("redcollar"));
}

TEST_F(AnimalStatsTest, WithoutAnOpenSlotTheNoSlotDialogShows)
{
    m_petsWorkbook = pettest::PetsWorkbook();
    // Slots only from charm level 2 (1-based).
    std::string book = m_petsWorkbook;
    // The list "1,3" opens a first slot at charm level 0 and a second at charm level 2. With "2"
    // in its place charm level 0 has no slot at all. The text must occur in the workbook, because
    // replace throws when find returns npos.
    book.replace(book.find("1,3"), 3, "2");
    m_petsWorkbook = book;
    OpenWithScripts();
    Bag()->AddItem(TItemAmount("redcollar", -1), 1, TVec2(-1, -1));
    TAnimalStats cat(1, "cat", 0, 0, 0, false);
    cat.PutOnCollar("redcollar", 0);
    EXPECT_EQ(Global("gDialog"), "scripts/ok.lua no_collar_slots");
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("redcollar", -1)), 1);
}

TEST_F(AnimalStatsTest, IncubationCountsDownAndNeverAnswersANegativeTime)
{
    Open();
    // The cat's incubation time at these levels is 90000 ms, so a count-down of 45000 brings the
    // fraction to exactly one half.
    TAnimalStats egg(1, "cat", 0, 0, 1, false);
    egg.StartIncubation();
    EXPECT_EQ(egg.GetIncubationLeft(), 90000);
    EXPECT_FLOAT_EQ(egg.GetIncubationFraction(), 0.0f);
    egg.CountDownIncubation(45000);
    EXPECT_FLOAT_EQ(egg.GetIncubationFraction(), 0.5f);
    // 45000 - 50000 leaves -5000 in the record, which GetIncubationLeft shows as 0. Once the time
    // has run out further calls leave it alone; otherwise the save below would hold -55000.
    egg.CountDownIncubation(50000);
    EXPECT_EQ(egg.GetIncubationLeft(), 0);
    EXPECT_FLOAT_EQ(egg.GetIncubationFraction(), 1.0f);
    egg.CountDownIncubation(50000);
    egg.Save();
    EXPECT_EQ(Pref("animal_1_incubation"), -5000) << "no count-down after hatching";
}

TEST_F(AnimalStatsTest, SavedRecordsWriteTheCollarsOfOpenSlotsAndLoadWhatTheirLevelOpens)
{
    Open();
    Bag()->AddItem(TItemAmount("redcollar", -1), 1, TVec2(-1, -1));
    Bag()->AddItem(TItemAmount("tallcollar", -1), 1, TVec2(-1, -1));
    {
        TAnimalStats cat(4, "cat", 1, 2, 2, false);
        cat.PutOnCollar("redcollar", 0);
        cat.PutOnCollar("tallcollar", 0);
        EXPECT_EQ(StringPref("animal_4_collar_1"), "tallcollar")
            << "the collar left the bag: the record is saved";
        cat.AddHappiness(-7);
        EXPECT_EQ(StringPref("animal_4_species"), "cat");
        EXPECT_EQ(StringPref("animal_4_collar_1"), "tallcollar");
        // Down to one slot: only the first collar is written, the second key stays as it was.
        SetPref("animal_4_collar_1", 0);
        // Saving at charm level 0 covers one open slot, so the 0 placed in the second key
        // survives. Both collars stay on the record in memory, and going back to charm level 2
        // lets the destructor write both keys again.
        cat.SetCharmLevel(0);
        cat.Save();
        EXPECT_EQ(StringPref("animal_4_collar_0"), "redcollar");
        EXPECT_EQ(Pref("animal_4_collar_1"), 0);
        cat.SetCharmLevel(2);
    }
    // The destructor saved it.
    EXPECT_EQ(Pref("animal_4_happinessxp"), 300);
    std::unique_ptr<TAnimalStats> loaded = TAnimalStats::Load(4);
    EXPECT_EQ(loaded->GetSpeciesName(), TSharedString("cat"));
    EXPECT_EQ(loaded->GetClimbXp(), 100);
    EXPECT_EQ(loaded->GetDigXp(), 300);
    EXPECT_EQ(loaded->GetHappiness(), Pref("animal_4_happiness"));
    std::vector<const TCollarModifier*> worn;
    loaded->GetCollars(worn);
    EXPECT_EQ(worn.size(), 2u) << "both slots were written again at charm level 2";
    // Charm level 0 opens one slot: only the first key is read.
    TUserSettings::Get()->SetStringPreference("animal_5_collar_0", "tallcollar", false);
    TUserSettings::Get()->SetStringPreference("animal_5_collar_1", "redcollar", false);
    TUserSettings::Get()->SetStringPreference("animal_5_species", "dragon", false);
    std::unique_ptr<TAnimalStats> fallback = TAnimalStats::Load(5);
    EXPECT_EQ(fallback->GetSpeciesName(), TSharedString("cat")) << "an unknown species loads as the first";
    // This differs from a new stable record, which starts with a full meter.
    EXPECT_EQ(fallback->GetHappiness(), 0) << "a missing happiness loads as 0";
    worn.clear();
    fallback->GetCollars(worn);
    ASSERT_EQ(worn.size(), 1u);
    EXPECT_EQ(worn[0]->GetName(), TSharedString("tallcollar"));
    // A wild record is never saved: not under id 0, and not over a stable record of its id.
    {
        // Both wild records are destroyed at the closing brace, where a stable one would save
        // itself.
        TAnimalStats wild(0, "owl", 1, 0, 0, true);
        TAnimalStats stray(4, "owl", 3, 0, 0, true);
        // On a stable record this change would be saved at once. Had the stray one been written,
        // the cat's stored climb experience of 100 would have become 600, the threshold of climb
        // level 3.
        stray.AddHappiness(5);
    }
    EXPECT_EQ(Pref("animal_0_climbxp"), -99);
    EXPECT_EQ(StringPref("animal_0_species"), "");
    EXPECT_EQ(StringPref("animal_4_species"), "cat");
    EXPECT_EQ(Pref("animal_4_climbxp"), 100);
}

TEST_F(AnimalStatsTest, ACollarTakenOffStaysOffAfterTheNextLoad)
{
    Open();
    Bag()->AddItem(TItemAmount("redcollar", -1), 1, TVec2(-1, -1));
    Bag()->AddItem(TItemAmount("tallcollar", -1), 1, TVec2(-1, -1));
    {
        TAnimalStats cat(6, "cat", 0, 0, 2, false);
        ASSERT_EQ(cat.GetCollarSlots(), 2);
        cat.PutOnCollar("redcollar", 0);
        cat.PutOnCollar("tallcollar", 0);
        // Taking off index 0 moves the tall collar from position 1 to 0, so both keys have to be
        // rewritten. A second key left as it was would bring a removed collar back at the next
        // load.
        cat.RemoveCollar(0);
        EXPECT_EQ(StringPref("animal_6_collar_0"), "tallcollar") << "taking one off saves at once";
        EXPECT_EQ(StringPref("animal_6_collar_1"), "") << "the slot it leaves is emptied";
        cat.RemoveCollar(0);
        EXPECT_EQ(StringPref("animal_6_collar_0"), "");
    }
    std::vector<const TCollarModifier*> worn;
    // The record was destroyed above, so this also shows that its last save did not write any
    // collar back.
    TAnimalStats::Load(6)->GetCollars(worn);
    EXPECT_TRUE(worn.empty());
}
} // namespace

TEST_F(AnimalStatsTest, TheSampleCollarsDialogSwapsAWornCollarForTheNewOne)
{
    // The real script is read as text because DoModal merely notes the path in this test. The text
    // is run by hand once the collars are set up.
    std::ifstream in(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets/scripts/collars.lua");
    std::stringstream text;
    text << in.rdbuf();
    OpenWithScripts();
    // The dialog's windows recorded by name instead of built: each button keeps its command.
    ASSERT_TRUE(Lua("gButtons = {}\n"
                    "local function Keep(def) if def.name then gButtons[def.name] = def end return def end\n"
                    "Window = function(def) for i = 1, #def do Keep(def[i]) end return function() end end\n"
                    "Button = Keep; Text = Keep; Bitmap = Keep\n"
                    "function CloseWindow(value) gClosed = value end"));
    TAnimalStats* cat = GivePet(0, 0);
    ASSERT_EQ(cat->GetCollarSlots(), 1);
    Bag()->AddItem(TItemAmount("redcollar", -1), 1, TVec2(-1, -1));
    Bag()->AddItem(TItemAmount("tallcollar", -1), 1, TVec2(-1, -1));
    // A collar given to the pet is put on it. The tall one takes the single slot, and the red one
    // then finds it full and asks for the dialog.
    TWorld::Get()->GetPlayer()->GetPet()->Feed("tallcollar", 1);
    TWorld::Get()->GetPlayer()->GetPet()->Feed("redcollar", 0);
    ASSERT_EQ(Global("gModal"), "scripts/collars.lua");
    ASSERT_TRUE(Lua(text.str()));
    // When the button is missing, "and" yields nil and type answers "nil", so the test fails on a
    // plain comparison and not on a Lua error.
    ASSERT_TRUE(Lua("gSwap1 = type(gButtons.collarsswap1 and gButtons.collarsswap1.command)\n"
                    "gSwap2 = tostring(gButtons.collarsswap2)"));
    EXPECT_EQ(Global("gSwap2"), "nil") << "one button a worn collar";
    ASSERT_EQ(Global("gSwap1"), "function");
    // The command has to take the tall collar off before it puts the red one on, because a put-on
    // with the slot full would ask for the dialog again.
    ASSERT_TRUE(Lua("gButtons.collarsswap1.command()"));
    std::vector<const TCollarModifier*> worn;
    cat->GetCollars(worn);
    ASSERT_EQ(worn.size(), 1u);
    EXPECT_EQ(worn[0], GetEconomy()->FindCollarModifier("redcollar")) << "the new collar is on";
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("redcollar", -1)), 0);
    EXPECT_EQ(Global("gClosed"), "ok");
}

// The time to the next point lost at the lowest int (a hand-edited save) is read within one decay time,
// named once, and no tick wraps it: the meter falls as it should.
TEST_F(AnimalStatsTest, ADamagedHappinessCounterIsBoundedAndNoTickWrapsIt)
{
    Open();
    TUserSettings* settings = TUserSettings::Get();
    // Species and happiness are stored as valid values, so the counter written by the fixture file
    // is the one damaged value that Load meets.
    settings->SetStringPreference("animal_2_species", "cat", false);
    SetPref("animal_2_happiness", 30);
    ASSERT_TRUE(testsupport::WriteSavedFixture(*settings->GetPrefsDB(), "happinesscounter-min.sav",
                                               settings->GetCurrentUser()));
    std::unique_ptr<TAnimalStats> cat = TAnimalStats::Load(2);
    EXPECT_EQ(cat->GetHappinessCounter(), 0);
    EXPECT_NE(Log().find("Saved animal_2_happinesscounter = -2147483648 is outside 0 to 60000: read as 0"),
              std::string::npos)
        << Log();
    // 0 - 16 = -16 costs one point, and one refill of 60000 leaves 59984.
    cat->UpdateHappiness(16);
    EXPECT_EQ(cat->GetHappiness(), 29);
    EXPECT_EQ(cat->GetHappinessCounter(), 60000 - 16);
    // Times at the ends of int: everything runs out at once, or nothing does.
    cat->UpdateHappiness(2147483647);
    // 59984 - 2147483647 spans far more decay times than there are points left. Happiness stops at
    // 0, and the counter still ends within one decay time.
    EXPECT_EQ(cat->GetHappiness(), 0);
    EXPECT_GT(cat->GetHappinessCounter(), 0);
    EXPECT_LE(cat->GetHappinessCounter(), 60000);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. Taking
    // this time off the counter would add 2147483648 to it and overflow, so the result is held at
    // the highest int.
    cat->UpdateHappiness(-2147483647 - 1);
    EXPECT_EQ(cat->GetHappinessCounter(), 2147483647);
    // 2147483647 - 2147483647 = 0 counts as run out, so the counter is refilled to a full 60000
    // and does not stay at 0.
    cat->UpdateHappiness(2147483647);
    EXPECT_EQ(cat->GetHappinessCounter(), 60000);
}
