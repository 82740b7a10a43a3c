/*
 * Checks how blocks of key statements sent to a game state turn into rows of a metrics file. The
 * fixture hooks a TScoutviewHandler into a TGameState, so the tests drive it only through SetState
 * and GetState, with a clock they move by hand. Setting "userdatadir" starts the recording, and
 * rows finished before that are lost. A status row is written at the end of its block, a session
 * row at shutdown, and an elapsed row once the play time reaches its minutes. Tests that look at
 * shutdown output therefore call TGameState::Destroy themselves before reading the files.
 */
#include "core/gamestate/gamestate.h"
#include "core/gamestate/metricsstore.h"
#include "core/gamestate/scoutviewhandler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Milliseconds, shared by all tests in this file; SetUp puts it back to 1000.
int g_now = 0;
int FakeClock()
{
    return g_now;
}

// The day of the month may be padded with a space, hence the space in its first character class.
const char* const kDate =
    "The current date/time is: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
    "[0-9]{4}";

class MetricsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vt_metrics_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Set before the handler is made, so that play time counts from 1000 and not from where an
        // earlier test left the clock.
        g_now = 1000;
        state = new TGameState();
        metrics = new TScoutviewHandler(&FakeClock);
        state->AddHandler(metrics);
    }
    void TearDown() override
    {
        // Shutdown writes pending session rows and the time file into the folder, so it has to
        // come before the folder is removed. Some tests have already called Destroy by then, so it
        // must bear a second call.
        TGameState::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Set(const char* key, const char* value) { state->SetState(key, value); }
    void StartRecording() { Set("userdatadir", folder.c_str()); }

    std::string ReadFile(const std::string& name) const
    {
        // Binary mode keeps CR LF as written. A file that does not exist reads as an empty string,
        // so comparing with "" also covers "no file yet".
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The rows of the metrics file with the date replaced by "DATE"; every row must end in CR LF.
    std::vector<std::string> Rows(const std::string& name = "metrics.txt") const
    {
        const std::string text = ReadFile(name);
        std::vector<std::string> rows;
        size_t start = 0;
        // After the last CR LF, start stands at the end of the text; an unterminated tail leaves
        // it short of that, which the check below reports.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            rows.push_back(std::regex_replace(text.substr(start, end - start), std::regex(kDate), "DATE"));
        EXPECT_EQ(start, text.size()) << "a row without CR LF";
        return rows;
    }
    void WriteTimeFile(uint32_t milliseconds)
    {
        // The play time is stored least significant byte first, whatever the byte order of the
        // machine.
        const unsigned char bytes[4] = {uint8_t(milliseconds), uint8_t(milliseconds >> 8),
                                        uint8_t(milliseconds >> 16), uint8_t(milliseconds >> 24)};
        std::ofstream(folder + "/time.dat", std::ios::binary).write(reinterpret_cast<const char*>(bytes), 4);
    }

    std::string folder;
    TGameState* state = nullptr;
    TScoutviewHandler* metrics = nullptr;
};

TEST_F(MetricsTest, StatusBlockIsOneRowAtItsEnd)
{
    StartRecording();
    Set("score", "120");
    Set("begin-status", "level3");
    Set("add-value", "Forest, north");
    Set("add-state", "score");
    // A key without a value still takes up its column, as an empty quoted value.
    Set("add-state", "never-written");
    Set("add-value", "say \"hi\"");
    EXPECT_EQ(ReadFile("metrics.txt"), "");
    Set("end-status", "");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"level3,DATE,\"Forest, north\",120,\"\",\"say \"\"hi\"\"\""}));
    // The block's statements were not stored and later handlers did not see them.
    EXPECT_STREQ(state->GetState("add-value").CStr(), "say \"hi\"");
}

TEST_F(MetricsTest, ValueQuoting)
{
    struct
    {
        const char* text;
        // A value that starts with a digit stays bare unless it holds a comma; anything else is
        // quoted, the empty value included. Quote marks are doubled either way, so 4" becomes 4""
        // without outer quotes.
        const char* written;
    } cases[] = {{"120", "120"},   {"12.5 kg", "12.5 kg"}, {"1,5", "\"1,5\""},
                 {"-3", "\"-3\""}, {"", "\"\""},           {"abc", "\"abc\""},
                 {"4\"", "4\"\""}, {"\"", "\"\"\"\""},     {" 7", "\" 7\""}};
    for (const auto& c : cases)
        EXPECT_EQ(TMetricsStore::QuoteValue(c.text), c.written) << c.text;
}

TEST_F(MetricsTest, KeysInsideABlockReachNoLaterHandlerAndAreNotRecorded)
{
    // Added after the metrics handler, so it sees just the keys that handler lets through;
    // returning false passes them on.
    struct TSpy : TGameStateHandler
    {
        std::vector<std::string>* seen;
        bool SetState(const char* key, const char*) override
        {
            seen->push_back(key);
            return false;
        }
    };
    std::vector<std::string> seen;
    auto* spy = new TSpy();
    spy->seen = &seen;
    state->AddHandler(spy);
    StartRecording();
    Set("begin-session", "totals");
    Set("add-state", "coins");
    Set("coins", "5"); // inside the block: taken by the parser
    Set("end-session", "");
    Set("coins", "7");
    Set("begin-session", "totals"); // resumed: values are appended
    Set("add-timer", "coins");
    // A bare "end-" closes the open block whatever its kind.
    Set("end-", "");
    Set("begin-session", "alpha");
    Set("add-value", "first");
    Set("end-session", "");
    EXPECT_EQ(seen, (std::vector<std::string>{"userdatadir", "coins"}));
    EXPECT_EQ(ReadFile("metrics.txt"), ""); // session rows wait for shutdown

    g_now = 4000;
    TGameState::Destroy();
    // The values are taken at shutdown: coins is 7, and its timer ran from 1000, when the 7 was
    // set, to 4000, giving 3000. The 5 inside the block neither stored a value nor started the
    // timer. "alpha" comes first although "totals" was begun earlier.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha,DATE,\"first\"", "totals,DATE,7,3000"}));
}

TEST_F(MetricsTest, ElapsedBlockIsWrittenOnceThePlayTimeReachesItsMinutes)
{
    StartRecording();
    Set("begin-elapsed 30", "half-hour");
    Set("add-value", "reached");
    Set("add-state", "level");
    Set("end-elapsed", "");
    Set("level", "2");
    // One millisecond short of the 30 minutes, counted from the start at 1000.
    g_now = 1000 + 30 * 60000 - 1;
    state->GetState("x");
    EXPECT_EQ(ReadFile("metrics.txt"), "");
    g_now += 1;
    state->QueryRestartMode(); // a query flushes too
    // Level was set to 2 after the block had ended, so its value is read when the row is written,
    // not when the block is defined.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"half-hour,DATE,\"reached\",2"}));
    Set("level", "3");
    EXPECT_EQ(Rows().size(), 1u);
}

// Reached while it is still being defined: the row waits for the block's end and holds every value.
TEST_F(MetricsTest, ElapsedBlockDueDuringItsDefinitionIsWrittenWhole)
{
    StartRecording();
    // Two minutes have passed, so a one-minute block is due from the moment it begins. It is still
    // written, because those minutes belong to this session and not to an earlier one.
    g_now = 1000 + 2 * 60000;
    Set("begin-elapsed 1", "one-minute");
    Set("add-value", "a");
    Set("add-value", "b");
    EXPECT_EQ(ReadFile("metrics.txt"), "");
    Set("end-elapsed", "");
    // Any later key will do here; the call gives the handler its chance to write the due row.
    Set("next", "1");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"one-minute,DATE,\"a\",\"b\""}));
}

TEST_F(MetricsTest, ElapsedBlockAlreadyReachedInEarlierSessionsIsSkipped)
{
    // 1800005 ms: just past 30 minutes, so the 30-minute block counts as done, while the 31-minute
    // one is still open.
    WriteTimeFile(30 * 60000 + 5);
    StartRecording();
    EXPECT_EQ(metrics->GetStore().GetAccumulatedTime(), 30u * 60000u + 5u);
    Set("begin-elapsed-30", "half-hour");
    EXPECT_EQ(metrics->GetBlockState(), TMetricsGameStateHandler::kSkipping);
    Set("add-value", "reached");
    Set("end-elapsed", "");
    Set("begin-elapsed-31", "later");
    Set("end-elapsed", "");
    Set("score", "1");
    EXPECT_EQ(ReadFile("metrics.txt"), "");
    // 1800005 + 60000 = 1860005 ms, which passes the 1860000 ms of the 31-minute block.
    g_now += 60000; // 31 minutes in all
    Set("score", "2");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"later,DATE"}));
}

TEST_F(MetricsTest, ElapsedBlockWithoutMinutesWritesTheErrorRowAndIsSkipped)
{
    StartRecording();
    // No number, a separator alone, and text in place of the number. The faulty block is still
    // consumed up to its end, so "add-value" does not leak out as an ordinary key.
    for (const char* key : {"begin-elapsed", "begin-elapsed-", "begin-elapsed-x"})
    {
        Set(key, "bad");
        Set("add-value", "lost");
        Set("end-elapsed", "");
        EXPECT_EQ(metrics->GetBlockState(), TMetricsGameStateHandler::kIdle);
    }
    Set("after", "1");
    EXPECT_STREQ(state->GetState("after").CStr(), "1");
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "TScoutviewHandlerError,DATE,\"Incorrect time value in: begin-elapsed\"",
                          "TScoutviewHandlerError,DATE,\"Incorrect time value in: begin-elapsed-\"",
                          "TScoutviewHandlerError,DATE,\"Incorrect time value in: begin-elapsed-x\""}));
}

TEST_F(MetricsTest, EveryKeyRunsAStopwatch)
{
    StartRecording();
    g_now = 2000;
    Set("score", "5");
    g_now = 4500;
    Set("score", "9"); // running already: left alone
    g_now = 6000;
    Set("score", "0");
    g_now = 9000;
    // The timer ran from 2000 to 6000, when the value "0" stopped it; the clock at 9000 no longer
    // counts. Times are right-aligned in twelve characters.
    EXPECT_STREQ(state->GetState("elapsed-time score").CStr(), "        4000");
    EXPECT_STREQ(state->GetState("elapsed-time-never").CStr(), "           0");
    // A non-zero value after a stop starts the timer again from zero, at 9000.
    Set("score", "restart");
    g_now = 9250;
    EXPECT_STREQ(state->GetState("elapsed-time:score").CStr(), "         250");
    Set("elapsed-time score", "77"); // sets the timer outright
    EXPECT_STREQ(state->GetState("elapsed-time score").CStr(), "          77");
    EXPECT_STREQ(state->GetState("score").CStr(), "restart");
}

TEST_F(MetricsTest, TimeFileHoldsTheTotalPlayTime)
{
    WriteTimeFile(500000);
    StartRecording();
    g_now = 1000 + 1234;
    TGameState::Destroy();
    const std::string bytes = ReadFile("time.dat");
    ASSERT_EQ(bytes.size(), 4u);
    // The casts to uint8_t stop a signed char from spreading its sign into the higher bytes, and
    // the top byte is widened first so that its shift stays unsigned.
    const uint32_t total = uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 |
                           uint32_t(uint8_t(bytes[3])) << 24;
    // 500000 from the file plus the 1234 ms of this session.
    EXPECT_EQ(total, 501234u);
}

TEST_F(MetricsTest, RowsBeforeTheFolderIsKnownAreLostAndOutputFileRenames)
{
    Set("begin-status", "early");
    Set("end-status", "");
    EXPECT_FALSE(metrics->IsRecording());
    StartRecording();
    Set("outputfile", "custom.csv");
    EXPECT_EQ(metrics->GetStore().GetOutputPath(), folder + "/custom.csv");
    Set("begin-status", "late");
    Set("end-status", "");
    EXPECT_EQ(ReadFile("metrics.txt"), "");
    EXPECT_EQ(Rows("custom.csv"), (std::vector<std::string>{"late,DATE"}));
}

TEST_F(MetricsTest, UnwritableFolderLosesRowsQuietly)
{
    // The parent folder is missing as well, and nothing may create it, as the last check confirms.
    Set("userdatadir", (folder + "/missing/deeper").c_str());
    Set("begin-status", "row");
    Set("end-status", "");
    Set("begin-elapsed 0", "bad");
    Set("end-", "");
    TGameState::Destroy(); // no time file can be made either
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}
} // namespace
