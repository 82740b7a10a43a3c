// Dynamic tiles: reading them from the tiles file, their own geometry, and the borders of active plots.
#include "world/dynamictile.h"
#include "world/tileengine.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TWorldTest;

class DynamicTileTest : public TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteSolid("terrain/tiles/grass.png", 64, 32, 0xFF00A000u);
        WriteSolid("terrain/farm/earth.png", 32, 16, 0xFF604020u);
        std::string files = "<f>terrain/tiles/grass.png</f><f>terrain/farm/earth.png</f>";
        std::string edges;
        for (int i = 1; i <= 15; ++i)
        {
            WriteSolid("terrain/farm/edge" + std::to_string(i) + ".png", 32, 16, 0xFF000000u | uint32_t(i));
            files += "<f>terrain/farm/edge" + std::to_string(i) + ".png</f>";
            edges += (i > 1 ? "-" : "") + std::to_string(i + 1);
        }
        // A 5 x 5 block of plots on the dynamic grid (32 x 16), rows 4..8, columns 2..6.
        std::string dyntiles;
        for (int r = 4; r <= 8; ++r)
            for (int c = 2; c <= 6; ++c)
                dyntiles += "<d><type>1</type><r>" + std::to_string(r) + "</r><c>" + std::to_string(c) +
                            "</c><base>1</base><edges>" + edges + "</edges></d>";
        // One plot with an unknown type, and a duplicate of (4, 2).
        dyntiles += "<d><type>9</type><r>0</r><c>0</c><base>1</base></d>";
        dyntiles += "<d><type>1</type><r>4</r><c>2</c><base>1</base><edges>" + edges + "</edges></d>";
        WriteAsset("levels/test/tiles.xml",
                   "<tiles><types><t>grass</t><t>farm</t></types><files>" + files +
                       "</files><width>64</width><height>32</height><dynwidth>32</dynwidth>"
                       "<dynheight>16</dynheight><columns>20</columns><rows>40</rows>"
                       "<dyntiles>" +
                       dyntiles + "</dyntiles></tiles>");
        StartGame();
        m_tiles = std::make_unique<TTileEngine>();
        m_tiles->LoadTiles("levels/test/tiles.xml");
        while (!m_tiles->ReadTilesXml())
        {
        }
    }
    void TearDown() override
    {
        m_tiles.reset();
        TWorldTest::TearDown();
    }
    TDynamicTile* Tile(int r, int c)
    {
        auto found = m_tiles->GetDynamicTiles().find(std::to_string(r) + "," + std::to_string(c));
        return found == m_tiles->GetDynamicTiles().end() ? nullptr : found->second.get();
    }
    // The border children of a tile: (texture name, offset).
    std::vector<std::pair<std::string, TVec2>> Borders(TDynamicTile* tile)
    {
        std::vector<std::pair<std::string, TVec2>> out;
        TVtList<TSpritePtr>::Iterator it, end;
        tile->GetChildren().Begin(it.Out());
        tile->GetChildren().End(end.Out());
        for (; it != end; ++it)
            if (*it != tile->GetTileSprite())
                out.push_back(
                    {(*it)->GetTexture() ? (*it)->GetTexture()->GetName().CStr() : "",
                     TVec2((*it)->GetDrawParams().transform[2].x, (*it)->GetDrawParams().transform[2].y)});
        return out;
    }
    std::unique_ptr<TTileEngine> m_tiles;
};

TEST_F(DynamicTileTest, TilesAreReadOnTheirOwnGridAndAddedToTheLowestLayer)
{
    EXPECT_EQ(m_tiles->GetDynamicTiles().size(), 25u)
        << "the unknown type is skipped, the duplicate replaces";
    EXPECT_EQ(m_tiles->GetLayer(2)->GetChildren().Size(), 26) << "both copies of (4, 2) stay children";
    TDynamicTile* tile = Tile(5, 3);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetTypeName(), TSharedString("farm"));
    EXPECT_EQ(tile->GetEdgeImages().size(), 15u);
    EXPECT_EQ(tile->GetTextureHeight(), 16);
    // Centre on the 32 x 16 grid: (3 x 32 + 16, 5 x 8).
    EXPECT_EQ(tile->GetDrawParams().transform[2].x, 112.0f);
    EXPECT_EQ(tile->GetDrawParams().transform[2].y, 40.0f);
    EXPECT_FALSE(tile->IsActive());
    EXPECT_EQ(tile->GetChildren().Size(), 0);

    // Finding a tile uses the dynamic geometry and gives the main one back.
    EXPECT_EQ(m_tiles->GetDynamicTileAt(TVec2(112, 40)).get(), tile);
    EXPECT_EQ(m_tiles->GetDynamicTileAt(TVec2(-1, 40)), nullptr);
    EXPECT_EQ(m_tiles->GetDynamicTileAt(TVec2(600, 300)), nullptr);
    EXPECT_EQ(m_tiles->GetTileWidth(), 64);
    EXPECT_EQ(m_tiles->PointToTile(32, 16), (TTileCoord{1, 0}));
    EXPECT_EQ(TTileEngine::GetProcessHalfWidth(), 32);
}

TEST_F(DynamicTileTest, ActivePlotsOwnTheBordersAroundThem)
{
    TDynamicTile* alone = Tile(6, 4);
    alone->Activate();
    EXPECT_TRUE(alone->IsActive());
    EXPECT_EQ(alone->GetChildren().Size(), 1) << "the base picture";
    m_tiles->RefreshDynamicTileEdges();
    // Its eight neighbours are border places, each owned by the one active plot.
    const auto borders = Borders(alone);
    ASSERT_EQ(borders.size(), 8u);
    // The place two rows above sees it in direction 4 (south): pattern 8, image 7 ("edge8"), drawn at
    // (0, -H) from the tile.
    bool north = false;
    for (const auto& [name, offset] : borders)
        if (offset.x == 0 && offset.y == -16)
        {
            north = true;
            EXPECT_NE(name.find("edge8"), std::string::npos) << name;
        }
    EXPECT_TRUE(north);
    EXPECT_EQ(m_tiles->GetTileWidth(), 64) << "main geometry restored";

    // A place between active plots on its west and east: pattern 4 + 2 = 6, owned by the east one (2 before
    // 6), drawn at (-W, 0) of the dynamic grid from it.
    alone->Deactivate();
    Tile(6, 3)->Activate();
    Tile(6, 5)->Activate();
    m_tiles->RefreshDynamicTileEdges();
    bool between = false;
    for (const auto& [name, offset] : Borders(Tile(6, 5)))
        if (offset.x == -32 && offset.y == 0)
        {
            between = true;
            EXPECT_NE(name.find("edge6"), std::string::npos) << name;
        }
    EXPECT_TRUE(between);
    for (const auto& [name, offset] : Borders(Tile(6, 3)))
        EXPECT_FALSE(offset.x == 32 && offset.y == 0) << "the west plot does not draw it";

    // Deactivating every plot and refreshing removes every border.
    Tile(6, 3)->Deactivate();
    Tile(6, 5)->Deactivate();
    m_tiles->RefreshDynamicTileEdges();
    for (const auto& [key, tile] : m_tiles->GetDynamicTiles())
        EXPECT_EQ(tile->GetChildren().Size(), 0) << key;
}

TEST(DynamicTile, EdgesOutsideTheListAndTilesWithoutBase)
{
    auto tile = TDynamicTile::Create("farm");
    EXPECT_EQ(tile->GetTextureHeight(), 0);
    EXPECT_EQ(tile->GetTileSprite(), nullptr);
    tile->Activate();
    EXPECT_EQ(tile->GetChildren().Size(), 0) << "no base: activating shows nothing";
    tile->SetEdgeImages({"a", "b"});
    tile->AddEdge(2, TVec2());
    tile->AddEdge(-1, TVec2());
    EXPECT_EQ(tile->GetChildren().Size(), 0);
    tile->AddEdge(1, TVec2(3, 4));
    EXPECT_EQ(tile->GetChildren().Size(), 1);
    tile->ClearEdges();
    EXPECT_EQ(tile->GetChildren().Size(), 0);
}

TEST(DynamicTile, AZeroDynamicSizeHasNoTiles)
{
    TTileEngine tiles;
    tiles.SetTileSize(64, 32);
    tiles.SetDynamicTileSize(0, 0);
    tiles.Resize(10, 10);
    EXPECT_EQ(tiles.GetDynamicTileAt(TVec2(10, 10)), nullptr);
    tiles.RefreshDynamicTileEdges();
    EXPECT_EQ(tiles.GetTileWidth(), 64);
}
