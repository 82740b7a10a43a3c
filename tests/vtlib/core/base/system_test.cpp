// The system-services seam: the stand before installation, and the platform's services once installed.
#include "core/base/system.h"

#include "platform/window/posixservices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

TEST(SystemTest, StandKeepsTheClockAndRefusesModulesAndPrograms)
{
    // Null brings back the stand, so the test does not depend on what an earlier one installed.
    SetSystem(nullptr);
    ISystem& stand = GetSystem();
    const uint64_t before = stand.MonotonicMicroseconds();
    stand.SleepMilliseconds(2);
    // 2 ms are 2000 microseconds. Only the lower bound is checked, because a sleep may run longer.
    EXPECT_GE(stand.MonotonicMicroseconds() - before, 2000u);
    uint8_t bytes[16] = {};
    EXPECT_TRUE(stand.GetRandomBytes(bytes, sizeof bytes));
    std::string error;
    EXPECT_EQ(stand.OpenModule("/lib/x86_64-linux-gnu/libc.so.6", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(stand.StartProgram({"true"}));
    std::string output;
    EXPECT_FALSE(stand.RunProgram({"echo", "x"}, &output));
    // Leaves the platform's services installed for whatever runs next; the stand's address is
    // still valid for the comparison.
    InstallPosixSystem();
    EXPECT_NE(&GetSystem(), &stand);
}

TEST(SystemTest, RunProgramPassesArgumentsWithoutAShellAndAnswersItsOutput)
{
    InstallPosixSystem();
    std::string output;
    // A shell would split at the semicolon and expand the variable. Here each argument reaches
    // echo whole, and echo joins them with a space and adds the newline.
    ASSERT_TRUE(GetSystem().RunProgram({"echo", "a b;echo c", "$HOME"}, &output));
    EXPECT_EQ(output, "a b;echo c $HOME\n");
    // A program that ends with a failing status counts as failure, just like one that cannot be
    // started or an empty argument list.
    EXPECT_FALSE(GetSystem().RunProgram({"false"}, &output));
    EXPECT_FALSE(GetSystem().RunProgram({"/nonexistent/program-that-is-not-there"}, &output));
    EXPECT_FALSE(GetSystem().RunProgram({}, &output));
    EXPECT_TRUE(GetSystem().StartProgram({"true"}));
    EXPECT_EQ(GetSystem().OpenModule("libc.so.6"), nullptr);
}

// The stand and the platform's services answer the file services alike: folders, access tests and views.
TEST(SystemTest, StandAndPlatformMakeFoldersTestAccessAndMapFilesAlike)
{
    namespace fs = std::filesystem;
    SetSystem(nullptr);
    ISystem& stand = GetSystem();
    InstallPosixSystem();
    TPosixSystem posix;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("vt-system-files-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is mapped.
        std::ofstream(root / "data.bin", std::ios::binary) << "archive bytes";
        std::ofstream(root / "empty.bin", std::ios::binary);
    }
    for (ISystem* system : {&stand, static_cast<ISystem*>(&posix)})
    {
        const std::string folder = (root / (system == &stand ? "stand" : "posix")).string();
        EXPECT_TRUE(system->MakeFolder(folder));
        EXPECT_TRUE(system->MakeFolder(folder)) << "a folder already there counts as made";
        EXPECT_TRUE(fs::is_directory(folder));
        // Only the last folder of a path is made; a missing parent is a failure.
        EXPECT_FALSE(system->MakeFolder((root / "missing" / "below").string()));

        const std::string data = (root / "data.bin").string();
        for (int mode : {0, 4, 2, 6})
        {
            EXPECT_TRUE(system->CanAccess(data, mode)) << mode;
            EXPECT_FALSE(system->CanAccess((root / "none.bin").string(), mode)) << mode;
        }

        size_t size = 99;
        const void* view = system->MapFile(data, &size);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(view), size), "archive bytes");
        system->UnmapFile(view, size);
        // The size still holds 13 from the first view, so the 0 proves that an empty file resets
        // it although no view is returned.
        EXPECT_EQ(system->MapFile((root / "empty.bin").string(), &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(system->MapFile((root / "none.bin").string(), &size), nullptr);
        EXPECT_NE(system->CurrentThreadId(), 0u);
    }
    fs::remove_all(root);
}
