// The icon window: what each setter shows, collars filling the window, the clothing model cache, hover texts
// and style keys.
#include "economywindowsupport.h"

#include "common/rollover.h"
#include "economy/iconwindow.h"
#include "vtlib/core/image/imagefixtures.h"
#include "world/model/animatedmodelsprite.h"

using namespace TS50;
using economytest::TEconomyWindowTest;

namespace
{
class IconWindowTest : public TEconomyWindowTest
{
protected:
    void WritePicture(const std::string& name, int w, int h)
    {
        // The picture is one opaque colour throughout, so the tests recognise which file was
        // loaded by its width and not by its pixels.
        TPngFixture f;
        f.width = uint32_t(w);
        f.height = uint32_t(h);
        f.colorType = PNG_COLOR_TYPE_RGBA;
        for (int i = 0; i < w * h; ++i)
            f.rows.insert(f.rows.end(), {200, 100, 50, 255});
        WriteAsset(name, MakePng(f));
    }
    std::string RolloverOf(TIconWindow* icon)
    {
        // A new info for each call, so a setter that leaves the text alone gives an empty string
        // here and not the text of the call before.
        TRolloverInfo info;
        icon->GetRollover(info);
        return info.text.CStr();
    }
};
} // namespace

TEST_F(IconWindowTest, ANewIconShowsNothingAndClearingForgetsThePicture)
{
    StartWorld();
    TIconWindow* icon = Add<TIconWindow>(40, 40);
    EXPECT_EQ(icon->GetKind(), kIconNothing);
    EXPECT_EQ(icon->GetVariant(), -1);
    // An icon without a piece of clothing answers kOutfitSlots, one past the last slot, as its "no
    // slot" value. The part passed in must then keep what it held.
    TClothingPart untouched("kept");
    EXPECT_EQ(icon->GetClothing(&untouched), kOutfitSlots);
    EXPECT_EQ(untouched.name, TSharedString("kept"));
    // The variant has a different value in each of its three low bytes, so it would show if the
    // icon cut it short or swapped parts of it.
    icon->SetItem(TItemAmount("egg", 0x030201));
    EXPECT_EQ(icon->GetKind(), kIconItem);
    EXPECT_EQ(icon->GetVariant(), 0x030201);
    ASSERT_TRUE(icon->GetSprite());
    // Half of the window's width of 40.
    EXPECT_FLOAT_EQ(icon->GetIconDrawParams().transform[2].x, 20.0f) << "pictures are centred";
    // Follows an item on purpose: the bag has to replace both the name and the variant of what was
    // shown before. Its variant is 0, not the -1 of a fresh icon.
    icon->SetBag();
    EXPECT_TRUE(icon->GetName().IsEmpty());
    EXPECT_EQ(icon->GetVariant(), 0);
    icon->Clear();
    EXPECT_EQ(icon->GetKind(), kIconNothing);
    EXPECT_FALSE(icon->GetSprite());
}

TEST_F(IconWindowTest, ACollarFillsTheWindowAndTakesTheSmallPictureBelowTwentyFivePixels)
{
    WritePicture("items/redcollar/small.png", 8, 8);
    WritePicture("items/redcollar/inventory.png", 50, 100);
    StartWorld();
    // One pixel below the limit of 25, so small.png is used. It is 8 pixels wide and fills the
    // window of 24 at a scale of 24 / 8 = 3.
    TIconWindow* narrow = Add<TIconWindow>(24, 24);
    narrow->SetCollar("redcollar");
    ASSERT_TRUE(narrow->GetSprite() && narrow->GetSprite()->GetTexture());
    EXPECT_EQ(narrow->GetSprite()->GetTexture()->GetWidth(), 8);
    EXPECT_FLOAT_EQ(narrow->GetIconDrawParams().transform[0].x, 3.0f);

    // At exactly 25 pixels the larger picture is used. Its 50 x 100 pixels are fitted on each axis
    // separately, 25 / 50 = 0.5 across and 25 / 100 = 0.25 down, so a collar fills the window
    // without keeping its proportions.
    TIconWindow* wide = Add<TIconWindow>(25, 25);
    wide->SetCollar("redcollar");
    ASSERT_TRUE(wide->GetSprite() && wide->GetSprite()->GetTexture());
    EXPECT_EQ(wide->GetSprite()->GetTexture()->GetWidth(), 50);
    EXPECT_FLOAT_EQ(wide->GetIconDrawParams().transform[0].x, 0.5f);
    EXPECT_FLOAT_EQ(wide->GetIconDrawParams().transform[1].y, 0.25f);
    const TSpritePtr first = wide->GetSprite();
    wide->SetCollar("redcollar");
    EXPECT_EQ(wide->GetSprite(), first) << "the same collar again changes nothing";
    wide->SetCollar("bluecollar");
    EXPECT_NE(wide->GetSprite(), first);
    EXPECT_FLOAT_EQ(wide->GetIconDrawParams().transform[0].x, 1.0f) << "the unknown picture keeps its size";
}

TEST_F(IconWindowTest, SharedClothingModelsIgnoreTintsAndTheWorldEmptiesTheCache)
{
    StartWorld();
    // Both parts agree in model and texture and differ in their first tint only, so a different
    // result can come from nothing but the tint.
    TClothingPart red("top_tshirt_blue"), green("top_tshirt_blue");
    red.model = green.model = "tshirt";
    red.texture = green.texture = "blue";
    red.tints[0] = 1;
    green.tints[0] = 2;
    // With true the lookup leaves the tints out, so red and green meet at one model. With false
    // the tints are part of the key, and green gets a model of its own.
    const auto sharedRed = TIconWindow::GetClothingModel(kOutfitTop, red, true);
    EXPECT_EQ(TIconWindow::GetClothingModel(kOutfitTop, green, true), sharedRed);
    EXPECT_NE(TIconWindow::GetClothingModel(kOutfitTop, green, false), sharedRed);
    EXPECT_EQ(TIconWindow::GetClothingModel(kOutfitTop, red, false), sharedRed) << "its own tinted key";
    // Three keys for two models: the shared key and red's tinted key both lead to sharedRed, and
    // green's tinted key leads to the other.
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 3u);

    TIconWindow* icon = Add<TIconWindow>(40, 40);
    icon->SetClothing(kOutfitTop, green, false);
    EXPECT_EQ(icon->GetKind(), kIconClothing);
    EXPECT_EQ(icon->GetName(), TSharedString("top_tshirt_blue"));
    TClothingPart out;
    EXPECT_EQ(icon->GetClothing(&out), kOutfitTop);
    EXPECT_EQ(out.tints[0], 2);
    // A piece of clothing is drawn by its model directly. A pattern differs here: it draws a card
    // that carries the model.
    EXPECT_EQ(icon->GetSprite(), icon->GetModelSprite());

    // Destroying the world empties the cache, but the icon is still there with its own reference
    // to the model, so dropping a cache entry cannot pull the picture from under a window.
    TWorld::Destroy();
    EXPECT_EQ(TIconWindow::GetModelCacheSize(), 0u);
    EXPECT_TRUE(icon->GetModelSprite()) << "the icon keeps its own reference";
    EXPECT_NE(TIconWindow::GetClothingModel(kOutfitTop, red, true), sharedRed) << "built anew";
    // Taken out of the root before it is deleted, so that the root is not left pointing at a dead
    // window.
    Root()->RemoveChild(icon);
    delete icon;
}

TEST_F(IconWindowTest, RolloverTextsFollowTheKind)
{
    StartWorld();
    TIconWindow* icon = Add<TIconWindow>(40, 30);
    icon->SetPosition(100, 200);
    struct TCase
    {
        std::function<void()> set;
        std::string text;
    };
    // The expected texts read as a key with its arguments in brackets: names come with T: in
    // front, numbers bare. The cases run on one icon in turn, so each setter also has to get rid
    // of what the one before it left.
    const std::vector<TCase> cases = {
        {[&] { icon->SetMoney(35); }, "rollover_money(35)"},
        {[&] { icon->SetFriendship("ann", 7); }, "rollover_friendship(7)"},
        {[&] { icon->SetRecipe("pie"); }, "rollover_recipe(T:pie)"},
        {[&] { icon->SetFarm(); }, "rollover_farm"},
        {[&] { icon->SetBag(); }, "rollover_inventory"},
        {[&] { icon->SetWater(); }, "rollover_water"},
        {[&] { icon->SetItem(TItemAmount("apple", -1)); }, "rollover_item(T:apple)"},
        {[&] { icon->SetCollar("redcollar"); }, "rollover_collar(T:redcollar)"},
    };
    for (const TCase& c : cases)
    {
        c.set();
        EXPECT_EQ(RolloverOf(icon), c.text);
    }
    TRolloverInfo info;
    // Money anchors at the middle of the top edge: x is 100 + 40 / 2 = 120 and y is the window's
    // own 200.
    icon->SetMoney(1);
    icon->GetRollover(info);
    EXPECT_TRUE(info.screenSpace);
    EXPECT_FLOAT_EQ(info.anchor.x, 120.0f);
    EXPECT_FLOAT_EQ(info.anchor.y, 200.0f);
    // The collar uses the opposite corner: 100 + 40 = 140 across and 200 + 30 = 230 down.
    icon->SetCollar("redcollar");
    icon->GetRollover(info);
    EXPECT_FLOAT_EQ(info.anchor.x, 140.0f) << "a collar anchors at its bottom right";
    EXPECT_FLOAT_EQ(info.anchor.y, 230.0f);
    EXPECT_EQ(info.placement, 1);
}

TEST_F(IconWindowTest, FindHintsSayWhereAThingComesFrom)
{
    StartWorld();
    TIconWindow* icon = Add<TIconWindow>(40, 40);
    // With the hint on, the text tells how to get the thing instead of just naming it.
    icon->SetFindHint(true);
    // Every name goes through SetItem, so the icon has to find out by itself whether it is an
    // item, a recipe, a collar, a bouquet or clothing. Items without a hint for their source, such
    // as the egg and the letter, fall back to the plain item text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"apple", "findhint_item_grow(T:apple)"}, {"pear", "findhint_item_pick(T:pear)"},
        {"stone", "findhint_item_dig(T:stone)"},  {"wool", "findhint_item_befriend(T:wool)"},
        {"sword", "findhint_item_buy(T:sword)"},  {"daisy", "findhint_item_flower(T:daisy)"},
        {"egg", "rollover_item(T:egg)"},          {"letter", "rollover_item(T:letter)"},
        {"pie", "findhint_recipe(T:pie)"},        {"redcollar", "findhint_collar(T:redcollar)"},
        {"posy", "findhint_bouquet(T:posy)"},     {"top_tshirt_blue", "findhint_clothing(T:top_tshirt_blue)"},
    };
    for (const auto& [name, text] : cases)
    {
        icon->SetItem(TItemAmount(name.c_str(), -1));
        EXPECT_EQ(RolloverOf(icon), text) << name;
    }
}

TEST_F(IconWindowTest, BuyModeWrapsEveryTextWithThePrice)
{
    StartWorld();
    TIconWindow* icon = Add<TIconWindow>(40, 40);
    // Buy mode comes from the buymode key in the script. The icon added above without it serves as
    // the comparison.
    ASSERT_TRUE(
        BuildIn(Root(), "IconWindow{ name = 'selling', x = 0, y = 0, w = 40, h = 40, buymode = true }()"));
    TIconWindow* selling = TIconWindow::Cast(Root()->FindChild("selling", -1));
    ASSERT_TRUE(selling);
    EXPECT_TRUE(selling->IsBuyMode());
    EXPECT_FALSE(icon->IsBuyMode());
    selling->SetItem(TItemAmount("apple", -1));
    // The price is set once and outlives the change of content below: SetBag replaces the inner
    // text, while the wrapping and the 12 stay.
    selling->SetSellPrice(12);
    EXPECT_EQ(RolloverOf(selling), "rollover_sell(rollover_item(T:apple)|12)");
    selling->SetBag();
    EXPECT_EQ(RolloverOf(selling), "rollover_sell(rollover_inventory|12)");
}

TEST_F(IconWindowTest, HoverShowsTheTextOnlyForKindsThatHaveOne)
{
    StartWorld();
    TRollover* rollover = TWorld::Get()->GetRollover();
    ASSERT_TRUE(rollover);
    ASSERT_TRUE(BuildIn(Root(), "IconWindow{ name = 'hover', x = 0, y = 0, w = 40, h = 40 }()"));
    TIconWindow* icon = TIconWindow::Cast(Root()->FindChild("hover", -1));
    ASSERT_TRUE(icon);
    // An icon built from the script finds the world's rollover by itself, so no test code has to
    // connect the two.
    EXPECT_EQ(icon->GetRollover(), rollover);
    const std::vector<std::pair<std::function<void()>, bool>> cases = {
        {[&] { icon->SetMoney(3); }, true},
        {[&] { icon->SetNpc("ann"); }, false},
        {[&] { icon->SetPet("cat"); }, false},
        {[&] { icon->SetPetPortrait(-1); }, false},
        {[&] { icon->SetPlayerPortrait(); }, false},
        {[&] { icon->Clear(); }, false},
        {[&] { icon->SetFriendship("ann", 2); }, true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Leaving first takes down the text of the case before. Without it a kind that shows
        // nothing could seem to show one left from earlier.
        icon->OnMouseLeave();
        cases[i].first();
        icon->OnMouseMove(TPoint(5, 5));
        EXPECT_EQ(rollover->IsShownFor(icon), cases[i].second) << "case " << i;
    }
    // The window is 40 wide, so x = 60 lies outside it and the text must go even without a call of
    // OnMouseLeave.
    icon->OnMouseMove(TPoint(60, 5));
    EXPECT_FALSE(rollover->IsShownFor(icon)) << "outside the window";
    icon->OnMouseMove(TPoint(5, 5));
    icon->SetRolloverEnabled(false);
    // The mouse leaves and comes back, so the last check is about a new hover after the switch and
    // not about a text that was already up.
    icon->OnMouseLeave();
    icon->OnMouseMove(TPoint(5, 5));
    EXPECT_FALSE(rollover->IsShownFor(icon));
}

TEST_F(IconWindowTest, PortraitAndCollarStyleKeys)
{
    StartWorld();
    // A number after "pet:" picks the animal. Plain "pet" gives -1, the same value SetPetPortrait
    // is called with in the hover test.
    ASSERT_TRUE(BuildIn(
        Root(),
        "IconWindow{ name = 'two', w = 30, h = 30, portrait = 'pet:2' }()"
        "IconWindow{ name = 'mine', w = 30, h = 30, portrait = 'pet' }()"
        "IconWindow{ name = 'me', w = 30, h = 30, portrait = 'player' }()"
        "IconWindow{ name = 'neck', w = 30, h = 30, collar = 'redcollar', rolloverpos = 'topcenter' }()"));
    auto icon = [&](const char* name) { return TIconWindow::Cast(Root()->FindChild(name, -1)); };
    ASSERT_TRUE(icon("two") && icon("mine") && icon("me") && icon("neck"));
    EXPECT_EQ(icon("two")->GetKind(), kIconPetPortrait);
    EXPECT_EQ(icon("two")->GetPortraitAnimal(), 2);
    EXPECT_EQ(icon("mine")->GetPortraitAnimal(), -1);
    EXPECT_EQ(icon("me")->GetKind(), kIconPlayerPortrait);
    EXPECT_EQ(icon("neck")->GetKind(), kIconCollar);
    EXPECT_EQ(icon("neck")->GetName(), TSharedString("redcollar"));
    // A collar has an anchor of its own, so the icon is switched to money to see the effect of the
    // rolloverpos key alone.
    icon("neck")->SetMoney(1);
    TRolloverInfo info;
    icon("neck")->GetRollover(info);
    EXPECT_EQ(info.placement, 3) << "below the icon";
    // The anchor is compared with the bottom edge of the window on screen, which is what puts the
    // text below it.
    EXPECT_FLOAT_EQ(info.anchor.y, static_cast<float>(icon("neck")->TWindow::GetScreenRect().bottom));
}

TEST_F(IconWindowTest, PatternsTakeTheRecipeColoursAndStopSharing)
{
    StartWorld();
    TClothingPart part("top_tshirt_blue");
    part.model = "tshirt";
    part.texture = "blue";
    TIconWindow* icon = Add<TIconWindow>(40, 40);
    icon->SetPattern("top_tshirt_blue", 0, kOutfitTop, part, false);
    EXPECT_EQ(icon->GetKind(), kIconPattern);
    // This recipe has no colours of its own, so the pattern uses the same model as the shared
    // lookup.
    EXPECT_EQ(icon->GetModelSprite(), TIconWindow::GetClothingModel(kOutfitTop, part, true)) << "shared";
    ASSERT_TRUE(icon->GetSprite());
    EXPECT_NE(icon->GetSprite(), icon->GetModelSprite()) << "the card carries the model";
    EXPECT_EQ(RolloverOf(icon), "rollover_pattern(T:top_tshirt_blue)");
    // The part pointer may be null when only the slot is wanted.
    EXPECT_EQ(icon->GetClothing(nullptr), kOutfitSlots) << "a pattern is no piece";
}
