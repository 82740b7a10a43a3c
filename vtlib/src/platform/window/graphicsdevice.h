// The seam between the frame loop and whatever draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
// The seam between the frame loop and whatever draws: the loop creates, tests, resets and presents a
// device through these calls and knows nothing else of it. The graphics layer implements them and adds
// its own drawing interface on the same objects.

// Result codes in the style of the device interface the engine was written for: 0 or above is success.
using TDeviceResult = int32_t;
constexpr TDeviceResult kDeviceOk = 0;
constexpr TDeviceResult kDeviceFail = int32_t(0x80004005);
constexpr TDeviceResult kDeviceAbort = int32_t(0x80004004);
constexpr TDeviceResult kDeviceOutOfVideoMemory = int32_t(0x8876017C);
constexpr TDeviceResult kDeviceLost = int32_t(0x88760868);
constexpr TDeviceResult kDeviceNotReset = int32_t(0x88760869);
constexpr TDeviceResult kDeviceNoCompatible = int32_t(0x8876086A);

// Pixel formats by their usual numbers.
enum TDeviceFormat : uint32_t
{
    kFormatUnknown = 0,
    kFormatA8R8G8B8 = 21,
    kFormatX8R8G8B8 = 22,
    kFormatR5G6B5 = 23,
};

enum TSwapEffect : uint32_t
{
    kSwapDiscard = 1,
    kSwapFlip = 2,
    kSwapCopy = 3,
};

// Behaviour and presentation flags the engine asks for.
constexpr uint32_t kCreateMultithreaded = 0x00000004;
constexpr uint32_t kPresentFlagLockableBackBuffer = 0x00000001;

// Presentation intervals: the default waits for the display's refresh, as one does; immediate does not.
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

struct TDeviceSettings
{
    uint32_t adapter = 0;
    uint32_t behaviorFlags = 0;
    TDeviceFormat adapterFormat = kFormatUnknown;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    TDeviceFormat backBufferFormat = kFormatUnknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0; // 0 none, else the sample count
    TSwapEffect swapEffect = kSwapDiscard;
    bool windowed = true;
    uint32_t presentFlags = 0;
    uint32_t presentationInterval = 0;
};

struct TBackBufferDesc
{
    int width = 0;
    int height = 0;
    TDeviceFormat format = kFormatUnknown;
    uint32_t multiSampleType = 0;
};

// What the device can do, as far as the device checks of the engine ask.
struct TDeviceCaps
{
    uint32_t pixelShaderVersion = 0;  // 0xFFFF0000 | major << 8 | minor
    uint32_t vertexShaderVersion = 0; // 0xFFFE0000 | major << 8 | minor
    uint32_t caps2 = 0;
    uint32_t textureCaps = 0;
    uint32_t maxPrimitiveCount = 0;
};
constexpr uint32_t kCaps2DynamicTextures = 0x20000000;

class IGraphicsDevice
{
public:
    virtual ~IGraphicsDevice() = default;
    // kDeviceOk, kDeviceLost (not yet resettable) or kDeviceNotReset (ready for Reset).
    virtual TDeviceResult TestCooperativeLevel() = 0;
    virtual TDeviceResult Reset(const TDeviceSettings& settings) = 0;
    virtual TDeviceResult Present() = 0;
    virtual TBackBufferDesc GetBackBufferDesc() const = 0;
    // True when Present itself waits for the display's refresh, so the frame loop need not hold it back.
    virtual bool PresentWaitsForRefresh() const { return false; }
};

// The device factory (the "Direct3D object"); the frame loop has none when drawing is off ("gfxnull").
class IGraphicsDriver
{
public:
    virtual ~IGraphicsDriver() = default;
    virtual TDeviceCaps GetDeviceCaps(uint32_t adapter) const = 0;
    virtual TDeviceFormat GetAdapterFormat(uint32_t adapter) const = 0;
    // The back-buffer formats to offer the device checks, best first.
    virtual std::vector<TDeviceFormat> GetBackBufferFormats(uint32_t adapter) const = 0;
    // nativeWindow is the window layer's GetNativeWindow (null when headless). On failure *result says why;
    // kDeviceLost is a device that will come back.
    virtual std::unique_ptr<IGraphicsDevice> CreateDevice(const TDeviceSettings& settings, void* nativeWindow,
                                                          TDeviceResult* result) = 0;
};
} // namespace TS50
