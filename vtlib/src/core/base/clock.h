// Engine time: the millisecond timer, its replaceable source and pausable clocks; the calendar clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace TS50
{
// Where clocks and tasks read engine time, in milliseconds. The application object points this at its
// timer; until then (and after SetTimerSource with an empty function) a monotonic millisecond clock
// counted from the first read is used. Tests install a source they step by hand.
using TTimerSource = std::function<int()>;
void SetTimerSource(TTimerSource source);
int GetEngineTimer();

// Calendar time in seconds since 1970, for what is measured across runs of the game (the time away from a
// level). The system's clock unless a source is installed: a scripted run installs one to say how long the
// player has been away without waiting for it (an empty function restores the system's clock).
using TCalendarSource = std::function<int64_t()>;
void SetCalendarSource(TCalendarSource source);
int64_t GetCalendarSeconds();

// A pausable millisecond clock on the engine timer. A window or game object gives its tasks a clock of
// its own so that pausing the clock pauses them.
class TClock
{
public:
    TClock() = default;
    virtual ~TClock() = default;

    // The first Start begins at 0; a later one continues from the time shown while paused.
    virtual void Start();
    // Freezes the time; answers whether the clock was already paused.
    virtual bool Pause();
    // Back to 0, paused.
    virtual void Stop();
    virtual int GetTime();
    virtual void SetTime(int ms);

    bool IsPaused() const { return m_paused; }

private:
    bool m_paused = true;
    bool m_started = false;
    int m_baseTime = 0;
    int m_startValue = 0;
    int m_frozenTime = 0;
    int m_pausedTotal = 0;
};

using TClockPtr = std::shared_ptr<TClock>;

// A new clock, paused and not started: it reads 0 until Start.
TClockPtr MakeClock();
} // namespace TS50
