/*
 * Checks that the version string starts with four dot-separated integers.
 */
#include "common/gameinfo.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(GameInfo, VersionHasFourNumbers)
{
    int a, b, c, d;
    EXPECT_EQ(4, std::sscanf(GameVersion(), "%d.%d.%d.%d", &a, &b, &c, &d));
}
