// A 2,000-particle effect with ten computing operators per particle: the per-frame update (one Lua call,
// then the animation program over every particle) and the quad building of the draw.
#include "core/particles/luaparticlesystem.h"
#include "core/particles/particlerenderer.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace TS50;

namespace
{
// Builds the quads and hands nothing on, so only the quad building is measured.
class TQuadOnlyRenderer : public T2dParticleRenderer
{
protected:
    void DrawBatch(const TVertexSet&, const uint16_t*, int32_t) override {}
};

const char kEffect[] = R"(
pVelocity = Allocate(2) pAge = Allocate(1)
SetNumParticles(2000)
pPosition:Init(f2dRadius(50)) pVelocity:Init(fRange(Vec2(-20, -60), Vec2(20, -20))) pAge:Init(0)
pAge:Anim(pAge + fTimeScale(1))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 30)))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(Color(1, 0.8, 0.3, 1), fFade(pAge, 1, 2, 0)))
pScale:Anim(fFade(pAge, 0.5, 2, 1.5))
pUp:Anim(f2dRotation(pAge))
function Update(seconds) end
)";

std::unique_ptr<TLuaParticleSystem> MakeEffect(std::shared_ptr<TParticleRenderer> renderer,
                                               benchmark::State& state)
{
    auto system = std::make_unique<TLuaParticleSystem>(std::move(renderer));
    if (!system->Load(kEffect))
        state.SkipWithError("effect did not load");
    system->CreateParticles(2000);
    if (system->GetParticleCount() != 2000)
        state.SkipWithError("not every particle was made");
    return system;
}

void BM_ParticleUpdate2000(benchmark::State& state)
{
    auto system = MakeEffect(nullptr, state);
    for (auto _ : state)
        system->Update(16);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ParticleUpdate2000);

void BM_ParticleQuads2000(benchmark::State& state)
{
    auto system = MakeEffect(std::make_shared<TQuadOnlyRenderer>(), state);
    for (auto _ : state)
        system->Draw(TVec3(320, 240, 0));
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ParticleQuads2000);

void BM_ParticleFrame2000(benchmark::State& state)
{
    auto system = MakeEffect(std::make_shared<TQuadOnlyRenderer>(), state);
    for (auto _ : state)
    {
        system->Update(16);
        system->Draw(TVec3(320, 240, 0));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ParticleFrame2000);
} // namespace
