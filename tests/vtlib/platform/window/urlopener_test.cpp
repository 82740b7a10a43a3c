/*
 * Checks which addresses are handed to a program and how starting one is reported. The opener
 * takes its start function as a parameter, so the first test records argument lists and no browser
 * runs. The second test calls SpawnDetached with real program names.
 */
#include "platform/window/urlopener.h"

#include <gtest/gtest.h>

using namespace TS50;

TEST(UrlOpener, OnlyWebAddressesAreStartedAsOneArgument)
{
    std::vector<std::vector<std::string>> started;
    TUrlOpener opener(
        [&](const std::vector<std::string>& argv)
        {
            started.push_back(argv);
            return true;
        });
    struct Case
    {
        const char* address;
        bool opened;
    };
    // The scheme is matched without regard to case and needs something after it. A space is
    // accepted, but a line break is refused.
    const Case cases[] = {
        {"http://example.org/a?b=c&d=e", true},
        {"HTTPS://example.org/x y; rm -rf ~", true}, // one argument, so nothing in it runs
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"mailto:a@b.c", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"http://example.org/\nsecond", false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so a size of 1 means this address caused exactly one start.
        started.clear();
        EXPECT_EQ(opener.OpenUrl(c.address), c.opened) << c.address;
        if (c.opened)
        {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", c.address}));
        }
        else
            EXPECT_TRUE(started.empty()) << c.address;
    }
    started.clear();
    // The given program takes the place of xdg-open; an empty program name is refused.
    EXPECT_TRUE(opener.OpenUrlWith("/opt/host/browser", "https://example.org"));
    EXPECT_EQ(started[0], (std::vector<std::string>{"/opt/host/browser", "https://example.org"}));
    EXPECT_FALSE(opener.OpenUrlWith("", "https://example.org"));
}

TEST(UrlOpener, SpawnReportsWhetherTheProgramStarted)
{
    EXPECT_TRUE(TUrlOpener::SpawnDetached({"true"}));
    // A successful fork is not enough: the failure to run the program has to reach the caller.
    EXPECT_FALSE(TUrlOpener::SpawnDetached({"/nonexistent/program-that-is-not-there"}));
    EXPECT_FALSE(TUrlOpener::SpawnDetached({}));
}
