// A unit of regular work that a task list runs once per pass.
#pragma once

#include "core/base/clock.h"

namespace TS50
{
// A unit of regular work. A task list asks ShouldRun once per pass and then calls Run; a Run that answers
// false has finished, and the list deletes the task.
class TTask
{
public:
    TTask() = default;
    virtual ~TTask() = default;

    // Mode 1 is the pass before drawing; other modes are the ordinary passes.
    virtual bool ShouldRun(int /*mode*/) { return true; }
    virtual bool Run() = 0;
};

// How TAnimTask::Schedule repeats a task.
enum TScheduleKind
{
    kScheduleOnceThenEveryPass = 0, // one delay, then due on every pass
    kScheduleFromRunTime = 1,       // a full period after each run
    kScheduleFixedRate = 2,         // every period, missed periods dropped
    kScheduleCatchUp = 3,           // every period, missed periods (within a second) run one after another
};

// A task with a millisecond schedule on a clock (or on the engine timer when it has none).
class TAnimTask : public TTask
{
public:
    explicit TAnimTask(TClockPtr clock = nullptr);

    bool ShouldRun(int mode) override;
    bool Run() override;
    // The task's work; false finishes the task.
    virtual bool Animate() = 0;

    int Now() const;
    void SetDrawPass(bool on) { m_drawPass = on; }
    // No longer due; the task stays in its list.
    void Stop();
    void Schedule(int periodMs, int kind);
    // How late the task is (negative: how long until it is due), or -1 when it is not scheduled.
    int GetLateness() const;
    // Moves the task to another clock, keeping the time until it is due.
    void SetClock(TClockPtr clock);

    bool IsScheduled() const { return m_nextRunTime != -1; }
    int GetNextRunTime() const { return m_nextRunTime; }
    int GetPeriod() const { return m_period; }
    const TClockPtr& GetClock() const { return m_clock; }

private:
    bool m_drawPass = false;
    int m_nextRunTime = -1;
    int m_period = 0;
    bool m_fromRunTime = false;
    bool m_catchUp = false;
    TClockPtr m_clock;
};
} // namespace TS50
