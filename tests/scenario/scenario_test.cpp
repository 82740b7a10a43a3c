// Plays the game end to end: the scenario runner on the sample content, twice on the same folders.
#include "support/childprocess.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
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
        fs::copy_file(fs::path(VT_TEST_BINARY_DIR) / "thistledown_scenario", Runner());
        for (const auto& entry : fs::directory_iterator(fs::path(VT_SOURCE_DIR) / "assets"))
            if (entry.path().filename() != "settings.xml")
                fs::copy(entry.path(), program / "assets" / entry.path().filename(), fs::copy_options::recursive);
        // The frame limit only guards against a scenario that never ends.
        std::ofstream(program / "assets" / "settings.xml")
            << "<?xml version=\"1.0\"?>\n<settings><quitafterframes>30000</quitafterframes></settings>\n";
    }

    fs::path Runner() const { return m_folder.Root() / "program" / "thistledown_scenario"; }
    fs::path LogPath() const
    {
        return m_folder.Root() / "home" / "data" / "Vantrell" / "thistledown-glen" / "logfile.txt";
    }

    // Runs one scenario of tests/scenario/scenarios and answers its exit code; its log is kept apart.
    int Play(const std::string& scenario)
    {
        std::error_code ignored;
        fs::remove(LogPath(), ignored);
        const fs::path file = fs::path(VT_SOURCE_DIR) / "tests" / "scenario" / "scenarios" / scenario;
        const pid_t pid = TS50::testsupport::SpawnProgram(Runner().string(), {file.string()}, m_folder.Environment());
        if (pid == -1)
            return -1;
        const int status = TS50::testsupport::WaitForProgram(pid, 240);
        if (status == TS50::testsupport::kProgramTimedOut)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::ifstream in(LogPath());
        std::stringstream text;
        text << in.rdbuf();
        m_logs.push_back(text.str());
        return status;
    }

    const std::string& LastLog() const { return m_logs.back(); }

    static std::vector<std::string> Lines(const std::string& log, const std::string& part)
    {
        std::vector<std::string> found;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find(part) != std::string::npos)
                found.push_back(line.substr(line.find(part)));
        return found;
    }

    TS50::testsupport::TProgramFolder m_folder{"scenario"};
    std::vector<std::string> m_logs;
};
} // namespace

TEST_F(ScenarioTest, TheVillageIsVisitedTwiceAndRemembered)
{
    ASSERT_EQ(Play("firstvisit.lua"), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    for (const char* step : {"main menu", "new player", "enter the village", "walk", "back to the menu", "quit"})
        EXPECT_EQ(Lines(LastLog(), std::string("SCENARIO ") + step + ": ok").size(), 1u) << step << "\n" << LastLog();
    const std::vector<std::string> left = Lines(LastLog(), "player left at ");
    ASSERT_EQ(left.size(), 1u) << LastLog();

    ASSERT_EQ(Play("returnvisit.lua"), 0) << LastLog();
    EXPECT_TRUE(Lines(LastLog(), "FAILED").empty()) << LastLog();
    const std::vector<std::string> kept = Lines(LastLog(), "player kept at ");
    ASSERT_EQ(kept.size(), 1u) << LastLog();
    EXPECT_EQ(kept[0].substr(std::string("player kept at ").size()),
              left[0].substr(std::string("player left at ").size()));
    EXPECT_EQ(Lines(LastLog(), "SCENARIO quit: ok").size(), 1u) << LastLog();
}

TEST_F(ScenarioTest, AFailedStepNamesItselfAndEndsTheRun)
{
    const fs::path file = m_folder.Root() / "broken.lua";
    std::ofstream(file) << "ExpectShown( \"main menu\", \"mainmenu\", 1200 )\n"
                           "Step( \"press nothing\", function() return Press( \"no such window\" ) end )\n"
                           "Step( \"never reached\", function() end )\n";
    const pid_t pid = TS50::testsupport::SpawnProgram(Runner().string(), {file.string()}, m_folder.Environment());
    ASSERT_NE(pid, -1);
    EXPECT_EQ(TS50::testsupport::WaitForProgram(pid, 120), 1);
    std::ifstream in(LogPath());
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("SCENARIO press nothing: FAILED the step answered false"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("never reached"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Frame loop ended"), std::string::npos) << "the game quits through its own path";
}
