// The world of a level: its set-up files, loading steps, level entry, update order, view, input and teleport.
#include "animals/animallink.h"
#include "characters/characterlink.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "shell/world.h"
#include "support/testfolders.h"

#include "../world/worldtestsupport.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/cursormanager.h"
#include "common/levellink.h"
#include "common/usersettings.h"
#include "core/base/clock.h"
#include "core/compat40/assetmap40.h"
#include "core/files/prefsdb.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economylink.h"
#include "economy/economytypes.h"
#include "economy/inventory.h"
#include "economy/loot.h"
#include "quests/questlink.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/worldsteps.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace TS50;
using worldtest::TWorldTest;

namespace
{
// A clickable with fixed answers that records its clicks.
class TProbe : public IClickable
{
public:
    // The flags are the answer to a hit inside the rectangle. In these tests 2 makes a probe that
    // takes presses and 4 one that answers only to rollover.
    TProbe(int flags, const TRect& rect) : m_flags(flags), m_rect(rect) {}
    // Outside the rectangle the answer is 0, which means no hit. The point is in world pixels, not
    // screen pixels.
    int HitTest(const TPoint& point) override { return m_rect.Contains(point) ? m_flags : 0; }
    // Two different numbers let a test read off the cursor which way the world asked.
    int GetCursorMode(bool rolloverOnly) override { return rolloverOnly ? 7 : 4; }
    void GetRollover(TRolloverInfo& info) override { info.text = "probe"; }
    void OnClick(const TPoint& point) override { clicks.push_back(point); }
    void GetScreenRect(TRect& rect) override { rect = m_rect; }
    // The points are kept as delivered, so tests can check both the number of clicks and the
    // conversion from screen to world.
    std::vector<TPoint> clicks;

private:
    int m_flags;
    TRect m_rect;
};

// There are two new_player starts on purpose: entering the level uses the last, (400, 260), while
// a teleport inside it uses the first, (300, 200). The from_tropics start serves arrivals from
// that level, and the terrain holds farms but no trees.
const char* const kLayout = "<layout>"
                            "<start><type>new_player</type><x>300</x><y>200</y></start>"
                            "<start><type>from_tropics</type><x>700</x><y>500</y></start>"
                            "<start><type>new_player</type><x>400</x><y>260</y></start>"
                            "<terrain><farms><farm><x>1</x><y>2</y></farm></farms></terrain>"
                            "</layout>";

// Gives each test a small level named glen on disk and the helpers to enter it.
class WorldTest : public TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // 64 x 32 tiles, 33 columns and 95 rows: a level of 2080 x 1504 pixels.
        WriteAsset("levels/glen/tiles.xml",
                   "<tiles><width>64</width><height>32</height><columns>33</columns><rows>95</rows></tiles>");
        WriteAsset("levels/glen/layout.xml", kLayout);
        WriteAsset("levels/glen/setup.xml", "<level><animals/></level>");
    }
    void TearDown() override
    {
        // The world goes before the base fixture is torn down, since many tests end with one still
        // standing. The call is also reached with no world, as after the preloader test, so
        // Destroy has to cope with that.
        TWorld::Destroy();
        TWorldTest::TearDown();
    }
    void Start()
    {
        StartGame();
        // The tests count on a current user: preferences are stored under it, and its name
        // replaces $PLAYER$ in speech.
        Settings()->CreateNewUser("Ann");
    }
    // Runs every loading step; answers the units reported by each call.
    TWorld* Enter(const char* level = "glen", const char* entry = "")
    {
        // Creating the world does not load it. Tests that need only settings or links call Create
        // themselves and skip the loading steps.
        TWorld::Create(level, entry);
        TWorld* world = TWorld::Get();
        // The weight is asked for before the first Load, in the same order as in the test of the
        // steps; its value is not needed here.
        world->GetWeight();
        int units = 0;
        // The cap ends the loop if loading never finishes, so a broken step shows up as failed
        // checks and not as a hang.
        for (int calls = 0; calls < 10000 && !world->Load(units); ++calls)
        {
        }
        return world;
    }
    // Writes the moment of the last visit as raw bytes under the current user. A negative
    // secondsAgo puts that moment in the future, and a bytes value below 8 stores a cut-off
    // record.
    void StoreLastTime(int64_t secondsAgo, int bytes = 8)
    {
        const int64_t stored = static_cast<int64_t>(std::time(nullptr)) - secondsAgo;
        Settings()->GetPrefsDB()->SetBinary("last_time_glen", &stored, bytes, Settings()->GetCurrentUser(),
                                            false);
    }
};
} // namespace

TEST_F(WorldTest, TheSampleSettingsLetThePlayerEaseIntoAndOutOfHisWalks)
{
    // This reads the settings in the source tree, not a copy made for the test, so editing them
    // can break it. They must be written as an asset before Start.
    std::ifstream sample(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets/config/global.xml");
    std::stringstream text;
    text << sample.rdbuf();
    WriteAsset("config/global.xml", text.str());
    Start();
    TWorld* world = Enter();
    TPlayer* player = world->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_GT(world->GetGlobalFloat("moveeaseoutdist", 0.0f), 0.0f);
    EXPECT_GT(world->GetGlobalFloat("moveeaseindist", 0.0f), 0.0f);
    // Straight down the screen from tile centre to tile centre, 20 ms at a time.
    player->SetPosition(TVec2(640.0f, 320.0f));
    player->WalkTo(TVec2(640.0f, 960.0f));
    std::vector<float> steps;
    // Positions are recorded while the walk still runs, so the update that ends it adds none. The
    // cap of 1000 updates is 20 seconds of game time.
    for (int i = 0; i < 1000 && player->UpdateMovement(20) == THuman::kMoveWalking; ++i)
        steps.push_back(player->GetPosition().y);
    // The indexing below needs at least two entries; more than ten also keeps the first, middle
    // and last steps well apart.
    ASSERT_GT(steps.size(), 10u);
    const float first = steps[0] - 320.0f;
    // Each step is the distance covered in one 20 ms update, taken from two neighbouring
    // positions, so the three values compare as speeds.
    const float middle = steps[steps.size() / 2] - steps[steps.size() / 2 - 1];
    const float last = steps.back() - steps[steps.size() - 2];
    EXPECT_LT(first, middle * 0.5f) << "the walk starts slowly";
    EXPECT_LT(last, middle * 0.5f) << "and slows down before it ends";
}

// The level's name is read through a free function, which must answer with an empty name, not a
// stale one, when no world exists.
TEST_F(WorldTest, TheAreasLearnTheLevelsNameFromTheFloorOnlyWhileAWorldLives)
{
    Start();
    EXPECT_TRUE(GetCurLevel().IsEmpty()) << "no level before the first world";
    Enter();
    EXPECT_STREQ(GetCurLevel().CStr(), "glen");
    TWorld::Destroy();
    EXPECT_TRUE(GetCurLevel().IsEmpty()) << "nor after the world is gone";
}

TEST_F(WorldTest, GlobalSettingsKeepTheirDefaultsForWhatIsMissing)
{
    // The settings mix three cases: a value, an element that is present but empty, and one that is
    // missing. They do not all fall back in the same way.
    WriteAsset("config/global.xml",
               "<global><hitbox><fruit>1.5</fruit><lump></lump><loot>2</loot></hitbox>"
               "<fruitdropspeed></fruitdropspeed><lootlife></lootlife><teleporttime>3.5"
               "</teleporttime><windowpos><craft><x>500</x></craft></windowpos></global>");
    Start();
    TWorld::Create("glen", "");
    TWorld* world = TWorld::Get();
    EXPECT_FLOAT_EQ(world->GetHitboxScale(kHitboxFruit), 1.5f);
    EXPECT_FLOAT_EQ(world->GetHitboxScale(kHitboxLump), 1.0f) << "empty leaves the scale";
    EXPECT_FLOAT_EQ(world->GetHitboxScale(kHitboxLoot), 2.0f);
    EXPECT_FLOAT_EQ(world->GetHitboxScale(kHitboxPortal), 1.0f);
    EXPECT_FLOAT_EQ(world->GetFruitDropSpeed(), 0.0f) << "present but empty";
    // An empty element counts as present and reads as 0, so the fallback of 60 is not used. The
    // missing peteventpulsetime below does get its fallback of 10.
    EXPECT_FLOAT_EQ(world->GetGlobalFloat("lootlife", 60.0f), 0.0f);
    EXPECT_FLOAT_EQ(world->GetGlobalFloat("peteventpulsetime", 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(world->GetGlobalFloat("teleporttime", 2.0f), 3.5f);
    // The file gives craft an x but no y, and the missing half reads as 0.
    EXPECT_EQ(world->GetSavedWindowPosition("craft"), TPoint(500, 0));
    EXPECT_EQ(world->GetSavedWindowPosition("todo"), TPoint(0, 0));
    EXPECT_NE(world->GetLevelSetup(), nullptr);
    EXPECT_NE(world->GetTerrainSection("farms"), nullptr);
    // A section that the layout lacks is answered with null, so callers have to check before using
    // it.
    EXPECT_EQ(world->GetTerrainSection("trees"), nullptr);
    EXPECT_EQ(world->GetLayoutSection("npcs"), nullptr);

    // Without the file the drop speed stays 1.0; an empty level folder has no sections at all.
    TWorld::Destroy();
    // The settings are read when a world is created, so the new file takes effect with the next
    // Create.
    WriteAsset("config/global.xml", "<global/>");
    TWorld::Create("nowhere", "");
    EXPECT_FLOAT_EQ(TWorld::Get()->GetFruitDropSpeed(), 1.0f);
    EXPECT_EQ(TWorld::Get()->GetLevelSetup(), nullptr);
    EXPECT_EQ(TWorld::Get()->GetLayoutSection("fx"), nullptr);
}

TEST_F(WorldTest, IconCamerasNamedAfterASlotSetItsDefaultAndOthersAreNamedCameras)
{
    // The plain hat element is the default for slot 6, and hat_strawhat is a camera for one item
    // in that slot.
    WriteAsset("config/iconcamera.xml", "<iconcameras><hat><fov>30</fov></hat><hat_strawhat><fov>60</fov>"
                                        "</hat_strawhat></iconcameras>");
    Start();
    TWorld::Create("glen", "");
    const TWorld* world = TWorld::Get();
    // The file gives angles in degrees and the camera holds radians, hence the factor.
    const float degrees = 3.1415927f / 180.0f;
    EXPECT_NEAR(world->GetIconCamera(6, "strawhat").m_fieldOfView, 60 * degrees, 1e-5f);
    // No hat_cap exists, so the lookup falls back to the slot's own 30 degrees.
    EXPECT_NEAR(world->GetIconCamera(6, "cap").m_fieldOfView, 30 * degrees, 1e-5f);
    // The strawhat entry belongs to slot 6. For slot 8 neither a named camera nor a slot default
    // is found, which leaves 45 degrees.
    EXPECT_NEAR(world->GetIconCamera(8, "strawhat").m_fieldOfView, 45 * degrees, 1e-5f) << "top default";
}

TEST_F(WorldTest, TheLuaGlobalsReachTheWorldAndGoQuietWithIt)
{
    Start();
    TWorld::Create("glen", "");
    ASSERT_TRUE(
        Lua("gLevel = GetCurLevel(); gKinds = type( CloseSpeechBubble ) .. type( CloseFloatingWindows ) "
            ".. type( AttachToGame ) .. type( SkipTutorial ) .. type( StartTeleport )"));
    EXPECT_EQ(Global("gLevel"), "glen");
    // Five names joined without separators: a missing global would put "nil" into the string.
    EXPECT_EQ(Global("gKinds"), "functionfunctionfunctionfunctionfunction");
    TWorld::Destroy();
    // The functions stay callable after the world is gone. The chunk must run without an error,
    // with GetCurLevel giving nil and StartTeleport doing nothing that stops it.
    ASSERT_TRUE(Lua("gLevel = GetCurLevel(); StartTeleport( 'x' )"));
    EXPECT_EQ(Global("gLevel"), "nil");
}

TEST_F(WorldTest, TheQuestsAndTheEconomyReachTheWorldWhileItStandsAndNothingOnceItIsGone)
{
    Start();
    TWorld::Create("glen", "");
    const TWorld* world = TWorld::Get();
    IQuestLink* quests = GetQuestLink();
    IEconomyLink* economy = GetEconomyLink();
    ASSERT_NE(quests, nullptr);
    ASSERT_NE(economy, nullptr);
    // The links must hand out the world's own objects, so pointers are compared and not contents.
    EXPECT_EQ(quests->GetQuestManager(), world->GetQuestManager());
    EXPECT_EQ(quests->GetInventory(), world->GetInventory());
    EXPECT_EQ(economy->GetInventory(), world->GetInventory());
    EXPECT_EQ(economy->GetPlayer(), world->GetPlayer());
    TWorld::Destroy();
    // The getters return null once the world is destroyed. The pointers fetched above must not be
    // used from here on.
    EXPECT_EQ(GetQuestLink(), nullptr);
    EXPECT_EQ(GetEconomyLink(), nullptr);
    // A second level gets links of its own.
    TWorld::Create("glen", "");
    ASSERT_NE(GetEconomyLink(), nullptr);
    EXPECT_EQ(GetEconomyLink()->GetInventory(), TWorld::Get()->GetInventory());
}

TEST_F(WorldTest, TheAreasLinksAnswerForTheWorldWhileItLivesAndGoWithIt)
{
    Start();
    // Before the first world there is nothing to answer, so callers of these getters have to
    // expect null.
    EXPECT_EQ(GetAnimalLink(), nullptr);
    EXPECT_EQ(GetCharacterLink(), nullptr);
    TWorld* world = Enter();
    IAnimalLink* animals = GetAnimalLink();
    ICharacterLink* characters = GetCharacterLink();
    ASSERT_NE(animals, nullptr);
    ASSERT_NE(characters, nullptr);
    ASSERT_NE(world->GetPlayer(), nullptr);
    EXPECT_EQ(animals->GetLevel(), "glen");
    EXPECT_EQ(animals->GetPlayer(), world->GetPlayer());
    EXPECT_EQ(animals->GetInventory(), world->GetInventory());
    // The marker comes back by reference, so comparing addresses shows that both sides share one
    // object and not a copy.
    EXPECT_EQ(&animals->GetClickMarker(), &world->GetClickMarker());
    EXPECT_EQ(characters->GetPlayer(), world->GetPlayer());
    EXPECT_EQ(characters->GetNPCManager(), world->GetNPCManager());
    EXPECT_EQ(characters->GetTileEngine(), world->GetTileEngine());
    TWorld::Destroy();
    EXPECT_EQ(GetAnimalLink(), nullptr);
    EXPECT_EQ(GetCharacterLink(), nullptr);
}

TEST_F(WorldTest, TheStepsRunOneCallAtATimeAndReportTheirWeights)
{
    Start();
    TWorld::Create("glen", "");
    TWorld* world = TWorld::Get();
    const int total = world->GetWeight();
    const std::vector<int> weights = world->GetStepWeights();
    // The count is fixed here, so adding or removing a loading step means changing this test in
    // several places.
    ASSERT_EQ(weights.size(), 15u);
    EXPECT_EQ(weights[12], 1) << "the final set-up";
    std::vector<int> perStep(15, 0);
    int sum = 0;
    bool done = false;
    for (int calls = 0; calls < 10000 && !done; ++calls)
    {
        // The step is read before the call because Load may move on to the next one; the units
        // belong to the step that did the work.
        const int step = world->GetLoadingStepIndex();
        int units = 0;
        done = world->Load(units);
        perStep[size_t(step)] += units;
        sum += units;
    }
    ASSERT_TRUE(done);
    // When all is done the index stands one past the last step, equal to their number.
    EXPECT_EQ(world->GetLoadingStepIndex(), 15);
    // Step 0 is left out of the exact comparison, and for the same reason the sum below has only a
    // lower bound.
    for (size_t i = 1; i < 15; ++i)
        EXPECT_EQ(perStep[i], weights[i]) << "step " << i;
    EXPECT_GE(sum, total);
    const std::string log = Log();
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(log.find("World load load " + std::to_string(i) + " done..."), std::string::npos) << i;
    // The tile step made the grid from the level's size: 2080 x 1504 gives 11 x 8 cells.
    ASSERT_NE(world->GetHitGrid(), nullptr);
    EXPECT_EQ(world->GetHitGrid()->GetColumns(), 11);
    EXPECT_EQ(world->GetHitGrid()->GetRows(), 8);
    int units = 0;
    // Calling Load again after the end is harmless: it answers done at once and reports no units,
    // so a progress bar would not run past its end.
    EXPECT_TRUE(world->Load(units));
    EXPECT_EQ(units, 0);
}

TEST_F(WorldTest, ThePreloaderLoadsOneImageACallAndCountsEveryFile)
{
    struct TCase
    {
        const char* folder;
        const char* other;
        // The units expected from each call in turn; in both cases they add up to the weight of 4.
        std::vector<int> reports;
    };
    // The place of the text file among the images decides the reports. In pre1 it comes after
    // b.png, so the third call counts it together with c.png and the fourth finds nothing left. In
    // pre2 it comes last, and the fourth call counts it alone.
    const TCase cases[] = {{"pre1/", "b_notes.txt", {1, 1, 2, 0}}, {"pre2/", "d_notes.txt", {1, 1, 1, 1}}};
    for (const TCase& c : cases)
    {
        for (const char* image : {"a.png", "b.png", "c.png"})
            WriteSolid(std::string(c.folder) + image, 2, 2, 0xFF00FF00u);
        WriteAsset(std::string(c.folder) + c.other, "notes");
    }
    Start();
    for (const TCase& c : cases)
    {
        TS40::TAssetMap40 map;
        TWorldTexturePreloader preloader(c.folder, &map);
        // The weight counts all four files, the text file included, although it is not an image to
        // load.
        EXPECT_EQ(preloader.GetWeight(), 4);
        std::vector<int> reports;
        bool done = false;
        // Ten calls are more than either case needs; the limit keeps a preloader that never
        // finishes from hanging the test.
        while (!done && reports.size() < 10)
        {
            int units = 0;
            done = preloader.Load(units);
            reports.push_back(units);
        }
        EXPECT_EQ(reports, c.reports) << c.folder;
    }
}

TEST_F(WorldTest, ANewPlayerStartsAtTheLastNewPlayerStartAndIsSetUpOnce)
{
    // The file is the "newuser" element itself; the later of two amounts holds.
    WriteAsset("config/newcharacter.xml", "<?xml version=\"1.0\"?>\n<!-- starting things -->\n"
                                          "<newuser><money>100</money><money>250</money></newuser>");
    Start();
    TWorld* world = Enter();
    // The layout's first new_player start is (300, 200), so this proves that the later one wins on
    // entry.
    EXPECT_EQ(world->GetPlayer()->GetPosition(), TVec2(400, 260));
    // The fallback of 1 means that a flag which was never written would fail here; the set-up has
    // to store the 0.
    EXPECT_EQ(Settings()->GetIntPreference("need_setup", 1), 0);
    EXPECT_EQ(world->GetInventory()->GetMoney(), 250);
    EXPECT_NE(world->GetTutorialManager(), nullptr);
    // A new player has no time away.
    EXPECT_EQ(world->GetFlowerManager()->GetQuietUpdateCount(), 0);
}

TEST_F(WorldTest, ANewPlayerFileWrappedInAnOuterElementReadsTheSame)
{
    // Here newuser is a child and not the root element; both shapes of the file have to give the
    // same start.
    WriteAsset("config/newcharacter.xml",
               "<newcharacter><newuser><money>250</money></newuser></newcharacter>");
    Start();
    TWorld* world = Enter();
    EXPECT_EQ(Settings()->GetIntPreference("need_setup", 1), 0);
    EXPECT_EQ(world->GetInventory()->GetMoney(), 250);
}

TEST_F(WorldTest, ANewPlayerWhoseSetUpCannotRunStillOwesIt)
{
    // No config/newcharacter.xml: no starting things, and the set-up is still owed for the next entry.
    Start();
    TWorld* world = Enter();
    // With the fallback at 1, this holds whether the flag was stored as 1 or not written at all.
    // Either way the next entry tries the set-up again.
    EXPECT_EQ(Settings()->GetIntPreference("need_setup", 1), 1);
    EXPECT_EQ(world->GetInventory()->GetMoney(), 0);
}

TEST_F(WorldTest, AReturningPlayerStandsWhereHeWasOrWhereHeCameFrom)
{
    Start();
    // Clearing the flag is what makes the user a returning player; otherwise the entry would run
    // the new-player path.
    Settings()->SetIntPreference("need_setup", 0, false);
    Settings()->SetIntPreference("player_pos_x", 120, false);
    Settings()->SetIntPreference("player_pos_y", 340, false);
    EXPECT_EQ(Enter()->GetPlayer()->GetPosition(), TVec2(120, 340));
    TWorld::Destroy();
    Settings()->SetIntPreference("player_pos_x", -1, false);
    // One bad coordinate discards the pair: the valid 340 is dropped along with the -1.
    Settings()->SetIntPreference("player_pos_y", 340, false);
    EXPECT_EQ(Enter()->GetPlayer()->GetPosition(), TVec2(0, 0)) << "a coordinate below 0 is ignored";
    TWorld::Destroy();
    // The entry name selects the start whose type is "from_" plus that name, here from_tropics at
    // (700, 500).
    EXPECT_EQ(Enter("glen", "tropics")->GetPlayer()->GetPosition(), TVec2(700, 500));
    TWorld::Destroy();
    EXPECT_EQ(Enter("glen", "moon")->GetPlayer()->GetPosition(), TVec2(0, 0)) << "no start from there";
}

// A position saved in another level (an old save of a portal trip) would strand the player off this one's
// ground.
TEST_F(WorldTest, ASavedPositionOutsideTheLevelStartsThePlayerAtItsStart)
{
    Start();
    Settings()->SetIntPreference("need_setup", 0, false);
    // The level is 2080 x 1504 pixels.
    for (const TVec2& saved : {TVec2(3000, 200), TVec2(200, 1504), TVec2(2080, 0)})
    {
        Settings()->SetIntPreference("player_pos_x", static_cast<int>(saved.x), false);
        Settings()->SetIntPreference("player_pos_y", static_cast<int>(saved.y), false);
        EXPECT_EQ(Enter()->GetPlayer()->GetPosition(), TVec2(400, 260)) << saved.x << ", " << saved.y;
        EXPECT_NE(Log().find(TSharedString::Printf("Saved position (%d, %d) lies outside glen (2080 x 1504)",
                                                   static_cast<int>(saved.x), static_cast<int>(saved.y))
                                 .CStr()),
                  std::string::npos)
            << Log();
        // Without the corrected value in the preferences, the next entry would meet the same bad
        // position again.
        EXPECT_EQ(Settings()->GetIntPreference("player_pos_x", -1), 400) << "the start is saved in its place";
        TWorld::Destroy();
    }
    Settings()->SetIntPreference("player_pos_x", 2079, false);
    Settings()->SetIntPreference("player_pos_y", 1503, false);
    EXPECT_EQ(Enter()->GetPlayer()->GetPosition(), TVec2(2079, 1503)) << "the last pixel is still inside";
}

TEST_F(WorldTest, TheTimeAwayReachesTheGrowingThingsInMilliseconds)
{
    // A second may tick over between storing and entering: lo and hi bound the time handed on.
    struct TCase
    {
        // Seconds since the last visit; a negative number stands for a clock that was set back in
        // between.
        int64_t away;
        int bytes;
        // Whether a catch-up update is expected at all, which is a separate matter from a time of
        // 0.
        bool handed;
        unsigned lo, hi;
    };
    // Times are handed on as unsigned milliseconds. 4294960 seconds give 4294960000, just below
    // the 32-bit limit of 4294967295. Sixty days would be 5184000000 and are held at the limit
    // instead of wrapping round. A time in the future becomes 0 but is still handed on, while a
    // record of 4 bytes is ignored.
    const TCase cases[] = {
        {90, 8, true, 90000u, 92000u},
        {4294960, 8, true, 4294960000u, 4294962000u},
        {60LL * 24 * 3600, 8, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {-3600, 8, true, 0u, 0u},
        {90, 4, false, 0u, 0u},
    };
    Start();
    Settings()->SetIntPreference("need_setup", 0, false);
    for (const TCase& c : cases)
    {
        StoreLastTime(c.away, c.bytes);
        TWorld* world = Enter();
        EXPECT_EQ(world->GetFlowerManager()->GetQuietUpdateCount(), c.handed ? 1 : 0)
            << c.away << " " << c.bytes;
        const unsigned ms = world->GetGarden()->GetOfflineTime();
        EXPECT_GE(ms, c.lo) << c.away;
        EXPECT_LE(ms, c.hi) << c.away;
        // The garden, the characters and the flowers must all get the same figure, or they would
        // grow out of step.
        EXPECT_EQ(world->GetNPCManager()->GetOfflineTime(), ms);
        EXPECT_EQ(world->GetFlowerManager()->GetOfflineTime(), ms);
        TWorld::Destroy();
        // Destroy has just stored a fresh time for this level; emptying the record keeps it out of
        // the next case.
        Settings()->GetPrefsDB()->SetBinary("last_time_glen", "", 0, Settings()->GetCurrentUser(), false);
    }
    // Leaving the level stores the time as 8 bytes.
    Enter();
    TWorld::Destroy();
    int64_t stored = 0;
    // With no buffer the call answers the size of the record; with one that is large enough it
    // fills it and answers 0.
    EXPECT_EQ(Settings()->GetPrefsDB()->GetBinary("last_time_glen", nullptr, 0, Settings()->GetCurrentUser()),
              8);
    EXPECT_EQ(Settings()->GetPrefsDB()->GetBinary("last_time_glen", &stored, 8, Settings()->GetCurrentUser()),
              0);
    EXPECT_NEAR(double(stored), double(std::time(nullptr)), 5.0);
}

// Leaving and coming back read the calendar source, so a run can say how long the player was away without
// waiting for it.
TEST_F(WorldTest, TheTimeAwayIsReadOnTheCalendarSource)
{
    Start();
    Settings()->SetIntPreference("need_setup", 0, false);
    int64_t now = 1700000000;
    // The source captures now by reference, so adding to the variable moves the calendar forward
    // with no waiting.
    SetCalendarSource([&now] { return now; });
    Enter();
    TWorld::Destroy();
    int64_t stored = 0;
    EXPECT_EQ(Settings()->GetPrefsDB()->GetBinary("last_time_glen", &stored, 8, Settings()->GetCurrentUser()),
              0);
    // Exact equality is possible here, unlike in the test above, because the clock stands still
    // between the two reads.
    EXPECT_EQ(stored, now);
    now += 3600;
    TWorld* world = Enter();
    // One hour: 3600 seconds times 1000.
    EXPECT_EQ(world->GetGarden()->GetOfflineTime(), 3600000u);
    // Leaving reads the calendar as well, so the world has to go while the source is still in
    // place.
    TWorld::Destroy();
    // The source refers to a local variable of this test and must be taken out before that
    // variable goes. Null brings back the system's time.
    SetCalendarSource(nullptr);
    EXPECT_NEAR(double(GetCalendarSeconds()), double(std::time(nullptr)), 5.0);
}

TEST_F(WorldTest, CentringClampsTheViewToTheLevel)
{
    Start();
    TWorld* world = Enter();
    world->GetTileEngine()->SetTileSize(64, 32);
    world->GetTileEngine()->Resize(94, 32); // 2016 x 1488: 1984 + 32 wide, 93 x 16 high
    struct TCase
    {
        TVec2 point;
        TVec2 scroll;
        bool clamped;
    };
    // The view is 800 x 600, so the furthest scroll is 2016 - 800 = 1216 across and 1488 - 600 =
    // 888 down.
    const float right = world->GetTileEngine()->GetWorldWidth() - 800,
                bottom = world->GetTileEngine()->GetWorldHeight() - 600;
    // The scroll is the point less half the view. (1000, 700) gives (600, 400) and fits; (100,
    // 100) would give (-300, -200) and is held at 0; (1900, 1400) would give (1500, 1100) and is
    // held at the far corner.
    for (const TCase& c :
         {TCase{TVec2(100, 100), TVec2(0, 0), true}, TCase{TVec2(1000, 700), TVec2(600, 400), false},
          TCase{TVec2(1900, 1400), TVec2(right, bottom), true}})
    {
        // The return value tells whether the view had to be held back, not whether it moved.
        EXPECT_EQ(world->CenterViewOn(c.point), c.clamped) << c.point.x;
        EXPECT_EQ(world->GetScrollPosition(), c.scroll) << c.point.x;
        EXPECT_EQ(world->GetViewTranslation(), TVec2(-c.scroll.x, -c.scroll.y));
    }
    // The characters keep a view position of their own, which must follow; the values are those of
    // the last case.
    EXPECT_EQ(world->GetNPCManager()->GetViewPosition(), TVec2(right, bottom));
    EXPECT_EQ(world->GetViewCenter(), TVec2(right + 400, bottom + 300));
}

TEST_F(WorldTest, BarsGrowWhileInputIsBlockedAndThePromptShowsTheUpdateAfter)
{
    Start();
    TWorld* world = Enter();
    // The window needs a modal to be created in, so one is pushed first. The prompt has to exist
    // before the bars are full, as the world looks it up by name.
    ASSERT_TRUE(
        Lua("PushModal( 'speech' ); Window{ name = 'speechcontinue', x = 0, y = 0, w = 10, h = 10 }()"))
        << Log();
    TWindow* prompt = GetWindowManager()->GetRootWindow()->FindChild("speechcontinue", -1);
    ASSERT_NE(prompt, nullptr);
    world->OpenSpeechBubble("player", "", "Hello $PLAYER$ and $PLAYER$");
    EXPECT_EQ(world->GetSpeechBubble()->GetText(), TSharedString("Hello Ann and $PLAYER$"));
    ASSERT_TRUE(world->IsInputBlocked());
    // The bars grow by 0.1 per millisecond: 31 updates of 16 ms make 496 ms and a height of 49.6.
    // The next would reach 51.2 and is held at 50.
    for (int i = 0; i < 31; ++i)
        world->Update(16);
    EXPECT_NEAR(world->GetBarHeight(), 49.6f, 1e-3f);
    world->Update(16);
    EXPECT_FLOAT_EQ(world->GetBarHeight(), 50.0f);
    // Reaching full height does not show the prompt in the same update; both bits of 0x300 appear
    // in the one after.
    EXPECT_EQ(prompt->GetFlags() & 0x300u, 0u);
    world->Update(16);
    EXPECT_EQ(prompt->GetFlags() & 0x300u, 0x300u);
    EXPECT_TRUE(world->IsScreenDimmed());
    // The craft menu waits while input is blocked, and the bars shrink once it is free.
    ASSERT_TRUE(Lua("function ForceOpenCraftMenu( name ) gCraft = name end"));
    world->ForceOpenCraftMenu("Tom's stew");
    world->Update(16);
    EXPECT_EQ(Global("gCraft"), "nil");
    ASSERT_TRUE(Lua("CloseSpeechBubble()"));
    EXPECT_EQ(world->GetSpeechBubble(), nullptr);
    // One update does both jobs: the request that was kept waiting runs, and the bars lose 0.1 per
    // millisecond, 50 - 1.6 = 48.4.
    world->Update(16);
    EXPECT_EQ(Global("gCraft"), "Tom's stew");
    EXPECT_NEAR(world->GetBarHeight(), 48.4f, 1e-3f);
}

TEST_F(WorldTest, QueuedStatementsRunInOrderAtTheEndOfTheUpdate)
{
    Start();
    TWorld* world = Enter();
    // The "or ''" lets whichever statement runs first start from nothing, so the result shows the
    // order and does not depend on it.
    world->QueueScript("gOrder = ( gOrder or '' ) .. 'a'");
    world->QueueScript("gOrder = ( gOrder or '' ) .. 'b'");
    EXPECT_EQ(Global("gOrder"), "nil");
    world->Update(16);
    EXPECT_EQ(Global("gOrder"), "ab");
    // The queue must be empty after it has run; a second update would otherwise give "abab".
    world->Update(16);
    EXPECT_EQ(Global("gOrder"), "ab");
}

TEST_F(WorldTest, PressesClickObjectsOrWalkAndAreSwallowedWhileBlocked)
{
    Start();
    TWorld* world = Enter();
    world->GetTileEngine()->Resize(189, 33);
    world->CenterViewOn(
        TVec2(700.7f, 500.7f)); // scroll (300.7, 200.7): the translation truncates to -300, -200
    // Both rectangles are in world pixels. With the translation of (-300, -200), the taker shows
    // at (100, 100) to (200, 200) on the screen.
    TProbe taker(2, TRect(400, 300, 500, 400));
    TProbe hover(4, TRect(600, 300, 700, 400));
    world->AddClickable(&taker, 10);
    world->AddClickable(&hover, 10);
    EXPECT_TRUE(world->OnMouseDown(TPoint(150, 150)));
    ASSERT_EQ(taker.clicks.size(), 1u);
    // The click arrives in world pixels: 150 + 300 and 150 + 200.
    EXPECT_EQ(taker.clicks[0], TPoint(450, 350));
    EXPECT_EQ(world->GetLastClicked(), &taker);
    EXPECT_FALSE(world->IsWalkHeld());
    // A rollover-only object takes no press: the player walks there over open ground.
    EXPECT_TRUE(world->OnMouseDown(TPoint(350, 150)));
    EXPECT_TRUE(hover.clicks.empty());
    EXPECT_TRUE(world->IsWalkHeld());
    IDestination* owner = nullptr;
    // The press only notes the ground target; the marker is read after an update has passed.
    world->Update(16);
    ASSERT_TRUE(world->GetClickMarker().GetPlayerTarget(nullptr, &owner, nullptr));
    // For open ground the world itself is the destination, so it is the owner that the player will
    // report to.
    EXPECT_EQ(owner, static_cast<IDestination*>(world));
    EXPECT_TRUE(world->OnMouseUp(TPoint(360, 150)));
    EXPECT_FALSE(world->IsWalkHeld());
    EXPECT_EQ(world->GetPlayer()->GetGoalPosition(), TVec2(660, 350)) << "one last aim at the release point";
    // Moves: the rollover-only object shows its rollover cursor, the taker its own.
    EXPECT_FALSE(world->OnMouseMove(TPoint(350, 150), true));
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 7);
    EXPECT_TRUE(world->OnMouseMove(TPoint(150, 150), true));
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 4);
    // The second argument overrides the position: when it is false, even a point over the taker
    // gives no hit and the default cursor.
    EXPECT_FALSE(world->OnMouseMove(TPoint(150, 150), false));
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 0);
    // While blocked or teleporting a press is swallowed with the default cursor.
    TRewardEntry coin;
    coin.kind = TRewardEntry::kMoney;
    // Opening a reward scene is one way to block input; closing it below frees the input again
    // before the teleport is tried.
    world->GetRewardScene()->AddRewards("molly", true, -1, {coin}, {});
    ASSERT_TRUE(world->IsInputBlocked());
    // A move just before the press makes sure that the cursor has to be correct at the moment of
    // the swallowed press.
    world->OnMouseMove(TPoint(150, 150), true);
    // A swallowed press still answers true, so it counts as handled; the unchanged click count
    // shows that the object did not get it.
    EXPECT_TRUE(world->OnMouseDown(TPoint(150, 150)));
    EXPECT_EQ(taker.clicks.size(), 1u);
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 0);
    world->GetRewardScene()->Close();
    world->StartTeleport("tropics");
    EXPECT_TRUE(world->OnMouseDown(TPoint(150, 150)));
    EXPECT_EQ(taker.clicks.size(), 1u);
    // The world holds plain pointers to the probes and outlives this function, as it is destroyed
    // in TearDown. They must be taken out before they go, and that also clears the last clicked
    // object.
    world->RemoveClickable(&taker, true);
    world->RemoveClickable(&hover, true);
    EXPECT_EQ(world->GetLastClicked(), nullptr);
}

TEST_F(WorldTest, AHeldWalkReAimsAfterHalfASecondOrNearItsGoal)
{
    Start();
    TWorld* world = Enter();
    world->GetTileEngine()->Resize(189, 33);
    world->GetPlayer()->SetPosition(TVec2(100, 100));
    // This centre gives a scroll of (0, 0), so screen and world points are the same in this test.
    world->CenterViewOn(TVec2(400, 300));
    // Each walk the player starts runs OnPlayerMove.
    ASSERT_TRUE(Lua("gWalks = 0; function OnPlayerMove() gWalks = gWalks + 1 end"));
    auto walkCount = [&] { return std::stoi(Global("gWalks")); };
    world->OnMouseDown(TPoint(700, 100));
    world->Update(16); // the player takes the ground target
    // The count is taken as a base once the first walk has begun, so the checks below do not
    // depend on how many calls that took.
    const int walks = walkCount();
    world->OnMouseMove(TPoint(700, 500), true);
    world->Update(16);
    EXPECT_EQ(walkCount(), walks) << "within 500 ms and far from the goal";
    // The clock is advanced by 501000 microseconds, just over the 500 ms after which a held walk
    // aims again.
    m_windows->AdvanceTime(501000);
    world->Update(16);
    EXPECT_EQ(walkCount(), walks + 1);
    EXPECT_EQ(world->GetPlayer()->GetWalkTarget(), TVec2(700, 500));
    // Three updates of 16 ms. The held time adds up the update steps, so the jump of the clock
    // above does not count in it.
    EXPECT_EQ(world->GetHeldWalkTime(), 48);
    // Leaving the window ends the hold as a release would; otherwise the player would go on
    // following a mouse that is no longer there.
    world->OnMouseLeave();
    EXPECT_FALSE(world->IsWalkHeld());
    EXPECT_EQ(world->GetHeldWalkTime(), 0);
}

TEST_F(WorldTest, FeaturesAreStoredPerUserAndTeleportSwitchesShowTheirWindow)
{
    Start();
    TWorld* world = Enter();
    ASSERT_TRUE(
        Lua("PushModal( 'hud' ); Window{ name = 'teleport_tropics', x = 0, y = 0, w = 10, h = 10 }()"));
    TWindow* button = GetWindowManager()->GetRootWindow()->FindChild("teleport_tropics", -1);
    ASSERT_NE(button, nullptr);
    // The bits are cleared first, so that finding them set below can only come from Enable.
    button->RemoveFlags(0x300);
    EXPECT_TRUE(world->Enable("teleport_tropics"));
    // The switch is kept as a preference and so outlasts this world.
    EXPECT_EQ(Settings()->GetIntPreference("teleport_tropics", 0), 1);
    EXPECT_EQ(button->GetFlags() & 0x300u, 0x300u);
    EXPECT_FALSE(world->IsEnabled("droprecipes"));
    EXPECT_TRUE(world->Enable("droprecipes"));
    EXPECT_TRUE(world->IsEnabled("droprecipes"));
    // This name is passed on to the forest, which keeps its own state.
    EXPECT_TRUE(world->Enable("fruit"));
    EXPECT_TRUE(world->GetForest()->IsEnabled());
    // An unknown name answers true as well, so the result does not tell whether a feature exists.
    EXPECT_TRUE(world->Enable("no such thing"));
}

TEST_F(WorldTest, ATeleportWithinTheLevelLandsAtTheStartAndOneElsewhereRunsTheLoadingScreen)
{
    WriteAsset("config/global.xml", "<global><teleporttime>2.0</teleporttime></global>");
    Start();
    TWorld* world = Enter();
    ASSERT_TRUE(Lua("function OnTeleportStart( x, y ) gStart = x .. ',' .. y end "
                    "function OnTeleportEnd( x, y ) gEnd = x .. ',' .. y end"));
    world->GetPlayer()->SetPosition(TVec2(55.9f, 66.2f));
    world->StartTeleport("glen");
    // The script gets whole pixels with the fraction cut off: 55.9 becomes 55.
    EXPECT_EQ(Global("gStart"), "55,66");
    EXPECT_EQ(world->GetTeleportCountdown(), 2000);
    // 124 updates of 16 ms make 1984 ms, just short of the 2000; the next one reaches it exactly
    // and ends the teleport.
    for (int i = 0; i < 124; ++i)
        world->Update(16);
    EXPECT_TRUE(world->IsTeleporting());
    world->Update(16);
    EXPECT_FALSE(world->IsTeleporting());
    EXPECT_EQ(world->GetPlayer()->GetPosition(), TVec2(300, 200)) << "the first new-player start";
    EXPECT_EQ(Global("gEnd"), "300,200");
    EXPECT_EQ(world->GetTeleportCount(), 1);
    // To another level: the user's level reaches the chunk quoted, whatever it holds.
    ASSERT_TRUE(Lua("function PopModal( name ) gPopped = name end function DoModal( f ) gLoaded = f end"));
    // The apostrophe would end a single-quoted Lua string early if the name were pasted in as it
    // is.
    Settings()->SetCurrentLevel("o'hare");
    world->StartTeleport("tropics");
    // Finishing directly skips the countdown that the first half has already covered.
    world->FinishTeleport();
    EXPECT_EQ(Global("gLastLevel"), "o'hare");
    EXPECT_EQ(Global("gUsedTeleporter"), "true");
    EXPECT_EQ(Global("gPopped"), "thegame");
    EXPECT_EQ(Global("gLoaded"), "scripts/loading.lua");
    // The current level must have changed by now, while gLastLevel above still holds the one that
    // was left.
    EXPECT_EQ(Settings()->GetCurrentLevel(), TSharedString("tropics"));
    EXPECT_FALSE(world->IsTeleporting());
}

TEST_F(WorldTest, LootKilledDuringItsOwnUpdateLeavesTheOthersUpdating)
{
    Start();
    TWorld* world = Enter();
    struct TSelfKilling : TLoot
    {
        using TLoot::TLoot;
        void Update(unsigned) override
        {
            // The count goes up before the kill, because the object may no longer exist once
            // KillLoot has been called.
            ++updates;
            if (GetId() == 1)
                TWorld::Get()->KillLoot(this);
        }
        int updates = 0;
    };
    // The ids come out as 1 and 2, and Update relies on that to pick the one that kills itself.
    // The world takes over both objects; the test does not delete them.
    auto* first = new TSelfKilling(world->NextLootId(), 1, "apple", TVec2(), false, 0);
    auto* second = new TSelfKilling(world->NextLootId(), 1, "apple", TVec2(), false, 0);
    world->AddLoot(first);
    world->AddLoot(second);
    EXPECT_EQ(world->GetLastLootId(), 2);
    EXPECT_EQ(world->CountLoot(1, "apple"), 2);
    world->Update(16);
    // If the removal upset the loop over the loot, the second piece would be skipped or updated
    // twice here.
    EXPECT_EQ(second->updates, 1);
    EXPECT_TRUE(world->IsLootGone(1));
    EXPECT_FALSE(world->IsLootGone(2));
    // The search has to pass over the killed piece and find the remaining one; 0 means that there
    // is none.
    EXPECT_EQ(world->FindLootId("apple"), 2);
    EXPECT_EQ(world->FindLootId("pear"), 0);
    world->Update(16);
    EXPECT_EQ(second->updates, 2);
}

TEST_F(WorldTest, ThePlayerQueuesOneCraftOrderPerRecipeAndSavesWhereHeIsPlaced)
{
    Start();
    TWorld* world = Enter();
    TPlayer* player = world->GetPlayer();
    // Placing the player writes the preferences at once, with the fractions cut off, so no save
    // call is needed.
    player->SetPosition(TVec2(123.7f, 456.2f));
    EXPECT_EQ(Settings()->GetIntPreference("player_pos_x", -1), 123);
    EXPECT_EQ(Settings()->GetIntPreference("player_pos_y", -1), 456);
    TRecipe soup;
    soup.itemName = "soup";
    TRecipe stew;
    stew.itemName = "stew";
    // Ordering the same recipe twice raises the count of the waiting order to 2 and adds no second
    // action.
    player->Craft(&soup, 0, 0, 0, 0);
    player->Craft(&soup, 0, 0, 0, 0);
    ASSERT_EQ(player->GetCrafts().size(), 1u);
    EXPECT_EQ(player->GetCrafts().front().count, 2);
    ASSERT_EQ(player->GetActions().size(), 1u);
    EXPECT_EQ(player->GetActions().front().action, kActionCraft);
    // Another recipe is a new order with its own craft action, as the first has not started playing.
    player->Craft(&stew, 1, 2, 3, 4);
    EXPECT_EQ(player->GetCrafts().size(), 2u);
    EXPECT_EQ(player->GetActions().size(), 2u);
    // A forgotten watcher leaves its entries queued.
    EXPECT_TRUE(player->HasAnimWatcher(player));
    // Afterwards the entries no longer report to this watcher, yet both actions still have to
    // play.
    player->ForgetAnimWatcher(player);
    EXPECT_FALSE(player->HasAnimWatcher(player));
    EXPECT_EQ(player->GetActions().size(), 2u);
    // The orders were given the addresses of local recipes; emptying the list here keeps it from
    // outliving them.
    player->ReturnUnfinishedCrafts(*world->GetInventory());
    EXPECT_TRUE(player->GetCrafts().empty());
}

TEST_F(WorldTest, ClosingWindowsTakesOnlyTheNamedOnesAndAnOpenShopKeepsItself)
{
    Start();
    TWorld* world = Enter();
    // Into the top modal, a new one first when asked.
    auto open = [&](std::vector<const char*> names, bool push = false)
    {
        // Windows go into whichever modal is on top, so later calls without push add to the same
        // one.
        std::string chunk = push ? "PushModal( 'hud' );" : "";
        for (const char* name : names)
            chunk += std::string(" Window{ name = '") + name + "', x = 0, y = 0, w = 10, h = 10 }();";
        ASSERT_TRUE(Lua(chunk.c_str()));
    };
    // Looks through the whole tree from the root, so the answer does not depend on which modal
    // holds the window.
    auto isOpen = [](const char* name)
    { return GetWindowManager()->GetRootWindow()->FindChild(name, -1) != nullptr; };
    open({"questtrackerwin", "craftwin", "inventorywin", "petprofilewin", "seedmenu", "stablemenu",
          "otherwin"},
         true);
    // This closes a fixed set of names. The seed menu is not among them and goes only with the
    // wider CloseFloatingWindows.
    world->CloseOpenWindows();
    for (const char* name : {"questtrackerwin", "craftwin", "inventorywin", "petprofilewin"})
        EXPECT_FALSE(isOpen(name)) << name;
    EXPECT_TRUE(isOpen("seedmenu"));
    world->CloseFloatingWindows();
    EXPECT_FALSE(isOpen("seedmenu"));
    EXPECT_FALSE(isOpen("stablemenu"));
    EXPECT_TRUE(isOpen("otherwin"));

    // Without a shop the inventory stays; with one, the inventory goes and the shop stays.
    open({"inventorywin"});
    world->CloseFloatingWindows();
    EXPECT_TRUE(isOpen("inventorywin"));
    // The shop joins the inventory that is still open from the step above, and its presence is
    // what makes the same call close the inventory.
    open({"shopmenuwin"});
    world->CloseFloatingWindows();
    EXPECT_FALSE(isOpen("inventorywin"));
    EXPECT_TRUE(isOpen("shopmenuwin"));
}

TEST_F(WorldTest, ASpeechBubbleBlocksInputUntilItClosesAndFillsInThePlayersNameOnce)
{
    Start();
    TWorld* world = Enter();
    world->GetTileEngine()->Resize(189, 33);
    TPlayer* player = world->GetPlayer();
    player->SetPosition(TVec2(300, 200));
    // The probe covers the whole view, so a press that is not swallowed is sure to reach it.
    TProbe taker(2, TRect(0, 0, 2000, 2000));
    world->AddClickable(&taker, 10);
    // Closing with nothing open does nothing.
    world->CloseSpeechBubble();
    EXPECT_FALSE(world->IsInputBlocked());

    // Three placeholders with two outcomes: the first $PLAYER$ becomes the name and the second
    // stays as written, while $PETSPECIES$ turns into nothing here.
    world->OpenSpeechBubble("player", "nobody", "Hi $PLAYER$, $PLAYER$! Where is my $PETSPECIES$?");
    TSpeechBubble* bubble = world->GetSpeechBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->GetText(), TSharedString("Hi Ann, $PLAYER$! Where is my ?"));
    // The partner is nowhere, so at (0, 0): left of the player, and the player's bubble does not face.
    EXPECT_FALSE(bubble->IsFacing());
    // Anchored over the player's head, in screen terms.
    const TVec2 head = player->GetHeadPoint();
    // The head point and the translation are each cut to whole pixels before they are added;
    // adding first could differ by a pixel.
    EXPECT_EQ(bubble->GetAnchor(), TVec2(float(int(head.x) + int(world->GetViewTranslation().x)),
                                         float(int(head.y) + int(world->GetViewTranslation().y))));
    EXPECT_TRUE(world->IsInputBlocked());
    EXPECT_TRUE(world->OnMouseDown(TPoint(100, 100)));
    EXPECT_TRUE(taker.clicks.empty()) << "a press while a bubble shows is swallowed";

    // An unknown speaker speaks at (0, 0) plus the view's translation; the new bubble replaces the old.
    const int opened = TSpeechBubble::GetOpenedCount();
    world->OpenSpeechBubble("stranger", "", "Hello.");
    ASSERT_NE(world->GetSpeechBubble(), nullptr);
    EXPECT_EQ(TSpeechBubble::GetOpenedCount(), opened + 1);
    // With no partner named the bubble faces, in contrast to the first one, whose partner was
    // looked for and placed at (0, 0).
    EXPECT_TRUE(world->GetSpeechBubble()->IsFacing());
    world->CloseSpeechBubble();
    EXPECT_EQ(world->GetSpeechBubble(), nullptr);
    EXPECT_FALSE(world->IsInputBlocked());
    // The same press as before now reaches the probe, which shows that the bubble alone was
    // holding it back.
    EXPECT_TRUE(world->OnMouseDown(TPoint(100, 100)));
    EXPECT_EQ(taker.clicks.size(), 1u);
    // The probe is a local variable and the world still stands, so it has to be taken out here.
    world->RemoveClickable(&taker, true);
}
