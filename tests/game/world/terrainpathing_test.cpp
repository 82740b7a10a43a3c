// Terrain pathing: the rules file, tile and edge rules, tall images, overlay and decoration masks.
#include "world/model/colladatext.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TWorldTest;

// Missing numbers take the value of the last one given, so "10,20" becomes (10, 20, 20, 20), a
// rectangle without height. Spaces around numbers are skipped, and a part that is no number reads
// as 0 without ending the list.
TEST(TextParsers, RectanglesRepeatTheirLastNumber)
{
    struct Case
    {
        const char* text;
        TRect rect;
    } cases[] = {{"10,20,30,40", TRect(10, 20, 30, 40)},
                 {"5", TRect(5, 5, 5, 5)},
                 {"", TRect(0, 0, 0, 0)},
                 {"10,20", TRect(10, 20, 20, 20)},
                 {" 3, 4 ,x,9", TRect(3, 4, 0, 9)}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseRect(c.text), c.rect) << c.text;
}

// Holds one tile engine filled from the test's own level file. A test writes its rules, images and
// tiles first, then calls Load, then applies a pathing object to the engine.
class TerrainPathingTest : public TWorldTest
{
protected:
    void TearDown() override
    {
        // The engine is released while the game that the base fixture tears down still exists.
        m_tiles.reset();
        TWorldTest::TearDown();
    }
    void Load()
    {
        StartGame();
        m_tiles = std::make_unique<TTileEngine>();
        m_tiles->LoadTiles("levels/test/tiles.xml");
        // The tiles file is read in steps; the engine is complete only once this returns true.
        while (!m_tiles->ReadTilesXml())
        {
        }
    }
    // Copies every tile's block count, row by row, so that two moments can be compared exactly.
    std::vector<int32_t> Counts()
    {
        std::vector<int32_t> out;
        for (int r = 0; r < m_tiles->GetRows(); ++r)
            for (int c = 0; c < m_tiles->GetColumns(); ++c)
                out.push_back(m_tiles->GetCell(r, c)->blockCount);
        return out;
    }
    std::unique_ptr<TTileEngine> m_tiles;
};

TEST_F(TerrainPathingTest, RulesFileIsReadByElementName)
{
    // The second rock entry has neither height nor block, so it resets both to their defaults, 1
    // and an empty rectangle, and keeps nothing of the first. An empty height, as for log, also
    // means 1.
    WriteAsset(
        "terrain/pathing.xml",
        "<tiles><blocked><tile>water</tile><edge>cliff</edge><overlay height=\"0.25\" block=\"10,20\">rock"
        "</overlay><overlay>rock</overlay><overlay height=\"\">log</overlay><tree>oak</tree></blocked>"
        "<unblocked><overlay height=\"0.5\">bridge</overlay><tile>sand</tile></unblocked></tiles>");
    StartGame();
    TTerrainPathing pathing;
    EXPECT_EQ(pathing.GetBlockedTiles(), (std::set<TSharedString>{"water"}));
    EXPECT_EQ(pathing.GetBlockedEdges(), (std::set<TSharedString>{"cliff"}));
    // Rock and log make two: the repeated rock counts once and the tree is not taken for an
    // overlay.
    ASSERT_EQ(pathing.GetBlockedOverlays().size(), 2u);
    // A later entry of a name replaces the earlier.
    EXPECT_EQ(pathing.GetBlockedOverlays().at("rock").height, 1.0f);
    EXPECT_EQ(pathing.GetBlockedOverlays().at("rock").block, TRect());
    EXPECT_EQ(pathing.GetBlockedOverlays().at("log").height, 1.0f);
    ASSERT_EQ(pathing.GetUnblockedOverlays().size(), 1u);
    EXPECT_EQ(pathing.GetUnblockedOverlays().at("bridge").height, 0.5f);
}

TEST_F(TerrainPathingTest, NoRulesFileBlocksNothing)
{
    WriteAsset("levels/test/tiles.xml",
               "<tiles><types><t>water</t></types><width>64</width><height>32</height>"
               "<columns>4</columns><rows>4</rows></tiles>");
    // No rules file was written, so the pathing object starts with empty rules and applying it
    // must leave all 16 tiles open.
    Load();
    TTerrainPathing pathing;
    pathing.Apply(*m_tiles);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FALSE(m_tiles->IsTileBlocked(r, c));
}

TEST_F(TerrainPathingTest, TileAndEdgeRulesAndTheRunsBelowTallImages)
{
    WriteAsset("terrain/pathing.xml",
               "<tiles><blocked><tile>rock</tile><edge>water</edge></blocked></tiles>");
    WriteBox("terrain/tiles/wall.png", 64, 100, TRect(0, 0, 64, 100));
    WriteSolid("terrain/tiles/flat.png", 64, 32, 0xFF00FF00u);
    // Types: grass 0, water 1, rock 2. 6 columns (12 entries a row), 16 rows.
    std::string grid, textures;
    for (int r = 0; r < 16; ++r)
    {
        // A grid row has two entries per column, for centres and corners in turn. The centre of
        // tile (r, c) is entry 2c in even rows and 2c + 1 in odd ones, so (2, 4) is entry 8 and
        // (3, 2) is entry 5.
        for (int e = 0; e < 12; ++e)
        {
            int type = 0;
            if (r == 1 && e == 2)
                type = 1; // the right corner of (1, 0): water
            if (r == 3 && e == 5)
                type = 1; // tile (3, 2) is water, its corners stay grass
            if (r == 2 && e == 8)
                type = 2; // tile (2, 4) is rock
            grid += std::to_string(type) + "-";
        }
        grid += "\n";
        // Only the rock tile gets the 100-pixel wall image; the others get the flat one, which
        // reaches over no other tile.
        for (int c = 0; c < 6; ++c)
            textures += (r == 2 && c == 4) ? "0,0-" : "1,1-";
        textures += "\n";
    }
    // Tile (3, 3) is water with water corners: the edge rule does not block it.
    WriteAsset("levels/test/tiles.xml",
               "<tiles><types><t>grass</t><t>water</t><t>rock</t></types>"
               "<files><f>terrain/tiles/wall.png</f><f>terrain/tiles/flat.png</f></files>"
               "<width>64</width><height>32</height><columns>6</columns><rows>16</rows>"
               "<grid>" +
                   grid + "</grid><textures>" + textures + "</textures></tiles>");
    Load();
    TTerrainPathing pathing;
    pathing.Apply(*m_tiles);
    EXPECT_TRUE(m_tiles->IsTileBlocked(1, 0)) << "grass with a water corner";
    EXPECT_FALSE(m_tiles->IsTileBlocked(3, 2))
        << "water whose corners are grass: edge rule only counts others";
    EXPECT_TRUE(m_tiles->IsTileBlocked(1, 1)) << "(1, 1)'s left corner is the same water entry";
    // Rock (2, 4) with an image 100 tall on 32-high tiles: three tiles in each run S, SW, SE.
    EXPECT_TRUE(m_tiles->IsTileBlocked(2, 4));
    // 100 / 32 is a little over 3, so each run is three tiles long. Rows are half a tile apart, so
    // straight south goes two rows at a time: 4, 6, 8, and row 10 stays open.
    for (TTileCoord t : {TTileCoord{4, 4}, TTileCoord{6, 4}, TTileCoord{8, 4}})
        EXPECT_TRUE(m_tiles->IsTileBlocked(t.row, t.column)) << t.row << "," << t.column;
    EXPECT_FALSE(m_tiles->IsTileBlocked(10, 4));
    // The side runs step one row down to the left or right neighbour, then go straight south from
    // there: rows 3, 5 and 7 in columns 3 and 4.
    for (TTileCoord t : {TTileCoord{3, 3}, TTileCoord{5, 3}, TTileCoord{7, 3}, TTileCoord{3, 4},
                         TTileCoord{5, 4}, TTileCoord{7, 4}})
        EXPECT_TRUE(m_tiles->IsTileBlocked(t.row, t.column)) << t.row << "," << t.column;
    EXPECT_FALSE(m_tiles->IsTileBlocked(9, 3));
    EXPECT_FALSE(m_tiles->IsTileBlocked(9, 4));
    EXPECT_FALSE(m_tiles->IsTileBlocked(0, 5));
}

TEST_F(TerrainPathingTest, OverlayMasksCountPixelsAndUnblockedOnesFree)
{
    WriteAsset(
        "terrain/pathing.xml",
        "<tiles><blocked><overlay height=\"0.25\">rock</overlay><overlay block=\"0,0,64,32\">gate</overlay>"
        "<overlay block=\"10,20\">post</overlay></blocked><unblocked><overlay>bridge</overlay></unblocked>"
        "</tiles>");
    // rock: 64 x 100, opaque everywhere; with 0.25 only rows 75..99 count.
    WriteBox("terrain/overlays/rock.png", 64, 100, TRect(0, 0, 64, 100));
    // Gate and post have no opaque pixels, so whatever they block can come only from their block
    // rectangles.
    WriteBox("terrain/overlays/gate.png", 64, 32, TRect());
    WriteBox("terrain/overlays/post.png", 64, 32, TRect());
    WriteBox("terrain/overlays/bridge.png", 64, 32, TRect(0, 0, 64, 32));
    // Two rocks share the first rock's mask; the bridge lies over the second.
    WriteAsset("levels/test/tiles.xml",
               "<tiles><width>64</width><height>32</height><columns>20</columns><rows>60</rows><overlays>"
               "<o><file>terrain/overlays/rock.png</file><x>232</x><y>150</y></o>"
               "<o><file>terrain/overlays/rock.png</file><x>532</x><y>150</y></o>"
               "<o><file>terrain/overlays/bridge.png</file><x>532</x><y>216</y></o>"
               "<o><file>terrain/overlays/gate.png</file><x>832</x><y>316</y></o>"
               "<o><file>terrain/overlays/post.png</file><x>832</x><y>416</y></o>"
               "</overlays></tiles>");
    Load();
    TTerrainPathing pathing;
    pathing.Apply(*m_tiles);
    // The first rock's top-left is (200, 100): only y 175..199 count.
    EXPECT_FALSE(m_tiles->IsBlockedAt(TVec2(232, 120)));
    EXPECT_TRUE(m_tiles->IsBlockedAt(TVec2(232, 190)));
    // The bridge begins right under this rock and can lower the count of tiles they share, so one
    // blocked point of the two is enough.
    EXPECT_TRUE(m_tiles->IsBlockedAt(TVec2(532, 180)) || m_tiles->IsBlockedAt(TVec2(532, 190)));
    // The bridge (500..564, 200..232) drives counts below 0 where the rock did not reach.
    const TTileCoord underBridge = m_tiles->PointToTile(532, 216);
    EXPECT_LT(m_tiles->GetCell(underBridge.row, underBridge.column)->blockCount, 0);
    // The tile's own flag is set by hand to show that the count decides over it once it is
    // negative.
    m_tiles->GetCell(underBridge.row, underBridge.column)->blocked = true;
    EXPECT_FALSE(m_tiles->IsTileBlocked(underBridge.row, underBridge.column)) << "a negative count frees";
    // A block rectangle counts whole, without opaque pixels; "10,20" reads (10, 20, 20, 20) and counts
    // nothing.
    EXPECT_TRUE(m_tiles->IsBlockedAt(TVec2(832, 316)));
    EXPECT_FALSE(m_tiles->IsBlockedAt(TVec2(832, 416)));
}

TEST_F(TerrainPathingTest, DecorationSpritesAddAndRemoveTheirCounts)
{
    WriteAsset(
        "terrain/pathing.xml",
        "<tiles><blocked><overlay>fence</overlay></blocked><unblocked><overlay>plank</overlay></unblocked>"
        "</tiles>");
    WriteBox("fx/deco/fence.png", 64, 32, TRect(0, 16, 64, 32));
    WriteBox("fx/deco/plank.png", 64, 32, TRect(0, 0, 64, 32));
    WriteAsset("levels/test/tiles.xml",
               "<tiles><width>64</width><height>32</height><columns>10</columns><rows>20</rows></tiles>");
    Load();
    TTerrainPathing pathing;
    // Taken before any sprite is added, to prove at the end that adding and removing cancel out.
    const std::vector<int32_t> before = Counts();
    TSpritePtr fence = TSprite::Create(0, GetTexture("fx/deco/fence.png"));
    // The sprites are placed before they are added, because the position decides which tiles their
    // pixels count for.
    fence->GetDrawParams().transform[2] = TVec3(200, 100, 1);
    TSpritePtr plank = TSprite::Create(0, GetTexture("fx/deco/plank.png"));
    plank->GetDrawParams().transform[2] = TVec3(200, 100, 1);
    pathing.AddSprite("fx/deco/fence", fence, *m_tiles);
    EXPECT_TRUE(m_tiles->IsBlockedAt(TVec2(200, 110)));
    EXPECT_FALSE(m_tiles->IsBlockedAt(TVec2(200, 70))) << "the clear top half counts nowhere";
    // The plank is opaque all over and the fence only in its lower half, so the plank takes away
    // more than the fence added.
    pathing.AddSprite("fx/deco/plank", plank, *m_tiles);
    EXPECT_FALSE(m_tiles->IsBlockedAt(TVec2(200, 110))) << "the plank's counts outweigh the fence's";
    // A name without a rule and a missing sprite are both ignored; the final comparison would show
    // any count they left.
    pathing.AddSprite("fx/deco/unknown", plank, *m_tiles);
    pathing.AddSprite("fence", nullptr, *m_tiles);
    // The plank was added with its folder and is removed without it: rules go by the last part of
    // the name, so both calls find the same one.
    pathing.RemoveSprite("plank", plank, *m_tiles);
    EXPECT_TRUE(m_tiles->IsBlockedAt(TVec2(200, 110)));
    pathing.RemoveSprite("fx/deco/fence", fence, *m_tiles);
    // Comparing all counts, not just the blocked state, also catches a leftover too small to
    // change whether a tile is blocked.
    EXPECT_EQ(Counts(), before);
}
