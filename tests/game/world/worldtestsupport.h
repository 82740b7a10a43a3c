// The world's test fixture: an engine on the headless platform whose assets folder holds test pictures and
// level files written before it starts.
#pragma once

#include "../shell/shelltestsupport.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"
#include "world/shadowsprite.h"
#include "world/tileengine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace worldtest
{
class TWorldTest : public shelltest::TShellTest
{
protected:
    // Shadow textures are cached by image name for the whole process; each test draws its own pictures
    // under the same names, so none may see an earlier test's.
    void SetUp() override
    {
        TShadowSprite::Cache().clear();
        shelltest::TShellTest::SetUp();
    }
    void TearDown() override
    {
        TShadowSprite::Cache().clear();
        shelltest::TShellTest::TearDown();
    }
    // A PNG under assets, each pixel 0xAARRGGBB from the function.
    void WritePicture(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        const std::filesystem::path path = std::filesystem::path(m_root) / "assets" / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(
            TS50::GfxWritePng(path.string(), pixels.data(), uint32_t(w), uint32_t(h), uint32_t(w), true));
    }
    void WriteSolid(const std::string& name, int w, int h, uint32_t colour)
    {
        WritePicture(name, w, h, [colour](int, int) { return colour; });
    }
    // Opaque inside the rectangle (right and bottom exclusive), clear elsewhere.
    void WriteBox(const std::string& name, int w, int h, const TS50::TRect& box,
                  uint32_t colour = 0xFF336699u)
    {
        WritePicture(name, w, h,
                     [box, colour](int x, int y) { return box.Contains(TS50::TPoint(x, y)) ? colour : 0u; });
    }
    // The tile engine drawn under the view into a w x h render target first filled with the colour; the
    // target's pixels, empty when there is no target.
    std::vector<uint32_t> DrawTiles(TTileEngine& tiles, const TS50::TDrawParams& view, int w = 800,
                                    int h = 600, const TS50::TColor& fill = TS50::TColor(0, 0, 0, 1))
    {
        TS50::TTexturePtr target = TS50::CreateTexture(w, h, true, 1);
        EXPECT_TRUE(target);
        if (!target)
            return {};
        TS50::FillRenderTarget(target, fill);
        EXPECT_TRUE(m_renderer->BeginRenderTarget(target));
        const bool began = m_renderer->Begin2d();
        tiles.Draw(view);
        if (began)
            m_renderer->End2d();
        m_renderer->EndRenderTarget();
        return ReadPixels(target);
    }
    // The pixels of a texture (read through a lock), row by row; empty when it cannot be locked.
    static std::vector<uint32_t> ReadPixels(const TS50::TTexturePtr& texture)
    {
        std::vector<uint32_t> out;
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (!texture || !texture->Lock(&pixels, &pitch, 1))
            return out;
        const int w = texture->GetWidth(), h = texture->GetHeight();
        out.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[size_t(y) * size_t(w) + size_t(x)] = pixels[size_t(y) * size_t(pitch) + size_t(x)];
        texture->Unlock();
        return out;
    }
};
} // namespace worldtest
