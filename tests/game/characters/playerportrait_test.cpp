// The player's portrait: drawn when the player loads, and drawn again after the device lost its pictures.
#include "../world/worldloadsupport.h"
#include "../world/worldtestsupport.h"
#include "characters/player.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "samplelook.h"
#include "shell/world.h"
#include "support/testfolders.h"
#include "world/model/animatedmodelsprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TS50;

namespace
{
// Loads a real world around a small level called "glen", so that the portrait comes from the same
// player load as in the game. Tests save a user and a sample avatar first and create the world
// afterwards, because loading the player is what draws the portrait.
class PlayerPortraitTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // As no overwrite option is given, the copy throws if a target file already exists.
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              Path("assets/3d"), std::filesystem::copy_options::recursive);
        WriteAsset("levels/glen/tiles.xml",
                   "<tiles><width>64</width><height>32</height><columns>20</columns><rows>40</rows></tiles>");
        // The start entry gives the player a place in the level, which otherwise has an empty
        // animal list and no other layout entries.
        WriteAsset("levels/glen/layout.xml",
                   "<layout><start><type>new_player</type><x>300</x><y>200</y></start></layout>");
        WriteAsset("levels/glen/setup.xml", "<level><animals/></level>");
    }
    void TearDown() override
    {
        // The world is destroyed while the base fixture it was loaded under is still standing.
        TWorld::Destroy();
        TWorldTest::TearDown();
    }
    // The shipped file of that name, under the test's assets.
    void UseSample(const std::string& name)
    {
        // The text is written under the same relative name it was read from. The test that uses
        // this calls it before StartGame; a file changed later needs BuildFileIndex, as that test
        // does at its end.
        std::ifstream in(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / name);
        std::stringstream text;
        text << in.rdbuf();
        WriteAsset(name, text.str());
    }
    // A look at a picture for whoever asks for one.
    static void Keep(const TTexturePtr& texture, const char* name)
    {
        // VT_KEEP_SCREENS names a folder for the pictures. When it is unset nothing is written,
        // and the test's outcome does not depend on it.
        const char* keep = std::getenv("VT_KEEP_SCREENS");
        const std::vector<uint32_t> pixels = ReadPixels(texture);
        if (keep && !pixels.empty())
            GfxWritePng(std::string(keep) + "/" + name, pixels.data(), texture->GetWidth(),
                        texture->GetHeight(), texture->GetWidth(), true);
    }
    // The first and last rows holding an opaque pixel; (-1, -1) when none does.
    static std::pair<int, int> OpaqueRows(const TTexturePtr& texture)
    {
        const std::vector<uint32_t> pixels = ReadPixels(texture);
        const int w = int(texture->GetWidth());
        int first = -1, last = -1;
        // Pixels come row by row from the top, so the index divided by the width is the row: at
        // width 64, index 130 lies in row 2. Any alpha above zero counts, and the last hit simply
        // stays in "last".
        for (size_t i = 0; i < pixels.size(); ++i)
            if ((pixels[i] >> 24) != 0)
            {
                const int row = int(i) / w;
                first = first < 0 ? row : first;
                last = row;
            }
        return {first, last};
    }
    static size_t CountOpaque(const TTexturePtr& texture)
    {
        const std::vector<uint32_t> pixels = ReadPixels(texture);
        // Uses the same rule as OpaqueRows: a pixel counts as soon as its alpha is not zero.
        return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; }));
    }
};
} // namespace

TEST_F(PlayerPortraitTest, AfterADeviceResetThePortraitIsDrawnAgain)
{
    StartGame();
    ScanAvatarArt();
    TUserSettings::Get()->CreateNewUser("Ann");
    // The look must be saved before the world is created, because the player is dressed and the
    // portrait drawn during that load.
    characterstest::SaveSampleAvatar();
    ASSERT_TRUE(worldtest::CreateLoadedWorld("glen", 10000));
    TWorld* world = TWorld::Get();
    TPlayer* player = world->GetPlayer();
    ASSERT_NE(player, nullptr);
    // The pointer is held through the reset so that it can be compared with the player's texture
    // afterwards.
    const TTexturePtr icon = player->GetIconTexture();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), TPlayer::kIconSize);
    const size_t drawn = CountOpaque(icon);
    ASSERT_GT(drawn, 0u) << "the portrait shows the avatar";
    ASSERT_LT(drawn, size_t(TPlayer::kIconSize) * TPlayer::kIconSize) << "around it stays clear";

    // The device lost the picture's pixels; its refresh draws the same portrait into the same texture.
    icon->Clear();
    ASSERT_EQ(CountOpaque(icon), 0u);
    m_app->RunRefreshListeners();
    // The texture object has to stay the same, so that whoever already holds it shows the new
    // pixels without asking again.
    EXPECT_EQ(player->GetIconTexture(), icon);
    // An equal number of covered pixels stands for the same portrait, which relies on the drawing
    // being repeatable.
    EXPECT_EQ(CountOpaque(icon), drawn);
}

TEST_F(PlayerPortraitTest, ReloadingTheAvatarDressesTheSavedLookAgain)
{
    StartGame();
    ScanAvatarArt();
    TUserSettings::Get()->CreateNewUser("Ann");
    characterstest::SaveSampleAvatar();
    ASSERT_TRUE(worldtest::CreateLoadedWorld("glen", 10000));
    TWorld* world = TWorld::Get();
    TPlayer* player = world->GetPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetSprite(), nullptr);
    // The model is fetched from the sprite on each call and not kept, because the reload between
    // the calls rebuilds the clothing. The names are joined into one string, which the checks
    // search for parts of names.
    const auto meshNames = [&]
    {
        std::string names;
        TModelInstance* model = player->GetSprite()->GetModel();
        for (int i = 0; i < model->GetMeshCount(); ++i)
            names += std::string(model->GetMeshName(i).CStr()) + " ";
        return names;
    };
    const std::string dressed = meshNames();
    ASSERT_NE(dressed.find("shirt"), std::string::npos) << dressed;

    // The shirt taken off the saved look: the Lua global rebuilds the clothing from it.
    TOutfit look = characterstest::SampleLook(0);
    // An empty model means that nothing is worn in the slot; the rest of the sample look is saved
    // unchanged.
    look.parts[kOutfitTop].model = TSharedString();
    TAvatarLibrary::SaveOutfit("player", look, false);
    EXPECT_NE(meshNames().find("shirt"), std::string::npos) << "nothing changes before the reload";
    DoWindowScriptString("ReloadAvatar()");
    const std::string undressed = meshNames();
    EXPECT_EQ(undressed.find("shirt"), std::string::npos) << undressed;
    // The trousers are still there, so the reload left out just the one slot and did not fail to
    // dress the player at all.
    EXPECT_NE(undressed.find("pants"), std::string::npos) << undressed;
    EXPECT_GT(CountOpaque(player->GetIconTexture()), 0u) << "the portrait is drawn again";
}

TEST_F(PlayerPortraitTest, TheSampleCamerasFrameTheWholeHeadAndTheSocialPhotoShowsTheFigure)
{
    // Both cameras are put in place before the game starts and before the player loads, as the
    // portrait is drawn during that load.
    UseSample("config/playericoncamera.xml");
    UseSample("facebook/extra/facebookcamera.xml");
    StartGame();
    ScanAvatarArt();
    TUserSettings::Get()->CreateNewUser("Ann");
    characterstest::SaveSampleAvatar();
    ASSERT_TRUE(worldtest::CreateLoadedWorld("glen", 10000));
    TPlayer* player = TWorld::Get()->GetPlayer();
    ASSERT_NE(player, nullptr);
    const TTexturePtr icon = player->GetIconTexture();
    ASSERT_NE(icon, nullptr);
    Keep(icon, "portrait.png");
    // The figure is cut off at the bottom edge (the shoulders), never at the top: the head is whole.
    const auto [top, bottom] = OpaqueRows(icon);
    // At least five rows must be clear. This also fails for an empty picture, where OpaqueRows
    // gives -1.
    EXPECT_GT(top, 4) << "clear above the head";
    EXPECT_LT(top, TPlayer::kIconSize / 3) << "the head fills the picture";
    // Rows count from zero, so the last one is the size less one.
    EXPECT_EQ(bottom, TPlayer::kIconSize - 1) << "the shoulders run out at the bottom";

    EXPECT_TRUE(player->CreateSocialPhoto());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "facebook.jpg"));
    if (const char* keep = std::getenv("VT_KEEP_SCREENS"))
        std::filesystem::copy_file(std::filesystem::path(UserFolder()) / "facebook.jpg",
                                   std::filesystem::path(keep) / "facebook.jpg",
                                   std::filesystem::copy_options::overwrite_existing);

    // A camera that stands beyond its far plane sees nothing: no photo of the bare background.
    std::filesystem::remove(std::filesystem::path(UserFolder()) / "facebook.jpg");
    WriteAsset(
        "facebook/extra/facebookcamera.xml",
        "<camera><x>0</x><y>95</y><z>-260</z><fov>30</fov><near>5.729578</near><far>5729.578</far></camera>");
    // The camera file was rewritten while the game was running, so the index is built again before
    // it is read. The call below has to read the camera afresh, and it reports failure without
    // leaving a file.
    BuildFileIndex();
    EXPECT_FALSE(player->CreateSocialPhoto());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "facebook.jpg"));
}
