/*
 * Tests when tasks become due and how a task list runs and owns them, on a millisecond timer that
 * moves only when a test changes g_now. One helper task counts how often a run animates under each
 * schedule kind; the other logs the order of runs and can act on the list from inside a pass. The
 * list deletes tasks that finish, are cleared or remain when it is destroyed, while a removed task
 * belongs to the caller again. Removing or clearing inside a pass frees nothing until that pass
 * ends.
 */
#include "core/base/task.h"
#include "core/base/tasklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace TS50;

namespace
{
int g_now = 0;

class TaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 100000;
        SetTimerSource([] { return g_now; });
    }
    // Without this, code running after the fixture would go on reading the frozen g_now.
    void TearDown() override { SetTimerSource(nullptr); }
};

// Counts its runs; its Animate answers what the test sets.
class TCountingTask : public TAnimTask
{
public:
    explicit TCountingTask(TClockPtr clock = nullptr) : TAnimTask(std::move(clock)) {}
    bool Animate() override
    {
        ++animations;
        return keepGoing;
    }
    int animations = 0;
    bool keepGoing = true;
};

// A plain task whose Run does whatever the test asks, and which reports its deletion.
class TScriptedTask : public TTask
{
public:
    TScriptedTask(std::vector<int>* log, int id, int* deletions)
        : m_log(log), m_id(id), m_deletions(deletions)
    {
    }
    ~TScriptedTask() override
    {
        if (m_deletions)
            ++*m_deletions;
    }
    bool Run() override
    {
        // Logged before the action runs, so an action that looks at the log already finds its own
        // run in it.
        m_log->push_back(m_id);
        // Without an action the task answers true and stays in its list.
        return action ? action() : true;
    }
    std::function<bool()> action;

private:
    std::vector<int>* m_log;
    int m_id;
    int* m_deletions;
};
} // namespace

TEST_F(TaskTest, NewTaskIsDueAtOnce)
{
    TCountingTask task;
    EXPECT_EQ(task.GetNextRunTime(), g_now);
    EXPECT_TRUE(task.ShouldRun(0));
    EXPECT_FALSE(task.ShouldRun(1)); // not a draw-pass task
    task.SetDrawPass(true);
    EXPECT_TRUE(task.ShouldRun(1));
}

TEST_F(TaskTest, StopUnschedulesAndClearsTheDrawPass)
{
    TCountingTask task;
    task.SetDrawPass(true);
    task.Stop();
    EXPECT_FALSE(task.ShouldRun(0));
    EXPECT_FALSE(task.ShouldRun(1));
    EXPECT_EQ(task.GetLateness(), -1);
}

TEST_F(TaskTest, FixedRateDropsMissedPeriods)
{
    TCountingTask task;
    task.Schedule(100, kScheduleFixedRate); // counted from the previous due time
    const int due = g_now + 100;
    EXPECT_EQ(task.GetNextRunTime(), due);
    g_now = due + 250; // not run for 350 ms since the task was made
    ASSERT_TRUE(task.ShouldRun(0));
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.animations, 1);
    // One run moves the due time by one period, from 100100 to 100200, however late it is. With
    // the timer at 100350 the task is still due.
    EXPECT_EQ(task.GetNextRunTime(), due + 100);
}

TEST_F(TaskTest, CatchUpRunsEveryMissedPeriod)
{
    TCountingTask task;
    const int start = g_now;
    task.Schedule(100, kScheduleCatchUp);
    // Due times 100, 200, 300 and 400 after the start have passed at 450, hence four animations,
    // and the next one is due at 500.
    g_now = start + 100 + 350; // 350 ms overdue
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.animations, 4);
    EXPECT_EQ(task.GetNextRunTime(), g_now + 50);
}

TEST_F(TaskTest, CatchUpStopsWhenAnimateFinishes)
{
    TCountingTask task;
    task.Schedule(100, kScheduleCatchUp);
    task.keepGoing = false;
    // Six periods are due by now, but the first false from Animate ends the catching up and
    // becomes the answer of Run.
    g_now += 600;
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.animations, 1);
}

TEST_F(TaskTest, FromRunTimeWaitsAFullPeriodAfterEachRun)
{
    TCountingTask task;
    task.Schedule(100, kScheduleFromRunTime);
    EXPECT_EQ(task.GetNextRunTime(), g_now + 100);
    // The run comes 70 ms late, and the next is due 270 ms after the start, not 200.
    g_now += 170;
    task.Run();
    EXPECT_EQ(task.GetNextRunTime(), g_now + 100);
}

TEST_F(TaskTest, KindZeroWaitsOnceThenRunsEveryPass)
{
    TCountingTask task;
    task.Schedule(300, kScheduleOnceThenEveryPass);
    EXPECT_EQ(task.GetPeriod(), 0);
    g_now += 299;
    EXPECT_FALSE(task.ShouldRun(0));
    g_now += 1;
    // The timer stands still during these passes; with a period of 0 the task is due again
    // straight after each run.
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_TRUE(task.ShouldRun(0));
        task.Run();
    }
    EXPECT_EQ(task.animations, 3);
}

TEST_F(TaskTest, BacklogOverASecondIsDropped)
{
    TCountingTask task;
    task.Schedule(100, kScheduleCatchUp);
    // Catching up in full would take 16 animations, one for the due time itself and 15 for the
    // 1500 ms since.
    g_now = task.GetNextRunTime() + 1500;
    task.Run();
    // Moved to now first, then run once.
    EXPECT_EQ(task.animations, 1);
    EXPECT_EQ(task.GetNextRunTime(), g_now + 100);
}

TEST_F(TaskTest, ScheduleOfAStoppedTaskCountsFromNow)
{
    TCountingTask task;
    task.Stop();
    // Stopping leaves no previous due time to count from, so even the fixed-rate kind starts from
    // now.
    task.Schedule(100, kScheduleFixedRate);
    EXPECT_EQ(task.GetNextRunTime(), g_now + 100);
}

TEST_F(TaskTest, LatenessAndClockMovesKeepTheTimeUntilDue)
{
    TCountingTask task;
    task.Schedule(100, kScheduleFixedRate);
    EXPECT_EQ(task.GetLateness(), -100);

    TClockPtr clock = MakeClock(); // paused at 0
    // The 100 ms still to wait carry over to the new clock: it reads 0, so the due time becomes
    // 100.
    task.SetClock(clock);
    EXPECT_EQ(task.Now(), 0);
    EXPECT_EQ(task.GetNextRunTime(), 100);
    clock->Start();
    g_now += 99;
    EXPECT_FALSE(task.ShouldRun(0));
    g_now += 1;
    EXPECT_TRUE(task.ShouldRun(0));

    // 50 ms overdue on the clock stays 50 ms overdue on the engine timer.
    g_now += 50;
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetLateness(), 50);

    task.Stop();
    // A change of clock must not turn the unscheduled state into a due time by shifting it.
    task.SetClock(clock);
    EXPECT_FALSE(task.IsScheduled());
}

TEST_F(TaskTest, PausedClockHoldsItsTasks)
{
    TClockPtr clock = MakeClock();
    clock->Start();
    TCountingTask task(clock);
    task.Schedule(100, kScheduleFixedRate);
    g_now += 50;
    clock->Pause();
    // The clock has run 50 ms and stands still through these 5000, so 50 more after the restart
    // reach the due time of 100.
    g_now += 5000;
    EXPECT_FALSE(task.ShouldRun(0));
    clock->Start();
    g_now += 50;
    EXPECT_TRUE(task.ShouldRun(0));
}

TEST_F(TaskTest, ListRunsDueTasksAndDeletesFinishedOnes)
{
    std::vector<int> log;
    // Declared before the list, because the list's destructor deletes the remaining tasks and
    // their destructors still write here.
    int deletions = 0;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, &deletions);
    auto* b = new TScriptedTask(&log, 2, &deletions);
    b->action = [] { return false; };
    list.Add(a);
    list.Add(b);
    list.Run(0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(list.Contains(a));
    EXPECT_FALSE(list.Contains(b));
    list.Run(0);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
}

TEST_F(TaskTest, TaskRemovingItselfIsSkippedAndHandedBack)
{
    std::vector<int> log;
    int deletions = 0;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, &deletions);
    auto* b = new TScriptedTask(&log, 2, &deletions);
    a->action = [&]
    {
        EXPECT_TRUE(list.Remove(a));
        EXPECT_TRUE(list.Contains(a)); // still there until the pass ends
        return true;
    };
    list.Add(a);
    list.Add(b);
    list.Run(0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_FALSE(list.Contains(a));
    EXPECT_EQ(deletions, 0);
    EXPECT_FALSE(list.Remove(a));
    // Remove handed ownership back, so the list has not deleted the task and the test must.
    delete a;
}

TEST_F(TaskTest, TaskRemovedByAnEarlierTaskIsSkippedThisPass)
{
    std::vector<int> log;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, nullptr);
    auto* b = new TScriptedTask(&log, 2, nullptr);
    // The true from Remove is also the action's answer, so this task stays and the list ends with
    // one entry.
    a->action = [&] { return list.Remove(b); };
    list.Add(a);
    list.Add(b);
    list.Run(0);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(list.Count(), 1);
    delete b;
}

TEST_F(TaskTest, ClearDuringARunDeletesEverythingAfterThePass)
{
    std::vector<int> log;
    int deletions = 0;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, &deletions);
    auto* b = new TScriptedTask(&log, 2, &deletions);
    bool finishedRun = false;
    a->action = [&]
    {
        // Deleting the task at this point would destroy the std::function whose body is still
        // running, so the deletions have to wait.
        list.Clear();
        EXPECT_EQ(deletions, 0);
        finishedRun = true;
        return true;
    };
    list.Add(a);
    list.Add(b);
    list.Run(0);
    EXPECT_TRUE(finishedRun);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TaskTest, ClearFromATaskThatThenFinishesDeletesItOnce)
{
    std::vector<int> log;
    int deletions = 0;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, &deletions);
    a->action = [&]
    {
        list.Clear();
        // The task is now due for deletion twice, by the clear and by its own answer; a count of
        // exactly 2 shows one deletion for each task.
        return false;
    };
    list.Add(a);
    list.Add(new TScriptedTask(&log, 2, &deletions));
    list.Run(0);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TaskTest, TaskAddedDuringARunIsReachedInThatPass)
{
    std::vector<int> log;
    TTaskList list;
    auto* a = new TScriptedTask(&log, 1, nullptr);
    a->action = [&]
    {
        // The size is 1 only during this task's first run, so just one task is added.
        if (log.size() == 1)
            list.Add(new TScriptedTask(&log, 2, nullptr));
        return true;
    };
    list.Add(a);
    list.Run(0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(TaskTest, ListAsksShouldRunWithItsMode)
{
    TTaskList list;
    auto* task = new TCountingTask;
    list.Add(task);
    list.Run(1); // draw pass: the task has not asked for it
    EXPECT_EQ(task->animations, 0);
    list.Run(0);
    EXPECT_EQ(task->animations, 1);
}

TEST_F(TaskTest, DestroyingAListDeletesItsTasks)
{
    int deletions = 0;
    std::vector<int> log;
    {
        TTaskList list;
        list.Add(new TScriptedTask(&log, 1, &deletions));
        list.Add(new TScriptedTask(&log, 2, &deletions));
    }
    EXPECT_EQ(deletions, 2);
}
