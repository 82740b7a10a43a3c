// The crafting menu: listing by mode and display text, ingredient rows, the amount rules, colour choices,
// cooking.
#include "../quests/questwindowtestsupport.h"

#include "characters/player.h"
#include "common/dialogparts.h"
#include "core/window/button.h"
#include "core/window/text.h"
#include "economy/colorwindow.h"
#include "economy/craftmenu.h"
#include "economy/iconwindow.h"
#include "platform/graphics/headlesspresenter.h"
#include "world/model/animatedmodelsprite.h"

#include <filesystem>

using namespace TS50;
using questwindowtest::Recipe;
using questwindowtest::TQuestWindowTest;

namespace
{
// Lua that builds n recipe slots named slot0, slot1 and so on, stacked 40 pixels apart; the
// scrolling test counts on that height. The slots are radio buttons, so choosing one releases the
// others. Open runs this before it builds the dialog, so the function is already defined when the
// menu is created.
const char* kSlots = R"(
function MakeCraftSlots( n )
	for i = 0, n - 1 do
		Button{ name = 'slot' .. i, type = kRadio, x = 0, y = i * 40, w = 150, h = 40,
			IconWindow{ name = 'recipesloticon', x = 0, y = 0, w = 32, h = 32 },
			Window{ name = 'checkmark', x = 130, y = 0, w = 10, h = 10 },
			Text{ name = 'recipelabel', x = 40, y = 0, w = 100, h = 20, label = '#' } }()
	end
end
)";

// Builds the Lua text of a whole craft menu. The rows argument sets how many ingredient rows the
// dialog has, which may be fewer than a recipe needs, and paneHeight sets how much of the slot
// list is visible. The tests find the windows by the names given here, so a renamed window breaks
// them.
std::string CraftDialog(int rows, int paneHeight = 100)
{
    // palettechoicepos holds five numbers on purpose: they are read as x, y pairs, giving (10, 20)
    // and (30, 40), and the odd 50 at the end is dropped.
    std::string lua = "CraftMenu{ name = 'craftmenu', x = 0, y = 0, w = 600, h = 400, avscale = 2,"
                      " palettechoicepos = { 10, 20, 30, 40, 50 },\n"
                      "Window{ name = 'slotpane', x = 0, y = 0, w = 150, h = " +
                      std::to_string(paneHeight) +
                      ","
                      " Window{ name = 'slotscroller', x = 0, y = 0, w = 150, h = 10 } },\n"
                      "Window{ name = 'slotscrollwindow', x = 150, y = 0, w = 10, h = 100,"
                      " Slider{ name = 'slotscrollbar', x = 0, y = 0, w = 10, h = 100 } },\n"
                      "Window{ name = 'mainslot', x = 200, y = 0, w = 100, h = 100 },\n"
                      "IconWindow{ name = 'recipeicon', x = 200, y = 0, w = 64, h = 64 },\n"
                      "Window{ name = 'craftamountwin', x = 200, y = 300, w = 50, h = 20,"
                      " Text{ name = 'craftamount', x = 0, y = 0, w = 50, h = 20, label = '#' } },\n"
                      "Window{ name = 'craft_cook', x = 300, y = 300, w = 50, h = 20 },\n"
                      "Window{ name = 'craft_cook_disabled', x = 300, y = 300, w = 50, h = 20 },\n"
                      "Window{ name = 'palette_tray', x = 400, y = 0, w = 100, h = 100,\n";
    // Sixteen palette windows are more than the three colours the tests use, so the menu has some
    // left over to hide.
    for (int j = 0; j < 16; ++j)
        lua += " ColorWindow{ name = 'pal" + std::to_string(j) + "', x = 0, y = 0, w = 5, h = 5 },";
    lua += " },\nWindow{ name = 'colorchoices', x = 400, y = 200, w = 100, h = 30,\n";
    for (int c = 0; c < 4; ++c)
        lua += " Button{ name = 'color" + std::to_string(c) +
               "', type = kToggle, x = " + std::to_string(c * 20) +
               ", y = 0, w = 20, h = 20, ColorWindow{ name = 'colorwin', x = 0, y = 0, w = 20, h = 20 } },";
    lua += " },\n";
    // Each row carries both a count and a countdone text, because the menu shows one or the other
    // depending on whether the bag holds enough.
    for (int i = 0; i < rows; ++i)
        lua += "Window{ name = 'ing" + std::to_string(i) + "', x = 200, y = " + std::to_string(120 + 40 * i) +
               ", w = 200, h = 40, IconWindow{ name = 'ingicon', x = 0, y = 0, w = 32, h = 32 },"
               " Window{ name = 'ingbutton', x = 0, y = 0, w = 5, h = 5 }, Window{ name = 'ingtray', x = 0, "
               "y = 0, w = 5, h = 5 },"
               " Text{ name = 'count', x = 40, y = 0, w = 60, h = 20, label = '#' },"
               " Text{ name = 'countdone', x = 40, y = 0, w = 60, h = 20, label = '#' },"
               " Window{ name = 'checkmark', x = 0, y = 0, w = 5, h = 5 },"
               " Text{ name = 'need', x = 100, y = 0, w = 60, h = 20, label = '#' },"
               " Window{ name = 'ingfull', x = 0, y = 0, w = 5, h = 5 } },\n";
    return lua + "}()";
}

// Fixture with a small recipe book that covers food, collars, a bouquet and clothing. A test calls
// Open first, which starts the world, teaches the recipes and builds the dialog; m_menu is null
// until then.
class CraftMenuTest : public TQuestWindowTest
{
protected:
    void SetUp() override
    {
        TQuestWindowTest::SetUp();
        // Each recipe is here for one case: toast needs two ingredients, jam needs its pear 0
        // times, and the vest fixes two of its colours. The lists must be filled before Open
        // starts the world. The pie that the tests also use is not among them, as it comes from
        // the base fixture.
        m_moreRecipes = {
            Recipe({{"Name", "toast"}, {"Type", "Food"}}, {{"apple", "1"}, {"pear", "1"}}),
            Recipe({{"Name", "jam"}, {"Type", "Food"}}, {{"pear", "0"}}),
            Recipe({{"Name", "redcollar"}, {"Type", "Collar"}}, {{"pear", "1"}}),
            Recipe({{"Name", "held_bouquet_daisy"}, {"Type", "Bouquet"}}, {}),
            Recipe({{"Name", "top_vest_green"}, {"Type", "Clothing"}, {"Colors", "2,3"}}, {{"pear", "1"}})};
        // The vest has three texture layers, 0 to 2. Its Colors field "2,3" covers just the first
        // two, which leaves layer 2 for the player to colour.
        m_moreArt = {"3d/avatar/all_top_vest.dae", "3d/avatar/textures/all_top_vest_green_0_cloth.png",
                     "3d/avatar/textures/all_top_vest_green_1_cloth.png",
                     "3d/avatar/textures/all_top_vest_green_2_cloth.png"};
    }
    // The steps depend on each other: the bag exists once the world runs, and the recipes are
    // learned before the menu is built, so its first list is already full. A failed ASSERT in here
    // leaves this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void Open(int rows = 2, int paneHeight = 100)
    {
        ASSERT_NO_FATAL_FAILURE(StartWorld({{"toast", "Apple toast"},
                                            {"jam", "Jam"},
                                            {"craft_need", "need %1%"},
                                            {"craft_ingredientcount", "%2%/%1% (%3%)"}}));
        for (const char* recipe : {"pie", "toast", "jam", "redcollar"})
            Bag()->LearnRecipe(recipe, false);
        // Clothing and bouquets are learned as patterns, food and collars as recipes; the bag
        // keeps the two in separate lists.
        for (const char* pattern : {"top_tshirt_blue", "top_vest_green", "held_bouquet_daisy"})
            Bag()->LearnPattern(pattern, false);
        ASSERT_TRUE(Lua(kSlots));
        ASSERT_TRUE(Build(CraftDialog(rows, paneHeight))) << Log();
        m_menu = Find<TCraftMenu>("craftmenu");
        ASSERT_NE(m_menu, nullptr);
    }
    // Reads the label of a text window under parent. The child has to exist and be a text window,
    // since the cast result is used directly.
    std::string Text(TWindow* parent, const char* name)
    {
        return WindowCast<TS50::TText>(parent->FindChild(name, -1))->GetText().CStr();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const TSharedString& name : m_menu->GetRecipeNames())
            names.push_back(name.CStr());
        return names;
    }
    TCraftMenu* m_menu = nullptr;
};
} // namespace

TEST_F(CraftMenuTest, EachModeListsItsLearnedKindSortedByDisplayText)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_menu->GetIngredientRowCount(), 2);
    EXPECT_EQ(m_menu->GetPalettePositions(), (std::vector<TPoint>{TPoint(10, 20), TPoint(30, 40)}));
    EXPECT_FLOAT_EQ(m_menu->GetPreviewScale(), 2.0f);
    // "Apple toast" before "Jam" before "Pie".
    EXPECT_EQ(Names(), (std::vector<std::string>{"toast", "jam", "pie"}));
    EXPECT_EQ(m_menu->GetRecipeSlotCount(), 3);
    EXPECT_EQ(Text(Find("slot0"), "recipelabel"), "Apple toast");
    // The first slot opens the radio group that the slots below it belong to.
    EXPECT_NE(Find("slot0")->GetFlags() & kWinBeginGroup, 0u);
    ASSERT_NE(m_menu->GetCurrentRecipe(), nullptr);
    EXPECT_EQ(m_menu->GetCurrentRecipe()->itemName, TSharedString("toast")) << "the first slot is chosen";

    struct TCase
    {
        const char* lua;
        std::vector<std::string> names;
        int previewSlot;
    };
    // Mode 3 lists collars, mode 2 bouquets, and mode 1 the clothing whose name starts with the
    // given slot. The hat case has to stay last, because the checks after the loop need the empty
    // list it leaves behind.
    const TCase cases[] = {
        {"SetMode(3, '', 0)", {"redcollar"}, kOutfitGlasses},
        {"SetMode(2, '', 0)", {"held_bouquet_daisy"}, kOutfitHeld},
        {"SetMode(1, 'top', 0)", {"top_tshirt_blue", "top_vest_green"}, kOutfitTop},
        {"SetMode(1, 'hat', 0)", {}, kOutfitHat},
    };
    for (const TCase& c : cases)
    {
        ASSERT_TRUE(Lua(c.lua)) << c.lua;
        EXPECT_EQ(Names(), c.names) << c.lua;
        EXPECT_EQ(m_menu->GetPreviewClothingSlot(), c.previewSlot) << c.lua;
    }
    // With nothing listed there is no current recipe, and the amount window goes away with it.
    EXPECT_EQ(m_menu->GetCurrentRecipe(), nullptr);
    EXPECT_FALSE(Shown(Find("craftamountwin")));
}

TEST_F(CraftMenuTest, TheAmountFollowsWhatTheBagAllowsAndTheCookButtonShowsWhetherItCan)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    AddItem("apple", 7);
    // Slots count from 0 in display order, so 2 is the pie after toast and jam.
    ASSERT_TRUE(Lua("DoChoice(2)"));
    ASSERT_EQ(m_menu->GetCurrentRecipe()->itemName, TSharedString("pie"));
    // A pie takes 3 apples, so 7 apples allow 7 / 3 = 2 pies with one apple left over.
    EXPECT_EQ(m_menu->GetMaxCraftAmount(), 2);
    EXPECT_EQ(m_menu->GetCraftAmount(), 1);
    EXPECT_TRUE(Shown(Find("craft_cook")));
    EXPECT_FALSE(Shown(Find("craft_cook_disabled")));
    TWindow* row = Find("ing0");
    EXPECT_TRUE(Shown(row));
    EXPECT_TRUE(Shown(row->FindChild("countdone", -1)));
    // The format puts the held amount first, capped at what is needed, then the need, then the
    // bag's total: 7 apples read 3/3 (7), while 2 apples further down read 2/3 (2).
    EXPECT_EQ(Text(row, "countdone"), "3/3 (7)");
    EXPECT_FALSE(Shown(Find("ing1")));
    // The argument is a step, not a new amount: 1 + 5 = 6 is cut to 2, and the next call's 2 - 5 =
    // -3 is raised to 1.
    ASSERT_TRUE(Lua("ChangeCraftAmount(5)"));
    EXPECT_EQ(m_menu->GetCraftAmount(), 2) << "capped by the bag";
    ASSERT_TRUE(Lua("ChangeCraftAmount(-5)"));
    EXPECT_EQ(m_menu->GetCraftAmount(), 1);

    // Two apples are left, one short of a pie. The test does not tell the menu to refresh, yet the
    // maximum, the buttons and the row texts below must already follow the bag.
    RemoveItem("apple", 5);
    EXPECT_EQ(m_menu->GetMaxCraftAmount(), 0);
    EXPECT_FALSE(Shown(Find("craft_cook")));
    EXPECT_TRUE(Shown(Find("craft_cook_disabled")));
    EXPECT_EQ(Text(row, "need"), "need 1");
    EXPECT_EQ(Text(row, "count"), "2/3 (2)");
    EXPECT_FALSE(Shown(row->FindChild("checkmark", -1)));
    // The lower limit depends on the bag: it was 1 while a pie could be made and is 0 now that
    // none can.
    ASSERT_TRUE(Lua("ChangeCraftAmount(-5)"));
    EXPECT_EQ(m_menu->GetCraftAmount(), 0);
    ASSERT_TRUE(Lua("gComplete = IngredientsComplete()"));
    EXPECT_EQ(Global("gComplete"), "false");

    // An ingredient needed 0 times allows nothing.
    ASSERT_TRUE(Lua("DoChoice(1)"));
    ASSERT_EQ(m_menu->GetCurrentRecipe()->itemName, TSharedString("jam"));
    EXPECT_EQ(m_menu->GetMaxCraftAmount(), 0);
}

TEST_F(CraftMenuTest, CookingQueuesWhatTheBagAllowsAndOneOrderPerRecipe)
{
    // The pie's bag picture.
    const std::vector<uint32_t> pixels(16 * 16, 0xFFCC8844u);
    // The picture has to be on disk before Open starts the world, so that the pie has an icon of
    // its own for the last check of this test.
    const std::filesystem::path picture =
        std::filesystem::path(m_root) / "assets" / "items/pie/inventory.png";
    std::filesystem::create_directories(picture.parent_path());
    ASSERT_TRUE(GfxWritePng(picture.string(), pixels.data(), 16, 16, 16, true));
    ASSERT_NO_FATAL_FAILURE(Open());
    TPlayer* player = World()->GetPlayer();
    ASSERT_NE(player, nullptr);
    AddItem("apple", 6);
    ASSERT_TRUE(Lua("DoChoice(2)"));
    // Setting the amount directly gets past the limit that ChangeCraftAmount keeps, so Cook itself
    // is asked for 3 pies with apples for only 2.
    m_menu->SetCraftAmountText(3);
    ASSERT_TRUE(Lua("gQueued = Cook()"));
    EXPECT_EQ(Global("gQueued"), "2") << "the third unit has no apples left";
    ASSERT_EQ(player->GetCrafts().size(), 1u);
    // Both units are held in a single order with a count, and their six apples have left the bag
    // before anything is finished.
    EXPECT_EQ(player->GetCrafts().front().count, 2);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 0);
    // With the apples gone the pie's slot no longer says it can be made.
    TWindow* pieSlot = m_menu->FindChild("slot2", -1);
    ASSERT_NE(pieSlot, nullptr);
    EXPECT_FALSE(IsPartShown(pieSlot->FindChild("checkmark", -1)));

    AddItem("apple", 3);
    m_menu->SetCraftAmountText(1);
    ASSERT_TRUE(Lua("gQueued = Cook()"));
    // Cook answers -1 when it queued all that was asked, and the number queued when it fell short,
    // as with the 2 above. Asking for 0 also gives -1 and leaves the order as it was.
    EXPECT_EQ(Global("gQueued"), "-1");
    EXPECT_EQ(player->GetCrafts().front().count, 3) << "the same recipe joins the last order";
    m_menu->SetCraftAmountText(0);
    ASSERT_TRUE(Lua("gQueued = Cook()"));
    EXPECT_EQ(Global("gQueued"), "-1");
    EXPECT_EQ(player->GetCrafts().front().count, 3);

    // Takes the log so far, so the search after OnAnimDone reads the lines of the finished order.
    TakeLog();
    EXPECT_EQ(player->GetLastCraftTexture(), nullptr);
    // One finished animation completes the whole order, so three pies arrive together and are
    // reported in one line.
    player->OnAnimDone();
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("pie", -1)), 3);
    EXPECT_NE(TakeLog().find(",3,pie,1);"), std::string::npos) << "one completion for the three pies";
    // The pie's own bag picture is kept as the last craft's.
    ASSERT_NE(player->GetLastCraftTexture(), nullptr);
    // The pointers are equal: an item's picture is the very sprite the economy hands out, unlike
    // clothing, which gets a picture drawn for it.
    EXPECT_EQ(player->GetLastCraftTexture(), TEconomy::Peek()->GetItemSprite("pie", true, false));
}

TEST_F(CraftMenuTest, ColourChoicesGoToPalettedLayersWithoutAFixedColour)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The last argument picks the slot to select: the list is top_tshirt_blue, top_vest_green, so
    // 1 is the vest.
    ASSERT_TRUE(Lua("SetMode(1, 'top', 1)"));
    const TRecipe* vest = m_menu->GetCurrentRecipe();
    ASSERT_NE(vest, nullptr) << Log();
    ASSERT_EQ(vest->itemName, TSharedString("top_vest_green"));
    // Layers 0 and 1 are fixed to colours 1 and 2: layer 2 is the one choice.
    EXPECT_EQ(m_menu->GetChoiceLayers()[0], 2);
    // An entry of -1 means that choice has no layer, and its button color1 is hidden to match.
    EXPECT_EQ(m_menu->GetChoiceLayers()[1], -1);
    EXPECT_TRUE(Shown(Find("colorchoices")));
    EXPECT_TRUE(Shown(Find("color0")));
    EXPECT_FALSE(Shown(Find("color1")));
    EXPECT_TRUE(WindowCast<TButton>(Find("color0"))->IsOn());
    // The tray moves to the first palette position, the one belonging to choice 0.
    EXPECT_EQ(Find("palette_tray")->GetRect().TopLeft(), TPoint(10, 20));
    EXPECT_TRUE(Shown(Find("pal2")));
    EXPECT_FALSE(Shown(Find("pal3"))) << "the palette has three colours";
    EXPECT_FLOAT_EQ(TColorWindow::Cast(Find("pal2"))->GetColor().b, 1.0f);
    EXPECT_TRUE(m_menu->GetPreviewModel()->IsVisible());
    EXPECT_FALSE(Shown(Find("recipeicon")));

    ASSERT_TRUE(Lua("DoPaletteChoice(2)"));
    int tints[4];
    m_menu->GetFinalTints(tints);
    // The recipe counts colours from 1 and tints count from 0, so "2,3" becomes 1 and 2. The third
    // entry is the colour just chosen, and the fourth, for a layer the vest lacks, stays 0.
    EXPECT_EQ((std::vector<int>(tints, tints + 4)), (std::vector<int>{1, 2, 2, 0}));
    EXPECT_FLOAT_EQ(TColorWindow::Cast(Find("color0")->FindChild("colorwin", -1))->GetColor().b, 1.0f);
    // Only choice 0 exists here; an index past the end or below zero answers 0.
    for (const auto& [choice, tint] : {std::pair<int, const char*>{0, "2"}, {7, "0"}, {-1, "0"}})
    {
        ASSERT_TRUE(Lua("gTint = GetCurTint(" + std::to_string(choice) + ")"));
        EXPECT_EQ(Global("gTint"), tint) << choice;
    }
    // A pattern without a fixed colour: the shirt's single untinted layer offers no choice.
    ASSERT_TRUE(Lua("DoChoice(0)"));
    EXPECT_FALSE(Shown(Find("colorchoices")));
    EXPECT_FALSE(Shown(Find("palette_tray")));
}

TEST_F(CraftMenuTest, RecipeQueriesAnswerForAnyKindAndNothingForWhatIsUnknown)
{
    // One ingredient row instead of two, for the toast check at the end of this test.
    ASSERT_NO_FATAL_FAILURE(Open(1));
    struct TCase
    {
        const char* lua;
        const char* answer;
    };
    ASSERT_TRUE(Lua("DoChoice(0)"));
    // A mode or slot of 0 is also the answer for an unknown name, so it does not prove the recipe
    // exists. The questions about a clothing slot or an ingredient icon answer nil instead.
    const TCase cases[] = {
        {"GetModeFromRecipe('redcollar')", "3"},
        {"GetModeFromRecipe('held_bouquet_daisy')", "2"},
        {"GetModeFromRecipe('top_vest_green')", "1"},
        {"GetModeFromRecipe('nothing')", "0"},
        {"GetSlotFromRecipe('pie')", "2"},
        {"GetSlotFromRecipe('nothing')", "0"},
        {"GetClothingSlotFromRecipe('top_vest_green')", "top"},
        {"GetClothingSlotFromRecipe('nothing')", "nil"},
        {"CraftIngredientIconPressed(0)", "nil"},
        {"CraftIngredientIconPressed(5)", "nil"},
    };
    for (const TCase& c : cases)
    {
        ASSERT_TRUE(Lua(std::string("gAnswer = ") + c.lua));
        EXPECT_EQ(Global("gAnswer"), c.answer) << c.lua;
    }
    // Toast has two ingredients and the dialog one row: the second is not shown, but still counts.
    AddItem("apple", 1);
    EXPECT_EQ(m_menu->GetCurrentRecipe()->itemName, TSharedString("toast"));
    EXPECT_TRUE(Shown(Find("ing0")));
    EXPECT_FALSE(Shown(Find("craft_cook"))) << "no pear";
    EXPECT_EQ(m_menu->FindRecipeSlot("jam"), 1);
    // The collar is learned but belongs to another mode, and FindRecipeSlot searches only the list
    // now shown; -1 means not listed there.
    EXPECT_EQ(m_menu->FindRecipeSlot("redcollar"), -1);
}

TEST_F(CraftMenuTest, ForcingASlotIntoViewStopsWhenTheListCannotMove)
{
    // A pane of 10 pixels under slots of 40: the list moves until its end, then stops.
    ASSERT_NO_FATAL_FAILURE(Open(2, 10));
    ASSERT_TRUE(Lua("ForceSelectRecipe(2)"));
    EXPECT_EQ(m_menu->GetCurrentRecipe()->itemName, TSharedString("pie"));
    EXPECT_TRUE(WindowCast<TButton>(Find("slot2"))->IsOn());
    EXPECT_FALSE(WindowCast<TButton>(Find("slot0"))->IsOn());
    // Three slots of 40 are 120 pixels high, so in a pane of 10 the list can move up by 110 at
    // most. A slot of 40 never fits into that pane, so scrolling has to end at this limit rather
    // than wait until the slot is fully visible.
    EXPECT_EQ(Find("slotscroller")->GetRect().top, -110);
}

TEST_F(CraftMenuTest, CraftedClothingJoinsTheWardrobeAndAPieceWithoutArtGivesItsIngredientsBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TPlayer* player = World()->GetPlayer();
    const TRecipe* vest = TEconomy::Peek()->FindRecipe(kRecipeClothing, "top_vest_green");
    ASSERT_NE(vest, nullptr);
    AddItem("pear", 2);
    // The four numbers are tints, one per layer; the 2 in second place is looked for in the
    // finished piece as tints[1].
    player->Craft(vest, 1, 2, 0, 0);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("pear", -1)), 1) << "the ingredients leave at once";
    TakeLog();
    player->OnAnimDone();
    EXPECT_EQ(Bag()->CountClothing("top_vest_green", true), 1);
    const std::vector<TClothingPart>& tops = Bag()->GetClothingList(kOutfitTop);
    ASSERT_FALSE(tops.empty());
    // A new piece goes to the end of its slot's list, so back() is the one just made.
    EXPECT_EQ(tops.back().tints[1], 2);
    // The completion line gives the number made, the name, and 0 for clothing where an item has 1.
    EXPECT_NE(TakeLog().find(",1,top_vest_green,0);"), std::string::npos);
    // The dressed piece is drawn into a picture of its own, 32 pixels square, for the effects to show.
    const TTexturePtr vestPicture = player->GetLastCraftTexture();
    ASSERT_NE(vestPicture, nullptr);
    EXPECT_EQ(vestPicture->GetWidth(), 32u);
    EXPECT_EQ(vestPicture->GetHeight(), 32u);

    // Without the art for the player's body nothing is made, the pear comes back and none is reported.
    player->Craft(vest, 0, 0, 0, 0);
    // The art goes away after Craft has taken the last pear and before the order finishes, so the
    // failure comes at the end and the pear must be returned.
    TAvatarLibrary::DeleteInstance();
    player->OnAnimDone();
    EXPECT_EQ(Bag()->CountClothing("top_vest_green", true), 1);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("pear", -1)), 1);
    EXPECT_NE(TakeLog().find(",0,top_vest_green,0);"), std::string::npos);
    EXPECT_EQ(player->GetLastCraftTexture(), nullptr) << "nothing was made, so there is nothing to show";
}

TEST_F(CraftMenuTest, AFinishedOrderThatDoesNotFitGivesBackTheIngredientsOfWhatWasNotMade)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TPlayer* player = World()->GetPlayer();
    const TRecipe* toast = TEconomy::Peek()->FindRecipe(kRecipeItem, "toast");
    ASSERT_NE(toast, nullptr);
    // Six slots of twenty: room for one more toast only.
    for (const auto& [name, count] : std::vector<std::pair<const char*, int>>{
             {"apple", 20}, {"pear", 20}, {"toast", 19}, {"jam", 1}, {"redcollar", 1}, {"pie", 1}})
        AddItem(name, count);
    ASSERT_EQ(Bag()->GetFreeSlots(), 0);
    // Two orders of one toast each take two apples and two pears, and the single OnAnimDone
    // further down finishes both.
    player->Craft(toast, 0, 0, 0, 0);
    player->Craft(toast, 0, 0, 0, 0);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 18);
    // The apples' stack fills up again meanwhile, so the apple given back has nowhere to go.
    AddItem("apple", 2);
    TakeLog();
    player->OnAnimDone();
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("toast", -1)), 20);
    // One toast fits and the other does not, so one set of ingredients comes back: the pears go
    // from 18 to 19, while the apple meets a full stack of 20 and is logged as lost.
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("pear", -1)), 19);
    EXPECT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 20);
    EXPECT_NE(Log().find("1 of 1 apple given back from crafting toast did not fit into the bag"),
              std::string::npos)
        << Log();
    EXPECT_NE(TakeLog().find(",1,toast,1);"), std::string::npos) << "one toast made, reported as an item";
}
