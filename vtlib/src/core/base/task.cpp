// A unit of regular work that a task list runs once per pass.
#include "core/base/task.h"

#include <utility>

namespace TS50
{
namespace
{
// Times are 32-bit millisecond counts that may wrap: differences and sums are taken modulo 2^32.
int Diff(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

int Add(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// A backlog older than this is dropped rather than worked off.
const int kMaxBacklogMs = 1000;
} // namespace

TAnimTask::TAnimTask(TClockPtr clock) : m_clock(std::move(clock))
{
    m_nextRunTime = Now();
}

int TAnimTask::Now() const
{
    return m_clock ? m_clock->GetTime() : GetEngineTimer();
}

bool TAnimTask::ShouldRun(int mode)
{
    if (mode == 1)
        return m_drawPass;
    return IsScheduled() && Diff(Now(), m_nextRunTime) >= 0;
}

bool TAnimTask::Run()
{
    const int now = Now();
    if (Diff(now, m_nextRunTime) > kMaxBacklogMs)
        m_nextRunTime = Now();
    bool result;
    do
    {
        m_nextRunTime = m_fromRunTime ? Add(now, m_period) : Add(m_nextRunTime, m_period);
        result = Animate();
    } while (result && m_catchUp && static_cast<unsigned>(m_nextRunTime) < static_cast<unsigned>(now));
    return result;
}

void TAnimTask::Stop()
{
    m_nextRunTime = -1;
    m_drawPass = false;
}

void TAnimTask::Schedule(int periodMs, int kind)
{
    m_period = periodMs;
    m_fromRunTime = false;
    m_catchUp = false;
    switch (kind)
    {
    case kScheduleOnceThenEveryPass:
        m_period = 0;
        break;
    case kScheduleFromRunTime:
        m_fromRunTime = true;
        break;
    case kScheduleCatchUp:
        m_catchUp = true;
        break;
    default:
        break;
    }
    if (!m_fromRunTime && IsScheduled())
        m_nextRunTime = Add(m_nextRunTime, periodMs);
    else
        m_nextRunTime = Add(Now(), periodMs);
}

int TAnimTask::GetLateness() const
{
    if (!IsScheduled())
        return -1;
    return Diff(Now(), m_nextRunTime);
}

void TAnimTask::SetClock(TClockPtr clock)
{
    const bool scheduled = IsScheduled();
    const int lateness = Diff(Now(), m_nextRunTime);
    m_clock = std::move(clock);
    if (scheduled)
        m_nextRunTime = Diff(Now(), lateness);
}
} // namespace TS50
