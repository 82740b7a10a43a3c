// The install-wide values and the users table on arbitrary input: the store is made again for each input
// with the player rows at the positions a "users" line gives (gaps, repeats and negative numbers included)
// and every other line "key=value" as an install-wide value ("curuser", "fullscreen", ...). The settings
// then open it as the game does at start-up, the player they reach enters the level and plays a little. A
// store that grows its rows, or a current user that names no player, is a fault.
#include "fuzzworld.h"

#include "core/files/file.h"
#include "core/files/prefsdb.h"

#include <sqlite3.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// At most this many player rows a "users" line makes, so each input stays quick.
constexpr size_t kMaxRows = 12;

struct TInput
{
    std::vector<long long> positions;
    std::vector<std::pair<std::string, std::string>> values;
};

TInput Parse(const std::string& text)
{
    TInput input;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("users", 0) == 0)
        {
            std::istringstream numbers(line.substr(5));
            for (long long position = 0; input.positions.size() < kMaxRows && numbers >> position;)
                input.positions.push_back(position);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0)
            input.values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return input;
}

// The store file as the input describes it, written with the settings closed.
void WriteStore(const TInput& input)
{
    using namespace TS50;
    const std::string path = ResolvePath(TSharedString("user:prefsdb.dat"), false).CStr();
    std::remove(path.c_str());
    {
        TPrefsDB store(true);
        for (size_t row = 0; row < input.positions.size(); ++row)
        {
            store.SetString(TSharedString("name"), TSharedString::Printf("P%d", int(row)), int(row), false);
            store.SetString(TSharedString("version"), TSharedString("9.0.0.0"), int(row), false);
            store.SetInt(TSharedString("need_setup"), 0, int(row), false);
        }
        for (const auto& [key, value] : input.values)
            store.SetString(TSharedString(key.c_str()), TSharedString(value.c_str()), -1, false);
        store.Commit();
    }
    // The positions go in straight, as a damaged or hand-edited file holds them.
    sqlite3* file = nullptr;
    if (sqlite3_open(path.c_str(), &file) == SQLITE_OK)
    {
        sqlite3_exec(file, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t row = 0; row < input.positions.size(); ++row)
        {
            const std::string sql = "UPDATE users SET position = " + std::to_string(input.positions[row]) +
                                    " WHERE id = (SELECT id FROM users ORDER BY id LIMIT 1 OFFSET " +
                                    std::to_string(row) + ")";
            sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(file, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TFuzzGame& game = fuzz::TFuzzGame::Get();
    const TInput input = Parse(std::string(reinterpret_cast<const char*>(data), size));
    TUserSettings::Destroy();
    WriteStore(input);
    TUserSettings::Create();
    TUserSettings* settings = TUserSettings::Get();
    const int players = settings->GetNumUsers();
    const int current = settings->GetCurrentUser();
    if (players != static_cast<int>(input.positions.size()) || current < -1 || current >= players)
        std::abort();
    // A little play for whoever was reached: writes and reads of the player's own values, and a visit.
    settings->SetIntPreference("inv_money", 5, false);
    settings->GetIntPreference("inv_money", 0);
    settings->GetCurrentUserName();
    settings->ApplyVolumes();
    game.VisitLevel();
    settings->CommitQueuedSaves();
    if (settings->GetNumUsers() != players)
        std::abort();
    return 0;
}
