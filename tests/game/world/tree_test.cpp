// Tests of the fruit trees, their fruit and the forest: sprites and footprint, growing, swinging, picking,
// falling into loot, saved keys, offline ageing and the fruit switch.
#include "groundobjectstestsupport.h"
#include "support/testfolders.h"

#include "common/usersettings.h"
#include "core/gamestate/gamestate.h"
#include "economy/loot.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "world/forest.h"
#include "world/tileengine.h"
#include "world/tree.h"
#include "world/treeitem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;
using worldtest::TGroundObjectsTest;

namespace
{
const char* const kOneTree = "<trees><tree><type>appletree</type><x>600</x><y>500</y></tree></trees>";

class TreeTest : public TGroundObjectsTest
{
protected:
    TForest* Forest() { return TWorld::Get()->GetForest(); }
    TTree* FirstTree()
    {
        TForest* forest = Forest();
        return forest && !forest->GetTrees().empty() ? forest->GetTrees()[0].get() : nullptr;
    }
    TTree* OpenOneTree(bool enabled = true)
    {
        SetLayout("", kOneTree);
        if (!m_app)
            StartGame();
        SetPref("forest_enabled", enabled ? 1 : 0);
        Open();
        return FirstTree();
    }
    static float LeavesAngle(TTree* tree)
    {
        const TMat3& m = tree->GetLeaves()->GetDrawParams().transform;
        return std::atan2(m[0].y, m[0].x);
    }
};
} // namespace

TEST_F(TreeTest, TheTrunkStandsOnItsFootBlocksItsMiddleFifthAndCarriesItsLeaves)
{
    TTree* tree = OpenOneTree();
    ASSERT_NE(tree, nullptr);
    const TSpritePtr trunk = tree->GetSprite();
    ASSERT_NE(trunk, nullptr);
    EXPECT_EQ(trunk->GetLayer(), 500);
    EXPECT_EQ(trunk->GetRect(TDrawParams(), 0), TRect(550, 300, 650, 500));
    TTileEngine* tiles = TWorld::Get()->GetTileEngine();
    EXPECT_TRUE(tiles->IsBlockedAt(TVec2(600, 480)));
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(500, 480))) << "only the middle fifth blocks";
    EXPECT_FALSE(tiles->IsBlockedAt(TVec2(600, 320))) << "the top quarter stays open";
    ASSERT_NE(tree->GetLeaves(), nullptr);
    EXPECT_EQ(tree->GetLeaves()->GetParent(), trunk.get());
    EXPECT_EQ(tree->GetLeaves()->GetLayer(), 5);
    ASSERT_NE(tree->GetShadow(), nullptr);
    EXPECT_EQ(tree->GetShadow()->GetDrawParams().transform[2].x, 650.0f);
    EXPECT_EQ(tree->GetShadow()->GetDrawParams().transform[2].y, 300.0f);
    // Only hovered: a rollover with the climb height, never a click.
    EXPECT_EQ(tree->HitTest(TPoint(600, 400)), 4);
    EXPECT_EQ(tree->HitTest(TPoint(700, 400)), 0);
    TRolloverInfo info;
    tree->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("Climb 1"));
    EXPECT_EQ(info.anchor, TVec2(600, 400));
    EXPECT_EQ(info.kind, 1) << "no pet climbs it";
    GivePet(1, 0);
    tree->GetRollover(info);
    EXPECT_EQ(info.kind, 0);
    // The approach point is the first free tile below the trunk.
    const TVec2 approach = tree->GetApproachPoint();
    EXPECT_FALSE(tiles->IsBlockedAt(approach));
    EXPECT_GT(approach.y, 480.0f);
}

TEST_F(TreeTest, FruitGrowsInTheFruitAreaUntilTheCrownIsFullAndRotsAway)
{
    TTree* tree = OpenOneTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetFruitLimit(), 3);
    EXPECT_EQ(tree->GetSpawnCountdown(), 10000);
    for (int i = 0; i < 3; ++i)
        tree->Update(10000);
    ASSERT_EQ(tree->GetHangingFruit().size(), 3u);
    for (const auto& fruit : tree->GetHangingFruit())
    {
        // From the picture's top-left (-50, -200): x in 10..89, y in 20..59.
        EXPECT_GE(fruit->GetOffset().x, -40.0f);
        EXPECT_LT(fruit->GetOffset().x, 40.0f);
        EXPECT_GE(fruit->GetOffset().y, -180.0f);
        EXPECT_LT(fruit->GetOffset().y, -140.0f);
        EXPECT_EQ(fruit->GetSprite()->GetParent(), tree->GetSprite().get());
        EXPECT_EQ(fruit->GetSprite()->GetLayer(), 10);
        EXPECT_EQ(fruit->GetItemName(), TSharedString("apple"));
    }
    EXPECT_EQ(tree->GetHangingFruit().front()->GetLife(), 100000 - 20000) << "aged by the two later ticks";
    // The full crown holds its countdown.
    tree->Update(5000);
    EXPECT_EQ(tree->GetSpawnCountdown(), 10000);
    EXPECT_EQ(tree->GetHangingFruit().size(), 3u);
    // The oldest rots first; the countdown then runs again and, long past, grows the next one at once.
    tree->Update(75000);
    EXPECT_EQ(tree->GetHangingFruit().size(), 3u);
    EXPECT_EQ(tree->GetHangingFruit().front()->GetLife(), 10000);
    EXPECT_EQ(tree->GetHangingFruit().back()->GetLife(), 100000);
    EXPECT_EQ(tree->GetSpawnCountdown(), 10000);
}

TEST_F(TreeTest, FruitIsClickedHoveredAndTheAimedFruitDoesNotAge)
{
    TTree* tree = OpenOneTree();
    tree->SpawnFruit(1.0f);
    TTreeItem* fruit = tree->GetHangingFruit().front().get();
    TWorld* world = TWorld::Get();
    TVec2 at;
    fruit->GetTargetPosition(at);
    const TPoint inside(static_cast<int>(at.x), static_cast<int>(at.y));
    TRect rect;
    fruit->GetScreenRect(rect);
    ASSERT_TRUE(rect.Contains(inside)) << rect.left << "," << rect.top << "," << rect.right << ","
                                       << rect.bottom << " at " << at.x << "," << at.y;
    ASSERT_TRUE(Lua("function OnFruitClicked(x, y, h, may) gMay = may; gHeight = h end"));
    // Without a pet the tree is too tall.
    EXPECT_EQ(fruit->HitTest(inside), 5);
    EXPECT_EQ(fruit->GetCursorMode(false), 9);
    fruit->OnClick(inside);
    EXPECT_EQ(Global("gMay"), "0");
    EXPECT_EQ(Global("gHeight"), "1");
    EXPECT_EQ(world->GetTutorialManager()->GetPendingEvent(), TSharedString("treetootall"));
    EXPECT_FALSE(world->GetClickMarker().HasPetTargetFor(fruit));
    // A pet that climbs high enough is sent, and the aimed fruit only shows its rollover.
    GivePet(1, 0);
    EXPECT_EQ(fruit->GetCursorMode(false), 3);
    fruit->OnClick(inside);
    EXPECT_EQ(Global("gMay"), "1");
    EXPECT_TRUE(world->GetClickMarker().HasPetTargetFor(fruit));
    EXPECT_EQ(fruit->HitTest(inside), 4);
    TRolloverInfo info;
    fruit->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("Pick the Apple"));
    const int life = fruit->GetLife();
    tree->Update(30000);
    EXPECT_EQ(fruit->GetLife(), life) << "the pet's target does not age";
    TVec2 approach;
    fruit->GetApproachPoint(approach, at);
    EXPECT_EQ(approach, tree->GetApproachPoint());
    fruit->OnArrive();
    EXPECT_EQ(world->GetPlayer()->GetPet()->GetTree(), tree);
}

TEST_F(TreeTest, APickedFruitFallsToAFreeTileAndBecomesLoot)
{
    TTree* tree = OpenOneTree();
    TAnimalStats* stats = GivePet(1, 0);
    tree->SpawnFruit(1.0f);
    TTreeItem* fruit = tree->GetHangingFruit().front().get();
    ASSERT_TRUE(
        Lua("function OnTreePick(x, y, name, fell, cost, food) gPick = name .. fell .. cost .. food end"));
    const int happiness = stats->GetHappiness();
    const int climbXp = stats->GetClimbXp();
    EXPECT_TRUE(tree->PickFruit(fruit, *stats));
    EXPECT_EQ(Global("gPick"), "apple130");
    EXPECT_EQ(stats->GetHappiness(), happiness - 3);
    EXPECT_EQ(stats->GetClimbXp(), climbXp + 30) << "the climb reward of a height-1 tree";
    EXPECT_TRUE(tree->GetHangingFruit().empty());
    ASSERT_EQ(tree->GetDroppedFruit().size(), 1u);
    TTreeItem* falling = tree->GetDroppedFruit().front().get();
    EXPECT_NE(falling->GetSprite()->GetParent(), tree->GetSprite().get()) << "it left the trunk";
    // At least 10 pixels below the foot, on an open tile (the fruit hangs at a random point of the crown,
    // so the first open tile below it may lie further down).
    const float landing = 500.0f + falling->GetLandingOffset();
    EXPECT_GE(landing, 510.0f);
    EXPECT_FALSE(TWorld::Get()->GetTileEngine()->IsBlockedAt(
        TVec2(falling->GetSprite()->GetDrawParams().transform[2].x, landing)));
    EXPECT_GT(falling->GetSprite()->GetLayer(), 500) << "in front of the trunk";
    const size_t lootBefore = TWorld::Get()->GetLiveLoot().size();
    tree->Update(100);
    EXPECT_EQ(tree->GetDroppedFruit().size(), 1u) << "still falling at 100 pixels a second";
    tree->Update(10000);
    EXPECT_TRUE(tree->GetDroppedFruit().empty());
    ASSERT_EQ(TWorld::Get()->GetLiveLoot().size(), lootBefore + 1);
    const TLoot* loot = TWorld::Get()->GetLiveLoot().back().get();
    EXPECT_EQ(loot->GetKind(), 1);
    EXPECT_EQ(loot->GetName(), TSharedString("apple"));
    EXPECT_EQ(loot->GetPosition().y, landing);
}

TEST_F(TreeTest, APetThatEatsThePickKeepsNothingAndEveryPickIsCounted)
{
    m_petGlobals = {{"unhappy_fruit_drop_chance", "100"}};
    TTree* tree = OpenOneTree();
    TAnimalStats* stats = GivePet(1, 0);
    tree->SpawnFruit(1.0f);
    ASSERT_TRUE(
        Lua("function OnTreePick(x, y, name, fell, cost, food) gPick = name .. fell .. cost .. food end"));
    const int before = TGameState::Get()->GetState("FruitPicked").ToInt();
    EXPECT_FALSE(tree->PickFruit(tree->GetHangingFruit().front().get(), *stats));
    EXPECT_EQ(Global("gPick"), "apple030") << "an apple is worth no happiness";
    EXPECT_TRUE(tree->GetDroppedFruit().empty());
    // A destination that hangs on no fruit of this tree still counts.
    EXPECT_FALSE(tree->PickFruit(TWorld::Get(), *stats));
    EXPECT_EQ(TGameState::Get()->GetState("FruitPicked").ToInt(), before + 2);
}

TEST_F(TreeTest, TheCrownSwingsWhileShakenAndAZeroPeriodDoesNotSwing)
{
    TTree* tree = OpenOneTree();
    ASSERT_TRUE(Lua("function OnTreeShakeStart(i, x, y, fx, a, b) gShake = fx .. a .. b end\n"
                    "function OnTreeShakeEnd(i) gShake = 'end' .. i end"));
    tree->SetShaking(true);
    EXPECT_EQ(Global("gShake"), "leaf's1.52.5") << "the effect text arrives quoted";
    tree->Update(500);
    // A quarter of the 2 s period: the full 10 degree amplitude (read as 2 pi x 10 / 180).
    EXPECT_NEAR(LeavesAngle(tree), 10.0f * 2.0f * 3.14159265f / 180.0f, 1e-3f);
    tree->Update(2000);
    EXPECT_EQ(tree->GetShakeTimer(), 500) << "the timer wraps by the period";
    tree->SetShaking(false);
    EXPECT_EQ(Global("gShake"), "end0");
    tree->Update(300);
    EXPECT_EQ(tree->GetShakeTimer(), 200);
    tree->Update(1000);
    EXPECT_EQ(tree->GetShakeTimer(), 0);
    EXPECT_NEAR(LeavesAngle(tree), 0.0f, 1e-6f);

    WriteEconomy("100", "100", "10", "0");
    tree = OpenOneTree();
    tree->SetShaking(true);
    tree->Update(500);
    EXPECT_EQ(tree->GetShakeTimer(), 0);
    EXPECT_NEAR(LeavesAngle(tree), 0.0f, 1e-6f);
}

TEST_F(TreeTest, SavedFruitComeBackAndAMovedOrRetypedTreeStartsEmpty)
{
    TTree* tree = OpenOneTree();
    tree->SpawnFruit(1.0f);
    tree->SpawnFruit(1.0f);
    tree->GetHangingFruit().front()->SetLife(1234);
    const TVec2 offset = tree->GetHangingFruit().front()->GetOffset();
    tree->Save();
    EXPECT_EQ(StringPref("tree_test_0_type"), "appletree");
    EXPECT_EQ(Pref("tree_test_0_items"), 2);
    EXPECT_EQ(Pref("tree_test_0_x"), 600);
    EXPECT_EQ(StringPref("tree_test_0_0_type"), "apple");
    EXPECT_EQ(Pref("tree_test_0_0_rot"), 1234);
    EXPECT_EQ(Pref("tree_test_0_0_x"), static_cast<int>(offset.x));
    tree = OpenOneTree();
    ASSERT_EQ(tree->GetHangingFruit().size(), 2u);
    EXPECT_EQ(tree->GetHangingFruit().front()->GetLife(), 1234);
    EXPECT_EQ(tree->GetHangingFruit().front()->GetOffset(),
              TVec2(std::trunc(offset.x), std::trunc(offset.y)));

    // A damaged count hangs no more than the crown holds.
    TWorld::Destroy();
    SetPref("tree_test_0_items", 50);
    tree = OpenOneTree();
    EXPECT_EQ(tree->GetHangingFruit().size(), 2u) << "the limit is 3, and fruit 2 has no saved item";

    // Moved: the saved state is ignored and overwritten.
    TWorld::Destroy();
    SetLayout("", "<trees><tree><type>appletree</type><x>700</x><y>500</y></tree></trees>");
    Open();
    EXPECT_TRUE(FirstTree()->GetHangingFruit().empty());
    EXPECT_EQ(Pref("tree_test_0_x"), 700);
    EXPECT_EQ(Pref("tree_test_0_items"), 0);
}

TEST_F(TreeTest, ATreeOfAnUnknownTypeKeepsItsPlaceSoLaterTreesKeepTheirSavedFruit)
{
    SetLayout("", "<trees><tree><type>appletree</type><x>600</x><y>500</y></tree>"
                  "<tree><type>appletree</type><x>900</x><y>500</y></tree></trees>");
    StartGame();
    SetPref("forest_enabled", 1);
    Open();
    ASSERT_EQ(Forest()->GetTrees().size(), 2u);
    TTree* second = Forest()->GetTrees()[1].get();
    second->SpawnFruit(1.0f);
    second->GetHangingFruit().front()->SetLife(4321);
    TWorld::Destroy();
    EXPECT_EQ(Pref("tree_test_1_items"), 1);

    // The first tree's type left the economy: the second keeps index 1, its keys and its fruit.
    SetLayout("", "<trees><tree><type>nosuchtree</type><x>600</x><y>500</y></tree>"
                  "<tree><type>appletree</type><x>900</x><y>500</y></tree></trees>");
    Open();
    ASSERT_EQ(Forest()->GetTrees().size(), 1u);
    TTree* kept = FirstTree();
    EXPECT_EQ(kept->GetIndex(), 1);
    ASSERT_EQ(kept->GetHangingFruit().size(), 1u);
    EXPECT_EQ(kept->GetHangingFruit().front()->GetLife(), 4321);
    TWorld::Destroy();
    EXPECT_EQ(Pref("tree_test_0_x"), 600) << "the unknown tree's old keys are left alone";
    EXPECT_EQ(Pref("tree_test_1_x"), 900);
}

TEST_F(TreeTest, TimeAwayAgesFruitKeepsThoseInTheirRotPartAndGrowsNewOnes)
{
    TTree* tree = OpenOneTree();
    tree->SpawnFruit(1.0f);
    tree->SpawnFruit(1.0f);
    tree->SpawnFruit(1.0f);
    auto it = tree->GetHangingFruit().begin();
    (*it++)->SetLife(50000); // outlives the time away
    (*it++)->SetLife(10000); // period 110 s: 60 s away lies in the first 100 s, so it stays
    (*it)->SetLife(0);       // already gone, also stays in the rot part
    tree->ApplyOfflineTime(20000);
    ASSERT_EQ(tree->GetHangingFruit().size(), 3u);
    EXPECT_EQ(tree->GetHangingFruit().front()->GetLife(), 30000);
    // 105 s lies past the first 100 s of the 110 s period: both old fruit rot.
    tree->GetHangingFruit().front()->SetLife(1000);
    tree->ApplyOfflineTime(105000);
    EXPECT_TRUE(tree->GetHangingFruit().empty()) << "a full crown before the pass grows nothing";

    // Without any rot or spawn time the fruit counts as rotten, logged once.
    WriteEconomy("0", "0", "0");
    tree = OpenOneTree();
    tree->SpawnFruit(1.0f);
    tree->SpawnFruit(1.0f);
    tree->ApplyOfflineTime(10);
    EXPECT_TRUE(tree->GetHangingFruit().empty());
}

// The shipped apple tree: its crown stands over the branches on the trunk's foot and every apple it grows
// hangs in front of the leaves, not in the air above them.
TEST_F(TreeTest, TheSampleAppleTreeGrowsItsApplesInsideItsCrownAndShowsItsTrunkBelow)
{
    const std::filesystem::path source = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
    const std::filesystem::path target = std::filesystem::path(m_root) / "assets";
    for (const char* part : {"trees", "items/apple", "config/economy.xml"})
    {
        std::filesystem::create_directories((target / part).parent_path());
        std::filesystem::copy(source / part, target / part,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    TTree* tree = OpenOneTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetLeaves(), nullptr);
    const TSpritePtr trunk = tree->GetSprite();
    const TDrawParams& foot = trunk->GetDrawParams();
    const auto leafAt = [&](float x, float y)
    { return tree->GetLeaves()->HitTest(TPoint(static_cast<int>(x), static_cast<int>(y)), foot, 1, 0); };
    // The foot of the trunk and the lower trunk show; the crown covers the picture's top.
    const TRect whole = trunk->GetRect(TDrawParams(), 0);
    EXPECT_FALSE(leafAt(600.0f, 490.0f));
    EXPECT_FALSE(leafAt(600.0f, 450.0f));
    EXPECT_TRUE(leafAt(600.0f, static_cast<float>(whole.top) + 30.0f));
    for (int i = 0; i < 40; ++i)
        tree->SpawnFruit(1.0f);
    ASSERT_EQ(tree->GetHangingFruit().size(), 40u);
    for (const auto& fruit : tree->GetHangingFruit())
    {
        const TVec2 at(600.0f + fruit->GetOffset().x, 500.0f + fruit->GetOffset().y);
        EXPECT_TRUE(leafAt(at.x, at.y))
            << "an apple at " << at.x << ", " << at.y << " hangs outside the leaves";
        EXPECT_LT(at.y, 500.0f - 0.4f * static_cast<float>(whole.Height())) << "an apple low on the trunk";
    }
}
