// The engine's log: one bounded text file, written from any thread.
#include "core/base/log.h"
#include "core/base/logkeep.h"

#include "core/base/sharedstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// A plain standard mutex, not the engine's TMutex: the engine's locks report their failures through this
// log, and the log must work before any engine thread exists.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::string g_logPath;
long g_writePosition = 0;
// Lines kept for the log until it opens; only a few are ever kept.
std::vector<std::string> g_keptLines;
const size_t kMaxKeptLines = 16;
int g_memoryLimit = 0;

const char kMemoryMaxTag[] = "__MEMORYMAX__";
const long kWrapLimit = 102400;
const long kWrapRestart = 51200;
const char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
} // namespace

void SetLogFolder(const char* folder)
{
    const size_t tagLength = sizeof(kMemoryMaxTag) - 1;
    if (folder && std::strncmp(folder, kMemoryMaxTag, tagLength) == 0)
    {
        // The number starts behind "__MEMORYMAX__="; a text that stops before it holds none.
        g_memoryLimit = std::strlen(folder) > tagLength + 1 ? std::atoi(folder + tagLength + 1) : 0;
        return;
    }

    std::vector<std::string> kept;
    {
        std::lock_guard<std::mutex> hold(LogLock());
        // An empty folder is taken as none: texts do not tell a null text from an empty one, and the file
        // must not land at the top of the file system.
        if (!folder || !*folder)
        {
            // Closing the log says no log is wanted: what was kept for one goes too.
            g_logPath.clear();
            g_keptLines.clear();
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        g_logPath = std::string(folder) + "/logfile.txt";
        std::remove(g_logPath.c_str());
        g_writePosition = 0;
        kept.swap(g_keptLines);
    }
    for (const std::string& line : kept)
        LogMessage(line.c_str());
}

void LogMessageOrKeep(const TSharedString& text)
{
    {
        std::lock_guard<std::mutex> hold(LogLock());
        if (g_logPath.empty())
        {
            if (g_keptLines.size() < kMaxKeptLines)
                g_keptLines.push_back(text.CStr());
            return;
        }
    }
    LogMessage(text);
}

void SetLogFolder(const TSharedString& folder)
{
    SetLogFolder(folder.IsEmpty() ? nullptr : folder.CStr());
}

TSharedString GetLogPath()
{
    std::lock_guard<std::mutex> hold(LogLock());
    return TSharedString(g_logPath.c_str());
}

int GetLogMemoryLimit()
{
    return g_memoryLimit;
}

void LogMessage(const char* text)
{
    std::lock_guard<std::mutex> hold(LogLock());
    if (g_logPath.empty())
        return;

    // Opened and closed for every line, so that the text is on disk even when the process dies. It is the
    // player's alone, as the rest of the folder; a link put in its place goes, and its target is left alone.
    std::error_code error;
    if (std::filesystem::is_symlink(g_logPath, error))
        std::remove(g_logPath.c_str());
    FILE* file = std::fopen(g_logPath.c_str(), "r+");
    if (!file && (file = std::fopen(g_logPath.c_str(), "wx")) != nullptr)
        std::filesystem::permissions(
            g_logPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);

    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    if (!ctime_r(&now, stamp))
        stamp[0] = 0;
    stamp[std::strcspn(stamp, "\n")] = 0;
    std::string line = stamp;
    line += ": ";
    line += text ? text : "";
    line += '\n';

    if (!file)
        return;
    if (g_writePosition > kWrapLimit)
    {
        std::fseek(file, kWrapRestart, SEEK_SET);
        std::fputs(kWrapBanner, file);
    }
    else
    {
        std::fseek(file, g_writePosition, SEEK_SET);
    }
    std::fwrite(line.data(), 1, line.size(), file);
    const long position = std::ftell(file);
    if (position >= 0)
        g_writePosition = position;
    std::fflush(file);
    std::fclose(file);
}

void LogMessage(const TSharedString& text)
{
    LogMessage(text.CStr());
}

namespace
{
struct TResultTexts
{
    TResultTextFunction name;
    TResultTextFunction description;
    const char* unknownName;
};

constexpr int kMaxResultTables = 8;

std::mutex& ResultTextLock()
{
    static std::mutex lock;
    return lock;
}
TResultTexts g_resultTables[kMaxResultTables];
int g_resultTableCount = 0;
} // namespace

void RegisterDxErrorTexts(TResultTextFunction name, TResultTextFunction description, const char* unknownName)
{
    if (!name || !description)
        return;
    std::lock_guard<std::mutex> hold(ResultTextLock());
    for (int i = 0; i < g_resultTableCount; ++i)
        if (g_resultTables[i].name == name)
            return;
    if (g_resultTableCount < kMaxResultTables)
        g_resultTables[g_resultTableCount++] = {name, description, unknownName ? unknownName : ""};
}

TSharedString GetDxErrorText(long code)
{
    // Callers hand the code in sign-extended or not; the tables know the 32-bit value.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(code)));
    {
        std::lock_guard<std::mutex> hold(ResultTextLock());
        for (int i = 0; i < g_resultTableCount; ++i)
        {
            const TResultTexts& table = g_resultTables[i];
            const char* name = table.name(value);
            if (!name || std::strcmp(name, table.unknownName) == 0)
                continue;
            const char* description = table.description(value);
            return TSharedString(name) + ": " + (description ? description : "");
        }
    }
    char text[64];
    std::snprintf(text, sizeof(text), "0x%08lX: Unknown error",
                  static_cast<unsigned long>(static_cast<uint32_t>(value)));
    return TSharedString(text);
}
} // namespace TS50
