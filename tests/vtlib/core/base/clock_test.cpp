/*
 * Drives a pausable clock with a hand-set timer, so that elapsed time is exact and no test has to
 * sleep. The fixture plugs its own counter in as the global timer source; a test moves the counter
 * forward and then compares what the clock reports. The clock derives its time from differences of
 * that counter, so the order of start, pause and counter steps decides each expected value.
 */
#include "core/base/clock.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source reads m_now at each call, so a test moves time simply by adding to the
        // member. It captures the fixture itself, which is why TearDown has to unplug it before
        // the fixture is destroyed.
        SetTimerSource([this] { return m_now; });
    }
    void TearDown() override { SetTimerSource(nullptr); }

    // Starts away from zero, so that a clock answering the raw timer value would fail.
    int m_now = 10000;
};
} // namespace

TEST_F(ClockTest, NewClockReadsZeroUntilStarted)
{
    TClockPtr clock = MakeClock();
    m_now += 700;
    EXPECT_TRUE(clock->IsPaused());
    EXPECT_EQ(clock->GetTime(), 0);
    clock->Start();
    EXPECT_EQ(clock->GetTime(), 0);
    m_now += 250;
    EXPECT_EQ(clock->GetTime(), 250);
}

// Time that passes during a pause is left out: 500 before it and 40 after it give 540, although
// the timer moved by 2540.
TEST_F(ClockTest, PauseFreezesAndStartContinuesFromTheFrozenTime)
{
    TClockPtr clock = MakeClock();
    clock->Start();
    m_now += 500;
    // Pause reports whether the clock was paused before the call, hence false the first time and
    // true the second.
    EXPECT_FALSE(clock->Pause());
    EXPECT_TRUE(clock->Pause()); // already paused
    m_now += 2000;
    EXPECT_EQ(clock->GetTime(), 500);
    clock->Start();
    EXPECT_EQ(clock->GetTime(), 500);
    m_now += 40;
    EXPECT_EQ(clock->GetTime(), 540);

    // A second pause adds to the first.
    clock->Pause();
    m_now += 1000;
    clock->Start();
    m_now += 10;
    EXPECT_EQ(clock->GetTime(), 550);
}

// A second Start must not take a new starting point, or the 300 already counted would be lost.
TEST_F(ClockTest, StartWhileRunningChangesNothing)
{
    TClockPtr clock = MakeClock();
    clock->Start();
    m_now += 300;
    clock->Start();
    EXPECT_EQ(clock->GetTime(), 300);
}

TEST_F(ClockTest, StopAndSetTime)
{
    TClockPtr clock = MakeClock();
    clock->Start();
    m_now += 300;
    clock->Stop();
    EXPECT_TRUE(clock->IsPaused());
    EXPECT_EQ(clock->GetTime(), 0);
    m_now += 100;
    clock->Start(); // continues from the stopped time, 0
    m_now += 20;
    EXPECT_EQ(clock->GetTime(), 20);

    // Sets the time of a running clock, which keeps running from the new value.
    clock->SetTime(5000);
    m_now += 5;
    EXPECT_EQ(clock->GetTime(), 5005);
}

// The timer is a signed 32-bit number that jumps from its largest to its smallest value. From
// 0x7FFFFFF0 to 0x80000010 is still a step of 0x20, 32 units, and the clock must count it as such.
TEST_F(ClockTest, CountsAcrossTheTimerWrap)
{
    m_now = 0x7FFFFFF0;
    TClockPtr clock = MakeClock();
    clock->Start();
    m_now = static_cast<int>(0x80000010u);
    EXPECT_EQ(clock->GetTime(), 0x20);
}

TEST(EngineTimer, DefaultSourceIsMonotonic)
{
    // This test has no fixture, so it selects the built-in source itself.
    SetTimerSource(nullptr);
    const int first = GetEngineTimer();
    const int second = GetEngineTimer();
    EXPECT_GE(second - first, 0);
}
