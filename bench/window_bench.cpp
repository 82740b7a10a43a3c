// Mouse events dispatched through a window tree of 500 windows: the manager's route (watchers, captured
// windows, overlays, then the deepest window under the point in the top modal window) and the bubbling
// of events that no window takes to the sibling behind and the parent.
#include "core/window/modalwindow.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace TS50;

namespace
{
class TLeaf : public TWindow
{
public:
    bool takes = false;
    int seen = 0;
    bool OnMouseMove(const TPoint&) override
    {
        ++seen;
        return takes;
    }
};

// Screen, one game modal of 800 x 600, a 5 x 5 grid of panels with 19 overlapping leaves each: 500 windows
// under the screen.
struct TTree
{
    TWindowManager manager;
    std::vector<TLeaf*> leaves;

    explicit TTree(bool leavesTake)
    {
        auto* screen = new TScreen();
        manager.PushRootWindow(screen);
        screen->SetSize(800, 600);
        auto* game = new TModalWindow();
        manager.PushModal(game);
        int made = 1;
        for (int py = 0; py < 5; ++py)
            for (int px = 0; px < 5; ++px)
            {
                auto* panel = new TWindow();
                panel->SetPosition(px * 160, py * 120);
                panel->SetSize(160, 120);
                game->AddChild(panel, true);
                ++made;
                for (int i = 0; i < 19; ++i)
                {
                    auto* leaf = new TLeaf();
                    leaf->takes = leavesTake;
                    leaf->SetPosition((i % 5) * 30, (i / 5) * 28);
                    leaf->SetSize(40, 36); // overlapping, so bubbling finds siblings behind
                    panel->AddChild(leaf, true);
                    leaves.push_back(leaf);
                    ++made;
                }
            }
        (void)made;
    }
};

void DispatchEvents(benchmark::State& state, bool leavesTake)
{
    TTree tree(leavesTake);
    std::vector<TPlatformEvent> events(10000);
    unsigned seed = 12345;
    for (TPlatformEvent& e : events)
    {
        seed = seed * 1103515245u + 12345u;
        e.type = kEventMouseMove;
        e.x = static_cast<int>((seed >> 8) % 800);
        e.y = static_cast<int>((seed >> 20) % 600);
    }
    for (auto _ : state)
        for (const TPlatformEvent& e : events)
            tree.manager.HandleEvent(e);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
} // namespace

// Leaves let the moves pass: each event bubbles through siblings and panels up to the modal window.
static void BM_Dispatch10kMouseEventsBubbling(benchmark::State& state)
{
    DispatchEvents(state, false);
}
BENCHMARK(BM_Dispatch10kMouseEventsBubbling)->Unit(benchmark::kMillisecond);

// The deepest window takes every move.
static void BM_Dispatch10kMouseEventsHandled(benchmark::State& state)
{
    DispatchEvents(state, true);
}
BENCHMARK(BM_Dispatch10kMouseEventsHandled)->Unit(benchmark::kMillisecond);
