// A fade in progress: a straight line between two linear volumes over a duration.
#include "core/sound/volumeramp.h"

namespace TS50
{
TVolumeRamp::TVolumeRamp(float duration, float from, float to, bool stopWhenDone, bool pauseWhenDone)
    : m_clock(MakeClock()), m_duration(duration), m_from(from), m_to(to), m_stopWhenDone(stopWhenDone),
      m_pauseWhenDone(pauseWhenDone)
{
    m_clock->Start();
}

float TVolumeRamp::Evaluate(bool* ranOut)
{
    const float t = static_cast<float>(m_clock->GetTime()) / 1000.0f;
    if (t > m_duration)
    {
        *ranOut = true;
        return m_to;
    }
    *ranOut = false;
    const float f = t / m_duration;
    return (1.0f - f) * m_from + f * m_to;
}
} // namespace TS50
