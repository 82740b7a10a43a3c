// Text benchmarks: laying out and rasterising a paragraph, drawing it warm, 500 labels a frame, and a frame
// of outlined labels drawn through the software device on one raster thread.
#include "core/text/textlayout.h"

#include "core/render/gfxdevice.h"
#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"
#include "platform/graphics/headlesspresenter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace TS50;

TSharedString Paragraph()
{
    static const std::string words[] = {
        "meadow",  "lantern", "quiet", "<b>bright</b>", "river", "<font color='aa3300'>autumn</font>", "glen",
        "thistle", "and",     "a"};
    std::string text;
    for (int i = 0; text.size() < 2000; ++i)
        text += words[i % 10] + " ";
    return TSharedString(text.substr(0, 2000).c_str());
}

// Lays a 2,000-character paragraph out in a 400-pixel box.
void BM_LayoutParagraph(benchmark::State& state)
{
    const TSharedString text = Paragraph();
    TTextLayout layout(text, 400, 2000, 0, "__DEFAULT", 16, TColor(0, 0, 0, 1));
    for (auto _ : state)
    {
        layout.Layout();
        benchmark::DoNotOptimize(layout.GetLineCount());
    }
}
BENCHMARK(BM_LayoutParagraph)->Unit(benchmark::kMicrosecond);

// Lays out and rasterises the paragraph from a cold span cache each time.
void BM_LayoutAndRasteriseParagraph(benchmark::State& state)
{
    const TSharedString text = Paragraph();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto draw = std::make_unique<TVtMiniVecDraw>(false);
        state.ResumeTiming();
        TTextLayout layout(text, 400, 2000, 0, "__DEFAULT", 16, TColor(0, 0, 0, 1));
        // The layout draws through the process batcher; rasterise through a fresh one the same way.
        TVectorFont* font = TFontCache::Get().GetFont("__DEFAULT");
        for (const auto& line : layout.GetLines())
            for (const TTextRun& run : line->runs)
            {
                draw->SetScale(run.scale, run.scale);
                for (int c = run.firstChar; c >= 0 && c <= run.lastChar; ++c)
                {
                    const int g = font->FindGlyph(static_cast<uint32_t>(text.CharAt(c)));
                    draw->DrawShape(font->GetShape(g), c * 37, 0);
                }
            }
        draw->Flush();
        benchmark::DoNotOptimize(draw->GetCacheEntryCount());
    }
}
BENCHMARK(BM_LayoutAndRasteriseParagraph)->Unit(benchmark::kMillisecond);

// Draws a laid-out paragraph with a warm cache.
void BM_DrawParagraphWarm(benchmark::State& state)
{
    TTextLayout layout(Paragraph(), 400, 2000, 0, "__DEFAULT", 16, TColor(0, 0, 0, 1));
    layout.Draw(0, 0, 2000, 1.0f, 1.0f);
    for (auto _ : state)
        layout.Draw(0, 0, 2000, 1.0f, 1.0f);
}
BENCHMARK(BM_DrawParagraphWarm)->Unit(benchmark::kMicrosecond);

// 500 short labels a frame, each at a whole-pixel position, with a warm span cache.
void BM_FiveHundredLabelsWarm(benchmark::State& state)
{
    std::vector<std::unique_ptr<TTextLayout>> labels;
    for (int i = 0; i < 500; ++i)
        labels.push_back(std::make_unique<TTextLayout>(TSharedString::Printf("Label %d", i % 50), 120, 20, 0,
                                                       "__DEFAULT", 14, TColor(0, 0, 0, 1)));
    const auto frame = [&]
    {
        for (int i = 0; i < 500; ++i)
            labels[i]->Draw(static_cast<float>((i % 10) * 80), static_cast<float>((i / 10) * 12), 20, 1.0f,
                            1.0f);
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["cache_entries"] = TVtMiniVecDraw::Get().GetCacheEntryCount();
}
BENCHMARK(BM_FiveHundredLabelsWarm)->Unit(benchmark::kMicrosecond);

// A frame of 12 outlined labels that do not change (about the lines of the village's labels), through the
// software device at 800 x 600 on one raster thread: the labels' own work and the device's drawing of their
// spans. Range 0: 0 sends the spans as a line list, 1 as level spans (as the renderer does).
void BM_LabelsFrameThroughDevice(benchmark::State& state)
{
    GfxSystemOptions options;
    options.rasterThreads = 1;
    std::shared_ptr<IGfxSystem> system = CreateSoftwareGfxSystem(options);
    GfxPresentParameters params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    std::shared_ptr<IGfxDevice> device;
    if (system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device) != GFX_OK)
    {
        state.SkipWithError("no software device");
        return;
    }
    device->SetRenderState(GFXRS_LIGHTING, 0);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->SetRenderState(GFXRS_CLIPPING, 0);
    device->SetRenderState(GFXRS_ZENABLE, 0);
    device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    device->SetFVF(GFXFVF_TRANSFORMED);
    uint64_t lines = 0;
    const bool spans = state.range(0) != 0;
    TVtMiniVecDraw& draw = TVtMiniVecDraw::Get();
    const TVtMiniVecDraw::TBatchSink renderers = draw.GetBatchSink();
    draw.SetBatchSink(
        [&](const TTransformedVertex* vertices, int count)
        {
            if (spans)
                device->DrawLevelSpans(uint32_t(count / 2), vertices, sizeof(TTransformedVertex));
            else
                device->DrawPrimitiveUP(GFXPT_LINELIST, uint32_t(count / 2), vertices,
                                        sizeof(TTransformedVertex));
            lines += uint64_t(count / 2);
        });
    std::vector<std::unique_ptr<TTextLayout>> labels;
    for (int i = 0; i < 12; ++i)
        labels.push_back(std::make_unique<TTextLayout>(
            TSharedString::Printf("<outline size='1' color='000000'>Fern %d: <b>%d</b></outline>", i, i * 7),
            200, 20, 0, "__DEFAULT", 13, TColor(1, 0.95f, 0.7f, 1)));
    const auto frame = [&]
    {
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF305020u, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < 12; ++i)
            labels[i]->Draw(float((i % 4) * 200) + 0.25f, float((i / 4) * 20) + 0.5f, 20, 1.0f, 1.0f);
        device->EndScene();
        device->Present();
    };
    frame();
    lines = 0;
    for (auto _ : state)
        frame();
    draw.SetBatchSink(renderers);
    state.counters["lines a frame"] = double(lines) / double(state.iterations());
}
BENCHMARK(BM_LabelsFrameThroughDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
