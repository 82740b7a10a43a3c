// The effects manager's floating texts: 200 started, drifted and expired per frame.
#include "shell/fxmanager.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_FloatingTexts200(benchmark::State& state)
{
    TFXManager fx;
    TFloatingTextSpec spec;
    spec.text = "+10";
    spec.font = "fonts/default.mvec";
    spec.vely = -30.0f;
    spec.life = 0.032f;
    spec.fade = 0.016f;
    for (auto _ : state)
    {
        for (int i = 0; i < 200; ++i)
        {
            spec.x = static_cast<float>(i * 4);
            fx.AddFloatingText(spec);
        }
        fx.Update(16);
        fx.Update(16);
        benchmark::DoNotOptimize(fx.GetFloatingTexts().size());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_FloatingTexts200);
} // namespace
