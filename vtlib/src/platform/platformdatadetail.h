// The small lookups every part of the platform object's implementation shares.
#pragma once

#include "core/app/engineapp.h"
#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/base/engineversion.h"
#include "core/base/log.h"
#include "core/base/mutex.h"
#include "core/files/stringtable.h"
#include "core/files/textconv.h"
#include "core/gamestate/gamestate.h"
#include "core/online/htmlhost.h"
#include "core/online/nativewindows.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/sound/soundmanager.h"
#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "platform/dxtexturedata.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/host/hostchannel.h"
#include "platform/platformmain.h"
#include "platform/soundmanagerdata.h"

#include <filesystem>

namespace TS50
{
class TPlatformData;

namespace PlatformDataDetail
{
inline uint32_t g_lastPixelShaderVersion = 0;
inline constexpr char kDefaultGameName[] = "Tessera Application";

inline TPlatformData* Self(void* context)
{
    return static_cast<TPlatformData*>(context);
}

// The device's pixel and vertex shader versions as major * 256 + minor.
inline uint32_t ShaderVersion(uint32_t word)
{
    return word & 0xFFFF;
}

// The renderer is the process's one front end and its back end; both may be absent (before the platform
// main creates the renderer, after the application object deleted it, and in tests).
inline TRendererImpl* BackEnd()
{
    return TRendererImpl::Get();
}

inline TRenderer* FrontEnd()
{
    TRendererImpl* impl = TRendererImpl::Get();
    return impl ? impl->GetFrontEnd() : nullptr;
}

// The graphics system behind the framework's driver; null on the "gfxnull" path.
inline IGfxSystem* GraphicsSystemOf(const TFramework* framework)
{
    const auto* driver =
        framework ? dynamic_cast<const TGfxFrameworkDriver*>(framework->GetDriver()) : nullptr;
    return driver ? driver->GetSystem().get() : nullptr;
}

inline IGfxDevice* GfxDeviceOf(IGraphicsDevice* device)
{
    if (auto* adapter = dynamic_cast<TGfxFrameworkDevice*>(device))
        return adapter->GetGfxDevice().get();
    TRendererImpl* impl = BackEnd();
    return impl ? impl->GetDevice() : nullptr;
}
} // namespace PlatformDataDetail
} // namespace TS50
