/*
 * Checks how file names become locations and what can then be done with them. Tests put files into
 * a temporary folder tree, build the index from it, and then resolve, open, walk or remove names
 * through the engine's functions. The index is a snapshot: files written to disk directly are
 * found after the next BuildFileIndex, while writes through a root and memory registrations enter
 * it at once. The first group covers loose files, roots, memory blocks and scratch buffers; the
 * second covers packed archives, including damaged ones.
 */
#include "core/base/log.h"
#include "core/files/file.h"

#include "core/files/fileindex.h"
#include "core/files/flatfilemap.h"
#include "core/files/vtpwriter.h"
#include "filetestfolder.h"

#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// Reads a whole file through the index. The "<closed>" result keeps a file that can't be opened
// apart from one that is empty.
std::string ReadAll(const char* name)
{
    TFile file;
    if (!file.Open(TSharedString(name), kFileRead))
        return "<closed>";
    std::string bytes(size_t(file.Size()), '\0');
    // Cuts the string to the number of bytes really read, so a short read shows up as a wrong
    // value instead of trailing zeros.
    if (!bytes.empty())
        bytes.resize(size_t(file.Read(&bytes[0], long(bytes.size()))));
    return bytes;
}

// Resolves a name for reading. The result is empty for an unknown name, a disk path for a loose
// file, and starts with '&' for a memory block or '@' for an archive entry.
std::string Location(const char* name)
{
    return ResolvePath(TSharedString(name), true).CStr();
}

class FileIndexTest : public TFileTestFolder
{
};

TEST_F(FileIndexTest, NamesMatchWithoutCaseAndMapToTheRealNameOnDisk)
{
    WriteFile("assets/Textures/Leaf.PNG", "leaf");
    BuildFileIndex();
    std::string expected = "assets/Textures/Leaf.PNG";
    for (const char* name : {"textures/leaf.png", "TEXTURES/Leaf.png", "assets/textures/leaf.png",
                             "assets\\Textures\\LEAF.png", "textures\\leaf.png"})
        EXPECT_EQ(Location(name), expected) << name;
    EXPECT_EQ(ReadAll("Textures/LEAF.PNG"), "leaf");
    EXPECT_EQ(Location("textures/missing.png"), "");
    // Only files are entries of the index; the name of a folder does not count as one.
    EXPECT_FALSE(FileExists("textures"));
}

TEST_F(FileIndexTest, HideListHidesForReadingButNotForWritingBelowARoot)
{
    // The entries are separated by a line break, a tab and a space, and their case does not
    // matter: "Secret.TXT" hides secret.txt.
    WriteFile("final.txt", "Secret.TXT\r\nuser:hidden.dat\tother.txt");
    WriteFile("assets/secret.txt", "s");
    WriteFile("assets/shown.txt", "v");
    BuildFileIndex();
    EXPECT_FALSE(FileExists("secret.txt"));
    EXPECT_EQ(ReadAll("secret.txt"), "<closed>");
    EXPECT_TRUE(FileExists("shown.txt"));
    TSharedString cursor;
    // A hidden file is also left out when the folder is walked, not just when it is asked for by
    // name.
    while (NextFileInFolder(TSharedString(""), cursor, true))
        EXPECT_STRNE(cursor.CStr(), "secret.txt");

    EXPECT_FALSE(FileExists("user:hidden.dat"));
    TFile out;
    // Hiding only affects reading. The same name that FileExists denies can still be created below
    // its root.
    ASSERT_TRUE(out.Open(TSharedString("user:hidden.dat"), kFileWrite));
    EXPECT_EQ(out.WriteString(TSharedString("xyz")), 3);
    out.Close();
    EXPECT_EQ(ReadDiskFile("user/hidden.dat"), "xyz");

    // The leading "-*" empties the list first, so secret.txt becomes visible and only shown.txt is
    // hidden afterwards.
    EXPECT_TRUE(ParseHideList(TSharedString("-* shown.txt"), true));
    EXPECT_TRUE(IsNotHidden(TSharedString("SECRET.txt")));
    EXPECT_FALSE(IsNotHidden(TSharedString("Shown.txt")));
    // With false as the second argument the call returns false, and shown.txt is no longer hidden
    // after it.
    EXPECT_FALSE(ParseHideList(TSharedString("shown.txt"), false));
    EXPECT_TRUE(IsNotHidden(TSharedString("shown.txt")));
}

TEST_F(FileIndexTest, OversizedHideListIsIgnored)
{
    // The list is ignored as a whole when it is too long. Its first word could be read, yet a.txt
    // stays visible.
    WriteFile("final.txt", "a.txt " + std::string(100000, ' '));
    WriteFile("assets/a.txt", "a");
    BuildFileIndex();
    EXPECT_TRUE(FileExists("a.txt"));
}

TEST_F(FileIndexTest, RootsStayInsideTheirFolders)
{
    WriteFile("secret.txt", "outside");
    // The names try to leave by a parent step, an absolute path, a step hidden behind a folder, a
    // backslash and a bare "..". Each must resolve to nothing and refuse to open for writing.
    for (const char* name : {"user:../secret.txt", "user:/etc/passwd", "common:a/../../secret.txt",
                             "desktop:..\\secret.txt", "user:.."})
    {
        EXPECT_EQ(ResolvePath(TSharedString(name), false), TSharedString("")) << name;
        TFile file;
        EXPECT_FALSE(file.Open(TSharedString(name), kFileWrite)) << name;
    }
    // Two dots inside a longer name are not a parent step, so "a..b" is an ordinary folder.
    EXPECT_EQ(std::string(ResolvePath(TSharedString("user:a..b/c.txt"), false).CStr()),
              Path("user/a..b/c.txt"));
}

TEST_F(FileIndexTest, WritingBelowARootCreatesFoldersAndKeepsTheCaseOfTheRest)
{
    TFile file;
    // Neither Saves nor Slot1 exists yet; opening for writing creates them with the case given
    // here.
    ASSERT_TRUE(file.Open(TSharedString("user:Saves/Slot1/Garden.DAT"), kFileWrite));
    file.WriteString(TSharedString("plants"));
    file.Close();
    EXPECT_EQ(ReadDiskFile("user/Saves/Slot1/Garden.DAT"), "plants");
    EXPECT_EQ(ReadAll("USER:saves/slot1/garden.dat"), "plants"); // the index answers any case now

    ASSERT_TRUE(file.Open(TSharedString("common:shared/x.txt"), kFileAppend));
    file.WriteString(TSharedString("1"));
    file.Close();
    // The second append must continue behind the first, which gives "12" and not "2".
    ASSERT_TRUE(file.Open(TSharedString("common:shared/x.txt"), kFileAppend));
    file.WriteString(TSharedString("2"));
    file.Close();
    EXPECT_EQ(ReadDiskFile("common/shared/x.txt"), "12");

    ASSERT_TRUE(file.Open(TSharedString("desktop:shot.png"), kFileWrite));
    // Nothing is written before closing, yet opening for writing alone has already created the
    // file.
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(Path("desktop/shot.png")));

    // Opening for reading and writing needs an existing file, just like plain reading; neither
    // creates one.
    EXPECT_FALSE(file.Open(TSharedString("user:none.txt"), kFileReadWrite));
    EXPECT_FALSE(file.Open(TSharedString("user:never.txt"), kFileRead));
}

TEST_F(FileIndexTest, StartUpIndexCoversUserAndCommonFolders)
{
    WriteFile("user/Profile.dat", "p");
    WriteFile("user/sub/deep.dat", "d");
    WriteFile("common/strings_extra.xml", "c");
    BuildFileIndex();
    // Files that were on disk before the index was built are found by any case and resolve to the
    // full path with the real one.
    EXPECT_EQ(Location("user:profile.dat"), Path("user/Profile.dat"));
    EXPECT_EQ(Location("user:SUB/deep.dat"), Path("user/sub/deep.dat"));
    EXPECT_TRUE(FileExists("common:strings_extra.xml"));
}

TEST_F(FileIndexTest, DoubleColonNamesAPathDirectly)
{
    WriteFile("Direct/File.txt", "direct");
    // A "::" name is opened without the index: BuildFileIndex is not called in this test.
    EXPECT_EQ(ReadAll("::Direct/File.txt"), "direct");
    EXPECT_EQ(ReadAll("::direct/file.txt"), "<closed>"); // the rest keeps its case on disk
    TSharedString cursor;
    EXPECT_FALSE(NextFileInFolder(TSharedString("::"), cursor, true)); // nothing entered the index
}

TEST_F(FileIndexTest, NextFileInFolderWalksOneFolderInIndexOrder)
{
    WriteFile("user/b.dat", "");
    WriteFile("user/a.dat", "");
    WriteFile("user/sub/c.dat", "");
    WriteFile("assets/audio/sfx/ding.wav", "");
    WriteFile("assets/audio/sfx/more/boom.wav", "");
    WriteFile("assets/top.txt", "");
    BuildFileIndex();
    // Collects the keys of a folder. An empty cursor starts the walk, each call replaces it with
    // the next key, and false ends it.
    auto walk = [](const char* folder, bool recursive)
    {
        std::vector<std::string> keys;
        TSharedString cursor;
        while (NextFileInFolder(TSharedString(folder), cursor, recursive))
            keys.push_back(cursor.CStr());
        return keys;
    };
    // The files were written as b before a, so the result shows the order of the index, not the
    // order of creation.
    EXPECT_EQ(walk("user:", false), (std::vector<std::string>{"user:a.dat", "user:b.dat"}));
    EXPECT_EQ(walk("USER:", true), (std::vector<std::string>{"user:a.dat", "user:b.dat", "user:sub/c.dat"}));
    EXPECT_EQ(walk("audio/sfx", false), (std::vector<std::string>{"audio/sfx/ding.wav"}));
    EXPECT_EQ(walk("audio/sfx", true),
              (std::vector<std::string>{"audio/sfx/ding.wav", "audio/sfx/more/boom.wav"}));
    // Only checks whether single keys are present, so other files at the top of the assets do not
    // matter.
    std::vector<std::string> top = walk("", false);
    EXPECT_NE(std::find(top.begin(), top.end(), "top.txt"), top.end());
    EXPECT_EQ(std::find(top.begin(), top.end(), "audio/sfx/ding.wav"), top.end());
}

TEST_F(FileIndexTest, MemoryFilesReadFromTheCallersBlock)
{
    static const char kBlock[] = "0123456789";
    // Length 10 leaves out the terminating zero of the literal. The block stays with the caller
    // and is read in place, so it has static storage to outlive the registration.
    RegisterMemoryFile(TSharedString("Mem/Block.bin"), kBlock, 10);
    EXPECT_EQ(Location("mem/block.bin")[0], '&');
    TFile file;
    EXPECT_FALSE(file.Open(TSharedString("mem/block.bin"), kFileWrite));
    ASSERT_TRUE(file.Open(TSharedString("mem/block.bin"), kFileRead));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_STREQ(buffer, "0123");
    file.Seek(-1, kSeekBegin); // before the start wraps to the end
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_TRUE(file.AtEnd());
    file.Seek(-3, kSeekEnd);
    // Three bytes are left after position 7, so a request for 16 returns 3.
    EXPECT_EQ(file.Read(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    file.Unget();
    EXPECT_EQ(file.Tell(), 9);
    EXPECT_EQ(file.Write("x", 1), 0);
    file.Close();

    EXPECT_TRUE(RemoveFile(TSharedString("MEM/block.bin"))); // only the registration goes
    EXPECT_FALSE(FileExists("mem/block.bin"));
    EXPECT_STREQ(kBlock, "0123456789");
    RegisterMemoryFile(TSharedString("again.bin"), kBlock, 2);
    // Registering a null block of length 0 takes the name out of the index again.
    RegisterMemoryFile(TSharedString("again.bin"), nullptr, 0);
    EXPECT_FALSE(FileExists("again.bin"));
}

// Every open of "buffer:" gives its own empty memory file, so what is written to one never shows
// up in the other.
TEST_F(FileIndexTest, ScratchBuffersAreIndependentAndGrow)
{
    TFile a, b;
    ASSERT_TRUE(a.Open(TSharedString("buffer:"), kFileWrite));
    ASSERT_TRUE(b.Open(TSharedString("buffer:"), kFileWrite));
    // No memory is held before the first write, so the buffer is null until then.
    EXPECT_EQ(a.GetBuffer(), nullptr);
    std::string big(1000, 'z');
    EXPECT_EQ(a.WriteString(TSharedString("hello ")), 6);
    EXPECT_EQ(a.Write(big.data(), long(big.size())), 1000);
    EXPECT_EQ(b.Size(), 0);
    // 6 bytes of greeting and 1000 of filler; the second write made the buffer grow and kept what
    // was there.
    EXPECT_EQ(a.Size(), 1006);
    ASSERT_NE(a.GetBuffer(), nullptr);
    EXPECT_EQ(memcmp(a.GetBuffer(), "hello zz", 8), 0);
    a.Seek(0, kSeekBegin);
    char buffer[8] = {};
    // Reading exactly what was asked for does not set the end flag; the later request for 8 with
    // only 2 left does.
    EXPECT_EQ(a.Read(buffer, 6), 6);
    EXPECT_STREQ(buffer, "hello ");
    EXPECT_FALSE(a.AtEnd());
    a.Seek(-2, kSeekEnd);
    EXPECT_EQ(a.Read(buffer, 8), 2); // cut short: at its end
    EXPECT_TRUE(a.AtEnd());
    a.Unget();
    EXPECT_FALSE(a.AtEnd());
    a.Seek(1, kSeekBegin);
    a.WriteString(TSharedString("E"));
    EXPECT_EQ(memcmp(a.GetBuffer(), "hEllo", 5), 0);
    // Writing in the middle overwrites bytes and leaves the size alone.
    EXPECT_EQ(a.Size(), 1006);
}

// A handle that was never opened answers every call without failing: sizes and counts are 0, the
// position is -1 and the end is reached. The free functions take a null handle in the same way.
TEST_F(FileIndexTest, ClosedHandleGivesNeutralAnswers)
{
    TFile file;
    char byte;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Read(&byte, 1), 0);
    EXPECT_EQ(file.Write(&byte, 1), 0);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.GetBuffer(), nullptr);
    file.Unget();
    EXPECT_EQ(OpenFile("missing.txt", kFileRead), nullptr);
    EXPECT_TRUE(FileIsClosed(nullptr));
    EXPECT_EQ(FileGetChar(nullptr), -1);
    FileClose(nullptr);
}

TEST_F(FileIndexTest, RemoveFileOnlyDeletesUserFiles)
{
    WriteFile("user/old.sav", "x");
    WriteFile("common/shared.sav", "x");
    WriteFile("assets/data.txt", "x");
    BuildFileIndex();
    EXPECT_FALSE(RemoveFile(TSharedString("common:shared.sav")));
    EXPECT_FALSE(RemoveFile(TSharedString("data.txt")));
    // Refused for its parent step, although the path would lead to a file that may be deleted.
    EXPECT_FALSE(RemoveFile(TSharedString("user:sub/../old.sav")));
    EXPECT_FALSE(RemoveFile(TSharedString("user:missing.sav")));
    EXPECT_TRUE(std::filesystem::exists(Path("common/shared.sav")));
    EXPECT_TRUE(RemoveFile(TSharedString("USER:old.sav")));
    // Both the file on disk and its entry in the index have to be gone.
    EXPECT_FALSE(std::filesystem::exists(Path("user/old.sav")));
    EXPECT_FALSE(FileExists("user:old.sav"));
}

TEST_F(FileIndexTest, ReadLineJoinsCarriageReturnAndLineFeed)
{
    // The text mixes three cases: a return with a feed becomes one feed, a lone return stays
    // inside the line, and the last line ends without a feed.
    const std::string text = "one\r\ntwo\rstill\nlast";
    WriteFile("assets/lines.txt", text);
    // Registered before the index is built; the loop below shows that building it keeps memory
    // files.
    RegisterMemoryFile(TSharedString("lines.mem"), text.data(), uint32_t(text.size()));
    static const char kEndsWithFeed[] = "a\nb\n";
    RegisterMemoryFile(TSharedString("feed.mem"), kEndsWithFeed, 4);
    BuildFileIndex();
    for (const char* name : {"lines.txt", "lines.mem"})
    {
        TFile* file = OpenFile(name, kFileRead);
        ASSERT_NE(file, nullptr);
        char line[64];
        EXPECT_NE(FileReadLine(file, line, sizeof line), nullptr);
        EXPECT_STREQ(line, "one\n");
        EXPECT_NE(FileReadLine(file, line, sizeof line), nullptr);
        EXPECT_STREQ(line, "two\rstill\n");
        EXPECT_EQ(FileReadLine(file, line, sizeof line), nullptr); // the last line has no line feed
        // A null result does not mean an empty buffer: the last line has been stored, so callers
        // must look at it before they stop.
        EXPECT_STREQ(line, "last");
        FileClose(file);
    }
    TFile* file = OpenFile("feed.mem", kFileRead);
    char line[4];
    EXPECT_NE(FileReadLine(file, line, sizeof line), nullptr);
    EXPECT_EQ(FileReadLine(file, line, sizeof line), nullptr); // a memory file is at its end at once
    EXPECT_STREQ(line, "b\n");
    FileClose(file);

    WriteFile("assets/long.txt", "abcdefgh");
    // The file was written after the index was built, so it is opened by its direct path.
    file = OpenFile("::assets/long.txt", kFileRead);
    EXPECT_NE(FileReadLine(file, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "abc"); // n - 1 bytes at most
    // The rest of a line that didn't fit stays in the file and is read next.
    EXPECT_EQ(FileGetChar(file), 'd');
    FileUngetChar(file);
    EXPECT_EQ(FileGetChar(file), 'd');
    FileClose(file);
}

// ---- packed archives ----

std::string Le32(int32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(value) >> (8 * i)) & 0xFF);
    return out;
}

class ArchiveTest : public TFileTestFolder
{
};

// Three rules decide who answers a name: a loose file comes before any archive, b.vtp replaces the
// entry of a.vtp, and names in archives match without case as well.
TEST_F(ArchiveTest, LooseFileBeatsArchivesAndTheLaterArchiveWins)
{
    WriteFile("assets/a.vtp",
              BuildVtpArchive({{"Shared.txt", "from a"}, {"only_a.txt", "A"}, {"loose.txt", "packed"}}));
    WriteFile("assets/b.vtp", BuildVtpArchive({{"shared.txt", "from b"}}));
    WriteFile("assets/loose.txt", "loose");
    BuildFileIndex();
    EXPECT_EQ(ReadAll("shared.txt"), "from b");
    EXPECT_EQ(ReadAll("SHARED.TXT"), "from b");
    EXPECT_EQ(ReadAll("only_a.txt"), "A");
    EXPECT_EQ(ReadAll("loose.txt"), "loose");
    EXPECT_EQ(Location("only_a.txt")[0], '@');
    // Entries of an archive can't be removed, and the refusal must leave the name in the index.
    EXPECT_FALSE(RemoveFile(TSharedString("only_a.txt")));
    EXPECT_TRUE(FileExists("only_a.txt"));
}

TEST_F(ArchiveTest, ArchivesOutsideTheTopOfTheAssetsFolderAreNotRead)
{
    WriteFile("assets/sub/inner.vtp", BuildVtpArchive({{"inner.txt", "x"}}));
    WriteFile("user/mods.vtp", BuildVtpArchive({{"mod.txt", "x"}}));
    BuildFileIndex();
    EXPECT_FALSE(FileExists("inner.txt"));
    EXPECT_FALSE(FileExists("mod.txt"));
    // The archive in the subfolder is still an ordinary file of the index, just not opened for its
    // contents.
    EXPECT_TRUE(FileExists("sub/inner.vtp"));
}

TEST_F(ArchiveTest, EntryReadsStopAtItsEnd)
{
    // Two entries are needed: second.bin starts right behind the data of first.bin, so its
    // position and size must be counted from its own start and not from the archive's.
    WriteFile("assets/pack.vtp", BuildVtpArchive({{"first.bin", "12345"}, {"second.bin", "abc"}}));
    BuildFileIndex();
    TFile file;
    ASSERT_TRUE(file.Open(TSharedString("second.bin"), kFileRead));
    EXPECT_EQ(file.Size(), 3);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_FALSE(file.AtEnd());
    // One of the three bytes is left, so a request for 8 returns 1 and sets the end flag.
    EXPECT_EQ(file.Read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_TRUE(file.AtEnd());
    file.Seek(0, kSeekBegin);
    EXPECT_FALSE(file.AtEnd());
    file.Seek(10, kSeekCurrent); // beyond the size: at the size, the flag unchanged
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_FALSE(file.AtEnd());
    // Steps back from 3 to 2, so the next byte read is the last one again.
    file.Unget();
    EXPECT_EQ(file.Read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'c');

    // The handle still has second.bin open; opening another name reuses it without a Close in
    // between.
    ASSERT_TRUE(file.Open(TSharedString("first.bin"), kFileWrite)); // opens, writes nothing
    EXPECT_EQ(file.Write("zz", 2), 0);
    file.Close();
    EXPECT_EQ(ReadAll("first.bin"), "12345");
}

TEST_F(ArchiveTest, DamagedTablesAddOnlyWhatTheBytesHold)
{
    // Has to come before the index is built, since the messages checked below are written while
    // the archives are read.
    SetLogFolder(Path("log").c_str());
    // Archive numbers are kept for the whole run, so the test counts the difference and not the
    // total.
    int before = GetArchiveCount();
    std::string good = BuildVtpArchive({{"ok.txt", "fine"}, {"late.txt", "late"}});
    std::string outside = good;
    // Point the second entry's size far past the end of the archive.
    size_t secondSize = 8 + 1 + 6 + 8 + 1 + 8 + 4;
    // The position is 8 for magic and count, 15 for the first entry, then 1 + 8 + 4 for the second
    // one's name and offset: 36. The table ends at 40, "fine" takes 40 to 43 and "late" starts at
    // 44 in an archive of 48 bytes.
    outside.replace(secondSize, 4, Le32(1000));
    WriteFile("assets/1outside.vtp", outside);
    WriteFile("assets/2badmagic.vtp", "VTPX" + good.substr(4));
    WriteFile("assets/3empty.vtp", "VTPK" + Le32(0));
    WriteFile("assets/4negative.vtp", "VTPK" + Le32(-5));
    // Promises three entries, but the bytes stop after the first name, before its offset and size,
    // so no entry is complete.
    WriteFile("assets/5cut.vtp", "VTPK" + Le32(3) + std::string("\x05") + "cut.t");
    // One complete entry is followed by nothing, whatever the count says. It points at offset 0
    // with size 4, so reading "hx" gives the archive's own magic.
    WriteFile("assets/6huge.vtp", "VTPK" + Le32(0x7FFFFFFF) + std::string("\x02") + "hx" + Le32(0) + Le32(4));
    WriteFile("assets/7short.vtp", "VTP");
    BuildFileIndex();
    EXPECT_EQ(ReadAll("ok.txt"), "fine");
    // Only the faulty entry is dropped; ok.txt from the same table stays usable.
    EXPECT_FALSE(FileExists("late.txt"));
    EXPECT_FALSE(FileExists("cut.t"));
    EXPECT_EQ(ReadAll("hx"), "VTPK");
    // What was refused says so once, naming the archive and the entry.
    const std::string log = ReadDiskFile("log/logfile.txt");
    EXPECT_NE(
        log.find("Archive ::assets/1outside.vtp: entry late.txt skipped: offset 44 and size 1000 reach past "
                 "the end of the archive (48 bytes)"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Archive ::assets/5cut.vtp: the table ends after 0 of its 3 entries"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Archive ::assets/6huge.vtp: the table ends after 1 of its 2147483647 entries"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("4negative"), std::string::npos); // an empty table is no fault
    // The damaged-but-recognised archives are still mapped and numbered; bad magic and short ones are not.
    EXPECT_EQ(GetArchiveCount() - before, 5);
    // The log folder is a global setting, so it is taken back here before the test's folder goes
    // away.
    SetLogFolder(static_cast<const char*>(nullptr));
}

TEST_F(ArchiveTest, LoadingAnArchiveAgainKeepsItsNumber)
{
    WriteFile("assets/again.vtp", BuildVtpArchive({{"v.txt", "one"}}));
    BuildFileIndex();
    std::string first = Location("v.txt");
    int count = GetArchiveCount();
    // The new content has another length, so data from the earlier mapping could not pass for it.
    WriteFile("assets/again.vtp", BuildVtpArchive({{"v.txt", "two!"}}));
    ClearFileIndex();
    BuildFileIndex();
    EXPECT_EQ(GetArchiveCount(), count);
    // Compares only the part before the colon, which holds the archive number; the size behind it
    // changes from 3 to 4.
    EXPECT_EQ(Location("v.txt").substr(0, first.find(':')), first.substr(0, first.find(':')));
    EXPECT_EQ(ReadAll("v.txt"), "two!");
}

TEST_F(ArchiveTest, LocationsThatNameNoArchiveFailToOpen)
{
    TFlatFileMap entry;
    // In order: a number that no archive has, no offset and size, no size, a number that isn't
    // one, and the mark of a memory block instead of an archive's.
    for (const char* location : {"@999999:0,1", "@0", "@0:5", "@x:0,1", "&1,1"})
        EXPECT_FALSE(entry.Open(TSharedString(location), kFileRead)) << location;
}
} // namespace
} // namespace TS50
