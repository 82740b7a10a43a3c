// A frame of 2,000 sprite quads through the renderer front end, its draw cache and the device back end at
// 800 x 600: once with the device's draw calls dropped (the engine's own per-sprite work: quad building,
// texture selection, effect apply, batching and state comparison), once drawn as alpha-blended, bilinear
// 32 x 32 sprites.

#include "core/render/devicetexture.h"
#include "core/render/drawcache.h"
#include "core/render/renderer.h"
#include "core/render/gfxdevice.h"
#include "platform/graphics/headlesspresenter.h"
#include "core/render/rendererimpl.h"

#include "../tests/vtlib/core/render/countingdevice.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace TS50;

namespace
{
constexpr int kSprites = 2000;

struct TBenchRenderer
{
    TBenchRenderer()
    {
        system = CreateSoftwareGfxSystem();
        GfxPresentParameters params;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        std::shared_ptr<IGfxDevice> inner;
        system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &inner);
        device = std::make_shared<rendertest::TCountingDevice>(inner);
        device->recordDraws = false;
        renderer.reset(new TRenderer);
        TRendererImplHost host;
        host.device = [this]() { return device.get(); };
        host.hasGraphicsSystem = []() { return true; };
        renderer->GetImpl()->SetHost(host);
        renderer->SetClock([]() { return 0u; });
        renderer->GetImpl()->SetTargetSize(800, 600);
        renderer->GetImpl()->OnDeviceChange(2);
        renderer->GetImpl()->OnDeviceChange(1);
        renderer->GetImpl()->OnDeviceChange(0);
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", "800");
        renderer->SetOption("height", "600");
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        renderer->SetViewport(TRect(0, 0, 800, 600));
        texture = TDeviceTexture::Create(32, 32, false);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (texture->Lock(&pixels, &pitch, 2))
        {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    pixels[y * pitch + x] = uint32_t((x * 8) << 24 | (y * 8) << 16 | 0x8040);
            texture->Unlock();
        }
    }
    ~TBenchRenderer()
    {
        texture.reset();
        renderer.reset();
    }

    // One frame; list draws go through the cache's batches, fans (the way textures draw) one by one.
    void Frame(int32_t primitive)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        auto effect = renderer->GetDefault2dEffect();
        effect->SetTexture(texture);
        TColoredVertex quad[6];
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        for (int i = 0; i < kSprites; ++i)
        {
            const float x = float((i * 37) % 768);
            const float y = float((i * 53) % 568);
            TVec2 corners[4] = {TVec2(x, y), TVec2(x + 32, y), TVec2(x + 32, y + 32), TVec2(x, y + 32)};
            BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), 0.75f, TColor(1, 1, 1, 1));
            if (primitive == kPrimTriangleFan)
                renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
            else
            {
                quad[5] = quad[3];
                quad[4] = quad[2];
                quad[3] = quad[0];
                renderer->DrawVertices(kPrimTriangleList, TVertexSet(quad, 6));
            }
        }
        renderer->End2d();
        renderer->EndDraw();
    }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<rendertest::TCountingDevice> device;
    std::unique_ptr<TRenderer> renderer;
    std::shared_ptr<TDeviceTexture> texture;
};

void BM_SpriteFrameExcludingRaster(benchmark::State& state)
{
    TBenchRenderer bench;
    bench.device->dropDraws = true;
    const int32_t primitive = int32_t(state.range(0));
    for (auto _ : state)
        bench.Frame(primitive);
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.SetLabel(primitive == kPrimTriangleFan ? "fans, drawn one by one" : "lists, batched");
}
BENCHMARK(BM_SpriteFrameExcludingRaster)
    ->Arg(kPrimTriangleFan)
    ->Arg(kPrimTriangleList)
    ->Unit(benchmark::kMillisecond);

void BM_SpriteFrameIncludingRaster(benchmark::State& state)
{
    TBenchRenderer bench;
    const int32_t primitive = int32_t(state.range(0));
    for (auto _ : state)
        bench.Frame(primitive);
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.SetLabel(primitive == kPrimTriangleFan ? "fans, drawn one by one" : "lists, batched");
}
BENCHMARK(BM_SpriteFrameIncludingRaster)
    ->Arg(kPrimTriangleFan)
    ->Arg(kPrimTriangleList)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
