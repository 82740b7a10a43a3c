// The sample figures drawn through the sample camera: a dressed body and the cat stand on their anchor
// point, upright and facing the viewer. Set VT_SAVE_FIGURE_FRAMES=<folder> to keep the frames as PNG files.
#include "../worldtestsupport.h"
#include "support/testfolders.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"
#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace TS50;

namespace
{
// Draws posed models into a small off-screen target and judges the picture by counting pixels that
// differ from the background inside chosen rectangles. The fixture puts the sample assets in place
// before the game starts, then lends one camera to the sprites the tests build. A test attaches
// meshes, sets the pose, draws, and asserts the size of the returned pixels before it indexes
// them. The coat test skips the drawing and inspects composed texture pixels instead. The depth
// test draws the same sprites several times and compares whole frames.
constexpr int kSize = 240;
// Opaque black, the same colour the targets are filled with through TColor(0, 0, 0, 1). Covered
// compares for exact equality, so the fill and this constant must change together.
constexpr uint32_t kBackground = 0xFF000000u;

class SampleFigureDrawTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        // The assets are copied between the base SetUp and StartGame, so they are on disk when the
        // game starts and when the camera settings are loaded.
        TWorldTest::SetUp();
        // Without overwrite_existing the copy would throw on a file that is already in the
        // destination folder.
        for (const char* folder : {"3d", "config"})
            std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / folder,
                                  std::filesystem::path(m_root) / "assets" / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        StartGame();
        // Sprites receive the address of this object, so it has to be filled before drawing and
        // must outlive them.
        m_camera.Load("config/camera.xml");
    }
    void TearDown() override
    {
        // Both caches are singletons that outlast a test, so they are dropped here, before the
        // base fixture takes down the game, and the next test loads afresh.
        TModelCache::Destroy();
        TTextureManager::Destroy();
        TWorldTest::TearDown();
    }
    // The sprite drawn at (120, 200) of a render target; its pixels.
    std::vector<uint32_t> Frame(TAnimatedModelSprite& sprite, const char* saveAs)
    {
        // ASSERT macros need a void function, so a failed creation is recorded with EXPECT and
        // answered with an empty vector, which the callers' size checks then catch.
        TTexturePtr target = CreateTexture(kSize, kSize, true, 1);
        EXPECT_TRUE(target);
        if (!target)
            return {};
        FillRenderTarget(target, TColor(0, 0, 0, 1));
        EXPECT_TRUE(m_renderer->BeginRenderTarget(target));
        // End2d is called only when Begin2d returned true, which keeps the pair balanced.
        const bool began = m_renderer->Begin2d();
        // The anchor is centred across the 240 pixels and leaves 40 rows below it, room for the
        // tests to see whether anything hangs under the feet.
        SetSpritePosition(&sprite, TVec2(120.0f, 200.0f));
        sprite.Draw(TDrawParams(), -1);
        if (began)
            m_renderer->End2d();
        m_renderer->EndRenderTarget();
        std::vector<uint32_t> pixels = ReadPixels(target);
        // The size check protects the PNG writer, which is told to expect 240 by 240 pixels
        // whatever the vector holds.
        if (const char* folder = std::getenv("VT_SAVE_FIGURE_FRAMES");
            folder && pixels.size() == size_t(kSize) * kSize)
            GfxWritePng(std::string(folder) + "/" + saveAs, pixels.data(), kSize, kSize, kSize, true);
        return pixels;
    }
    // Right and bottom are exclusive: (100, 185, 140, 200) spans 40 columns by 15 rows, 600
    // pixels. Nothing is clipped, so the rectangle must lie inside the frame and the vector must
    // be full size.
    static int Covered(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += pixels[size_t(y) * kSize + size_t(x)] != kBackground;
        return n;
    }
    TCameraSettings m_camera;
};
} // namespace

TEST_F(SampleFigureDrawTest, ADressedBodyStandsOnItsAnchorFacingTheViewer)
{
    auto sprite = TAnimatedModelSprite::Create(0, "3d/avatar/f_skin_naked");
    sprite->SetCamera(&m_camera);
    TModelInstance* model = sprite->GetModel();
    // The tinted skin layer with the untinted shading layer over it.
    const TSharedString skin[2] = {"3d/avatar/textures/f_skin_naked_generic_0_skin.png",
                                   "3d/avatar/textures/f_skin_naked_generic_1.png"};
    // A negative red marks a layer as untinted; its other components are then of no interest.
    const TColor tints[2] = {TColor(0.9f, 0.7f, 0.55f, 1.0f), TColor(-1.0f, 0.0f, 0.0f, 1.0f)};
    model->AddMesh("3d/avatar/f_skin_naked", skin, tints, 2);
    for (const char* part :
         {"eyes_generic_def_0", "top_shirt_basic_0_cloth", "bot_pants_basic_0_cloth", "hair_long_def_0_hair"})
    {
        std::string name = part;
        // The mesh name ends before the second underscore, while the texture keeps the whole name:
        // "top_shirt_basic_0_cloth" gives the mesh "f_top_shirt".
        const std::string mesh = "3d/avatar/f_" + name.substr(0, name.find('_', name.find('_') + 1));
        const TSharedString texture = ("3d/avatar/textures/f_" + name + ".png").c_str();
        model->AddMesh(mesh.c_str(), &texture, nullptr, 1);
    }
    // One skin and four parts make five, so creating the sprite must not add a mesh by itself.
    EXPECT_EQ(model->GetMeshCount(), 5);
    model->PlayAnimation("3d/avatar/anims/f_skin_naked_idle1", 24.0f);
    model->AdvanceAnimation(0.1f);
    const std::vector<uint32_t> pixels = Frame(*sprite, "figure.png");
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    // Feet at the anchor, the body above it, nothing below it.
    EXPECT_GT(Covered(pixels, 100, 185, 140, 200), 20);
    // The rectangle holds 40 by 100 pixels, so the body has to fill more than a quarter of it.
    EXPECT_GT(Covered(pixels, 100, 80, 140, 180), 1000);
    EXPECT_EQ(Covered(pixels, 0, 210, kSize, kSize), 0);
    EXPECT_GT(ModelTrianglesDrawn, 100);
    // Facing the viewer: the tinted face shows where the back of the head would show hair.
    int face = 0;
    for (int y = 100; y < 125; ++y)
        for (int x = 110; x < 130; ++x)
        {
            const uint32_t p = pixels[size_t(y) * kSize + size_t(x)];
            // Red must exceed blue by more than 40. The skin tint has red 0.9 and blue 0.55, about
            // 89 apart on the 255 scale, which leaves room for shading.
            face += int((p >> 16) & 0xFF) > int(p & 0xFF) + 40;
        }
    EXPECT_GT(face, 10);
}

TEST_F(SampleFigureDrawTest, TheCatStandsOnItsAnchor)
{
    auto sprite = TAnimatedModelSprite::Create(0, "3d/cat/pet_cat_tabby");
    sprite->SetCamera(&m_camera);
    const TSharedString coat = "3d/cat/textures/pet_cat_tabby_coat_0_fur.png";
    const TColor ginger(0.8f, 0.55f, 0.3f, 1.0f);
    sprite->GetModel()->AddMesh("3d/cat/pet_cat_tabby", &coat, &ginger, 1);
    sprite->GetModel()->PlayAnimation("3d/cat/anims/pet_cat_walk", 24.0f);
    sprite->SetYaw(0.6f);
    const std::vector<uint32_t> pixels = Frame(*sprite, "cat.png");
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    // The rectangle reaches two rows past the anchor at 200, so paws may dip slightly below it.
    EXPECT_GT(Covered(pixels, 80, 170, 160, 202), 100);
    EXPECT_EQ(Covered(pixels, 0, 210, kSize, kSize), 0);
}

// The pets' coats are tinted by overlaying the palette's colour, which leaves white white: every sample pet's
// markings must come out in their tint, or the animals show as plain white figures.
TEST_F(SampleFigureDrawTest, TheSamplePetsMarkingsTakeTheirTint)
{
    // Written as bytes over 255 so that the texel check below can compare with 200, 150 and 90
    // directly.
    const TColor tan(200.0f / 255.0f, 150.0f / 255.0f, 90.0f / 255.0f, 1.0f);
    const TColor grey(120.0f / 255.0f, 110.0f / 255.0f, 100.0f / 255.0f, 1.0f);
    for (const char* coat : {"3d/cat/textures/pet_cat_tabby_coat", "3d/owl/textures/pet_owl_barn_coat",
                             "3d/rabbit/textures/pet_rabbit_brown_coat"})
    {
        SCOPED_TRACE(coat);
        const std::vector<TSharedString> layers = {TSharedString(coat) + "_0_fur.png",
                                                   TSharedString(coat) + "_1_fur.png"};
        TTexturePtr composed;
        // Tints pair with layers by position: grey goes to layer 0 and tan to layer 1.
        TTextureManager::Get()->ComposeLayers(composed, layers, {grey, tan}, false);
        const std::vector<uint32_t> texels = ReadPixels(composed);
        ASSERT_FALSE(texels.empty());
        int tinted = 0, white = 0;
        for (const uint32_t p : texels)
        {
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            // Overlay turns a mid grey into the tint itself: 127 doubled and multiplied by 200/255
            // gives about 199. The tolerance of 4 absorbs such rounding.
            tinted += std::abs(r - 200) <= 4 && std::abs(g - 150) <= 4 && std::abs(b - 90) <= 4;
            white += r == 255 && g == 255 && b == 255;
        }
        EXPECT_GT(tinted, int(texels.size()) / 8) << "the markings keep no colour";
        EXPECT_EQ(white, 0);
    }
}

// Overlapping figures draw the same pixels whether each clears the whole depth target or only the rectangle
// its posed model covers. The target starts with its depth full, so any pixel a figure draws outside what it
// cleared goes missing, and without a clear nothing shows.
TEST_F(SampleFigureDrawTest, ClearingTheRectangleUnderEachFigureDrawsWhatTheWholeClearDraws)
{
    std::vector<std::shared_ptr<TAnimatedModelSprite>> sprites;
    // Anchors 8 pixels apart make the figures overlap, and the differing yaws and scales give them
    // differently shaped rectangles.
    const float yaws[3] = {0.0f, 2.5f, -0.7f}, scales[3] = {1.0f, 1.3f, 0.8f}, xs[3] = {112, 120, 128};
    for (int i = 0; i < 3; ++i)
    {
        auto sprite =
            TAnimatedModelSprite::Create(i, i == 1 ? "3d/cat/pet_cat_tabby" : "3d/avatar/f_skin_naked");
        sprite->SetCamera(&m_camera);
        sprite->SetYaw(yaws[i]);
        sprite->SetScale(scales[i]);
        sprite->GetModel()->AddMesh(i == 1 ? "3d/cat/pet_cat_tabby" : "3d/avatar/f_skin_naked", nullptr,
                                    nullptr, 0);
        if (i != 1)
        {
            sprite->GetModel()->PlayAnimation("3d/avatar/anims/f_skin_naked_idle1", 24.0f);
            // The two bodies advance by 0.3 and 0.9, so they do not share a pose.
            sprite->GetModel()->AdvanceAnimation(0.3f * float(i + 1));
        }
        sprites.push_back(sprite);
    }
    // The same sprites are drawn again with just the clear mode changed, so a difference between
    // frames comes from the clearing. The early return spells out the vector type because a lambda
    // cannot deduce one from empty braces.
    const auto frame = [&](TClearDepth clear)
    {
        TTexturePtr target = CreateTexture(kSize, kSize, true, 1);
        EXPECT_TRUE(target);
        if (!target)
            return std::vector<uint32_t>();
        FillRenderTarget(target, TColor(0, 0, 0, 1));
        EXPECT_TRUE(m_renderer->BeginRenderTarget(target));
        // This has to follow BeginRenderTarget, so that it is this target's depth that is filled.
        m_renderer->ClearDepth(0.0f);
        const bool began = m_renderer->Begin2d();
        for (int i = 0; i < 3; ++i)
        {
            sprites[size_t(i)]->SetClearDepth(clear);
            SetSpritePosition(sprites[size_t(i)].get(), TVec2(xs[i], 200.0f));
            sprites[size_t(i)]->Draw(TDrawParams(), -1);
        }
        if (began)
            m_renderer->End2d();
        m_renderer->EndRenderTarget();
        return ReadPixels(target);
    };
    const std::vector<uint32_t> whole = frame(kClearDepthWhole);
    ASSERT_EQ(whole.size(), size_t(kSize) * kSize);
    // Two blank frames would also compare equal, so the reference must first be shown to contain
    // figures.
    EXPECT_GT(Covered(whole, 0, 0, kSize, kSize), 2000);
    EXPECT_TRUE(frame(kClearDepthUnder) == whole);
    // Proves that the filled depth really hides pixels; otherwise the equality above could hold
    // without any clearing.
    EXPECT_FALSE(frame(kClearDepthNone) == whole);
}
