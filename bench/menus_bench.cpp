// The menus' widgets on the software device at 800 x 600: a frame of the credits with 300 lines in both
// columns, and one mouse move through a pile of 10 overlapping pixel-tested buttons (each pixel test
// draws into the sprites' small hit-test target).
#include "core/files/fileindex.h"
#include "core/render/devicetexture.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/image.h"
#include "core/window/windowstyle.h"
#include "platform/graphics/headlesspresenter.h"
#include "shell/credits.h"
#include "shell/overlappingbutton.h"
#include "vtlib/core/render/rendererondevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// The process's renderer on a software device of its own, for as long as the benchmark runs.
struct TSoftwareScreen
{
    TSoftwareScreen()
    {
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device);
        renderer = GetFrontRenderer();
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, 800, 600);
    }
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};

void BM_CreditsFrame300Lines(benchmark::State& state)
{
    TSoftwareScreen screen;
    static std::string text;
    text.clear();
    for (int i = 0; i < 300; ++i)
        text += (i % 25 == 0) ? "[Gardens and groves]\n"
                              : "Head gardener " + std::to_string(i) + "|Molly Reed of the glen\n";
    RegisterMemoryFile("bench/credits.txt", text.data(), uint32_t(text.size()));
    TScript script;
    script.DoLuaString("gBenchStyle = { w = 520, h = 340, file = 'bench/credits.txt', font = '__DEFAULT', "
                       "fontsize = 20, columnwidth = 230, columngap = 20, time = 24000, intropause = 0, "
                       "headercolor = { 1, 0.7, 0.2, 1 } }");
    lua_State* L = script.GetState();
    lua_getglobal(L, "gBenchStyle");
    TLuaTable table(L);
    TWindowStyle style(&table);
    TCredits credits;
    credits.SetSize(520, 340);
    credits.Init(style);
    if (credits.GetLoopHeight() <= 0)
        state.SkipWithError("the credits did not lay out");
    for (auto _ : state)
    {
        if (screen.renderer->BeginDraw())
        {
            credits.Draw();
            screen.renderer->EndDraw();
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreditsFrame300Lines)->Unit(benchmark::kMillisecond);

// Ten buttons stacked 4 pixels apart; each picture is clear on its left 40 columns, so at the point only the
// lowest button is opaque and the move is refused by each one above it in turn, as the window manager
// passes it down the siblings.
void BM_MouseMoveOver10OverlappingButtons(benchmark::State& state)
{
    TSoftwareScreen screen;
    std::shared_ptr<TDeviceTexture> picture = TDeviceTexture::Create(80, 40, false);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (picture && picture->Lock(&pixels, &pitch, 2))
    {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                pixels[y * pitch + x] = x < 40 ? 0x00FFFFFFu : 0xFF3070B0u;
        picture->Unlock();
    }
    TWindow parent;
    parent.SetSize(800, 600);
    std::vector<TOverlappingButton*> buttons;
    for (int i = 0; i < 10; ++i)
    {
        auto* button = new TOverlappingButton();
        button->SetPixelHitTest(true);
        button->SetPosition(100 + 4 * i, 100);
        button->SetSize(80, 40);
        auto* image = new TImage(true);
        image->SetTexture(picture, 1.0f);
        button->AddChild(image, false);
        parent.AddChild(button, false);
        buttons.push_back(button);
    }
    // The point (141, 110) lies on the opaque part of the lowest button only (its column 41).
    const TPoint screenPoint(141, 110);
    int taken = -1;
    for (auto _ : state)
    {
        taken = -1;
        for (int i = 9; i >= 0; --i)
        {
            TOverlappingButton* button = buttons[size_t(i)];
            if (button->OnMouseMove(button->ScreenToClient(screenPoint)))
            {
                taken = i;
                break;
            }
        }
        benchmark::DoNotOptimize(taken);
    }
    if (taken != 0)
        state.SkipWithError("the move did not reach the lowest button");
    parent.DeleteChildren();
}
BENCHMARK(BM_MouseMoveOver10OverlappingButtons)->Unit(benchmark::kMicrosecond);
} // namespace
