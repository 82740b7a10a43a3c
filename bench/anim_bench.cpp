// A frame of 200 animated sprites: each steps its timeline by one 16 ms frame and draws its current frame
// (an atlas entry, placed by its registration point, with its own transform and alpha) through the
// renderer at 800 x 600. Once with the device's draw calls dropped (the animation and engine work), once
// rasterised by the software device.

#include "../tests/vtlib/core/render/countingdevice.h"
#include "core/anim/animatedsprite.h"
#include "core/render/devicetexture.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "platform/graphics/headlesspresenter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace TS50;

namespace
{
// Times one frame of many sprites that share a single animation and page texture. The scene's
// constructor wraps a software device in a counting device, hands it to the front renderer through
// a host callback, then paints the page and staggers the sprites along the timeline. A frame
// advances all sprites first and then draws them between the renderer's begin and end calls. The
// two benchmarks run the same frame and differ only in whether the counting device drops the
// draws. The front renderer is global, so the scene destroys it when it ends.
constexpr int kSprites = 200;
// Eight frames of 32 pixels exactly fill the 256-pixel page the scene creates; a higher count
// needs a wider page, or the last proxies would start past its right edge.
constexpr int kFrames = 8;

// Eight 32 x 32 frames side by side on one page, the way a private atlas holds them; half the frames
// carry a transform and an alpha.
class TBenchAnimation : public TAnimatedTexture
{
public:
    explicit TBenchAnimation(const TTexturePtr& page) : TAnimatedTexture("bench.xml")
    {
        TAnimSequence& s = GetMutableSequence();
        s.frames.resize(kFrames);
        for (int i = 0; i < kFrames; ++i)
        {
            TAnimFrame& f = s.frames[size_t(i)];
            f.x = i * 32;
            f.w = f.h = 32;
            // The registration point is centred across the frame and two pixels above its bottom
            // edge, so a sprite's position marks roughly where its feet stand.
            f.regx = 16;
            f.regy = 30;
            if (i % 2)
            {
                const float t[6] = {1.1f, 0.0f, 0.0f, 0.9f, 0.0f, 1.0f};
                std::copy(t, t + 6, f.transform);
                f.alpha = 0.8f;
            }
            // Textures are pushed in frame order, so index i here matches s.frames[i]; frame 3,
            // for example, views the page from x = 96 to 127.
            s.frameTextures.push_back(std::make_shared<TProxyTexture>(page, i * 32, 0, 32, 32));
        }
        s.timelines["main"] = MakeDefaultTimeline(kFrames);
        // The sequence is built in memory above, so the state is set by hand instead of by a load.
        SetLoadState(kLoaded);
    }
};

struct TBenchScene
{
    TBenchScene()
    {
        system = CreateSoftwareGfxSystem();
        GfxPresentParameters params;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        std::shared_ptr<IGfxDevice> inner;
        system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &inner);
        device = std::make_shared<rendertest::TCountingDevice>(inner);
        device->recordDraws = false;
        renderer = GetFrontRenderer();
        TRendererImplHost host;
        // The callback captures this and reads the device at each call, so the scene must stay at
        // one address and the device must outlive the renderer.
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

        page = TDeviceTexture::Create(256, 32, true);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (page->Lock(&pixels, &pitch, 2))
        {
            // Paints diagonal stripes: in row 0, x = 0 to 23 is opaque and x = 24 to 31 is fully
            // transparent, and each lower row shifts this one pixel left. The raster run therefore
            // meets both kinds of pixel. The row step is counted in pixels, as the pointer is to
            // 32-bit values.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 256; ++x)
                    pixels[y * pitch + x] =
                        uint32_t((x + y) % 32 < 24 ? 0xFF000000u | uint32_t(x << 8 | y * 8) : 0);
            page->Unlock();
        }
        animation = std::make_shared<TBenchAnimation>(page);
        for (int i = 0; i < kSprites; ++i)
        {
            TAnimatedSpritePtr sprite = TAnimatedSprite::Create(0, animation);
            sprite->Play("main");
            // Staggered, so the sprites show different frames of the one shared texture.
            sprite->Advance((i * 17) % (kFrames * 50));
            // The remainders scatter the sprites but keep their positions within x 20 to 779 and y
            // 40 to 579. Sprite 21 lands at (37, 73).
            sprite->GetDrawParams() =
                TDrawParams(TVec2(float(20 + (i * 37) % 760), float(40 + (i * 53) % 540)));
            sprites.push_back(sprite);
        }
    }
    ~TBenchScene()
    {
        // Sprites go before the animation and page they use, and the renderer goes while the
        // device its callback returns is still alive, since members are destroyed only after this
        // body.
        sprites.clear();
        animation.reset();
        page.reset();
        DestroyFrontRenderer();
    }

    void Frame()
    {
        for (const TAnimatedSpritePtr& sprite : sprites)
            sprite->Advance(16);
        renderer->BeginDraw();
        renderer->Begin2d();
        const TDrawParams root;
        for (const TAnimatedSpritePtr& sprite : sprites)
            sprite->Draw(root, -1);
        renderer->End2d();
        renderer->EndDraw();
    }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<rendertest::TCountingDevice> device;
    TRenderer* renderer = nullptr;
    std::shared_ptr<TDeviceTexture> page;
    std::shared_ptr<TBenchAnimation> animation;
    std::vector<TAnimatedSpritePtr> sprites;
};

void BM_AnimatedSpritesExcludingRaster(benchmark::State& state)
{
    TBenchScene scene;
    // Set after the scene is built, so only the frames themselves run with draws dropped.
    scene.device->dropDraws = true;
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_AnimatedSpritesExcludingRaster)->Unit(benchmark::kMicrosecond);

void BM_AnimatedSpritesIncludingRaster(benchmark::State& state)
{
    TBenchScene scene;
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_AnimatedSpritesIncludingRaster)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
