// The avatar library's scan of the character art and set-up files, and dressing model instances from it.
#include "../shell/shelltestsupport.h"

#include "support/workbook.h"
#include "world/model/modelcache.h"
#include "world/model/modelinstance.h"

using namespace TS50;

namespace
{
// Lets the library scan a folder of made-up art, where the file names carry the meaning: body,
// slot, model, set, layer and palette, joined by "_". A test writes its files first and then calls
// Scan, since files written later are not in the index. The checks read the library's tables and
// the messages it logged.
class AvatarLibraryTest : public shelltest::TShellTest
{
protected:
    void TearDown() override
    {
        // The library and the model cache are shared by the whole process. Without this the next
        // test would find the art of the one before.
        TAvatarLibrary::DeleteInstance();
        TModelCache::Destroy();
        TShellTest::TearDown();
    }
    void Art(const std::vector<std::string>& geometry, const std::vector<std::string>& textures)
    {
        // The files are empty; for these tests it is enough that they exist under the right name.
        for (const std::string& name : geometry)
            WriteAsset("3d/avatar/" + name + ".dae", "");
        for (const std::string& name : textures)
            WriteAsset("3d/avatar/textures/" + name + ".png", "");
    }
    TAvatarLibrary* Scan()
    {
        // Two palettes of two colours each, so tints 0 and 1 exist and 2 is the first one outside.
        // The brackets mark a colour that isn't one of the main ones but still counts as a tint.
        WriteAsset("3d/palettes.xml", testsupport::WorkbookXml({{"palettes",
                                                                 {{"", "Name"},
                                                                  {"", "cloth", "255-0-0", "0-255-0"},
                                                                  {"", "skin", "0-0-255", "[255-255-0]"}}}}));
        // The index is built after the palettes and the test's own files are written, and before
        // the scan that looks through it.
        BuildFileIndex();
        StartGame();
        ScanAvatarArt();
        return TAvatarLibrary::GetInstance();
    }
    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
};

TEST_F(AvatarLibraryTest, TexturesRegisterByBodyWithTheSharedGeometryFallbacks)
{
    Art({"m_hat_cap", "all_top_tee", "m_bot_pants", "f_bot_pants", "m_eyes_generic", "f_glasses_round"},
        {"all_hat_cap_red_0_cloth", "all_top_tee_plain_1_cloth", "m_bot_pants_blue_0", "f_bot_pants_blue_0",
         "m_bot_pants_blue_1_cloth", "m_eyes_generic_0_skin"});
    TAvatarLibrary* avatars = Scan();
    const TAvatarTexture* cap = avatars->FindTexture(1, "hat", "cap", "red");
    ASSERT_NE(cap, nullptr);
    // The texture is for both bodies, but the cap's geometry exists for the male one alone, so
    // just that body gets an entry.
    EXPECT_EQ(cap->mesh, TSharedString("3d/avatar/m_hat_cap"));
    EXPECT_EQ(avatars->FindTexture(0, "hat", "cap", "red"), nullptr) << "no female or shared cap geometry";
    ASSERT_EQ(cap->layers.size(), 1u);
    EXPECT_EQ(cap->layers[0].file, TSharedString("3d/avatar/textures/all_hat_cap_red_0_cloth.png"));
    EXPECT_EQ(cap->layers[0].palette, TSharedString("cloth"));

    // Both bodies share the tee; layer 1 alone leaves an empty layer 0.
    for (int body : {0, 1})
    {
        const TAvatarTexture* tee = avatars->FindTexture(body, "top", "tee", "plain");
        ASSERT_NE(tee, nullptr) << body;
        EXPECT_EQ(tee->mesh, TSharedString("3d/avatar/all_top_tee"));
        // The list reaches up to the highest layer found: layer 1 makes it 2 long.
        ASSERT_EQ(tee->layers.size(), 2u);
        EXPECT_TRUE(tee->layers[0].file.IsEmpty());
        EXPECT_EQ(tee->layers[1].palette, TSharedString("cloth"));
    }
    const TAvatarTexture* pants = avatars->FindTexture(1, "bot", "pants", "blue");
    ASSERT_NE(pants, nullptr);
    ASSERT_EQ(pants->layers.size(), 2u);
    EXPECT_TRUE(pants->layers[0].palette.IsEmpty()) << "four \"_\" and no palette";
    ASSERT_NE(avatars->GetSlotTextures(1, kOutfitBot), nullptr);
    // Both layers of the blue pants belong to one texture set, so the slot has one entry and not
    // two.
    EXPECT_EQ(avatars->GetSlotTextures(1, kOutfitBot)->size(), 1u);
    // A slot without textures gives null and not an empty list, so callers have to check. The
    // glasses here have geometry alone, and that for the other body.
    EXPECT_EQ(avatars->GetSlotTextures(1, kOutfitGlasses), nullptr);

    // A set that begins with a digit is logged and still registered under that set.
    EXPECT_TRUE(
        Logged("Error: Avatar texture 3d/avatar/textures/m_eyes_generic_0_skin.png is named incorrectly - "
               "probably missing texture set (4th parameter)!"));
    EXPECT_NE(avatars->FindTexture(1, "eyes", "generic", "0"), nullptr);
    EXPECT_TRUE(Logged("Error: Avatar geometry file 3d/avatar/f_glasses_round has no texture files!"));
    EXPECT_TRUE(Logged("Error: there is a male version of m_hat_cap_red, but not a female version"));
    EXPECT_TRUE(Logged("Error: there is a male version of m_eyes_generic_0, but not a female version"));
    // The pants come in the same set for both bodies, so there is nothing to complain about.
    EXPECT_FALSE(Logged("version of m_bot_pants_blue"));
}

TEST_F(AvatarLibraryTest, BadlyNamedTexturesAreLoggedAndRefused)
{
    // One fault in each of the male names: no set or layer, layer 4, layer -1, an unknown palette,
    // and a model without geometry.
    Art({"m_hat_cap", "f_hat_cap"}, {"m_hat_cap", "m_hat_cap_red_4_cloth", "m_hat_cap_red_-1",
                                     "m_hat_cap_red_0_paint", "m_hat_wig_red_0", "f_hat_cap_red_0_paint"});
    TAvatarLibrary* avatars = Scan();
    const std::string folder = "Error: Avatar texture 3d/avatar/textures/";
    EXPECT_TRUE(Logged("Error: Improperly named avatar texture: 3d/avatar/textures/m_hat_cap.png"));
    EXPECT_TRUE(
        Logged(folder + "m_hat_cap_red_4_cloth.png has too many layers (only 4 layers are supported)!"));
    EXPECT_TRUE(Logged(folder + "m_hat_cap_red_-1.png has too many layers (only 4 layers are supported)!"))
        << "a negative layer is refused as well";
    EXPECT_TRUE(Logged(folder + "m_hat_cap_red_0_paint.png uses undefined palette paint!"));
    EXPECT_TRUE(Logged(folder + "m_hat_wig_red_0.png doesn't have matching geometry file!"));
    // Every check runs: one file, two messages.
    EXPECT_TRUE(Logged(folder + "m_hat_cap.png doesn't have matching geometry file!"));
    const TAvatarTexture* cap = avatars->FindTexture(1, "hat", "cap", "red");
    ASSERT_NE(cap, nullptr) << "an undefined palette only logs";
    // Just the layer with the unknown palette was taken in; layers 4 and -1 left no trace in the
    // list.
    ASSERT_EQ(cap->layers.size(), 1u);
    EXPECT_EQ(avatars->FindTexture(1, "hat", "wig", "red"), nullptr);
}

TEST_F(AvatarLibraryTest, SetUpFilesGiveRatesBlinkTimesAndBlockedSlots)
{
    WriteAsset("3d/readme.txt", "notes");
    WriteAsset("3d/cat/pet_cat_tabby.p3d", "");
    WriteAsset("3d/cat/textures/pet_cat_tabby_coat_0.png", "");
    // A dog's texture in the cat's folder: the second part of the name has to match the folder.
    WriteAsset("3d/cat/textures/pet_dog_tabby_coat_0.png", "");
    WriteAsset("3d/blink.xml", "<blink><mineyeopen>100</mineyeopen><maxeyeopen>100</maxeyeopen>"
                               "<mineyeclosed>40</mineyeclosed><maxeyeclosed>50</maxeyeclosed></blink>");
    // The jacket is listed twice and the last entry names no model, so the file covers both the
    // duplicate and the incomplete case.
    WriteAsset("3d/clothingsetup.xml", "<clothingsetup><remove><model>m_jacket_coat</model><block>top</block>"
                                       "<block>held</block></remove><remove><model>m_jacket_coat</model>"
                                       "<block>hair</block></remove><remove><block>hat</block></remove>"
                                       "</clothingsetup>");
    WriteAsset(
        "3d/animations.xml",
        testsupport::WorkbookXml({{"rates", {{"", "Name", "Fps"}, {"", "walk", "12.5"}, {"", "idle", ""}}}}));
    TAvatarLibrary* avatars = Scan();
    EXPECT_FLOAT_EQ(avatars->GetAnimationFps("walk"), 12.5f);
    // An empty rate is read as 0. The default of 30 is for names that aren't in the sheet at all.
    EXPECT_FLOAT_EQ(avatars->GetAnimationFps("idle"), 0.0f);
    EXPECT_FLOAT_EQ(avatars->GetAnimationFps("jump"), 30.0f);
    // Equal limits give that very value.
    EXPECT_EQ(avatars->GetEyeOpenTime(), 100);
    for (int i = 0; i < 20; ++i)
    {
        const int closed = avatars->GetEyeClosedTime();
        // The lower limit can come up and the upper one can't, so 40 to 50 gives 40 to 49.
        EXPECT_TRUE(closed >= 40 && closed < 50) << closed;
    }
    ASSERT_NE(avatars->GetBlockedSlots("m_jacket_coat"), nullptr);
    // The first listing stands alone; "hair" from the second is not added to it.
    EXPECT_EQ(*avatars->GetBlockedSlots("m_jacket_coat"), (std::vector<TSharedString>{"top", "held"}));
    EXPECT_TRUE(
        Logged("ERROR: in clothingsetup.xml, model m_jacket_coat is listed more than once. only the first "
               "listing will be used"));
    EXPECT_EQ(avatars->GetSpeciesFolders(), (std::vector<TSharedString>{"cat"}));
    // Pets are filed as body 2, with the species in place of the slot.
    EXPECT_NE(avatars->FindTexture(2, "cat", "tabby", "coat"), nullptr);
    EXPECT_TRUE(Logged("Error: Improperly named pet texture (2nd parameter should be pet type): "
                       "3d/cat/textures/pet_dog_tabby_coat_0.png"));

    // A "default" row replaces the default rate.
    WriteAsset("3d/animations.xml",
               testsupport::WorkbookXml({{"rates", {{"", "Name", "Fps"}, {"", "default", "24"}}}}));
    // The rates file has changed, so the index is built again before the second scan.
    BuildFileIndex();
    ScanAvatarArt();
    // The library is fetched anew after the scan instead of going through the earlier pointer.
    EXPECT_FLOAT_EQ(TAvatarLibrary::GetInstance()->GetAnimationFps("jump"), 24.0f);
}

TEST_F(AvatarLibraryTest, LoadingPreloadsOneModelACallAndEndsDone)
{
    WriteAsset("3d/cat/pet_cat_tabby.p3d", "");
    WriteAsset("3d/cat/anims/pet_cat_walk.p3d", "");
    Art({"m_skin_naked", "m_hat_cap"}, {});
    WriteAsset("3d/avatar/anims/m_skin_naked_walk.dae", "");
    // Scan is not used here, because it would do the scanning that this test wants to see Load do
    // in stages.
    BuildFileIndex();
    StartGame();
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    // One unit for the set-up and one for each of the five model files: two of the cat, three of
    // the avatar.
    EXPECT_EQ(avatars->GetWeight(), 1 + 5);
    int units = 0, total = 0, calls = 0;
    bool done = false;
    // Bounded, so a loader that doesn't finish fails the test instead of hanging it.
    while (!done && calls < 20)
    {
        done = avatars->Load(units);
        // Load overwrites "units" with the share of that one call, so the sum has to be kept here.
        total += units;
        ++calls;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(avatars->GetLoadStage(), 3);
    EXPECT_EQ(total, 6) << "every file once and the set-up";
    // Stage 0, the cat's two files and the end of its folder, then the avatar's two loads and the end.
    EXPECT_EQ(calls, 7);
    // True comes once, on the call that finishes; a loop that went on calling afterwards would not
    // see it again.
    EXPECT_FALSE(avatars->Load(units));
}

TEST_F(AvatarLibraryTest, DressingAddsTintedPartsHidesBlockedSlotsAndBlinks)
{
    Art({"m_skin_naked", "m_hair_short", "m_hat_cap", "m_eyes_generic", "m_jacket_coat", "m_top_shirt"},
        {"m_skin_naked_generic_0_skin", "m_hair_short_def_0", "m_hat_cap_red_0_cloth", "m_eyes_generic_def_0",
         "m_jacket_coat_basic_0_cloth", "m_top_shirt_basic_0_cloth"});
    WriteAsset(
        "3d/clothingsetup.xml",
        "<clothingsetup><remove><model>m_jacket_coat</model><block>top</block></remove></clothingsetup>");
    TAvatarLibrary* avatars = Scan();
    TModelInstance model("3d/avatar/m_skin_naked");
    TOutfit outfit;
    outfit.gender = 1;
    // Slot number, model and texture. The pants have neither geometry nor a texture, to show a
    // part that can't be dressed.
    const char* const parts[][3] = {
        {"0", "naked", "generic"}, {"1", "generic", "def"}, {"10", "short", "def"}, {"6", "cap", "red"},
        {"8", "shirt", "basic"},   {"9", "coat", "basic"},  {"7", "pants", ""}};
    for (const auto& part : parts)
    {
        outfit.parts[std::atoi(part[0])].model = part[1];
        outfit.parts[std::atoi(part[0])].texture = part[2];
    }
    outfit.parts[kOutfitSkin].tints[0] = 1;
    outfit.parts[kOutfitHat].tints[0] = 2;
    outfit.parts[kOutfitJacket].tints[0] = 1;
    // DressModel fills in one mesh id per slot, and 0 where the slot got no mesh.
    int ids[kOutfitSlots];
    avatars->DressModel(&model, outfit, ids);
    EXPECT_EQ(model.GetSkeletonName(), TSharedString("3d/avatar/m_skin_naked"));
    EXPECT_EQ(ids[kOutfitHair], 0) << "the hat hides the hair";
    EXPECT_EQ(ids[kOutfitBot], 0) << "no texture set, no mesh";
    ASSERT_NE(ids[kOutfitHat], 0);
    // Seven parts were asked for; the hair and the pants drop out. The rest stand in slot order:
    // skin, eyes, hat, shirt, jacket.
    ASSERT_EQ(model.GetMeshCount(), 5);
    EXPECT_FLOAT_EQ(model.GetMesh(0)->layerTints[0].g, 1.0f) << "skin tint 1 is the second list's yellow";
    EXPECT_FLOAT_EQ(model.GetMesh(0)->layerTints[0].b, 0.0f);
    EXPECT_FLOAT_EQ(model.GetMesh(2)->layerTints[0].r, -1.0f) << "tint 2 lies outside the two cloth colours";
    // Mesh 4 is the jacket, and tint 1 of "cloth" is 0-255-0, pure green.
    EXPECT_FLOAT_EQ(model.GetMesh(4)->layerTints[0].g, 1.0f);

    avatars->HideBlockedMeshes(&model, ids);
    // The jacket blocks "top", so the shirt's mesh is switched off but stays in the model, and the
    // others remain visible.
    for (int i = 0; i < model.GetMeshCount(); ++i)
        EXPECT_EQ(model.GetMesh(i)->visible, model.GetMesh(i)->id != ids[kOutfitTop]) << i;

    const int closed = avatars->AddBlinkMesh(&model, 1, 5);
    ASSERT_NE(closed, 0);
    // The closed eyes are added behind the meshes already there.
    const TModelInstanceMesh* blink = model.GetMesh(model.GetMeshCount() - 1);
    EXPECT_EQ(blink->name, TSharedString("3d/avatar/m_eyes_generic"));
    // No such file was written above: the blink texture's name is put together from the eyes'
    // model, without a registered texture behind it.
    EXPECT_EQ(blink->layerNames,
              (std::vector<TSharedString>{"3d/avatar/textures/m_eyes_generic_blink_0_skin"}));
    EXPECT_FLOAT_EQ(blink->layerTints[0].g, 1.0f) << "outside the skin palette: white";
    EXPECT_EQ(avatars->AddBlinkMesh(&model, 0, 0), 0) << "no female eyes";

    // A hat with no entry leaves the hair on.
    outfit.parts[kOutfitHat].model = "bowler";
    // The same array is filled again, so the ids of the first dressing are overwritten, including
    // the cap's.
    avatars->DressModel(&model, outfit, ids);
    EXPECT_NE(ids[kOutfitHair], 0);
    EXPECT_EQ(ids[kOutfitHat], 0);

    TOutfit named;
    // Filled in beforehand, to show that an unknown outfit name clears what was there and still
    // sets the gender.
    named.parts[kOutfitTop].model = "shirt";
    avatars->ApplyNamedOutfit(1, "nobody", named);
    EXPECT_EQ(named.gender, 1);
    for (const TClothingPart& part : named.parts)
        EXPECT_TRUE(part.model.IsEmpty());
}
} // namespace
