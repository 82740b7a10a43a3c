// Files and folders that hold the player's secrets are the owner's alone: the user folder and the store.
#include "core/base/config.h"
#include "core/files/file.h"
#include "core/files/prefsdb.h"
#include "core/files/textconv.h"
#include "filetestfolder.h"

#include <sys/stat.h>

#include <filesystem>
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
} // namespace
} // namespace TS50
