// Loading in steps: the step interface, and the slices, weights, progress and eased bar the loading windows
// share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TS50
{
class TWindow;
}

// One step of loading, run in slices so that the screen keeps drawing. Its owner asks GetWeight once, before
// the first Load, then calls Load with a counter set to 0 until it answers true, and never after that.
class ILoadingStep
{
public:
    virtual ~ILoadingStep() = default;
    // The work units the step expects.
    virtual int GetWeight() = 0;
    // One bounded slice of work; adds the units finished in this call to the counter. True once complete.
    virtual bool Load(int& units) = 0;
};

// The steps of one loading window in running order, and their progress: finished steps count their
// cumulative weight, the running one the units it reported, never past its own end.
class TLoadingSteps
{
public:
    // The slice of one tick, in milliseconds of the application timer.
    static constexpr uint32_t kSliceMs = 50;
    using TTimer = std::function<uint32_t()>;

    TLoadingSteps();
    ~TLoadingSteps();
    TLoadingSteps(const TLoadingSteps&) = delete;
    TLoadingSteps& operator=(const TLoadingSteps&) = delete;

    // A step that someone else owns (a library singleton); none is skipped.
    void Add(ILoadingStep* step);
    // A step these steps own and delete.
    void Add(std::unique_ptr<ILoadingStep> step);
    // Asks each step's weight once, in order, and sums them up. Call after the last Add.
    void ComputeWeights();

    // Runs Load on the current step until the slice is used up or the steps are done; at least one call runs
    // whenever a step remains, as the time test passes at once. finished hears each finished step's index.
    void RunSlice(const std::function<void(int)>& finished = nullptr);

    bool IsFinished() const { return m_current >= static_cast<int>(m_steps.size()); }
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    int GetCurrent() const { return m_current; }
    int GetDone() const { return m_done; }
    int GetTotal() const { return m_total; }
    const std::vector<int>& GetCumulativeWeights() const { return m_cumulative; }
    // done / total, or 1 when the total is 0 or less.
    float GetFraction() const;

    // The clock the slices are measured on; the application timer unless a test sets another.
    void SetTimer(TTimer timer) { m_timer = std::move(timer); }

private:
    std::vector<ILoadingStep*> m_steps;
    std::vector<std::unique_ptr<ILoadingStep>> m_owned;
    std::vector<int> m_cumulative;
    int m_current = 0;
    int m_done = 0;
    int m_total = 0;
    TTimer m_timer;
};

// The loading bar: a window whose width shows the progress, growing by at most five full widths a second
// and never past the progress itself.
class TLoadingBar
{
public:
    // The bar's current width becomes its full width; none means no bar.
    void Attach(TS50::TWindow* bar);
    void Update(float target, float seconds);
    TS50::TWindow* GetWindow() const { return m_bar; }
    int GetFullWidth() const { return m_fullWidth; }

private:
    TS50::TWindow* m_bar = nullptr;
    int m_fullWidth = 0;
};

// The time a loading window's model advances by per tick, on its modal window's clock: 0 on the first tick,
// later the time since the previous one, capped when asked (unsigned comparison).
class TTickClock
{
public:
    uint32_t Take(TS50::TWindow* window, bool capped, uint32_t capMs);

private:
    uint32_t m_last = 0;
    bool m_started = false;
};
