// Tests of the trees, lumps and town on small fake links and no world: what they ask of their link and what
// they leave to it (the pet, the item table, the loot and the makers of the shops and stable).
#include "worldtestsupport.h"

#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "core/files/xmlnode.h"
#include "economy/shop.h"
#include "shell/world.h"
#include "world/building.h"
#include "world/buildinglink.h"
#include "world/lump.h"
#include "world/lumplink.h"
#include "world/town.h"
#include "world/tree.h"
#include "world/treeitem.h"
#include "world/treelink.h"
#include "world/treetype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// What every level object asks, written down instead of answered by a level.
template <class TLink> class TFakeLevelObjectLink : public TLink
{
public:
    TTileEngine* GetTileEngine() override { return nullptr; }
    // The second argument is dropped, so no test here can tell what an object registered with. An
    // object added twice is listed twice.
    void AddClickable(IClickable* object, int) override { clickables.push_back(object); }
    // Erase-remove takes out every entry of the object, duplicates included, and leaves the list
    // as it is when the object was never added.
    void RemoveClickable(IClickable* object) override
    {
        clickables.erase(std::remove(clickables.begin(), clickables.end(), object), clickables.end());
    }
    // The ticket handed back is the new length of the list: 1 for the first target, 2 for the
    // second, so never 0.
    int AddTarget(IDestination* owner, const TVec2& position, int flags, bool) override
    {
        targets.push_back(owner);
        targetPositions.push_back(position);
        targetFlags.push_back(flags);
        return static_cast<int>(targets.size());
    }
    bool HasPetTargetFor(IDestination* owner) override
    {
        return std::find(targets.begin(), targets.end(), owner) != targets.end();
    }
    void RemoveTargetsOf(IDestination* owner) override
    {
        // Only the owners shrink. The positions and flags stay as a log of what was asked, so an
        // index matches across the three lists only until the first removal.
        targets.erase(std::remove(targets.begin(), targets.end(), owner), targets.end());
    }
    void PostTutorialEvent(const char* event) override { events.push_back(event); }

    bool Holds(IClickable* object) const
    {
        return std::find(clickables.begin(), clickables.end(), object) != clickables.end();
    }

    // These are plain pointers that the link does not own; they are compared by address and never
    // followed here.
    std::vector<IClickable*> clickables;
    std::vector<IDestination*> targets;
    std::vector<TVec2> targetPositions;
    std::vector<int> targetFlags;
    std::vector<std::string> events;
};

// Answers with fixed values where the tree asks and writes down what the tree hands over. A test
// sets climbHeight and pick before the call that reads them.
class TFakeTreeLink : public TFakeLevelObjectLink<ITreeLink>
{
public:
    const TXmlNode* GetTerrainSection(const TSharedString&) override { return nullptr; }
    // The caller's own default comes straight back, so a check on a tuned value, such as the
    // landing height, really checks the default written in the tree.
    float GetGlobalFloat(const TSharedString&, float defaultValue) override { return defaultValue; }
    float GetFruitDropSpeed() override { return 1000.0f; }
    float GetFruitHitboxScale() override { return 1.0f; }
    const TTreeType* FindTreeType(const TSharedString&) override { return nullptr; }
    bool FindFruit(const TSharedString& item, TFruitKind& kind) override
    {
        // Plum is the whole item table. Any other name gets false and leaves kind untouched, which
        // is what the quince test relies on.
        if (item != "plum")
            return false;
        kind.name = item;
        // Equal ends leave a random rot time nothing to choose, so the fruit's life can be
        // compared with exactly 5000.
        kind.minRotTime = kind.maxRotTime = 5000;
        kind.happinessCost = 4;
        return true;
    }
    TTexturePtr GetFruitPicture(const TSharedString&) override { return nullptr; }
    void DropLoot(const TSharedString& item, const TVec2& position) override
    {
        // The text is copied into a std::string, so the record does not depend on how long the
        // caller's string lives.
        drops.push_back(item.CStr());
        dropPositions.push_back(position);
    }
    int GetPetClimbHeight() override { return climbHeight; }
    void SendPetToClimb(TTree* tree) override { climbed = tree; }
    // Logs name, cost and height as one string, for example "plum:4:2", then returns whatever the
    // test has put in pick. Nothing is rolled, so eaten or fallen is the test's choice.
    TFruitPick PickFruit(TAnimalStats& picker, const TFruitKind& fruit, int height) override
    {
        pickers.push_back(&picker);
        picked.push_back(fruit.name.CStr() + std::string(":") + std::to_string(fruit.happinessCost) + ":" +
                         std::to_string(height));
        return pick;
    }
    TVec2 GetPlayerPosition() override { return TVec2(); }

    // Starts below the climb level 2 of PlumTree, so a pet is refused until a test raises it.
    int climbHeight = 0;
    TTree* climbed = nullptr;
    TFruitPick pick;
    std::vector<TAnimalStats*> pickers;
    std::vector<std::string> picked;
    std::vector<std::string> drops;
    std::vector<TVec2> dropPositions;
};

class TFakeLumpLink : public TFakeLevelObjectLink<ILumpLink>
{
public:
    const TXmlNode* GetLevelSetup() override { return nullptr; }
    const TXmlNode* GetLayoutSection(const TSharedString&) override { return nullptr; }
    float GetLumpHitboxScale() override { return 1.0f; }
    // The two rolls have different bases and add the level, so a timer shows both which roll was
    // used and for which level: 1001 is regrowing at level 1, 2001 is living at level 1.
    int RollLumpRegrowTime(int level) override { return 1000 + level; }
    int RollLumpLifeTime(int level) override { return 2000 + level; }
    // The loot list is left empty and a fixed 6 returned, so a 6 coming out of DigUp can only be
    // this answer passed on.
    int RollDigLoot(TAnimalStats& digger, int level, const TVec2& position, std::vector<TLoot*>&) override
    {
        diggers.push_back(&digger);
        digLevels.push_back(level);
        digPositions.push_back(position);
        return 6;
    }
    int GetPetDigSkill() override { return digSkill; }
    float GetPetDigOffset() override { return 12.0f; }
    void SendPetToDig(TLump* lump) override { dug = lump; }
    TVec2 GetPlayerPosition() override { return TVec2(); }

    int digSkill = 0;
    TLump* dug = nullptr;
    std::vector<TAnimalStats*> diggers;
    std::vector<int> digLevels;
    std::vector<TVec2> digPositions;
};

class TFakeBuildingLink : public TFakeLevelObjectLink<IBuildingLink>
{
public:
    const TXmlNode* GetTerrainSection(const TSharedString& name) override
    {
        // The pointer leads into layout, so layout has to be parsed before the town loads and left
        // alone while it does. Any other section is reported as absent.
        return name == "buildings" ? layout.FindChild("buildings") : nullptr;
    }
    const TXmlNode* GetLevelSetup() override { return nullptr; }
    float GetHitboxScale(int) override { return 1.0f; }
    bool GetPlayerPosition(TVec2&) override { return false; }
    void RemovePlayerTarget() override {}
    std::shared_ptr<const TShopTable> LoadShopTable(const TSharedString& zone) override
    {
        zones.push_back(zone.CStr());
        // A new table is made on each call, and zones gets one entry per call, which lets a test
        // count how often the town asked.
        return std::make_shared<const TShopTable>("nowhere");
    }
    // Writes down type, index and whole-number x, as in "shop seed 2 at 300". The empty
    // TTownBuilding it returns means that no building was made.
    TTownBuilding MakeShop(const TShopTable&, int index, const TXmlNode& element, const TXmlNode*,
                           const TVec2& position) override
    {
        made.push_back("shop " + std::string(element.GetAttribute("type").CStr()) + " " +
                       std::to_string(index) + " at " + std::to_string(static_cast<int>(position.x)));
        return TTownBuilding();
    }
    TTownBuilding MakeStable(const TXmlNode& element, const TXmlNode*, const TVec2&) override
    {
        made.push_back("stable " + std::string(element.GetAttribute("pen").CStr()));
        return TTownBuilding();
    }

    TXmlNode layout;
    std::vector<std::string> zones;
    std::vector<std::string> made;
};

class LevelObjectLinkTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteSolid("trees/plumtree.png", 100, 200, 0xFF664422u);
        StartGame();
        // The point of the fixture: the game runs but there is no world, so an object that reached
        // past its link for one would find null.
        ASSERT_EQ(TWorld::Get(), nullptr) << "no level is being played";
        // Joins the event's values into one string without separators. "plum047" reads as plum,
        // fell 0, cost 4, food 7.
        ASSERT_TRUE(
            Lua("function OnTreePick(x, y, name, fell, cost, food) gPick = name .. fell .. cost .. food "
                "end"));
    }
    void TearDown() override
    {
        // The links are locals of the test body and already gone by now, so the pointers are
        // cleared before the rest of the game is taken down.
        SetTreeLink(nullptr);
        SetLumpLink(nullptr);
        SetBuildingLink(nullptr);
        TPetLibrary::DestroyInstance();
        TWorldTest::TearDown();
    }
    // A tree type with nothing left to chance: each minimum equals its maximum, and plum is the
    // only fruit. The delay of 100000 is longer than the 10000 the tests let pass in Update, so
    // fruit hangs only where SpawnFruit put it.
    static TTreeType PlumTree()
    {
        TTreeType type;
        type.name = "plumtree";
        type.texture = "plumtree";
        type.climbLevel = 2;
        type.minCapacity = type.maxCapacity = 3;
        type.minFruitDelay = type.maxFruitDelay = 100000;
        type.fruitArea = TRect(10, 20, 90, 60);
        type.fruit = {{"plum", 1}};
        return type;
    }
};
} // namespace

TEST_F(LevelObjectLinkTest, ATreeTakesItsFruitFromTheLinkAndLeavesTheClimbThePickAndTheLootToIt)
{
    // Declared before the tree, so the tree is destroyed first and can still reach its link while
    // it goes.
    TFakeTreeLink link;
    SetTreeLink(&link);
    const TTreeType type = PlumTree();
    TTree tree(0, 600, 500, &type, false);
    EXPECT_TRUE(link.Holds(&tree));
    tree.SpawnFruit(1.0f);
    ASSERT_EQ(tree.GetHangingFruit().size(), 1u);
    TTreeItem* fruit = tree.GetHangingFruit().front().get();
    EXPECT_EQ(fruit->GetItemName(), TSharedString("plum"));
    EXPECT_EQ(fruit->GetLife(), 5000) << "the rot time the link's item table gives";
    EXPECT_TRUE(link.Holds(fruit));

    // A pet that climbs too low is not sent; the tutorial hears of it.
    link.climbHeight = 1;
    fruit->OnClick(TPoint());
    EXPECT_TRUE(link.targets.empty());
    EXPECT_EQ(link.events, std::vector<std::string>{"treetootall"});
    // A height equal to the tree's level 2 is enough; the pet need not exceed it.
    link.climbHeight = 2;
    fruit->OnClick(TPoint());
    ASSERT_EQ(link.targets.size(), 1u);
    EXPECT_EQ(link.targets[0], fruit);
    EXPECT_EQ(link.targetFlags[0], 2);
    // There is no pet to walk here, so the test reports the arrival itself; that is the step that
    // asks the link for the climb.
    fruit->OnArrive();
    EXPECT_EQ(link.climbed, &tree);

    // The link's answer decides whether the pet ate the fruit; the tree only reports it.
    TAnimalStats picker(1, "nosuchpet", 0, 0, 0, false);
    // Only food is set. With fell still false the fruit counts as eaten, so PickFruit returns
    // false and nothing joins the dropped fruit.
    link.pick.food = 7;
    EXPECT_FALSE(tree.PickFruit(fruit, picker));
    EXPECT_EQ(Global("gPick"), "plum047");
    ASSERT_EQ(link.pickers.size(), 1u);
    EXPECT_EQ(link.pickers[0], &picker);
    EXPECT_EQ(link.picked, std::vector<std::string>{"plum:4:2"}) << "the fruit's cost and the tree's height";
    EXPECT_TRUE(tree.GetDroppedFruit().empty());

    // A fruit let fall lands and becomes the link's loot where it lies.
    tree.SpawnFruit(1.0f);
    // Starts from a fresh pick so the food of 7 does not carry over; the Lua string then ends in
    // cost 4 and food 0, "plum140".
    link.pick = TFruitPick();
    link.pick.fell = true;
    EXPECT_TRUE(tree.PickFruit(tree.GetHangingFruit().front().get(), picker));
    EXPECT_EQ(Global("gPick"), "plum140");
    ASSERT_EQ(tree.GetDroppedFruit().size(), 1u);
    EXPECT_FALSE(link.Holds(tree.GetDroppedFruit().front().get())) << "a falling fruit is not hit";
    // One long step covers the whole fall, yet stays well under the 100000 delay before another
    // fruit would grow.
    tree.Update(10000);
    EXPECT_TRUE(tree.GetDroppedFruit().empty());
    ASSERT_EQ(link.drops, std::vector<std::string>{"plum"});
    // The tree stands at y 500, and 500 + 10 = 510.
    EXPECT_EQ(link.dropPositions[0].y, 510.0f) << "the link's default landing height below the foot";
}

TEST_F(LevelObjectLinkTest, AFruitTheItemTableLacksIsNeverGrown)
{
    TFakeTreeLink link;
    SetTreeLink(&link);
    TTreeType type = PlumTree();
    type.fruit = {{"quince", 1}};
    TTree tree(0, 600, 500, &type, false);
    // Both ways to grow are tried: a direct spawn, then time away of ten times the fruit delay.
    tree.SpawnFruit(1.0f);
    tree.ApplyOfflineTime(1000000);
    EXPECT_TRUE(tree.GetHangingFruit().empty());
}

TEST_F(LevelObjectLinkTest, ALumpTakesItsTimesFromTheLinkAndLeavesTheDigAndItsLootToIt)
{
    TFakeLumpLink link;
    SetLumpLink(&link);
    TLump lump(0, TVec2(300, 700), 1, 1);
    lump.Activate(true, TLumpPictures());
    // Levels count from 0 in the code and from 1 in the texts, so level 1 here is the "level 2" of
    // the message: 1000 + 1 = 1001.
    EXPECT_EQ(lump.GetTimer(), 1001) << "the link's regrow time of level 2";
    EXPECT_FALSE(link.Holds(&lump)) << "growing unseen";
    // Exactly the regrow time is enough to ripen the lump. The change is reported by the true
    // result, and the timer is rolled anew for its stay.
    EXPECT_TRUE(lump.Advance(1001));
    EXPECT_TRUE(lump.IsReady());
    EXPECT_EQ(lump.GetTimer(), 2001) << "the link's life time of level 2";
    EXPECT_TRUE(link.Holds(&lump));

    lump.OnClick(TPoint());
    EXPECT_TRUE(link.targets.empty()) << "the pet digs too weakly";
    EXPECT_EQ(link.events, std::vector<std::string>{"lumptootough"});
    // Skill and level are compared on the same zero-based scale, and a skill equal to the lump's
    // level 1 will do.
    link.digSkill = 1;
    lump.OnClick(TPoint());
    ASSERT_EQ(link.targets.size(), 1u);
    EXPECT_EQ(link.targetPositions[0], TVec2(300, 700));
    TVec2 approach;
    lump.GetApproachPoint(approach, TVec2());
    // The lump lies at x 300 and the link's offset is 12, so the pet stops at 300 - 12 = 288.
    EXPECT_EQ(approach.x, 288.0f) << "the pet's dig offset to the left";
    lump.OnArrive();
    EXPECT_EQ(link.dug, &lump);

    TAnimalStats digger(1, "nosuchpet", 0, 0, 0, false);
    std::vector<TLoot*> loot;
    EXPECT_EQ(lump.DigUp(loot, digger), 6);
    ASSERT_EQ(link.diggers.size(), 1u);
    EXPECT_EQ(link.diggers[0], &digger);
    EXPECT_EQ(link.digLevels, std::vector<int>{1});
    EXPECT_EQ(link.digPositions[0], TVec2(300, 700));

    // Deactivating has to withdraw the click target and the pet's target alike, or the pet would
    // still be sent to a lump that is gone.
    lump.Deactivate();
    EXPECT_FALSE(link.Holds(&lump));
    EXPECT_TRUE(link.targets.empty());
}

TEST_F(LevelObjectLinkTest, TheTownHasItsShopsAndStableMadeByTheLinkNumberedByTheirPlaceInTheLayout)
{
    TFakeBuildingLink link;
    // The stable takes a number as the shops do, but the tree does not: general is 0, the stable 1
    // and seed 2. The unrelated element is there to show that it is passed over.
    ASSERT_TRUE(TS34::ParseXmlString("<buildings><shop type=\"general\" x=\"100\" y=\"50\"/><tree/>"
                                     "<stable pen=\"true\" x=\"5\" y=\"5\"/><shop type=\"seed\" "
                                     "x=\"300\" y=\"50\"/></buildings>",
                                     link.layout));
    SetBuildingLink(&link);
    TTown town;
    int units = 0;
    EXPECT_TRUE(town.Load(units));
    EXPECT_EQ(link.zones.size(), 1u);
    EXPECT_NE(town.GetShops(), nullptr) << "the town keeps the link's table";
    EXPECT_EQ(link.made,
              (std::vector<std::string>{"shop general 0 at 100", "stable true", "shop seed 2 at 300"}));
    // Empty results from the makers are dropped, not stored, so later searches never meet an entry
    // without a building.
    EXPECT_TRUE(town.GetBuildings().empty()) << "the makers made none";
    EXPECT_EQ(town.FindShop("general"), nullptr);
}
