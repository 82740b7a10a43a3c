// The frame loop's clock.
#include "platform/window/frametimer.h"

namespace TS50
{
// Leaves m_stopped as it is: a stopped timer stays stopped, at time 0.
void TFrameTimer::Reset(uint64_t nowUs)
{
    m_baseUs = nowUs;
    m_lastUs = nowUs;
    m_stopUs = nowUs;
}

// A repeated stop keeps the first stop's time.
void TFrameTimer::Stop(uint64_t nowUs)
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_stopUs = nowUs < m_lastUs ? m_lastUs : nowUs;
}

// Stopped at 5 s and started at 8 s, the base moves on by 3 s, so a read at 9 s gives 6 s.
void TFrameTimer::Start(uint64_t nowUs)
{
    if (!m_stopped)
        return;
    m_stopped = false;
    if (nowUs > m_stopUs)
        m_baseUs += nowUs - m_stopUs;
    // The stopped span is not handed out as elapsed time either.
    m_lastUs = nowUs;
}

void TFrameTimer::GetTimeValues(uint64_t nowUs, double* time, float* elapsed)
{
    if (m_stopped)
    {
        *elapsed = 0.0f;
        *time = m_stopUs > m_baseUs ? double(m_stopUs - m_baseUs) / 1e6 : 0.0;
        return;
    }
    *elapsed = nowUs > m_lastUs ? float(double(nowUs - m_lastUs) / 1e6) : 0.0f;
    // Only moves forward, so the total time never runs back.
    if (nowUs > m_lastUs)
        m_lastUs = nowUs;
    *time = m_lastUs > m_baseUs ? double(m_lastUs - m_baseUs) / 1e6 : 0.0;
}
} // namespace TS50
