/*
 * Checks the clock, random, module and adapter helpers against the real system, so most
 * expectations are bounds or inequalities instead of fixed values.
 */
#include "platform/window/posixservices.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

using namespace TS50;

TEST(PosixServices, ClocksAreMonotonicAndAgree)
{
    const uint64_t us = MonotonicMicroseconds();
    const uint32_t ms = MonotonicMilliseconds();
    SleepMilliseconds(3);
    EXPECT_GE(MonotonicMicroseconds() - us, 3000u);
    EXPECT_GE(uint32_t(MonotonicMilliseconds() - ms), 3u);
    // The two clocks are read one after the other and may straddle a millisecond: 5999 us gives 5
    // while ms reads 6. A millisecond clock that lagged would wrap to a huge difference and fail.
    EXPECT_LE(uint32_t(ms - uint32_t(us / 1000)), 1u);
}

TEST(PosixServices, RandomBytesFillTheBuffer)
{
    uint8_t a[64] = {}, b[64] = {};
    ASSERT_TRUE(GetRandomBytes(a, sizeof a));
    ASSERT_TRUE(GetRandomBytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(PosixServices, ModulesLoadOnlyByAbsolutePath)
{
    std::string error;
    EXPECT_EQ(OpenModule("libm.so.6", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(OpenModule("/nonexistent/module.so", &error), nullptr);

    // dladdr supplies the absolute path of a library already loaded, so no system-specific path is
    // needed.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dlopen), &info), 0);
    ASSERT_EQ(info.dli_fname[0], '/');
    void* module = OpenModule(info.dli_fname, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_NE(FindModuleSymbol(module, "dlsym"), nullptr);
    EXPECT_EQ(FindModuleSymbol(module, "no_such_symbol_anywhere"), nullptr);
    CloseModule(module);
}

TEST(PosixServices, AdapterAddressIsAHardwareAddressWhenThereIsOne)
{
    uint8_t address[8] = {};
    // The odd start value shows that a failing call really writes 0.
    size_t size = 99;
    if (!GetFirstAdapterAddress(address, sizeof address, &size))
    {
        EXPECT_EQ(size, 0u);
        return;
    }
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, sizeof address);
}
