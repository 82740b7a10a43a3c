#include "platform/graphics/sdlpresenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace TS50
{
namespace
{

// With SDL's dummy video driver the window has a software framebuffer, so presenting runs for real.
TEST(GfxSdlPresenter, PresentsFramesIntoAWindow)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("gfx", 0, 0, 64, 48, 0);
    if (!window)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    {
        SdlPresenter presenter(window);
        std::vector<uint32_t> frame(64 * 48, 0xFF336699);
        EXPECT_TRUE(presenter.Present(frame.data(), 64, 48, 64));
        EXPECT_TRUE(presenter.Present(frame.data(), 32, 24, 64)); // a new size rebuilds the texture
        EXPECT_FALSE(presenter.Present(nullptr, 64, 48, 64));
    }
    EXPECT_FALSE(SdlPresenter(nullptr).Present(nullptr, 1, 1, 1));
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace TS50
