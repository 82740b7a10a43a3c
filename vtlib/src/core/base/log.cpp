#include "core/base/log.h"

#include "core/base/sharedstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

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

    std::lock_guard<std::mutex> hold(LogLock());
    // An empty folder is taken as none: texts do not tell a null text from an empty one, and the file
    // must not land at the top of the file system.
    if (!folder || !*folder)
    {
        g_logPath.clear();
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    g_logPath = std::string(folder) + "/logfile.txt";
    std::remove(g_logPath.c_str());
    g_writePosition = 0;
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

    // Opened and closed for every line, so that the text is on disk even when the process dies.
    FILE* file = std::fopen(g_logPath.c_str(), "r+");
    if (!file)
        file = std::fopen(g_logPath.c_str(), "w");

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

TSharedString GetDxErrorText(long code)
{
    // The graphics layer's result codes carry no text tables of their own yet: name a code by its value.
    char text[64];
    std::snprintf(text, sizeof(text), "0x%08lX: Unknown error",
                  static_cast<unsigned long>(code) & 0xFFFFFFFFul);
    return TSharedString(text);
}
} // namespace TS50
