// Engine time: the millisecond timer, its replaceable source and pausable clocks; the calendar clock.
#include "core/base/clock.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace TS50
{
namespace
{
TTimerSource& TimerSource()
{
    static TTimerSource source;
    return source;
}

int MonotonicMilliseconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Engine time is a 32-bit millisecond count; it wraps like the system timer it stands for.
    return static_cast<int>(
        static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now() - start).count()));
}
TCalendarSource& CalendarSource()
{
    static TCalendarSource source;
    return source;
}
} // namespace

void SetCalendarSource(TCalendarSource source)
{
    CalendarSource() = std::move(source);
}

int64_t GetCalendarSeconds()
{
    const TCalendarSource& source = CalendarSource();
    return source ? source() : static_cast<int64_t>(std::time(nullptr));
}

void SetTimerSource(TTimerSource source)
{
    TimerSource() = std::move(source);
}

int GetEngineTimer()
{
    const TTimerSource& source = TimerSource();
    return source ? source() : MonotonicMilliseconds();
}

void TClock::Start()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (!m_started)
    {
        m_started = true;
        SetTime(0);
    }
    else
    {
        m_pausedTotal =
            static_cast<int>(static_cast<unsigned>(m_pausedTotal) + static_cast<unsigned>(GetTime()) -
                             static_cast<unsigned>(m_frozenTime));
    }
}

bool TClock::Pause()
{
    if (m_paused)
        return true;
    m_frozenTime = GetTime();
    m_paused = true;
    return false;
}

void TClock::Stop()
{
    SetTime(0);
    m_paused = true;
}

int TClock::GetTime()
{
    if (m_paused)
        return m_frozenTime;
    // Unsigned arithmetic: the timer wraps, and the difference must wrap with it.
    return static_cast<int>(static_cast<unsigned>(GetEngineTimer()) - static_cast<unsigned>(m_baseTime) +
                            static_cast<unsigned>(m_startValue) - static_cast<unsigned>(m_pausedTotal));
}

void TClock::SetTime(int ms)
{
    m_baseTime = GetEngineTimer();
    m_startValue = ms;
    m_frozenTime = ms;
    m_pausedTotal = 0;
}

TClockPtr MakeClock()
{
    return std::make_shared<TClock>();
}
} // namespace TS50
