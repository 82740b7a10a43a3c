// The loading windows' shared bookkeeping: slices, cumulative weights, the eased bar and the tick clock.
#include "common/loadingstep.h"

#include "core/base/application.h"
#include "core/base/clock.h"
#include "core/window/modalwindow.h"
#include "core/window/window.h"

#include <algorithm>

using namespace TS50;

// Runs loading steps in time slices and keeps count of the work done, and also holds the bar's
// growth and the time per tick. The steps are added first; ComputeWeights must then run before
// RunSlice, which reads each step's end from the cumulative sums. The bar and the tick clock keep
// their own state and do not depend on the steps.
TLoadingSteps::TLoadingSteps() : m_timer([] { return static_cast<uint32_t>(GetTimer()); }) {}

TLoadingSteps::~TLoadingSteps() = default;

void TLoadingSteps::Add(ILoadingStep* step)
{
    if (step)
        m_steps.push_back(step);
}

void TLoadingSteps::Add(std::unique_ptr<ILoadingStep> step)
{
    if (!step)
        return;
    // The plain pointer is taken before the move, which leaves step empty.
    m_steps.push_back(step.get());
    m_owned.push_back(std::move(step));
}

void TLoadingSteps::ComputeWeights()
{
    m_cumulative.clear();
    m_total = 0;
    for (ILoadingStep* step : m_steps)
    {
        m_total += step->GetWeight();
        m_cumulative.push_back(m_total);
    }
}

void TLoadingSteps::RunSlice(const std::function<void(int)>& finished)
{
    const uint32_t start = m_timer();
    // Unsigned, so a timer that wraps still measures the slice.
    while (!IsFinished() && m_timer() - start < kSliceMs)
    {
        int units = 0;
        if (m_steps[m_current]->Load(units))
        {
            // The finished step counts its whole weight; the units of this call are not added on top.
            m_done = m_cumulative[m_current];
            const int index = m_current++;
            if (finished)
                finished(index);
        }
        else
        {
            // Held at the step's own end: with weights 10 and 20, a second step at 25 that reports
            // 8 stops at 30, not 33.
            m_done = std::min(m_done + units, m_cumulative[m_current]);
        }
    }
}

float TLoadingSteps::GetFraction() const
{
    if (m_total <= 0)
        return 1.0f;
    return static_cast<float>(m_done) / static_cast<float>(m_total);
}

void TLoadingBar::Attach(TWindow* bar)
{
    m_bar = bar;
    m_fullWidth = bar ? bar->GetWidth() : 0;
}

void TLoadingBar::Update(float target, float seconds)
{
    if (!m_bar)
        return;
    const float current = m_fullWidth > 0 ? static_cast<float>(m_bar->GetWidth()) / m_fullWidth : 0.0f;
    // Only growth is limited: a bar at 100 of 200 pixels with 0.02 seconds gone may reach 0.6,
    // about 120 pixels, while a lower target applies at once.
    if (current < target)
        target = std::min(target, current + 5.0f * seconds);
    m_bar->SetSize(static_cast<int>(m_fullWidth * target), m_bar->GetHeight());
}

uint32_t TTickClock::Take(TWindow* window, bool capped, uint32_t capMs)
{
    TModalWindow* modal = window ? window->GetModalParent() : nullptr;
    TClockPtr clock = modal ? modal->GetClock() : nullptr;
    const uint32_t now = clock ? static_cast<uint32_t>(clock->GetTime()) : 0;
    if (!m_started)
    {
        m_started = true;
        m_last = now;
        return 0;
    }
    // Unsigned subtraction stays right when the clock wraps between two ticks.
    uint32_t elapsed = now - m_last;
    if (capped && elapsed > capMs)
        elapsed = capMs;
    m_last = now;
    return elapsed;
}
