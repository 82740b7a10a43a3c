/*
 * Draws one frame through the renderer into a small window and reads the window surface's pixels
 * back, to check that the offset callback shifts the rectangle and the rest stays black.
 */
#include "platform/windowsurfacerenderer.h"

#include "platform/window/sdlwindowsystem.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

using namespace TS50;

TEST(WindowSurfaceRendererTest, PaintsClearAndRectanglesAtTheLetterboxOffset)
{
    // The last argument 0 keeps a driver already set in the environment; SDL reads the variable
    // when its video starts, so it is set first.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    auto windows = TSdlWindowSystem::Create(&error);
    if (!windows)
        GTEST_SKIP() << error;
    ASSERT_TRUE(windows->CreateGameWindow("t", 100, 80, false));
    TWindowSurfaceRenderer renderer(windows.get(),
                                    [](int* x, int* y)
                                    {
                                        *x = 10;
                                        *y = 5;
                                    });
    renderer.Clear(0, 1.0f);
    renderer.FillRect(0, 0, 20, 20, 0xFFFF0000);
    renderer.PresentFrame();
    SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(windows->GetNativeWindow()));
    ASSERT_NE(surface, nullptr);
    const auto pixel = [&](int x, int y)
    {
        uint8_t r = 0, g = 0, b = 0;
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint32_t value = 0;
        // Copies just the format's pixel size, leaving the other bytes of value zero.
        std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    };
    EXPECT_EQ(pixel(5, 5), 0u);         // cleared to black
    EXPECT_EQ(pixel(10, 5), 0xFF0000u); // the rectangle's corner, moved by the offset
    // Shifted by (10, 5), the 20 x 20 rectangle spans x 10 to 29 and y 5 to 24.
    EXPECT_EQ(pixel(29, 24), 0xFF0000u);
    EXPECT_EQ(pixel(30, 25), 0u);
}
