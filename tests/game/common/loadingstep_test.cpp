// Loading steps: weights asked once, cumulative progress, the clamp, the 50 ms slice, and the eased bar.
#include "common/loadingstep.h"
#include "core/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A step that records its calls, finishes after a number of calls, reports units per call and moves a
// fake clock on by a cost per call.
class TScriptedStep : public ILoadingStep
{
public:
    TScriptedStep(std::vector<std::string>& log, const char* name, int weight, int calls, int unitsPerCall,
                  uint32_t* clock = nullptr, uint32_t cost = 0)
        : m_log(log), m_name(name), m_weight(weight), m_calls(calls), m_units(unitsPerCall), m_clock(clock),
          m_cost(cost)
    {
    }
    int GetWeight() override
    {
        m_log.push_back(m_name + ".weight");
        return m_weight;
    }
    bool Load(int& units) override
    {
        m_log.push_back(m_name + ".load(" + std::to_string(units) + ")");
        if (m_clock)
            *m_clock += m_cost;
        units += m_units;
        return --m_calls <= 0;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_weight, m_calls, m_units;
    uint32_t* m_clock;
    uint32_t m_cost;
};
} // namespace

TEST(LoadingStepsTest, WeightsAreAskedOnceBeforeTheFirstLoadAndAddUp)
{
    std::vector<std::string> log;
    uint32_t clock = 0;
    TLoadingSteps steps;
    steps.SetTimer([&clock] { return clock; });
    TScriptedStep borrowed(log, "a", 3, 2, 1);
    steps.Add(&borrowed);
    steps.Add(std::make_unique<TScriptedStep>(log, "b", 0, 1, 5));
    steps.Add(std::make_unique<TScriptedStep>(log, "c", 4, 3, 1));
    steps.ComputeWeights();
    EXPECT_EQ(steps.GetCumulativeWeights(), (std::vector<int>{3, 3, 7}));
    EXPECT_EQ(steps.GetTotal(), 7);
    std::vector<int> finished;
    steps.RunSlice([&finished](int index) { finished.push_back(index); });
    steps.RunSlice();
    EXPECT_TRUE(steps.IsFinished());
    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
    // Every Load gets a counter set to 0; no weight is asked again.
    EXPECT_EQ(log, (std::vector<std::string>{"a.weight", "b.weight", "c.weight", "a.load(0)", "a.load(0)",
                                             "b.load(0)", "c.load(0)", "c.load(0)", "c.load(0)"}));
    EXPECT_EQ(steps.GetDone(), 7);
    EXPECT_FLOAT_EQ(steps.GetFraction(), 1.0f);
}

TEST(LoadingStepsTest, ARunningStepIsClampedAndAFinishedOneCountsItsCumulativeWeight)
{
    std::vector<std::string> log;
    uint32_t clock = 0;
    TLoadingSteps steps;
    steps.SetTimer([&clock] { return clock; });
    // Reports 3 units a call against a weight of 4; each call costs 30 ms, so two calls run per slice.
    steps.Add(std::make_unique<TScriptedStep>(log, "a", 4, 4, 3, &clock, 30));
    steps.Add(std::make_unique<TScriptedStep>(log, "b", 10, 2, 100, &clock, 30));
    steps.ComputeWeights();
    steps.RunSlice();
    EXPECT_EQ(steps.GetDone(), 4); // 3 + 3 clamped to the step's end
    EXPECT_EQ(steps.GetCurrent(), 0);
    steps.RunSlice();
    // "a" finished on its fourth call: done is its cumulative weight, without that call's units.
    EXPECT_EQ(steps.GetCurrent(), 1);
    EXPECT_EQ(steps.GetDone(), 4);
    steps.RunSlice();
    // "b" reported 100 units on a weight of 10, then finished.
    EXPECT_TRUE(steps.IsFinished());
    EXPECT_EQ(steps.GetDone(), 14);
}

TEST(LoadingStepsTest, OneLoadRunsPerSliceEvenWhenItTakesLongerAndTheTimerIsUnsigned)
{
    std::vector<std::string> log;
    // Just below the wrap: the slice is measured across it.
    uint32_t clock = 0xFFFFFFF0u;
    TLoadingSteps steps;
    steps.SetTimer([&clock] { return clock; });
    steps.Add(std::make_unique<TScriptedStep>(log, "slow", 5, 5, 1, &clock, 200));
    steps.Add(std::make_unique<TScriptedStep>(log, "quick", 100, 1000, 1, &clock, 1));
    steps.ComputeWeights();
    steps.RunSlice();
    EXPECT_EQ(log.size(), 3u); // two weights, one load
    for (int i = 0; i < 4; ++i)
        steps.RunSlice();
    EXPECT_EQ(steps.GetCurrent(), 1);
    log.clear();
    steps.RunSlice();
    // 50 calls of 1 ms fill the slice.
    EXPECT_EQ(log.size(), 50u);
    // Without steps nothing runs and the progress is whole.
    TLoadingSteps none;
    none.ComputeWeights();
    none.RunSlice();
    EXPECT_TRUE(none.IsFinished());
    EXPECT_FLOAT_EQ(none.GetFraction(), 1.0f);
}

TEST(LoadingBarTest, GrowsAtMostFiveWidthsASecondAndNeverPastTheTarget)
{
    TS50::TWindow bar;
    bar.SetSize(200, 12);
    TLoadingBar eased;
    eased.Attach(&bar);
    EXPECT_EQ(eased.GetFullWidth(), 200);
    eased.Update(0.0f, 0.0f);
    EXPECT_EQ(bar.GetWidth(), 0);
    EXPECT_EQ(bar.GetHeight(), 12);
    // 16 ms grow the bar by 8 % of its width at most.
    eased.Update(1.0f, 0.016f);
    EXPECT_EQ(bar.GetWidth(), 16);
    // A long frame cannot overshoot the progress.
    eased.Update(0.5f, 10.0f);
    EXPECT_EQ(bar.GetWidth(), 100);
    // A progress behind the bar sets it back.
    eased.Update(0.25f, 0.016f);
    EXPECT_EQ(bar.GetWidth(), 50);
    // No bar: nothing happens.
    TLoadingBar none;
    none.Attach(nullptr);
    none.Update(1.0f, 1.0f);
}
