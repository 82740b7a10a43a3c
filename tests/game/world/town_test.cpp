// Tests of the town: buildings' sprites, footprints, shadows, hits and approach points, and the portals.
#include "groundobjectstestsupport.h"
#include "support/testfolders.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "economy/shop.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "support/workbook.h"
#include "world/portal.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TS50;
using worldtest::TGroundObjectsTest;

namespace
{
// Fixture for the town tests. A test writes its layout with SetLayout, loads the level with Open
// and then looks buildings up through Town(), which goes through the world singleton and so is of
// use only after Open.
class TownTest : public TGroundObjectsTest
{
protected:
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        // Only shop_general gets a row here, so a layout that names another shop type, such as
        // bakery, exercises the unknown-shop path.
        WriteAsset("levels/test/shops.xml",
                   testsupport::WorkbookXml({{"shop_general", {{"texture", "shop_general"}}}}));
    }
    TTown* Town() { return TWorld::Get()->GetTown(); }
    // The sprite of the tile engine's layer whose translation is at the point.
    static TSpritePtr SpriteAt(TDelayedSortSprite* layer, float x, float y)
    {
        // Exact float comparison works because the tests place things at whole pixels. The first
        // match in child order wins, and null means no sprite stands there, so callers assert
        // before they use the result.
        for (const TSpritePtr& sprite : Children(layer))
            if (sprite->GetDrawParams().transform[2].x == x && sprite->GetDrawParams().transform[2].y == y)
                return sprite;
        return nullptr;
    }
};
} // namespace

TEST_F(TownTest, ABuildingStandsOnItsFootBlocksItsLowerHalfAndCastsItsShadow)
{
    // The first argument holds settings per type, here the sortoffset; the second places the
    // buildings on the level. Only the first of the three entries is expected to become a
    // building.
    SetLayout("<buildings><shop_general sortoffset=\"40\"/></buildings>",
              "<buildings><shop type=\"shop_general\" x=\"400\" y=\"300\"/><shop type=\"bakery\" x=\"900\" "
              "y=\"300\"/><fountain x=\"1\" y=\"1\"/></buildings>");
    TWorld* world = Open();
    ASSERT_EQ(Town()->GetBuildings().size(), 1u) << "the unknown shop and the fountain are skipped";
    TShop* shop = Town()->FindShop("shop_general");
    ASSERT_NE(shop, nullptr);
    const TSpritePtr sprite = shop->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // The position is the middle of the picture's bottom edge: a 200 × 150 picture at (400, 300)
    // spans x 400 - 100 to 400 + 100 and y 300 - 150 to 300.
    EXPECT_EQ(sprite->GetRect(TDrawParams(), 0), TRect(300, 150, 500, 300)) << "centred at (400, 225)";
    // The sort layer is the foot's y plus the offset: 300 + 40.
    EXPECT_EQ(sprite->GetLayer(), 340) << "the set-up's sortoffset";
    TTileEngine* tiles = world->GetTileEngine();
    // The lower half of the picture covers y 225 to 300. The two blocked points lie inside it,
    // (330, 260) near its left edge, while y 190 is above it and y 340 is below the foot.
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(400, 290)));
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(330, 260)));
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(400, 190))) << "the upper half stays open";
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(400, 340)));
    // The skipped bakery was placed here, so a rejected entry must leave no footprint behind.
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(900, 290)));
    // With the 200 × 150 picture the shadow's point is (400 + 100, 300 - 150), the picture's
    // top-right corner.
    const TSpritePtr shadow = SpriteAt(tiles->GetLayer(6), 500.0f, 150.0f);
    ASSERT_NE(shadow, nullptr) << "the shadow stands at (x + w / 2, y - h)";
    EXPECT_EQ(shadow->GetLayer(), 300) << "the shadow ignores the sortoffset";

    // A shop has a rollover, so its hit takes the click at once and shows it.
    EXPECT_EQ(shop->HitTest(TPoint(400, 200)), 5);
    EXPECT_EQ(shop->HitTest(TPoint(600, 200)), 0);
    EXPECT_EQ(shop->GetCursorMode(false), 5);
    EXPECT_EQ(shop->GetCursorMode(true), 0);
    TRolloverInfo info;
    shop->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("General store"));
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.placement, 4);
    // The bubble hangs on the picture's centre: y is halfway between 150 and 300.
    EXPECT_EQ(info.anchor, TVec2(400, 225));
}

TEST_F(TownTest, TheApproachPointIsTheFirstFreeTileFromThePictureTowardThePlayer)
{
    // The 200 × 150 picture now spans x 900 to 1100 and y 450 to 600, which the bounds below are
    // measured against.
    SetLayout("", "<buildings><shop type=\"shop_general\" x=\"1000\" y=\"600\"/></buildings>");
    TWorld* world = Open();
    TShop* shop = Town()->FindShop("shop_general");
    ASSERT_NE(shop, nullptr);
    TTileEngine* tiles = world->GetTileEngine();
    // Far to the left and above the picture: clamped to its top-left corner, then out to the left.
    world->GetPlayer()->SetPosition(TVec2(200, 100));
    TVec2 out;
    // Both calls in this test pass the same second argument; what changes between them is the
    // player's position. From (200, 100) the clamp gives (900, 450), and the result may lie up to
    // 50 pixels above that corner.
    shop->GetApproachPoint(out, TVec2(1000, 500));
    EXPECT_LT(out.x, 900.0f);
    EXPECT_GE(out.y, 400.0f);
    EXPECT_FALSE(tiles->IsBlockedAt(out));
    // To the left at the picture's height: straight out to the left.
    world->GetPlayer()->SetPosition(TVec2(300, 560));
    // The player's y of 560 lies within 450 to 600, so the clamp changes only x and the search
    // starts at (900, 560). The bounds ask for a tile less than 80 pixels from the edge and within
    // 16 pixels of the player's height, without pinning the exact one.
    shop->GetApproachPoint(out, TVec2(1000, 500));
    EXPECT_LT(out.x, 900.0f);
    EXPECT_GT(out.x, 820.0f);
    EXPECT_NEAR(out.y, 560.0f, 16.0f);
    EXPECT_FALSE(tiles->IsBlockedAt(out));
}

TEST_F(TownTest, AMissingPictureBlocksNothingAndIsNeverHit)
{
    // The portal is still created and listed without a picture, so each query below has to cope
    // with a null sprite.
    SetLayout("", "<buildings><portal type=\"portal_cave_off\" x=\"400\" y=\"300\"/></buildings>");
    TWorld* world = Open();
    ASSERT_EQ(Town()->GetPortals().size(), 1u);
    TPortal* portal = Town()->GetPortals()[0];
    EXPECT_EQ(portal->GetSprite(), nullptr);
    EXPECT_EQ(portal->HitTest(TPoint(400, 290)), 0);
    // Filled with non-zero values first, so that a GetScreenRect that returned without writing
    // would fail the comparison.
    TRect rect(1, 2, 3, 4);
    portal->GetScreenRect(rect);
    EXPECT_EQ(rect, TRect(0, 0, 0, 0)) << "the hit grid never reads a stale rectangle";
    EXPECT_FALSE(world->GetTileEngine()->IsBlockedAt(TVec2(400, 290)));
    TVec2 out;
    // Even with no picture to start from, the caller must get a tile the player can stand on.
    portal->GetApproachPoint(out, TVec2());
    EXPECT_FALSE(world->GetTileEngine()->IsBlockedAt(out));
}

TEST(PortalZoneTest, TheZoneIsTheTypeBetweenItsFirstTwoUnderscores)
{
    // The edge cases: with one underscore the zone runs to the end of the type, with none it is
    // the whole type, and two underscores in a row enclose an empty zone. Text after the second
    // underscore is ignored, so "a_b_c_d" gives "b".
    const std::pair<const char*, const char*> cases[] = {{"portal_tropics_off", "tropics"},
                                                         {"portal_grass", "grass"},
                                                         {"cave", "cave"},
                                                         {"a_b_c_d", "b"},
                                                         {"portal__off", ""},
                                                         {"", ""}};
    for (const auto& [type, zone] : cases)
        EXPECT_EQ(TPortal::ZoneOfType(type), TSharedString(zone)) << type;
}

TEST_F(TownTest, EnablingAPortalOpensBothWaysAndShowsItsOnPicture)
{
    SetLayout("", "<buildings><portal type=\"portal_tropics_off\" x=\"400\" y=\"300\"/></buildings>");
    Open();
    TPortal* portal = Town()->FindPortal("tropics");
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(Town()->IsPortalEnabled("tropics"));
    EXPECT_EQ(portal->HitTest(TPoint(400, 260)), 1) << "no rollover: it takes the click without a bubble";
    Town()->EnablePortal("tropics");
    EXPECT_TRUE(Town()->IsPortalEnabled("tropics"));
    // The level under test is called "test". One key is stored for each direction, so the portal
    // on the far side is open as well when the player gets there.
    EXPECT_EQ(Pref("portal_test_tropics"), 1);
    EXPECT_EQ(Pref("portal_tropics_test"), 1);
    // Searches for a part of the name, so the test does not depend on what surrounds it, such as a
    // folder or an extension.
    EXPECT_NE(
        std::string(portal->GetSprite()->GetTexture()->GetName().CStr()).find("buildings/portal_tropics_on"),
        std::string::npos);
    // The next visit finds the way open.
    Open();
    // Asked through Town() again, not through the portal pointer, which belongs to the first
    // visit.
    EXPECT_TRUE(Town()->IsPortalEnabled("tropics"));
    // No cave portal stands on this level and none was enabled, so opening one zone must not open
    // another.
    EXPECT_FALSE(Town()->IsPortalEnabled("cave"));
}

TEST_F(TownTest, ArrivingAtAnOpenPortalAsksWhetherToTravelAndOnlyYesLeaves)
{
    SetLayout("", "<buildings><portal type=\"portal_tropics_off\" x=\"400\" y=\"300\"/></buildings>");
    TWorld* world = Open();
    TPortal* portal = Town()->FindPortal("tropics");
    ASSERT_NE(portal, nullptr);
    // The Lua stubs record their arguments in globals instead of showing a dialog or changing
    // level. DisplayDialog returns gAnswer, so the test switches from no to yes by setting that
    // one variable.
    ASSERT_TRUE(Lua(
        "gAnswer = 'no'; gAsked = 0; gLevelSet = nil\n"
        "function DisplayDialog(t) gAsked = gAsked + 1; gScript = t[1]; gBody = t.body; return gAnswer end\n"
        "function SetCurrentLevel(l) gLevelSet = l end\n"
        "function PopModal(n) gPopped = n end\nfunction DoModal(n) gModal = n end"));
    // A click walks the player there and tells the tutorial.
    portal->OnClick(TPoint(400, 260));
    EXPECT_EQ(world->GetTutorialManager()->GetPendingEvent(), TSharedString("portalclick"));
    EXPECT_TRUE(world->GetClickMarker().HasPlayerTargetFor(portal));
    // The player takes the target and arrives.
    world->GetClickMarker().NextPlayerTarget();
    // Taking the target has already removed it from the click marker, and arriving at a closed
    // portal must not put it back or ask anything.
    portal->OnArrive();
    EXPECT_FALSE(world->GetClickMarker().HasPlayerTargetFor(portal));
    EXPECT_EQ(Global("gAsked"), "0") << "a closed portal does nothing";

    portal->Enable();
    portal->OnArrive();
    EXPECT_EQ(Global("gAsked"), "1") << Log();
    EXPECT_EQ(Global("gScript"), "scripts/yesno.lua");
    // An apostrophe would end a single-quoted Lua string early, so the whole sentence arriving
    // shows that the text was passed on intact.
    EXPECT_EQ(Global("gBody"), "#Let's sail to the beach?") << "the apostrophe stays inside the text";
    EXPECT_EQ(Global("gLevelSet"), "nil") << "no keeps the player here";
    ASSERT_TRUE(Lua("gAnswer = 'yes'"));
    portal->OnArrive();
    EXPECT_EQ(Global("gLevelSet"), "tropics");
    // The level being left is remembered as the last level, while gLevelSet holds the destination.
    EXPECT_EQ(Global("gLastLevel"), TUserSettings::Get()->GetCurrentLevel().CStr());
    EXPECT_EQ(Global("gPopped"), "thegame");
    EXPECT_EQ(Global("gModal"), "scripts/loading.lua");
}

TEST_F(TownTest, AStableWithoutATruePenHasTheRectangleFootprint)
{
    WriteSolid("buildings/stable.png", 100, 100, 0xFF885533u);
    // The pen's picture is clear in its left half: only the right half blocks.
    WriteBox("buildings/stable_pen.png", 200, 100, TRect(100, 0, 200, 100));
    // Only the value "true" gives a stable its pen; "yes" leaves the first one with the plain
    // footprint, which blocks the lower half (y 250 to 300) of its 100 × 100 picture.
    SetLayout("", "<buildings><stable x=\"400\" y=\"300\" pen=\"yes\"/><stable x=\"1000\" y=\"300\" "
                  "pen=\"true\"/></buildings>");
    TWorld* world = Open();
    ASSERT_EQ(Town()->GetStableBuildings().size(), 2u);
    TTileEngine* tiles = world->GetTileEngine();
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(400, 290)));
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(400, 230)));
    // The pen's footprint follows the picture's opaque pixels, x 1000 to 1100 here, and reaches
    // into the upper half, where a plain footprint would be open. The point at x 940 is low enough
    // to block but falls in the clear half.
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(1050, 230))) << "the pen blocks its whole opaque part";
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(940, 290)));
}

// The sample buildings as the art tool draws them, in one frame: each casts its shadow on the ground across
// its foot, and the shadow never shows through the building's own picture (its roof above all).
TEST_F(TownTest, TheSampleBuildingsCastTheirShadowsAtTheirFeetUnderTheirPictures)
{
    // This test uses the real art, copied over any file of the same name before Open loads the
    // level.
    const std::filesystem::path art =
        std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "buildings";
    for (const char* name : {"shop_general", "stable", "portal_tropics_off"})
        for (const std::string suffix : {"", "_shadow"})
            std::filesystem::copy(art / (name + suffix + ".png"),
                                  Path("assets/buildings/" + (name + suffix) + ".png"),
                                  std::filesystem::copy_options::overwrite_existing);
    SetLayout("", "<buildings><shop type=\"shop_general\" x=\"160\" y=\"300\"/><stable x=\"440\" y=\"300\"/>"
                  "<portal type=\"portal_tropics_off\" x=\"680\" y=\"300\"/></buildings>");
    TWorld* world = Open();
    ASSERT_EQ(Town()->GetBuildings().size(), 3u);
    world->CenterViewOn(TVec2(400, 300));
    // Read after the view is centred, because every conversion from world to frame pixels below
    // subtracts it.
    const TVec2 scroll = world->GetScrollPosition();
    TTileEngine* tiles = world->GetTileEngine();
    // The ground display and the layers by their sprite layer; 6 is the shadows, 7 the objects.
    const auto frame = [&](bool ground, bool shadows, bool objects)
    {
        // Index 0 is the ground display. A sprite layer's index is one less than its number, so
        // the shadows are at 5 and the objects at 6; the remaining layers are switched together
        // with the ground.
        tiles->SetLayerVisible(0, ground);
        for (int32_t layer = TTileEngine::kFirstLayer;
             layer < TTileEngine::kFirstLayer + TTileEngine::kLayerCount; ++layer)
            tiles->SetLayerVisible(layer - 1, layer == 6 ? shadows : layer == 7 ? objects : ground);
        TDrawParams view;
        world->GetViewDrawParams(view);
        // The frame is cleared to full transparency, so in a frame without ground a pixel's alpha
        // tells whether a picture covers it.
        return DrawTiles(*tiles, view, 800, 600, TColor(0, 0, 0, 0));
    };
    // The first two frames differ only in the shadow layer, so a pixel that differs between them
    // is one where a shadow is visible. The third holds the objects alone and serves as a mask of
    // the pictures.
    const std::vector<uint32_t> all = frame(true, true, true);
    const std::vector<uint32_t> unshaded = frame(true, false, true);
    const std::vector<uint32_t> pictures = frame(false, false, true);
    // The sizes are asserted first because the loops below index all three frames with the same
    // offset.
    ASSERT_EQ(all.size(), 800u * 600u);
    ASSERT_EQ(unshaded.size(), all.size());
    ASSERT_EQ(pictures.size(), all.size());
    for (const auto& building : Town()->GetBuildings())
    {
        const TRect picture = building->GetSprite()->GetRect(TDrawParams(), 0);
        SCOPED_TRACE(picture.left);
        const int foot = int(building->GetPosition().y - scroll.y);
        int onGround = 0, inFront = 0, overPicture = 0, high = 0;
        // Scans from 40 pixels above the picture to 60 below its foot, and from 40 left of it to
        // its right edge. Clamping to the 800 × 600 frame keeps the index in range for a building
        // near the border.
        for (int y = std::max(0, picture.top - int(scroll.y) - 40); y < std::min(600, foot + 60); ++y)
            for (int x = std::max(0, picture.left - int(scroll.x) - 40);
                 x < std::min(800, picture.right - int(scroll.x)); ++x)
            {
                const size_t at = size_t(y) * 800 + size_t(x);
                if (all[at] == unshaded[at])
                    continue;
                ++onGround;
                inFront += y >= foot;
                // The top byte is alpha. Only fully opaque pixels count, so a shadow may still
                // show through the picture's soft edges.
                overPicture += (pictures[at] >> 24) == 0xFF;
                // High means more than a quarter of the picture's height above the foot; for a
                // picture 200 pixels tall, over 50 rows up.
                high += y < foot - picture.Height() / 4;
            }
        // The minimum counts matter as much as the zeros: with no shadow drawn at all, the last
        // two checks would pass.
        EXPECT_GT(onGround, 100);
        EXPECT_GT(inFront, 50) << "on the ground before the foot";
        EXPECT_EQ(overPicture, 0) << "drawn under the picture where it is opaque";
        EXPECT_EQ(high, 0) << "nowhere near the roof";
    }
}
