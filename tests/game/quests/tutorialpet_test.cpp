// Tests of the tutorial's questions about the player's pet, the zoo and the stable, asked by a small tutorial
// script in a level with lumps, wild animals and a stable.
#include "../animals/animalworldtestsupport.h"
#include "tutorialtestsupport.h"

#include "animals/cooprojectile.h"
#include "quests/tutorialmanager.h"
#include "quests/tutorialtip.h"
#include "world/lumpmanager.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
namespace ts = TS50::testsupport;

namespace
{
// Four steps, each finished when the time its owner keeps for the action changes from the one noted at the
// start.
const char* const kPetTutorial = R"(
local function WaitForChange( get )
	local before = get()
	while get() == before do coroutine.yield() end
end
local function Step( name, get )
	StartTutorial( name )
	WaitForChange( get )
	MarkDone( name, false, true )
	EndTutorial()
end
return function()
	Step( "feed", GetPetFedTime )
	Step( "dig", GetDigDoneTime )
	Step( "coo", GetBefriendCallTime )
	Step( "befriend", GetBefriendTime )
	while true do coroutine.yield() end
end
)";

class TutorialPetTest : public animaltest::TAnimalWorldTest
{
protected:
    void SetUp() override
    {
        TAnimalWorldTest::SetUp();
        WriteAsset("scripts/tutorial.lua", kPetTutorial);
        WriteAsset("levels/test/lumps.xml",
                   ts::WorkbookXml({{"lumps", {{"Label", "Level", "Picture"}, {"small", "1", "mound1"}}}}));
        WriteAsset("levels/test/petspawns.xml",
                   ts::WorkbookXml({{"spawns", {{"Type", "A"}, {"field", "cat-1"}}}}));
        // One lump of level 1, and two wild cats: one of charm level 0 and one of level 2.
        SetLayout(
            "<lumps><maxlumps>1</maxlumps><starton>1</starton></lumps>"
            "<animals><maxspawns>2</maxspawns><spawntime>5</spawntime></animals>",
            "",
            "<lumps><lump><minlevel>1</minlevel><maxlevel>1</maxlevel><x>500</x><y>700</y></lump></lumps>"
            "<pets><pet><x>600</x><y>600</y><type>field</type><minlevel>0</minlevel><maxlevel>0</maxlevel></"
            "pet>"
            "<pet><x>700</x><y>600</y><type>field</type><minlevel>2</minlevel><maxlevel>2</maxlevel></pet>"
            "</pets>");
        StartGame();
        SetPref("lumps_enabled", 1);
        SetPref("zoo_enabled", 1);
        OpenWorld();
        ASSERT_NE(Manager(), nullptr);
        ASSERT_EQ(TWorld::Get()->GetZoo()->GetActiveSpawns().size(), 2u);
        ASSERT_EQ(TWorld::Get()->GetLumpManager()->GetActive().size(), 1u);
    }
    TTutorialManager* Manager() const { return TWorld::Get()->GetTutorialManager(); }
    std::string Ask(const std::string& expression)
    {
        return tutorialtest::TutorialValue(Manager(), expression);
    }
    bool Tut(const std::string& code) { return tutorialtest::RunInTutorial(Manager(), code); }
    // Resumes the tutorial a few times.
    void Resume(int times = 2)
    {
        for (int i = 0; i < times; ++i)
            Manager()->Update(16);
    }
    // The engine's timer runs on the manual clock: a second passes before each action, so each stored time
    // differs.
    void Later() { m_windows->AdvanceTime(1000000); }
    bool Done(const std::string& name) const
    {
        return Manager()->GetDoneThisRun().count(TSharedString(name.c_str())) > 0;
    }
    TStable* Stable() const { return TWorld::Get()->GetStable(); }
    // The number of sub-tips a fresh tip of that table shows.
    size_t Shown(const std::string& table)
    {
        if (!Tut("HideTutorial() DisplayTutorial{ " + table + " }") || Manager()->GetTips().size() != 1)
            return 99;
        return Manager()->GetTip(0)->GetSubTips().size();
    }
};

TEST_F(TutorialPetTest, WithoutAPetThePetQuestionsAnswerNothingAndItsTipsShowNothing)
{
    ASSERT_EQ(TWorld::Get()->GetPlayer()->GetPet(), nullptr);
    for (const char* call : {"GetDigLevel()", "GetClimbLevel()", "GetBefriendLevel()", "NumCollarSlots()",
                             "GetPetFedTime()", "GetDigDoneTime()", "GetCollarWornTime()",
                             "NumAvailablePets()", "NumIncubatingPets()", "GetAvailablePetSlot()"})
        EXPECT_EQ(Ask(call), "0") << call;
    EXPECT_EQ(Ask("IsPetUnhappy()"), "false");

    // The pet's tip has nothing to point at: it stays at the origin and the skip button stays away.
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 6, textx = 5 }"));
    EXPECT_FLOAT_EQ(Manager()->GetTip(0)->m_targetPos.x, 0.0f);
    EXPECT_FALSE(Manager()->IsShowing());
    Resume();
    EXPECT_FALSE(Manager()->IsShowing());
    // There is a ready lump, but nothing that could dig it.
    EXPECT_EQ(Shown("target = 9"), 0u);
    EXPECT_FALSE(Manager()->IsShowing());
    EXPECT_FALSE(Manager()->IsScriptFailed());
}

TEST_F(TutorialPetTest, ThePetQuestionsReadThePlayersPet)
{
    Stable()->AddAnimal("cat", 1, 2, 3, false);
    Stable()->SetCurrent(0);
    TWorld::Get()->GetPlayer()->CreatePet(Stable());
    TPet* pet = TWorld::Get()->GetPlayer()->GetPet();
    ASSERT_NE(pet, nullptr);
    pet->SetPosition(TVec2(420, 640));
    EXPECT_EQ(Ask("GetClimbLevel()"), "1");
    EXPECT_EQ(Ask("GetDigLevel()"), "2");
    EXPECT_EQ(Ask("GetBefriendLevel()"), "3");
    // Collar slots open at charm levels 1 and 3.
    EXPECT_EQ(Ask("NumCollarSlots()"), "2");
    // The first unhappy band starts below 75 %.
    pet->GetStats()->SetHappinessFraction(0.8f);
    EXPECT_EQ(Ask("IsPetUnhappy()"), "false");
    pet->GetStats()->SetHappinessFraction(0.7f);
    EXPECT_EQ(Ask("IsPetUnhappy()"), "true");

    // Any attempt to put a collar on is noted, even of a collar that does not exist.
    Later();
    pet->GetStats()->PutOnCollar("nosuchcollar", 0);
    EXPECT_NE(GetTimer(), 0);
    EXPECT_EQ(Ask("GetCollarWornTime()"), std::to_string(GetTimer()));

    ASSERT_TRUE(Tut("DisplayTutorial{ target = 6 }"));
    EXPECT_TRUE(Manager()->IsShowing());
    pet->SetPosition(TVec2(430, 650));
    Resume(1);
    EXPECT_FLOAT_EQ(Manager()->GetTip(0)->m_targetPos.x, 430.0f);
    EXPECT_FLOAT_EQ(Manager()->GetTip(0)->m_targetPos.y, 650.0f);
    EXPECT_EQ(Shown("target = 9"), 1u);
}

TEST_F(TutorialPetTest, TheScriptSeesThePetsAndTheZoosTimesChange)
{
    TPet* pet = MakePet(0, TVec2(480, 700));
    Resume();
    ASSERT_EQ(Manager()->GetCurrentTutorial(), "feed");
    EXPECT_FALSE(Done("feed"));
    Later();
    pet->Feed("apple", 0);
    Resume();
    EXPECT_TRUE(Done("feed"));
    EXPECT_EQ(Manager()->GetCurrentTutorial(), "dig");

    TLump* lump = TWorld::Get()->GetLumpManager()->GetActive().front().get();
    pet->StartDig(lump);
    Resume();
    EXPECT_FALSE(Done("dig")) << "still digging";
    Later();
    for (int i = 0; i < 100 && pet->GetActivity() == TPet::kActivityDig; ++i)
        pet->Update(100);
    Resume();
    EXPECT_TRUE(Done("dig"));

    TZoo* zoo = TWorld::Get()->GetZoo();
    TWildAnimal* wild = zoo->GetActiveSpawns()[0]->animal.get();
    Later();
    zoo->LaunchCoo(pet, wild, false);
    Resume();
    EXPECT_TRUE(Done("coo"));
    EXPECT_FALSE(Done("befriend"));
    Later();
    wild->Befriend();
    Resume();
    EXPECT_TRUE(Done("befriend"));
    EXPECT_EQ(Manager()->GetCurrentTutorial(), "");
    EXPECT_FALSE(Manager()->IsScriptFailed());
}

TEST_F(TutorialPetTest, WildAnimalTipsPointAtTheUnfriendedBelowTheCharmBound)
{
    TZoo* zoo = TWorld::Get()->GetZoo();
    struct TCase
    {
        const char* bound;
        size_t shown;
    };
    // The cats have charm levels 0 and 2; the bound is exclusive.
    const TCase cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"3", 2}, {"", 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(std::string("target = 10, param = '") + c.bound + "'"), c.shown) << c.bound;
    zoo->GetActiveSpawns()[0]->animal->Befriend();
    EXPECT_EQ(Shown("target = 10, param = '3'"), 1u);
}

TEST_F(TutorialPetTest, TheStableQuestionsCountHatchedAndIncubatingAnimals)
{
    struct TCase
    {
        const char* name;
        std::vector<bool> eggs; // the stable in order, the first one the current pet
        int available;
        int incubating;
        int slot;
    };
    const TCase cases[] = {
        {"only the pet", {false}, 1, 0, 0},
        {"the first other one hatched", {false, false, true}, 2, 1, 0},
        {"two eggs before a hatched one", {false, true, true, false}, 2, 2, 2},
        {"every other one incubating", {false, true, true}, 1, 2, 0},
        {"an egg as the current animal", {true, true, false}, 1, 2, 1},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No pet is built from the records, so any of them may go.
        while (Stable()->GetAnimalCount() > 0)
            Stable()->RemoveAnimal(Stable()->GetAnimalCount() - 1);
        for (bool egg : c.eggs)
            Stable()->AddAnimal("cat", 0, 0, 0, egg);
        Stable()->SetCurrent(0);
        EXPECT_EQ(Ask("NumAvailablePets()"), std::to_string(c.available));
        EXPECT_EQ(Ask("NumIncubatingPets()"), std::to_string(c.incubating));
        EXPECT_EQ(Ask("GetAvailablePetSlot()"), std::to_string(c.slot));
    }
}
} // namespace
