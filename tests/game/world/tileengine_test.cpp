// The tile engine: grid geometry, the stages of the tiles file, walkability, layers and the visible range.
#include "../../support/logcapture.h"
#include "world/tileengine.h"
#include "world/tilelibrary.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using TS50::testsupport::TLogCapture;
using worldtest::TWorldTest;

namespace
{
// Builds an engine in memory, without a tiles file or a started game. The caller owns it. The
// default 64 x 32 tile gives half sizes of 32 and 16, on which the coordinates in the tests below
// are based.
std::unique_ptr<TTileEngine> MakeGrid(int32_t rows, int32_t columns, int32_t w = 64, int32_t h = 32)
{
    auto tiles = std::make_unique<TTileEngine>();
    tiles->SetTileSize(w, h);
    tiles->Resize(rows, columns);
    return tiles;
}

} // namespace

TEST(TileEngineGeometry, PointsFallOnTheStaggeredDiamonds)
{
    auto tiles = MakeGrid(10, 10);
    // Tile (r, c) has its centre at x = 64c, plus 32 in odd rows, and y = 16r. A point belongs to
    // the diamond where |dx| / 32 + |dy| / 16 stays below 1. For (31, 1) this gives 1.03 against
    // tile (0, 0) but 0.97 against (1, 0), so it falls on (1, 0). The shared corner (32, 0) goes
    // to the right-hand tile. Negative coordinates are off the grid even where the diamond of (0,
    // 0) reaches, and 3e9 lies beyond what a 32-bit integer can hold.
    struct Case
    {
        float x, y;
        int row, column;
    } cases[] = {
        {0, 0, 0, 0},       {16, 4, 0, 0},      {31, 1, 1, 0},     {32, 0, 0, 1},
        {32, 16, 1, 0},     {64, 32, 2, 1},     {-1, 5, -1, -1},   {5, -0.5f, -1, -1},
        {10000, 5, -1, -1}, {5, 10000, -1, -1}, {3e9f, 5, -1, -1},
    };
    for (const Case& c : cases)
    {
        const TTileCoord t = tiles->PointToTile(c.x, c.y);
        EXPECT_EQ(t.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(t.column, c.column) << c.x << "," << c.y;
    }
    EXPECT_EQ(tiles->TileToPoint(2, 1).x, 64.0f);
    EXPECT_EQ(tiles->TileToPoint(2, 1).y, 32.0f);
    EXPECT_EQ(tiles->TileToPoint(1, 0).x, 32.0f);
    // Every centre lies on its own tile.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
        {
            const TVec2 p = tiles->TileToPoint(r, c);
            EXPECT_EQ(tiles->PointToTile(p.x, p.y), (TTileCoord{r, c}));
        }
    // The world ends at the last centres, not at the tiles' outer edges: column 9 of an odd row is
    // at 9 * 64 + 32 = 608, and row 9 at 9 * 16 = 144.
    EXPECT_EQ(tiles->GetWorldWidth(), 9 * 64 + 32.0f);
    EXPECT_EQ(tiles->GetWorldHeight(), 9 * 16.0f);
}

TEST(TileEngineGeometry, DegenerateSizesLeaveEveryPointOffTheGrid)
{
    // A tile 1 pixel across has half sizes of 0.
    for (auto size : {std::pair{1, 32}, std::pair{64, 1}, std::pair{0, 32}, std::pair{64, 0}})
    {
        auto tiles = MakeGrid(4, 4, size.first, size.second);
        // Integer halving turns a side of 1 into 0, just like a side of 0, and the point lookup
        // must not divide by it. It answers an invalid coordinate instead.
        EXPECT_FALSE(tiles->PointToTile(0, 0).IsValid());
        EXPECT_FALSE(tiles->PointToTile(3, 3).IsValid());
        // Nothing is checked afterwards; the call only has to come back with these sizes.
        tiles->SetViewRect(0, 0, 800, 600);
    }
    auto empty = MakeGrid(0, 0);
    EXPECT_FALSE(empty->PointToTile(1, 1).IsValid());
    // A point off the grid counts as blocked, so on an empty grid there is nowhere to walk.
    EXPECT_TRUE(empty->IsBlockedAt(TVec2(1, 1)));
}

TEST(TileEngineGeometry, NegativeSizesAreRefusedAndLargeOnesCapped)
{
    // One negative side empties both, so the 5 columns are dropped too and rows and columns never
    // disagree about an empty grid.
    auto tiles = MakeGrid(-3, 5);
    EXPECT_EQ(tiles->GetRows(), 0);
    EXPECT_EQ(tiles->GetColumns(), 0);
    // The cap works on each side by itself: the rows are cut to the limit and the 2 columns stay.
    tiles->Resize(5000, 2);
    EXPECT_EQ(tiles->GetRows(), TTileEngine::kMaxGridSide);
    EXPECT_EQ(tiles->GetColumns(), 2);
}

TEST(TileEngineGeometry, NeighboursFollowTheDirectionTable)
{
    auto tiles = MakeGrid(10, 10);
    // Directions run clockwise from 0, straight up. Up and down move two rows, because the row
    // between is shifted by half a tile. Odd rows lie half a tile to the right, so their
    // right-hand diagonals go to column + 1, as from (5, 4) to (4, 5), while even rows take column
    // - 1 on the left, as from (4, 4) to (3, 3).
    const TTileCoord even[8] = {{2, 4}, {3, 4}, {4, 5}, {5, 4}, {6, 4}, {5, 3}, {4, 3}, {3, 3}};
    const TTileCoord odd[8] = {{3, 4}, {4, 5}, {5, 5}, {6, 5}, {7, 4}, {6, 4}, {5, 3}, {4, 4}};
    for (int d = 0; d < 8; ++d)
    {
        EXPECT_EQ(tiles->GetNeighbour(4, 4, d), even[d]) << d;
        EXPECT_EQ(tiles->GetNeighbour(5, 4, d), odd[d]) << d;
    }
    // An unknown direction answers the starting tile itself, whereas a step off the grid answers
    // an invalid coordinate. Callers have to tell the two apart.
    EXPECT_EQ(tiles->GetNeighbour(4, 4, 9), (TTileCoord{4, 4}));
    EXPECT_FALSE(tiles->GetNeighbour(0, 0, 0).IsValid());
    EXPECT_FALSE(tiles->GetNeighbour(0, 0, 7).IsValid());

    // y grows downwards. In these cases a small sideways part is enough for a diagonal, so (1, -5)
    // gives 1, while a small vertical part is not: (5, 1) stays 2. Straight up or down comes from
    // x = 0, and a vector of zero length counts as down, 4.
    struct Heading
    {
        float x, y;
        int d;
    } headings[] = {{-5, 1, 6}, {-1, -5, 7}, {-1, 5, 5}, {5, 1, 2}, {1, -5, 1},
                    {1, 5, 3},  {0, -1, 0},  {0, 1, 4},  {0, 0, 4}};
    for (const Heading& h : headings)
        EXPECT_EQ(TTileEngine::DirectionOf(TVec2(h.x, h.y)), h.d) << h.x << "," << h.y;
}

TEST(TileEngineGeometry, TypesSitAtCentresAndCorners)
{
    // The library is shared by the whole process. Its name has to be set before the grid is made,
    // since the new tiles take their type from it.
    TTileLibrary::Get()->SetName("grass");
    auto tiles = MakeGrid(4, 3);
    ASSERT_EQ(tiles->GetTypeNames().size(), 1u);
    EXPECT_EQ(tiles->GetTypeAt(1, 2), 0);
    EXPECT_EQ(tiles->GetTypeNameAt(tiles->TileToPoint(1, 2)), TSharedString("grass"));
    EXPECT_EQ(tiles->GetTypeNameAt(TVec2(-4, 0)), TSharedString());
    // Before a grid text the corners have no type.
    EXPECT_EQ(tiles->GetCornerType(1, 1, 1), -1);
    // Type entries lie two to a column, with a tile's centre at entry 2c in even rows and 2c + 1
    // in odd ones. SetTypeAt writes the centre only, and the entries between are the corners that
    // neighbouring tiles share.
    tiles->SetTypeAt(2, 1, 7, 3);
    EXPECT_EQ(tiles->GetTypeAt(2, 1), 7);
    EXPECT_EQ(tiles->GetLayerAt(2, 1), 3);
    // Tile (1, 1) is entry 3 of row 1; its corners are (0, 3), (1, 4), (1, 2), (2, 3).
    tiles->SetTypeAt(1, 1, 5, 0);
    // Writing type 5 to the centre leaves the corners of the tile without a type.
    EXPECT_EQ(tiles->GetCornerType(1, 1, 3), -1);
    EXPECT_EQ(tiles->GetCornerType(0, 0, 0), -1) << "above the grid";
    EXPECT_EQ(tiles->GetCornerType(1, 1, 9), -1);
    // A write off the grid is dropped, and reading the same place answers -1.
    tiles->SetTypeAt(9, 9, 1, 1);
    EXPECT_EQ(tiles->GetTypeAt(9, 9), -1);
    // Destroying the library keeps the name from reaching later tests. The next Get makes a new
    // one with an empty name.
    TTileLibrary::Destroy();
    EXPECT_EQ(TTileLibrary::Get()->GetName(), TSharedString());
}

TEST(TileEngineWalking, BlockedFlagsCountsAndTheSwitch)
{
    auto tiles = MakeGrid(10, 10);
    TTileCell* cell = tiles->GetCell(4, 4);
    EXPECT_FALSE(tiles->IsTileBlocked(4, 4));
    // A positive count blocks by itself, with the flag still off. It goes back to 0 below so that
    // the flag can then be tested alone.
    cell->blockCount = 3;
    EXPECT_TRUE(tiles->IsTileBlocked(4, 4));
    cell->blockCount = 0;
    cell->blocked = true;
    EXPECT_TRUE(tiles->IsTileBlocked(4, 4));
    // A negative count frees the tile even where its flag is set.
    cell->blockCount = -1;
    EXPECT_FALSE(tiles->IsTileBlocked(4, 4));
    cell->blockCount = 0;
    // The switch changes the answer and not the cells: once it is on again, the same tile is
    // blocked as before.
    tiles->SetPathingEnabled(false);
    EXPECT_FALSE(tiles->IsTileBlocked(4, 4));
    EXPECT_FALSE(tiles->IsBlockedAt(tiles->TileToPoint(4, 4)));
    tiles->SetPathingEnabled(true);
    EXPECT_TRUE(tiles->IsBlockedAt(tiles->TileToPoint(4, 4)));
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(-5, -5)));
}

TEST(TileEngineWalking, BlockRectCoversTheRowsAndColumnsBetweenItsCorners)
{
    auto tiles = MakeGrid(10, 10);
    // The corners are the points (64, 32) and (192, 64), which are turned into tiles (2, 1) and
    // (4, 3). Both ends count, so 3 x 3 = 9 tiles are blocked. This is a block of rows and
    // columns, not of pixels: tile (3, 3) has its centre at x = 224, right of the rectangle, and
    // is blocked all the same.
    const TVec2 a = tiles->TileToPoint(2, 1), b = tiles->TileToPoint(4, 3);
    tiles->BlockRect(TRect(int(a.x), int(a.y), int(b.x), int(b.y)));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(tiles->IsTileBlocked(r, c), r >= 2 && r <= 4 && c >= 1 && c <= 3) << r << "," << c;
    // A corner off the grid blocks nothing.
    tiles->BlockRect(TRect(-10, 0, 100, 100));
    EXPECT_FALSE(tiles->IsTileBlocked(0, 0));
}

TEST(TileEngineWalking, FreeTilesAndWalkableEndPoints)
{
    auto tiles = MakeGrid(20, 10);
    // Three tiles in one column of the grid, rows 4 to 6. Seen from (4, 4), they close the way
    // down as well as the diagonal to the lower right.
    for (int r : {4, 5, 6})
        tiles->GetCell(r, 4)->blocked = true;
    const TVec2 p = tiles->TileToPoint(4, 4);
    // Walking south from a blocked tile: (6, 4) is blocked, (8, 4) is free.
    TVec2 free = tiles->FindFreeTileInDirection(p, 4);
    EXPECT_EQ(free.x, tiles->TileToPoint(8, 4).x);
    EXPECT_EQ(free.y, tiles->TileToPoint(8, 4).y);
    // Its own tile counts when it is free.
    free = tiles->FindFreeTileInDirection(tiles->TileToPoint(2, 2), 0);
    EXPECT_EQ(free.y, tiles->TileToPoint(2, 2).y);
    // Leaving the grid first.
    tiles->GetCell(2, 4)->blocked = true;
    tiles->GetCell(0, 4)->blocked = true;
    // Going up, the search meets (2, 4) and (0, 4), both blocked, and then leaves the grid. The
    // answer (-1, -1) is a point off the grid, so callers must check it before they use it.
    free = tiles->FindFreeTileInDirection(p, 0);
    EXPECT_EQ(free.x, -1.0f);
    EXPECT_EQ(free.y, -1.0f);
    // A direction outside 0 to 7 ends in the same (-1, -1) and is not wrapped round.
    free = tiles->FindFreeTileInDirection(p, 12);
    EXPECT_EQ(free.x, -1.0f);
    // The second argument is a heading and not a goal: (0, 1) means direction 4, so the search
    // ends at (8, 4) as above.
    EXPECT_EQ(tiles->FindFreeTileToward(p, TVec2(0, 1)).y, tiles->TileToPoint(8, 4).y);

    // First direction 3 tries 3, 4, 5 ...: SE (5, 4) is blocked, S (6, 4) blocked, SW (5, 3) free.
    free = tiles->FindFreeNeighbour(p, 3);
    EXPECT_EQ(free.x, tiles->TileToPoint(5, 3).x);
    EXPECT_EQ(free.y, tiles->TileToPoint(5, 3).y);
    // From a point off the grid there are no neighbours to try, and the point comes back
    // unchanged.
    EXPECT_EQ(tiles->FindFreeNeighbour(TVec2(-3, 2), 0).x, -3.0f);
    EXPECT_EQ(tiles->FindFreeNeighbourToward(p, TVec2(1, 1)).x, tiles->TileToPoint(5, 3).x);

    // A straight walk stops before the blocked tile; a walk into a free goal ends on the goal point.
    const TVec2 from = tiles->TileToPoint(4, 1), to = tiles->TileToPoint(4, 7);
    const TVec2 end = tiles->FindWalkableEndPoint(from, to);
    // The exact stopping place is left open. It only has to be walkable and to lie between the
    // start at x = 64 and the blocked centre at x = 256.
    EXPECT_FALSE(tiles->IsBlockedAt(end));
    EXPECT_LT(end.x, p.x);
    EXPECT_GT(end.x, from.x);
    const TVec2 open = tiles->TileToPoint(10, 6);
    // Row 10 is free all the way, so the walk must end on the goal's exact coordinates and not on
    // the last step before it.
    const TVec2 reached = tiles->FindWalkableEndPoint(tiles->TileToPoint(10, 1), open);
    EXPECT_EQ(reached.x, open.x);
    EXPECT_EQ(reached.y, open.y);
    EXPECT_EQ(tiles->FindWalkableEndPoint(p, open).x, p.x) << "a blocked start stays";
}

TEST(TileEngineLayers, SpritesJoinTheirLayersInDrawingOrder)
{
    TTileEngine tiles;
    // Counts again on each call, so the checks see the sprites added since the engine was made.
    auto children = [&](int layer) { return tiles.GetLayer(layer)->GetChildren().Size(); };
    // The root holds one sprite for each of the layers 2 to 8. The ground is drawn by the tile
    // display and has no sprite among them, which is why layer 1 answers null.
    ASSERT_EQ(tiles.GetRootSprite()->GetChildren().Size(), 7);
    for (int layer = 2; layer <= 8; ++layer)
        EXPECT_EQ(tiles.GetLayer(layer)->GetLayer(), layer);
    EXPECT_EQ(tiles.GetLayer(1), nullptr);
    EXPECT_EQ(tiles.GetLayer(9), nullptr);
    tiles.AddObjectSprite(TSprite::Create(0));
    // The flag picks between the two shadow layers: true puts the shadow into layer 3, below the
    // overlays in 4, and false into layer 6, above them.
    tiles.AddShadowSprite(TSprite::Create(0), true);
    tiles.AddShadowSprite(TSprite::Create(0), false);
    tiles.AddGroundSprite(TSprite::Create(0));
    tiles.AddTopSprite(TSprite::Create(0));
    tiles.AddOverlaySprite(TSprite::Create(0));
    // A null sprite is ignored, so layer 7 still has a single child below.
    tiles.AddObjectSprite(nullptr);
    EXPECT_EQ(children(7), 1);
    EXPECT_EQ(children(3), 1);
    EXPECT_EQ(children(6), 1);
    EXPECT_EQ(children(5), 1);
    EXPECT_EQ(children(8), 1);
    EXPECT_EQ(children(4), 1);
    EXPECT_EQ(children(2), 0);
    EXPECT_EQ(tiles.GetOverlays().size(), 1u);
    // The switch's index is one less than the layer's number, so 6 hides layer 7, and 0 stands for
    // the ground display.
    tiles.SetLayerVisible(6, false);
    EXPECT_FALSE(tiles.GetLayer(7)->IsVisible());
    tiles.SetLayerVisible(0, false);
    EXPECT_FALSE(tiles.GetTileDisplay().IsEnabled());
    EXPECT_TRUE(tiles.GetLayer(2)->IsVisible()) << "the ground switch leaves the sprite layers";
    // Neither index has a layer behind it: 8 would mean layer 9, which does not exist. The calls
    // only have to return.
    tiles.SetLayerVisible(8, false);
    tiles.SetLayerVisible(-1, false);
}

// ---- the tiles file ----

class TileFileTest : public TWorldTest
{
protected:
    // The engine goes first, then the shared library, so that a type name set by one file cannot
    // give the next test's grid its type.
    void TearDown() override
    {
        m_tiles.reset();
        TTileLibrary::Destroy();
        TWorldTest::TearDown();
    }
    // Reads the whole file; answers the number of calls it took.
    int ReadAll(const std::string& path = "levels/test/tiles.xml", bool drawing = true)
    {
        // Each read gets a new engine, so cell pointers and references taken from the last one are
        // dead after this line. The tile library is not reset here and keeps its name from one
        // read to the next.
        m_tiles = std::make_unique<TTileEngine>(drawing);
        m_tiles->LoadTiles(path.c_str());
        // Starts at 1 because the call that answers true is counted too.
        int calls = 1;
        // The limit stops a reader that never finishes, so the test fails on its count and does
        // not hang.
        while (!m_tiles->ReadTilesXml())
            if (++calls > 100000)
                break;
        return calls;
    }
    std::unique_ptr<TTileEngine> m_tiles;
};

TEST_F(TileFileTest, StagesRunOneCallEachAndOneCallPerImage)
{
    for (int i = 0; i < 3; ++i)
        WriteSolid("terrain/tiles/t" + std::to_string(i) + ".png", 64, 32, 0xFF00FF00u);
    WriteSolid("terrain/pathdebug.png", 64, 32, 0x80FF0000u);
    WriteAsset(
        "levels/test/tiles.xml",
        "<tiles><types><t>grass</t><t>water</t></types>"
        "<files><f>terrain/tiles/t0.png</f><f>terrain/tiles/t1.png</f><f>terrain/tiles/t2.png</f></files>"
        "<tilelib><ddefaulttype>water</ddefaulttype></tilelib>"
        "<width>64</width><height>32</height><dynwidth>32</dynwidth><dynheight>16</dynheight>"
        "<columns>3</columns><rows>4</rows></tiles>");
    WriteAsset("levels/none/readme.txt", "no tiles here");
    StartGame();
    TLogCapture log;
    // Three images take three calls and the other stages ten. The image stage takes one call even
    // without images, hence 1 + 10 for the missing file below.
    EXPECT_EQ(ReadAll(), 3 + 10);
    // Only the last stage answers true. Calls after it answer false again, so a loop has to stop
    // at the first true.
    EXPECT_FALSE(m_tiles->ReadTilesXml()) << "after the last stage";
    EXPECT_EQ(m_tiles->GetRows(), 4);
    EXPECT_EQ(m_tiles->GetColumns(), 3);
    EXPECT_EQ(m_tiles->GetDynamicTileWidth(), 32);
    EXPECT_EQ(TTileEngine::GetProcessHalfWidth(), 32);
    EXPECT_EQ(TTileLibrary::Get()->GetName(), TSharedString("water"));
    // The file has no grid text, so the tiles keep the type they were made with: water, which is
    // index 1 in the list of types.
    EXPECT_EQ(m_tiles->GetTypeAt(2, 2), 1) << "every tile starts as the library's type";
    ASSERT_EQ(m_tiles->GetImageFiles().size(), 3u);
    // Image names are kept without their extension, the same form that the display's GetImage
    // takes.
    EXPECT_EQ(m_tiles->GetImageFiles()[1], TSharedString("terrain/tiles/t1"));
    EXPECT_EQ(m_tiles->GetTileDisplay().GetPages().size(), 1u) << "the path marker joined the atlas";

    // No tiles file: a 0 x 0 grid, nothing logged; the tile library keeps its name.
    EXPECT_EQ(ReadAll("levels/none/tiles.xml"), 1 + 10);
    EXPECT_EQ(m_tiles->GetRows(), 0);
    EXPECT_FALSE(m_tiles->PointToTile(10, 10).IsValid());
    EXPECT_EQ(TTileLibrary::Get()->GetName(), TSharedString("water"));
    // The capture has been running since before the first read, so this covers both files.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(TileFileTest, NumberTextsStoreEveryNumberTheLastOneWithoutASeparatorToo)
{
    // The grid text holds two numbers per column, four per row here, while the layers text holds
    // one per tile. Rows end at a line break or, as in the layers, at a space.
    WriteAsset("levels/test/tiles.xml", "<tiles><types><t>a</t></types><width>64</width><height>32</height>"
                                        "<columns>2</columns><rows>3</rows>"
                                        "<grid>1-2-3-4-\n9-9-9-9-9-9-\n5--7-8</grid>"
                                        "<layers>4-5 6-7-8 9-1</layers></tiles>");
    WriteAsset("levels/end/tiles.xml", "<tiles><types><t>a</t></types><width>64</width><height>32</height>"
                                       "<columns>2</columns><rows>1</rows>"
                                       "<grid>1-2-3-</grid><layers>4-5-6</layers></tiles>");
    StartGame();
    ReadAll();
    ASSERT_EQ(m_tiles->GetRows(), 3);
    // Row 0: entries 1 2 3 4, tile (0, c) at entry 2c.
    EXPECT_EQ(m_tiles->GetTypeAt(0, 0), 1);
    EXPECT_EQ(m_tiles->GetTypeAt(0, 1), 3);
    EXPECT_EQ(m_tiles->GetCornerType(1, 0, 0), 2) << "the top corner of (1, 0) is entry (0, 1)";
    // A row longer than the grid stops at its width.
    EXPECT_EQ(m_tiles->GetTypeAt(1, 1), 9);
    // The last row "5--7-8": two separators store 0; the 8 at the very end has no separator and counts.
    EXPECT_EQ(m_tiles->GetTypeAt(2, 0), 5);
    EXPECT_EQ(m_tiles->GetCornerType(2, 0, 1), 0);
    EXPECT_EQ(m_tiles->GetTypeAt(2, 1), 7);
    EXPECT_EQ(m_tiles->GetCornerType(2, 1, 1), 8);
    // Layers: "4-5" then "6-7-8" (the third number is beyond the row), "9-1" (the 1 at the end counts).
    EXPECT_EQ(m_tiles->GetLayerAt(0, 0), 4);
    EXPECT_EQ(m_tiles->GetLayerAt(0, 1), 5);
    EXPECT_EQ(m_tiles->GetLayerAt(1, 1), 7);
    EXPECT_EQ(m_tiles->GetLayerAt(2, 0), 9);
    EXPECT_EQ(m_tiles->GetLayerAt(2, 1), 1);

    // A text that ends right after a separator stores nothing more, and one beyond the grid is ignored.
    ReadAll("levels/end/tiles.xml");
    ASSERT_EQ(m_tiles->GetRows(), 1);
    // The grid text gives three of the four entries. The missing one keeps -1, no type, which
    // differs from the 0 that an empty field stores.
    EXPECT_EQ(m_tiles->GetCornerType(0, 1, 1), -1) << "the fourth entry was never written";
    EXPECT_EQ(m_tiles->GetLayerAt(0, 1), 5) << "the 6 lies beyond the row";
}

TEST_F(TileFileTest, AFileCutShortIsNamedOnceAndAnOversizedGridIsRefused)
{
    // Four rows claimed; the copy breaks off in the second row of the grid, before the layers.
    const std::string whole = "<tiles><types><t>a</t></types><width>64</width><height>32</height>"
                              "<columns>2</columns><rows>4</rows>"
                              "<grid>1-1-1-1-\n2-2-2-2-\n3-3-3-3-\n4-4-4-4-\n</grid>"
                              "<layers>1-1-\n1-1-\n1-1-\n1-1-\n</layers></tiles>";
    WriteAsset("levels/test/tiles.xml", whole);
    // The cut text has neither the closing tags nor the layers, but its width, height, columns and
    // rows are complete, so the grid still gets its four rows.
    WriteAsset("levels/cut/tiles.xml", whole.substr(0, whole.find("2-2-2")) + "2-2");
    WriteAsset("levels/huge/tiles.xml", "<tiles><width>64</width><height>32</height>"
                                        "<columns>4096</columns><rows>4096</rows></tiles>");
    StartGame();
    TLogCapture log;
    ReadAll();
    EXPECT_EQ(log.Text(), "") << "a whole file reads without a word";
    ReadAll("levels/cut/tiles.xml");
    ASSERT_EQ(m_tiles->GetRows(), 4);
    EXPECT_EQ(m_tiles->GetTypeAt(0, 1), 1) << "what the file holds is read";
    EXPECT_EQ(log.Count("levels/cut/tiles.xml ends before its rows"), 1) << log.Text();
    // Empties the capture so that the next count sees only the messages of the oversized file.
    log.Clear();

    ReadAll("levels/huge/tiles.xml");
    // A file that claims too much gets no grid at all, unlike Resize, which caps a side and goes
    // on.
    EXPECT_EQ(m_tiles->GetRows(), 0);
    EXPECT_EQ(m_tiles->GetColumns(), 0);
    EXPECT_FALSE(m_tiles->PointToTile(100, 100).IsValid());
    EXPECT_EQ(log.Count("levels/huge/tiles.xml claims 4096 x 4096 tiles"), 1) << log.Text();
}

TEST_F(TileFileTest, TexturesGiveImagesInRangeAndTransitionsOnlyAtDifferingCorners)
{
    WriteSolid("terrain/tiles/g.png", 64, 32, 0xFF00AA00u);
    WriteSolid("terrain/tiles/w.png", 64, 32, 0xFF0000AAu);
    WriteSolid("terrain/tiles/gw.png", 64, 32, 0xFF00AAAAu);
    // Types: grass 0, water 1. Tile (1, 0) has its left corner water; tile (1, 1) is all grass.
    WriteAsset(
        "levels/test/tiles.xml",
        "<tiles><types><t>grass</t><t>water</t></types>"
        "<files><f>terrain/tiles/g.png</f><f>terrain/tiles/w.png</f><f>terrain/tiles/gw.png</f></files>"
        "<width>64</width><height>32</height><columns>2</columns><rows>3</rows>"
        "<grid>0-0-0-0-\n1-0-0-0-\n0-0-0-0-</grid>"
        "<textures>0,2-0,2-\n0,2-0,2-\n7,2-1,9</textures></tiles>");
    StartGame();
    ReadAll();
    const TTileCell* a = m_tiles->GetCell(1, 0);
    const TTileCell* b = m_tiles->GetCell(1, 1);
    ASSERT_NE(a->baseImage, nullptr);
    // The water entry (1, 0) is the left corner of tile (1, 0), whose centre is entry 1 of that
    // row. A transition image is set only where a corner's type differs from the centre's.
    EXPECT_NE(a->transitionImage, nullptr) << "the left corner is water";
    EXPECT_EQ(b->transitionImage, nullptr) << "all corners are grass";
    // The indexes from the file are kept even when no image is set, both for an unneeded
    // transition and for a base index beyond the files.
    EXPECT_EQ(b->transitionIndex, 2);
    EXPECT_EQ(m_tiles->GetCell(2, 0)->baseImage, nullptr) << "index 7 is beyond the files";
    EXPECT_EQ(m_tiles->GetCell(2, 0)->baseIndex, 7);
    EXPECT_NE(m_tiles->GetCell(2, 1)->baseImage, nullptr);
    EXPECT_EQ(m_tiles->GetCell(2, 1)->transitionImage, nullptr);
    EXPECT_EQ(m_tiles->GetCell(2, 1)->transitionIndex, 9) << "the last field counts without a separator";

    // The visible range puts base images in their layer's list and transitions one list above.
    m_tiles->SetViewRect(0, 0, 800, 600);
    const auto& lists = m_tiles->GetTileDisplay().GetDrawLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 5u) << "(2, 0) has no image";
    // (0, 0) and (2, 0) touch the water corner too.
    ASSERT_EQ(lists[1].size(), 3u);
    // Entries are placed by the image's top-left corner, half a tile away from the centre. Tile
    // (1, 0) is second in the list because the tiles are added row by row.
    EXPECT_EQ(lists[1][1].position.x, a->centreX - 32);
    EXPECT_EQ(lists[1][1].position.y, a->centreY - 16);

    // A layer number far beyond any level is refused instead of growing the lists without bound.
    m_tiles->SetTypeAt(1, 1, 0, 2000000000);
    m_tiles->RebuildVisibleTiles(0, 3, 0, 2);
    EXPECT_EQ(m_tiles->GetTileDisplay().GetDrawLists().size(), 2u);
    // Tile (1, 1) falls out of the lists altogether, which leaves four of the five base images.
    EXPECT_EQ(m_tiles->GetTileDisplay().GetDrawLists()[0].size(), 4u);
}

// Read without drawing, the file gives the same grid, types, indexes and places, but no image is loaded
// and no atlas built.
TEST_F(TileFileTest, ReadWithoutDrawingTheGridIsTheSameAndNoImageIsLoaded)
{
    WriteSolid("terrain/tiles/g.png", 64, 32, 0xFF00AA00u);
    WriteSolid("terrain/tiles/w.png", 64, 32, 0xFF0000AAu);
    WriteSolid("terrain/pathdebug.png", 64, 32, 0x80FF0000u);
    WriteSolid("terrain/rock.png", 20, 10, 0xFF808080u);
    WriteAsset("levels/test/tiles.xml",
               "<tiles><types><t>grass</t><t>water</t></types>"
               "<files><f>terrain/tiles/g.png</f><f>terrain/tiles/w.png</f></files>"
               "<width>64</width><height>32</height><columns>2</columns><rows>3</rows>"
               "<grid>0-0-0-0-\n1-0-0-0-\n0-0-0-0-</grid><layers>1-2-\n0-0-\n3-0-</layers>"
               "<textures>0,1-0,1-\n0,1-1,0-\n7,1-1,9-</textures>"
               "<overlays><o><file>terrain/rock.png</file><x>40</x><y>30</y></o></overlays>"
               "<dyntiles><d><type>1</type><r>1</r><c>1</c><base>0</base></d></dyntiles></tiles>");
    StartGame();
    ReadAll();
    // Four numbers per tile, taken before the second ReadAll replaces the engine. The loop further
    // down must visit them in the same order for the two lists to compare.
    std::vector<int> drawn;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            for (int value : {m_tiles->GetTypeAt(r, c), m_tiles->GetLayerAt(r, c),
                              m_tiles->GetCell(r, c)->baseIndex, m_tiles->GetCell(r, c)->transitionIndex})
                drawn.push_back(value);
    // Makes sure that the first read did load images and build a page; otherwise the null checks
    // below would prove nothing.
    ASSERT_NE(m_tiles->GetCell(0, 0)->baseImage, nullptr);
    ASSERT_FALSE(m_tiles->GetTileDisplay().GetPages().empty());

    // The image stage still takes one call per file without drawing, so the count is the same as
    // for a drawing read of two files.
    EXPECT_EQ(ReadAll("levels/test/tiles.xml", false), 2 + 10);
    std::vector<int> read;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
        {
            const TTileCell* cell = m_tiles->GetCell(r, c);
            for (int value : {m_tiles->GetTypeAt(r, c), m_tiles->GetLayerAt(r, c), cell->baseIndex,
                              cell->transitionIndex})
                read.push_back(value);
            EXPECT_EQ(cell->baseImage, nullptr);
            EXPECT_EQ(cell->transitionImage, nullptr);
        }
    EXPECT_EQ(read, drawn);
    EXPECT_TRUE(m_tiles->GetTileDisplay().GetPages().empty());
    ASSERT_EQ(m_tiles->GetOverlays().size(), 1u);
    // The overlay's sprite is made and placed as usual and only lacks its texture.
    EXPECT_EQ(m_tiles->GetOverlays()[0]->GetTexture(), nullptr);
    EXPECT_EQ(m_tiles->GetOverlays()[0]->GetDrawParams().transform[2].x, 40.0f);
    // The marker's image is there on disk, yet switching the display on must not load it or start
    // a page.
    m_tiles->ShowPathDebug(true);
    EXPECT_TRUE(m_tiles->GetTileDisplay().GetPages().empty());
}

TEST_F(TileFileTest, OverlaysTakeTheirLayerAndALowShadowWhenOneExists)
{
    WriteBox("terrain/overlays/rock.png", 40, 20, TRect(0, 0, 40, 20));
    // The shadow is found by its name, the overlay's with _shadow added. The bush has no such
    // file, which is why layer 3 gets one child for two overlays.
    WriteBox("terrain/overlays/rock_shadow.png", 40, 20, TRect(10, 5, 30, 20), 0x80000000u);
    WriteBox("terrain/overlays/bush.png", 20, 20, TRect(0, 0, 20, 20));
    WriteAsset("levels/test/tiles.xml",
               "<tiles><width>64</width><height>32</height><columns>4</columns><rows>8</rows><overlays>"
               "<o><file>terrain/overlays/rock.png</file><x>100</x><y>50.5</y></o>"
               "<o><file>terrain/overlays/bush.png</file><x>10</x><y>10</y></o>"
               "</overlays></tiles>");
    StartGame();
    ReadAll();
    ASSERT_EQ(m_tiles->GetOverlays().size(), 2u);
    EXPECT_EQ(m_tiles->GetLayer(4)->GetChildren().Size(), 2);
    EXPECT_EQ(m_tiles->GetOverlays()[0]->GetDrawParams().transform[2].x, 100.0f);
    ASSERT_EQ(m_tiles->GetLayer(3)->GetChildren().Size(), 1);
    TSpritePtr shadow = m_tiles->GetLayer(3)->GetChildren().Front();
    // The sprite's layer number is the whole part of the overlay's y, 50 out of 50.5, while its
    // position below keeps the fraction.
    EXPECT_EQ(shadow->GetLayer(), 50);
    // Anchored at the overlay's top-right corner.
    EXPECT_EQ(shadow->GetDrawParams().transform[2].x, 120.0f);
    EXPECT_EQ(shadow->GetDrawParams().transform[2].y, 40.5f);
    EXPECT_NE(shadow->GetTexture(), nullptr);
}
