// A whole engine on the headless window layer and the software device: platform object, application object
// and renderer, as the platform main builds them, without a window or a frame loop.
#pragma once

#include "core/app/engineapp.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"

#include <memory>
#include <string>

namespace TS50
{
namespace testsupport
{
class THeadlessEngine
{
public:
    THeadlessEngine() = default;
    ~THeadlessEngine() { Stop(); }
    THeadlessEngine(const THeadlessEngine&) = delete;
    THeadlessEngine& operator=(const THeadlessEngine&) = delete;

    // Builds the engine; callbacks, when given, reach the platform object before the application exists.
    void Start(const std::string& commandLine = "", const GfxSystemOptions& options = GfxSystemOptions(),
               const TPlatformData::TCallbacks* callbacks = nullptr)
    {
        Stop();
        m_commandLine = commandLine;
        auto windowSystem = std::make_unique<THeadlessWindowSystem>();
        windows = windowSystem.get();
        auto driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem(options));
        gfx = driver.get();
        platform =
            new TPlatformData(m_commandLine.c_str(), 1, true, std::move(windowSystem), std::move(driver));
        if (callbacks)
            platform->SetCallbacks(*callbacks);
        app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
        renderer = CreateRenderer(platform);
    }
    // Deletes the application object, which takes the platform object and the renderer with it.
    void Stop()
    {
        delete app;
        app = nullptr;
        platform = nullptr;
        renderer = nullptr;
        windows = nullptr;
        gfx = nullptr;
    }

    THeadlessWindowSystem* windows = nullptr;
    TGfxFrameworkDriver* gfx = nullptr;
    TPlatformData* platform = nullptr;
    TEngineApp* app = nullptr;
    TRenderer* renderer = nullptr;

private:
    std::string m_commandLine;
};
} // namespace testsupport
} // namespace TS50
