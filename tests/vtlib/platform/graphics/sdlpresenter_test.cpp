#include "platform/graphics/sdlpresenter.h"

#include "support/logcapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{

// SDL's dummy video driver offers no accelerated renderer, so its windows are presented through their
// surfaces, which live in memory and can be read back.
class GfxSdlPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << SDL_GetError();
        m_window = SDL_CreateWindow("gfx", 0, 0, 64, 48, 0);
        if (!m_window)
            GTEST_SKIP() << SDL_GetError();
    }
    void TearDown() override
    {
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // The window's pixel as 0xRRGGBB.
    uint32_t Shown(int x, int y)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, sizeof pixel);
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }

    SDL_Window* m_window = nullptr;
};

// A frame whose left half is one colour and right half another, with a pitch wider than the frame.
std::vector<uint32_t> TwoHalves(uint32_t width, uint32_t height, uint32_t pitch)
{
    std::vector<uint32_t> frame(size_t(pitch) * height, 0xFFFF00FFu);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            frame[size_t(y) * pitch + x] = x < width / 2 ? 0xFF336699u : 0xFFC08040u;
    return frame;
}

TEST_F(GfxSdlPresenterTest, AWindowWithoutAnAcceleratedRendererIsPresentedThroughItsSurfaceOnceLogged)
{
    testsupport::TLogCapture log;
    SdlPresenter presenter(m_window);
    EXPECT_EQ(presenter.GetPath(), SdlPresenter::TPath::Undecided);
    const std::vector<uint32_t> frame = TwoHalves(64, 48, 70);
    EXPECT_TRUE(presenter.Present(frame.data(), 64, 48, 70));
    EXPECT_EQ(presenter.GetPath(), SdlPresenter::TPath::WindowSurface);
    EXPECT_FALSE(presenter.WaitsForRefresh()) << "the frame loop holds the surface's presents to the refresh";
    EXPECT_EQ(Shown(0, 0), 0x336699u);
    EXPECT_EQ(Shown(31, 47), 0x336699u);
    EXPECT_EQ(Shown(32, 0), 0xC08040u);
    EXPECT_EQ(Shown(63, 47), 0xC08040u);
    EXPECT_TRUE(presenter.Present(frame.data(), 64, 48, 70));
    // Why depends on the machine: no graphics device at all, or none SDL's dummy driver can use.
    EXPECT_EQ(log.Count("Presenting through the window surface: "), 1) << log.Text();
    EXPECT_EQ(log.Count("Presenting"), 1);
    EXPECT_FALSE(presenter.Present(nullptr, 64, 48, 64));
    EXPECT_FALSE(SdlPresenter(nullptr).Present(frame.data(), 1, 1, 1));
}

// The frame is scaled evenly to the window, centred, with black bars where the shapes differ, whatever
// size the window takes between presents (a resize, a full-screen switch).
TEST_F(GfxSdlPresenterTest, TheSurfaceShowsTheFrameScaledEvenlyWithBlackBarsAfterEveryResize)
{
    SdlPresenter presenter(m_window);
    const std::vector<uint32_t> frame = TwoHalves(32, 24, 32);
    struct TCase
    {
        int windowW, windowH;
        // The picture's rectangle in the window.
        int x, y, w, h;
    } cases[] = {
        {64, 48, 0, 0, 64, 48},    // twice the frame
        {80, 48, 8, 0, 64, 48},    // wider: bars left and right
        {64, 60, 0, 6, 64, 48},    // taller: bars above and below
        {32, 24, 0, 0, 32, 24},    // the frame's own size: a copy
        {100, 100, 0, 12, 100, 75} // an uneven scale
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.windowW << "x" << c.windowH);
        SDL_SetWindowSize(m_window, c.windowW, c.windowH);
        ASSERT_TRUE(presenter.Present(frame.data(), 32, 24, 32));
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        ASSERT_EQ(surface->w, c.windowW);
        ASSERT_EQ(surface->h, c.windowH);
        EXPECT_EQ(Shown(c.x, c.y), 0x336699u);
        EXPECT_EQ(Shown(c.x + c.w - 1, c.y + c.h - 1), 0xC08040u);
        EXPECT_EQ(Shown(c.x + c.w / 2 - 2, c.y + c.h / 2), 0x336699u);
        EXPECT_EQ(Shown(c.x + c.w / 2 + 2, c.y + c.h / 2), 0xC08040u);
        if (c.x > 0)
        {
            EXPECT_EQ(Shown(c.x - 1, c.y), 0u);
            EXPECT_EQ(Shown(c.x + c.w, c.y + c.h - 1), 0u);
        }
        if (c.y > 0)
        {
            EXPECT_EQ(Shown(c.x, c.y - 1), 0u);
            EXPECT_EQ(Shown(c.x + c.w - 1, c.y + c.h), 0u);
        }
    }
}

TEST(GfxSdlPresenter, SoftwareRenderersAreToldApartFromGraphicsDevices)
{
    const uint32_t accelerated = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    const struct
    {
        const char* name;
        uint32_t flags;
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"opengl", accelerated, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"opengles2", accelerated, "softpipe", true},
        {"opengl", accelerated, "Mesa X11 swrast", true},
        {"opengl", accelerated, "Software Rasterizer", true},
        {"software", SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE, "", true},
        {"opengl", SDL_RENDERER_TARGETTEXTURE, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        {"opengl", accelerated, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"opengl", accelerated, "NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"opengles2", accelerated, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlPresenter::IsSoftwareRenderer(c.name, c.flags, c.glRenderer), c.software)
            << c.name << ", " << c.glRenderer;
}

} // namespace
} // namespace TS50
