// Files and folders that hold the player's secrets are the owner's alone: the user folder and the store.
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/prefsdb.h"
#include "core/files/textconv.h"
#include "filetestfolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TS50
{
namespace
{
// The permission bits of a file or folder, or -1 when it is not there.
int Mode(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsLink(const std::string& path)
{
    return std::filesystem::is_symlink(path);
}

class PrivateFilesTest : public TFileTestFolder
{
protected:
    void TearDown() override
    {
        ClearConfig();
        TFileTestFolder::TearDown();
    }
};

TEST_F(PrivateFilesTest, ThePlayersFolderIsClosedToOthersNewOrOld)
{
    // One made by an older version, open to everyone.
    const std::string old = m_root + "/home/data/Vantrell/Glen";
    std::filesystem::create_directories(old);
    chmod(old.c_str(), 0755);
    char buffer[1024];
    for (const char* game : {"Glen", "Fresh"})
    {
        ASSERT_EQ(GetAppDataFolder(false, game, buffer, sizeof buffer), 0) << game;
        EXPECT_EQ(Mode(buffer), 0700) << game;
    }
}

TEST_F(PrivateFilesTest, ThePreferencesStoreIsTheOwnersAloneNewOrOld)
{
    SetConfig("encryptionkey", "abcdefghiDEE");
    const std::string store = m_root + "/user/prefsdb.dat";
    {
        TPrefsDB db(true);
        db.SetString("facebook", "token", -1, true);
    }
    EXPECT_EQ(Mode(store), 0600);
    chmod(store.c_str(), 0644);
    {
        TPrefsDB db(true);
    }
    EXPECT_EQ(Mode(store), 0600);
}

TEST_F(PrivateFilesTest, KeepFilePrivateTakesDiskFilesOnly)
{
    WriteFile("user/secret.dat", "x");
    chmod((m_root + "/user/secret.dat").c_str(), 0664);
    EXPECT_TRUE(KeepFilePrivate("user:secret.dat"));
    EXPECT_EQ(Mode(m_root + "/user/secret.dat"), 0600);
    EXPECT_FALSE(KeepFilePrivate("user:missing.dat"));
    static const char bytes[] = "memory";
    RegisterMemoryFile("inmemory.dat", bytes, sizeof bytes - 1);
    EXPECT_FALSE(KeepFilePrivate("inmemory.dat"));
}

// A link planted under a player's file name is never written through: a written file replaces the link with a
// file of the owner's alone, and one appended to or updated in place is refused.
TEST_F(PrivateFilesTest, UserFilesAreNeverWrittenThroughALink)
{
    WriteFile("elsewhere/target.xml", "keep");
    chmod((m_root + "/elsewhere/target.xml").c_str(), 0644);
    const std::string link = m_root + "/user/flashvolume.xml";
    std::filesystem::create_symlink(m_root + "/elsewhere/target.xml", link);

    for (int mode : {kFileAppend, kFileReadWrite})
    {
        EXPECT_EQ(OpenFile("user:flashvolume.xml", mode), nullptr) << mode;
        EXPECT_TRUE(IsLink(link)) << mode;
    }
    TFile* file = OpenFile("user:flashvolume.xml", kFileWrite);
    ASSERT_NE(file, nullptr);
    FileWrite(file, "new", 3);
    // Until it is closed whole, the name holds what it held.
    EXPECT_TRUE(IsLink(link));
    FileClose(file);

    EXPECT_EQ(Contents(m_root + "/elsewhere/target.xml"), "keep");
    EXPECT_EQ(Mode(m_root + "/elsewhere/target.xml"), 0644);
    EXPECT_FALSE(IsLink(link));
    EXPECT_EQ(Contents(link), "new");
    EXPECT_EQ(Mode(link), 0600);
    EXPECT_FALSE(std::filesystem::exists(link + ".new"));

    // A plain file is appended to and stays the owner's.
    file = OpenFile("user:flashvolume.xml", kFileAppend);
    ASSERT_NE(file, nullptr);
    FileWrite(file, "er", 2);
    FileClose(file);
    EXPECT_EQ(Contents(link), "newer");
    EXPECT_EQ(Mode(link), 0600);

    // The mode of a link's target is not changed either.
    std::filesystem::create_symlink(m_root + "/elsewhere/target.xml", m_root + "/user/secret.dat");
    EXPECT_FALSE(KeepFilePrivate("user:secret.dat"));
    EXPECT_EQ(Mode(m_root + "/elsewhere/target.xml"), 0644);
}

TEST_F(PrivateFilesTest, NewFilesInThePlayersFolderAreTheOwnersAloneAndLeftoversGo)
{
    // What a run that died while writing left beside the file.
    WriteFile("user/screenshot.jpg.new", "half");
    TFile* file = OpenFile("user:screenshot.jpg", kFileWrite);
    ASSERT_NE(file, nullptr);
    FileWrite(file, "whole", 5);
    FileClose(file);
    EXPECT_EQ(Contents(m_root + "/user/screenshot.jpg"), "whole");
    EXPECT_EQ(Mode(m_root + "/user/screenshot.jpg"), 0600);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/user/screenshot.jpg.new"));
}

TEST_F(PrivateFilesTest, TheLogIsTheOwnersAloneAndNotWrittenThroughALink)
{
    const std::string folder = m_root + "/user";
    SetLogFolder(folder.c_str());
    LogMessage("first line");
    EXPECT_EQ(Mode(folder + "/logfile.txt"), 0600);

    WriteFile("elsewhere/target.txt", "keep");
    std::filesystem::remove(folder + "/logfile.txt");
    std::filesystem::create_symlink(m_root + "/elsewhere/target.txt", folder + "/logfile.txt");
    LogMessage("second line");
    SetLogFolder(static_cast<const char*>(nullptr));
    EXPECT_EQ(Contents(m_root + "/elsewhere/target.txt"), "keep");
    EXPECT_FALSE(IsLink(folder + "/logfile.txt"));
    EXPECT_NE(Contents(folder + "/logfile.txt").find("second line"), std::string::npos);
    EXPECT_EQ(Mode(folder + "/logfile.txt"), 0600);
}

TEST_F(PrivateFilesTest, ALinkedStoreIsSetAsideAndItsTargetLeftAlone)
{
    SetConfig("encryptionkey", "abcdefghiDEE");
    // An empty file is a store to be: written through the link, it would become one.
    WriteFile("elsewhere/target.dat", "");
    const std::string store = m_root + "/user/prefsdb.dat";
    std::filesystem::create_symlink(m_root + "/elsewhere/target.dat", store);
    {
        TPrefsDB db(true);
        db.SetString("name", "Ann", -1, true);
    }
    EXPECT_EQ(Contents(m_root + "/elsewhere/target.dat"), "");
    EXPECT_FALSE(IsLink(store));
    EXPECT_TRUE(IsLink(store + ".damaged"));
    EXPECT_EQ(Mode(store), 0600);
    TPrefsDB again(false);
    EXPECT_EQ(std::string(again.GetString("name", "", -1).CStr()), "Ann");
}
} // namespace
} // namespace TS50
