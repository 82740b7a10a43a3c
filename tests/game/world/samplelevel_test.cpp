// The sample levels' ground as shipped: the tiles files and pictures under assets load through the world's
// tile-engine step, draw, and block the water, its shores and the boulders.
#include "animals/zoo.h"
#include "core/image/pngcodec.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "support/testfolders.h"
#include "world/lumpmanager.h"
#include "world/tileengine.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace TS50;
using worldtest::TWorldTest;

namespace fs = std::filesystem;

class SampleLevelTest : public TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        const fs::path target = fs::path(m_root) / "assets";
        for (const char* folder : {"terrain", "levels", "fx", "anims"})
            fs::copy(source / folder, target / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        StartGame();
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TWorldTest::TearDown();
    }
    TTileEngine* LoadLevel(const char* level)
    {
        TWorld::Create(level, "");
        int units = 0, calls = 0;
        while (!TWorld::Get()->Load(units) && ++calls < 10000)
        {
        }
        // Every step's units reach its weight; a step past its weight before its last call (the effects
        // manager walks its folder twice) passes that call's report through.
        EXPECT_GE(units, TWorld::Get()->GetWeight());
        return TWorld::Get()->GetTileEngine();
    }
    std::vector<uint32_t> Screen(TTileEngine* tiles, const TVec2& scroll)
    {
        TWorld::Get()->CenterViewOn(TVec2(scroll.x + 400.0f, scroll.y + 300.0f));
        tiles->SetViewRect(scroll.x, scroll.y, scroll.x + 800.0f, scroll.y + 600.0f);
        TDrawParams view;
        TWorld::Get()->GetViewDrawParams(view);
        std::vector<uint32_t> pixels = DrawTiles(*tiles, view);
        // A look at the ground for whoever asks for one.
        if (const char* keep = std::getenv("VT_KEEP_SCREENS"); keep && pixels.size() == 800u * 600u)
            GfxWritePng(std::string(keep) + "/ground.png", pixels.data(), 800, 600, 800, false);
        return pixels;
    }
};

TEST_F(SampleLevelTest, TheVillageGroundLoadsDrawsAndBlocksTheWater)
{
    TTileEngine* tiles = LoadLevel("grass");
    ASSERT_EQ(tiles->GetRows(), 120);
    ASSERT_EQ(tiles->GetColumns(), 60);
    EXPECT_EQ(tiles->GetTypeNameAt(TVec2(380, 330)), TSharedString("water"));
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(380, 330)));
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(1200, 900)));
    EXPECT_EQ(tiles->GetTypeNameAt(TVec2(1200, 520)), TSharedString("path"));
    // The boulder at (720, 420) blocks the tiles under its lower half.
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(720, 430)));
    // The layout's decorations: the twinkling stars on the ground layer, the lantern and the boulder among
    // the objects, the boulder's shadow low and its lower half blocked.
    TFXManager* fx = TWorld::Get()->GetFXManager();
    ASSERT_NE(fx->GetEffect("_levelfx_1"), nullptr);
    EXPECT_EQ(fx->GetEffect("_levelfx_1")->GetParent(), tiles->GetLayer(5));
    EXPECT_TRUE(fx->IsLevelAnimRunning(2));
    ASSERT_NE(fx->GetLevelOverlay("_levelov_3"), nullptr);
    EXPECT_EQ(fx->GetLevelOverlay("_levelov_3")->sprite->GetParent(), tiles->GetLayer(7));
    // With them the player's figure.
    EXPECT_EQ(tiles->GetLayer(7)->GetChildren().Size(), 3);
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(980, 430)));
    EXPECT_EQ(tiles->GetOverlays().size(), 8u);
    EXPECT_EQ(tiles->GetLayer(3)->GetChildren().Size(), 9) << "every boulder casts its shadow";
    ASSERT_FALSE(tiles->GetDynamicTiles().empty());
    int active = 0;
    for (const auto& [key, tile] : tiles->GetDynamicTiles())
        active += tile->IsActive() ? 1 : 0;
    EXPECT_GT(active, 0);
    EXPECT_EQ(tiles->GetTileDisplay().GetPages().size(), 1u);

    const std::vector<uint32_t> screen = Screen(tiles, TVec2(0, 0));
    ASSERT_EQ(screen.size(), 800u * 600u);
    EXPECT_GT(tiles->GetDrawStats().y, 600);
    EXPECT_LE(tiles->GetDrawStats().x, 2 * (tiles->GetDrawStats().y / 100 + 1));
    auto green = [](uint32_t p)
    { return ((p >> 8) & 255) > ((p >> 16) & 255) && ((p >> 8) & 255) > (p & 255); };
    auto blue = [](uint32_t p) { return (p & 255) > ((p >> 8) & 255) && (p & 255) > ((p >> 16) & 255); };
    EXPECT_TRUE(green(screen[590 * 800 + 100])) << std::hex << screen[590 * 800 + 100];
    EXPECT_TRUE(blue(screen[330 * 800 + 380])) << std::hex << screen[330 * 800 + 380];
}

TEST_F(SampleLevelTest, TheIslandLoadsAndThePathMarksShowBlockedTiles)
{
    TTileEngine* tiles = LoadLevel("tropics");
    EXPECT_EQ(tiles->GetRows(), 64);
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(40, 100)));
    EXPECT_EQ(tiles->GetTypeNameAt(TVec2(780, 120)), TSharedString("sand"));
    EXPECT_EQ(tiles->GetTypeNameAt(TVec2(760, 540)), TSharedString("grass"));
    tiles->ShowPathDebug(true);
    const TTileCoord sea = tiles->PointToTile(40, 100);
    EXPECT_NE(tiles->GetCell(sea.row, sea.column)->markerImage, nullptr);
    Screen(tiles, TVec2(0, 0));
    tiles->ShowPathDebug(false);
    EXPECT_EQ(tiles->GetCell(sea.row, sea.column)->markerImage, nullptr);
}

// Everything the island's layout places stands on open ground: the starts, where its trees grow, where its
// lumps come up and where its wild animals appear.
TEST_F(SampleLevelTest, TheIslandsStartsTreesLumpsAndSpawnPointStandOnOpenGround)
{
    TTileEngine* tiles = LoadLevel("tropics");
    TWorld* world = TWorld::Get();
    // The new-player start and the start off the boat from the meadow.
    for (const TVec2& start : {TVec2(760, 540), TVec2(700, 760)})
        EXPECT_FALSE(tiles->IsBlockedAt(start)) << start.x << ", " << start.y;
    int placed = 0;
    for (const auto& [section, kind] :
         {std::pair<const char*, const char*>{"trees", "tree"}, {"lumps", "lump"}, {"pets", "pet"}})
    {
        const TS34::TXmlNode* node = std::string(section) == "trees" ? world->GetTerrainSection(section)
                                                                     : world->GetLayoutSection(section);
        ASSERT_NE(node, nullptr) << section;
        int count = 0;
        for (size_t i = 0; i < node->GetChildCount(); ++i)
        {
            const TS34::TXmlNode* child = node->GetChild(i);
            if (child->GetName() != kind)
                continue;
            ++count;
            const TVec2 at(child->GetChildValue("x").ToFloat(), child->GetChildValue("y").ToFloat());
            EXPECT_FALSE(tiles->IsBlockedAt(at)) << kind << " at " << at.x << ", " << at.y;
        }
        EXPECT_GE(count, 1) << section;
        placed += count;
    }
    EXPECT_EQ(placed, 7) << "three trees, three lump places and a spawn point";
    EXPECT_EQ(world->GetZoo()->GetSpawnTypes().count("beach"), 1u)
        << "the spawn point's type is in petspawns.xml";
    EXPECT_EQ(world->GetLumpManager()->GetWaiting().size() + world->GetLumpManager()->GetActive().size(), 3u);
}

TEST_F(SampleLevelTest, TransitionsReachPastTheirDiamondLikeTheGround)
{
    // A neighbour's ground reaches a pixel past its diamond over this tile's edge; a transition that stopped
    // at the diamond would leave that band to the neighbour's grass, a dark line through the corner the
    // tiles share.
    const float vertex[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
    for (const char* type : {"path", "water", "sand"})
        for (int mask = 1; mask <= 15; ++mask)
        {
            const std::string name =
                std::string("terrain/tiles/") + type + "_corner" + std::to_string(mask) + ".png";
            uint32_t* pixels = nullptr;
            uint32_t w = 0, h = 0;
            bool alpha = false;
            ASSERT_TRUE(ReadPngFile(TSharedString(name.c_str()), pixels, w, h, alpha)) << name;
            ASSERT_EQ(w, 64u);
            ASSERT_EQ(h, 32u);
            int band = 0, clear = 0;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                {
                    const float u = (float(x) + 0.5f - 32.0f) / 32.0f, v = (float(y) + 0.5f - 16.0f) / 16.0f;
                    const float edge = std::fabs(u) + std::fabs(v);
                    if (edge <= 1.0f || edge > 1.0f + 1.0f / 16.0f)
                        continue;
                    for (int corner = 0; corner < 4; ++corner)
                        if ((mask & (1 << corner)) &&
                            std::fabs(u - vertex[corner][0]) + std::fabs(v - vertex[corner][1]) <= 0.7f)
                        {
                            ++band;
                            clear += (pixels[y * w + x] >> 24) < 255 ? 1 : 0;
                            break;
                        }
                }
            ReleasePngPixels(pixels);
            EXPECT_GT(band, 0) << name;
            EXPECT_EQ(clear, 0) << name << ": the band past the diamond at its corners is not covered";
        }
}

TEST_F(SampleLevelTest, NoDarkSeamsShowAtAFractionOfAPixel)
{
    // The view follows the walking player to fractions of a pixel; the village's path and the grass
    // beside it stay free of pixels darker than both, at every one of these positions.
    TTileEngine* tiles = LoadLevel("grass");
    const TVec2 scrolls[] = {TVec2(900.0f, 300.0f), TVec2(900.5f, 300.3f), TVec2(901.25f, 300.75f),
                             TVec2(903.7f, 301.5f)};
    for (const TVec2& scroll : scrolls)
    {
        const std::vector<uint32_t> screen = Screen(tiles, scroll);
        ASSERT_EQ(screen.size(), 800u * 600u);
        int dark = 0;
        for (int y = 150; y < 300; ++y)
            for (int x = 0; x < 800; ++x)
            {
                const uint32_t p = screen[size_t(y) * 800 + size_t(x)];
                dark += ((p >> 16) & 255) < 150 && ((p >> 8) & 255) < 120 ? 1 : 0;
            }
        EXPECT_EQ(dark, 0) << "seams at scroll " << scroll.x << ", " << scroll.y;
    }
}
