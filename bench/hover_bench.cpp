// Hover texts: a frame of the rollover with 20 pinned bubbles, a mouse move through the watcher with a world
// claim, and building the mask of a full-screen mouse-blocking bitmap.
#include "common/cursormanager.h"
#include "common/rollover.h"
#include "common/textbubble.h"
#include "core/asset/assetmanager.h"
#include "core/render/texture.h"
#include "shell/mousewatcher.h"
#include "shell/world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// A texture of a size with pixels to lock; its draws go nowhere, so the bubbles' own work is measured.
class TPlainTexture : public TTexture
{
public:
    TPlainTexture(int w, int h) : m_w(w), m_h(h), m_pixels(size_t(w) * size_t(h), 0xFF000000u) {}
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t) override
    {
        *pixels = m_pixels.data();
        *pitch = m_w;
        return true;
    }
    void Draw(const TDrawParams&) override {}

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

// The bubble pieces cached under the rollover's names for as long as the benchmark runs.
struct TBubbleArt
{
    TBubbleArt() : manager(std::make_unique<TAssetManager>())
    {
        for (const char* style : {"yes", "no", "wide_yes"})
            for (const char* piece : {"top", "middle", "bottom"})
            {
                auto texture = std::make_shared<TPlainTexture>(140, 10);
                manager->CacheAsset(
                    TSharedString(("ui/rollover_" + std::string(style) + "_" + piece).c_str()), texture);
                textures.push_back(texture);
            }
    }
    ~TBubbleArt() { TTextBubble::ReleaseSharedTextures(); }
    std::unique_ptr<TAssetManager> manager;
    std::vector<TTexturePtr> textures;
};

class TBenchClickable : public IClickable
{
public:
    TBenchClickable(float x, bool changing) : m_x(x), m_changing(changing) {}
    int HitTest(const TPoint&) override { return 4; }
    int GetCursorMode(bool) override { return 4; }
    void GetRollover(TRolloverInfo& info) override
    {
        info.screenSpace = true;
        info.anchor = TVec2(m_x, 300);
        info.keepOnScreen = true;
        // A changing text is laid out and rasterised again on every update.
        info.text = m_changing ? TSharedString(("Pumpkin " + std::to_string(++m_count)).c_str())
                               : TSharedString("Pumpkin");
    }
    void OnClick(const TPoint&) override {}
    void GetScreenRect(TRect& rect) override { rect = TRect(); }

private:
    float m_x;
    bool m_changing;
    int m_count = 0;
};

// One frame: the update and the draw of the current bubble plus 20 pinned ones.
void BM_RolloverFrame21(benchmark::State& state)
{
    TBubbleArt art;
    const bool changing = state.range(0) != 0;
    TRollover rollover(nullptr);
    std::vector<std::unique_ptr<TBenchClickable>> owners;
    for (int i = 0; i < 21; ++i)
        owners.push_back(std::make_unique<TBenchClickable>(float(30 + i * 35), changing));
    for (int i = 1; i < 21; ++i)
        rollover.AddPinned(owners[size_t(i)].get());
    rollover.Show(owners[0].get());
    for (auto _ : state)
    {
        rollover.Show(owners[0].get());
        rollover.Update(16);
        rollover.Draw();
    }
    for (auto& owner : owners)
    {
        rollover.Hide(owner.get());
        rollover.RemovePinnedFor(owner.get());
    }
    state.SetLabel(changing ? "text changes every frame" : "same text");
}
BENCHMARK(BM_RolloverFrame21)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One mouse move: the watcher releases both claims, then the object under the mouse claims them again.
void BM_MouseMoveWithWorldClaim(benchmark::State& state)
{
    TBubbleArt art;
    TWorld::Create("bench", "");
    TMouseWatcher watcher;
    TBenchClickable pumpkin(400, false);
    TRollover* rollover = TWorld::Get()->GetRollover();
    for (auto _ : state)
    {
        watcher.OnMouseMove(TPoint(400, 300));
        rollover->Show(&pumpkin);
        TCursorManager::Get()->SetMode(pumpkin.GetCursorMode(true));
    }
    rollover->Hide(&pumpkin);
    TCursorManager::Destroy();
    TWorld::Destroy();
}
BENCHMARK(BM_MouseMoveWithWorldClaim);

// The mask of an 800 x 600 blocking bitmap.
void BM_BlockingMask800x600(benchmark::State& state)
{
    auto picture = std::make_shared<TPlainTexture>(800, 600);
    TMouseBlockBitmap block;
    block.SetTexture(picture, 1.0f);
    for (auto _ : state)
    {
        block.BuildMask();
        benchmark::DoNotOptimize(block.HasMask());
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_BlockingMask800x600)->Unit(benchmark::kMicrosecond);
} // namespace
