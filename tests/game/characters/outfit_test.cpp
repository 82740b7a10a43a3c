// Outfits: the slot table and item names, the saved look in the user's preferences, the palette table and
// the named outfits of their workbooks.
#include "../shell/shelltestsupport.h"
#include "characters/avatarlibrary.h"
#include "characters/outfit.h"
#include "characters/outfittable.h"
#include "characters/palettetable.h"
#include "support/savedfixture.h"
#include "support/testfolders.h"

#include "core/files/fileindex.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Builds a one-sheet workbook. Rows may differ in length, and cell text goes in unescaped, so it
// must not contain "<" or "&".
std::string Workbook(const std::vector<std::vector<std::string>>& rows)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    for (const auto& row : rows)
    {
        text += "<Row>";
        // An empty cell is still written, as "<Cell/>", so that the cells after it keep their
        // column.
        for (const std::string& cell : row)
            text += cell.empty() ? "<Cell/>" : "<Cell><Data>" + cell + "</Data></Cell>";
        text += "</Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

// Adds nothing to the shell fixture; it gives the tests that need assets, preferences or a started
// game a suite of their own.
class OutfitTest : public shelltest::TShellTest
{
};
} // namespace

TEST(OutfitSlotTest, SlotsAndItemNames)
{
    // The slots run from 0 to 11, and 12, one past the last, is the answer for an unknown name.
    // The match is case-sensitive: "Hat" is unknown although "hat" is a slot.
    EXPECT_EQ(GetOutfitSlotIndex("skin"), 0);
    EXPECT_EQ(GetOutfitSlotIndex("held"), 11);
    EXPECT_EQ(GetOutfitSlotIndex("Hat"), 12);
    EXPECT_EQ(GetOutfitSlotIndex(""), 12);
    EXPECT_EQ(GetOutfitSlotName(7), TSharedString("bot"));
    std::vector<int> optional;
    // The loop goes one step beyond the table at both ends, so it also shows that -1 and 12 do not
    // count as optional.
    for (int i = -1; i <= 12; ++i)
        if (IsOptionalSlot(i))
            optional.push_back(i);
    EXPECT_EQ(optional, (std::vector<int>{4, 5, 6, 9, 11}));
    // The first piece is the slot, the second the model and the last the texture. Pieces in
    // between are dropped, as "big" is here, and when pieces run out the last one is repeated:
    // "hat" gives "hat" three times.
    for (auto [name, slot, model, texture] : {std::tuple{"hat_cap_red", "hat", "cap", "red"},
                                              {"hat_cap_big_red", "hat", "cap", "red"},
                                              {"hat", "hat", "hat", "hat"},
                                              {"hat_cap", "hat", "cap", "cap"}})
    {
        TSharedString s, m, t;
        SplitAvatarItemName(name, s, m, t);
        EXPECT_EQ(s, TSharedString(slot)) << name;
        EXPECT_EQ(m, TSharedString(model)) << name;
        EXPECT_EQ(t, TSharedString(texture)) << name;
    }
}

TEST_F(OutfitTest, ASavedLookLoadsBackAndMissingSlotsOnlyLoseTheirModel)
{
    StartGame();
    TOutfit look;
    look.gender = 1;
    // The name alone does not set up the part here: model and texture are filled in by hand, and
    // slot 6 is the one saved under the key ending in "hat".
    look.parts[6] = TClothingPart("hat_cap_red");
    look.parts[6].model = "cap";
    look.parts[6].texture = "red";
    look.parts[6].tints[1] = 3;
    look.parts[6].id = 42;
    look.parts[0].model = "naked";
    look.parts[0].texture = "generic";
    TAvatarLibrary::SaveOutfit("player", look, true);
    // The saved value is name, model, texture, the four tints and the id, joined by colons. The 3
    // is tints[1] and the 42 is the id.
    EXPECT_EQ(Prefs()->GetString("av_player_hat", "", Settings()->GetCurrentUser()),
              TSharedString("hat_cap_red:cap:red:0:3:0:0:42"));

    TOutfit back;
    // Slot 9 is filled before loading although the saved look wore nothing there, so the load has
    // to clear it and not merely leave it alone.
    back.parts[9].name = "kept";
    back.parts[9].model = "coat";
    TAvatarLibrary::LoadOutfit("player", back);
    EXPECT_EQ(back.gender, 1);
    EXPECT_EQ(back.parts[6].name, TSharedString("hat_cap_red"));
    EXPECT_EQ(back.parts[6].tints[1], 3);
    EXPECT_EQ(back.parts[6].id, 42);
    EXPECT_EQ(back.parts[0].model, TSharedString("naked"));
    // Saved unworn: an empty model, the rest of the part as saved.
    EXPECT_TRUE(back.parts[9].model.IsEmpty());

    // A value of two fields, and a missing key that only clears the model.
    Prefs()->SetString("av_molly_hat", "cap:red", Settings()->GetCurrentUser(), false);
    TOutfit molly;
    molly.parts[8].name = "shirt";
    molly.parts[8].model = "tee";
    molly.parts[8].tints[0] = 5;
    TAvatarLibrary::LoadOutfit("molly", molly);
    // Fields are read by position, so in "cap:red" the first is the name and the second the model.
    // The fields that are not there come back as an empty texture and an id of 0.
    EXPECT_EQ(molly.parts[6].name, TSharedString("cap"));
    EXPECT_EQ(molly.parts[6].model, TSharedString("red"));
    EXPECT_TRUE(molly.parts[6].texture.IsEmpty());
    EXPECT_EQ(molly.parts[6].id, 0);
    EXPECT_TRUE(molly.parts[8].model.IsEmpty());
    EXPECT_EQ(molly.parts[8].name, TSharedString("shirt"));
    EXPECT_EQ(molly.parts[8].tints[0], 5);
    // Every look reads the one gender key, but only the player's look writes it.
    EXPECT_EQ(molly.gender, 1);
    molly.gender = 0;
    TAvatarLibrary::SaveOutfit("molly", molly, false);
    TAvatarLibrary::LoadOutfit("player", back);
    EXPECT_EQ(back.gender, 1);
}

TEST_F(OutfitTest, PalettesCountTheirMainColoursFirst)
{
    // A colour in brackets is not a main colour, "10-20" lacks a third number and is not counted,
    // and row "b" has no palette name.
    WriteAsset("3d/palettes.xml", Workbook({{"label", "Name"},
                                            {"a", "skin", "255-0-0", "[0-0-255]", "10-20"},
                                            {"b", ""},
                                            {"c", "hair", "51-102-153", "0-0-0"}}));
    StartGame();
    TPaletteTable palettes;
    palettes.Load("3d/palettes.xml");
    // Loading a file that does not exist must leave the palettes already loaded as they were.
    palettes.Load("3d/nothing.xml");
    // Without the flag both valid colours of "skin" count; with it only the red one does, as the
    // blue one is in brackets.
    EXPECT_EQ(palettes.GetColorCount("skin", false), 2);
    EXPECT_EQ(palettes.GetColorCount("skin", true), 1);
    EXPECT_EQ(palettes.GetColor("skin", 0).r, 1.0f);
    EXPECT_EQ(palettes.GetColor("skin", 1).b, 1.0f);
    EXPECT_EQ(palettes.GetColor("skin", 1).r, 0.0f);
    // An index outside the palette, on either side, gives opaque white, so the four channels add
    // up to 4.
    for (int index : {2, -1})
    {
        const TColor white = palettes.GetColor("skin", index);
        EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f) << index;
    }
    // 102 of 255 is 0.4, compared with a tolerance because the division is done in floating point.
    EXPECT_NEAR(palettes.GetColor("hair", 0).g, 0.4f, 1e-6f);
    // An unknown palette has no colours, yet asking it for one still gives a usable value whose
    // red is 1.
    EXPECT_EQ(palettes.GetColorCount("cloth", false), 0);
    EXPECT_EQ(palettes.GetColor("cloth", 0).r, 1.0f);
    EXPECT_EQ(palettes.FindPalette(""), nullptr);
}

TEST_F(OutfitTest, NamedOutfitsReadTheirSlotsByTheHeaderPairs)
{
    // The header names a slot above its "model:texture" cell, and the unnamed column to the right
    // holds that slot's tints.
    WriteAsset("3d/outfits.xml",
               Workbook({{"label", "Name", "Skin", "", "Hat", "", "Top", ""},
                         {"x", "molly", "naked:generic", "3", "cap:red", "2-5", "shirt:basic", ""},
                         {"x", "silas", "naked:generic", "0", "", "", "plain", "1"},
                         {"x", "", "naked:generic", "1"}}));
    StartGame();
    TOutfitTable outfits;
    outfits.Load("3d/outfits.xml");
    const TOutfitTable::TSlots* molly = outfits.FindOutfit("molly");
    ASSERT_NE(molly, nullptr);
    ASSERT_EQ(molly->size(), 3u);
    const TNamedOutfitPart& hat = molly->at("hat");
    EXPECT_EQ(hat.model, TSharedString("cap"));
    EXPECT_EQ(hat.texture, TSharedString("red"));
    // The sheet counts colours from one and the table from zero, so "2-5" becomes 1 and 4, and the
    // tints not given stay 0. The arrays are copied into vectors so that they compare by value.
    EXPECT_EQ(std::vector<int>(hat.tints, hat.tints + 4), (std::vector<int>{1, 4, 0, 0}));
    // An empty tint cell leaves all four tints at 0, which is not the same as a written "0", read
    // further down as -1.
    EXPECT_EQ(std::vector<int>(molly->at("top").tints, molly->at("top").tints + 4),
              (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(molly->at("skin").tints[0], 2);
    const TOutfitTable::TSlots* silas = outfits.FindOutfit("silas");
    ASSERT_NE(silas, nullptr);
    // A cell without ":" leaves its slot out; a tint 0 is untinted.
    EXPECT_EQ(silas->size(), 1u);
    EXPECT_EQ(silas->at("skin").tints[0], -1);
    // The last row has skin data but no name, and it must not become reachable under the empty
    // name.
    EXPECT_EQ(outfits.FindOutfit(""), nullptr);
}

TEST_F(OutfitTest, TheSampleWorkbooksHoldTheVillagersLooksAndTheirPalettes)
{
    for (const char* name : {"palettes.xml", "outfits.xml"})
    {
        // The workbooks are copied into the test's assets before the game starts, so the tables
        // load them by the same paths as the small ones above.
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/3d/" + name,
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        WriteAsset(std::string("3d/") + name, text.str());
    }
    StartGame();
    TPaletteTable palettes;
    palettes.Load("3d/palettes.xml");
    for (const char* palette : {"skin", "hair", "cloth", "fur"})
        EXPECT_GT(palettes.GetColorCount(palette, true), 2) << palette;
    TOutfitTable outfits;
    outfits.Load("3d/outfits.xml");
    for (const char* villager : {"molly", "silas", "fern", "bram"})
    {
        const TOutfitTable::TSlots* look = outfits.FindOutfit(villager);
        // This check must end the test, since the pointer is used right after it.
        ASSERT_NE(look, nullptr) << villager;
        EXPECT_EQ(look->size(), 7u) << villager;
        // Every tint names a colour of its palette.
        const TNamedOutfitPart& top = look->at("top");
        // A tint of -1 would mean untinted, so the lower bound asks for a real colour. The upper
        // bound counts main colours only.
        EXPECT_GE(top.tints[0], 0);
        EXPECT_LT(top.tints[0], palettes.GetColorCount("cloth", true));
    }
}

// A made look whose skin key is missing or damaged gets the creator's one skin back, saved and named, so the
// player is not sent into the creator again; a look never made, and a villager's look, are left alone.
TEST_F(OutfitTest, APlayersLookWithoutItsSkinIsMendedNotMadeAgain)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    const int user = Settings()->GetCurrentUser();
    // Checked before the fixture is written: without any saved look the answer is no, and nothing
    // may be logged as mended.
    EXPECT_FALSE(TAvatarLibrary::HasSavedOutfit("player")) << "never made";
    EXPECT_EQ(Log().find("holds no skin"), std::string::npos);
    ASSERT_TRUE(testsupport::WriteSavedFixture(*Prefs(), "look-without-skin.sav", user));
    // Each pair is the damaged value and what must be saved in its place. Readable fields survive:
    // ":::4:0:0:0:1" keeps its tint 4 and id 1, and "garbage", a single field, stays as the name.
    // The null case has to come first, because from then on the key exists.
    const struct
    {
        const char* skin; // null: the key is missing
        const char* mended;
    } cases[] = {
        {nullptr, ":naked:generic:0:0:0:0:0"},          {"", ":naked:generic:0:0:0:0:0"},
        {"garbage", "garbage:naked:generic:0:0:0:0:0"}, {"::::::::", ":naked:generic:0:0:0:0:0"},
        {":::4:0:0:0:1", ":naked:generic:4:0:0:0:1"},
    };
    for (const auto& c : cases)
    {
        if (c.skin)
            Prefs()->SetString("av_player_skin", c.skin, user, false);
        EXPECT_TRUE(TAvatarLibrary::HasSavedOutfit("player")) << (c.skin ? c.skin : "missing");
        TOutfit look;
        TAvatarLibrary::LoadOutfit("player", look);
        EXPECT_EQ(look.parts[kOutfitSkin].model, TSharedString(kSkinModel));
        // The hair comes from the fixture file and shows that mending the skin leaves the other
        // slots alone.
        EXPECT_EQ(look.parts[kOutfitHair].model, TSharedString("short"));
        // The default "-" tells a key that is absent from one that holds an empty value.
        EXPECT_EQ(Prefs()->GetString("av_player_skin", "-", user), TSharedString(c.mended)) << c.mended;
        // The log quotes the value as found, so a missing key and an empty one both appear as ''.
        EXPECT_NE(Log().find(std::string("Saved av_player_skin = '") + (c.skin ? c.skin : "") +
                             "' holds no skin model: mended as '" + c.mended + "'"),
                  std::string::npos)
            << Log();
        Prefs()->SetString("av_player_skin", "", user, false);
    }
    // A villager's look has no skin of its own to mend.
    Prefs()->SetString("av_molly_hat", "hat_cap_red:cap:red:0:0:0:0:0", user, false);
    TOutfit molly;
    TAvatarLibrary::LoadOutfit("molly", molly);
    EXPECT_TRUE(molly.parts[kOutfitSkin].model.IsEmpty());
    // Getting the default back shows that the load wrote no skin key for the villager.
    EXPECT_EQ(Prefs()->GetString("av_molly_skin", "-", user), TSharedString("-"));
}
