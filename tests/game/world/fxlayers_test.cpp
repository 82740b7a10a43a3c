// The effects manager in a loaded level: effects, animations and decorations go to the world's layers by
// their kind, centred effects follow the view, and decoration overlays mark and free their tiles.
#include "common/levellink.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/tileengine.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TWorldTest;

// Loads a small level from assets it writes itself, then checks which tile engine layer the
// effects manager hangs each sprite on and how overlays change the block counts of the tiles.
// SetUp writes the assets, starts the game and steps the world's loading to its end before it
// takes m_tiles and m_fx. Both pointers are borrowed from the world, so they are of no use once
// TearDown has destroyed it.
class FxLayersTest : public TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteAsset("fx/a.lua", "function Update() end");
        // The entries are the overlay pictures' names without folder or extension: a fence raises
        // the block counts of its tiles, a plank lowers them.
        WriteAsset("terrain/pathing.xml", "<tiles><blocked><overlay>fence</overlay></"
                                          "blocked><unblocked><overlay>plank</overlay></unblocked>"
                                          "</tiles>");
        WriteBox("terrain/overlays/fence.png", 64, 32, TRect(0, 0, 64, 32));
        // The shadow is a picture of its own beside the fence, and the plank has none.
        WriteBox("terrain/overlays/fence_shadow.png", 32, 16, TRect(0, 0, 32, 16), 0x80000000u);
        WriteBox("terrain/overlays/plank.png", 64, 32, TRect(0, 0, 64, 32));
        WriteAsset("levels/testlevel/tiles.xml",
                   "<tiles><width>64</width><height>32</height><columns>20</columns><rows>80</rows></tiles>");
        StartGame();
        TWorld::Create("testlevel", "");
        int units = 0;
        // Load does a part of the work per call and returns true when finished. The cap ends the
        // loop if loading never completes.
        for (int calls = 0; calls < 1000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
        m_tiles = TWorld::Get()->GetTileEngine();
        m_fx = TWorld::Get()->GetFXManager();
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TWorldTest::TearDown();
    }
    TParticleSpec Spec(const char* name, int layer)
    {
        TParticleSpec request;
        request.file = "fx/a.lua";
        request.name = name;
        request.layer = layer;
        request.x = 300;
        request.y = 200;
        return request;
    }
    // Block counts of all tiles, row by row. Comparing whole snapshots also catches a mark left on
    // a tile that was blocked anyway, which a blocked-or-not test would miss.
    std::vector<int32_t> Counts()
    {
        std::vector<int32_t> out;
        for (int r = 0; r < m_tiles->GetRows(); ++r)
            for (int c = 0; c < m_tiles->GetColumns(); ++c)
                out.push_back(m_tiles->GetCell(r, c)->blockCount);
        return out;
    }
    TTileEngine* m_tiles = nullptr;
    TFXManager* m_fx = nullptr;
};

TEST_F(FxLayersTest, EffectsGoToTheLayerOfTheirKind)
{
    ASSERT_NE(m_tiles, nullptr);
    ASSERT_NE(m_fx, nullptr);
    m_fx->StartParticle(Spec("objects", 2));
    m_fx->StartParticle(Spec("ground", 1));
    m_fx->StartParticle(Spec("top", 0));
    m_fx->StartParticle(Spec("front", 5));
    // Same layer value as "objects", so the missing parent comes from the screen flag alone.
    TParticleSpec screen = Spec("screen", 2);
    screen.screen = true;
    m_fx->StartParticle(screen);
    EXPECT_EQ(m_fx->GetEffect("objects")->GetParent(), m_tiles->GetLayer(7));
    EXPECT_EQ(m_fx->GetEffect("ground")->GetParent(), m_tiles->GetLayer(5));
    EXPECT_EQ(m_fx->GetEffect("top")->GetParent(), m_tiles->GetLayer(8));
    EXPECT_EQ(m_fx->GetEffect("front")->GetParent(), m_tiles->GetLayer(8));
    EXPECT_EQ(m_fx->GetEffect("screen")->GetParent(), nullptr) << "drawn by the manager";
    // The animation file was never written, yet its sprite still joins the object layer.
    m_fx->AddLevelAnim(40, 60, "windmill", "anims/nosuch.xml");
    // Besides the effect, the object layer holds the animation's sprite and the player's figure.
    EXPECT_EQ(m_tiles->GetLayer(7)->GetChildren().Size(), 3);
}

TEST_F(FxLayersTest, CentredEffectsStandUnderTheScreenCentreOfTheScrolledView)
{
    ASSERT_FALSE(TWorld::Get()->CenterViewOn(TVec2(500, 350)));
    TParticleSpec request = Spec("centre", 2);
    // Centring overrides both the layer and the position in the request: layer 8 instead of 7, and
    // the view's centre instead of (300, 200).
    request.center = true;
    m_fx->StartParticle(request);
    TFxSpritePtr sprite = m_fx->GetEffect("centre");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetParent(), m_tiles->GetLayer(8)) << "centred effects are in front";
    EXPECT_EQ(sprite->GetDrawParams().transform[2].x, 500.0f);
    EXPECT_EQ(sprite->GetDrawParams().transform[2].y, 350.0f);
    EXPECT_EQ(sprite->GetDrawParams().transform[2].z, 0.0f);
    // The offset is the screen centre minus the world position: 400 - 500 = -100 and 300 - 350 =
    // -50. After the move below it is 400 - 700 = -300.
    EXPECT_EQ(sprite->GetOffset().x, -100.0f);
    EXPECT_EQ(sprite->GetOffset().y, -50.0f);
    // The update keeps it there when the view moves.
    TWorld::Get()->CenterViewOn(TVec2(700, 300));
    m_fx->Update(16);
    EXPECT_EQ(sprite->GetDrawParams().transform[2].x, 700.0f);
    EXPECT_EQ(sprite->GetDrawParams().transform[2].y, 300.0f);
    EXPECT_EQ(sprite->GetOffset().x, -300.0f);
}

TEST_F(FxLayersTest, DecorationOverlaysMarkTheirTilesAndGiveThemBack)
{
    const std::vector<int32_t> before = Counts();
    const TVec2 at(320, 160);
    m_fx->AddLevelOverlay(at.x, at.y, "fence", "terrain/overlays/fence", 2);
    const TLevelOverlayEntry* entry = m_fx->GetLevelOverlay("fence");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->sprite->GetParent(), m_tiles->GetLayer(7)) << "kind 2 stands among the objects";
    EXPECT_EQ(entry->sprite->GetLayer(), 176);
    ASSERT_NE(entry->shadow, nullptr);
    EXPECT_EQ(entry->shadow->GetParent(), m_tiles->GetLayer(3)) << "the low shadow layer";
    EXPECT_TRUE(m_tiles->IsBlockedAt(at));

    // A new picture moves the marks: the plank frees where the fence blocked.
    m_fx->ChangeLevelOverlay(0, "terrain/overlays/plank", GetCurLevel());
    EXPECT_TRUE(m_tiles->IsBlockedAt(at)) << "overlay 0 is not this one";
    m_fx->RemoveLevelOverlay("fence");
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(m_tiles->GetLayer(7)->GetChildren().Size(), 1) << "only the player's figure";
    EXPECT_EQ(m_tiles->GetLayer(3)->GetChildren().Size(), 0);

    // The number in the name is what ChangeLevelOverlay and HideLevelOverlay look for, so 4 finds
    // this overlay while "fence" had no number to match. Kind 0 means layer 5 here, although an
    // effect with layer 0 goes to layer 8.
    m_fx->AddLevelOverlay(at.x, at.y, "_levelov_4", "terrain/overlays/fence", 0);
    EXPECT_EQ(m_fx->GetLevelOverlay("_levelov_4")->sprite->GetParent(), m_tiles->GetLayer(5));
    EXPECT_TRUE(m_tiles->IsBlockedAt(at));
    m_fx->ChangeLevelOverlay(4, "terrain/overlays/plank", GetCurLevel());
    EXPECT_FALSE(m_tiles->IsBlockedAt(at));
    const TTileCoord t = m_tiles->PointToTile(at.x, at.y);
    // Below zero, not just unblocked: the fence's marks must be taken back before the plank's are
    // applied, or equal marks would cancel out to 0.
    EXPECT_LT(m_tiles->GetCell(t.row, t.column)->blockCount, 0);
    m_fx->HideLevelOverlay(4, GetCurLevel());
    // Hiding must also undo the plank's negative marks, or the tiles would stay freed for later
    // blockers.
    EXPECT_EQ(Counts(), before);
}
