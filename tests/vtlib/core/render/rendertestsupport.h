/*
 * Gives renderer tests a working renderer that draws into a software back buffer they can read.
 * The fixture builds the device, wraps it in a counting device, hands it to the renderer through
 * host callbacks, then runs the device changes and screen setup. Tests draw through the renderer
 * and check the result with Pixel. Clearing and reading use the inner device, so they bypass the
 * counting wrapper.
 */
#pragma once

#include "core/base/log.h"
#include "core/render/devicetexture.h"
#include "core/render/drawcache.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "platform/graphics/headlesspresenter.h"
#include "support/logcapture.h"

#include "countingdevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TS50
{
namespace rendertest
{
using TLogCapture = testsupport::TLogCapture;

// A renderer over the software device at 64 x 48 (or the given size), ready for frames.
class TRenderFixture
{
public:
    explicit TRenderFixture(int width = 64, int height = 48,
                            const GfxSystemOptions& options = GfxSystemOptions())
        : width(width), height(height)
    {
        system = CreateSoftwareGfxSystem(options);
        presenter = std::make_shared<HeadlessPresenter>();
        GfxPresentParameters params;
        params.BackBufferWidth = uint32_t(width);
        params.BackBufferHeight = uint32_t(height);
        std::shared_ptr<IGfxDevice> inner;
        EXPECT_TRUE(GfxSucceeded(system->CreateDevice(params, presenter, &inner)));
        device = std::make_shared<TCountingDevice>(inner);
        renderer.reset(new TRenderer);
        TRendererImplHost host;
        // Both callbacks capture this and read the flags at each call, so a test can take the
        // device away mid-run by clearing deviceOn. The fixture must therefore stay at one
        // address.
        host.device = [this]() { return deviceOn ? device.get() : nullptr; };
        host.hasGraphicsSystem = [this]() { return systemOn; };
        impl()->SetHost(host);
        renderer->SetClock([this]() { return now; });
        impl()->SetTargetSize(width, height);
        impl()->OnDeviceChange(2);
        impl()->OnDeviceChange(1);
        impl()->OnDeviceChange(0);
        SetScreen();
    }
    // The renderer goes first, while the device and the flags its callbacks read are still alive.
    ~TRenderFixture() { renderer.reset(); }

    void SetScreen()
    {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", TSharedString(std::to_string(width).c_str()));
        renderer->SetOption("height", TSharedString(std::to_string(height).c_str()));
        // Pushed only onto an empty stack, so calling SetScreen again does not pile up clip
        // rectangles.
        if (renderer->GetState()->clipStack.empty())
            renderer->PushClipRect(TRect(0, 0, width, height));
        renderer->SetViewport(TRect(0, 0, width, height));
    }
    TRendererImpl* impl() const { return renderer->GetImpl(); }

    // Clears the back buffer to a colour (through the device, as the platform does each frame).
    void ClearTarget(uint32_t argb)
    {
        device->Inner()->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, argb, 1.0f, 0);
    }
    // 0xAARRGGBB of the back buffer.
    uint32_t Pixel(int x, int y) const
    {
        // The back buffer is copied into a system memory surface of the same size and format, and
        // that copy is locked for reading. A failure at any checked step returns 0xDEADBEEF.
        std::shared_ptr<IGfxSurface> bb, copy;
        device->Inner()->GetBackBuffer(0, 0, &bb);
        if (!bb)
            return 0xDEADBEEF;
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        device->Inner()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM,
                                                     &copy);
        GfxLockedRect locked;
        if (!copy || GfxFailed(device->Inner()->GetRenderTargetData(bb, copy)) ||
            GfxFailed(copy->LockRect(&locked, nullptr, GFXLOCK_READONLY)))
            return 0xDEADBEEF;
        // Pitch counts bytes and may exceed width * 4. With a pitch of 256, pixel (2, 1) is at
        // byte 256 + 8 = 264.
        uint32_t value = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                            y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return value;
    }

    int width, height;
    uint32_t now = 0;
    bool deviceOn = true;
    bool systemOn = true;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<HeadlessPresenter> presenter;
    std::shared_ptr<TCountingDevice> device;
    std::unique_ptr<TRenderer> renderer;
};

// A quad of kind 2 from (x0, y0) to (x1, y1) with texture coordinates 0..1.
inline void MakeQuad(TColoredVertex* v, float x0, float y0, float x1, float y1, uint32_t color)
{
    // Corners run around the outline: top left, top right, bottom right, bottom left. MakeQuadList
    // depends on this order.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0},
                vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        v[i] = TColoredVertex{xs[i], ys[i], 0.1f, color, us[i], vs[i]};
}
// The same quad as a triangle list of 6 vertices.
inline void MakeQuadList(TColoredVertex* v, float x0, float y0, float x1, float y1, uint32_t color)
{
    TColoredVertex q[4];
    MakeQuad(q, x0, y0, x1, y1, color);
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the same winding.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        v[i] = q[order[i]];
}
} // namespace rendertest
} // namespace TS50
