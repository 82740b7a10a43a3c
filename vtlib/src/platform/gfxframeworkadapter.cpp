// The frame loop's device seam over the graphics device layer.
#include "platform/gfxframeworkadapter.h"

#include "platform/graphics/headlesspresenter.h"
#include "platform/graphics/sdlpresenter.h"

namespace TS50
{
namespace
{
// Connects the frame loop's device interface to the graphics device layer by translating settings,
// results and descriptions. The driver creates a device together with its presenter and wraps both
// for the framework, which then tests, resets and presents through the wrapper. The driver keeps
// only a weak reference to the device, so the renderer sees it just as long as someone else holds
// it. Sizes of zero or less become 800 by 600, each side on its own.
GfxPresentParameters ToParams(const TDeviceSettings& settings)
{
    GfxPresentParameters params;
    params.BackBufferWidth = uint32_t(settings.backBufferWidth > 0 ? settings.backBufferWidth : 800);
    params.BackBufferHeight = uint32_t(settings.backBufferHeight > 0 ? settings.backBufferHeight : 600);
    params.BackBufferFormat = GFXFMT_X8R8G8B8;
    return params;
}
} // namespace

TGfxFrameworkDevice::TGfxFrameworkDevice(std::shared_ptr<IGfxDevice> device,
                                         const GfxPresentParameters& params,
                                         std::shared_ptr<IGfxPresenter> presenter)
    : m_device(std::move(device)), m_params(params), m_presenter(std::move(presenter))
{
}

TDeviceResult TGfxFrameworkDevice::TestCooperativeLevel()
{
    // Both layers speak the same result numbers.
    return m_device->TestCooperativeLevel();
}

// The parameters are stored only on success, so after a failed reset GetBackBufferDesc still gives
// the last size that worked.
TDeviceResult TGfxFrameworkDevice::Reset(const TDeviceSettings& settings)
{
    GfxPresentParameters params = ToParams(settings);
    TDeviceResult r = m_device->Reset(params);
    if (r >= 0)
        m_params = params;
    return r;
}

TDeviceResult TGfxFrameworkDevice::Present()
{
    return m_device->Present();
}

// Only an SDL presenter can wait for the refresh; with a headless presenter or none the cast gives
// null and the answer is false.
bool TGfxFrameworkDevice::PresentWaitsForRefresh() const
{
    const auto* window = dynamic_cast<const SdlPresenter*>(m_presenter.get());
    return window && window->WaitsForRefresh();
}

TBackBufferDesc TGfxFrameworkDevice::GetBackBufferDesc() const
{
    TBackBufferDesc desc;
    desc.width = int(m_params.BackBufferWidth);
    desc.height = int(m_params.BackBufferHeight);
    desc.format = kFormatX8R8G8B8;
    return desc;
}

TGfxFrameworkDriver::TGfxFrameworkDriver(std::shared_ptr<IGfxSystem> system) : m_system(std::move(system)) {}

// The adapter number is ignored. Texture capabilities and the primitive limit come from the
// current device; before there is one, a fixed limit is given.
TDeviceCaps TGfxFrameworkDriver::GetDeviceCaps(uint32_t) const
{
    TDeviceCaps caps;
    // The software device runs the toon programs natively: it answers as a device of shader models
    // 1.4 (pixel) and 1.1 (vertex).
    caps.pixelShaderVersion = 0xFFFF0104u;
    caps.vertexShaderVersion = 0xFFFE0101u;
    caps.caps2 = kCaps2DynamicTextures;
    if (IGfxDevice* device = GetCurrentDevice())
    {
        GfxCaps gfx;
        if (GfxSucceeded(device->GetDeviceCaps(&gfx)))
        {
            caps.textureCaps = gfx.TextureCaps;
            caps.maxPrimitiveCount = gfx.MaxPrimitiveCount;
        }
    }
    else
        caps.maxPrimitiveCount = 1048575;
    return caps;
}

TDeviceFormat TGfxFrameworkDriver::GetAdapterFormat(uint32_t) const
{
    return kFormatX8R8G8B8;
}

std::vector<TDeviceFormat> TGfxFrameworkDriver::GetBackBufferFormats(uint32_t) const
{
    return {kFormatX8R8G8B8};
}

// A non-null nativeWindow must be an SDL_Window, as the cast is not checked. The result pointer is
// optional and is filled on failure too.
std::unique_ptr<IGraphicsDevice> TGfxFrameworkDriver::CreateDevice(const TDeviceSettings& settings,
                                                                   void* nativeWindow, TDeviceResult* result)
{
    const GfxPresentParameters params = ToParams(settings);
    std::shared_ptr<IGfxPresenter> presenter;
    if (nativeWindow)
        presenter = std::make_shared<SdlPresenter>(static_cast<SDL_Window*>(nativeWindow));
    else
        presenter = std::make_shared<HeadlessPresenter>();
    std::shared_ptr<IGfxDevice> device;
    GfxResult r = m_system ? m_system->CreateDevice(params, presenter, &device) : GFXERR_NOTAVAILABLE;
    if (result)
        *result = r;
    if (GfxFailed(r) || !device)
        return nullptr;
    // Reached only on success, so a failed attempt leaves the previous device and presenter in
    // place.
    m_current = device;
    m_presenter = presenter;
    return std::unique_ptr<IGraphicsDevice>(new TGfxFrameworkDevice(device, params, presenter));
}

// The temporary reference ends on return, so the plain pointer is good only while another owner
// keeps the device. Fetch it again instead of storing it.
IGfxDevice* TGfxFrameworkDriver::GetCurrentDevice() const
{
    // The framework owns the device; once it lets the device go, nobody draws on it.
    std::shared_ptr<IGfxDevice> device = m_current.lock();
    return device.get();
}

TRendererImplHost TGfxFrameworkDriver::MakeRendererHost() const
{
    TRendererImplHost host;
    // Looks the device up at each call, so the renderer follows a recreated device. Both functions
    // capture this driver, which must therefore outlive the host.
    host.device = [this]() { return GetCurrentDevice(); };
    host.hasGraphicsSystem = [this]() { return m_system != nullptr; };
    return host;
}
} // namespace TS50
