// The sample level's placeholder figure: it joins the object layer when the level's ground has loaded,
// idles on the world's tick and draws on its feet among the ground.
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"
#include "world/placeholderfigure.h"
#include "world/tileengine.h"
#include "characters/peoplestandin.h"
#include "world/world.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TS50;

namespace
{
// Runs the game on a copy of the shipped assets in the test's own root folder, so the figure, its
// model and the level are the real ones. The world and the two caches are shared by the whole
// process and must be torn down after each test.
class PlaceholderFigureTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        for (const char* folder : {"3d", "config", "levels", "terrain"})
            std::filesystem::copy(std::filesystem::path(VT_SOURCE_DIR) / "assets" / folder,
                                  std::filesystem::path(m_root) / "assets" / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        // The game starts only after the copy, so it finds the assets in place.
        StartGame();
    }
    void TearDown() override
    {
        // The world goes before the model and texture caches its figure draws from, and the base
        // fixture goes last, the reverse of the set-up.
        TWorld::Destroy();
        TModelCache::Destroy();
        TTextureManager::Destroy();
        TWorldTest::TearDown();
    }
};
} // namespace

TEST_F(PlaceholderFigureTest, TheFigureStandsInTheObjectLayerAndIdles)
{
    TWorld::Create("grass", "");
    TWorld* world = TWorld::Get();
    int units = 0;
    // Loading advances one step per call; the cap keeps a load that never finishes from looping
    // forever.
    for (int i = 0; i < 1000 && !world->Load(units); ++i)
    {
    }
    // The figure stands for the player, here at (560, 300).
    TPlaceholderFigure* figure = world->GetPlayer()->GetFigure();
    ASSERT_NE(figure, nullptr);
    world->GetPlayer()->SetPosition(TVec2(560.0f, 300.0f));
    world->CenterViewOn(TVec2(560.0f, 300.0f));
    // With the 600-pixel view centred on y 300 the scroll is 300 - 300 = 0, so rows of the picture
    // below are also world rows.
    ASSERT_EQ(world->GetScrollPosition().y, 0.0f);
    TAnimatedModelSprite* sprite = figure->GetSprite();
    EXPECT_EQ(sprite->GetParent(), world->GetTileEngine()->GetLayer(7));
    // The sprite's layer is the y of the feet, which orders it among the other objects.
    EXPECT_EQ(sprite->GetLayer(), 300);
    EXPECT_EQ(sprite->GetModel()->GetMeshCount(), 7);
    EXPECT_EQ(sprite->GetModel()->GetAnimationName(), TSharedString("3d/avatar/anims/f_skin_naked_idle1"));
    const float before = sprite->GetModel()->GetTime();
    world->GetPlayer()->Update(250, world->GetClickMarker());
    EXPECT_NE(sprite->GetModel()->GetTime(), before);

    // Drawn with the level, and again with the figure hidden: it covers ground above its feet at (560, 300)
    // and nothing far below them.
    const auto frame = [&]() {
        TTexturePtr target = CreateTexture(800, 600, true, 1);
        EXPECT_TRUE(target);
        if (!target)
            return std::vector<uint32_t>();
        // Both pictures start from the same fill, so pixels that nothing draws on compare equal.
        FillRenderTarget(target, TColor(1, 0, 1, 1));
        EXPECT_TRUE(m_renderer->BeginRenderTarget(target));
        const bool began = m_renderer->Begin2d();
        TDrawParams view;
        world->GetViewDrawParams(view);
        world->GetTileEngine()->Draw(view);
        if (began)
            m_renderer->End2d();
        m_renderer->EndRenderTarget();
        return ReadPixels(target);
    };
    // Resetting the counter leaves only the triangles of the next frame in it.
    ModelTrianglesDrawn = 0;
    const std::vector<uint32_t> with = frame();
    EXPECT_GT(ModelTrianglesDrawn, 100);
    sprite->SetVisible(false);
    const std::vector<uint32_t> without = frame();
    ASSERT_EQ(with.size(), 800u * 600u);
    ASSERT_EQ(without.size(), with.size());
    int above = 0, below = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (with[size_t(y) * 800 + size_t(x)] != without[size_t(y) * 800 + size_t(x)])
                (y <= 305 ? above : below) += 1;
    EXPECT_GT(above, 500);
    EXPECT_EQ(below, 0);
}
