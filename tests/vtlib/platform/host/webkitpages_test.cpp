// The web engine stays out of the game program: it is linked by the web module alone, which the program
// opens when a page first opens. libcurl, opened at the first transfer, is not linked either.
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The libraries a program or module names as needed, from its dynamic section.
std::vector<std::string> NeededLibraries(const std::string& file)
{
    std::vector<std::string> needed;
    const std::string command = "readelf -d --wide '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return needed;
    char line[1024];
    while (fgets(line, sizeof line, pipe))
    {
        const std::string text = line;
        const size_t open = text.find("Shared library: [");
        if (open == std::string::npos)
            continue;
        const size_t from = open + 17, close = text.find(']', from);
        needed.push_back(text.substr(from, close - from));
    }
    pclose(pipe);
    return needed;
}

TEST(WebKitPagesModule, OnlyTheWebModuleLinksTheWebEngineAndItsToolkitAndNothingLinksLibcurl)
{
    const std::string build = TS50::testsupport::BuildDir();
    const std::vector<std::string> game = NeededLibraries(build + "/thistledown");
    const std::vector<std::string> module = NeededLibraries(build + "/vtwebpages.so");
    ASSERT_FALSE(game.empty()) << "no dynamic section read from the game";
    ASSERT_FALSE(module.empty()) << "no web module beside the game";
    const auto names = [](const std::vector<std::string>& list, const char* part)
    {
        for (const std::string& name : list)
            if (name.find(part) != std::string::npos)
                return true;
        return false;
    };
    for (const char* part : {"webkit2gtk", "javascriptcoregtk", "gtk-3", "gdk-3", "soup", "libcurl"})
        EXPECT_FALSE(names(game, part)) << "the game links " << part;
    EXPECT_TRUE(names(module, "webkit2gtk"));
    EXPECT_TRUE(names(module, "gtk-3"));
}
} // namespace
