// The frame loop's clock.
#pragma once

#include <cstdint>

namespace TS50
{
// The frame loop's clock: seconds since it was reset and the seconds between two reads. The elapsed time
// is never negative (a clock read that goes back counts as no time) and never capped, so a long stall
// reaches the game as one long frame; while stopped both stand still and the elapsed time is 0.
class TFrameTimer
{
public:
    void Reset(uint64_t nowUs);
    void Stop(uint64_t nowUs);
    void Start(uint64_t nowUs);
    bool IsStopped() const { return m_stopped; }

    // Reads the clock: the time since the reset without the stopped spans, and the time since the last read.
    void GetTimeValues(uint64_t nowUs, double* time, float* elapsed);

private:
    uint64_t m_baseUs = 0; // the reset, moved on by every stopped span
    uint64_t m_lastUs = 0;
    uint64_t m_stopUs = 0;
    bool m_stopped = false;
};
} // namespace TS50
