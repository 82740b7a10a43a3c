// The software graphics device under the loads the game puts on it: a screen of alpha-blended sprites
// (also through SDL's own software renderer, side by side, at whole pixels and scaled 1.5 times with
// linear filtering), a lit textured mesh, and full-screen alpha layers and opaque copies against
// memcpy; on one thread and on one per processor.

#include "core/render/gfxdevice.h"

#include "spritescene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace TS50;

namespace
{

using namespace spritebench;

struct ColorVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct MeshVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

GfxMatrix Projection2d()
{
    float l = 0.5f, r = kW + 0.5f, b = kH + 0.5f, t = 0.5f;
    GfxMatrix m{};
    m.m[0][0] = 2 / (r - l);
    m.m[1][1] = 2 / (t - b);
    m.m[2][2] = 1;
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][3] = 1;
    return m;
}

// Threads of a benchmark argument: 0 means one per processor, as the device chooses by default.
GfxSystemOptions WithThreads(int64_t threads)
{
    GfxSystemOptions o;
    o.rasterThreads = uint32_t(threads);
    return o;
}

std::string ThreadsLabel(int64_t threads)
{
    return threads == 0   ? "one thread per processor"
           : threads == 1 ? "one thread"
                          : std::to_string(threads) + " threads";
}

struct DeviceScene
{
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    std::shared_ptr<IGfxTexture> sprite, layer;
    std::vector<SpritePos> pos;
    float size = 32;

    explicit DeviceScene(int64_t threads = 0, bool wholePixels = false, float scale = 1)
        : system(CreateSoftwareGfxSystem(WithThreads(threads))), pos(SpritePositions(wholePixels)),
          size(32 * scale)
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.EnableAutoDepthStencil = true;
        system->CreateDevice(pp, nullptr, &device);
        sprite = Make(32, 32, SpriteTexels(32));
        layer = Make(kW, kH, LayerTexels());
    }
    std::shared_ptr<IGfxTexture> Make(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels)
    {
        std::shared_ptr<IGfxTexture> t;
        device->CreateTexture(w, h, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t);
        GfxLockedRect lr;
        t->LockRect(0, &lr, nullptr, 0);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[size_t(y) * w], w * 4);
        t->UnlockRect(0);
        return t;
    }
    void Quad(float x0, float y0, float x1, float y1)
    {
        ColorVertex q[4] = {{x0, y0, 0, 0xFFFFFFFF, 0, 0},
                            {x1, y0, 0, 0xFFFFFFFF, 1, 0},
                            {x1, y1, 0, 0xFFFFFFFF, 1, 1},
                            {x0, y1, 0, 0xFFFFFFFF, 0, 1}};
        device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex));
    }
    // The same sprites batched as triangle lists, two triangles each sharing the diagonal, the way the
    // draw cache sends consecutive list draws.
    void Batched(int perBatch)
    {
        std::vector<ColorVertex> list;
        for (size_t i = 0; i < pos.size(); ++i)
        {
            const SpritePos& p = pos[i];
            const float x0 = p.x, y0 = p.y, x1 = p.x + 32, y1 = p.y + 32;
            const ColorVertex a{x0, y0, 0, 0xFFFFFFFF, 0, 0}, b{x1, y0, 0, 0xFFFFFFFF, 1, 0},
                c{x1, y1, 0, 0xFFFFFFFF, 1, 1}, d{x0, y1, 0, 0xFFFFFFFF, 0, 1};
            list.insert(list.end(), {a, b, c, a, c, d});
            if (int(list.size()) == perBatch * 6 || i + 1 == pos.size())
            {
                device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(list.size() / 3), list.data(),
                                        sizeof(ColorVertex));
                list.clear();
            }
        }
    }
    // The engine's blend mode 0 with linear filtering, one fan per sprite as textures draw them (or
    // batched lists).
    void Frame(bool batched = false)
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000, 1, 0);
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_CLIPPING, 0);
        device->SetRenderState(GFXRS_ZENABLE, 0);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, GFXTEXF_LINEAR);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
        device->SetSamplerState(0, GFXSAMP_ADDRESSV, GFXTADDRESS_CLAMP);
        device->SetTransform(GFXTS_PROJECTION, Projection2d());
        device->SetFVF(GFXFVF_COLORED);
        device->SetTexture(0, layer);
        Quad(0, 0, kW, kH);
        device->SetTexture(0, sprite);
        if (batched)
            Batched(250);
        else
            for (const SpritePos& p : pos)
                Quad(p.x, p.y, p.x + size, p.y + size);
        device->SetTexture(0, layer);
        Quad(0, 0, kW, kH);
        device->EndScene();
    }
};

void BM_SpriteFrame(benchmark::State& state)
{
    DeviceScene scene(state.range(0));
    for (auto _ : state)
        scene.Frame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(ThreadsLabel(state.range(0)));
}
BENCHMARK(BM_SpriteFrame)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SpriteFrameBatched(benchmark::State& state)
{
    DeviceScene scene(state.range(0));
    for (auto _ : state)
        scene.Frame(true);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(ThreadsLabel(state.range(0)));
}
BENCHMARK(BM_SpriteFrameBatched)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SpriteFrameSdlSoftware(benchmark::State& state)
{
    SdlScene scene;
    for (auto _ : state)
        scene.Frame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteFrameSdlSoftware)->Unit(benchmark::kMillisecond);

// Both renderers in the same loop on the same work, so the ratio compares them under the same machine
// conditions: the sprite frame (2,000 sprites at fractional positions, linear filtering; range 0 = 0),
// the same at whole pixels (10) or scaled 1.5 times (15), between two full-screen alpha layers; the
// device on one thread or one per processor (range 1). Medians of the frame times in milliseconds, wall
// clock and (steadier on a busy machine) the calling thread's processor time (and that of all threads);
// cpu_speedup compares SDL's processor time with the device's processor time on one thread, with its
// wall time on several.
void BM_SpriteFrameSideBySide(benchmark::State& state)
{
    const bool wholePixels = state.range(0) != 0;
    const float scale = wholePixels ? float(state.range(0)) / 10 : 1.0f;
    const bool oneThread = state.range(1) == 1;
    DeviceScene ours(state.range(1), wholePixels, scale);
    SdlScene sdl(wholePixels, scale);
    std::vector<double> tOurs, tSdl, cOurs, cSdl, allOurs;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const double ca = ThreadCpuMs(), pa = ProcessCpuMs();
        auto a = Clock::now();
        ours.Frame();
        auto b = Clock::now();
        const double cb = ThreadCpuMs(), pb = ProcessCpuMs();
        sdl.Frame();
        auto c = Clock::now();
        const double cc = ThreadCpuMs();
        tOurs.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        tSdl.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        cOurs.push_back(cb - ca);
        allOurs.push_back(pb - pa);
        cSdl.push_back(cc - cb);
    }
    const double mo = Median(tOurs), ms = Median(tSdl), co = Median(cOurs), cs = Median(cSdl);
    state.counters["device_ms"] = mo;
    state.counters["sdl_ms"] = ms;
    state.counters["speedup"] = mo > 0 ? ms / mo : 0;
    state.counters["device_cpu_ms"] = co;
    state.counters["device_all_threads_cpu_ms"] = Median(allOurs);
    state.counters["sdl_cpu_ms"] = cs;
    const double ref = oneThread ? co : mo;
    state.counters["cpu_speedup"] = ref > 0 ? cs / ref : 0;
    state.SetLabel(std::string(!wholePixels ? "the sprite frame, "
                               : scale == 1 ? "whole pixels, "
                                            : "scaled 1.5, linear, ") +
                   ThreadsLabel(state.range(1)));
}
BENCHMARK(BM_SpriteFrameSideBySide)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({0, 0})
    ->Args({10, 1})
    ->Args({10, 8})
    ->Args({10, 0})
    ->Args({15, 1})
    ->Args({15, 8})
    ->Args({15, 0})
    ->Unit(benchmark::kMillisecond);

void BM_LitTexturedMesh(benchmark::State& state)
{
    auto system = CreateSoftwareGfxSystem(WithThreads(state.range(0)));
    std::shared_ptr<IGfxDevice> device;
    GfxPresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.AutoDepthStencilFormat = GFXFMT_D32;
    system->CreateDevice(pp, nullptr, &device);
    std::shared_ptr<IGfxTexture> tex;
    device->CreateTexture(64, 64, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &tex);
    GfxLockedRect lr;
    tex->LockRect(0, &lr, nullptr, 0);
    for (int i = 0; i < 64 * 64; ++i)
        static_cast<uint32_t*>(lr.pBits)[i] = ((i ^ (i >> 6)) & 8) ? 0xFFE0C080 : 0xFF406080;
    tex->UnlockRect(0);

    // A sphere of 50 x 50 quads = 5,000 triangles, filling the middle of the screen.
    const int N = 50;
    std::vector<MeshVertex> v;
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i)
        {
            float th = 3.14159265f * j / N, ph = 6.2831853f * i / N;
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            v.push_back({x, y, z, x, y, z, float(i) / N * 4, float(j) / N * 2});
        }
    std::vector<uint16_t> idx;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
        {
            uint16_t a = uint16_t(j * (N + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + N + 1),
                     d = uint16_t(c + 1);
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    GfxMatrix view = GfxMatrix::Identity();
    view.m[3][2] = 3; // camera at z = -3 looking along +z
    GfxMatrix proj{};
    float f = 1.0f / std::tan(0.5f), aspect = float(kW) / kH, zn = 0.1f, zf = 100;
    proj.m[0][0] = f / aspect;
    proj.m[1][1] = f;
    proj.m[2][2] = zf / (zf - zn);
    proj.m[2][3] = 1;
    proj.m[3][2] = -zn * zf / (zf - zn);
    GfxMaterial mat{};
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {0.2f, 0.2f, 0.2f, 1};
    GfxLight light{};
    light.Type = GFXLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 0.9f, 1};
    light.Direction = {0.5f, -0.5f, 0.7f};
    for (auto _ : state)
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF102030, 1, 0);
        device->SetTransform(GFXTS_VIEW, view);
        device->SetTransform(GFXTS_PROJECTION, proj);
        device->SetMaterial(mat);
        device->SetLight(0, light);
        device->LightEnable(0, true);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_CCW);
        device->SetTexture(0, tex);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, GFXTEXF_LINEAR);
        device->SetFVF(GFXFVF_MESH);
        device->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, uint32_t(v.size()), uint32_t(idx.size() / 3),
                                       idx.data(), GFXFMT_INDEX16, v.data(), sizeof(MeshVertex));
        device->EndScene();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * double(idx.size() / 3), benchmark::Counter::kIsRate);
    state.SetLabel(ThreadsLabel(state.range(0)));
}
BENCHMARK(BM_LitTexturedMesh)->Arg(1)->Arg(8)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// A full-screen textured quad at 1:1, whole frames (scene begun and ended): opaque (range 0 = 0), the
// fill rate of the copy path, or an alpha layer blended over the frame (1); on one thread or one per
// processor (range 1). Compare with BM_MemcpyFullScreen.
void BM_FullScreenLayer(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    auto system = CreateSoftwareGfxSystem(WithThreads(state.range(1)));
    std::shared_ptr<IGfxDevice> device;
    GfxPresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.EnableAutoDepthStencil = false;
    system->CreateDevice(pp, nullptr, &device);
    std::shared_ptr<IGfxTexture> tex;
    device->CreateTexture(kW, kH, 1, 0, alpha ? GFXFMT_A8R8G8B8 : GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &tex);
    GfxLockedRect lr;
    tex->LockRect(0, &lr, nullptr, 0);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                (((x + y) % 7 + 1) * 30) << 24 | ((x * 2654435761u) >> 8 & 0xFFFFFF);
    tex->UnlockRect(0);
    ColorVertex q[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                        {float(kW), 0, 0, 0xFFFFFFFF, 1, 0},
                        {float(kW), float(kH), 0, 0xFFFFFFFF, 1, 1},
                        {0, float(kH), 0, 0xFFFFFFFF, 0, 1}};
    for (auto _ : state)
    {
        device->BeginScene();
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, alpha);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, GFXTEXF_LINEAR);
        device->SetTransform(GFXTS_PROJECTION, Projection2d());
        device->SetFVF(GFXFVF_COLORED);
        device->SetTexture(0, tex);
        device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex));
        device->EndScene();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
    state.SetLabel(std::string(alpha ? "alpha layer, " : "opaque copy, ") + ThreadsLabel(state.range(1)));
}
BENCHMARK(BM_FullScreenLayer)
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 0})
    ->UseRealTime() // rates from the wall clock: the calling thread's time misses the other threads'
    ->Unit(benchmark::kMicrosecond);

void BM_MemcpyFullScreen(benchmark::State& state)
{
    std::vector<uint32_t> a(kW * kH, 0x12345678), b(kW * kH);
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyFullScreen)->Unit(benchmark::kMicrosecond);

} // namespace
