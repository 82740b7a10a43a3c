// Tests of the lump manager and its lumps: lumps.xml, first visit, saved lumps, refills, time away, the
// lump's hits, click and dig, and the sample meadow's town, trees and lumps.
#include "groundobjectstestsupport.h"
#include "support/testfolders.h"

#include "economy/loot.h"
#include "economy/shop.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/town.h"
#include "world/tree.h"
#include <algorithm>

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TGroundObjectsTest;

namespace
{
// Builds lumps.xml from pairs of level and picture. The level is text, so a test can also write
// bad values such as "-2".
std::string LumpsXml(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Each row under a label of its own, as the designers write them.
    TS50::testsupport::TSheetRows sheet = {{"Label", "Level", "Picture"}};
    for (const auto& [level, name] : rows)
        sheet.push_back({"level " + level + " mound", level, name});
    return TS50::testsupport::WorkbookXml({{"lumps", sheet}});
}

// Lays count places in a row at y 700, 100 apart from x 300. The levels written here count from 1,
// while TLump::GetLevel counts from 0.
std::string Places(int count, int minLevel = 1, int maxLevel = 1)
{
    std::string text = "<lumps>";
    for (int i = 0; i < count; ++i)
        text += "<lump><minlevel>" + std::to_string(minLevel) + "</minlevel><maxlevel>" +
                std::to_string(maxLevel) + "</maxlevel><x>" + std::to_string(300 + 100 * i) +
                "</x><y>700</y></lump>";
    return text + "</lumps>";
}

class LumpTest : public TGroundObjectsTest
{
protected:
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        WriteAsset("levels/test/lumps.xml", LumpsXml({{"1", "mound1"}}));
    }
    // Asks the current world each time, so it may be called only while one is open.
    TLumpManager* Lumps() { return TWorld::Get()->GetLumpManager(); }
    // Writes the layout and the switch before opening the level. A second call in the same test
    // keeps the running app and its preferences, so it acts as a revisit and not as a first visit.
    TLumpManager* OpenLumps(int places, int maxLumps, int startOn, bool enabled = true)
    {
        SetLayout("<lumps><maxlumps>" + std::to_string(maxLumps) + "</maxlumps><starton>" +
                      std::to_string(startOn) + "</starton></lumps>",
                  "", Places(places));
        if (!m_app)
            StartGame();
        SetPref("lumps_enabled", enabled ? 1 : 0);
        Open();
        return Lumps();
    }
};
} // namespace

TEST_F(LumpTest, LumpsXmlGivesEachLevelItsPicturesAndFootRowAndSkipsBadLevels)
{
    // Replaces the sheet written by SetUp. Level 3 alone sizes the lists to three, with its
    // picture at index 2.
    WriteAsset("levels/test/lumps.xml",
               LumpsXml({{"3", "mound1"}, {"0", "mound1"}, {"-2", "mound1"}, {"9999", "x"}}));
    TLumpManager* lumps = OpenLumps(0, 0, 0);
    const TLumpPictures& pictures = lumps->GetPictures();
    ASSERT_EQ(pictures.lumps.size(), 3u) << "levels 1 and 2 exist empty; the bad rows are skipped";
    EXPECT_EQ(pictures.lumps[0], nullptr);
    EXPECT_EQ(pictures.lumps[1], nullptr);
    ASSERT_NE(pictures.lumps[2], nullptr);
    EXPECT_NE(pictures.shadows[2], nullptr);
    EXPECT_EQ(pictures.footRows[2], 23);
    // A level without a picture still has a foot row, 0, so the lists stay equally long and share
    // one index.
    EXPECT_EQ(pictures.footRows[0], 0);
    EXPECT_NE(Log().find("Lump level 0"), std::string::npos);
    EXPECT_NE(Log().find("Lump level 9999"), std::string::npos);
}

TEST_F(LumpTest, TheFirstVisitReadiesStartOnLumpsAndARevisitRestoresTheSavedOnes)
{
    TLumpManager* lumps = OpenLumps(5, 0, 2);
    ASSERT_EQ(lumps->GetActive().size(), 2u);
    EXPECT_EQ(lumps->GetWaiting().size(), 3u);
    for (const auto& lump : lumps->GetActive())
    {
        EXPECT_TRUE(lump->IsReady());
        EXPECT_EQ(lump->GetTimer(), 60000);
        // 2 is the saved state of a ready lump, and 0 that of one that is waiting.
        EXPECT_EQ(Pref("lump_test_" + std::to_string(lump->GetIndex()) + "_state"), 2);
    }
    // This flag is what tells a revisit from a first visit, so it must be set once the start-on
    // lumps are out.
    EXPECT_EQ(Pref("lumps_initialized_test"), 1);
    std::vector<int> saved;
    for (const auto& lump : lumps->GetActive())
        saved.push_back(lump->GetIndex());
    // No maxlumps: nothing more comes during play.
    lumps->Update(1000);
    EXPECT_EQ(lumps->GetActive().size(), 2u);
    lumps = OpenLumps(5, 0, 2);
    ASSERT_EQ(lumps->GetActive().size(), 2u) << "restored, not set up again";
    // Read from back to front to undo the reversed order, so the indices can be compared with the
    // sorted saved ones.
    std::vector<int> restored = {lumps->GetActive()[1]->GetIndex(), lumps->GetActive()[0]->GetIndex()};
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(restored, saved) << "saved lumps rejoin in reverse layout order";
    // The time away between saving and restoring is counted in whole seconds of the wall clock, so a second
    // boundary crossed meanwhile takes one more second off.
    EXPECT_LE(lumps->GetActive()[0]->GetTimer(), 59000);
    // The timer stood at 60000 and the update above took 1000, which gives 59000; one crossed
    // second makes it 58000.
    EXPECT_GE(lumps->GetActive()[0]->GetTimer(), 58000);

    // More start-on lumps than places: every place.
    TWorld::Destroy();
    // Clearing the flag and the five saved states makes the next opening a first visit again. The
    // world is destroyed beforehand, so it cannot write its lumps back over them.
    SetPref("lumps_initialized_test", 0);
    for (int i = 0; i < 5; ++i)
        SetPref(("lump_test_" + std::to_string(i) + "_state").c_str(), 0);
    lumps = OpenLumps(3, 0, 10);
    EXPECT_EQ(lumps->GetActive().size(), 3u);
}

TEST_F(LumpTest, SwitchedOffNothingMovesAndEnablingSetsUpTheFirstVisit)
{
    TLumpManager* lumps = OpenLumps(4, 3, 1, false);
    // Neither play nor time away may move a lump while the switch is off, though maxlumps and
    // starton would both allow some.
    lumps->Update(100000);
    lumps->ApplyOfflineTime(1000000);
    EXPECT_TRUE(lumps->GetActive().empty());
    EXPECT_EQ(lumps->GetWaiting().size(), 4u);
    // Enabling does the skipped first-visit setup at once: starton is 1, so one lump is ready
    // before any tick.
    lumps->Enable();
    EXPECT_EQ(Pref("lumps_enabled"), 1);
    ASSERT_EQ(lumps->GetActive().size(), 1u);
    // The tick refills growing lumps up to maxlumps; they show once grown.
    lumps->Update(16);
    // One tick fills the whole gap, from 1 to the maxlumps of 3, and leaves the fourth place
    // waiting.
    ASSERT_EQ(lumps->GetActive().size(), 3u);
    // Index 0 is the start-on lump, so index 1 is the first refill. It already has a sprite, but
    // one without a parent.
    EXPECT_EQ(lumps->GetActive()[1]->GetState(), TLump::kGrowing);
    EXPECT_EQ(lumps->GetActive()[1]->GetSprite()->GetParent(), nullptr) << "a growing lump is not shown";
    lumps->Update(30000);
    EXPECT_TRUE(lumps->GetActive()[1]->IsReady());
    EXPECT_NE(lumps->GetActive()[1]->GetSprite()->GetParent(), nullptr);
}

TEST_F(LumpTest, TimeAwayNeverLeavesMoreLumpsThanWereActiveBefore)
{
    TLumpManager* lumps = OpenLumps(6, 4, 2);
    ASSERT_EQ(lumps->GetActive().size(), 2u);
    // Ten hours in milliseconds, 36,000,000.
    lumps->ApplyOfflineTime(10u * 60u * 60u * 1000u);
    // Only an upper bound holds, since lumps may run out meanwhile but are not refilled past the 2
    // that were there.
    EXPECT_LE(lumps->GetActive().size(), 2u);
    // Each place is either active or waiting, so the two lists together must still hold all six.
    EXPECT_EQ(lumps->GetActive().size() + lumps->GetWaiting().size(), 6u);
    lumps->Update(16);
    EXPECT_EQ(lumps->GetActive().size(), 4u) << "play refills up to maxlumps";
}

TEST_F(LumpTest, ALumpIsHoveredClickedAndDugByASkilledPetOnly)
{
    WriteAsset("levels/test/lumps.xml", LumpsXml({{"1", "mound1"}, {"2", "mound1"}}));
    SetLayout("<lumps><maxlumps>0</maxlumps><starton>1</starton></lumps>", "", Places(1, 2, 2));
    StartGame();
    SetPref("lumps_enabled", 1);
    TWorld* world = Open();
    ASSERT_EQ(Lumps()->GetActive().size(), 1u);
    TLump* lump = Lumps()->GetActive()[0].get();
    // The layout says level 2, kept as 1; the rollover adds the 1 back for the player.
    EXPECT_EQ(lump->GetLevel(), 1);
    const TPoint at(300, 700);
    // Joins the zero-based level and the permission: "10" is level 1 refused, "11" level 1
    // allowed.
    ASSERT_TRUE(Lua("function OnLumpClicked(x, y, level, may) gLump = level .. may end"));
    // The hit and the cursor both depend on the pet: 6 and 8 while none can dig this lump, 5 and 4
    // once one can.
    EXPECT_EQ(lump->HitTest(at), 6);
    EXPECT_EQ(lump->GetCursorMode(false), 8);
    TRolloverInfo info;
    lump->GetRollover(info);
    EXPECT_EQ(info.text, TSharedString("Dig level 2"));
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.anchor, TVec2(300, 670));
    lump->OnClick(at);
    EXPECT_EQ(Global("gLump"), "10");
    EXPECT_EQ(world->GetTutorialManager()->GetPendingEvent(), TSharedString("lumptootough"));
    EXPECT_FALSE(world->GetClickMarker().HasPetTargetFor(lump));

    TAnimalStats* stats = GivePet(0, 1);
    EXPECT_EQ(lump->HitTest(at), 5);
    EXPECT_EQ(lump->GetCursorMode(false), 4);
    lump->OnClick(at);
    EXPECT_EQ(Global("gLump"), "11");
    EXPECT_TRUE(world->GetClickMarker().HasPetTargetFor(lump));
    // The pet's target does not expire.
    const int timer = lump->GetTimer();
    // Far longer than a lump's stay, so it would vanish here if the pet's target did not stop its
    // clock.
    Lumps()->Update(1000000);
    EXPECT_EQ(lump->GetTimer(), timer);
    TVec2 approach;
    lump->GetApproachPoint(approach, TVec2());
    // With the foot row of 23 and half a picture height of 15, 700 - 15 + 23 = 708.
    EXPECT_EQ(approach, TVec2(300, 708)) << "y - h / 2 + the foot row";
    // The level-2 row of the dig loot is the table's last, so iron comes out twice.
    std::vector<TLoot*> loot;
    // Called directly, DigUp only rolls the loot. The lump stays in place, so the full dig below
    // can still use it, and the found objects belong to the caller, who deletes them.
    EXPECT_EQ(lump->DigUp(loot, *stats), 5);
    ASSERT_EQ(loot.size(), 2u);
    EXPECT_EQ(loot[0]->GetKind(), 1);
    EXPECT_EQ(loot[0]->GetName(), TSharedString("iron"));
    for (TLoot* found : loot)
        delete found;
    // Arriving starts the pet's dig; when it ends the loot is in the world and the lump waits again.
    const size_t before = world->GetLiveLoot().size();
    // Only the growth in loot is checked, so anything already lying in the world does not matter.
    lump->OnArrive();
    EXPECT_TRUE(lump->IsBeingDug());
    TPet* pet = world->GetPlayer()->GetPet();
    // The limit of 1000 steps keeps a dig that never ends from hanging the test; the checks below
    // would fail instead.
    for (int i = 0; i < 1000 && pet->GetActivity() == TPet::kActivityDig; ++i)
        pet->Update(100);
    EXPECT_EQ(world->GetLiveLoot().size(), before + 2);
    EXPECT_TRUE(Lumps()->GetActive().empty());
    EXPECT_TRUE(lump->IsInactive());
    EXPECT_EQ(lump->GetSprite(), nullptr);
    EXPECT_EQ(Pref("lump_test_0_state"), 0);
    EXPECT_FALSE(lump->IsBeingDug());
}

TEST_F(LumpTest, ASavedLevelOutsideThePlaceIsClampedAndAnUndefinedLootIsLogged)
{
    SetLayout("<lumps><maxlumps>0</maxlumps><starton>0</starton></lumps>", "", Places(1, 1, 1));
    StartGame();
    SetPref("lumps_enabled", 1);
    // Marks the first visit as done, so opening restores the saved lump below and does not set up
    // new ones.
    SetPref("lumps_initialized_test", 1);
    SetPref("lump_test_0_state", 2);
    SetPref("lump_test_0_level", 7);
    SetPref("lump_test_0_timer", 1234);
    Open();
    ASSERT_EQ(Lumps()->GetActive().size(), 1u);
    TLump* lump = Lumps()->GetActive()[0].get();
    // The place allows only level 1, which is 0 here, so the saved 7 is brought down to 0 while
    // state and timer are kept.
    EXPECT_EQ(lump->GetLevel(), 0);
    EXPECT_EQ(lump->GetTimer(), 1234);
    EXPECT_TRUE(lump->IsReady());
    // 2000 outlasts the remaining 1234, and with maxlumps 0 nothing takes the lump's place.
    Lumps()->Update(2000);
    EXPECT_TRUE(Lumps()->GetActive().empty()) << "its stay ran out";
}

TEST_F(LumpTest, TheSampleMeadowShowsItsShopPortalTreesAndLumps)
{
    namespace fs = std::filesystem;
    const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
    const fs::path target = fs::path(m_root) / "assets";
    // Copies the real asset folders over the fixture's own, replacing files of the same name, so
    // the test runs on the shipped data.
    for (const char* folder : {"terrain", "levels", "buildings", "trees", "items", "config"})
        fs::copy(source / folder, target / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    StartGame();
    SetPref("forest_enabled", 1);
    SetPref("lumps_enabled", 1);
    BuildFileIndex();
    int units = 0;
    // The old economy is dropped so that the next GetEconomy loads from the copied files.
    DestroyEconomy();
    GetEconomy()->Load(units);
    TWorld::Create("grass", "");
    units = 0;
    // Load works in steps and returns true when done. The limit of 10000 calls ends the loop even
    // if it never finishes.
    for (int calls = 0; !TWorld::Get()->Load(units) && calls < 10000; ++calls)
    {
    }
    TWorld* world = TWorld::Get();
    ASSERT_NE(world->GetTown()->FindShop("general"), nullptr);
    ASSERT_NE(world->GetTown()->FindPortal("tropics"), nullptr);
    EXPECT_NE(world->GetTown()->FindShop("general")->GetSprite(), nullptr);
    EXPECT_EQ(world->GetForest()->GetTrees().size(), 3u);
    EXPECT_NE(world->GetForest()->GetTrees()[0]->GetSprite(), nullptr);
    EXPECT_EQ(world->GetLumpManager()->GetActive().size(), 2u);
    EXPECT_EQ(world->GetLumpManager()->GetPictures().lumps.size(), 2u);
    EXPECT_NE(world->GetLumpManager()->GetPictures().lumps[1], nullptr);
}
