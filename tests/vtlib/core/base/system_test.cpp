// The system-services seam: the stand before installation, and the platform's services once installed.
#include "core/base/system.h"

#include "platform/window/posixservices.h"

#include <gtest/gtest.h>

using namespace TS50;

TEST(SystemTest, StandKeepsTheClockAndRefusesModulesAndPrograms)
{
    SetSystem(nullptr);
    ISystem& stand = GetSystem();
    const uint64_t before = stand.MonotonicMicroseconds();
    stand.SleepMilliseconds(2);
    EXPECT_GE(stand.MonotonicMicroseconds() - before, 2000u);
    uint8_t bytes[16] = {};
    EXPECT_TRUE(stand.GetRandomBytes(bytes, sizeof bytes));
    std::string error;
    EXPECT_EQ(stand.OpenModule("/lib/x86_64-linux-gnu/libc.so.6", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(stand.StartProgram({"true"}));
    std::string output;
    EXPECT_FALSE(stand.RunProgram({"echo", "x"}, &output));
    InstallPosixSystem();
    EXPECT_NE(&GetSystem(), &stand);
}

TEST(SystemTest, RunProgramPassesArgumentsWithoutAShellAndAnswersItsOutput)
{
    InstallPosixSystem();
    std::string output;
    ASSERT_TRUE(GetSystem().RunProgram({"echo", "a b;echo c", "$HOME"}, &output));
    EXPECT_EQ(output, "a b;echo c $HOME\n");
    EXPECT_FALSE(GetSystem().RunProgram({"false"}, &output));
    EXPECT_FALSE(GetSystem().RunProgram({"/nonexistent/program-that-is-not-there"}, &output));
    EXPECT_FALSE(GetSystem().RunProgram({}, &output));
    EXPECT_TRUE(GetSystem().StartProgram({"true"}));
    EXPECT_EQ(GetSystem().OpenModule("libc.so.6"), nullptr);
}
