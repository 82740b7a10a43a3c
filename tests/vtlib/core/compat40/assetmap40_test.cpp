// The engine-4.0 asset map: normalised names, typed look-ups, auto load and its messages.
#include "compat40testsupport.h"
#include "core/compat40/assetmap40.h"

using namespace TS50;
using namespace TS40;
using namespace TS40::compat40test;

namespace
{
class AssetMap40Test : public TCompat40Test
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below already write into its folders.
        TCompat40Test::SetUp();
        WriteSheet("anims/walk.png", {kRed, kGreen});
        TFrameSet40 set;
        set.imageName = "walk.png";
        set.frames.resize(2);
        // A version 2 definition with two default frames and no script, shared by the tests below.
        WriteAsset("anims/walk.anm", EncodeAnm(set, 2, false));
    }
};

TEST_F(AssetMap40Test, NamesWithEitherSeparatorAreOneEntry)
{
    TAssetMap40 map;
    map.AddAsset("anims/walk.anm", false, nullptr);
    EXPECT_EQ(1u, map.GetEntryCount());
    // The entry was added with a forward slash and is found with a backslash, since both spellings
    // lead to one key.
    TAnimatedTexture40Ptr texture = map.GetAnimatedTexture("anims\\walk.anm");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, map.GetAnimatedTexture("anims/walk.anm"));
    EXPECT_EQ(2, texture->GetFrameCount());
    // Stored as an animation, so it is no sound; no message for that.
    EXPECT_EQ(nullptr, map.GetSound("anims/walk.anm"));
    EXPECT_EQ(std::string::npos, Log().find("not found"));
}

TEST_F(AssetMap40Test, OtherAssetsComeFromTheAssetManagerAndGivenAssetsAreStored)
{
    TAssetMap40 map;
    const char* const names[] = {"anims/walk.png", nullptr};
    map.AddAssets(names);
    // The entry exists, but a typed look-up gives null when the stored asset is of another type.
    EXPECT_EQ(nullptr, map.GetAnimatedTexture("anims\\walk.png")); // a texture, not an animation
    TTexturePtr sheet = GetTexture("anims/walk.png");
    // An asset that is handed over is stored under the given name as it is; no file called "given"
    // exists.
    map.AddAsset("given", true, sheet);
    EXPECT_EQ(nullptr, map.GetAnimatedTexture("given"));
    // The failed typed look-ups above added no entries, because both names were already in the
    // map.
    EXPECT_EQ(2u, map.GetEntryCount());
    EXPECT_EQ(sheet, AsTexture(sheet));
    EXPECT_EQ(nullptr, AsAnimatedTexture40(sheet));
    EXPECT_EQ(nullptr, AsSound(sheet));
    // A null asset is accepted by the cast helper and stays null.
    EXPECT_EQ(nullptr, AsScriptCode(nullptr));
}

TEST_F(AssetMap40Test, LookupsOfMissingNamesAreReportedAndLeaveAnEmptyEntry)
{
    TAssetMap40 map;
    EXPECT_EQ(nullptr, map.GetAnimatedTexture("anims/later.anm"));
    EXPECT_EQ(1u, map.GetEntryCount());
    EXPECT_EQ(nullptr, map.GetSound("sounds/none.ogg"));
    // Neither failed add leaves an entry, unlike a failed look-up; the count of 2 further down
    // depends on this.
    map.AddAsset("missing.png", true, nullptr); // quiet: nothing logged by the map
    map.AddAsset("missing2.png", false, nullptr);

    // A later add fills the empty entry.
    TFrameSet40 later;
    later.imageName = "walk.png";
    // The definition appears on disk only now, after the look-up that failed.
    WriteAsset("anims/later.anm", EncodeAnm(later, 2, false));
    map.AddAsset("anims/later.anm", false, nullptr);
    EXPECT_NE(nullptr, map.GetAnimatedTexture("anims/later.anm"));
    EXPECT_EQ(2u, map.GetEntryCount()); // the filled one and the empty sound entry

    map.SetAutoLoad(true);
    // This name was never added to this map; with auto load on, the look-up loads it by itself.
    EXPECT_NE(nullptr, map.GetAnimatedTexture("anims/walk.anm"));
    // Gives two messages, one from the failed load and one from the look-up. Both show the name
    // with backslashes, the form the map uses for it.
    EXPECT_EQ(nullptr, map.GetAnimatedTexture("anims/nothere.anm"));
    const std::string log = Log();
    EXPECT_NE(std::string::npos,
              log.find("Animated texture asset not found: anims\\later.anm (auto load set to false)"));
    EXPECT_NE(std::string::npos, log.find("Sound asset not found: sounds\\none.ogg"));
    EXPECT_EQ(std::string::npos, log.find("Error loading missing.png"));
    EXPECT_NE(std::string::npos, log.find("TAssetMap40::AddAsset: Error loading missing2.png"));
    EXPECT_NE(std::string::npos, log.find("TAssetMap40::AddAsset: Error loading anims\\nothere.anm"));
    EXPECT_NE(std::string::npos,
              log.find("Animated texture asset not found: anims\\nothere.anm (auto load set to true)"));
}
} // namespace
