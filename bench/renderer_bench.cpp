// A frame of 2,000 sprite quads through the renderer front end, its draw cache and the device back end at
// 800 x 600: once with the device's draw calls dropped (the engine's own per-sprite work: quad building,
// texture selection, effect apply, batching and state comparison), once drawn as alpha-blended, bilinear
// 32 x 32 sprites; and the game's frame of sprites between two full-screen alpha layers, drawn as the
// game draws it, side by side with SDL's own software renderer.

#include "core/render/devicetexture.h"
#include "core/render/drawcache.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "platform/graphics/headlesspresenter.h"

#include "../tests/vtlib/core/render/countingdevice.h"
#include "spritescene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

using namespace TS50;

namespace
{
// Both sprite benchmarks multiply their iteration count by this, so the items-per-second figure
// counts sprites, not frames.
constexpr int kSprites = 2000;

// Holds one whole rendering stack on a headless presenter. The host callback captures this object,
// so it has to stay at one address; the unique_ptr member rules out copies and the declared
// destructor suppresses implicit moves.
struct TBenchRenderer
{
    explicit TBenchRenderer(uint32_t rasterThreads = 0)
    {
        // The thread count has to be settled here, because the options are consumed when the
        // system is created, before there is a device.
        GfxSystemOptions options;
        options.rasterThreads = rasterThreads;
        system = CreateSoftwareGfxSystem(options);
        GfxPresentParameters params;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        std::shared_ptr<IGfxDevice> inner;
        system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &inner);
        // The renderer gets to the device through this wrapper, so a benchmark can switch
        // dropDraws on it without touching the renderer.
        device = std::make_shared<rendertest::TCountingDevice>(inner);
        device->recordDraws = false;
        renderer.reset(new TRenderer);
        TRendererImplHost host;
        // Hands out a raw pointer looked up at the time of the call; ownership stays with the
        // device member, which therefore has to outlive the renderer.
        host.device = [this]() { return device.get(); };
        host.hasGraphicsSystem = []() { return true; };
        renderer->GetImpl()->SetHost(host);
        // A clock fixed at 0 gives each frame the same time, so no iteration differs from another
        // because time has passed.
        renderer->SetClock([]() { return 0u; });
        // 800 x 600 is repeated in the back buffer, the target, the options, the clip rectangle
        // and the viewport, and the sprite positions in Frame are derived from it. Change them
        // together.
        renderer->GetImpl()->SetTargetSize(800, 600);
        // These notifications follow SetHost and SetTargetSize, so a handler that asks the host
        // for the device already gets the wrapper.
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
            // The pitch counts texels here, not bytes, since it indexes a uint32_t pointer. The
            // top byte rises with x and the next one with y, in steps of 8: x = 4, y = 2 gives
            // 0x20108040.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    pixels[y * pitch + x] = uint32_t((x * 8) << 24 | (y * 8) << 16 | 0x8040);
            texture->Unlock();
        }
    }
    // Members are destroyed in reverse order of declaration, so sprite and layer, declared first,
    // would outlive the device and the system. Resetting the textures and then the renderer by
    // hand releases them while both still exist.
    ~TBenchRenderer()
    {
        texture.reset();
        sprite.reset();
        layer.reset();
        renderer.reset();
    }

    // One frame; list draws go through the cache's batches, fans (the way textures draw) one by one.
    void Frame(int32_t primitive)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        auto effect = renderer->GetDefault2dEffect();
        effect->SetTexture(texture);
        // Six vertices are enough for two separate triangles; the fan path uses the first four.
        TColoredVertex quad[6];
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        for (int i = 0; i < kSprites; ++i)
        {
            // The moduli are 800 - 32 and 600 - 32, which keeps each sprite wholly on screen.
            // Sprite 21 lands at x = 777 % 768 = 9 and y = 1113 % 568 = 545. The positions depend
            // on i alone, so all frames are alike.
            const float x = float((i * 37) % 768);
            const float y = float((i * 53) % 568);
            TVec2 corners[4] = {TVec2(x, y), TVec2(x + 32, y), TVec2(x + 32, y + 32), TVec2(x, y + 32)};
            BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), 0.75f, TColor(1, 1, 1, 1));
            if (primitive == kPrimTriangleFan)
                renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
            else
            {
                // Turns the fan 0, 1, 2, 3 into the triangles 0, 1, 2 and 0, 2, 3. The copies run
                // from the back because corner 3 must be saved in slot 5 before slot 3 is
                // overwritten with corner 0.
                quad[5] = quad[3];
                quad[4] = quad[2];
                quad[3] = quad[0];
                renderer->DrawVertices(kPrimTriangleList, TVertexSet(quad, 6));
            }
        }
        renderer->End2d();
        renderer->EndDraw();
    }

    // The side-by-side frame: a full-screen alpha layer, the sprites (size pixels square, whole-pixel
    // positions), the layer again; each quad a fan, as textures draw.
    void GameFrame(const std::vector<spritebench::SpritePos>& pos, float size)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        auto effect = renderer->GetDefault2dEffect();
        TColoredVertex quad[4];
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        // The quad array is scratch space shared by all calls, so DrawVertices must be finished
        // with the vertices when it returns.
        auto draw = [&](float x0, float y0, float x1, float y1)
        {
            TVec2 corners[4] = {TVec2(x0, y0), TVec2(x1, y0), TVec2(x1, y1), TVec2(x0, y1)};
            BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), 1.0f, TColor(1, 1, 1, 1));
            renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
        };
        // MakeGameTextures has to run before the first frame, as layer and sprite are null until
        // then. The texture is set three times a frame, however many sprites there are.
        effect->SetTexture(layer);
        draw(0, 0, 800, 600);
        effect->SetTexture(sprite);
        for (const spritebench::SpritePos& p : pos)
            draw(p.x, p.y, p.x + size, p.y + size);
        effect->SetTexture(layer);
        draw(0, 0, 800, 600);
        renderer->End2d();
        renderer->EndDraw();
    }
    // Kept out of the constructor so that the two plain sprite benchmarks don't build textures
    // they never draw.
    void MakeGameTextures()
    {
        auto make = [](uint32_t w, uint32_t h, const std::vector<uint32_t>& texels)
        {
            auto t = TDeviceTexture::Create(int32_t(w), int32_t(h), false);
            uint32_t* pixels = nullptr;
            int32_t pitch = 0;
            if (t->Lock(&pixels, &pitch, 2))
            {
                // Copies row by row because the pitch may be wider than the image; a single memcpy
                // would then shift the rows after the first. The pitch is in texels, the memcpy
                // length in bytes.
                for (uint32_t y = 0; y < h; ++y)
                    std::memcpy(pixels + size_t(y) * size_t(pitch), &texels[size_t(y) * w], w * 4);
                t->Unlock();
            }
            return t;
        };
        sprite = make(32, 32, spritebench::SpriteTexels(32));
        layer = make(spritebench::kW, spritebench::kH, spritebench::LayerTexels());
    }

    std::shared_ptr<TDeviceTexture> sprite, layer;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<rendertest::TCountingDevice> device;
    std::unique_ptr<TRenderer> renderer;
    std::shared_ptr<TDeviceTexture> texture;
};

// Dropping starts after the renderer is built, so the setup is the same as in the benchmark that
// rasterizes. The argument picks the primitive that Frame submits.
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

// Runs the same Frame without setting dropDraws, so subtracting the other benchmark's time for the
// same primitive estimates the cost of rasterizing.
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
// The game's sprite frame through the renderer and the device, and through SDL's software renderer, in
// the same loop: sprites at whole pixels (range 0 = 10) or scaled 1.5 times with linear filtering
// (15); the device on one thread, eight, or one per processor (range 1: 1, 8, 0). Medians in ms; see
// the side-by-side benchmark of graphics_device_bench for the counters.
void BM_GameFrameThroughRendererSideBySide(benchmark::State& state)
{
    // Benchmark arguments are integers, so the scale travels in tenths: 10 becomes 1.0 and 15
    // becomes 1.5, which draws the 32-texel sprite 48 pixels wide.
    const float scale = float(state.range(0)) / 10;
    const bool oneThread = state.range(1) == 1;
    TBenchRenderer ours(uint32_t(state.range(1)));
    ours.MakeGameTextures();
    const std::vector<spritebench::SpritePos> pos = spritebench::SpritePositions(true);
    spritebench::SdlScene sdl(true, scale);
    std::vector<double> tOurs, tSdl, cOurs, cSdl, allOurs;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        // The two frames run back to back and share the time point b, so a slow spell of the
        // machine tends to touch both. With a = 0, b = 4 and c = 10 ms the samples are 4 and 6.
        const double ca = spritebench::ThreadCpuMs(), pa = spritebench::ProcessCpuMs();
        auto a = Clock::now();
        ours.GameFrame(pos, 32 * scale);
        auto b = Clock::now();
        const double cb = spritebench::ThreadCpuMs(), pb = spritebench::ProcessCpuMs();
        sdl.Frame();
        auto c = Clock::now();
        const double cc = spritebench::ThreadCpuMs();
        // Samples are stored after the last clock reading, so a vector that has to grow doesn't
        // add to the medians.
        tOurs.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        tSdl.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        cOurs.push_back(cb - ca);
        allOurs.push_back(pb - pa);
        cSdl.push_back(cc - cb);
    }
    const double mo = spritebench::Median(tOurs), ms = spritebench::Median(tSdl);
    const double co = spritebench::Median(cOurs), cs = spritebench::Median(cSdl);
    state.counters["device_ms"] = mo;
    state.counters["sdl_ms"] = ms;
    // Above 1 means the device is faster: 6 ms for SDL against 4 ms gives 1.5. A zero median
    // reports 0 instead of dividing by it.
    state.counters["speedup"] = mo > 0 ? ms / mo : 0;
    state.counters["device_cpu_ms"] = co;
    state.counters["device_all_threads_cpu_ms"] = spritebench::Median(allOurs);
    state.counters["sdl_cpu_ms"] = cs;
    // With one raster thread, CPU time is compared with CPU time. With more, the calling thread's
    // CPU time would miss work done on other threads, so the device's wall time stands in for it.
    const double ref = oneThread ? co : mo;
    state.counters["cpu_speedup"] = ref > 0 ? cs / ref : 0;
    const int64_t t = state.range(1);
    state.SetLabel(std::string(scale == 1 ? "whole pixels, " : "scaled 1.5, linear, ") +
                   (t == 0   ? "one thread per processor"
                    : t == 1 ? "one thread"
                             : std::to_string(t) + " threads"));
}
BENCHMARK(BM_GameFrameThroughRendererSideBySide)
    ->Args({10, 1})
    ->Args({10, 8})
    ->Args({10, 0})
    ->Args({15, 1})
    ->Args({15, 8})
    ->Args({15, 0})
    ->Unit(benchmark::kMillisecond);
} // namespace

// Defines main, so it may appear in just one of the source files linked into a program. The
// BENCHMARK macros register their functions during static initialization, before main runs.
BENCHMARK_MAIN();
