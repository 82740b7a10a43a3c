// TFBUI_Image: one shared download slot, the numbered picture files and the covering draw.
#include "core/online/fbuiimage.h"

#include "core/asset/assetmanager.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/webaddress.h"
#include "core/files/fileindex.h"
#include "core/online/simplehttp.h"
#include "core/render/renderer.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <algorithm>

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Downloads pictures one at a time into numbered files and draws each so that it covers its
// window. The slot pointer and the counter are shared by all image windows: Refresh prepares an
// idle download and starts the timer, and OnTimer claims the slot once it is free, polls it, then
// loads the picture, removes the file and advances the counter. The file name is built from the
// counter at both start and finish, so the counter must not change while the slot is held. The
// slot does not own its download, so it has to be cleared before that object is destroyed.
TSimpleHttp* g_activeDownload = nullptr;
int g_imageCounter = 0;
constexpr int kPollMs = 50;
} // namespace

TTexturePtr LoadDownloadedPicture(const TSharedString& file)
{
    // A file name used again must not find the last picture in the cache.
    const TSharedString name = file + "?noqueue";
    if (TAssetManager* assets = GetAssetManager())
        assets->RemoveAsset(name);
    // "noqueue" keeps the loader thread off it; measuring then reads the file here and now.
    TTexturePtr texture = GetTexture(name);
    // A texture with no width or height is given up as null, so callers need only one test.
    if (texture && (texture->GetWidth() <= 0 || texture->GetHeight() <= 0))
        texture.reset();
    return texture;
}

bool TFBUI_ImageRefreshListener::Run()
{
    // Downloads the picture again instead of restoring it. The window pointer is a bare one, so
    // the listener must leave the application's list before the window is gone.
    m_window->Refresh();
    return true;
}

TWindow* TFBUI_Image::Create()
{
    return new TFBUI_Image;
}

TClassId TFBUI_Image::ClassId()
{
    return MakeClassId(&TFBUI_Image::Create);
}

bool TFBUI_Image::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

int TFBUI_Image::GetImageCounter()
{
    return g_imageCounter;
}

bool TFBUI_Image::IsDownloadActive() const
{
    return m_http && g_activeDownload == m_http.get();
}

TFBUI_Image::~TFBUI_Image()
{
    // m_listenerApp tells who holds the listener. Null means it was never registered and is still
    // the window's own; if it is the current application, the listener leaves the list before it
    // is deleted, or the list would keep a dangling pointer.
    if (m_refreshListener)
    {
        IApplication* app = GetApplication();
        if (!m_listenerApp)
            delete m_refreshListener;
        else if (app == m_listenerApp)
        {
            app->RemoveRefreshListener(m_refreshListener);
            delete m_refreshListener;
        }
        // Otherwise the application that held it is gone, and took the listener with it.
        m_refreshListener = nullptr;
    }
    DropDownload();
    m_texture.reset();
}

void TFBUI_Image::DropDownload()
{
    // A window still waiting its turn has an m_http too, so the slot is cleared only if it points
    // at this one. The comparison must come before the reset.
    if (m_http && g_activeDownload == m_http.get())
        g_activeDownload = nullptr;
    m_http.reset();
}

void TFBUI_Image::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_url = style.GetString("url", "");
    // A second initialisation keeps the first listener instead of registering another.
    if (!m_refreshListener)
    {
        m_refreshListener = new TFBUI_ImageRefreshListener(this);
        m_listenerApp = GetApplication();
        if (m_listenerApp)
            m_listenerApp->AddRefreshListener(m_refreshListener);
    }
    Refresh();
}

// Drops the old picture and any running download, which frees the slot if this window held it,
// then queues again through the timer.
void TFBUI_Image::Refresh()
{
    m_texture.reset();
    DropDownload();
    m_http = std::make_unique<TSimpleHttp>();
    SetTimer(kPollMs, kScheduleFromRunTime);
}

bool TFBUI_Image::OnTimer()
{
    if (!m_http)
        return true;
    if (g_activeDownload == m_http.get())
    {
        // 0 means still running and 1 means the file has arrived. Any other status drops the
        // download without a picture and leaves the counter alone, so the next download uses the
        // same number.
        const int status = m_http->GetStatus();
        if (status == 0)
            return true;
        DropDownload();
        if (status == 1)
        {
            // The same name the download was started with: at counter 3 it is facebookimage3.jpg,
            // and the next download gets 4.
            const TSharedString file = FormatString("user:facebookimage%d.jpg", g_imageCounter);
            m_texture = LoadDownloadedPicture(file);
            RemoveFile(file);
            ++g_imageCounter;
            if (TWindowManager* manager = GetWindowManager())
                manager->Invalidate();
        }
        return false;
    }
    // Another window is downloading; this one asks again at the next tick.
    if (g_activeDownload)
        return true;
    // Addresses come from styles and replies: only the web's own schemes are fetched.
    if (!IsWebAddress(m_url.CStr()))
    {
        DropDownload();
        return false;
    }
    g_activeDownload = m_http.get();
    m_http->Reset(m_url, false, FormatString("user:facebookimage%d.jpg", g_imageCounter));
    m_http->Start(0);
    return true;
}

void TFBUI_Image::Draw()
{
    const int w = GetWidth(), h = GetHeight();
    if (!m_texture || w == 0 || h == 0)
        return;
    const float tw = static_cast<float>(m_texture->GetWidth()),
                th = static_cast<float>(m_texture->GetHeight());
    if (tw <= 0.0f || th <= 0.0f)
        return;
    TRender2dScope scope(GetFrontRenderer());
    // The larger ratio covers the window and lets the rest overhang. A 50x50 picture in a 100x50
    // window has ratios 2 and 1, so it is drawn at 100x100 and 25 is lost above and below.
    const float scale = std::max(static_cast<float>(w) / tw, static_cast<float>(h) / th);
    m_texture->DrawAt(static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f, 1.0f, scale, 0.0f, 0);
}
} // namespace TSFacebook
