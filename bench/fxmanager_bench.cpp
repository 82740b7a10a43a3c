// The effects manager's floating texts: 200 started, drifted and expired per frame.
#include "shell/fxmanager.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_FloatingTexts200(benchmark::State& state)
{
    TFXManager fx;
    TFloatingTextSpec request;
    request.text = "+10";
    request.font = "fonts/default.mvec";
    request.vely = -30.0f;
    request.life = 0.032f;
    request.fade = 0.016f;
    for (auto _ : state)
    {
        for (int i = 0; i < 200; ++i)
        {
            request.x = static_cast<float>(i * 4);
            fx.AddFloatingText(request);
        }
        fx.Update(16);
        fx.Update(16);
        benchmark::DoNotOptimize(fx.GetFloatingTexts().size());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_FloatingTexts200);
} // namespace
