// Holds presents to the display's refresh.
#pragma once

#include <cstdint>

namespace TS50
{
// Presents that wait for the display's refresh: each frame is shown at the next refresh after the one
// before, so a window draws at most one frame per refresh, however fast a frame is made. The schedule is
// kept in whole refresh periods from the first present, so sleeping in whole milliseconds does not drift
// the rate; a frame that comes later than its refresh starts a new schedule at once instead of hurrying
// to catch up.
class TPresentPacer
{
public:
    // refreshHz 0 (no display to follow) leaves presents unpaced.
    void SetRefreshRate(int refreshHz);
    int GetRefreshRate() const { return m_refreshHz; }
    bool IsPacing() const { return m_periodUs > 0; }

    // Called just before a present at nowUs: the microseconds to wait before presenting.
    uint64_t WaitBeforePresent(uint64_t nowUs);

private:
    int m_refreshHz = 0;
    uint64_t m_periodUs = 0;
    uint64_t m_nextUs = 0; // the refresh the next present waits for; 0 before the first
};
} // namespace TS50
