// A fade in progress: a straight line between two linear volumes over a duration.
#pragma once

#include "core/base/clock.h"

namespace TS50
{
// A fade in progress: a straight line from one linear volume to another over a duration, on a clock of
// its own that starts when the ramp is made.
class TVolumeRamp
{
public:
    TVolumeRamp(float duration, float from, float to, bool stopWhenDone, bool pauseWhenDone);

    // The value now; ranOut is set once the duration has passed (the value is then the end value).
    float Evaluate(bool* ranOut);

    bool StopWhenDone() const { return m_stopWhenDone; }
    bool PauseWhenDone() const { return m_pauseWhenDone; }

private:
    TClockPtr m_clock;
    float m_duration;
    float m_from;
    float m_to;
    bool m_stopWhenDone;
    bool m_pauseWhenDone;
};
} // namespace TS50
