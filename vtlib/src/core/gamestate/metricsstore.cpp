// The metrics handler's store of last values, stopwatches and counts.
#include "core/gamestate/metricsstore.h"

#include "core/base/application.h"
#include "core/base/formatstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace TS50
{
namespace
{
// Keeps the numbers behind the metrics rows and writes them to disk. UpdateTimer encodes each
// stopwatch in one signed integer, which GetTimerMilliseconds and TimerText turn back into elapsed
// time against the same clock. The play time is the count read from the time file plus the time
// since construction, so ReadTimeFile needs SetFolder before it. WriteRow builds one line from
// DateText and QuoteValue and appends it to the output path.
bool BeginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The timer name of an "elapsed-time" key: what follows the separator behind the 12 characters.
bool ElapsedTimerName(const TSharedString& key, std::string* name)
{
    if (!BeginsWith(key.CStr(), "elapsed-time"))
        return false;
    const char* rest = key.CStr() + 12;
    *name = *rest ? rest + 1 : rest;
    return true;
}
} // namespace

// m_clock is declared before m_startTime and so is set first; Now() already calls it here.
TMetricsStore::TMetricsStore(TMetricsClock clock) : m_clock(clock ? clock : &GetTimer), m_startTime(Now()) {}

int TMetricsStore::Now() const
{
    return m_clock();
}

TSharedString TMetricsStore::GetStatusValue(const std::string& key) const
{
    const auto found = m_status.find(key);
    return found == m_status.end() ? TSharedString() : found->second;
}

void TMetricsStore::SetStatusValue(const std::string& key, const TSharedString& value)
{
    m_status[key] = value;
}

// emplace leaves an existing timer as it is, so this finds the timer or makes a stopped one at 0.
int& TMetricsStore::Timer(const std::string& name)
{
    return m_timers.emplace(name, 0).first->second;
}

void TMetricsStore::UpdateTimer(const TSharedString& key, const TSharedString& value)
{
    const int now = Now();
    std::string timerName;
    if (ElapsedTimerName(key, &timerName))
    {
        Timer(key.CStr()); // the key itself gets its stopped timer too, as every written key does
        Timer(timerName) = value.ToInt();
        return;
    }
    // Example: a first write at 5000 stores -5000, and "0" at 8000 stores 8000 - 5000 = 3000.
    // Starting again at 10000 stores 3000 - 10000 = -7000, which reads as 5000 at 12000.
    int& timer = Timer(key.CStr());
    // Just the exact text "0" stops the watch; an empty value starts it.
    if (std::strcmp(value.CStr(), "0") == 0)
    {
        // A watch that is already stopped keeps its time.
        if (timer < 0)
            timer = now + timer;
    }
    else if (BeginsWith(value.CStr(), "restart"))
        timer = -now;
    else if (timer >= 0)
        timer = timer - now;
}

// The output is left untouched when the timer is missing, so callers set it to 0 first.
bool TMetricsStore::GetTimerMilliseconds(const std::string& name, int* milliseconds) const
{
    const auto found = m_timers.find(name);
    if (found == m_timers.end())
        return false;
    *milliseconds = found->second < 0 ? Now() + found->second : found->second;
    return true;
}

TSharedString TMetricsStore::TimerText(const TSharedString& key, const TSharedString& value)
{
    std::string timerName;
    if (!ElapsedTimerName(key, &timerName))
        return value;
    // Makes a missing timer, so the lookup below succeeds and a new name reads as 0.
    Timer(timerName);
    int milliseconds = 0;
    GetTimerMilliseconds(timerName, &milliseconds);
    return FormatString("%12d", milliseconds);
}

// With 600000 ms accumulated, a start at 2000 and a clock at 62000, this gives 660000 ms, or 11
// minutes.
uint32_t TMetricsStore::GetTotalPlayTime() const
{
    return m_accumulated + uint32_t(Now() - m_startTime);
}

void TMetricsStore::SetFolder(const TSharedString& folder)
{
    m_folder = folder.CStr();
    m_outputPath = m_folder + m_outputName;
    m_timePath = m_folder + "/time.dat";
}

void TMetricsStore::SetOutputName(const TSharedString& name)
{
    m_outputName = name.CStr();
    // The folder is joined without a separator, so the name has to bring its own: "rows.txt"
    // becomes "/rows.txt".
    if (m_outputName.empty() || m_outputName[0] != '/')
        m_outputName.insert(m_outputName.begin(), '/');
    m_outputPath = m_folder + m_outputName;
}

bool TMetricsStore::ReadTimeFile()
{
    if (m_timePath.empty())
        return false;
    FILE* file = std::fopen(m_timePath.c_str(), "rb");
    if (!file)
        return false;
    unsigned char bytes[4];
    // A file shorter than four bytes leaves the accumulated time unchanged.
    const bool read = std::fread(bytes, 1, 4, file) == 4;
    std::fclose(file);
    if (!read)
        return false;
    // Lowest byte first, whatever the machine's byte order: 10 27 00 00 in hex is 10000 ms.
    m_accumulated =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool TMetricsStore::WriteTimeFile() const
{
    if (m_timePath.empty())
        return false;
    FILE* file = std::fopen(m_timePath.c_str(), "wb");
    if (!file)
        return false;
    // m_accumulated itself is not changed, so writing the file twice does not count this session
    // twice.
    const uint32_t total = GetTotalPlayTime();
    const unsigned char bytes[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                                    static_cast<unsigned char>(total >> 16),
                                    static_cast<unsigned char>(total >> 24)};
    const bool written = std::fwrite(bytes, 1, 4, file) == 4;
    // fclose comes first in the test so that the file is closed even after a failed write; it also
    // reports errors from flushing the buffer.
    return std::fclose(file) == 0 && written;
}

TSharedString TMetricsStore::DateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32] = {};
    // The fixed asctime form, "Www Mmm dd hh:mm:ss yyyy", written out so the locale never changes it.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day is padded to three columns, which keeps the length fixed: "Thu Jan  1 00:00:00
    // 1970".
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return TSharedString("The current date/time is: ") + TSharedString(buffer);
}

std::string TMetricsStore::QuoteValue(const char* text)
{
    std::string doubled;
    for (const char* p = text; *p; ++p)
    {
        doubled += *p;
        if (*p == '"')
            doubled += '"';
    }
    // 12 stays bare, while 1,5 becomes "1,5" so that its comma does not split the column. An empty
    // text fails the digit test and becomes "".
    if (text[0] >= '0' && text[0] <= '9' && std::strchr(text, ',') == nullptr)
        return doubled;
    return "\"" + doubled + "\"";
}

void TMetricsStore::WriteRow(const TSharedString& name, const std::vector<TSharedString>& values) const
{
    if (m_outputPath.empty())
        return;
    std::string row = std::string(name.CStr()) + "," + DateText().CStr();
    for (const TSharedString& value : values)
        row += "," + QuoteValue(value.CStr());
    row += "\r\n";
    // Append mode keeps the rows already there, and closing after each row hands it to the system
    // at once.
    FILE* file = std::fopen(m_outputPath.c_str(), "ab");
    if (!file)
        return;
    std::fwrite(row.data(), 1, row.size(), file);
    std::fclose(file);
}
} // namespace TS50
