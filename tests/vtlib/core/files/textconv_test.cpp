/*
 * Checks conversion between UTF-8 and 16-bit text, the folding of paths, the look-up of the
 * player's system folders and the scan of a folder. The conversion and path tests work on strings
 * alone. The folder tests run on the file fixture, because the answers depend on the environment
 * and the publisher setting, and GetAppDataFolder creates the folder it names.
 */
#include "core/files/textconv.h"

#include "core/base/config.h"
#include "core/files/folderscan.h"
#include "filetestfolder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
TEST(TextConvTest, WideRoundTripKeepsCharactersOutsideTheBasicPlane)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xB1"; // a, e acute, euro sign, seedling
    // Utf8ToWide hands back an array that the caller owns and frees with delete[].
    char16_t* wide = Utf8ToWide(text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0x20AC);
    // U+1F331 less 0x10000 is 0xF331. Its upper bits, 0x3C, are added to 0xD800 and its low ten
    // bits, 0x331, to 0xDC00, giving 0xD83C and 0xDF31.
    EXPECT_EQ(wide[3], 0xD83C); // the seedling as a surrogate pair
    EXPECT_EQ(wide[4], 0xDF31);
    EXPECT_EQ(wide[5], 0);
    EXPECT_STREQ(WideToUtf8(wide).CStr(), text);
    delete[] wide;

    // Four supplementary characters need eight units: the buffer of two units per character holds them.
    char16_t* four = Utf8ToWide("\xF0\x9F\x8C\xB1\xF0\x9F\x8C\xB1\xF0\x9F\x8C\xB1\xF0\x9F\x8C\xB1");
    EXPECT_EQ(four[8], 0);
    delete[] four;
}

TEST(TextConvTest, EmptyWideTextGivesEmptyText)
{
    const char16_t empty[] = {0};
    EXPECT_TRUE(WideToUtf8(empty).IsEmpty());
    EXPECT_TRUE(WideToUtf8(nullptr).IsEmpty());
}

TEST(TextConvTest, FullPathFoldsDotsAndBackslashes)
{
    // The backslash counts as a separator, so ".." removes only "folder" and "such" stays. The
    // path need not exist.
    EXPECT_STREQ(GetFullPath(TSharedString("/no/such\\folder/../file.txt")).CStr(), "/no/such/file.txt");
    EXPECT_STREQ(GetFullPath(TSharedString("/")).CStr(), "/");
    // An empty path stays empty and does not turn into the current folder.
    EXPECT_TRUE(GetFullPath(TSharedString("")).IsEmpty());
}

class SystemFolderTest : public TFileTestFolder
{
};

TEST_F(SystemFolderTest, PublisherLevelFollowsTheSetting)
{
    struct Case
    {
        const char* publisher; // null: no setting
        const char* expected;  // below the data home
    };
    // No setting and an empty one differ: without a setting a built-in publisher folder is used,
    // while an empty string leaves that level out of the path.
    const Case cases[] = {{nullptr, "/Vantrell/Glen/"}, {"", "/Glen/"}, {"Acme", "/Acme/Glen/"}};
    for (const Case& c : cases)
    {
        if (c.publisher)
            SetConfig(TSharedString("publisher"), TSharedString(c.publisher));
        else
            ClearConfig(); // the settings have no single-key removal
        char buffer[1024];
        ASSERT_EQ(GetAppDataFolder(false, "Glen", buffer, sizeof buffer), 0)
            << (c.publisher ? c.publisher : "none");
        EXPECT_EQ(std::string(buffer), m_root + "/home/data" + c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(buffer));
        // Both ways of asking must give the same path, closing separator included.
        EXPECT_EQ(GetSystemFolder(kFolderAppData, TSharedString("Glen")), TSharedString(buffer));
    }
    ClearConfig();
}

// Only an absolute XDG_DATA_HOME is used; otherwise the path falls back to .local/share below the
// home folder.
TEST_F(SystemFolderTest, ARelativeOrEmptyDataHomeIsIgnored)
{
    const std::string fallback = m_root + "/home/.local/share/Vantrell/Glen/";
    for (const char* home : {"relative/data", "./data", ""})
    {
        setenv("XDG_DATA_HOME", home, 1);
        char buffer[1024];
        ASSERT_EQ(GetAppDataFolder(false, "Glen", buffer, sizeof buffer), 0) << home;
        EXPECT_EQ(std::string(buffer), fallback) << home;
    }
    // Nothing was made below the folder the program runs in.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/relative"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/data"));
}

// The answer is 0 on success, the needed size when the buffer is too small, and -1 for a null name
// or buffer. The needed size includes the closing zero, since a buffer of exactly that size is
// enough.
TEST_F(SystemFolderTest, ShortBufferAnswersTheNeededSize)
{
    char buffer[8];
    int needed = GetAppDataFolder(false, "Glen", buffer, sizeof buffer);
    EXPECT_GT(needed, 8);
    std::vector<char> big(static_cast<size_t>(needed));
    EXPECT_EQ(GetAppDataFolder(false, "Glen", big.data(), big.size()), 0);
    EXPECT_EQ(GetAppDataFolder(false, nullptr, big.data(), big.size()), -1);
    EXPECT_EQ(GetAppDataFolder(false, "Glen", nullptr, 100), -1);
}

TEST_F(SystemFolderTest, DesktopFolderEndsInASeparator)
{
    TSharedString desktop = GetSystemFolder(kFolderDesktop, TSharedString("Glen"));
    // Has to stop the test on an empty path, as the next line reads the byte at length minus one.
    ASSERT_TRUE(desktop.NotEmpty());
    EXPECT_EQ(desktop.CStr()[desktop.ByteLength() - 1], '/');
    EXPECT_TRUE(GetSystemFolder(99, TSharedString("Glen")).IsEmpty());
}

TEST_F(SystemFolderTest, FolderScanSkipsFoldersUnlessAsked)
{
    // Only folders are here at first, so a scan for files ends at once. "deeper" lies one level
    // down and must not turn up in any scan.
    std::filesystem::create_directories(Path("scan/only/deeper"));
    std::filesystem::create_directories(Path("scan/also"));
    TFolderScan onlyFolders(TSharedString(Path("scan").c_str()));
    TSharedString name;
    EXPECT_FALSE(onlyFolders.Next(name));
    EXPECT_FALSE(onlyFolders.Next(name)); // stays closed

    WriteFile("scan/b.txt", "b");
    WriteFile("scan/a.txt", "a");
    TFolderScan scan(TSharedString((Path("scan") + "/").c_str()));
    std::vector<std::string> files, all;
    while (scan.Next(name))
        files.push_back(name.CStr());
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));

    // Open starts a finished scan again. Passing isFolder is what asks for folders as well: a.txt,
    // b.txt, only and also make 4 entries, 2 of them folders.
    scan.Open(TSharedString(Path("scan").c_str()));
    bool isFolder = false;
    int folders = 0;
    while (scan.Next(name, &isFolder))
    {
        all.push_back(name.CStr());
        folders += isFolder;
    }
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(folders, 2);

    // An empty path opens nothing, and the earlier folder is not scanned on.
    scan.Open(TSharedString());
    EXPECT_FALSE(scan.Next(name));
}
} // namespace
} // namespace TS50
