// Holds presents to the display's refresh.
#include "platform/window/presentpacer.h"

namespace TS50
{
void TPresentPacer::SetRefreshRate(int refreshHz)
{
    if (refreshHz == m_refreshHz)
        return;
    m_refreshHz = refreshHz > 0 ? refreshHz : 0;
    m_periodUs = m_refreshHz > 0 ? 1000000u / uint64_t(m_refreshHz) : 0;
    m_nextUs = 0;
}

uint64_t TPresentPacer::WaitBeforePresent(uint64_t nowUs)
{
    if (m_periodUs == 0)
        return 0;
    if (m_nextUs == 0 || nowUs >= m_nextUs + m_periodUs)
    {
        // The first present, or one that missed its refresh by a whole period: show it now.
        m_nextUs = nowUs + m_periodUs;
        return 0;
    }
    const uint64_t due = m_nextUs;
    m_nextUs += m_periodUs;
    return due > nowUs ? due - nowUs : 0;
}
} // namespace TS50
