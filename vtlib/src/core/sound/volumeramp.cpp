// A fade in progress: a straight line between two linear volumes over a duration.
#include "core/sound/volumeramp.h"

namespace TS50
{
TVolumeRamp::TVolumeRamp(float duration, float from, float to, bool stopWhenDone, bool pauseWhenDone)
    : m_Clock(MakeClock()), m_Duration(duration), m_From(from), m_To(to), m_StopWhenDone(stopWhenDone),
      m_PauseWhenDone(pauseWhenDone)
{
    m_Clock->Start();
}

float TVolumeRamp::Evaluate(bool* ranOut)
{
    const float t = static_cast<float>(m_Clock->GetTime()) / 1000.0f;
    if (t > m_Duration)
    {
        *ranOut = true;
        return m_To;
    }
    *ranOut = false;
    const float f = t / m_Duration;
    return (1.0f - f) * m_From + f * m_To;
}
} // namespace TS50
