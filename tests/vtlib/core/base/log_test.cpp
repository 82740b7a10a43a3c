/*
 * Drives the log through its public functions and reads the resulting file back from disk. The
 * log's folder is state of the whole process, so LogTest gives each test a directory of its own
 * and closes the log afterwards. SetLogFolder has to come before LogMessage, since without a
 * folder lines are dropped. The DxErrorText tests need no folder; they register name tables and
 * look up codes in them, and nothing here takes those tables out again.
 */
#include "core/base/log.h"

#include "core/base/sharedstring.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace TS50;
namespace fs = std::filesystem;

namespace
{
// Compared byte for byte with the file; sizeof(kBanner) - 1 is its length without the closing
// zero.
const char kBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

// Owns a temporary directory for one test and makes sure that no log stays open in it.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a modifiable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vt_log_XXXXXX";
        m_root = mkdtemp(pattern);
        // Neither of these two levels exists yet, so SetLogFolder has to create both.
        m_folder = m_root / "user" / "data";
    }
    void TearDown() override
    {
        // Closes the log before its directory goes; otherwise the setting would outlive this test
        // and point the next one at a removed folder.
        SetLogFolder(static_cast<const char*>(nullptr));
        std::error_code error;
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run.
        fs::remove_all(m_root, error);
    }
    std::string LogPath() const { return (m_folder / "logfile.txt").string(); }
    std::string ReadLog() const
    {
        // Binary mode keeps the bytes as they are on disk, which the wrap test needs for its
        // offsets. A missing file reads as an empty string.
        std::ifstream in(LogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_root;
    fs::path m_folder;
};

// "Sun Sep 16 01:03:52 1973: text", the ctime form without its line feed.
const std::regex kLine(R"(([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}): (.*))");
} // namespace

TEST_F(LogTest, LinesAreTimeStampedAndAppended)
{
    SetLogFolder(m_folder.c_str());
    EXPECT_TRUE(fs::is_directory(m_folder));
    EXPECT_EQ(std::string(GetLogPath().CStr()), LogPath());
    LogMessage("first line");
    // A message passed alone is not a format, so its percent signs must reach the file unchanged.
    LogMessage(TSharedString("100% sure, %d and %s stay as they are"));
    std::istringstream lines(ReadLog());
    std::string line;
    std::vector<std::string> texts;
    while (std::getline(lines, line))
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
        // Group 1 is the time stamp and group 2 the message.
        texts.push_back(match[2]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first line", "100% sure, %d and %s stay as they are"}));
}

TEST_F(LogTest, EachStartBeginsAFreshFile)
{
    SetLogFolder(m_folder.c_str());
    LogMessage("from the previous run");
    // Setting the folder again counts as a new start, even for the same folder. The old file goes
    // at once, and the new one appears only with the first message.
    SetLogFolder(m_folder.c_str());
    EXPECT_FALSE(fs::exists(LogPath()));
    LogMessage("new run");
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("previous"), std::string::npos);
    EXPECT_NE(log.find(": new run\n"), std::string::npos);
}

TEST_F(LogTest, WrapsBehindTheBannerAndKeepsTheStartOfTheRun)
{
    SetLogFolder(m_folder.c_str());
    const std::string filler(200, 'x');
    int lines = 0;
    // Writes until the file has passed 102400 bytes, at roughly 230 bytes a line. Before the first
    // message there is no file, and file_size would throw, hence the check.
    while (fs::exists(LogPath()) ? fs::file_size(LogPath()) <= 102400 : true)
    {
        LogMessage((std::to_string(lines++) + " " + filler).c_str());
    }
    const std::string before = ReadLog();
    LogMessage("after the wrap");
    const std::string after = ReadLog();

    // The wrap writes over old text in place, so one short line must leave the file size as it
    // was.
    EXPECT_EQ(after.size(), before.size()); // never truncated
    // The first 51200 bytes, half of the limit, hold the start of the run and survive the wrap.
    EXPECT_EQ(after.compare(0, 51200, before, 0, 51200), 0);
    // An ASSERT, because the positions worked out below make sense only if the banner is here.
    ASSERT_EQ(after.compare(51200, sizeof(kBanner) - 1, kBanner), 0);
    const size_t lineStart = 51200 + sizeof(kBanner) - 1;
    const size_t lineEnd = after.find('\n', lineStart);
    std::smatch match;
    const std::string line = after.substr(lineStart, lineEnd - lineStart);
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    EXPECT_EQ(match[2], "after the wrap");

    // The next line follows the wrapped one, not another banner.
    LogMessage("and on");
    const std::string third = ReadLog();
    // The search starts behind the first banner, so a hit would be a second one.
    EXPECT_EQ(third.find(kBanner, lineStart), std::string::npos);
    const size_t nextEnd = third.find('\n', lineEnd + 1);
    // Runs from behind the last line feed up to the next one, leaving both out. What follows is
    // still old text from before the wrap.
    const std::string next = third.substr(lineEnd + 1, nextEnd - lineEnd - 1);
    ASSERT_TRUE(std::regex_match(next, match, kLine)) << next;
    EXPECT_EQ(match[2], "and on");
}

TEST_F(LogTest, MemoryMaxIsNoFolder)
{
    // This form sets a memory limit and is not taken as a path, so no log opens and GetLogPath
    // stays empty.
    SetLogFolder("__MEMORYMAX__=5000"); // before the log is open: still no log
    EXPECT_EQ(GetLogMemoryLimit(), 5000);
    EXPECT_TRUE(GetLogPath().IsEmpty());

    SetLogFolder(m_folder.c_str());
    LogMessage("kept");
    // With a log already open the limit changes and nothing else: the path stays and the file is
    // not started afresh.
    SetLogFolder("__MEMORYMAX__=100000000");
    EXPECT_EQ(GetLogMemoryLimit(), 100000000);
    EXPECT_EQ(std::string(GetLogPath().CStr()), LogPath());
    LogMessage("still here");
    const std::string log = ReadLog();
    EXPECT_NE(log.find(": kept\n"), std::string::npos);
    EXPECT_NE(log.find(": still here\n"), std::string::npos);

    // A missing or unreadable number sets the limit to 0 and does not keep the earlier 100000000.
    for (const char* odd : {"__MEMORYMAX__", "__MEMORYMAX__=", "__MEMORYMAX__=abc"})
    {
        SetLogFolder(odd);
        EXPECT_EQ(GetLogMemoryLimit(), 0) << odd;
    }
    EXPECT_EQ(std::string(GetLogPath().CStr()), LogPath());
}

TEST_F(LogTest, WithoutAFolderNothingIsWritten)
{
    SetLogFolder(m_folder.c_str());
    SetLogFolder(static_cast<const char*>(nullptr));
    EXPECT_TRUE(GetLogPath().IsEmpty());
    LogMessage("lost");
    EXPECT_FALSE(fs::exists(LogPath()));
    // A null message has to be accepted too; here it arrives while no log is open.
    LogMessage(static_cast<const char*>(nullptr));
}

TEST_F(LogTest, UnwritableLogLosesTheLineQuietly)
{
    fs::create_directories(m_root);
    // An ordinary file now has the folder's name, so the directory cannot be created and the log
    // cannot be opened.
    std::ofstream(m_root / "blocker") << "a file where the folder should be";
    SetLogFolder((m_root / "blocker").c_str());
    LogMessage("nowhere to go");
    EXPECT_TRUE(fs::is_regular_file(m_root / "blocker"));
}

TEST_F(LogTest, LinesFromSeveralThreadsDoNotInterleave)
{
    SetLogFolder(m_folder.c_str());
    auto writer = [](char tag)
    {
        // A line of one repeated letter shows any mixing at once, because it would contain both
        // letters.
        const std::string text(40, tag);
        for (int i = 0; i < 200; ++i)
            LogMessage(text.c_str());
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::istringstream lines(ReadLog());
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
        const std::string text = match[2];
        EXPECT_TRUE(text == std::string(40, 'a') || text == std::string(40, 'b')) << text;
        ++count;
    }
    // Two threads with 200 lines each, none lost. At 67 bytes a line that makes 26800 bytes, well
    // below the size at which the log wraps.
    EXPECT_EQ(count, 400);
}

TEST(DxErrorText, DifferentCodesGiveDifferentTexts)
{
    EXPECT_STRNE(GetDxErrorText(0x8876086C).CStr(), GetDxErrorText(0x88760868).CStr());
}

namespace
{
// Two layers' tables with codes of their own, outside any real layer's range.
const char* FirstLayerName(int32_t code)
{
    // The constant is too large for int32_t and becomes negative in the cast, which is the form in
    // which codes reach the tables.
    return code == static_cast<int32_t>(0x8FFE0001u) ? "FIRST_E_BROKEN" : "FIRST_E_UNKNOWN";
}
const char* FirstLayerDescription(int32_t code)
{
    return code == static_cast<int32_t>(0x8FFE0001u) ? "The first layer broke." : "Unknown.";
}
const char* SecondLayerName(int32_t code)
{
    switch (static_cast<uint32_t>(code))
    {
    case 0x8FFE0001u:
        // The first table knows this code as well and is registered earlier, so this name must not
        // appear in a result.
        return "SECOND_E_SHADOWED";
    case 0x8FFE0002u:
        return "SECOND_E_LOST";
    default:
        return "SECOND_E_UNKNOWN";
    }
}
const char* SecondLayerDescription(int32_t code)
{
    return static_cast<uint32_t>(code) == 0x8FFE0002u ? "The second layer lost it." : "Unknown.";
}
} // namespace

TEST(DxErrorText, RegisteredTablesNameTheirCodesAndPassOnTheRest)
{
    // Tables are asked in the order of registration. The third argument is the name a table
    // returns for codes it does not know, and it sends the search on to the next table.
    RegisterDxErrorTexts(&FirstLayerName, &FirstLayerDescription, "FIRST_E_UNKNOWN");
    RegisterDxErrorTexts(&SecondLayerName, &SecondLayerDescription, "SECOND_E_UNKNOWN");
    // Registering the same table twice must not change any result.
    RegisterDxErrorTexts(&FirstLayerName, &FirstLayerDescription, "FIRST_E_UNKNOWN");
    const struct
    {
        // Where long has 64 bits, 0x8FFE0001L is positive while the cast form is negative; both
        // have to find the same entry.
        long code;
        const char* text;
    } cases[] = {
        {0x8FFE0001L, "FIRST_E_BROKEN: The first layer broke."},
        // Handed in sign-extended, as a 32-bit result code stored in a long.
        {static_cast<long>(static_cast<int32_t>(0x8FFE0001u)), "FIRST_E_BROKEN: The first layer broke."},
        {0x8FFE0002L, "SECOND_E_LOST: The second layer lost it."},
        {0x8FFE0003L, "0x8FFE0003: Unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetDxErrorText(c.code).CStr(), c.text) << std::hex << c.code;
    EXPECT_STREQ(
        FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", GetDxErrorText(0x8FFE0002L).CStr(),
                          0x8FFE0002L, "soundbuffer", 40)
            .CStr(),
        "DX Error: SECOND_E_LOST: The second layer lost it. (0x8ffe0002), File soundbuffer, Line 40");
}

TEST_F(LogTest, FormatFormBuildsTheLineFirst)
{
    SetLogFolder(m_folder.c_str());
    // With further arguments the first one is a format, unlike the single-argument call, which
    // writes its text as it stands.
    LogMessage("Failed to open flat file %s", "assets/a.vtp");
    LogMessage("%d of %d", 3, 4);
    const std::string log = ReadLog();
    EXPECT_NE(log.find(": Failed to open flat file assets/a.vtp\n"), std::string::npos);
    EXPECT_NE(log.find(": 3 of 4\n"), std::string::npos);
}
