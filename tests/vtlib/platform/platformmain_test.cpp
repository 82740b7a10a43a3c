#include "platform/platformmain.h"

#include "core/base/config.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;

TEST(PlatformMainTest, OptionsPairs)
{
    const struct
    {
        const char* line;
        const char* stored; // key=value pairs found afterwards, "|"-separated, of the keys a, b, k
    } cases[] = {
        {"options=a=1&b=2", "a=1|b=2"},
        {"options=a=1 b=2", "a=1|b=2"},
        {"options=a=1 x&b=2", "a=1 x|b=2"},
        {"options=a", ""},
        {"options= a=1", ""},
        {"options=k=", "k="},
        {"-x options=a=7 --multiple", "a=7"},
        {"options=a=1&b", "a=1"},
    };
    for (const auto& c : cases)
    {
        ClearConfig();
        StoreCommandLineOptions(c.line);
        std::string found;
        for (const char* key : {"a", "b", "k"})
        {
            const TSharedString v = GetConfig(key, "<absent>");
            if (v == "<absent>")
                continue;
            found += std::string(found.empty() ? "" : "|") + key + "=" + v.CStr();
        }
        EXPECT_EQ(found, c.stored) << c.line;
    }
    ClearConfig();
}

TEST(PlatformMainTest, CheatCodeAndHostWindow)
{
    std::string code = "x";
    EXPECT_TRUE(FindCheatCode("--cheat 1234 --multiple", &code));
    EXPECT_EQ(code, "1234");
    EXPECT_TRUE(FindCheatCode("-a --cheat", &code));
    EXPECT_EQ(code, "");
    EXPECT_FALSE(FindCheatCode("--multiple", &code));

    uintptr_t handle = 1;
    EXPECT_TRUE(FindHostWindow("-wnd=0", &handle));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(FindHostWindow("x -wnd=1aF0 y", &handle));
    EXPECT_EQ(handle, 0x1AF0u);
    EXPECT_FALSE(FindHostWindow("--multiple", &handle));
}

TEST(PlatformMainTest, BadHostWindowExitsBeforeAnythingIsBuilt)
{
    bool initCalled = false;
    static bool* s_init = nullptr;
    s_init = &initCalled;
    const int rc = PlatformMain(
        nullptr, nullptr, "-wnd=0 --multiple", 1,
        [](const char*)
        {
            *s_init = true;
            return false;
        },
        nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(initCalled);
}

TEST(PlatformMainTest, StartupSeedAndPortalQuery)
{
    EXPECT_EQ(MakeStartupSeed(0), 0u);
    EXPECT_EQ(MakeStartupSeed(1), 8627u);
    EXPECT_EQ(MakeStartupSeed(1000), (1000u * 8627u) % 104729u);
    // The product wraps at 32 bits before the remainder.
    EXPECT_EQ(MakeStartupSeed(600000), uint32_t(600000u * 8627u) % 104729u);
    SetKeptCommandLine("-pq=1 --x");
    EXPECT_TRUE(IsPortalQueryMode());
    SetKeptCommandLine("--x");
    EXPECT_FALSE(IsPortalQueryMode());
}

TEST(PlatformMainTest, HarnessOnlyFromAnAbsolutePath)
{
    const char* line = "original";
    setenv("VT_HARNESS", "libvtharness.so", 1);
    RunTestHarness(&line);
    setenv("VT_HARNESS", "/nonexistent/libvtharness.so", 1);
    RunTestHarness(&line);
    unsetenv("VT_HARNESS");
    RunTestHarness(&line);
    EXPECT_STREQ(line, "original");
}
