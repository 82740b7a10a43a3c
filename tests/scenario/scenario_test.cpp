// Plays the game end to end: the scenario runner on the sample content, twice on the same folders.
#include "core/base/buildsecrets.h"
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/files/prefsdb.h"
#include "support/childprocess.h"
#include "support/programfolder.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class ScenarioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        const fs::path program = m_folder.Root() / "program";
        fs::create_directories(program / "assets");
        // A link where the file system allows it: runs side by side would each hold a copy of the runner.
        const fs::path built = fs::path(TS50::testsupport::BuildDir()) / "thistledown_scenario";
        std::error_code notLinked;
        fs::create_hard_link(built, Runner(), notLinked);
        if (notLinked)
            fs::copy_file(built, Runner());
        for (const auto& entry : fs::directory_iterator(fs::path(TS50::testsupport::SourceDir()) / "assets"))
            if (entry.path().filename() != "settings.xml")
                fs::copy(entry.path(), program / "assets" / entry.path().filename(),
                         fs::copy_options::recursive);
        // The frame limit only guards against a scenario that never ends.
        std::ofstream(program / "assets" / "settings.xml")
            << "<?xml version=\"1.0\"?>\n<settings><quitafterframes>30000</quitafterframes></settings>\n";
    }

    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "The scenario runs of this test replay with SCENARIO_SEED=%u\n", m_seed);
    }

    // The test's one seed: SCENARIO_SEED when it is set (to replay a run), else a new one. Every run of the
    // game in the test takes it, and so does what the test draws itself.
    static unsigned PickSeed()
    {
        const char* given = std::getenv("SCENARIO_SEED");
        if (given && *given)
            return unsigned(std::strtoul(given, nullptr, 10));
        return std::random_device()();
    }

    fs::path Runner() const { return m_folder.Root() / "program" / "thistledown_scenario"; }

    // Starts the runner on a scenario file with the test's seed (or the one given); -1 when it could not be
    // started.
    pid_t Start(const fs::path& file, const std::vector<std::string>& switches = {}, int64_t seed = -1)
    {
        // Every run of a test in the test's one folder: a later visit continues the player of an earlier one.
        std::vector<std::string> args = {file.string(),
                                         "--seed=" + std::to_string(seed < 0 ? int64_t(m_seed) : seed),
                                         "--user-folder=" + (m_folder.Root() / "home" / "data").string()};
        args.insert(args.end(), switches.begin(), switches.end());
        return TS50::testsupport::SpawnProgram(Runner().string(), args, m_folder.Environment());
    }

    std::string ReadLog() const
    {
        std::ifstream in(LogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path LogPath() const
    {
        return m_folder.Root() / "home" / "data" / "Vantrell" / "thistledown-glen" / "logfile.txt";
    }

    // Runs one scenario of tests/scenario/scenarios and answers its exit code; its log is kept apart.
    int Play(const std::string& scenario, const std::vector<std::string>& switches = {}, int64_t seed = -1)
    {
        std::error_code ignored;
        fs::remove(LogPath(), ignored);
        const fs::path file =
            fs::path(TS50::testsupport::SourceDir()) / "tests" / "scenario" / "scenarios" / scenario;
        const pid_t pid = Start(file, switches, seed);
        if (pid == -1)
            return -1;
        // A run takes about ten seconds on a quiet machine and a few times that when the machine is shared;
        // the limit only stops a run that hangs.
        const int status = TS50::testsupport::WaitForProgram(pid, 600);
        if (status == TS50::testsupport::kProgramTimedOut)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        m_logs.push_back(ReadLog());
        return status;
    }

    const std::string& LastLog() const { return m_logs.back(); }

    // What the store holds now, read with the game's key the way the game opens it; empty when it agrees
    // with itself, else what does not.
    std::string CheckStore()
    {
        TS50::SetConfig("encryptionkey", TS50::BuildSecrets::kGameEncryptionKey);
        TS50::SetConfig("installkey", ((m_folder.Root() / "program").string() + "/").c_str());
        TS50::SetFolderRoots(LogPath().parent_path().c_str(), (m_folder.Root() / "common").c_str(),
                             (m_folder.Root() / "desktop").c_str());
        std::string problems;
        {
            TS50::TPrefsDB store(false);
            for (int user = 0; user < store.GetNumUsers(); ++user)
            {
                const int bags = store.GetInt("inv_bags", 0, user);
                for (int i = 0; i < bags; ++i)
                {
                    const std::string slot = std::to_string(i);
                    if (store.GetString(("inv_item_" + slot).c_str(), "", user).IsEmpty() ||
                        store.GetInt(("inv_count_" + slot).c_str(), 0, user) < 1)
                        problems += "user " + std::to_string(user) + ": bag slot " + slot + " of " +
                                    std::to_string(bags) + " is missing\n";
                }
                const bool x = store.GetInt("player_pos_x", -99999, user) != -99999;
                const bool y = store.GetInt("player_pos_y", -99999, user) != -99999;
                if (x != y)
                    problems += "user " + std::to_string(user) + ": half a position\n";
            }
        }
        TS50::SetFolderRoots("", "", "");
        TS50::ClearConfig();
        return problems;
    }

    // A number the store holds for a user, read with the game's key the way the game opens it.
    int StoredInt(const char* key, int user, int absent)
    {
        TS50::SetConfig("encryptionkey", TS50::BuildSecrets::kGameEncryptionKey);
        TS50::SetConfig("installkey", ((m_folder.Root() / "program").string() + "/").c_str());
        TS50::SetFolderRoots(LogPath().parent_path().c_str(), (m_folder.Root() / "common").c_str(),
                             (m_folder.Root() / "desktop").c_str());
        int value = absent;
        {
            TS50::TPrefsDB store(false);
            value = store.GetInt(key, absent, user);
        }
        TS50::SetFolderRoots("", "", "");
        TS50::ClearConfig();
        return value;
    }

    static std::vector<std::string> Lines(const std::string& log, const std::string& part)
    {
        std::vector<std::string> found;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find(part) != std::string::npos)
                found.push_back(line.substr(line.find(part)));
        return found;
    }

    // The lines of a log that tell of a fault in the content: a Lua error, or an error about the game's
    // tables or scripts.
    static std::vector<std::string> ContentErrors(const std::string& log)
    {
        std::vector<std::string> found;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            for (const char* mark : {"ERROR", "Lua error:", "Lua Error:"})
                if (line.find(mark) != std::string::npos)
                {
                    found.push_back(line);
                    break;
                }
        return found;
    }

    // The lines of a log, without their time stamps, that come more than the limit times, each with its
    // count.
    static std::vector<std::string> Repeated(const std::string& log, size_t limit)
    {
        std::map<std::string, size_t> counts;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
        {
            // "Mon Dec 28 17:58:16 2026: text": the stamp ends at the first ": " after the clock.
            const size_t stamp = line.find(": ", line.find(':') + 6);
            ++counts[stamp == std::string::npos ? line : line.substr(stamp + 2)];
        }
        std::vector<std::string> found;
        for (const auto& [line, count] : counts)
            if (count > limit)
                found.push_back(std::to_string(count) + " x " + line);
        return found;
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    TS50::testsupport::TProgramFolder m_folder{"scenario"};
    const unsigned m_seed = PickSeed();
    std::vector<std::string> m_logs;
};
} // namespace

TEST_F(ScenarioTest, TheVillageIsVisitedTwiceAndRemembered)
{
    ASSERT_EQ(Play("firstvisit.lua"), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    for (const char* step : {"main menu",
                             "play with no player",
                             "new player",
                             "make the avatar",
                             "enter the village",
                             "walk",
                             "first chore",
                             "the animals come",
                             "apples asked",
                             "skip the garden tip",
                             "befriend a wild animal",
                             "loot picked up by one click",
                             "pick up the egg",
                             "feed the pet",
                             "a gift to a walking villager",
                             "the pet window",
                             "the bag's Clothes tab",
                             "hatch the egg at the stable",
                             "dig a lump",
                             "plant a plot",
                             "water the plot",
                             "harvest the plot",
                             "sell the crop",
                             "the shop's last row",
                             "buy a recipe",
                             "pick apples",
                             "cook a recipe",
                             "the apple quest",
                             "to the island and back",
                             "plant for later",
                             "back to the menu",
                             "quit"})
        EXPECT_EQ(Lines(LastLog(), std::string("SCENARIO ") + step + ": ok").size(), 1u) << step << "\n"
                                                                                         << LastLog();
    EXPECT_EQ(Joined(ContentErrors(LastLog())), "");
    EXPECT_EQ(Joined(Lines(LastLog(), "Missing string")), "") << "every label the content asks for exists";
    EXPECT_EQ(Joined(Repeated(LastLog(), 50)), "") << "no line is logged over and over";
    const std::vector<std::string> left = Lines(LastLog(), "player left at ");
    ASSERT_EQ(left.size(), 1u) << LastLog();
    const std::vector<std::string> done = Lines(LastLog(), "Scenario: state ");
    ASSERT_EQ(done.size(), 1u) << LastLog();
    for (const char* part : {"quests=q_intro=1,q_apples=1,", "medals=1", "recipes=applepie ", "animals=cat,",
                             "applepie:-1x1", "tutorials=walk=1,garden=1,dig=1,"})
        EXPECT_NE(done[0].find(part), std::string::npos) << part << "\n" << done[0];

    // The carrot planted last needs a few seconds away to ripen: the return visit's calendar reads that much
    // later.
    ASSERT_EQ(Play("returnvisit.lua", {"--time-away=8"}), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    EXPECT_EQ(Joined(ContentErrors(LastLog())), "");
    const std::vector<std::string> kept = Lines(LastLog(), "player kept at ");
    ASSERT_EQ(kept.size(), 1u) << LastLog();
    EXPECT_EQ(kept[0].substr(std::string("player kept at ").size()),
              left[0].substr(std::string("player left at ").size()));
    // Money, bag, recipes, clothing, animals and the pet, plots, shops, chores, medals and tutorials as the
    // first visit left them.
    const std::vector<std::string> found = Lines(LastLog(), "Scenario: state ");
    ASSERT_EQ(found.size(), 1u) << LastLog();
    EXPECT_EQ(found[0], done[0]);
    for (const char* step : {"the garden grew while away", "animals kept", "chores kept", "quit"})
        EXPECT_EQ(Lines(LastLog(), std::string("SCENARIO ") + step + ": ok").size(), 1u) << step << "\n"
                                                                                         << LastLog();
}

TEST_F(ScenarioTest, AFailedStepNamesItselfAndEndsTheRun)
{
    const fs::path file = m_folder.Root() / "broken.lua";
    std::ofstream(file) << "ExpectShown( \"main menu\", \"mainmenu\", 1200 )\n"
                           "Step( \"press nothing\", function() return Press( \"no such window\" ) end )\n"
                           "Step( \"never reached\", function() end )\n";
    const pid_t pid = Start(file);
    ASSERT_NE(pid, -1);
    EXPECT_EQ(TS50::testsupport::WaitForProgram(pid, 120), 1);
    const std::string log = ReadLog();
    // The failure names the run's seed, so that the run can be replayed.
    EXPECT_NE(log.find("SCENARIO press nothing: FAILED the step answered false (seed " +
                       std::to_string(m_seed) + ")"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("never reached"), std::string::npos) << log;
    EXPECT_NE(log.find("Frame loop ended"), std::string::npos) << "the game quits through its own path";
}

// The seed is the run's only chance: the pet's and the villagers' strolls, and what the game's scripts draw,
// repeat with the same seed and differ with another.
TEST_F(ScenarioTest, ARunWithTheSameSeedReplays)
{
    const auto strolls = [this](int64_t seed)
    {
        // Each run starts from an empty store, as the first did.
        fs::remove_all(LogPath().parent_path());
        EXPECT_EQ(Play("wander.lua", {}, seed), 0) << LastLog();
        EXPECT_EQ(Lines(LastLog(), "SCENARIO seed " + std::to_string(seed)).size(), 1u) << LastLog();
        return Lines(LastLog(), "stroll ");
    };
    const std::vector<std::string> first = strolls(m_seed);
    ASSERT_EQ(first.size(), 21u) << LastLog();
    EXPECT_EQ(Joined(strolls(m_seed)), Joined(first));
    EXPECT_NE(Joined(strolls(int64_t(m_seed) + 1)), Joined(first));
}

// Frames are rasterised only when a step looks at them: a picture asked for is of the screen as shown.
TEST_F(ScenarioTest, APictureAskedForIsOfTheFrameShown)
{
    const fs::path file = m_folder.Root() / "picture.lua";
    const fs::path picture = m_folder.Root() / "menu.png";
    std::ofstream(file) << "ExpectShown( \"main menu\", \"mainmenu\", 1200 )\n"
                           "Step( \"picture\", function() return Picture( \""
                        << picture.string() << "\" ) end )\n";
    const pid_t pid = Start(file);
    ASSERT_NE(pid, -1);
    EXPECT_EQ(TS50::testsupport::WaitForProgram(pid, 120), 0);
    std::ifstream in(picture, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    // The header's size, then enough bytes that it is not one plain colour (which packs into a few hundred).
    const auto word = [&png](size_t at)
    {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(word(16), 800u);
    EXPECT_EQ(word(20), 600u);
    EXPECT_GT(png.size(), 20000u);
}

// A press on a world point goes to the window there: a label on a HUD button presses the button, so a
// scenario's click on a villager standing under it must not count as a click on the world.
TEST_F(ScenarioTest, APointUnderAHudButtonsLabelIsPressedOnTheButton)
{
    const fs::path file = m_folder.Root() / "hudlabel.lua";
    const fs::path village =
        fs::path(TS50::testsupport::SourceDir()) / "tests" / "scenario" / "scenarios" / "village.lua";
    std::ofstream(file)
        << "dofile( \"" << village.string()
        << "\" )\n"
           "ExpectShown( \"main menu\", \"mainmenu\", 1200 )\n"
           "Step( \"new player\", function() return MakeNewPlayer( \"Hud\" ) end )\n"
           "Step( \"enter\", function()\n"
           "\tPress( \"play\" )\n"
           "\tif not WaitShown( \"game_win\", 3000 ) then return false, \"no game window\" end\n"
           "\tWaitFrames( 30 )\n"
           "end )\n"
           "Step( \"presses\", function()\n"
           "\tlocal cx, cy = ViewCentre()\n"
           "\tlocal gl, gt, gr, gb = WindowRect( \"game_win\" )\n"
           "\tlocal l, t, r, b = WindowRect( \"hudchores\" )\n"
           "\tlocal x, y = cx + ( l + r - gl - gr ) / 2, cy + ( t + b - gt - gb ) / 2\n"
           "\tlocal over, pressed = WindowAt( x, y )\n"
           "\tif over ~= \"label\" or pressed ~= \"hudchores\" then return false, \"button: \" .. tostring( "
           "over ) .. \"/\" .. tostring( pressed ) end\n"
           "\tif ClearAt( x, y, true ) then return false, \"the button counts as world\" end\n"
           "\tover, pressed = WindowAt( cx, cy + 100 )\n"
           "\tif pressed ~= \"game_win\" or not ClearAt( cx, cy + 100, true ) then return false, \"world: \" "
           ".. tostring( over ) .. \"/\" .. tostring( pressed ) end\n"
           "\tClickWorld( x, y )\n"
           "\tif not WaitShown( \"questtracker\", 120 ) then return false, \"the button was not pressed\" "
           "end\n"
           "end )\n";
    const pid_t pid = Start(file);
    ASSERT_NE(pid, -1);
    TS50::testsupport::WaitForProgram(pid, 120);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("SCENARIO presses: ok"), std::string::npos) << log;
}

// A walk's stretch ends on bare ground: one that ended on a building walked the player to its door and opened
// its menu over the way on (the stable's, on a walk to loot behind it, which went back and forth until it
// gave up).
TEST_F(ScenarioTest, AWalksStretchEndsOnBareGroundAndNotOnABuilding)
{
    ASSERT_EQ(Play("stretch.lua"), 0) << LastLog();
    for (const char* step : {"to the shop", "past the shop"})
        EXPECT_EQ(Lines(LastLog(), std::string("SCENARIO ") + step + ": ok").size(), 1u) << step << "\n"
                                                                                         << LastLog();
}

TEST_F(ScenarioTest, ANewPlayerIsGuidedByTheTutorialsTips)
{
    ASSERT_EQ(Play("tutorial.lua"), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    for (const char* line : {"Tutorial Activate: tut_walk", "Tutorial Deactivate: tut_walk",
                             "Tutorial Activate: tut_garden", "Tutorial Deactivate: tut_garden"})
        EXPECT_EQ(Lines(LastLog(), line).size(), 1u) << line << "\n" << LastLog();
    // The skip restarts the tutorial, which passes over what is done and goes on with digging.
    EXPECT_EQ(Lines(LastLog(), "Tutorial Activate: tut_dig").size(), 1u) << LastLog();
}

TEST_F(ScenarioTest, TheTutorialsSellingStepLeadsToTheShopAndEndsWithASale)
{
    ASSERT_EQ(Play("tutorialsell.lua"), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    EXPECT_EQ(Lines(LastLog(), "Tutorial Deactivate: tut_sell").size(), 1u) << LastLog();
}

// Twenty kills in all, each of a first day of its own, side by side: the game is killed at a random frame
// (and a random moment after it), started again, and must open its store, reach the village and have
// saved only whole commits.
class ScenarioKillTest : public ScenarioTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ScenarioKillTest, ASaveSurvivesAKillAtAnyMoment)
{
    // A first day lasts a little over 400 frames.
    std::mt19937 random(m_seed + unsigned(GetParam()));
    const std::string at = std::to_string(std::uniform_int_distribution<int>(1, 390)(random)) + ":" +
                           std::to_string(std::uniform_int_distribution<int>(0, 4000)(random));
    EXPECT_EQ(Play("busyday.lua", {"--kill-frame=" + at}), TS50::testsupport::kProgramKilled)
        << "kill at " << at;
    ASSERT_EQ(Play("comeback.lua"), 0) << "after a kill at " << at << "\n" << LastLog();
    const std::string problems = CheckStore();
    EXPECT_TRUE(problems.empty()) << "after a kill at " << at << "\n" << problems;
}

INSTANTIATE_TEST_SUITE_P(TwentyKills, ScenarioKillTest, ::testing::Range(0, 20));

// Play is kept as it goes: killed at a random moment while the saved game changes every few frames and
// nothing else commits it, a run loses at most what changed in its last two seconds (120 frames of its
// clock).
class ScenarioPaceTest : public ScenarioTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ScenarioPaceTest, AKillLosesAtMostTheLastTwoSecondsOfPlay)
{
    // The changes go on for 1,200 frames after the scenario arms the kill.
    std::mt19937 random(m_seed + 1000u + unsigned(GetParam()));
    const std::string at = "+" + std::to_string(std::uniform_int_distribution<int>(130, 1150)(random)) + ":" +
                           std::to_string(std::uniform_int_distribution<int>(0, 4000)(random));
    ASSERT_EQ(Play("savepace.lua", {"--kill-frame=" + at}), TS50::testsupport::kProgramKilled)
        << "kill at " << at << "\n"
        << LastLog();
    std::vector<std::pair<int, int>> marks; // number, frame
    for (const std::string& line : Lines(LastLog(), "Scenario: mark "))
    {
        int number = 0, frame = 0;
        if (std::sscanf(line.c_str(), "Scenario: mark %d at frame %d", &number, &frame) == 2)
            marks.emplace_back(number, frame);
    }
    ASSERT_FALSE(marks.empty()) << "kill at " << at << "\n" << LastLog();
    // The kill came at the last mark's frame or after it: what was set two seconds before that is kept.
    const int lastFrame = marks.back().second;
    int due = 0;
    for (const auto& [number, frame] : marks)
        if (frame <= lastFrame - 120)
            due = number;
    const int stored = StoredInt("pace_mark", 0, 0);
    EXPECT_GE(stored, due) << "kill at " << at << ", last mark " << marks.back().first << " at frame "
                           << lastFrame;
    EXPECT_LE(stored, marks.back().first);
    EXPECT_TRUE(CheckStore().empty()) << "kill at " << at << "\n" << CheckStore();
}

INSTANTIATE_TEST_SUITE_P(SixKills, ScenarioPaceTest, ::testing::Range(0, 6));
