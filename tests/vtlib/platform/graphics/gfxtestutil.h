#pragma once
// Helpers shared by the graphics device tests: a small headless device, the 2D projection the
// renderer uses, vertex kinds as structs, pixel read-back, and pixel tests run at several thread counts.

#include "core/render/gfxdevice.h"
#include "platform/graphics/headlesspresenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
namespace gfxtest
{

struct MeshVertex // 0x112
{
    float x, y, z, nx, ny, nz, u, v;
};
struct ColorVertex // 0x142
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ScreenVertex // 0x144
{
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

inline GfxMatrix OrthoOffCenter(float l, float r, float b, float t, float zn, float zf)
{
    GfxMatrix m{};
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

// Pixel coordinates relative to the viewport, half-pixel shifted, as the renderer's 2D mode sets it.
inline GfxMatrix Projection2d(uint32_t w, uint32_t h)
{
    return OrthoOffCenter(0.5f, w + 0.5f, h + 0.5f, 0.5f, 0, 1);
}

class GfxFixture : public ::testing::Test
{
protected:
    void MakeDevice(uint32_t w, uint32_t h, bool depth = false, GfxFormat depthFormat = GFXFMT_D16,
                    const GfxSystemOptions& options = GfxSystemOptions())
    {
        GfxSystemOptions o = options;
        if (o.rasterThreads == 0)
            o.rasterThreads = rasterThreads;
        system = CreateSoftwareGfxSystem(o);
        presenter = std::make_shared<HeadlessPresenter>();
        GfxPresentParameters pp;
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        pp.EnableAutoDepthStencil = depth;
        pp.AutoDepthStencilFormat = depthFormat;
        ASSERT_EQ(system->CreateDevice(pp, presenter, &device), GFX_OK);
        width = w;
        height = h;
    }
    void SetUp() override { MakeDevice(32, 32); }

    // The surface a frame is drawn on: a render target of the back buffer's size that has alpha, made the
    // device's target (*texture keeps it), or the back buffer itself; null when it could not be had.
    std::shared_ptr<IGfxSurface> FrameTarget(bool withAlpha, std::shared_ptr<IGfxTexture>* texture)
    {
        std::shared_ptr<IGfxSurface> target;
        if (!withAlpha)
        {
            EXPECT_EQ(device->GetBackBuffer(0, 0, &target), GFX_OK);
            return target;
        }
        EXPECT_EQ(device->CreateTexture(width, height, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8,
                                        GFXPOOL_DEFAULT, texture),
                  GFX_OK);
        if (*texture)
            (*texture)->GetSurfaceLevel(0, &target);
        EXPECT_EQ(device->SetRenderTarget(0, target), GFX_OK);
        return target;
    }

    // The 2D setup of the renderer: no lighting, culling or clipping, identity world and view.
    void Begin2d()
    {
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_CLIPPING, 0);
        device->SetRenderState(GFXRS_ZENABLE, 0);
        device->SetTransform(GFXTS_PROJECTION, Projection2d(width, height));
        device->SetFVF(GFXFVF_COLORED);
    }

    void Quad2d(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0,
                float u1 = 1, float v1 = 1)
    {
        ColorVertex q[4] = {{x0, y0, 0, color, u0, v0},
                            {x1, y0, 0, color, u1, v0},
                            {x1, y1, 0, color, u1, v1},
                            {x0, y1, 0, color, u0, v1}};
        ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex)), GFX_OK);
    }

    std::shared_ptr<IGfxTexture> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels,
                                             GfxFormat fmt = GFXFMT_A8R8G8B8, uint32_t levels = 1,
                                             uint32_t usage = 0)
    {
        std::shared_ptr<IGfxTexture> t;
        EXPECT_EQ(device->CreateTexture(w, h, levels, usage, fmt, GFXPOOL_MANAGED, &t), GFX_OK);
        if (!t)
            return t;
        GfxLockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX_OK);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, &texels[size_t(y) * w],
                        w * 4);
        EXPECT_EQ(t->UnlockRect(0), GFX_OK);
        return t;
    }

    // Copies a render target out through a system-memory surface, as the renderer's read-back does.
    std::vector<uint32_t> ReadTarget(const std::shared_ptr<IGfxSurface>& rt)
    {
        GfxSurfaceDesc d;
        rt->GetDesc(&d);
        std::shared_ptr<IGfxSurface> sys;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, GFXPOOL_SYSTEMMEM, &sys),
                  GFX_OK);
        EXPECT_EQ(device->GetRenderTargetData(rt, sys), GFX_OK);
        GfxLockedRect lr;
        EXPECT_EQ(sys->LockRect(&lr, nullptr, GFXLOCK_READONLY), GFX_OK);
        std::vector<uint32_t> out(size_t(d.Width) * d.Height);
        for (uint32_t y = 0; y < d.Height; ++y)
            std::memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch,
                        d.Width * 4);
        sys->UnlockRect();
        NoteFrame(out);
        return out;
    }
    std::vector<uint32_t> ReadBackBuffer()
    {
        std::shared_ptr<IGfxSurface> bb;
        EXPECT_EQ(device->GetBackBuffer(0, 0, &bb), GFX_OK);
        return ReadTarget(bb);
    }
    uint32_t At(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) const
    {
        return px[size_t(y) * width + x];
    }

    // The body of a pixel test (GFX_PIXEL_TEST): run on one thread, then on several, where every frame
    // read back must equal the one-thread frame byte for byte.
    virtual void PixelBody() {}
    void RunAtEveryThreadCount()
    {
        std::vector<std::vector<uint32_t>> reference;
        for (uint32_t threads : {1u, 3u, 8u})
        {
            SCOPED_TRACE("on " + std::to_string(threads) + " threads");
            if (threads != 1)
            {
                device.reset();
                presenter.reset();
                system.reset();
            }
            rasterThreads = threads;
            frames.clear();
            if (threads != 1)
                SetUp();
            PixelBody();
            if (HasFatalFailure())
                return;
            if (threads == 1)
            {
                reference = frames;
                continue;
            }
            ASSERT_EQ(frames.size(), reference.size());
            for (size_t f = 0; f < frames.size(); ++f)
            {
                ASSERT_EQ(frames[f].size(), reference[f].size()) << "frame " << f;
                size_t differing = 0, first = 0;
                for (size_t i = 0; i < frames[f].size(); ++i)
                    if (frames[f][i] != reference[f][i] && differing++ == 0)
                        first = i;
                EXPECT_EQ(differing, 0u) << "frame " << f << ", first at pixel " << first;
            }
        }
    }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<HeadlessPresenter> presenter;
    std::shared_ptr<IGfxDevice> device;
    uint32_t width = 0, height = 0;
    uint32_t rasterThreads = 1; // for the devices MakeDevice makes, unless its options say

private:
    void NoteFrame(const std::vector<uint32_t>& px) { frames.push_back(px); }
    std::vector<std::vector<uint32_t>> frames;
};

// A test whose frames must not depend on the number of rasteriser threads: its body runs at one thread
// and at several, with every frame it reads back compared byte for byte. Written as TEST_F.
#define GFX_PIXEL_TEST(fixture, name)                                                                        \
    class fixture##_##name##_Pixels : public fixture                                                         \
    {                                                                                                        \
    protected:                                                                                               \
        void PixelBody() override;                                                                           \
    };                                                                                                       \
    GTEST_TEST_(fixture, name, fixture##_##name##_Pixels, ::testing::internal::GetTypeId<fixture>())         \
    {                                                                                                        \
        RunAtEveryThreadCount();                                                                             \
    }                                                                                                        \
    void fixture##_##name##_Pixels::PixelBody()

} // namespace gfxtest
} // namespace TS50
