// Animated textures: loading definitions and sheets, frames as atlas entries, drawing and size queries.
#include "core/anim/animatedtexture.h"
#include "core/render/textureatlas.h"
#include "vtlib/core/render/texturetestfixture.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// The square of frame i has colour i. Blue sits in the lowest byte, which lets the alpha tests
// read the blend of frame 2 with a mask of 0xFF.
const uint32_t kColors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Frames take over the registration point of the frame before them, so regx="0" on the third frame
// is needed to drop the (4, 4) of the second; the fourth then inherits (0, 0). A transform is
// inherited too, which is why the scaled frame comes last.
const char* const kBirdXml = R"(<sequence name="bird">
  <img name="bird.png"/>
  <framelist>
    <frame x="0" y="0" w="8" h="8"/>
    <frame x="8" y="0" w="8" h="8" regx="4" regy="4"/>
    <frame x="16" y="0" w="8" h="8" regx="0" alpha="0.5"/>
    <frame x="24" y="0" w="8" h="8" xform="2 0 0 2"/>
  </framelist>
</sequence>)";

// Fixture that writes the bird sheet and definition into the test's folders and draws textures on
// a black target, so that tests can compare single pixels.
class AnimatedTextureTest : public TTextureTest
{
protected:
    void SetUp() override
    {
        TTextureTest::SetUp();
        RegisterAnimationFactories();
        SetConfig("animreadoldscript", "0");
    }
    void TearDown() override
    {
        // One test turns the setting on, so it is put back here as well, even when that test ends
        // early on a failed ASSERT.
        SetConfig("animreadoldscript", "0");
        TTextureTest::TearDown();
    }

    // A PNG below assets/, its folders made first.
    void WriteImage(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels)
    {
        const std::string folder = std::filesystem::path(name).parent_path().string();
        std::filesystem::create_directories(Path("user/" + folder));
        std::filesystem::create_directories(Path("assets/" + folder));
        WritePng(name, w, h, pixels);
    }

    // A 32 x 8 sheet of four 8 x 8 squares in kColors, and the definition beside it.
    void WriteBird(const std::string& folder = "anims/", const std::string& sheet = "bird.png")
    {
        std::vector<uint32_t> pixels(32 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y * 32 + x)] = kColors[x / 8];
        WriteImage(folder + sheet, 32, 8, pixels);
        // The definition is stored as bird.xml and names bird.png whatever sheet name is passed; a
        // different sheet is reached through the image option.
        WriteFile("assets/" + folder + "bird.xml", kBirdXml);
        BuildFileIndex();
    }

    // Pixels are read after this returns, when drawing has ended. A failed ASSERT in here leaves
    // just this helper, not the calling test, so the pixel checks after it still run.
    void DrawOnBlack(const TTexturePtr& texture, const TDrawParams& params)
    {
        ClearTarget(0xFF000000);
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        texture->Draw(params);
        renderer->End2d();
        renderer->EndDraw();
    }
};
} // namespace

TEST_F(AnimatedTextureTest, FramesBecomeEntriesOfAPrivateAtlas)
{
    WriteBird();
    // The second argument asks for the load to be finished on return, which lets the state be
    // checked at once.
    std::shared_ptr<TAnimatedTexture> bird = LoadAnimatedTexture("anims/bird.xml", true);
    ASSERT_TRUE(bird);
    EXPECT_EQ(bird->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(LoadAnimatedTexture("anims/bird.xml", true), bird) << "cached under its name";
    ASSERT_EQ(bird->GetFrameCount(), 4);
    EXPECT_EQ(bird->GetSequence().folder, "anims/");
    EXPECT_EQ(bird->GetName(), "anims/bird.xml");
    EXPECT_TRUE(bird->IsKindOf(&TTexture::ClassId));
    // Although it holds timelines, the texture belongs to the texture branch of the class tree and
    // not to the animation branch.
    EXPECT_FALSE(bird->IsKindOf(&TAnimation::ClassId));
    for (int i = 0; i < 4; ++i)
    {
        bird->SetFrame(i);
        // An entry is named after the definition with the frame index in brackets, such as
        // anims/bird.xml[2]. The atlas and proxy tests below rely on the same naming.
        TTexturePtr entry = FindTexture(TSharedString::Printf("anims/bird.xml[%d]", i));
        ASSERT_TRUE(AsProxyTexture(entry)) << i;
        EXPECT_EQ(bird->GetCurrentFrameTexture(), entry);
        EXPECT_EQ(entry->GetWidth(), 8);
    }
    EXPECT_FALSE(bird->GetSheet()) << "the sheet goes once its frames are copied";
    // The definition has no timeline element, so the one counted here is the default that the
    // reader makes.
    EXPECT_EQ(bird->GetTimelines().size(), 1u);

    bird->SetFrame(1);
    EXPECT_EQ(bird->GetRegistrationPoint(1).x, 4);
    // An index past the last frame gives a zero point instead of failing, and a negative index
    // gives an empty rectangle further down.
    EXPECT_EQ(bird->GetRegistrationPoint(9).x, 0);
    const TRect r = bird->GetFrameRect(2);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.right, 24);
    EXPECT_EQ(bird->GetFrameRect(-1).right, 0);

    // Any frame draws through its entry: frame 1 around its registration point (4, 4).
    DrawOnBlack(bird, TDrawParams(TVec2(20, 20)));
    EXPECT_EQ(Pixel(16, 16), kColors[1]);
    EXPECT_EQ(Pixel(23, 23), kColors[1]);
    EXPECT_EQ(Pixel(24, 24), 0xFF000000u);
    EXPECT_EQ(Pixel(15, 15), 0xFF000000u);
}

TEST_F(AnimatedTextureTest, DrawComposesRegistrationAlphaAndTransform)
{
    WriteBird();
    std::shared_ptr<TAnimatedTexture> bird = LoadAnimatedTexture("anims/bird.xml", true);
    ASSERT_TRUE(bird);

    // Frame 0 has the registration point (0, 0): its corner at the position.
    bird->SetFrame(0);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    EXPECT_EQ(Pixel(10, 10), kColors[0]);
    EXPECT_EQ(Pixel(9, 9), 0xFF000000u);

    // Params that bring a registration point keep it.
    TDrawParams centred(TVec2(10, 10));
    centred.flags |= kDrawRegistration;
    // With (8, 8) as the registration point the square covers 2 to 9, so the draw position itself
    // stays black.
    centred.registration = TVec2(8, 8);
    DrawOnBlack(bird, centred);
    EXPECT_EQ(Pixel(2, 2), kColors[0]);
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);

    // Frame alpha 0.5 times draw alpha 0.8: blue at 0.4 over black.
    bird->SetFrame(2);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10), 0.8f));
    const uint32_t blue = Pixel(12, 12) & 0xFF;
    // 0.5 * 0.8 * 255 = 102; the margin of 3 leaves room for rounding in the blend.
    EXPECT_NEAR(int(blue), 102, 3);

    // Frame 3 is scaled by two before the draw's own transform moves it.
    bird->SetFrame(3);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    EXPECT_EQ(Pixel(20, 20), kColors[3]);
    // Scaled by two, the square covers 10 to 25. Pixel 24 would be black without the scale, where
    // the square ends at 17.
    EXPECT_EQ(Pixel(24, 24), kColors[3]);
    EXPECT_EQ(Pixel(27, 27), 0xFF000000u);

    // -1 hides; -2 and the frame count are ignored.
    bird->SetFrame(-1);
    EXPECT_EQ(bird->GetWidth(), 0);
    EXPECT_FALSE(bird->GetCurrentFrameTexture());
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
    bird->SetFrame(-2);
    bird->SetFrame(4);
    // Had either bad value been accepted or clamped, the frame would no longer be the hidden -1
    // set before.
    EXPECT_EQ(bird->GetFrame(), -1);
    bird->SetFrame(3);
    // The width is the frame's own 8 pixels; the transform that draws it 16 wide is not counted.
    EXPECT_EQ(bird->GetWidth(), 8);
}

TEST_F(AnimatedTextureTest, FramesCutWhileAFrameIsDrawn)
{
    WriteBird();
    // Not loaded now: the first draw waits for the definition, the sheet and the atlas inside the frame.
    std::shared_ptr<TAnimatedTexture> bird = LoadAnimatedTexture("anims/bird.xml", false);
    ASSERT_TRUE(bird);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    // No SetFrame call was made, so a fresh texture shows frame 0.
    EXPECT_EQ(Pixel(12, 12), kColors[0]);
    EXPECT_EQ(bird->GetSequence().atlas->GetLoadState(), TAsset::kLoaded);
}

TEST_F(AnimatedTextureTest, ImageOptionLoadsAnotherSheet)
{
    WriteBird();
    // The yellow sheet has the same size as the normal one, so the frame rectangles still fit, and
    // its colour shows which of the two was cut.
    std::vector<uint32_t> yellow(32 * 8, 0xFFFFFF00u);
    WriteImage("anims/bird2.png", 32, 8, yellow);
    std::shared_ptr<TAnimatedTexture> bird =
        LoadAnimatedTexture("anims/bird.xml?image=bird2.png,keepsurface", true);
    ASSERT_TRUE(bird);
    ASSERT_EQ(bird->GetLoadState(), TAsset::kLoaded);
    ASSERT_TRUE(bird->GetSheet()) << "keepsurface keeps the sheet";
    EXPECT_EQ(bird->GetSheet()->GetFileName().Find("anims/bird2.png"), 0);
    // The image option replaces the name in the definition, and the whole option string is then
    // carried over to the sheet's own name.
    EXPECT_EQ(bird->GetSequence().imageName, "bird2.png?image=bird2.png,keepsurface");
    bird->SetFrame(0);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    EXPECT_EQ(Pixel(12, 12), 0xFFFFFF00u);
}

TEST_F(AnimatedTextureTest, ProxyLoadMakesNoAtlas)
{
    WriteBird();
    // Entries that exist already: the load takes no sheet.
    TTexturePtr page = CreateTexture(8, 8, true, 0);
    // The entry's name includes the options of the animation it serves. One entry, for frame 0, is
    // enough here for the load to skip the sheet, though the definition lists four frames.
    std::shared_ptr<TProxyTexture> entry =
        TProxyTexture::Create("anims/bird.xml?proxyload[0]", page, TRect(0, 0, 8, 8), false);
    std::shared_ptr<TAnimatedTexture> ready = LoadAnimatedTexture("anims/bird.xml?proxyload", true);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->GetLoadState(), TAsset::kLoaded);
    EXPECT_FALSE(ready->GetSequence().atlas);
    EXPECT_FALSE(ready->GetSheet());

    // Without entries the sheet is loaded and nothing draws until frames come from elsewhere.
    std::shared_ptr<TAnimatedTexture> bare = LoadAnimatedTexture("anims/bird.xml?proxyload,x", true);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(bare->GetSheet());
    EXPECT_FALSE(bare->GetCurrentFrameTexture());
    // The size comes from the definition, so it is known even though there is no picture to draw.
    EXPECT_EQ(bare->GetWidth(), 8);
    DrawOnBlack(bare, TDrawParams(TVec2(10, 10)));
    EXPECT_EQ(Pixel(12, 12), 0xFF000000u);
}

TEST_F(AnimatedTextureTest, AtlasCutsTheFramesOfTheAnimationsItLists)
{
    WriteBird();
    // The atlas is named after the animation whose frames it is to cut; its four entries are the
    // four frames of bird.xml.
    std::shared_ptr<TTextureAtlas> atlas = CreateTextureAtlas("anims/bird.xml");
    atlas->Build(true);
    // Build only starts the work as far as this test relies on it; the state and the entries are
    // read after the wait.
    atlas->WaitUntilLoaded();
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    ASSERT_EQ(atlas->GetProxies().size(), 4u);
    // The atlas let its animation go; asked for again, it takes the entries that exist and no sheet.
    EXPECT_FALSE(FindTexture("anims/bird.xml"));
    std::shared_ptr<TAnimatedTexture> bird = LoadAnimatedTexture("anims/bird.xml", true);
    ASSERT_TRUE(bird);
    EXPECT_EQ(bird->GetLoadState(), TAsset::kLoaded);
    EXPECT_FALSE(bird->GetSheet());
    for (int i = 0; i < 4; ++i)
    {
        bird->SetFrame(i);
        // Compared by identity: the animation has to take the atlas's entries and not make copies
        // of its own.
        EXPECT_EQ(bird->GetCurrentFrameTexture(),
                  FindTexture(TSharedString::Printf("anims/bird.xml[%d]", i)));
    }
    bird->SetFrame(2);
    DrawOnBlack(bird, TDrawParams(TVec2(10, 10)));
    // Half of 255 is 127.5, and this check expects exactly 127, without the margin used in the
    // draw test.
    EXPECT_EQ(Pixel(12, 12) & 0xFF, 127u) << "blue at half alpha";
}

TEST_F(AnimatedTextureTest, FailuresLoadNothingAndDrawNothing)
{
    WriteBird();
    WriteFile("assets/anims/broken.xml", "<sequence><img name=\"bird.png\"/></sequence>");
    WriteFile(
        "assets/anims/nosheet.xml",
        "<sequence><img name=\"missing.png\"/><framelist><frame w=\"4\" h=\"4\"/></framelist></sequence>");
    BuildFileIndex();
    // Three ways to fail: a definition without frames, a good definition whose sheet is missing,
    // and no definition at all. Each still returns a texture object, in the failed state, so
    // callers have to look at the state and not just at the pointer.
    for (const char* name : {"anims/broken.xml", "anims/nosheet.xml", "anims/none.xml"})
    {
        std::shared_ptr<TAnimatedTexture> t = LoadAnimatedTexture(name, true);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->GetLoadState(), TAsset::kFailed) << name;
        EXPECT_FALSE(t->GetCurrentFrameTexture()) << name;
        DrawOnBlack(t, TDrawParams(TVec2(10, 10)));
        EXPECT_EQ(Pixel(10, 10), 0xFF000000u) << name;
    }
    EXPECT_NE(Log().find("Animation anims/broken.xml does not contain a framelist node"), std::string::npos);
    // A missing mask differs from the failures above: the caller gets no object, and no texture is
    // registered under the name.
    EXPECT_EQ(LoadAnimatedTexture("anims/bird.xml?mask=nomask.png", true), nullptr);
    EXPECT_EQ(FindTexture("anims/bird.xml?mask=nomask.png"), nullptr) << "nothing is made";
}

TEST_F(AnimatedTextureTest, AnmDefinitionsNeedTheOldScriptSetting)
{
    WriteBird();
    // A definition built in memory and written in the binary form: two 8 x 8 frames, the second
    // starting at x = 8, which is the green square of the sheet.
    TAnimDefinition d;
    d.imageName = "bird.png";
    d.frames.resize(2);
    d.frames[1].x = 8;
    for (TAnimFrame& f : d.frames)
        f.w = f.h = 8;
    WriteFile("assets/anims/flap.anm", WriteAnimationAnm(d, 2));
    BuildFileIndex();

    std::shared_ptr<TAnimatedTexture> off = LoadAnimatedTexture("anims/flap.anm", true);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->GetLoadState(), TAsset::kFailed) << "the file exists, the setting is off";
    // Textures are found again under their name, so the failed one is released before the same
    // file is asked for with the setting on.
    off.reset();

    SetConfig("animreadoldscript", "1");
    // Through the asset manager: the base name resolves to the ".anm" file.
    std::shared_ptr<TAnimatedTexture> on =
        AsAnimatedTexture(AssetCast<TTexture>(manager->LoadAsset("anims/flap", true)));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(on->GetFrameCount(), 2);
    on->SetFrame(1);
    EXPECT_TRUE(on->GetCurrentFrameTexture())
        << on->GetSequence().folder << " " << on->GetSequence().imageName;
    DrawOnBlack(on, TDrawParams(TVec2(10, 10)));
    // Frame index 1 is cut from x 8 to 15 of the sheet, so green proves that the frame's x was
    // read back from the file.
    EXPECT_EQ(Pixel(12, 12), kColors[1]);
}
