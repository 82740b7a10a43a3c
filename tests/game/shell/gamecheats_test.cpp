// The developer console's commands: word splitting, the table in order with its word counts, and the answers.
#include "gametestsupport.h"

#include "../animals/pettestsupport.h"
#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "characters/avatarlibrary.h"
#include "characters/npclibrary.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "core/files/fileindex.h"
#include "core/script/script.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "support/workbook.h"
#include "world/lumpmanager.h"
#include "world/model/modelinstance.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <filesystem>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
// Feeds console lines to the game's DoCheat and checks both the answer and what the line changed
// in the world, the settings or the Lua globals. The fixture writes the files the commands read
// and switches cheat mode on; a test may replace either before OpenGame. The economy, pet and
// villager libraries are loaded by hand afterwards, before the commands that look things up in
// them. Steps within a test share one game, so later lines build on the state that earlier ones
// left. A few commands only take effect in the next World()->Update, which those tests call
// themselves.
class CheatTest : public TGameTest
{
protected:
    // The base SetUp has to run first: it writes a strings.xml of its own, which the one written
    // here replaces. That is why the window title is given again.
    void SetUp() override
    {
        TGameTest::SetUp();
        std::vector<std::pair<std::string, std::string>> rows = {{"windowtitle", "T"}};
        // Each text is its own key followed by both arguments, so an answer shows which string was
        // picked and what was put in. "inventory_cheat_yes[2|apple]" is that string with 2 and
        // apple; an argument that was not given leaves its place blank.
        for (const char* key :
             {"invalid_cheat",      "inventory_cheat_yes", "inventory_cheat_no", "npc_friend_no",
              "recipe_cheat_yes",   "recipe_cheat_no",     "path_cheat_off",     "path_cheat_on",
              "path_cheat_invalid", "unlockall_cheat_yes", "unlockall_cheat_no", "pattern_cheat_yes",
              "pattern_cheat_no",   "quest_cheat_yes",     "quest_cheat_no",     "reload_cheat_yes",
              "reload_cheat_error", "reload_cheat_no",     "reload_fx",          "levelup_cheat_yes",
              "levelup_cheat_no",   "questdone_cheat_yes", "questdone_cheat_no", "delivery_cheat_off",
              "delivery_cheat_on"})
            rows.emplace_back(key, std::string(key) + "[%1%|%2%]");
        rows.emplace_back("activequests_cheat", "Active: %1%");
        WriteAsset("strings.xml", StringFile(rows));
        // Each quest waits to be talked to after its set-up.
        for (const char* quest : {"first", "second", "chores", "welcome"})
            WriteAsset(std::string("quests/") + quest + ".lua",
                       "return function() coroutine.yield(); _TalkTo('molly'); coroutine.yield() end");
        // The cell after the medal names the quest of the row above, so the four form a chain:
        // first, second, chores, welcome. The jump to "chores" in the quest test counts on the two
        // before it.
        WriteAsset("quests/quests.xml", testsupport::WorkbookXml({{"quests",
                                                                   {{"note", "name", "medal"},
                                                                    {"", "first", "1"},
                                                                    {"", "second", "", "first"},
                                                                    {"", "chores", "2", "second"},
                                                                    {"", "welcome", "", "chores"}}}}));
        // One villager, who lives in another level, and three friendship levels.
        WriteAsset("config/npcs.xml", testsupport::WorkbookXml(
                                          {{"npcs", {{"name"}, {"molly", "npc_molly", "female"}}},
                                           {"levels", {{"label"}, {"a", "10"}, {"b", "30"}, {"c", "60"}}}}));
        // Counts its own runs, so a test can tell one reload from none or from two.
        WriteAsset("scripts/events.lua", "gEvents = ( gEvents or 0 ) + 1");
        // Starts another tutorial than the "other" which the quest test starts by hand; finding
        // "first" afterwards proves that this script ran again.
        WriteAsset("scripts/tutorial.lua", "StartTutorial( 'first' )");
        WriteAsset("scripts/style.lua", "gStyle = true");
        // Takes effect when the game opens, so a test that wants another value has to assign it
        // before OpenGame.
        m_lateSettings = {{"cheatmode", "1"}};
        WriteAsset("config/pets.xml", pettest::PetsWorkbook());
    }
    // Goes straight to DoCheat without the console dialog or Lua, and copies the answer so that it
    // compares as text.
    std::string Cheat(const std::string& line) { return m_game->DoCheat(line.c_str()).CStr(); }
    // The pet library of the workbook SetUp wrote (the game opens without its start-up steps).
    static void LoadPets()
    {
        // Load asks for this argument; nothing here reads it afterwards.
        int units = 0;
        TPetLibrary::GetInstance()->Load(units);
    }
    // The economy of the given items (name, source text) and recipes (name, type text), loaded now.
    void LoadEconomy(const std::vector<std::pair<std::string, std::string>>& items,
                     const std::vector<std::pair<std::string, std::string>>& recipes)
    {
        // The workbook has to be written before Load reads it, and the art before the scan that
        // looks for it. Call this after OpenGame, as the tests do.
        WriteAsset("config/economy.xml", testsupport::EconomyWorkbook(items, recipes));
        WriteClothingArt({"posy_posy_posy"});
        ScanAvatarArt();
        int units = 0;
        GetEconomy()->Load(units);
    }
};
} // namespace

TEST_F(CheatTest, DeveloperModeOffAnswersNothingAndChangesNothing)
{
    // Replaces the fixture's "1" while there is still time, before the game opens.
    m_lateSettings = {{"cheatmode", "0"}};
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    EXPECT_EQ(Cheat("money 500"), "");
    EXPECT_EQ(World()->GetInventory()->GetMoney(), 0);
    // With cheat mode on an unknown word answers "invalid_cheat"; with it off even that complaint
    // is held back.
    EXPECT_EQ(Cheat("nonsense"), "");
    // Through Lua the answer is an empty string, not nil.
    ASSERT_TRUE(Lua("gAnswer = type( DoCheat( 'profile' ) )"));
    EXPECT_EQ(Global("gAnswer"), "string");
    EXPECT_FALSE(m_game->IsProfileShown());
}

TEST_F(CheatTest, WordsAreSplitAtSingleSpacesAndCommandsMatchTheirWordCounts)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // With apple known, the double space is the only thing wrong with "inv  apple 2". An unknown
    // item would answer "inventory_cheat_no" instead.
    LoadEconomy({{"apple", "Garden"}}, {});
    struct TCase
    {
        const char* line;
        const char* answer;
    };
    // Each single space ends a word, so "inv  apple 2" has four words, the second one empty, and
    // fits no command. A space at the very end adds no word: "money 25 " still runs. Commands
    // differ over an argument they don't know: some fall back to "invalid_cheat", "path", "reload"
    // and "unlockall" have an answer of their own, and "deliveries" says nothing.
    const TCase cases[] = {
        {"", ""},
        {"inv  apple 2", "invalid_cheat[|]"},
        {"money", "invalid_cheat[|]"},
        {"money 12 13", "invalid_cheat[|]"},
        {"money 25 ", ""},
        {"frobnicate", "invalid_cheat[|]"},
        {"inv other", "invalid_cheat[|]"},
        {"tutorial sideways", "invalid_cheat[|]"},
        {"zone moon", "invalid_cheat[|]"},
        {"level jump 3", "invalid_cheat[|]"},
        {"path sideways", "path_cheat_invalid[|]"},
        {"reload nothing", "reload_cheat_no[nothing|]"},
        {"unlockall stars", "unlockall_cheat_no[stars|]"},
        {"deliveries maybe", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Cheat(c.line), c.answer) << "'" << c.line << "'";
    // The empty answer to "money 25 " was a success and not a refusal: the money arrived.
    EXPECT_EQ(World()->GetInventory()->GetMoney(), 25);
    // "profile" takes any number of words.
    EXPECT_EQ(Cheat("profile on and on"), "");
    EXPECT_TRUE(m_game->IsProfileShown());
}

TEST_F(CheatTest, InventoryCommandsAddWhatFitsAndKnowTheirItems)
{
    // Bags of 2 and then 4 slots of single pieces.
    WriteAsset("config/inventory.xml",
               testsupport::WorkbookXml(
                   {{"bags", {{"level", "slots", "stack"}, {"1", "2", "1"}, {"2", "4", "1"}}}}));
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // The types matter further down: "collar" and "posy" are both recipes, but only the bouquet
    // passes as a pattern.
    LoadEconomy({{"apple", "Garden"}, {"egg:2", "Egg"}, {"egg", "Egg"}},
                {{"collar", "Collar"}, {"posy", "Bouquet"}});
    TInventory* inventory = World()->GetInventory();
    // Five are asked for, but two slots of one piece each take only two. The answer gives the
    // number that went in, not the number typed.
    EXPECT_EQ(Cheat("inv apple 5"), "inventory_cheat_yes[2|apple]");
    // On failure the item's name is the first argument, where success puts the count.
    EXPECT_EQ(Cheat("inv pear 1"), "inventory_cheat_no[pear|]");
    // Clears out the two apples, which fill the bag; without this the egg and the collar below
    // would find no room.
    EXPECT_EQ(Cheat("inv empty"), "");
    EXPECT_TRUE(inventory->GetItems().empty());
    // The whole word names the item; the part after the colon is the amount's value.
    EXPECT_EQ(Cheat("inv egg:2 1"), "inventory_cheat_yes[1|egg]");
    ASSERT_EQ(inventory->GetItems().size(), 1u);
    EXPECT_EQ(inventory->GetItems()[0].item.variant, 2);
    EXPECT_EQ(Cheat("inv collar 1"), "inventory_cheat_yes[1|collar]");
    // Without a colon in the word the variant is -1, which sets it apart from a given value such
    // as the egg's 2.
    EXPECT_EQ(inventory->GetItems()[1].item.variant, -1);
    // The bag goes from two slots to four. The egg and the collar hold two of them, so "inv full"
    // has two left to fill.
    inventory->UpgradeBag();
    EXPECT_EQ(Cheat("inv full"), "");
    EXPECT_EQ(inventory->GetItems().size(), 4u);
    EXPECT_EQ(inventory->GetItems()[3].item.name, TSharedString("apple"));
    EXPECT_EQ(Cheat("recipe collar"), "recipe_cheat_yes[collar|]");
    EXPECT_TRUE(inventory->HasRecipe("collar"));
    EXPECT_EQ(Cheat("recipe cake"), "recipe_cheat_no[cake|]");
    EXPECT_EQ(Cheat("pattern posy"), "pattern_cheat_yes[posy|]");
    // A known recipe is still refused here, because its type is not that of a pattern.
    EXPECT_EQ(Cheat("pattern collar"), "pattern_cheat_no[collar|]");
    EXPECT_EQ(Cheat("unlockall seed"), "unlockall_cheat_yes[seed|]");
    EXPECT_EQ(inventory->GetSeedExperience(), 0) << "the meadow has no seed shop";
    // Needed before "unlockall pets", which takes its species from this library.
    LoadPets();
    EXPECT_EQ(Cheat("unlockall pets"), "unlockall_cheat_yes[pets|]");
    EXPECT_TRUE(World()->GetStable()->HasSpecies("cat"));
    // Read by hand, since "friend" finds both the villager and the friendship levels in this
    // workbook.
    TNPCLibrary::GetInstance()->Read("config/npcs.xml");
    EXPECT_EQ(Cheat("friend molly 3"), "");
    // Level 3 is the third row of the levels sheet: of 10, 30 and 60 it stores 60, the points and
    // not the level's number.
    EXPECT_EQ(Settings()->GetIntPreference("npc_molly_friendship", 0), 60);
    EXPECT_EQ(Cheat("friend nobody 3"), "npc_friend_no[nobody|]");
    // The library is a single shared instance, so it is destroyed here lest a later test find
    // molly in it.
    TNPCLibrary::Destroy();
}

TEST_F(CheatTest, QuestCommandsCheckTheQuestFileFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    TQuestManager* quests = World()->GetQuestManager();
    // Starts from a clean slate, so that the completed quests found below are the work of "goto".
    quests->ResetQuests();
    ASSERT_EQ(World()->GetTutorialManager()->GetScript()->DoLuaString("StartTutorial( 'other' )"), 0);
    // The name is turned into a script path, and the answer shows that path rather than the word
    // typed.
    EXPECT_EQ(Cheat("goto missing"), "quest_cheat_no[quests/missing.lua|]");
    // Jumping to the third quest of the chain marks the two before it as complete and leaves
    // "chores" active. Success has no answer text.
    EXPECT_EQ(Cheat("goto chores all"), "");
    EXPECT_TRUE(quests->IsQuestComplete("first"));
    EXPECT_TRUE(quests->IsQuestComplete("second"));
    EXPECT_TRUE(quests->IsQuestActive("chores"));
    // The jump restarts the tutorial: it runs again from its beginning.
    EXPECT_EQ(World()->GetTutorialManager()->GetCurrentTutorial(), "first");
    EXPECT_EQ(Cheat("questdone chores"), "questdone_cheat_yes[quests/chores.lua|]");
    // Only an active quest can be finished. The line before has just completed this one, so the
    // same words now get the refusal; a quest without a file gets "quest_cheat_no" instead.
    EXPECT_EQ(Cheat("questdone chores"), "questdone_cheat_no[quests/chores.lua|]");
    EXPECT_EQ(Cheat("questdone nothing"), "quest_cheat_no[quests/nothing.lua|]");
    // Starting a quest closes the speech bubble.
    World()->OpenSpeechBubble("player", "", "Hello");
    // The bubble has to be open at this point, or finding none after the quest starts would prove
    // nothing.
    ASSERT_NE(World()->GetSpeechBubble(), nullptr);
    EXPECT_EQ(Cheat("quest welcome"), "quest_cheat_yes[quests/welcome.lua|]");
    ASSERT_EQ(quests->GetActiveQuests().size(), 1u);
    EXPECT_EQ(quests->GetActiveQuests()[0]->GetName(), TSharedString("welcome"));
    EXPECT_EQ(World()->GetSpeechBubble(), nullptr);
    // The list of active quests shows at the end of the world's next update.
    ASSERT_TRUE(Lua("function DisplayDialog( t ) gDialogFile = t[1]; gDialogBody = t.body end"));
    EXPECT_EQ(Cheat("questactive now"), "");
    // Still nil: the command has only asked for the list, and the dialog waits for the update
    // below.
    EXPECT_EQ(Global("gDialogBody"), "nil");
    World()->Update(16);
    EXPECT_EQ(Global("gDialogFile"), "scripts/ok.lua");
    EXPECT_EQ(Global("gDialogBody"), "#Active: welcome");
    EXPECT_EQ(Cheat("quest reset"), "");
    EXPECT_EQ(quests->GetCompletedCount(), 0);
    // The default passed is 1, so reading 0 proves that the reset stored a value and did not
    // merely find none.
    EXPECT_EQ(Settings()->GetIntPreference("quest_complete_first", 1), 0);
    EXPECT_EQ(Cheat("progress 2"), "");
    EXPECT_EQ(Settings()->GetIntPreference("progress_medal_2", 0), 1);
    EXPECT_EQ(Cheat("deliveries off"), "delivery_cheat_off[|]");
    // The words run opposite to the flag: "deliveries off" makes GetFreeDeliveries true, and "on"
    // makes it false again.
    EXPECT_TRUE(World()->GetFreeDeliveries());
    EXPECT_EQ(Cheat("deliveries on"), "delivery_cheat_on[|]");
    EXPECT_FALSE(World()->GetFreeDeliveries());
    EXPECT_EQ(Cheat("tutorial off"), "");
    EXPECT_FALSE(World()->GetTutorialManager()->IsEnabled());
    // Gives "tutorial reset" something to clear; the check after it makes sure that the mark was
    // really stored.
    World()->GetTutorialManager()->MarkDone("walk", false, false);
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_walk", 0), 1);
    EXPECT_EQ(Cheat("tutorial reset"), "");
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_walk", 1), 0);
}

TEST_F(CheatTest, ReloadsSwitchesAndTheZoneChange)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    EXPECT_EQ(Cheat("reload events"), "reload_cheat_yes[events|]");
    // A count of 1 also shows that the script had not run while the game was opening.
    EXPECT_EQ(Global("gEvents"), "1");
    EXPECT_EQ(Cheat("reload tutorial"), "reload_cheat_yes[tutorial|]");
    EXPECT_EQ(Cheat("reload style"), "");
    // This reload answers nothing even when it works, so the script's global is the only sign of
    // it.
    EXPECT_EQ(Global("gStyle"), "true");
    EXPECT_EQ(Cheat("reload camera"), "reload_cheat_yes[camera|]");
    // The portrait is drawn again through the reloaded player-icon camera.
    EXPECT_TRUE(World()->GetPlayer()->GetIconTexture());
    TFXManager* before = World()->GetFXManager();
    EXPECT_EQ(Cheat("reload fx"), "reload_fx[|]");
    EXPECT_NE(World()->GetFXManager(), nullptr);
    (void)before;
    EXPECT_EQ(Cheat("path off"), "path_cheat_off[|]");
    EXPECT_FALSE(World()->GetTileEngine()->IsPathingEnabled());
    EXPECT_EQ(Cheat("path on"), "path_cheat_on[|]");
    EXPECT_TRUE(World()->GetTileEngine()->IsPathingEnabled());
    EXPECT_EQ(Cheat("path show"), "");
    // Layer 3 is the third of the seven sprite layers (sprite layer 4).
    EXPECT_EQ(Cheat("layer 3 off"), "");
    EXPECT_FALSE(World()->GetTileEngine()->GetLayer(4)->IsVisible());
    EXPECT_EQ(Cheat("layer 3 on"), "");
    EXPECT_TRUE(World()->GetTileEngine()->GetLayer(4)->IsVisible());
    EXPECT_EQ(Cheat("3d off"), "");
    EXPECT_FALSE(ModelDrawingEnabled);
    // The switch belongs to neither the game nor the world, so it is turned on again for whatever
    // draws models later.
    EXPECT_EQ(Cheat("3d on"), "");
    EXPECT_TRUE(ModelDrawingEnabled);
    EXPECT_EQ(Cheat("time 2.5"), "");
    EXPECT_FLOAT_EQ(m_game->GetSpeedFactor(), 2.5f);
    EXPECT_EQ(Cheat("time fast"), "");
    // A word that is no number reads as 0. The factor stays there for the rest of the test, which
    // doesn't hold up the zone change below, because the test calls World()->Update itself.
    EXPECT_FLOAT_EQ(m_game->GetSpeedFactor(), 0.0f);
    EXPECT_EQ(Cheat("portal gate"), "");
    // The test level has no portal to that zone: nothing opens.
    EXPECT_FALSE(World()->GetTown()->IsPortalEnabled("gate"));
    EXPECT_EQ(Cheat("enable droprecipes"), "");
    // The name is stored with the prefix "enabled_", and the world reports it as enabled at once.
    EXPECT_EQ(Settings()->GetIntPreference("enabled_droprecipes", 0), 1);
    EXPECT_TRUE(World()->IsEnabled("droprecipes"));
    // This name reaches the lump manager, which has a switch of its own.
    EXPECT_EQ(Cheat("enable lumps"), "");
    EXPECT_TRUE(World()->GetLumpManager()->IsEnabled());
    // The zone change runs at the end of the world's next update.
    ASSERT_TRUE(Lua("SetCurrentLevel( 'grass' ); function DoModal( f ) gLoaded = f end"));
    EXPECT_EQ(Cheat("zone tropics"), "");
    EXPECT_EQ(Global("gLastLevel"), "nil");
    World()->Update(16);
    // Holds the level being left, while the settings already name the new one.
    EXPECT_EQ(Global("gLastLevel"), "grass");
    EXPECT_EQ(Global("gLoaded"), "scripts/loading.lua");
    EXPECT_EQ(Settings()->GetCurrentLevel(), TSharedString("tropics"));
}

TEST_F(CheatTest, PetCommandsNeedAPetAndStopAtTheTopLevel)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    LoadPets();
    // Without a pet the three commands do nothing and answer nothing, though their words are
    // right.
    EXPECT_EQ(Cheat("energy 50"), "");
    EXPECT_EQ(Cheat("levelup dig"), "");
    EXPECT_EQ(Cheat("level dig 2"), "");
    // The stable needs the animal first, as CreatePet makes the player's pet from it.
    World()->GetStable()->AddAnimal("cat", 0, 0, 0, false);
    World()->GetPlayer()->CreatePet(World()->GetStable());
    TAnimalStats* pet = World()->GetPlayer()->GetPet()->GetStats();
    EXPECT_EQ(Cheat("energy 150"), "");
    // 150 is more than the meter holds, so it stops at the maximum. The full meter matters again
    // for the level-up below.
    EXPECT_EQ(pet->GetHappiness(), pet->GetMaxHappiness());
    EXPECT_EQ(Cheat("level dig 99"), "");
    // 99 is cut down to the library's highest dig level, which leaves the next "levelup dig"
    // nothing to raise.
    EXPECT_EQ(pet->GetDigLevel(), TPetLibrary::GetInstance()->GetMaxDigLevel());
    EXPECT_EQ(Cheat("levelup dig"), "levelup_cheat_no[|]");
    EXPECT_EQ(Cheat("levelup happiness"), "levelup_cheat_yes[|]");
    // The word typed is "happiness", but the level it raises is charm, and with it the size of the
    // happiness meter.
    EXPECT_EQ(pet->GetCharmLevel(), 1);
    EXPECT_EQ(pet->GetHappiness(), 60) << "a full meter stays full at the larger maximum";
    EXPECT_EQ(Cheat("levelup sideways"), "");
}

namespace
{
TEST_F(CheatTest, ThePetIconCommandSavesAPictureOfEverySpeciesInTheCommonFolder)
{
    // A second species made from the cat's rows, so that "every species" means more than one. It
    // has to be in place before LoadPets reads the workbook.
    WriteAsset("config/pets.xml",
               pettest::PetsWorkbook(
                   {}, {}, {{"cat", pettest::SpeciesRows("cat")}, {"owl", pettest::SpeciesRows("cat")}}));
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    LoadPets();
    EXPECT_EQ(Cheat("icon pet"), "");
    for (const char* species : {"cat", "owl"})
    {
        // The command's answer is empty, so the files are the evidence: cat_icon.png and
        // owl_icon.png.
        const std::filesystem::path file =
            std::filesystem::path(GetFolderRoot(1).CStr()) / (std::string(species) + "_icon.png");
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // Every species into the stable, with a nest more whenever the animals outnumber the nests.
    EXPECT_EQ(World()->GetInventory()->GetNestCount(), 1);
    EXPECT_EQ(Cheat("unlockall pets"), "unlockall_cheat_yes[pets|]");
    EXPECT_TRUE(World()->GetStable()->HasSpecies("owl"));
    EXPECT_EQ(World()->GetStable()->GetAnimalCount(), 2);
    // The first animal fits the one nest there is; the second makes two animals for one nest, so a
    // nest is added.
    EXPECT_EQ(World()->GetInventory()->GetNestCount(), 2);
    Cheat("unlockall pets");
    EXPECT_EQ(World()->GetStable()->GetAnimalCount(), 2) << "species already held are skipped";
}
} // namespace
