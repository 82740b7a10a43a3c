// Tests of the stable menu on the meadow's world: slot numbering around the pet, the slots' contents and
// incubation meters, nests, pet swaps and dismissal, scrolling, missing parts, and the sample dialog's road
// from arriving at the stable to taking a hatched animal along.
#include "../shell/gametestsupport.h"
#include "support/testfolders.h"

#include "animals/animalstats.h"
#include "animals/bagdragitem.h"
#include "animals/eggmenu.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/stablebuilding.h"
#include "animals/stablemenu.h"
#include "characters/player.h"
#include "common/meterwindow.h"
#include "common/usersettings.h"
#include "core/gamestate/gamestate.h"
#include "core/window/message.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "economy/shop.h"
#include "world/town.h"

#include <algorithm>
#include <filesystem>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
namespace fs = std::filesystem;

// Slots of 60 pixels with every part the menu fills; the free nests below them.
const char* kSlots = R"(
gSlotCalls = ''
function MakeStableSlots( animals, nests )
	gSlotCalls = gSlotCalls .. animals .. ',' .. nests .. ';'
	for i = 0, animals - 1 do
		Window{ name = 'slot' .. i, x = 0, y = i * 60, w = 200, h = 60,
			IconWindow{ name = 'stablesloticon', x = 0, y = 0, w = 40, h = 40 },
			Text{ name = 'species', x = 40, y = 0, w = 100, h = 16, label = '#' },
			Text{ name = 'dig', x = 40, y = 16, w = 30, h = 16, label = '#' },
			Text{ name = 'climb', x = 70, y = 16, w = 30, h = 16, label = '#' },
			Text{ name = 'happy', x = 100, y = 16, w = 30, h = 16, label = '#' },
			Window{ name = 'incubating', x = 0, y = 40, w = 200, h = 20,
				MeterWindow{ name = 'meter', x = 0, y = 0, percent = 0 },
				Text{ name = 'metertime', x = 0, y = 0, w = 200, h = 20, label = '#' } } }()
	end
	for j = 0, nests - 1 do
		Window{ name = 'emptyslot', x = 0, y = ( animals + j ) * 60, w = 200, h = 60 }()
	end
end
function OnNestBuy() gNestBuys = ( gNestBuys or 0 ) + 1 end
)";

// The pane is 130 pixels high and the scroller starts at 10, so the scroller's later height comes
// from the slots placed in it. The scrolling test works its numbers out from these sizes and from
// the 60 pixel slots above: three slots make 180, which leaves 180 - 130 = 50 pixels to scroll.
const char* kMenu = "StableMenu{ name = 'stablemenu_window', x = 100, y = 100, w = 300, h = 200,"
                    " Window{ name = 'stableslotpane', x = 0, y = 0, w = 220, h = 130,"
                    "  Window{ name = 'stableslotscroller', x = 0, y = 0, w = 200, h = 10 } },"
                    " Window{ name = 'stableslotscrollwindow', x = 230, y = 0, w = 20, h = 130,"
                    "  Slider{ name = 'stableslotscrollbar', x = 0, y = 0, w = 20, h = 130 } },"
                    " Window{ name = 'buynest', x = 0, y = 150, w = 100, h = 40,"
                    "  Text{ name = 'nestamount', x = 0, y = 0, w = 100, h = 20, label = '#' } } }()";

// Fixture that runs the stable menu against a real loaded world. A test calls Open first, because
// it sets the pointers the other helpers use, then Fill to stock the stable, then Build, since the
// menu asks for its slots while it is being created. Animals added after Build show up once the
// menu is refreshed or LoadAnimals is run.
class StableMenuTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        // The shipped art, configuration and stable scripts are laid over the test's own asset
        // folder, which the base set-up has to prepare first. overwrite_existing lets them replace
        // files of the same name already there.
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        const fs::path target = fs::path(m_root) / "assets";
        for (const char* folder : {"3d", "items", "pets", "levels", "terrain", "ui", "fonts"})
            fs::copy(source / folder, target / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* file : {"economy.xml", "inventory.xml", "pets.xml"})
            fs::copy_file(source / "config" / file, target / "config" / file,
                          fs::copy_options::overwrite_existing);
        for (const char* file : {"stablemenu.lua", "stableprofile.lua"})
            fs::copy_file(source / "scripts" / file, target / "scripts" / file,
                          fs::copy_options::overwrite_existing);
        // Fixed strings keep the expected labels independent of the shipped wording. %1% marks
        // where the number goes, so a nest price of 50 would read "50 coins".
        WriteAsset("strings.xml",
                   StringFile({{"windowtitle", "Stable menu"},
                               {"moneydisplay", "%1%"},
                               {"cat", "Cat"},
                               {"rabbit", "Rabbit"},
                               {"owl", "Owl"},
                               {"stablemenu_nestamount", "%1% coins"},
                               {"stablemenu_incubating_time", "%1% minutes to hatch"},
                               {"stablemenu_incubating_time_minute", "Hatching in a minute"}}));
    }
    void TearDown() override
    {
        // The base ends the game first, while the pet library and the economy still exist. Both
        // are reached through global accessors and outlive the fixture object, so they are
        // destroyed here to keep one test's data out of the next.
        TGameTest::TearDown();
        TPetLibrary::DestroyInstance();
        DestroyEconomy();
    }
    // A failed ASSERT in here leaves Open but not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE. Without that they would go on with null pointers.
    void Open()
    {
        StartGame();
        ScanAvatarArt();
        int units = 0;
        // Any economy left from starting the game is dropped, so that Load fills a fresh one from
        // the copied configuration.
        DestroyEconomy();
        ASSERT_TRUE(GetEconomy()->Load(units));
        ASSERT_TRUE(TPetLibrary::GetInstance()->Load(units));
        ASSERT_TRUE(worldtest::CreateLoadedWorld("grass"));
        ASSERT_TRUE(Lua("ReadFile( 'scripts/game.lua' )")) << Log();
        // The game window is looked up by name after game.lua has run, and it becomes the parent
        // of the menus the tests build.
        m_game = WindowCast<TGame>(GetWindowManager()->GetTopModal()->FindChild("game_win"));
        ASSERT_NE(m_game, nullptr) << Log();
        m_stable = World()->GetStable();
        m_bag = World()->GetInventory();
        // The tests index this list directly, for example prices[1], so an empty list has to stop
        // them here.
        ASSERT_FALSE(World()->GetTown()->GetShops()->GetStablePrices().empty()) << "the meadow's nest prices";
    }
    // Adds the animals (hatched unless named in eggs) and makes index current the player's pet.
    void Fill(const std::vector<const char*>& species, int current, const std::vector<int>& eggs = {})
    {
        // The skill numbers are derived from the position so that neighbours differ. The third
        // animal (i = 2) is added with 0, 2 and 0, which is where the slot test's expected "dig"
        // label of 3 and "happy" label of 1 come from.
        for (size_t i = 0; i < species.size(); ++i)
        {
            const bool egg = std::find(eggs.begin(), eggs.end(), int(i)) != eggs.end();
            m_stable->AddAnimal(species[i], int(i % 2), int(i % 3), egg ? 4 : int(i % 2), egg);
        }
        // The current index is set before the pet is created, because CreatePet is handed the
        // whole stable and no index of its own.
        m_stable->SetCurrent(current);
        World()->GetPlayer()->CreatePet(m_stable);
    }
    // The menu of kMenu (or the layout given) under the game window.
    TStableMenu* Build(const char* layout = kMenu)
    {
        // The slot functions must be defined before the layout runs, since the menu calls
        // MakeStableSlots during its creation. Running them also resets gSlotCalls, so the log
        // holds the calls of this menu alone. The result is null if the menu was not made, which
        // the callers check.
        EXPECT_TRUE(Lua(kSlots));
        EXPECT_TRUE(GetWindowManager()->DoLuaStringInWindow(m_game, layout)) << Log();
        return WindowCast<TStableMenu>(m_game->FindChild("stablemenu_window", -1));
    }
    // Returns "-" when the window is missing or is not a text, which keeps that case apart from an
    // existing label that is still empty.
    std::string Text(TWindow* parent, const char* name)
    {
        TS50::TText* text = parent ? WindowCast<TS50::TText>(parent->FindChild(name, -1)) : nullptr;
        return text ? text->GetText().CStr() : "-";
    }
    // Both flags have to be set: a window that is visible but disabled counts as not shown, and so
    // does a null one. The window's own flags are read, not those of its parents.
    static bool Shown(const TWindow* window)
    {
        return window && (window->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
    }
    // The slots sit inside the scroller rather than directly under the menu, so the search has to
    // go deeper than the menu's own children.
    static TWindow* Slot(TWindow* menu, int i)
    {
        return menu->FindChild(TSharedString::Printf("slot%d", i), -1);
    }
    // This is a running count kept in the game state, so tests note it beforehand and compare the
    // difference.
    int Swaps() { return TGameState::Get()->GetState("PetSwaps").ToInt(); }
    // Counts direct children by exact name and does not descend into them. The parent must not be
    // null.
    int CountNamed(TWindow* parent, const char* name)
    {
        int n = 0;
        TWindowList::Iterator it, end;
        for (parent->GetChildren().Begin(it.Out()), parent->GetChildren().End(end.Out()); it != end; ++it)
            n += (*it)->GetName() == TSharedString(name) ? 1 : 0;
        return n;
    }
    // Plays a whole drag from the bag. The mouse has to be at the target before EndDrag, because
    // the drop point is passed no other way. The coordinates are screen coordinates, not relative
    // to a window.
    void Drop(const TItemAmount& egg, int bagSlot, const TPoint& screen)
    {
        World()->StartDrag(std::make_unique<TBagDragItem>(nullptr, egg, bagSlot));
        World()->SetMousePosition(screen);
        World()->EndDrag(false);
    }

    // Both objects belong to the world and are borrowed from it in Open; the fixture never deletes
    // them.
    TStable* m_stable = nullptr;
    TInventory* m_bag = nullptr;
};
} // namespace

TEST_F(StableMenuTest, ASlotShowsTheStableIndexBelowThePetAndTheNextOneFromItOn)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat", "cat", "cat", "cat", "cat", "cat"}, 0);
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    struct TCase
    {
        int current, slot, index;
    };
    // The pet has no slot, so slots below its index map straight across and the rest move up by
    // one. With pet 2, slot 1 is animal 1, slot 2 is animal 3 and slot 3 is animal 4. With pet 5,
    // slot 4 is still animal 4.
    for (const TCase c : {TCase{0, 0, 1}, TCase{0, 4, 5}, TCase{5, 2, 2}, TCase{5, 4, 4}, TCase{2, 1, 1},
                          TCase{2, 2, 3}, TCase{2, 3, 4}})
    {
        // The current index changes without a refresh, so the mapping has to read the stable at
        // the time of the call and not a copy taken when the slots were built.
        m_stable->SetCurrent(c.current);
        EXPECT_EQ(menu->SlotToIndex(c.slot), c.index) << c.current << " " << c.slot;
        ASSERT_TRUE(Lua(TSharedString::Printf("gIndex = ChoiceNumToPetNum( %d )", c.slot).CStr()));
        EXPECT_EQ(Global("gIndex"), std::to_string(c.index));
    }
}

TEST_F(StableMenuTest, TheSlotsListTheOtherAnimalsWithTheirLevelsAndTheFreeNests)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Four animals, the owl the pet, the last still in its egg.
    Fill({"cat", "owl", "rabbit", "cat"}, 1, {3});
    // Level 0 already gives one nest, so three increases make four. The pet takes up none of them:
    // three other animals leave 4 - 3 = 1 free.
    m_bag->IncreaseStableLevel();
    m_bag->IncreaseStableLevel();
    m_bag->IncreaseStableLevel();
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    // The log holds one entry per call, so this also proves that the slots were made exactly once
    // while the menu was built.
    EXPECT_EQ(Global("gSlotCalls"), "3,1;") << "three others and one of the four nests free";
    ASSERT_EQ(menu->GetAnimals().size(), 3u);
    EXPECT_EQ(menu->GetSlotCount(), 3);
    EXPECT_EQ(CountNamed(menu->FindChild("stableslotscroller", -1), "emptyslot"), 1);

    // Index 1 is missing because the owl there is the pet.
    const int shownIndex[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const TAnimalStats* record = m_stable->GetAnimal(shownIndex[i]);
        EXPECT_EQ(menu->GetAnimals()[size_t(i)], record);
        TWindow* slot = Slot(menu, i);
        // Dig and charm count from 0 in the record and are shown one higher, while the climb
        // height is shown unchanged.
        EXPECT_EQ(Text(slot, "dig"), std::to_string(record->GetDigSkill() + 1));
        EXPECT_EQ(Text(slot, "climb"), std::to_string(record->GetClimbHeight()));
        EXPECT_EQ(Text(slot, "happy"), std::to_string(record->GetCharmLevel() + 1));
        TIconWindow* icon = WindowCast<TIconWindow>(slot->FindChild("stablesloticon", -1));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetKind(), kIconPet);
    }
    EXPECT_EQ(Text(Slot(menu, 0), "species"), "Cat");
    EXPECT_EQ(Text(Slot(menu, 1), "species"), "Rabbit");
    EXPECT_EQ(Text(Slot(menu, 1), "dig"), "3") << "the rabbit's dig level 2";
    EXPECT_EQ(Text(Slot(menu, 1), "happy"), "1");

    // The hatched animals hide their meters; the egg's time left of exactly a minute reads as two.
    EXPECT_FALSE(Shown(Slot(menu, 0)->FindChild("incubating", -1)));
    TWindow* incubating = Slot(menu, 2)->FindChild("incubating", -1);
    TAnimalStats* egg = m_stable->GetAnimal(3);
    ASSERT_EQ(egg->GetIncubationLeft(), 60000);
    EXPECT_TRUE(Shown(incubating));
    EXPECT_EQ(Text(incubating, "metertime"), "2 minutes to hatch");
    // One millisecond less leaves 59999, under a full minute, and the text changes from the
    // counted form to the fixed one. The countdown changes the record alone; the label follows at
    // the next OnTimer.
    egg->CountDownIncubation(1);
    menu->OnTimer();
    EXPECT_EQ(Text(incubating, "metertime"), "Hatching in a minute");
    auto* meter = WindowCast<TMeterWindow>(incubating->FindChild("meter", -1));
    ASSERT_NE(meter, nullptr);
    EXPECT_FLOAT_EQ(meter->GetValue(), egg->GetIncubationFraction());
    // This takes off more than the 59999 milliseconds left, so the egg hatches even when the step
    // overshoots.
    egg->CountDownIncubation(60000);
    menu->OnTimer();
    EXPECT_FALSE(Shown(incubating)) << "hatched";

    // Fewer nests than animals leave no free nest.
    m_stable->AddAnimal("rabbit", 0, 0, 0, false);
    m_stable->AddAnimal("rabbit", 0, 0, 0, false);
    // The log is cleared first so that it shows just this rebuild. Six animals less the pet are
    // five for four nests, and the free count must stop at 0 instead of passing -1 to the script.
    ASSERT_TRUE(Lua("gSlotCalls = '' LoadAnimals()"));
    EXPECT_EQ(Global("gSlotCalls"), "5,0;");
}

TEST_F(StableMenuTest, ANestIsSoldWhileThePriceListHasOneAndTheMoneyCoversIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat"}, 0);
    const std::vector<int>& prices = World()->GetTown()->GetShops()->GetStablePrices();
    // The nest on offer is priced at the stable level plus one: level 0 offers prices[1], level 1
    // offers prices[2], and at level 2 a list of three has nothing left.
    ASSERT_EQ(prices.size(), 3u);
    m_bag->SetMoney(prices[1] - 1);
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    TWindow* buy = menu->FindChild("buynest", -1);
    // The button stays up although the player is one coin short. Lack of money makes the purchase
    // fail; it does not hide the offer.
    EXPECT_TRUE(Shown(buy));
    EXPECT_EQ(Text(buy, "nestamount"), std::to_string(prices[1]) + " coins");
    EXPECT_EQ(Global("gSlotCalls"), "0,1;");

    // The steps build on one another: money is set anew for each, but the stable level carries
    // over from the step before.
    struct TStep
    {
        int money;
        bool sold;
        int levelAfter, moneyAfter;
        bool buttonAfter;
    };
    // One coin short sells nothing and takes nothing. The exact price is enough and leaves 0. With
    // prices[2] + 5 the last nest is sold, 5 coins remain and the button goes away, as no price
    // follows.
    const TStep steps[] = {
        {prices[1] - 1, false, 0, prices[1] - 1, true},
        {prices[1], true, 1, 0, true},
        {prices[2] + 5, true, 2, 5, false},
        // Past the price list nothing is sold, however rich the player.
        {100000, false, 2, 100000, false},
    };
    int bought = 0;
    for (const TStep& s : steps)
    {
        SCOPED_TRACE(s.money);
        m_bag->SetMoney(s.money);
        ASSERT_TRUE(Lua("gSold = BuyNest()"));
        EXPECT_EQ(Global("gSold"), s.sold ? "true" : "false");
        bought += s.sold ? 1 : 0;
        EXPECT_EQ(m_bag->GetStableLevel(), s.levelAfter);
        EXPECT_EQ(m_bag->GetMoney(), s.moneyAfter);
        EXPECT_EQ(Shown(buy), s.buttonAfter);
        // OnNestBuy creates its counter on the first call, so the global reads nil until something
        // is sold. Afterwards it must match the number of sales, which shows that refused
        // purchases do not call the script.
        EXPECT_EQ(Global("gNestBuys"), bought ? std::to_string(bought) : "nil");
    }
    EXPECT_EQ(Text(buy, "nestamount"), std::to_string(prices[2]) + " coins") << "last shown before it hid";
    // Level 2 means three nests, and the single animal is the pet, so all three are free.
    EXPECT_EQ(CountNamed(menu->FindChild("stableslotscroller", -1), "emptyslot"), 3);
}

TEST_F(StableMenuTest, ChoosingAnAnimalMakesItThePetAndDismissingOneKeepsThePet)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat", "rabbit", "owl"}, 0);
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    TPlayer* player = World()->GetPlayer();
    const int swaps = Swaps();

    // With the pet at index 0, slot 1 stands for index 2, the owl.
    ASSERT_TRUE(Lua("DoStableChoice( 1 )"));
    EXPECT_EQ(m_stable->GetCurrentIndex(), 2);
    ASSERT_NE(player->GetPet(), nullptr);
    EXPECT_EQ(player->GetPet()->GetStats(), m_stable->GetAnimal(2));
    EXPECT_EQ(Swaps(), swaps + 1);
    // The list is rebuilt after the swap: the cat, no longer the pet, takes slot 0 and the rabbit
    // moves to slot 1.
    ASSERT_EQ(menu->GetAnimals().size(), 2u);
    EXPECT_EQ(menu->GetAnimals()[0], m_stable->GetAnimal(0));
    EXPECT_EQ(menu->GetAnimals()[1], m_stable->GetAnimal(1));

    // Slots the menu does not show change nothing.
    for (const char* call :
         {"DoStableChoice( 2 )", "DoStableChoice( -1 )", "DismissAnimal( 7 )", "DismissAnimal( -3 )"})
    {
        ASSERT_TRUE(Lua(call));
        EXPECT_EQ(m_stable->GetCurrentIndex(), 2) << call;
        EXPECT_EQ(m_stable->GetAnimalCount(), 3) << call;
    }
    // The refused choices must not have been counted as swaps either.
    EXPECT_EQ(Swaps(), swaps + 1);

    // Letting the cat go moves the pet's index down with it.
    TAnimalStats* pet = m_stable->GetAnimal(2);
    // Slot 0 is the cat at index 0, below the pet, so the owl slides from index 2 to 1. The checks
    // compare record pointers because the index alone could not tell whether the pet is still the
    // same animal.
    ASSERT_TRUE(Lua("DismissAnimal( 0 )"));
    EXPECT_EQ(m_stable->GetAnimalCount(), 2);
    EXPECT_EQ(m_stable->GetCurrentAnimal(), pet);
    EXPECT_EQ(player->GetPet()->GetStats(), pet);
    ASSERT_EQ(menu->GetAnimals().size(), 1u);
    EXPECT_EQ(menu->GetAnimals()[0]->GetSpeciesName(), TSharedString("rabbit"));
}

TEST_F(StableMenuTest, TheSlotColumnScrollsWithinItsPaneOnlyWhenItDoesNotFit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat", "cat"}, 0);
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    TWindow* scroller = menu->FindChild("stableslotscroller", -1);
    TWindow* frame = menu->FindChild("stableslotscrollwindow", -1);
    // One slot of 60 pixels in a pane of 130.
    EXPECT_FALSE(Shown(frame));
    ASSERT_TRUE(Lua("AdjustStableScroll( -50 )"));
    EXPECT_EQ(scroller->GetRect().top, 0);

    m_stable->AddAnimal("cat", 0, 0, 0, false);
    m_stable->AddAnimal("cat", 0, 0, 0, false);
    // Adding to the stable does not redo the slots by itself here; Refresh makes the menu read the
    // animals again and resize the scroller.
    menu->Refresh();
    // Three slots of 60 and no free nest: 50 pixels to scroll.
    ASSERT_EQ(scroller->GetHeight(), 180);
    EXPECT_TRUE(Shown(frame));
    // A step far past the end stops at pane height less column height, 130 - 180 = -50, and the
    // slider reaches its end value of 1.
    ASSERT_TRUE(Lua("AdjustStableScroll( -500 )"));
    EXPECT_EQ(scroller->GetRect().top, -50);
    auto* slider = WindowCast<TSlider>(menu->FindChild("stableslotscrollbar", -1));
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    // Moving back by 30 gives -50 + 30 = -20. The slider holds the scrolled share of the range, 20
    // / 50 = 0.4.
    ASSERT_TRUE(Lua("AdjustStableScroll( 30 )"));
    EXPECT_EQ(scroller->GetRect().top, -20);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.4f);
    slider->SetValue(0.0f, true);
    // The message is handed to the menu directly, and the menu then places the column by the
    // slider's value: 0 puts it back at the top.
    TMessage message(kMsgSliderValChanged, "stableslotscrollbar", menu);
    EXPECT_TRUE(menu->OnMessage(&message));
    EXPECT_EQ(scroller->GetRect().top, 0);
    // A message from another slider must come back as not handled, so that the menu does not react
    // to the scroll bar of the egg list.
    TMessage other(kMsgSliderValChanged, "eggslotscrollbar", menu);
    EXPECT_FALSE(menu->OnMessage(&other));
}

TEST_F(StableMenuTest, MissingOrWronglyTypedPartsAreSkippedOneByOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat", "rabbit"}, 0, {1});
    m_bag->SetMoney(1000);
    // No scroller, pane, scroll bar or nest button at all.
    TStableMenu* bare = Build("StableMenu{ name = 'stablemenu_window', x = 0, y = 0, w = 100, h = 100 }()");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetSlotCount(), 0);
    // Although the stable has a rabbit to show, the slot script is not called at all when there is
    // no scroller to hold the slots.
    EXPECT_EQ(Global("gSlotCalls"), "");
    EXPECT_TRUE(bare->OnTimer());
    ASSERT_TRUE(Lua("AdjustStableScroll( -10 ) gSold = BuyNest()")) << Log();
    EXPECT_EQ(Global("gSold"), "true") << "a nest is still sold without its button";
    // The first menu is taken out before the next is made, since both have the same name and the
    // lookup below would otherwise be able to find the old one.
    m_game->RemoveChild(bare);
    GetWindowManager()->SafeDestroyWindow(bare);

    // A slot whose icon and meter are plain texts, without a species text and with an incubating window
    // holding only the time.
    ASSERT_TRUE(Lua(R"(
function MakeStableSlots( animals, nests )
	Window{ name = 'slot0', x = 0, y = 0, w = 200, h = 60,
		Text{ name = 'stablesloticon', x = 0, y = 0, w = 40, h = 40, label = '#icon' },
		Window{ name = 'dig', x = 40, y = 16, w = 30, h = 16 },
		Text{ name = 'happy', x = 100, y = 16, w = 30, h = 16, label = '#' },
		Window{ name = 'incubating', x = 0, y = 40, w = 200, h = 20,
			Text{ name = 'meter', x = 0, y = 0, w = 20, h = 20, label = '#meter' },
			Text{ name = 'metertime', x = 20, y = 0, w = 180, h = 20, label = '#' } } }()
end)"));
    // The layout is run directly instead of through Build, which would load kSlots again and
    // replace the odd slot function just defined.
    ASSERT_TRUE(GetWindowManager()->DoLuaStringInWindow(
        m_game, "StableMenu{ name = 'stablemenu_window', x = 0, y = 0, w = 300, h = 200,"
                " Window{ name = 'stableslotscroller', x = 0, y = 0, w = 200, h = 10 } }()"))
        << Log();
    TStableMenu* odd = WindowCast<TStableMenu>(m_game->FindChild("stablemenu_window", -1));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetSlotCount(), 1);
    TWindow* slot = Slot(odd, 0);
    // The icon and meter texts keep their own labels, which shows that the menu checks a part's
    // type and leaves a wrong one alone.
    EXPECT_EQ(Text(slot, "stablesloticon"), "icon");
    EXPECT_EQ(Text(slot, "meter"), "meter");
    EXPECT_EQ(Text(slot, "happy"), std::to_string(m_stable->GetAnimal(1)->GetCharmLevel() + 1));
    EXPECT_TRUE(Shown(slot->FindChild("incubating", -1)));
    EXPECT_NE(Text(slot, "metertime"), "") << "the egg's time is written beside the missing meter";
}

TEST_F(StableMenuTest, TheSampleDialogTakesAnEggFromTheBagToAHatchedPet)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat"}, 0);
    m_bag->SetMoney(500);
    m_bag->AddItem(TItemAmount("rabbit", 0), 1, TVec2(-1.0f, -1.0f));
    const auto& buildings = World()->GetTown()->GetStableBuildings();
    ASSERT_EQ(buildings.size(), 2u) << "the meadow's stable and pen";
    // The order of the two buildings is not relied on; the one that is not a pen is the stable.
    TStableBuilding* stable = buildings[0]->IsPen() ? buildings[1] : buildings[0];

    // Arriving opens the dialog centred in the game window.
    stable->OnArrive();
    TWindow* dialog = m_game->FindChild("stablemenu", -1);
    ASSERT_NE(dialog, nullptr) << Log();
    EXPECT_EQ(dialog->GetParent(), m_game);
    // The expected position centres the dialog in a game window of 800 by 600, whatever size the
    // dialog script gives it.
    EXPECT_EQ(dialog->GetRect().left, (800 - dialog->GetWidth()) / 2);
    EXPECT_EQ(dialog->GetRect().top, (600 - dialog->GetHeight()) / 2);
    TStableMenu* menu = WindowCast<TStableMenu>(dialog->FindChild("stablemenu_window", -1));
    ASSERT_NE(menu, nullptr) << Log();
    TEggMenu* eggs = WindowCast<TEggMenu>(dialog->FindChild("eggmenu_window", -1));
    ASSERT_NE(eggs, nullptr);
    // The bag's one egg fills the egg list, while the stable list is empty because the cat is the
    // pet.
    EXPECT_EQ(eggs->GetSlotCount(), 1);
    EXPECT_EQ(menu->GetSlotCount(), 0);
    TWindow* scroller = menu->FindChild("stableslotscroller", -1);
    EXPECT_EQ(CountNamed(scroller, "emptyslot"), 1);
    EXPECT_TRUE(Shown(menu->FindChild("buynest", -1)));

    ASSERT_TRUE(Lua("gSold = BuyNest()"));
    EXPECT_EQ(Global("gSold"), "true");
    EXPECT_EQ(CountNamed(scroller, "emptyslot"), 2);

    // The egg dropped on a free nest goes into the stable and starts to hatch.
    TWindow* nest = scroller->FindChild("emptyslot", -1);
    ASSERT_NE(nest, nullptr);
    // The rectangle is copied before the drop, because a successful drop rebuilds the slots and
    // this nest window may be gone afterwards. The drop aims at its centre.
    const TRect at = nest->GetScreenRect();
    Drop(TItemAmount("rabbit", 0), 0, TPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2));
    ASSERT_EQ(m_stable->GetAnimalCount(), 2) << Log();
    EXPECT_EQ(m_bag->GetItemCount(TItemAmount("rabbit", -1)), 0);
    // One drop has to update both lists: the stable gains a slot and the egg list loses its own.
    EXPECT_EQ(menu->GetSlotCount(), 1);
    EXPECT_EQ(eggs->GetSlotCount(), 0);
    TWindow* incubating = Slot(menu, 0)->FindChild("incubating", -1);
    EXPECT_TRUE(Shown(incubating));
    EXPECT_EQ(Text(Slot(menu, 0), "species"), "Rabbit");

    const TAnimalStats* hatchling = m_stable->GetAnimal(1);
    // The stable is advanced by exactly the time left, which is enough to hatch the egg. The menu
    // hides the meter at its next OnTimer.
    m_stable->Update(hatchling->GetIncubationLeft());
    menu->OnTimer();
    EXPECT_FALSE(Shown(incubating));

    // The profile stands in for the menu while it is open.
    ASSERT_TRUE(Lua("gStableProfileIndex = ChoiceNumToPetNum( 0 ) OpenStableProfile() OpenStableProfile()"));
    ASSERT_NE(m_game->FindChild("stableprofile", -1), nullptr) << Log();
    // The profile was opened twice in a row, and the second call must not leave another copy in
    // the game window.
    EXPECT_EQ(CountNamed(m_game, "stableprofile"), 1);
    EXPECT_FALSE(Shown(dialog));
    ASSERT_TRUE(Lua("CloseStableProfile()"));
    EXPECT_EQ(m_game->FindChild("stableprofile", -1), nullptr);
    EXPECT_TRUE(Shown(dialog));

    // With the cat at index 0 as the pet, slot 0 is index 1, the hatched rabbit. The two trade
    // places, so the same slot shows the cat afterwards.
    ASSERT_TRUE(Lua("DoStableChoice( 0 )"));
    EXPECT_EQ(m_stable->GetCurrentIndex(), 1);
    EXPECT_EQ(World()->GetPlayer()->GetPet()->GetStats(), hatchling);
    EXPECT_EQ(Text(Slot(menu, 0), "species"), "Cat") << "the old pet waits in the stable";

    World()->CloseFloatingWindows();
    EXPECT_EQ(m_game->FindChild("stablemenu", -1), nullptr);
}

// A damaged stable level below 0 must not read before the nest prices: it loads as the first level.
TEST_F(StableMenuTest, AStableLevelSavedBelowZeroOffersTheFirstNestAtItsPrice)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Fill({"cat"}, 0);
    // The bad value goes straight into the saved preference, as the inventory's own calls would
    // not produce it, and LoadSaved reads it back. Used as it stands, -5 + 1 would index the price
    // list at -4.
    TUserSettings::Get()->SetStringPreference("inv_stable_level", "-5", false);
    m_bag->LoadSaved();
    EXPECT_EQ(m_bag->GetStableLevel(), 0);
    const std::vector<int>& prices = World()->GetTown()->GetShops()->GetStablePrices();
    // Exactly the first price is given, so the sale ending at 0 coins and level 1 proves that
    // prices[1] was charged and that the level counts on from 0.
    m_bag->SetMoney(prices[1]);
    TStableMenu* menu = Build();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu->FindChild("buynest", -1), "nestamount"), std::to_string(prices[1]) + " coins");
    ASSERT_TRUE(Lua("gSold = BuyNest()"));
    EXPECT_EQ(Global("gSold"), "true");
    EXPECT_EQ(m_bag->GetMoney(), 0);
    EXPECT_EQ(m_bag->GetStableLevel(), 1);
}
