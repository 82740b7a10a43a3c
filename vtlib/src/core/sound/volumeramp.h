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

    bool StopWhenDone() const { return m_StopWhenDone; }
    bool PauseWhenDone() const { return m_PauseWhenDone; }

private:
    TClockPtr m_Clock;
    float m_Duration;
    float m_From;
    float m_To;
    bool m_StopWhenDone;
    bool m_PauseWhenDone;
};
} // namespace TS50
