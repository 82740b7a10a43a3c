// The effects manager: 200 floating texts started, drifted and expired per frame; and 50 particle effects
// of about 200 particles each ticked and drawn through the software device at 800 x 600, one frame per
// iteration.
#include "core/files/fileindex.h"
#include "core/render/devicetexture.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"
#include "shell/fxmanager.h"
#include "vtlib/core/render/rendererondevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

using namespace TS50;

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

// A steady stream of glints: 100 a second living two seconds, so about 200 at a time once warm.
const char kGlints[] = R"(
pVelocity = Allocate(2) pAge = Allocate(1)
SetNumParticles(240)
SetBlendMode(kBlendAdditiveAlpha)
pPosition:Init(f2dRadius(fRange(0, 30))) pVelocity:Init(fRange(Vec2(-15, -40), Vec2(15, -10))) pAge:Init(0)
pScale:Init(fRange(0.5, 1))
pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pUp:Anim(f2dRotation(pAge * 2))
pColor:Anim(fAlpha(Color(1, 0.85, 0.4, 1), fFade(pAge, 1.5, 2, 0)))
Anim(fExpire(fLess(2, pAge)))
local rate = NewParticleGenerator()
function Update(seconds) CreateParticles(rate(100, seconds * 1000)) end
)";

// 50 effects spread over the screen, drawn through the renderer on the software device (range 0: its
// threads, 0 = one per processor), with their manager ticking 16 ms a frame.
void BM_Effects50x200(benchmark::State& state)
{
    RegisterMemoryFile("fx/benchglints.lua", kGlints, uint32_t(std::strlen(kGlints)));
    GfxSystemOptions options;
    options.rasterThreads = uint32_t(state.range(0));
    std::shared_ptr<IGfxSystem> system = CreateSoftwareGfxSystem(options);
    GfxPresentParameters params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    std::shared_ptr<IGfxDevice> device;
    system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device);
    TRenderer* renderer = GetFrontRenderer();
    rendertest::StartRendererOnDevice(
        renderer, [&device]() { return device.get(); }, 800, 600);
    {
        // A soft 16 x 16 dot.
        std::shared_ptr<TDeviceTexture> dot = TDeviceTexture::Create(16, 16, false);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (dot && dot->Lock(&pixels, &pitch, 2))
        {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
                    const uint32_t a = d >= 225 ? 0 : uint32_t(255 - d * 255 / 225);
                    pixels[y * pitch + x] = a << 24 | 0xFFFFFF;
                }
            dot->Unlock();
        }
        TFXManager fx;
        for (int i = 0; i < 50; ++i)
        {
            TParticleSpec request;
            request.file = "fx/benchglints.lua";
            request.name = ("glints" + std::to_string(i)).c_str();
            request.x = float(i % 10 * 80 + 40);
            request.y = float(i / 10 * 120 + 90);
            request.screen = true;
            request.override = dot;
            fx.StartParticle(request);
        }
        if (fx.GetEffectCount() != 50)
            state.SkipWithError("the effects did not start");
        // One frame: the tick, then the draw (an effect ticks once it has been drawn).
        auto frame = [&]
        {
            fx.Update(16);
            if (renderer->BeginDraw())
            {
                fx.Draw(TDrawParams());
                renderer->EndDraw();
            }
        };
        for (int i = 0; i < 150; ++i) // warm: the streams reach their size
            frame();
        size_t particles = 0;
        for (int i = 0; i < 50; ++i)
            if (TFxSpritePtr effect = fx.GetEffect(("glints" + std::to_string(i)).c_str()))
                particles += effect->GetParticleSystem()->GetParticleCount();
        for (auto _ : state)
            frame();
        state.counters["frames/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["particles"] = double(particles);
        state.SetLabel(state.range(0) == 0 ? "one device thread per processor"
                                           : std::to_string(state.range(0)) + " device thread(s)");
    }
    DestroyFrontRenderer();
    RegisterMemoryFile("fx/benchglints.lua", nullptr, 0);
}
BENCHMARK(BM_Effects50x200)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
