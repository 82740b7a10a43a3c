// The metrics handler's store of last values, stopwatches and counts.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TS50
{
// Milliseconds of the application timer; tests hand in a clock of their own.
using TMetricsClock = int (*)();

// The state of the metrics handler: the last value of every key, a stopwatch per key, the play time of
// this and earlier sessions, and where the rows and the time file go.
class TMetricsStore
{
public:
    explicit TMetricsStore(TMetricsClock clock = nullptr);

    int Now() const;

    // Last value written under a key, or the empty text.
    TSharedString GetStatusValue(const std::string& key) const;
    void SetStatusValue(const std::string& key, const TSharedString& value);

    // Every key written with a value that is not "0" runs a stopwatch of its name and "0" stops it;
    // "restart..." starts it from zero, and "elapsed-time<sep><name>" sets the named timer outright.
    void UpdateTimer(const TSharedString& key, const TSharedString& value);
    // The milliseconds of a timer up to now; false when it does not exist.
    bool GetTimerMilliseconds(const std::string& name, int* milliseconds) const;
    // For "elapsed-time<sep><name>" the timer's milliseconds as "%12d" (the timer is made when missing);
    // any other key answers the value.
    TSharedString TimerText(const TSharedString& key, const TSharedString& value);

    // Earlier sessions plus this one, in milliseconds.
    uint32_t GetTotalPlayTime() const;
    uint32_t GetAccumulatedTime() const { return m_accumulated; }

    void SetFolder(const TSharedString& folder);
    void SetOutputName(const TSharedString& name);
    const std::string& GetOutputPath() const { return m_outputPath; }
    const std::string& GetTimePath() const { return m_timePath; }

    bool ReadTimeFile();
    bool WriteTimeFile() const;

    // Appends "name,date,value,..." and CR LF to the output file; lost when there is none yet.
    void WriteRow(const TSharedString& name, const std::vector<TSharedString>& values) const;

    // "The current date/time is: " and the local time in the 24-character asctime form.
    static TSharedString DateText();
    // Quotes doubled, then enclosed in quotes unless the text begins with a digit and holds no comma.
    static std::string QuoteValue(const char* text);

private:
    // A value of 0 or more: stopped, holding its elapsed time. Negative: running, elapsed = now + value.
    int& Timer(const std::string& name);

    TMetricsClock m_clock;
    std::map<std::string, TSharedString> m_status;
    std::map<std::string, int32_t> m_timers;
    int m_startTime;
    uint32_t m_accumulated = 0;
    std::string m_folder;
    std::string m_outputName = "/metrics.txt";
    std::string m_outputPath;
    std::string m_timePath;
};
} // namespace TS50
