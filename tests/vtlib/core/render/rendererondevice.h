#pragma once

#include "core/base/rect.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"

#include <functional>
#include <string>
#include <utility>

namespace TS50
{
namespace rendertest
{
// Points the renderer's back end at a device and sets up a screen of the given size, in the order the
// platform does it when a device is created and reset.
inline void StartRendererOnDevice(TRenderer* renderer, std::function<IGfxDevice*()> device, int width,
                                  int height)
{
    TRendererImplHost host;
    host.device = std::move(device);
    host.hasGraphicsSystem = []() { return true; };
    TRendererImpl* impl = renderer->GetImpl();
    impl->SetHost(host);
    impl->SetTargetSize(width, height);
    impl->OnDeviceChange(2);
    impl->OnDeviceChange(1);
    impl->OnDeviceChange(0);
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", TSharedString(std::to_string(width).c_str()));
    renderer->SetOption("height", TSharedString(std::to_string(height).c_str()));
    if (renderer->GetState()->clipStack.empty())
        renderer->PushClipRect(TRect(0, 0, width, height));
    renderer->SetViewport(TRect(0, 0, width, height));
}
} // namespace rendertest
} // namespace TS50
