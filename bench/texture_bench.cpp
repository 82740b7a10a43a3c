/*
 * Times three pieces of graphics work: converting surface pixels to a format and back, packing 100
 * textures into an atlas, and walking a tree of 5000 sprites. Only the atlas case needs a device,
 * so it sets up the process's front renderer over a software one and destroys that renderer when
 * it ends. The sprite case draws through a texture that does nothing. Buffers, source textures and
 * the tree are built before the timed loops, and the file also supplies the program's main.
 */
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/render/sprite.h"
#include "core/render/textureatlas.h"
#include "platform/dxtexturedata.h"
#include "platform/graphics/headlesspresenter.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace TS50;

namespace
{
// The process's renderer over the software device, for textures that need storage.
struct TDeviceSetup
{
    // The host's callback captures this, so the setup must stay in place while the renderer uses
    // it. The host and target size are set before OnDeviceChange, which is told of the device
    // last.
    TDeviceSetup()
    {
        system = CreateSoftwareGfxSystem();
        GfxPresentParameters params;
        system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device);
        TRendererImplHost host;
        host.device = [this]() { return device.get(); };
        host.hasGraphicsSystem = []() { return true; };
        TRendererImpl* impl = GetFrontRenderer()->GetImpl();
        impl->SetHost(host);
        impl->SetTargetSize(800, 600);
        impl->OnDeviceChange(2);
    }
    // The destructor's body runs before the members are released, so the device still exists while
    // the renderer is destroyed. The device then goes before the system that made it.
    ~TDeviceSetup() { DestroyFrontRenderer(); }
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
};

// A texture whose draw does nothing: the tree walk and composition are measured, not rasterisation.
class TNullTexture : public TTexture
{
public:
    int32_t GetWidth() const override { return 32; }
    int32_t GetHeight() const override { return 32; }
    void Draw(const TDrawParams& params) override { benchmark::DoNotOptimize(params.alpha); }
};
} // namespace

static void BM_ConvertSurface2048(benchmark::State& state)
{
    const int32_t n = 2048;
    const GfxFormat format = GfxFormat(state.range(0));
    uint32_t r, g, b, a;
    // FormatMasks returns bits per pixel, so A8R8G8B8 gives 4 bytes and A4R4G4B4 gives 2. The
    // surface's size and pitch follow from this, while both pixel arrays stay 32-bit.
    const uint32_t bytes = FormatMasks(format, &r, &g, &b, &a) / 8;
    std::vector<uint32_t> pixels(size_t(n) * n, 0x80A0B0C0), back(size_t(n) * n);
    std::vector<uint8_t> surface(size_t(n) * n * bytes);
    GfxLockedRect locked;
    locked.pBits = surface.data();
    locked.Pitch = int32_t(n * bytes);
    GfxSurfaceDesc desc;
    desc.Format = format;
    desc.Width = desc.Height = uint32_t(n);
    for (auto _ : state)
    {
        WriteSurfacePixels(locked, desc, n, n, true, pixels.data());
        ExtractSurface(desc, n, n, true, back.data(), n, locked);
        benchmark::DoNotOptimize(back[12345]);
    }
    // Each pixel counts twice, once written and once read back: 8,388,608 items an iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n * 2);
}
BENCHMARK(BM_ConvertSurface2048)->Arg(GFXFMT_A8R8G8B8)->Arg(GFXFMT_A4R4G4B4)->Unit(benchmark::kMillisecond);

static void BM_AtlasOf100Frames(benchmark::State& state)
{
    TDeviceSetup setup;
    std::vector<TTexturePtr> frames;
    for (int i = 0; i < 100; ++i)
        frames.push_back(CreateTexture(64, 64, true, 0));
    for (auto _ : state)
    {
        // The atlas is local to the iteration, so releasing it is timed along with filling and
        // loading it.
        std::shared_ptr<TTextureAtlas> atlas = CreateTextureAtlas("");
        for (int i = 0; i < 100; ++i)
            atlas->AddTexture(TSharedString::Printf("frame%d", i), frames[size_t(i)]);
        atlas->Load();
        benchmark::DoNotOptimize(atlas->GetProxies().size());
    }
}
BENCHMARK(BM_AtlasOf100Frames)->Unit(benchmark::kMillisecond);

static void BM_DrawSpriteTree5000(benchmark::State& state)
{
    TTexturePtr texture = std::make_shared<TNullTexture>();
    TSpritePtr root = TSprite::Create(0);
    for (int i = 0; i < 50; ++i)
    {
        TSpritePtr layer = TSprite::Create(i - 25, texture);
        for (int j = 0; j < 99; ++j)
        {
            // The first argument cycles from -3 to 3, so the children are not added in its order;
            // SortChildren then runs once per layer, outside the timing.
            TSpritePtr sprite = TSprite::Create(j % 7 - 3, texture);
            sprite->GetDrawParams() = TDrawParams(TVec2(float(j * 8), float(i * 12)));
            layer->AddChild(sprite, true);
        }
        layer->SortChildren();
        root->AddChild(layer);
    }
    for (auto _ : state)
        root->Draw(TDrawParams(), -1);
    // 50 layers with 99 children each make 5000 textured sprites; the root has no texture and is
    // not counted.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_DrawSpriteTree5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
