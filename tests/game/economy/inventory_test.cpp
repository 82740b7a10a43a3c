// The inventory: stacking and slots, variants, removal order, the dry run, money with pending money,
// learning, saved keys, listeners and the Lua globals.
#include "../world/worldloadsupport.h"
#include "economytestsupport.h"

#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "core/base/config.h"
#include "core/files/prefsdb.h"
#include "core/gamestate/gamestate.h"
#include "core/window/text.h"
#include "economy/clothingids.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"
#include "support/savedfixture.h"

#include <memory>
#include <set>

using namespace TS50;
using economytest::Recipe;
using economytest::Row;
using economytest::TEconomyTest;

namespace
{
std::vector<std::string> Item(economytest::TFields fields)
{
    return Row(economytest::ItemColumns(), fields);
}

struct TCountingListener : IInventoryUpdate, IMoneyUpdate
{
    // Counts first and leaves afterwards, so the call in which the listener removes itself is
    // still counted.
    void OnInventoryUpdate() override
    {
        ++inventoryCalls;
        if (leave)
            leave->RemoveInventoryListener(this);
    }
    void OnMoneyUpdate() override { ++moneyCalls; }
    int inventoryCalls = 0;
    int moneyCalls = 0;
    // When set, the listener takes itself off this inventory in the middle of a notification,
    // which changes the list while the inventory is walking through it.
    TInventory* leave = nullptr;
};

// A money display that keeps what it was told (a bare text has no layout to hold it).
struct TShownText : TText
{
    void SetText(const TSharedString& text) override { shown = text.CStr(); }
    std::string shown;
};

class InventoryTest : public TEconomyTest
{
protected:
    // Bags of 3 slots of 10, then 4 of 20; the table knows apples, pears, eggs, a pie, a collar, a shirt.
    void StartWorld(const std::vector<std::vector<std::string>>& bagRows = {{"1", "3", "10"},
                                                                            {"2", "4", "20"}},
                    const std::vector<std::vector<std::string>>& extraRecipes = {})
    {
        // The sheet starts with its heading row and the bag rows follow. An empty bagRows leaves a
        // sheet with headings and no levels.
        testsupport::TSheetRows rows = {{"level", "slots", "stack"}};
        rows.insert(rows.end(), bagRows.begin(), bagRows.end());
        WriteAsset("config/inventory.xml", testsupport::WorkbookXml({{"bags", rows}}));
        WriteAsset("strings.xml",
                   StringFile({{"windowtitle", "Inventory test"}, {"moneydisplay", "Coins: %1%"}}));
        WriteAsset("scripts/mainloop.lua",
                   "gMedals = '' function CheckForMedal(m) gMedals = gMedals .. m .. ';' end "
                   "kMedal_Entrepreneur = 'E' kMedal_MasterCollarMaker = 'C' "
                   "kMedal_MasterTailor = 'T'");
        // The pie needs three apples, which the crafting tests count on. The posy is known from
        // the start through its AREA field and so needs no learning.
        std::vector<std::vector<std::string>> recipes = {
            Recipe({{"Name", "pie"}, {"Type", "Food"}}, {{"apple", "3"}}),
            Recipe({{"Name", "redcollar"}, {"Type", "Collar"}}, {{"pear", "1"}}),
            Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {}),
            Recipe({{"Name", "posy"}, {"Type", "Bouquet"}, {"AREA", "startup"}}, {})};
        recipes.insert(recipes.end(), extraRecipes.begin(), extraRecipes.end());
        WriteEconomy(
            {Item({{"Comm", "apple"}}), Item({{"Comm", "pear"}}), Item({{"Comm", "egg"}, {"Source", "Egg"}})},
            {Recipes(recipes)});
        // The files above have to be written before this point. The user must exist before the
        // world does, because the inventory's saved keys belong to the current user.
        StartGame();
        Settings()->CreateNewUser("Ann");
        Load();
        worldtest::CreateLoadedWorld("grass");
        TWorld::Get()->EnterLevel();
    }
    void TearDown() override
    {
        // Tests that have already destroyed their world come through here too, so this call may
        // find no world left.
        TWorld::Destroy();
        TEconomyTest::TearDown();
    }
    // Asks the world each time, because some tests destroy the world and make another, which
    // brings a new inventory.
    TInventory* Inventory() const { return TWorld::Get()->GetInventory(); }
    std::string Saved(const std::string& key)
    {
        // The "-" marks a key that was never saved, which an empty saved text could not be told
        // from otherwise.
        return Prefs()->GetString(key.c_str(), "-", Settings()->GetCurrentUser()).CStr();
    }
    std::string Bag() const
    {
        // Writes each slot as name, variant and count in slot order, with a space after each, as
        // in "apple:-1x10 apple:-1x3 ". An empty bag gives an empty text.
        std::string text;
        for (const TBagSlot& slot : Inventory()->GetItems())
            text += std::string(slot.item.name.CStr()) + ":" + std::to_string(slot.item.variant) + "x" +
                    std::to_string(slot.count) + " ";
        return text;
    }
    const TVec2 kNowhere = TVec2(-1.0f, 0.0f);
};
} // namespace

TEST_F(InventoryTest, AddingFillsMatchingSlotsThenAppendsUpToTheSlotCount)
{
    StartWorld();
    TInventory* bag = Inventory();
    EXPECT_EQ(bag->MaxInventorySlots(), 3);
    EXPECT_EQ(bag->GetStackLimit(), 10);
    EXPECT_EQ(bag->AddItem(TItemAmount("apple", -1), 8, kNowhere), 8);
    // Two of the five apples top up the first slot from 8 to 10 and the other three open a second
    // slot.
    EXPECT_EQ(bag->AddItem(TItemAmount("apple", -1), 5, kNowhere), 5);
    EXPECT_EQ(Bag(), "apple:-1x10 apple:-1x3 ");
    // AddItem returns what went in, not what was asked for: the one slot left holds 10 pears and
    // the other 15 are turned away.
    EXPECT_EQ(bag->AddItem(TItemAmount("pear", -1), 25, kNowhere), 10) << "only one slot was left";
    // The second apple slot holds 3 and has room for 7 more; with no slot free, the other two of
    // the nine do not fit.
    EXPECT_EQ(bag->AddItem(TItemAmount("apple", -1), 9, kNowhere), 7);
    EXPECT_EQ(Bag(), "apple:-1x10 apple:-1x10 pear:-1x10 ");
    EXPECT_TRUE(TWorld::Get()->GetTutorialManager()->GetPendingEvent().IsEmpty())
        << "something went in each time";
    // The pear slot is full and no slot is free, so nothing goes in at all. Only then is the
    // tutorial event raised; the partial adds above left it empty.
    EXPECT_EQ(bag->AddItem(TItemAmount("pear", -1), 1, kNowhere), 0);
    EXPECT_EQ(TWorld::Get()->GetTutorialManager()->GetPendingEvent(), TSharedString("pickupinventoryfull"));
    // An unknown name is refused with a line in the log, before room matters.
    EXPECT_EQ(bag->AddItem(TItemAmount("stone", -1), 1, kNowhere), 0);
    EXPECT_NE(Log().find("Attempting to pickup item type stone, but that item type does not exist!"),
              std::string::npos);
    EXPECT_EQ(bag->AddItem(TItemAmount("redcollar", -1), 1, kNowhere), 0)
        << "a collar is known, but the bag is full";
    EXPECT_EQ(bag->GetFreeSlots(), 0);
    EXPECT_TRUE(bag->CanUpgradeBag());
    // The default table has two bag levels, so one upgrade reaches the last one. The saved level
    // counts from 0, which is why the second level is stored as "1" below.
    bag->UpgradeBag();
    EXPECT_FALSE(bag->CanUpgradeBag());
    EXPECT_EQ(bag->GetStackLimit(), 20);
    // 10 + 10 in the apple slots and 20 in the new slot.
    EXPECT_TRUE(bag->HasRoomFor(TItemAmount("apple", -1), 40));
    // Forty is the exact limit. The half-full pear slot does not help, since apples cannot share
    // it.
    EXPECT_FALSE(bag->HasRoomFor(TItemAmount("apple", -1), 41));
    EXPECT_EQ(Saved("inv_level"), "1");
}

TEST_F(InventoryTest, VariantsMatchThroughMinusOneAndEggLevelsNeverShare)
{
    StartWorld();
    TInventory* bag = Inventory();
    // Two eggs of different levels take a slot each, although both would fit into one stack of 10.
    bag->AddItem(TItemAmount("egg", 3), 1, kNowhere);
    bag->AddItem(TItemAmount("egg", 7), 1, kNowhere);
    EXPECT_EQ(Bag(), "egg:3x1 egg:7x1 ");
    // As a query, variant -1 matches every variant of the name; a definite variant matches just
    // its own.
    EXPECT_EQ(bag->GetItemCount(TItemAmount("egg", -1)), 2);
    EXPECT_EQ(bag->GetItemCount(TItemAmount("egg", 7)), 1);
    bag->ClearBag();
    // A slot that holds variant -1 accepts the level 7 egg too. The unit takes on the slot's
    // variant, so the bag shows egg:-1x2 and no longer a 7.
    bag->AddItem(TItemAmount("egg", -1), 1, kNowhere);
    bag->AddItem(TItemAmount("egg", 7), 1, kNowhere);
    EXPECT_EQ(Bag(), "egg:-1x2 ");
    ASSERT_TRUE(Lua("gCount = NumItemsByName( 'egg' )"));
    EXPECT_EQ(Global("gCount"), "2");
}

TEST_F(InventoryTest, RemovingTakesTheNamedSlotThenFromTheFirstAndNotifiesOnlyWhenAsked)
{
    StartWorld({{"1", "6", "10"}});
    TInventory* bag = Inventory();
    TCountingListener listener;
    bag->AddInventoryListener(&listener);
    const int user = Settings()->GetCurrentUser();
    // The slots are written as saved keys because AddItem would put all seven apples into one
    // stack, and the test needs the same item spread over three slots.
    Prefs()->SetString("inv_bags", "3", user, false);
    for (int i = 0; i < 3; ++i)
    {
        Prefs()->SetString(TSharedString::Printf("inv_item_%d", i), "apple:-1", user, false);
        Prefs()->SetString(TSharedString::Printf("inv_count_%d", i), i == 2 ? "5" : "1", user, false);
    }
    bag->LoadSaved();
    EXPECT_EQ(Bag(), "apple:-1x1 apple:-1x1 apple:-1x5 ");
    // Loading may have notified already, so the later checks count from here.
    const int calls = listener.inventoryCalls;
    const std::string savedBags = Saved("inv_bags");
    // Slot 2 is named, so it goes from 5 to 3 while the single apples before it stay.
    bag->RemoveItem(TItemAmount("apple", -1), 2, 2, false);
    EXPECT_EQ(Bag(), "apple:-1x1 apple:-1x1 apple:-1x3 ") << "the named slot goes first";
    EXPECT_EQ(listener.inventoryCalls, calls);
    EXPECT_EQ(Saved("inv_bags"), savedBags) << "without the flag nothing is saved";
    // Without a named slot the removal starts at the front: it empties the two slots of one apple
    // each, and emptied slots disappear. The slot of 3 moves from index 2 to index 0, and the
    // saved keys are numbered anew to match.
    bag->RemoveItem(TItemAmount("apple", -1), -1, 2, true);
    EXPECT_EQ(Bag(), "apple:-1x3 ");
    EXPECT_EQ(listener.inventoryCalls, calls + 1);
    EXPECT_EQ(Saved("inv_bags"), "1");
    EXPECT_EQ(Saved("inv_item_0"), "apple:-1");
    EXPECT_EQ(Saved("inv_count_0"), "3");
    // Asking for more than is there empties the bag and stops; no count goes below zero.
    bag->RemoveItem(TItemAmount("apple", -1), -1, 40, true);
    EXPECT_EQ(Bag(), "");
    // The inventory keeps a pointer to the listener, which lives on this test's stack, so it has
    // to be taken off before the test ends.
    bag->RemoveInventoryListener(&listener);
}

TEST_F(InventoryTest, TheDryRunChangesNothingAndTellsNobody)
{
    StartWorld({{"1", "2", "10"}});
    TInventory* bag = Inventory();
    // Both slots are filled to the limit, so a new item fits only if the exchange frees a whole
    // slot.
    bag->AddItem(TItemAmount("apple", -1), 10, kNowhere);
    bag->AddItem(TItemAmount("pear", -1), 10, kNowhere);
    TCountingListener listener;
    bag->AddInventoryListener(&listener);
    // Whatever is pending from the set-up is cleared, so an event found later could only come from
    // the dry run.
    TWorld::Get()->GetTutorialManager()->ClearPendingEvent();
    const std::string before = Bag();
    // The removal is reckoned before the addition: taking 10 apples empties their slot and the pie
    // fits in. Taking 3 leaves 7 apples in the slot, so the second check finds no place for it.
    EXPECT_TRUE(bag->CheckItemList({TItemAmount("apple", -1)}, {10}, {TItemAmount("pie", -1)}, {1}));
    EXPECT_FALSE(bag->CheckItemList({TItemAmount("apple", -1)}, {3}, {TItemAmount("pie", -1)}, {1}));
    EXPECT_EQ(Bag(), before);
    EXPECT_EQ(listener.inventoryCalls, 0);
    EXPECT_TRUE(TWorld::Get()->GetTutorialManager()->GetPendingEvent().IsEmpty());

    const TRecipe* pie = GetEconomy()->FindRecipe(0, "pie");
    // The apples are there, so a false at this point comes from the recipe not being learned.
    EXPECT_FALSE(bag->CanCraft(pie, false)) << "not learned";
    bag->LearnRecipe("pie", false);
    EXPECT_TRUE(bag->CanCraft(pie, false));
    // With true the result must also fit into the bag after the ingredients are taken; with false
    // the recipe and the ingredients are enough.
    EXPECT_FALSE(bag->CanCraft(pie, true)) << "seven apples and the pears leave no slot for the pie";
    bag->RemoveItem(TItemAmount("pear", -1), -1, 10, true);
    EXPECT_TRUE(bag->CanCraft(pie, true));
    // Two apples remain, one short of the three the pie needs.
    bag->RemoveItem(TItemAmount("apple", -1), -1, 8, true);
    EXPECT_FALSE(bag->CanCraft(pie, false));
    EXPECT_FALSE(bag->CanCraft(nullptr, false));
    bag->RemoveInventoryListener(&listener);
}

TEST_F(InventoryTest, MoneyClampsOnlyWhenAddedAndShowsPendingMoney)
{
    StartWorld();
    TInventory* bag = Inventory();
    TCountingListener listener;
    bag->AddMoneyListener(&listener);
    auto text = std::make_unique<TShownText>();
    bag->SetMoney(30);
    // 30 - 50 would be -20, and AddMoney stops at 0. SetMoney stores what it is given, so the -5
    // below stays negative.
    bag->AddMoney(-50);
    EXPECT_EQ(bag->GetMoney(), 0);
    bag->SetMoney(-5);
    EXPECT_EQ(bag->GetMoney(), -5);
    bag->SetMoney(100);
    // Pending money is counted in whatever is shown or asked for: 100 - 20 = 80 in GetMoney, in
    // the display and in Lua. The saved key and the game state keep the settled 100.
    bag->AddPendingMoney(-20);
    // The display gets its text as soon as it is added, without waiting for the next change of
    // money.
    bag->AddMoneyDisplay(text.get());
    EXPECT_EQ(bag->GetMoney(), 80);
    EXPECT_EQ(text->shown, "Coins: 80");
    ASSERT_TRUE(Lua("gMoney = GetMoney()"));
    EXPECT_EQ(Global("gMoney"), "80");
    EXPECT_EQ(Saved("inv_money"), "100") << "pending money is never saved";
    EXPECT_EQ(TGameState::Get()->GetState("Money").ToInt(), 100);
    EXPECT_EQ(listener.moneyCalls, 6);
    // Four entries, matching the four calls of SetMoney and AddMoney.
    EXPECT_EQ(Global("gMedals"), "E;E;E;E;");
    bag->ClearPendingMoney();
    EXPECT_EQ(bag->GetMoney(), 100);
    // The inventory does not own the display, so it is removed before the unique_ptr deletes it.
    bag->RemoveMoneyDisplay(text.get());
    bag->RemoveMoneyListener(&listener);
}

TEST_F(InventoryTest, LearningCountsOnceAndUnknownPatternsAreRefused)
{
    StartWorld();
    TInventory* bag = Inventory();
    TCountingListener listener;
    bag->AddInventoryListener(&listener);
    bag->LearnRecipe("pie", true);
    // The repeat is silent: it adds no saved entry, no listener call and no medal check.
    bag->LearnRecipe("pie", true);
    bag->LearnRecipe("redcollar", false);
    bag->LearnRecipe("mystery", false);
    bag->LearnPattern("top_tshirt_blue", false);
    // The pie is a recipe but no clothing, so learning it as a pattern is refused with a line in
    // the log.
    bag->LearnPattern("pie", false);
    // The four calls that taught something new: pie, redcollar, mystery and the shirt pattern. The
    // repeat and the refused pattern tell nobody.
    EXPECT_EQ(listener.inventoryCalls, 4);
    // One check for each recipe learned, whatever its type, and then one for the pattern.
    EXPECT_EQ(Global("gMedals"), "C;C;C;T;");
    EXPECT_NE(Log().find("ERROR: Trying to earn clothing recipe that doesn't exist: pie"), std::string::npos);
    EXPECT_FALSE(bag->HasPattern("pie"));
    EXPECT_TRUE(bag->HasRecipe("mystery")) << "a recipe name is learned even when unknown";
    // Pie, redcollar and mystery. The posy, known from the start, is not among the saved names.
    EXPECT_EQ(Saved("inv_recipes"), "3");
    EXPECT_EQ(Saved("inv_recipes_1"), "redcollar");
    EXPECT_EQ(Saved("inv_patterns_0"), "top_tshirt_blue");
    // The unknown name belongs to no type, so it is learned without raising one of these counts.
    EXPECT_EQ(TGameState::Get()->GetState("RecipesLearned").ToInt(), 1);
    EXPECT_EQ(TGameState::Get()->GetState("CollarsLearned").ToInt(), 1);
    EXPECT_EQ(TGameState::Get()->GetState("ClothesLearned").ToInt(), 1);
    // HasAllRecipes counts the available recipes of the type only (posy is known from the start).
    EXPECT_TRUE(bag->HasAllRecipes(0));
    EXPECT_TRUE(bag->HasAllRecipes(3));
    EXPECT_TRUE(bag->HasAllRecipes(1));
    ASSERT_TRUE(Lua("gAll = HasAllRecipes( 2 ) gKnown = HasRecipe( 'pie' ) gPattern = HasPattern( 'pie' )"));
    EXPECT_EQ(Global("gAll"), "true");
    EXPECT_EQ(Global("gKnown"), "true");
    EXPECT_EQ(Global("gPattern"), "false");
    bag->RemoveInventoryListener(&listener);
}

TEST_F(InventoryTest, TheSavedStateComesBackWithoutUnknownNamesAndClippedCounts)
{
    StartWorld();
    TInventory* bag = Inventory();
    bag->UpgradeBag();
    bag->AddItem(TItemAmount("apple", -1), 4, kNowhere);
    bag->AddItem(TItemAmount("egg", 5), 1, kNowhere);
    bag->LearnRecipe("pie", false);
    bag->LearnPattern("posy", false);
    bag->SetMoney(12);
    bag->IncreaseStableLevel();
    const int user = Settings()->GetCurrentUser();
    // The keys are damaged after the last change through the inventory, because each change that
    // saves would write them over again.
    Prefs()->SetString("inv_bags", "5", user, false);
    Prefs()->SetString("inv_item_2", "ghost:-1", user, false);
    Prefs()->SetString("inv_count_2", "1", user, false);
    Prefs()->SetString("inv_item_3", "pear", user, false);
    Prefs()->SetString("inv_count_3", "99", user, false);
    Prefs()->SetString("inv_recipes", "2", user, false);
    Prefs()->SetString("inv_recipes_1", "mystery", user, false);

    // A second inventory made with false reads the same saved keys, while the world's own
    // inventory goes on undisturbed.
    TInventory again(false);
    int units = 0;
    EXPECT_EQ(again.GetWeight(), 1);
    // One call does the whole load: it reports one unit, as much as GetWeight announces, and
    // returns true for finished.
    EXPECT_TRUE(again.Load(units));
    EXPECT_EQ(units, 1);
    ASSERT_EQ(again.GetItems().size(), 3u) << "the unknown name is dropped and the slot count cuts the rest";
    EXPECT_EQ(again.GetItems()[1].item.variant, 5);
    EXPECT_EQ(again.GetItems()[2].item.name, TSharedString("pear"));
    EXPECT_EQ(again.GetItems()[2].item.variant, 0) << "a text without a colon is variant 0";
    // The saved 99 is cut to the stack limit of the upgraded bag, so the bag level has to be known
    // before the slots are read.
    EXPECT_EQ(again.GetItems()[2].count, 20);
    // The count says two recipes, but the second name is in no table and is left out.
    EXPECT_EQ(again.GetRecipes(), (std::vector<TSharedString>{"pie"}));
    EXPECT_EQ(again.GetPatterns(), (std::vector<TSharedString>{"posy"}));
    EXPECT_EQ(again.GetMoney(), 12);
    EXPECT_EQ(again.GetStableLevel(), 1);
    EXPECT_EQ(again.GetNestCount(), 2);
}

TEST_F(InventoryTest, BadBagRowsAreSkippedAndListenersLeavingDuringACallAreNotCalledAgain)
{
    // The first row has a stack of 0 and the second a slot count of -1. Both are dropped, and the
    // third row then serves as the first level.
    StartWorld({{"1", "3", "0"}, {"2", "-1", "5"}, {"3", "2", "4"}});
    TInventory* bag = Inventory();
    EXPECT_EQ(bag->MaxInventorySlots(), 2) << "only the third row is kept";
    EXPECT_NE(Log().find("Inventory level 1 skipped"), std::string::npos) << Log();

    TCountingListener twice, leaving, after;
    leaving.leave = bag;
    // Two listeners are registered twice, and one of them leaves during its own call. A single
    // walk over the list thus meets repeated entries and removals.
    bag->AddInventoryListener(&twice);
    bag->AddInventoryListener(&leaving);
    bag->AddInventoryListener(&twice);
    bag->AddInventoryListener(&leaving);
    bag->AddInventoryListener(&after);
    bag->NotifyInventoryUpdate();
    // Once for each registration.
    EXPECT_EQ(twice.inventoryCalls, 2);
    // Its first call removes both of its entries, so the second one, still ahead in the walk, must
    // not be called. The listener after it must not be skipped either.
    EXPECT_EQ(leaving.inventoryCalls, 1);
    EXPECT_EQ(after.inventoryCalls, 1);
    // One removal takes off both registrations; the count of 2 does not move in the next round.
    bag->RemoveInventoryListener(&twice);
    bag->NotifyInventoryUpdate();
    EXPECT_EQ(twice.inventoryCalls, 2);
    EXPECT_EQ(after.inventoryCalls, 2);
    bag->RemoveInventoryListener(&after);
}

TEST_F(InventoryTest, TheGlobalsAnswerFromTheWorldsInventoryOnlyAndNilOnceItIsGone)
{
    StartWorld();
    Inventory()->SetMoney(7);
    {
        // An inventory made with false must not take over the Lua globals. The block ends its life
        // before the second question, so its destruction is shown not to unhook the world's
        // inventory either.
        TInventory creator(false);
        creator.SetMoney(500);
        ASSERT_TRUE(Lua("gMoney = GetMoney() gSlots = MaxInventorySlots()"));
        EXPECT_EQ(Global("gMoney"), "7");
        EXPECT_EQ(Global("gSlots"), "3");
    }
    ASSERT_TRUE(Lua("gMoney = GetMoney()"));
    EXPECT_EQ(Global("gMoney"), "7");
    // Once the world is gone the global still exists and answers nil, so a script that asks late
    // does not fail.
    TWorld::Destroy();
    ASSERT_TRUE(Lua("gMoney = GetMoney()"));
    EXPECT_EQ(Global("gMoney"), "nil");
}

TEST_F(InventoryTest, WithoutTheBagFileNothingCanBeAdded)
{
    // The bag sheet has its headings and no rows, so there is no level to take slots from.
    StartWorld({});
    EXPECT_EQ(Inventory()->MaxInventorySlots(), 0);
    EXPECT_EQ(Inventory()->AddItem(TItemAmount("apple", -1), 1, kNowhere), 0);
    // Filling has to end at once when there are no slots to fill.
    Inventory()->FillBag();
    EXPECT_TRUE(Inventory()->GetItems().empty());
}

TEST_F(InventoryTest, ClothingIsOwnedPerSlotAndTakingTheWornPieceChangesTheLook)
{
    StartWorld();
    TInventory* bag = Inventory();
    TClothingPart blue("top_tshirt_blue");
    blue.model = "tshirt";
    blue.texture = "blue";
    // Two equal pieces are added and kept as two entries, told apart only by their ids, which
    // count up from 1.
    const int first = bag->AddClothing(kOutfitTop, blue);
    const int second = bag->AddClothing(kOutfitTop, blue);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(Saved("inv_clothing_id"), "2");
    // In these keys 8 is the number of the top slot. The key holds the number of pieces, and each
    // piece's fields follow under its index.
    EXPECT_EQ(Saved("inv_clothing_8"), "2");
    EXPECT_EQ(Saved("inv_clothing_8_model_1"), "tshirt");
    EXPECT_EQ(Saved("inv_clothing_8_id_1"), "2");
    EXPECT_EQ(bag->CountClothing("top_tshirt_blue", true), 2);

    // Wear the second piece.
    TOutfit look;
    TAvatarLibrary::LoadOutfit("player", look);
    // The look copies the piece together with its id, and the id is what ties the look to the
    // second of the two equal shirts.
    look.parts[kOutfitTop] = bag->GetClothingList(kOutfitTop)[1];
    TAvatarLibrary::SaveOutfit("player", look, false);
    // With true the ids are compared, so only the second shirt counts as worn. With false an equal
    // model and texture are enough, and the first one counts too.
    EXPECT_TRUE(bag->IsWorn(kOutfitTop, bag->GetClothingList(kOutfitTop)[1], true));
    EXPECT_FALSE(bag->IsWorn(kOutfitTop, bag->GetClothingList(kOutfitTop)[0], true));
    EXPECT_TRUE(bag->IsWorn(kOutfitTop, bag->GetClothingList(kOutfitTop)[0], false));
    // Without the worn piece one of the two shirts is left to count.
    EXPECT_EQ(bag->CountClothing("top_tshirt_blue", false), 1);

    // The unworn piece goes first; the worn one last, and it leaves the look. Only the second take
    // rebuilds the avatar from the saved look, which here also turns it male.
    TPlayer* player = TWorld::Get()->GetPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetGender(), 0);
    // The gender is changed in the saved look alone. The player on screen takes it over only when
    // the avatar is rebuilt, which makes the rebuild visible to the test.
    look.gender = 1;
    TAvatarLibrary::SaveOutfit("player", look, false);
    // The first take gives the unworn shirt and leaves the look as it is, so the avatar is not
    // rebuilt and the gender stays 0.
    EXPECT_EQ(bag->TakeClothing(kOutfitTop, "tshirt", "blue").id, first);
    EXPECT_EQ(player->GetGender(), 0);
    EXPECT_EQ(bag->TakeClothing(kOutfitTop, "tshirt", "blue").id, second);
    EXPECT_EQ(player->GetGender(), 1);
    TAvatarLibrary::LoadOutfit("player", look);
    EXPECT_TRUE(look.parts[kOutfitTop].model.IsEmpty());
    // With nothing left to take, the result is a part with an empty name.
    EXPECT_TRUE(bag->TakeClothing(kOutfitTop, "tshirt", "blue").name.IsEmpty());
    EXPECT_TRUE(bag->TakeClothing(12, "tshirt", "blue").name.IsEmpty());

    // Removing the worn piece empties the look's slot.
    const int third = bag->AddClothing(kOutfitTop, blue);
    look.parts[kOutfitTop] = bag->GetClothingList(kOutfitTop)[0];
    TAvatarLibrary::SaveOutfit("player", look, false);
    // The part passed in carries no id and -1 names none, so the piece is found by what it is. It
    // is also the worn one, so the look has to lose it.
    bag->RemoveClothing(kOutfitTop, blue, -1);
    EXPECT_TRUE(bag->GetClothingList(kOutfitTop).empty());
    TAvatarLibrary::LoadOutfit("player", look);
    EXPECT_TRUE(look.parts[kOutfitTop].name.IsEmpty()) << third;
    EXPECT_EQ(Saved("inv_clothing_8"), "0");

    // Loading brings the pieces back with their ids and tints.
    TClothingPart red("top_vest_red");
    red.model = "vest";
    red.texture = "red";
    red.tints[2] = 5;
    bag->AddClothing(kOutfitTop, red);
    // Reads the keys that the world's inventory saved, to show that the tint and the id survive
    // the way through the save.
    TInventory again(false);
    int units = 0;
    again.Load(units);
    ASSERT_EQ(again.GetClothingList(kOutfitTop).size(), 1u);
    EXPECT_EQ(again.GetClothingList(kOutfitTop)[0].tints[2], 5);
    // Ids are not reused: 1 to 3 were given to pieces that are gone, so this one is number 4.
    EXPECT_EQ(again.GetClothingList(kOutfitTop)[0].id, 4);
    EXPECT_EQ(again.AddClothing(kOutfitHat, red), 5) << "ids go on from the saved last id";
}

TEST_F(InventoryTest, UnlockingAllClothesGivesNewPiecesEveryTime)
{
    StartWorld();
    SetConfig("cheatmode", "1");
    GetEconomy()->UnlockAllClothes();
    // Unlocking again does not skip what is owned: each call gives a further shirt.
    GetEconomy()->UnlockAllClothes();
    EXPECT_EQ(Inventory()->CountClothing("top_tshirt_blue", true), 2);
    // The recipe has only its name to go by, so the model is taken from it: tshirt is the middle
    // part of top_tshirt_blue.
    EXPECT_EQ(Inventory()->GetClothingList(kOutfitTop)[0].model, TSharedString("tshirt"));
    // "posy" names no avatar slot.
    EXPECT_TRUE(Inventory()->GetClothingList(kOutfitHeld).empty());
}

TEST_F(InventoryTest, UnlockedClothesTakeRandomColoursOfTheirLayersPalettes)
{
    // The shirt's second layer is tinted from a palette of three main colours; its first layer has none.
    WriteAsset(
        "3d/palettes.xml",
        testsupport::WorkbookXml(
            {{"palettes", {{"label", "Name"}, {"a", "cloth", "255-0-0", "0-255-0", "0-0-255", "[9-9-9]"}}}}));
    // The picture has no content; its name alone gives the layer, 1, and the palette, cloth.
    WriteAsset("3d/avatar/textures/all_top_tshirt_blue_1_cloth.png", "");
    StartWorld();
    SetConfig("cheatmode", "1");
    // Collects the different tints of the second layer over all 24 pieces.
    std::set<int> seen;
    for (int i = 0; i < 24; ++i)
        GetEconomy()->UnlockAllClothes();
    for (const TClothingPart& piece : Inventory()->GetClothingList(kOutfitTop))
    {
        // The layers without a palette keep tint 0.
        EXPECT_EQ(piece.tints[0], 0);
        EXPECT_EQ(piece.tints[2], 0);
        seen.insert(piece.tints[1]);
    }
    EXPECT_EQ(Inventory()->GetClothingList(kOutfitTop).size(), 24u);
    // Only the main colours are drawn, and more than one of them over two dozen pieces.
    EXPECT_GT(seen.size(), 1u);
    // The set is sorted, so its last element is the highest tint drawn.
    EXPECT_LT(*seen.rbegin(), 3);
}

TEST_F(InventoryTest, PiecesAndPatternsHaveTheirIconModelsBuiltAheadOfTime)
{
    WriteClothingArt({"top_vest_red"});
    StartWorld({{"1", "3", "10"}, {"2", "4", "20"}},
               {Recipe({{"Name", "top_vest_red"}, {"Type", "Clothing"}, {"Colors", "2"}}, {})});
    // Starting the world may have built models already. Emptying the cache lets the counts below
    // start from 0.
    TIconWindow::ClearModelCache();
    // A pattern without colours of its own shares one model for every tint: filed under both keys.
    Inventory()->LearnPattern("top_tshirt_blue", false);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 2u);
    TClothingPart shirt("top_tshirt_blue");
    shirt.model = "tshirt";
    shirt.texture = "blue";
    shirt.tints[0] = 3;
    // The tint of 3 has not been seen before, but the shared lookup ignores it, finds the model
    // and adds no entry.
    TIconWindow::GetClothingModel(kOutfitTop, shirt, true);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 2u) << "found by slot, model and texture";
    // The recipe's colour (the second of the palette, index 1) makes the vest's model its own, under the
    // tinted key only.
    Inventory()->LearnPattern("top_vest_red", false);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 3u);
    TClothingPart vest("top_vest_red");
    vest.model = "vest";
    vest.texture = "red";
    vest.tints[0] = 1;
    // If the pattern had been filed under another tint, this lookup would build a model and the
    // count would rise to 4.
    TIconWindow::GetClothingModel(kOutfitTop, vest, false);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 3u);

    // A piece gained waits under its tinted key.
    shirt.tints[0] = 1;
    // Tint 1 is new for the shirt under a tinted key, so the piece adds one entry, and asking for
    // it afterwards adds none.
    Inventory()->AddClothing(kOutfitTop, shirt);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 4u);
    TIconWindow::GetClothingModel(kOutfitTop, shirt, false);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 4u);

    // The next world's inventory builds every owned piece and learned pattern as it loads.
    vest.tints[0] = 0;
    Inventory()->AddClothing(kOutfitTop, vest);
    TWorld::Destroy();
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 0u);
    worldtest::CreateLoadedWorld("grass");
    // Two pieces (tinted keys) and two patterns (the shirt's under both keys, the vest's tinted).
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 5u);
    const size_t loaded = TIconWindow::GetModelCacheSize();
    // Both owned pieces are found in the cache, which shows that loading has filed them under the
    // keys the icons ask for.
    TIconWindow::GetClothingModel(kOutfitTop, vest, false);
    TIconWindow::GetClothingModel(kOutfitTop, shirt, false);
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), loaded);
}

// Hand-edited or damaged saves: every count is bounded by what the game can hold, money by the purse, and
// each value refused names its key in the log.
TEST_F(InventoryTest, DamagedSavedValuesAreBoundedOrDroppedAndEachIsLoggedByItsKey)
{
    StartWorld();
    const int user = Settings()->GetCurrentUser();
    struct TCase
    {
        // The first key of a case also names it in the failure messages.
        std::vector<std::pair<const char*, const char*>> saved;
        int money, stableLevel, seeds, clothing;
        std::string bag;
        std::vector<std::string> logged;
    };
    // The cases cover counts that are too high, a name that no longer exists, numbers out of
    // range, and damaged slots. In the last one three slots are saved, the unknown item and the
    // count of -3 are dropped, and the pears move up to the front.
    const TCase cases[] = {
        // Counts of 2^31 - 1 end at what the tables hold or at the first piece not saved, so loading ends.
        {{{"inv_seeds", "2147483647"},
          {"inv_seed_0", "apple"},
          {"inv_clothing_0", "2147483647"},
          {"inv_clothing_0_model_0", "skin"}},
         0,
         0,
         1,
         1,
         "",
         {"Saved inv_seeds = 2147483647 is outside 0 to 4096: read as 4096",
          "Saved inv_seeds = 4096, but entry 1 is not saved: 1 entries read",
          "Saved inv_clothing_0 = 2147483647 is outside 0 to 4096: read as 4096",
          "Saved inv_clothing_0 = 4096, but entry 1 is not saved: 1 entries read"}},
        // A name the table no longer holds is dropped, by its key.
        {{{"inv_recipes", "2"}, {"inv_recipes_0", "mystery"}, {"inv_recipes_1", "pie"}},
         0,
         0,
         0,
         0,
         "",
         {"Saved inv_recipes_0 = 'mystery' names no recipe: dropped"}},
        {{{"inv_money", "99999999999"}, {"inv_stable_level", "-5"}},
         TInventory::kMaxMoney,
         0,
         0,
         0,
         "",
         {"Saved inv_money = 99999999999 is outside 0 to 999999999: read as 999999999",
          "Saved inv_stable_level = -5 is outside 0 to 99: read as 0"}},
        {{{"inv_money", "-500"},
          {"inv_bags", "3"},
          {"inv_item_0", "ghost:-1"},
          {"inv_count_0", "2"},
          {"inv_item_1", "apple:-1"},
          {"inv_count_1", "-3"},
          {"inv_item_2", "pear:-1"},
          {"inv_count_2", "2"}},
         0,
         0,
         0,
         0,
         "pear:-1x2 ",
         {"Saved inv_money = -500 is outside 0 to 999999999: read as 0",
          "Saved inv_item_0 = 'ghost:-1' names no item: the slot is dropped",
          "Saved inv_count_1 = -3 is no count: the slot of apple:-1 is dropped"}},
    };
    for (const TCase& c : cases)
    {
        for (const auto& [key, value] : c.saved)
            Prefs()->SetString(key, value, user, false);
        // The same inventory loads every case, so each load has to replace what the one before it
        // left.
        Inventory()->LoadSaved();
        EXPECT_EQ(Inventory()->GetMoney(), c.money) << c.saved[0].first;
        EXPECT_EQ(Inventory()->GetStableLevel(), c.stableLevel) << c.saved[0].first;
        EXPECT_EQ(Inventory()->GetClothingList(0).size(), size_t(c.clothing)) << c.saved[0].first;
        EXPECT_EQ(Bag(), c.bag) << c.saved[0].first;
        const std::string log = Log();
        // The messages are searched for one by one, so their order in the log does not matter.
        for (const std::string& line : c.logged)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // Each case clears its own keys, so the next one is judged on its own damage alone.
        for (const auto& [key, value] : c.saved)
            Prefs()->SetString(key, "", user, false);
    }
    // Money adds up to the purse and stops there: a sale at the top loses nothing to a wrap.
    Inventory()->SetMoney(TInventory::kMaxMoney - 5);
    // The sum would be far beyond the end of an int, and a wrapped result would be negative and
    // end up as 0. The limit has to be applied without forming that sum in an int.
    Inventory()->AddMoney(2147483647);
    EXPECT_EQ(Inventory()->GetMoney(), TInventory::kMaxMoney);
    // The lowest int, written as a difference because the literal 2147483648 does not fit into an
    // int. Adding it to a full purse goes below zero and stops at 0.
    Inventory()->AddMoney(-2147483647 - 1);
    EXPECT_EQ(Inventory()->GetMoney(), 0);
}

// The last clothing id at the end of int (a hand-edited save): a new piece takes the smallest id no piece
// holds instead of wrapping, and says so.
TEST_F(InventoryTest, ANewPieceAfterTheLastIdTakesAFreeOne)
{
    StartWorld();
    TClothingPart blue("top_tshirt_blue");
    blue.model = "tshirt";
    blue.texture = "blue";
    // These two ids are taken, so the smallest free one later on is 3.
    EXPECT_EQ(Inventory()->AddClothing(kOutfitTop, blue), 1);
    EXPECT_EQ(Inventory()->AddClothing(kOutfitTop, blue), 2);
    // The fixture puts the last given id at 2147483647, so counting on from it is impossible.
    ASSERT_TRUE(
        testsupport::WriteSavedFixture(*Prefs(), "clothing-id-max.sav", Settings()->GetCurrentUser()));
    Inventory()->LoadSaved();
    EXPECT_EQ(Inventory()->AddClothing(kOutfitTop, blue), 3);
    // The search for a free id covers the other slots as well: the hat gets 4 and not 1, although
    // no hat has an id yet.
    EXPECT_EQ(Inventory()->AddClothing(kOutfitHat, blue), 4);
    EXPECT_NE(Log().find("Clothing ids have run out at 2147483647: the new piece takes the free id 3"),
              std::string::npos)
        << Log();
    // A set drops duplicates, so four different numbers show that no two pieces share an id.
    std::set<int> ids;
    for (int slot : {kOutfitTop, kOutfitHat})
        for (const TClothingPart& piece : Inventory()->GetClothingList(slot))
            ids.insert(piece.id);
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4}));
}

// Making the look again (its save was lost) wears the pieces the bag already holds: the wardrobe is not
// handed out a second time.
TEST_F(InventoryTest, ALookMadeAgainWearsThePiecesAlreadyOwned)
{
    StartWorld();
    TOutfit look;
    look.parts[kOutfitSkin].model = kSkinModel;
    look.parts[kOutfitSkin].texture = kSkinTexture;
    for (int slot : {kOutfitEyes, kOutfitEyebrows, kOutfitMouth, kOutfitBot, kOutfitTop, kOutfitHair})
    {
        // The name follows the pattern of slot, model and texture, in step with the two fields set
        // below.
        look.parts[slot] = TClothingPart(GetOutfitSlotName(slot) + "_basic_def");
        look.parts[slot].model = "basic";
        look.parts[slot].texture = "def";
    }
    // The new world's player may own pieces already, so the test measures what is added and not
    // the totals.
    size_t before[kOutfitSlots];
    for (int slot = 0; slot < kOutfitSlots; ++slot)
        before[slot] = Inventory()->GetClothingList(slot).size();
    // Both copies start from the same look without ids, as if it had been made twice from nothing.
    TOutfit first = look;
    GiveClothingIds(first);
    TOutfit again = look;
    // The second pass has to find the pieces the first one handed out and take their ids instead
    // of adding more.
    GiveClothingIds(again);
    // Reads the bag back from its saved keys, so the counts below also hold for what was saved.
    Inventory()->LoadSaved();
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        // One more piece for each slot the look fills and none for the others, even after two
        // passes.
        EXPECT_EQ(Inventory()->GetClothingList(slot).size(),
                  before[slot] + (look.parts[slot].model.IsEmpty() ? 0 : 1))
            << slot;
        EXPECT_EQ(again.parts[slot].id, first.parts[slot].id) << slot;
    }
}
