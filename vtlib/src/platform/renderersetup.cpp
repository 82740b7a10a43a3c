// Binds the process's renderer to the platform object and installs it for the windows.
#include "platform/renderersetup.h"

#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/render/windowrendererlink.h"
#include "core/text/renderercalibrationtarget.h"
#include "core/window/rendererhooks.h"
#include "core/window/windowrenderer.h"
#include "platform/platformdata.h"

#include <memory>

namespace TS50
{
namespace
{
// Creation gives the front renderer a host from the platform object, then wraps it in a link the
// windows draw through; this pointer owns that link until DestroyRenderer runs.
std::unique_ptr<TRendererWindowLink> g_windowLink;
} // namespace

TRenderer* CreateRenderer(TPlatformData* platform)
{
    TRenderer* renderer = GetFrontRenderer();
    // Without a platform object no host is set, but the rest is still installed.
    if (platform)
        renderer->GetImpl()->SetHost(platform->MakeRendererHost());
    g_windowLink = std::make_unique<TRendererWindowLink>(renderer);
    SetWindowRenderer(g_windowLink.get());
    InstallRendererCalibrationTarget();
    InstallRendererWindowHooks(renderer);
    return renderer;
}

void DestroyRenderer()
{
    if (g_windowLink)
    {
        // The windows were given a raw pointer to the link, so it is withdrawn before the link is
        // freed.
        SetWindowRenderer(nullptr);
        g_windowLink.reset();
    }
    DestroyFrontRenderer();
}
} // namespace TS50
