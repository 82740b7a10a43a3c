// The ground display and the delayed-sort layers: trimming, packing, batches, the raster and device resets.
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "world/delayedsortsprite.h"
#include "world/shadowsprite.h"
#include "world/tiledisplay.h"
#include "world/tileengine.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TWorldTest;

namespace
{
// Copies the layer numbers out in the order in which the child list stores them. It sorts nothing
// itself, so a test can see whether the parent has already sorted.
std::vector<int> Layers(TSprite& parent)
{
    std::vector<int> out;
    TVtList<TSpritePtr>::Iterator it, end;
    parent.GetChildren().Begin(it.Out());
    parent.GetChildren().End(end.Out());
    for (; it != end; ++it)
        out.push_back((*it)->GetLayer());
    return out;
}
} // namespace

TEST(DelayedSortSprite, AddingAndRelayeringOnlyMarkTheLayerUntilItsDraw)
{
    auto layer = TDelayedSortSprite::Create(7);
    std::vector<TSpritePtr> objects;
    // The layers run from 100 down to 51, the reverse of the sorted order, so a sort inside
    // AddChild would show at once as a different front.
    for (int i = 0; i < 50; ++i)
    {
        objects.push_back(TSprite::Create(100 - i));
        layer->AddChild(objects.back());
    }
    EXPECT_TRUE(layer->IsDirty());
    EXPECT_EQ(Layers(*layer).front(), 100) << "not sorted on AddChild";
    layer->Draw(TDrawParams(), -1);
    EXPECT_FALSE(layer->IsDirty());
    EXPECT_EQ(Layers(*layer).front(), 51);
    // Gives the sorted children layers 0, 1 and 2 in turn. A change made on a child has to reach
    // the parent's dirty flag, since nothing is called on the parent here.
    for (int i = 0; i < 50; ++i)
        objects[size_t(i)]->SetLayer(i % 3);
    EXPECT_TRUE(layer->IsDirty());
    layer->SortIfDirty();
    // Equal layers keep the order in which they were added: stable.
    std::vector<TSprite*> zeros;
    TVtList<TSpritePtr>::Iterator it, end;
    layer->GetChildren().Begin(it.Out());
    layer->GetChildren().End(end.Out());
    for (; it != end; ++it)
        if ((*it)->GetLayer() == 0)
            zeros.push_back(it->get());
    // Of the indexes 0 to 49, those divisible by 3 are 0, 3, ... 48, which makes 17.
    ASSERT_EQ(zeros.size(), 17u);
    std::vector<TSprite*> expected;
    for (int i = 49; i >= 0; --i)
        if (i % 3 == 0)
            expected.push_back(objects[size_t(i)].get());
    // The last sort had them in layer order 51..100, so object 49 (layer 51) came first.
    EXPECT_EQ(zeros, expected);
}

class TileDisplayTest : public TWorldTest
{
protected:
    void TearDown() override
    {
        // The engine holds the atlas pages, so it goes before the base class tears down. Left to
        // the fixture's destructor, it would outlive TearDown.
        m_tiles.reset();
        TWorldTest::TearDown();
    }
    // Draws the ground into a 128 x 64 render target and answers its pixels.
    std::vector<uint32_t> Raster(const TDrawParams& view) { return DrawTiles(*m_tiles, view, 128, 64); }
    // Empty until a test creates it. Raster dereferences it, so the engine must exist before the
    // first Raster call.
    std::unique_ptr<TTileEngine> m_tiles;
};

TEST_F(TileDisplayTest, ImagesAreTrimmedPackedByHeightAndEmptyOnesTakeNoPlace)
{
    // The box is given as left, top, right, bottom, so the trimmed size is 60 - 4 = 56 by 96 - 2 =
    // 94, and the offset is the box's corner (4, 2).
    WriteBox("tiles/tall.png", 64, 96, TRect(4, 2, 60, 96));
    WriteBox("tiles/flat.png", 64, 32, TRect(0, 8, 64, 24));
    // Together with the gap of 2 between neighbours the strip takes 1024 pixels, the page's full
    // width, so nothing can follow it in its row.
    WriteBox("tiles/wide.png", 1022, 10, TRect(0, 0, 1022, 10));
    WriteBox("tiles/clear.png", 16, 16, TRect());
    StartGame();
    TTileDisplay display;
    TTileImage* tall = display.GetImage("tiles/tall");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->opaque, TRect(4, 2, 60, 96));
    EXPECT_EQ(tall->width, 56.0f);
    EXPECT_EQ(tall->height, 94.0f);
    EXPECT_EQ(tall->offsetX, 4.0f);
    EXPECT_EQ(tall->offsetY, 2.0f);
    EXPECT_EQ(display.GetImage("tiles/tall"), tall);
    EXPECT_EQ(display.GetImage("tiles/missing"), nullptr);
    TTileImage* flat = display.GetImage("tiles/flat");
    TTileImage* wide = display.GetImage("tiles/wide");
    TTileImage* clear = display.GetImage("tiles/clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->width, 0.0f);
    // The tallest height is that of the untrimmed image: 96, not the 94 rows that are left of it.
    EXPECT_EQ(display.GetTallestImageHeight(), 96);
    display.BuildAtlas();
    ASSERT_EQ(display.GetPages().size(), 1u);
    // Lowest first: the wide strip (10) fills the first row, the flat image (16) starts the next, the tall
    // one follows it.
    EXPECT_EQ(wide->atlasX, 0);
    EXPECT_EQ(wide->atlasY, 0);
    EXPECT_EQ(flat->atlasX, 0);
    // The strip's 10 rows and a gap of 2 give 12. In the same way the flat image's 64 columns and
    // the gap put the tall one at 66.
    EXPECT_EQ(flat->atlasY, 12);
    EXPECT_EQ(tall->atlasX, 66);
    EXPECT_EQ(tall->atlasY, 12);
    EXPECT_FLOAT_EQ(tall->texLeft, 66.0f / 1024.0f);
    EXPECT_FLOAT_EQ(tall->texBottom, (94.0f + 12.0f) / 1024.0f);
    EXPECT_EQ(clear->page, nullptr) << "an image without opaque pixels takes no slot";
    // An image without a page must add no entry, because drawing it would have no texture to take
    // it from.
    display.AddEntry(clear, TVec2(), 0);
    EXPECT_TRUE(display.GetDrawLists().empty());

    // The copy and its one-pixel border of the image's own edge colours.
    const std::vector<uint32_t> page = ReadPixels(display.GetPages()[0]);
    ASSERT_EQ(page.size(), 1024u * 1024u);
    // Pixels are indexed as row * 1024 + column. atlasX and atlasY name the image's own first
    // pixel; the border lies outside them, at column 65 on the left and 66 + 56 = 122 on the
    // right.
    EXPECT_EQ(page[12 * 1024 + 66], 0xFF336699u);
    EXPECT_EQ(page[12 * 1024 + 65], 0xFF336699u) << "left border";
    EXPECT_EQ(page[12 * 1024 + 66 + 56], 0xFF336699u) << "right border";
    EXPECT_EQ(page[12 * 1024 + 66 + 57] >> 24, 0u);
    EXPECT_EQ(page[11 * 1024 + 70], 0xFF336699u) << "top border over the strip's gap";

    // After a reset the pages are whole again.
    display.GetPages()[0]->Clear();
    // Shows that the pixels are really gone, so the colour found afterwards can only come from the
    // refresh listeners. No device is lost here; the page is just cleared by hand.
    EXPECT_EQ(ReadPixels(display.GetPages()[0])[12 * 1024 + 66], 0u);
    m_app->RunRefreshListeners();
    EXPECT_EQ(ReadPixels(display.GetPages()[0])[12 * 1024 + 66], 0xFF336699u);
}

TEST_F(TileDisplayTest, VisibleTilesDrawInBatchesOfAHundredAndListsChangeOnlyWithTheRange)
{
    WriteSolid("terrain/tiles/g.png", 64, 32, 0xFF20A040u);
    std::string textures;
    for (int r = 0; r < 30; ++r)
    {
        // Each field is a base index and a transition index, here image 0 for both.
        for (int c = 0; c < 30; ++c)
            textures += "0,0-";
        textures += "\n";
    }
    WriteAsset("levels/test/tiles.xml", "<tiles><files><f>terrain/tiles/g.png</f></files><width>64</width>"
                                        "<height>32</height><columns>30</columns><rows>30</rows><textures>" +
                                            textures + "</textures></tiles>");
    StartGame();
    m_tiles = std::make_unique<TTileEngine>();
    m_tiles->LoadTiles("levels/test/tiles.xml");
    // Each call does one step of the reading and answers true on the last one, so the loop body
    // stays empty.
    while (!m_tiles->ReadTilesXml())
    {
    }
    // 25 rows x 10 columns = 250 tiles on one page.
    m_tiles->RebuildVisibleTiles(0, 25, 0, 10);
    ASSERT_EQ(m_tiles->GetTileDisplay().GetDrawLists()[0].size(), 250u);
    Raster(TDrawParams());
    // x counts the batches and y the tiles: 250 tiles go out as 100 + 100 + 50.
    EXPECT_EQ(m_tiles->GetDrawStats().x, 3);
    EXPECT_EQ(m_tiles->GetDrawStats().y, 250);
    const TTileDisplay::TEntry* first = &m_tiles->GetTileDisplay().GetDrawLists()[0][0];
    m_tiles->RebuildVisibleTiles(0, 25, 0, 10);
    EXPECT_EQ(&m_tiles->GetTileDisplay().GetDrawLists()[0][0], first) << "same range: lists kept";

    // The view rectangle: 800 x 600 from the origin covers rows 0..39 and columns 0..14 of the grid.
    m_tiles->SetViewRect(0, 0, 800, 600);
    // The range is cut to the grid's 30 rows, and the end column 14 is not included, which leaves
    // 420 entries.
    EXPECT_EQ(m_tiles->GetTileDisplay().GetDrawLists()[0].size(), size_t(30 * 14));

    // The raster: tile (0, 0) is centred on the origin; under a view translation of (64, 32) its diamond's
    // centre lands at (64, 32) in the target.
    m_tiles->RebuildVisibleTiles(0, 2, 0, 2);
    const std::vector<uint32_t> pixels = Raster(TDrawParams(TVec2(64, 32)));
    ASSERT_EQ(pixels.size(), 128u * 64u);
    EXPECT_EQ(pixels[32 * 128 + 64] & 0xFFFFFFu, 0x20A040u);
    // The 64 x 32 image centred on (64, 32) covers columns 32 to 95 and rows 16 to 47. Pixel (33,
    // 17) is just inside that corner but outside the diamond, so it shows that the image is not
    // cut to the diamond.
    EXPECT_EQ(pixels[17 * 128 + 33] & 0xFFFFFFu, 0x20A040u) << "the image's full rectangle";
    EXPECT_EQ(pixels[5 * 128 + 5] & 0xFFFFFFu, 0u) << "left of the tile";

    // The ground switch.
    m_tiles->SetLayerVisible(0, false);
    const std::vector<uint32_t> off = Raster(TDrawParams(TVec2(64, 32)));
    EXPECT_EQ(off[32 * 128 + 64] & 0xFFFFFFu, 0u);
}

TEST_F(TileDisplayTest, AfterTheDeveloperDeviceResetTheAtlasAndShadowsAreWhole)
{
    WriteBox("tiles/flat.png", 64, 32, TRect(0, 0, 64, 32), 0xFF112233u);
    WriteBox("shadows/s.png", 64, 32, TRect(4, 4, 20, 12), 0x80000000u);
    m_lateSettings.push_back({"cheatmode", "1"});
    StartGame();
    TTileDisplay display;
    display.GetImage("tiles/flat");
    display.BuildAtlas();
    auto shadow = TShadowSprite::Create(0, "shadows/s", TVec2(), 1);
    ASSERT_EQ(display.GetPages().size(), 1u);
    ASSERT_NE(shadow->GetTexture(), nullptr);
    Frames(1);
    ASSERT_TRUE(m_renderer->GetImpl()->SimulateDeviceLoss());
    // The reset is worked off while frames run, so the checks wait for a few of them.
    Frames(3);
    EXPECT_EQ(shadow->GetBuildCount(), 1) << "rebuilt once by the reset";
    EXPECT_EQ(ReadPixels(display.GetPages()[0])[0], 0xFF112233u);
    // The file's own first pixel is clear, as its box starts at (4, 4). The shadow's texture
    // therefore begins with the box, not with the file's corner.
    EXPECT_EQ(ReadPixels(shadow->GetTexture())[0], 0x80000000u);
    // The cache is static and would otherwise carry its entries into later tests of the same
    // process.
    TShadowSprite::Cache().clear();
}
