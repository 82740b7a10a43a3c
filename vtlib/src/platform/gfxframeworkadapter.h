// The frame loop's device seam over the graphics device layer.
#pragma once

#include "core/render/gfxdevice.h"
#include "core/render/rendererimpl.h"
#include "platform/window/graphicsdevice.h"

#include <memory>

namespace TS50
{
// The frame loop's device seam over the graphics device layer: the framework creates, tests, resets and
// presents the device through it, while the renderer's back end draws on the same device.
class TGfxFrameworkDevice : public IGraphicsDevice
{
public:
    TGfxFrameworkDevice(std::shared_ptr<IGfxDevice> device, const GfxPresentParameters& params,
                        std::shared_ptr<IGfxPresenter> presenter = nullptr);

    TDeviceResult TestCooperativeLevel() override;
    TDeviceResult Reset(const TDeviceSettings& settings) override;
    TDeviceResult Present() override;
    TBackBufferDesc GetBackBufferDesc() const override;
    bool PresentWaitsForRefresh() const override;

    const std::shared_ptr<IGfxDevice>& GetGfxDevice() const { return m_device; }

private:
    std::shared_ptr<IGfxDevice> m_device;
    GfxPresentParameters m_params;
    std::shared_ptr<IGfxPresenter> m_presenter;
};

// The device factory over a graphics system. Frames are shown in the native window when there is one (an
// SDL window), else kept in memory by a headless presenter.
class TGfxFrameworkDriver : public IGraphicsDriver
{
public:
    explicit TGfxFrameworkDriver(std::shared_ptr<IGfxSystem> system);

    TDeviceCaps GetDeviceCaps(uint32_t adapter) const override;
    TDeviceFormat GetAdapterFormat(uint32_t adapter) const override;
    std::vector<TDeviceFormat> GetBackBufferFormats(uint32_t adapter) const override;
    std::unique_ptr<IGraphicsDevice> CreateDevice(const TDeviceSettings& settings, void* nativeWindow,
                                                  TDeviceResult* result) override;

    // The device of the newest framework device still alive, or null.
    IGfxDevice* GetCurrentDevice() const;
    const std::shared_ptr<IGfxSystem>& GetSystem() const { return m_system; }
    // The presenter of the newest device (a headless one when there is no window).
    const std::shared_ptr<IGfxPresenter>& GetPresenter() const { return m_presenter; }
    // What the renderer's back end asks for: this driver's current device and system.
    TRendererImplHost MakeRendererHost() const;

private:
    std::shared_ptr<IGfxSystem> m_system;
    std::weak_ptr<IGfxDevice> m_current;
    std::shared_ptr<IGfxPresenter> m_presenter;
};
} // namespace TS50
