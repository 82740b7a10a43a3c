// Hand-edited or damaged saves kept as small text files in tests/game/data/saves: each line "install
// key=value" or "player key=value" (the current user's row), "#" starting a comment. Written straight into
// the store.
#pragma once

#include "core/files/prefsdb.h"
#include "support/testfolders.h"

#include <fstream>
#include <string>

namespace TS50
{
namespace testsupport
{
// Writes the fixture's values into the store, the player's under the row given; false when it is missing.
inline bool WriteSavedFixture(TPrefsDB& store, const std::string& name, int playerRow)
{
    std::ifstream in(std::string(SourceDir()) + "/tests/game/data/saves/" + name);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' '), equals = line.find('=');
        if (space == std::string::npos || equals == std::string::npos || equals < space)
            continue;
        const std::string scope = line.substr(0, space);
        const std::string key = line.substr(space + 1, equals - space - 1);
        const std::string value = line.substr(equals + 1);
        store.SetString(TSharedString(key.c_str()), TSharedString(value.c_str()),
                        scope == "install" ? -1 : playerRow, true);
    }
    return true;
}
} // namespace testsupport
} // namespace TS50
