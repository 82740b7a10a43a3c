// The renderer's window hooks: the statistics overlay's text and the root window's size for captures.
#include "core/window/rendererhooks.h"

#include "core/files/fileindex.h"
#include "core/render/devicetexture.h"
#include "core/render/renderer.h"
#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"
#include "core/window/screen.h"
#include "core/window/windowmanager.h"
#include "vtlib/core/render/rendertestsupport.h"
#include "vtlib/core/text/squarefont.h"

#include <gtest/gtest.h>

#include <vector>

namespace TS50
{
namespace
{
using rendertest::TRenderFixture;

TEST(RendererHooksTest, StatisticsOverlayDrawsItsTextInRed)
{
    const std::vector<uint8_t> font =
        texttest::MakeSquareFont(U" .0123456789:<>=/'abcdefghijklmnopqrstuvwxyzBFMPSTVX");
    RegisterMemoryFile("fonts/default.mvec", font.data(), static_cast<uint32_t>(font.size()));
    TFontCache::Get().Clear();
    TRenderFixture f(320, 240);
    InstallRendererWindowHooks(f.renderer.get());
    std::vector<uint32_t> colours;
    TVtMiniVecDraw::Get().SetSpanObserver([&](int, int, int, TColor32 c, int) { colours.push_back(c.argb); });
    ASSERT_TRUE(f.renderer->BeginDraw());
    f.renderer->EndDraw();
    EXPECT_TRUE(colours.empty()); // no overlay, no text

    EXPECT_TRUE(f.renderer->ToggleStatsOverlay());
    for (int frame = 0; frame < 2; ++frame) // the layout made at the first frame serves the next
    {
        colours.clear();
        ASSERT_TRUE(f.renderer->BeginDraw());
        f.renderer->EndDraw();
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.front() & 0x00FFFFFFu, 0xFF0000u);
    }
    TVtMiniVecDraw::Get().SetSpanObserver(nullptr);
    f.renderer->ToggleStatsOverlay();
    TFontCache::Get().Clear();
    RegisterMemoryFile("fonts/default.mvec", nullptr, 0);
    DestroyFrontRenderer(); // the layout's screen placement asked for the process's renderer
}

TEST(RendererHooksTest, CaptureTexturesMatchTheRootWindowNotTheScreen)
{
    TRenderFixture f(64, 48);
    InstallRendererWindowHooks(f.renderer.get());
    // Before there is a root window the screen's size counts.
    f.renderer->SetCaptureTexture(TDeviceTexture::Create(64, 48, false));
    EXPECT_TRUE(f.renderer->GetCaptureTexture());
    f.renderer->SetCaptureTexture(nullptr);

    TWindowManager manager;
    auto* screen = new TScreen();
    manager.PushRootWindow(screen);
    screen->SetSize(40, 30);
    f.renderer->SetCaptureTexture(TDeviceTexture::Create(64, 48, false));
    EXPECT_FALSE(f.renderer->GetCaptureTexture());
    f.renderer->SetCaptureTexture(TDeviceTexture::Create(40, 30, false));
    EXPECT_TRUE(f.renderer->GetCaptureTexture());
    f.renderer->SetCaptureTexture(nullptr);
}
} // namespace
} // namespace TS50
