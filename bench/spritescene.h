#pragma once
// What the sprite-frame benchmarks share: the frame's sprite positions and texels, the same frame
// drawn by SDL's own software renderer, and medians of frame times.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace spritebench
{

constexpr uint32_t kW = 800, kH = 600;
constexpr int kSprites = 2000;

struct SpritePos
{
    float x, y;
};

// Whole-pixel positions, or (as the first figures were taken) a fraction of a pixel off them.
inline std::vector<SpritePos> SpritePositions(bool wholePixels = false)
{
    std::vector<SpritePos> p(kSprites);
    uint32_t s = 12345;
    auto next = [&s]
    {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / float(1 << 24);
    };
    for (auto& q : p)
    {
        q = {next() * (kW - 32) + 0.37f, next() * (kH - 32) + 0.61f};
        if (wholePixels)
            q = {std::floor(q.x), std::floor(q.y)};
    }
    return p;
}

inline std::vector<uint32_t> SpriteTexels(uint32_t size)
{
    std::vector<uint32_t> t(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy) * 2;
            uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            t[y * size + x] = a << 24 | (x * 8 & 0xFF) << 16 | (y * 8 & 0xFF) << 8 | 0x80;
        }
    return t;
}

// The full-screen layer's texels: half-transparent noise, one texel a pixel of the screen, so both
// renderers copy it as it is (stretching a small layer is other work, and SDL's slowest case).
inline std::vector<uint32_t> LayerTexels()
{
    std::vector<uint32_t> l(size_t(kW) * kH);
    for (uint32_t i = 0; i < l.size(); ++i)
        l[i] = 0x80000000u | (i * 2654435761u >> 8);
    return l;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double ProcessCpuMs() // all threads
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct SdlScene
{
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* sprite = nullptr;
    SDL_Texture* layer = nullptr;
    std::vector<SpritePos> pos;
    float size = 32;

    explicit SdlScene(bool wholePixels = false, float scale = 1)
        : pos(SpritePositions(wholePixels)), size(32 * scale)
    {
        target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        sprite = Make(32, 32, SpriteTexels(32));
        layer = Make(kW, kH, LayerTexels());
    }
    ~SdlScene()
    {
        SDL_DestroyTexture(sprite);
        SDL_DestroyTexture(layer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    SDL_Texture* Make(int w, int h, const std::vector<uint32_t>& texels)
    {
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(t, nullptr, texels.data(), w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    }
    void Frame()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, layer, nullptr, nullptr);
        for (const SpritePos& p : pos)
        {
            SDL_FRect r{p.x, p.y, size, size};
            SDL_RenderCopyF(renderer, sprite, nullptr, &r);
        }
        SDL_RenderCopy(renderer, layer, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

} // namespace spritebench
