// Dropping dragged things on the sample village: planting seeds, feeding the pet, the trash, nests and the
// avatar.
#include "../shell/gametestsupport.h"
#include "support/testfolders.h"

#include "animals/bagdragitem.h"
#include "animals/eggmenu.h"
#include "animals/pet.h"
#include "animals/pethud.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/stablemenu.h"
#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "core/gamestate/gamestate.h"
#include "economy/economy.h"
#include "economy/flowermanager.h"
#include "economy/inventory.h"
#include "quests/tutorialmanager.h"
#include "world/tileengine.h"

#include <filesystem>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
namespace fs = std::filesystem;

// What the drop statements report, kept by the game's script.
const char* const kRecorder = R"(
gPlanted = {}
function OnPlantFlower( x, y, seed, result ) gPlanted[ #gPlanted + 1 ] = type( seed ) .. ':' .. seed .. ':' .. result end
function OnEggInNest() gNests = ( gNests or 0 ) + 1 end
function OnClothingPutOn() gPutOn = ( gPutOn or 0 ) + 1 end
gRefused = ''
function OnItemDropRefused( x, y, item, why ) gRefused = gRefused .. item .. ':' .. why .. ' ' end
)";

// Drops dragged items at chosen screen points of a running sample village and checks whether the
// ground, the pet, the avatar, the trash or a nest takes them. Open comes first in each test: it
// starts the game, loads the economy, pets and world, and puts the recording Lua functions in
// place. DropOnWorld turns a world point into a screen point and hands it to DropAt, which runs
// one whole drag. The outcome is read from the bag, the stable, the flower manager's requests, the
// game state, the saved outfit or the Lua globals.
class TDropTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        const fs::path target = fs::path(m_root) / "assets";
        for (const char* folder : {"terrain", "levels", "fx", "anims", "3d", "items", "plants"})
            fs::copy(source / folder, target / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Config files are copied one by one, so those of the base fixture that are not named here
        // stay as they were.
        for (const char* file : {"economy.xml", "gardening.xml", "camera.xml", "inventory.xml", "pets.xml"})
            fs::copy_file(source / "config" / file, target / "config" / file,
                          fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // The economy is shared through GetEconomy(), so it is destroyed after each test to keep
        // its data out of the next one.
        TGameTest::TearDown();
        DestroyEconomy();
    }
    // A failed ASSERT leaves only this method, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. m_bag is null until the last line has run.
    void Open()
    {
        StartGame();
        ScanAvatarArt();
        int units = 0;
        // Dropping the economy first makes the load below fill a fresh one from the copied sheets.
        DestroyEconomy();
        ASSERT_TRUE(GetEconomy()->Load(units));
        ASSERT_TRUE(TPetLibrary::GetInstance()->Load(units));
        TWorld::Create("grass", "");
        World()->GetWeight();
        // Load does its work in portions and answers true when it is done. The limit of 10000
        // calls keeps a load that never finishes from hanging the test.
        for (int calls = 0; calls < 10000 && !World()->Load(units); ++calls)
        {
        }
        ASSERT_TRUE(Lua("ReadFile( 'scripts/game.lua' )")) << Log();
        m_game = WindowCast<TGame>(GetWindowManager()->GetTopModal()->FindChild("game_win"));
        ASSERT_NE(m_game, nullptr) << Log();
        // The recorder runs after game.lua so that its functions replace handlers of the same
        // names.
        ASSERT_TRUE(Lua(kRecorder));
        // This puts the avatar 100 units across and 200 down from m_ground, so a drop on that
        // ground does not land on it.
        World()->GetPlayer()->SetPosition(TVec2(1200.0f, 900.0f));
        m_bag = World()->GetInventory();
    }
    // The screen point over the world point once the view is centred on it.
    TPoint ScreenOf(const TVec2& point)
    {
        World()->CenterViewOn(point);
        // The shift has to be read after the view is centred, because centring changes it. A
        // screen point is the world point plus this shift, each cut to whole pixels.
        const TVec2& shift = World()->GetViewTranslation();
        return TPoint(int(point.x) + int(shift.x), int(point.y) + int(shift.y));
    }
    void DropAt(std::unique_ptr<TDragItem> item, const TPoint& screen)
    {
        // The world owns the item from here on. The mouse has to be moved before EndDrag, because
        // the drop happens at the mouse position.
        World()->StartDrag(std::move(item));
        World()->SetMousePosition(screen);
        World()->EndDrag(false);
    }
    void DropOnWorld(std::unique_ptr<TDragItem> item, const TVec2& point)
    {
        DropAt(std::move(item), ScreenOf(point));
    }
    std::unique_ptr<TDragItem> Item(const char* name, int variant = -1)
    {
        return std::make_unique<TBagDragItem>(nullptr, TItemAmount(name, variant), 0);
    }
    void Block(const char* block) { World()->GetTutorialManager()->SetDropBlock(block); }
    // The notes are joined with spaces in Lua. If that script fails the answer is "?", which
    // matches no expected list.
    std::string Planted() { return Lua("gList = table.concat( gPlanted, ' ' )") ? Global("gList") : "?"; }
    int Count(const char* name) { return m_bag->GetItemCount(TItemAmount(name, -1)); }
    // The new animal goes to the end of the stable, so the last index selects it. It has to be
    // current before CreatePet makes the walking pet from the stable.
    TPet* MakePet()
    {
        World()->GetStable()->AddAnimal("cat", 0, 0, 0, false);
        World()->GetStable()->SetCurrent(World()->GetStable()->GetAnimalCount() - 1);
        World()->GetPlayer()->CreatePet(World()->GetStable());
        return World()->GetPlayer()->GetPet();
    }

    TInventory* m_bag = nullptr;
    const TVec2 m_water{380.0f, 330.0f};
    const TVec2 m_farm{768.0f, 224.0f};
    const TVec2 m_ground{1100.0f, 700.0f};
};
} // namespace

TEST_F(TDropTest, SeedsArePlantedOnOpenGroundAndRefusedOnFarmsAndBlockedTiles)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_bag->AddItem(TItemAmount("daisyseed", -1), 3, TVec2(-1.0f, -1.0f));
    ASSERT_TRUE(World()->GetTileEngine()->IsBlockedAt(m_water));
    // The two refusals differ in the result given to the script: -2 for the blocked water tile and
    // -1 for the farm. The recorded list keeps the order of the drops.
    DropOnWorld(Item("daisyseed"), m_water);
    DropOnWorld(Item("daisyseed"), m_farm);
    // The seed reaches the script as a string, and neither refusal uses it up.
    EXPECT_EQ(Planted(), "string:daisyseed:-2 string:daisyseed:-1");
    EXPECT_EQ(Count("daisyseed"), 3);
    EXPECT_EQ(World()->GetFlowerManager()->GetRequestCount(), 0u);
    DropOnWorld(Item("daisyseed"), m_ground);
    // An accepted seed becomes a request at the flower manager. It also leaves a target for the
    // player, which names the manager as its owner and the drop point as its place.
    EXPECT_EQ(World()->GetFlowerManager()->GetRequestCount(), 1u);
    IDestination* owner = nullptr;
    World()->GetClickMarker().NextPlayerTarget();
    TVec2 point;
    ASSERT_TRUE(World()->GetClickMarker().GetPlayerTarget(nullptr, &owner, &point));
    EXPECT_EQ(owner, static_cast<IDestination*>(World()->GetFlowerManager()));
    EXPECT_FLOAT_EQ(point.x, m_ground.x);
    EXPECT_FLOAT_EQ(point.y, m_ground.y);
}

TEST_F(TDropTest, TheDropBlockLimitsWhereSeedsAndItemsGo)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TPet* pet = MakePet();
    ASSERT_NE(pet, nullptr);
    // Ten units above the pet's position, so that the drop hits its body.
    const TVec2 onPet(pet->GetPosition().x, pet->GetPosition().y - 10.0f);
    struct TCase
    {
        const char* block;
        const char* item;
        bool onThePet;
        bool fed;
        bool planted;
    };
    // An empty block lets the pet take honey, "pet" leaves just the pet open, and "ground" just
    // the ground. With "me" or "tutorial" neither takes these items. The old key is not food, so
    // the pet leaves it even without a block.
    const TCase cases[] = {
        {"", "honey", true, true, false},
        {"pet", "honey", true, true, false},
        {"pet", "daisyseed", true, false, false},
        {"ground", "honey", true, false, false},
        {"ground", "daisyseed", false, false, true},
        {"me", "daisyseed", false, false, false},
        {"me", "honey", true, false, false},
        {"", "oldkey", true, false, false},
        {"tutorial", "daisyseed", false, false, false},
    };
    for (const TCase& c : cases)
    {
        // Both counts grow across the cases, so each drop is compared with the values read just
        // before it and not with fixed numbers.
        const int fed = TGameState::Get()->GetState("PetFed").ToInt();
        Block(c.block);
        const size_t before = World()->GetFlowerManager()->GetRequestCount();
        DropOnWorld(Item(c.item), c.onThePet ? onPet : m_ground);
        EXPECT_EQ(TGameState::Get()->GetState("PetFed").ToInt() > fed, c.fed) << c.block << " " << c.item;
        EXPECT_EQ(World()->GetFlowerManager()->GetRequestCount() > before, c.planted)
            << c.block << " " << c.item;
    }
}

TEST_F(TDropTest, AThingNothingTakesSaysWhyItWentBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TPet* pet = MakePet();
    ASSERT_NE(pet, nullptr);
    const TVec2 onPet(pet->GetPosition().x, pet->GetPosition().y - 10.0f);
    struct TCase
    {
        const char* block;
        const char* item;
        bool onThePet;
        const char* refused;
    };
    // The number after the colon is the reason: 0 when no block is set and nothing there wants the
    // item, 1 when a block is in force, and 2 for the rabbit. An empty text means that the drop
    // was accepted.
    const TCase cases[] = {
        {"", "honey", false, "honey:0 "},
        {"pet", "honey", false, "honey:1 "},
        {"me", "honey", true, "honey:1 "},
        {"garden", "daisyseed", false, "daisyseed:1 "},
        {"", "honey", true, ""},
        {"", "daisyseed", false, ""},
        {"", "rabbit", false, "rabbit:2 "},
    };
    for (const TCase& c : cases)
    {
        // The recorder appends to this text, so it is cleared to keep the refusals of earlier
        // cases out.
        ASSERT_TRUE(Lua("gRefused = ''"));
        Block(c.block);
        DropOnWorld(Item(c.item), c.onThePet ? onPet : m_ground);
        EXPECT_EQ(Global("gRefused"), c.refused) << c.block << " " << c.item;
    }
}

TEST_F(TDropTest, TheTrashTakesWholeStacksButNoQuestItemsAndOnlyWithoutABlock)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The constructor returns a function, and the last pair of brackets calls it to build the
    // window. It covers 300 to 360 both ways, so the drops at (320, 320) fall inside.
    ASSERT_TRUE(Lua("InventoryTrashWindow{ name = 'trash', x = 300, y = 300, w = 60, h = 60 }()")) << Log();
    m_bag->AddItem(TItemAmount("honey", -1), 4, TVec2(-1.0f, -1.0f));
    m_bag->AddItem(TItemAmount("oldkey", -1), 1, TVec2(-1.0f, -1.0f));
    Block("ground");
    DropAt(Item("honey"), TPoint(320, 320));
    EXPECT_EQ(Count("honey"), 4);
    Block("");
    DropAt(std::make_unique<TBagDragItem>(nullptr, TItemAmount("oldkey", -1), 1), TPoint(320, 320));
    EXPECT_EQ(Count("oldkey"), 1);
    // The same drop that was refused under the block now removes all four at once, although one
    // drag was made.
    DropAt(Item("honey"), TPoint(320, 320));
    EXPECT_EQ(Count("honey"), 0);
}

TEST_F(TDropTest, AnEggHatchesOnlyInAnEmptyNest)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Lua("StableMenu{ name = 'stablemenu_window', x = 200, y = 150, w = 300, h = 200,"
                    " Window{ name = 'emptyslot', x = 0, y = 0, w = 100, h = 100,"
                    "  Window{ name = 'nestpicture', x = 10, y = 10, w = 50, h = 50 } },"
                    " Window{ name = 'filledslot', x = 150, y = 0, w = 100, h = 100 } }()"))
        << Log();
    // The three levels are packed one to a byte: 2 + 1 * 256 + 3 * 65536 = 196866. The dragged
    // item carries the same number, so it matches the egg in the bag.
    const int levels = 2 | (1 << 8) | (3 << 16);
    m_bag->AddItem(TItemAmount("cat", levels), 1, TVec2(-1.0f, -1.0f));
    MakePet();
    const int animals = World()->GetStable()->GetAnimalCount();
    // The menu starts at (200, 150), so (380, 180) lies in the filled slot, which begins at x =
    // 350, and (100, 500) lies outside the menu. Neither drop may use up the egg.
    DropAt(Item("cat", levels), TPoint(380, 180));
    DropAt(Item("cat", levels), TPoint(100, 500));
    EXPECT_EQ(World()->GetStable()->GetAnimalCount(), animals);
    EXPECT_EQ(Count("cat"), 1);
    // Onto a window inside the free nest, even while the tutorial blocks drops.
    Block("me");
    // (230, 180) is inside the picture, which begins at (210, 160), and not directly on the slot.
    // The drop therefore has to find the nest through the picture's parent.
    DropAt(Item("cat", levels), TPoint(230, 180));
    EXPECT_EQ(World()->GetStable()->GetAnimalCount(), animals + 1);
    EXPECT_EQ(Count("cat"), 0);
    EXPECT_EQ(Global("gNests"), "1");
    // The menu lists the hatching animal among the others.
    const TStableMenu* menu =
        WindowCast<TStableMenu>(m_game->GetModalParent()->FindChild("stablemenu_window"));
    ASSERT_NE(menu, nullptr);
    // The stable now holds animals + 1 records, while the menu lists one fewer. The new animal has
    // the zero-based index animals and comes last in the menu.
    ASSERT_EQ(menu->GetAnimals().size(), size_t(animals));
    EXPECT_EQ(menu->GetAnimals().back(), World()->GetStable()->GetAnimal(animals));
}

TEST_F(TDropTest, ClothingDroppedOnTheAvatarIsWornWhateverTheBlock)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TPlayer* player = World()->GetPlayer();
    // An avatar without a drawn size could not be hit, and the drop below would then prove
    // nothing.
    ASSERT_GT(player->GetScreenRect().Width(), 0);
    const TRect rect = player->GetScreenRect();
    // The screen rectangle is relative to the player's position, so the position is added to its
    // middle to get a world point on the body.
    const TVec2 onAvatar(player->GetPosition().x + float(rect.left + rect.right) / 2.0f,
                         player->GetPosition().y + float(rect.top + rect.bottom) / 2.0f);
    TClothingPart shirt("top_tshirt_blue");
    shirt.model = "tshirt";
    shirt.texture = "blue";
    Block("me");
    DropOnWorld(std::make_unique<TBagDragItem>(nullptr, kOutfitTop, shirt, 0), onAvatar);
    TOutfit saved;
    // The outfit is loaded from the saved settings, which shows that the drop stored the shirt and
    // did not merely change the look.
    TAvatarLibrary::LoadOutfit("player", saved);
    EXPECT_EQ(saved.parts[kOutfitTop].model, TSharedString("tshirt"));
    EXPECT_EQ(saved.parts[kOutfitTop].texture, TSharedString("blue"));
    EXPECT_EQ(Global("gPutOn"), "1");
    // Away from the avatar nothing is put on.
    DropOnWorld(std::make_unique<TBagDragItem>(nullptr, kOutfitHat, shirt, 0), m_ground);
    TAvatarLibrary::LoadOutfit("player", saved);
    EXPECT_TRUE(saved.parts[kOutfitHat].model.IsEmpty());
    EXPECT_EQ(Global("gPutOn"), "1");
}

TEST_F(TDropTest, TheHudItselfCountsAsTheWorldButNotAWindowInsideIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_bag->AddItem(TItemAmount("daisyseed", -1), 3, TVec2(-1.0f, -1.0f));
    TWindow* hud = m_game->FindChild("uihud");
    ASSERT_NE(hud, nullptr);
    TWindow* button = new TWindow;
    button->SetName("hudbutton");
    hud->AddChild(button, true);
    button->SetPosition(100, 0);
    button->SetSize(50, 40);
    // DropAt is used with fixed screen points here, so the view is centred by hand. ScreenOf would
    // choose the point itself and could miss the HUD.
    World()->CenterViewOn(m_ground);
    // This point is on the HUD but beside the button, so the seed goes through to the ground
    // below.
    DropAt(Item("daisyseed"), TPoint(400, 20));
    EXPECT_EQ(World()->GetFlowerManager()->GetRequestCount(), 1u);
    // The button spans x from 100 to 150 within the HUD, so this drop lands on it and the request
    // count stays at 1.
    DropAt(Item("daisyseed"), TPoint(120, 20));
    EXPECT_EQ(World()->GetFlowerManager()->GetRequestCount(), 1u);
}
