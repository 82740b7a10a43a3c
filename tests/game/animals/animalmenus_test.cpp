// The egg menu and the pet's meters on the sample data: one slot per egg with its levels, the drag of an egg,
// scrolling, and the HUD's animated meters, level texts and collar slots.
#include "../shell/gametestsupport.h"
#include "support/testfolders.h"

#include "animals/animalstats.h"
#include "animals/bagdragitem.h"
#include "animals/eggmenu.h"
#include "animals/pet.h"
#include "animals/pethud.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "characters/player.h"
#include "common/meterwindow.h"
#include "core/window/text.h"
#include "economy/economy.h"
#include "economy/inventory.h"

#include <filesystem>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
namespace fs = std::filesystem;

// Builds the egg menu and the pet HUD from small Lua layouts over the sample animals and items,
// and checks what they show against the bag and the pet's record. The fixture copies the sample
// assets into the test's own root, Start loads the economy, the animal library and the world in
// that order, and each test then adds its layout to a host window. The tests drive the windows
// directly by mouse handlers, script calls and HUD updates with fixed times. The window names in
// the layouts are what the code looks up, so they must stay in step with it.
const char* kEggSlots = R"(
function MakeStableEggSlots( n )
	for i = 0, n - 1 do
		Window{ name = 'eggslot' .. i, x = 0, y = i * 50, w = 150, h = 50,
			EggSlot{ name = 'eggsloticon', x = 0, y = 0, w = 40, h = 40 },
			Text{ name = 'species', x = 40, y = 0, w = 100, h = 16, label = '#' },
			Text{ name = 'dig', x = 40, y = 16, w = 30, h = 16, label = '#' },
			Text{ name = 'climb', x = 70, y = 16, w = 30, h = 16, label = '#' },
			Text{ name = 'happy', x = 100, y = 16, w = 30, h = 16, label = '#' } }()
	end
end
function OnEggInventoryClick() gEggClicks = ( gEggClicks or 0 ) + 1 end
)";

// The scroller is declared only 10 high, but the scroll range comes from the slots that the script
// function puts in, not from this height.
const char* kEggMenu = "EggMenu{ name = 'eggmenu_window', x = 100, y = 100, w = 200, h = 120,"
                       " Window{ name = 'eggslotpane', x = 0, y = 0, w = 160, h = 120,"
                       "  Window{ name = 'eggslotscroller', x = 0, y = 0, w = 150, h = 10 } },"
                       " Window{ name = 'eggslotscrollwindow', x = 170, y = 0, w = 20, h = 120,"
                       "  Slider{ name = 'eggslotscrollbar', x = 0, y = 0, w = 20, h = 120 } } }()";

class AnimalMenusTest : public TGameTest
{
protected:
    // The base comes first because it sets up the root that the files are copied to. Existing
    // files are overwritten, so the sample data wins over whatever the base put there.
    void SetUp() override
    {
        TGameTest::SetUp();
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        const fs::path target = fs::path(m_root) / "assets";
        for (const char* folder : {"3d", "items", "pets"})
            fs::copy(source / folder, target / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* file : {"economy.xml", "inventory.xml", "pets.xml"})
            fs::copy_file(source / "config" / file, target / "config" / file,
                          fs::copy_options::overwrite_existing);
        // The short texts keep the %1% placeholder, so a level appears as, say, \"Dig 1\" and the
        // tests can compare whole strings.
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Animal menus"},
                                              {"moneydisplay", "%1%"},
                                              {"cat", "Cat"},
                                              {"rabbit", "Rabbit"},
                                              {"pet_hud_dig", "Dig %1%"},
                                              {"pet_hud_climb", "Climb %1%"},
                                              {"pet_hud_befriend", "Charm %1%"}}));
    }
    // The library and the economy are shared by the whole process, so they are dropped here and
    // the next test loads its own.
    void TearDown() override
    {
        TGameTest::TearDown();
        TPetLibrary::DestroyInstance();
        DestroyEconomy();
    }
    // The ASSERT macros return only from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise a failed start would go on with a null host or bag.
    void Start()
    {
        StartGame();
        ScanAvatarArt();
        int units = 0;
        // Drops any economy that already exists, so that the load below fills a new one.
        DestroyEconomy();
        ASSERT_TRUE(GetEconomy()->Load(units));
        TPetLibrary::GetInstance()->Load(units);
        TWorld::Create("grass", "");
        World()->GetWeight();
        // The world loads in steps and returns true once it is done. The cap turns a load that
        // never finishes into an end of the loop instead of a hang.
        for (int calls = 0; calls < 10000 && !World()->Load(units); ++calls)
        {
        }
        m_bag = World()->GetInventory();
        ASSERT_TRUE(Lua("PushModal( 'thegame' ) Window{ name = 'host', x = 0, y = 0, w = 800, h = 600 }()"));
        m_host = GetWindowManager()->GetTopModal()->FindChild("host", -1);
        ASSERT_NE(m_host, nullptr);
    }
    // Returns the host and not the window just built, which callers find by name. A script error
    // is recorded with the log but does not stop the test.
    TWindow* Build(const char* lua)
    {
        EXPECT_TRUE(GetWindowManager()->DoLuaStringInWindow(m_host, lua)) << Log();
        return m_host;
    }
    // Gives \"-\" when there is no such text, so a missing window shows up as a failed comparison.
    // The parent itself must exist.
    std::string Text(TWindow* parent, const char* name)
    {
        TS50::TText* text = WindowCast<TS50::TText>(parent->FindChild(name, -1));
        return text ? text->GetText().CStr() : "-";
    }
    // Needs both flags and counts a null window as hidden. It looks at the window's own flags
    // only, so a window inside a hidden parent still passes.
    static bool Shown(const TWindow* window)
    {
        return window && (window->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
    }

    TInventory* m_bag = nullptr;
    TWindow* m_host = nullptr;
};
} // namespace

TEST_F(AnimalMenusTest, EachEggGetsItsOwnSlotWithTheLevelsItWillHatchWith)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Climb 0, dig 2, happiness 1.
    const int level = 0 | (2 << 8) | (1 << 16);
    // The packed level is 2 * 256 + 1 * 65536 = 66048. The three cats share it and so go into the
    // bag as one stack.
    m_bag->AddItem(TItemAmount("cat", level), 3, TVec2(-1.0f, -1.0f));
    m_bag->AddItem(TItemAmount("rabbit", 0), 1, TVec2(-1.0f, -1.0f));
    // The slot function has to be defined before the menu is built, since the menu relies on it
    // for its slots.
    ASSERT_TRUE(Lua(kEggSlots));
    Build(kEggMenu);
    TEggMenu* menu = TEggMenu::DynamicCast(m_host->FindChild("eggmenu_window", -1));
    ASSERT_NE(menu, nullptr);
    // Three cats and one rabbit: the menu counts single eggs, not bag stacks.
    ASSERT_EQ(menu->GetEggs().size(), 4u);
    EXPECT_EQ(menu->GetSlotCount(), 4);
    EXPECT_TRUE(Shown(menu));
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        TWindow* slot = menu->FindChild(TSharedString::Printf("eggslot%d", i), -1);
        EXPECT_EQ(Text(slot, "species"), "Cat");
        // Levels are stored from 0 and shown from 1, so dig 2 reads \"3\" and happiness 1 reads
        // \"2\". Climb differs: it shows the height that the library gives for the level.
        EXPECT_EQ(Text(slot, "dig"), "3");
        EXPECT_EQ(Text(slot, "happy"), "2");
        EXPECT_EQ(Text(slot, "climb"), std::to_string(TPetLibrary::Peek()->GetClimbHeight(0)));
        TEggSlot* icon = WindowCast<TEggSlot>(slot->FindChild("eggsloticon", -1));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetVariant(), level);
        // All three icons point back to bag slot 0, where their stack lies.
        EXPECT_EQ(icon->GetBagSlot(), 0);
    }
    EXPECT_EQ(Text(menu->FindChild("eggslot3", -1), "species"), "Rabbit");

    // Four slots of 50 in a pane of 120: scrolling stops at both ends.
    ASSERT_TRUE(Lua("AdjustEggScroll(30)"));
    EXPECT_EQ(menu->FindChild("eggslotscroller", -1)->GetRect().top, 0);
    ASSERT_TRUE(Lua("AdjustEggScroll(-500)"));
    // The four slots take 200, which leaves 80 hidden below the pane, so a scroll of -500 stops at
    // -80.
    EXPECT_EQ(menu->FindChild("eggslotscroller", -1)->GetRect().top, -80);

    // Pressing an egg drags it with its levels and tells the script.
    TEggSlot* first = WindowCast<TEggSlot>(menu->FindChild("eggslot0", -1)->FindChild("eggsloticon", -1));
    EXPECT_TRUE(first->OnMouseDown(TPoint(5, 5)));
    const auto* dragged = dynamic_cast<const TBagDragItem*>(World()->GetDragItem());
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->GetItem().name, TSharedString("cat"));
    EXPECT_EQ(dragged->GetItem().variant, level);
    EXPECT_EQ(Global("gEggClicks"), "1");
    EXPECT_TRUE(first->OnMouseMove(TPoint(6, 6)));
    // The drag is over before the eggs leave the bag, so the world is not still dragging one of
    // them.
    World()->EndDrag(true);

    // Without eggs the menu hides itself.
    m_bag->RemoveItem(TItemAmount("cat", level), 0, 3, true);
    m_bag->RemoveItem(TItemAmount("rabbit", 0), -1, 1, true);
    menu->Rebuild();
    EXPECT_TRUE(menu->GetEggs().empty());
    EXPECT_FALSE(Shown(menu));
}

TEST_F(AnimalMenusTest, ThePetMetersFillAtTheirSpeedAndALevelUpFillsToTheTopThenRestarts)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // A meterspeed of 1 is one whole meter a second, so each 50 ms update moves a bar by 0.05. The
    // layout leaves out some meters and texts on purpose, and the HUD has to cope without them.
    Build("PetHud{ name = 'pethud', x = 0, y = 500, w = 200, h = 80, meterspeed = 1,"
          " MeterWindow{ name = 'pet_dig', x = 0, y = 0, percent = 0 },"
          " MeterWindow{ name = 'pet_climb', x = 0, y = 20, percent = 0 },"
          " Text{ name = 'pet_dig_level', x = 100, y = 0, w = 60, h = 16, label = '#' },"
          " Text{ name = 'pet_energy_level', x = 100, y = 40, w = 60, h = 16, label = '#' },"
          " IconWindow{ name = 'collar1', x = 0, y = 60, w = 20, h = 20 },"
          " IconWindow{ name = 'collar2', x = 20, y = 60, w = 20, h = 20 },"
          " Window{ name = 'collarslot1', x = 0, y = 60, w = 20, h = 20 },"
          " Window{ name = 'collarslot2', x = 20, y = 60, w = 20, h = 20 },"
          " Window{ name = 'collarslot3', x = 40, y = 60, w = 20, h = 20 } }()");
    TPetHud* hud = WindowCast<TPetHud>(m_host->FindChild("pethud", -1));
    ASSERT_NE(hud, nullptr);
    TMeterWindow* dig = hud->GetMeter(0);
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(hud->GetMeter(2), nullptr) << "no energy meter in this layout";

    // Without a pet nothing moves.
    dig->SetValue(0.5f);
    hud->Update(50, true);
    EXPECT_FLOAT_EQ(dig->GetValue(), 0.5f);

    TPlayer* player = World()->GetPlayer();
    // The animal must be in the stable first, because the player's pet is made from it.
    World()->GetStable()->AddAnimal("cat", 0, 0, 0, false);
    player->CreatePet(World()->GetStable());
    ASSERT_NE(player->GetPet(), nullptr);
    const TAnimalStats* record = player->GetPet()->GetStats();
    const float target = record->GetDigXpFraction();
    // From 0.9 above the pet's progress: up to the top at 1 meter a second, then from empty.
    dig->SetValue(0.9f);
    hud->Update(50, true);
    EXPECT_NEAR(dig->GetValue(), 0.95f, 1e-5f);
    hud->Update(50, true);
    EXPECT_FLOAT_EQ(dig->GetValue(), 1.0f);
    hud->Update(50, true);
    // The bar restarts from 0 and may rise by 0.05, but not past the target; with a target of 0 it
    // stays empty.
    EXPECT_NEAR(dig->GetValue(), std::min(target, 0.05f), 1e-5f);
    // Without animation the meter jumps to the progress.
    dig->SetValue(0.3f);
    hud->Update(0, false);
    EXPECT_FLOAT_EQ(dig->GetValue(), target);

    EXPECT_EQ(Text(hud, "pet_dig_level"), "Dig " + std::to_string(record->GetDigLevel() + 1));
    // Despite its name, this text shows the charm level, through the pet_hud_befriend string.
    EXPECT_EQ(Text(hud, "pet_energy_level"), "Charm " + std::to_string(record->GetCharmLevel() + 1));
    const int open = record->GetCollarSlots();
    // Slots open from the first upwards: with one open, collarslot1 shows and the other two are
    // hidden.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Shown(hud->FindChild(TSharedString::Printf("collarslot%d", k), -1)), k <= open) << k;
    // The pet wears no collar yet, so even an open slot has an empty icon.
    EXPECT_EQ(WindowCast<TIconWindow>(hud->FindChild("collar1", -1))->GetKind(), kIconNothing);
}
