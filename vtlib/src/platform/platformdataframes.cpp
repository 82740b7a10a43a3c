// The platform object's frame callbacks: moving and rendering one frame.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

void TPlatformData::OnFrameMove(double, float elapsedSeconds)
{
    // Another start of the game asked for this one's window (a few times a second is soon enough).
    const uint32_t now = GetElapsedMilliseconds();
    if (now - m_lastRaiseCheckMs >= 100u)
    {
        m_lastRaiseCheckMs = now;
        if (m_instanceLock.TakeRaiseRequest())
        {
            LogMessage("Another start of the game asked for this window to come to the front");
            m_windows->RaiseWindow();
        }
    }
    DispatchEvents();
    if (m_callbacks.update)
        m_callbacks.update(elapsedSeconds);
    ++m_frameCount;
    if (m_frameLimit > 0 && m_frameCount == m_frameLimit)
        m_windows->PostQuitMessage(0);
    if (m_soundStep)
        m_soundStep();
    else if (TSoundManager* sound = GetSoundManager())
        sound->Update();
}

void TPlatformData::OnFrameRender(IGraphicsDevice* device, double, float)
{
    if (IGfxDevice* gfx = GfxDeviceOf(device))
    {
        GfxViewport saved;
        const bool haveSaved = GfxSucceeded(gfx->GetViewport(&saved));
        int w = 0, h = 0;
        m_windows->GetClientSize(&w, &h);
        GfxViewport whole;
        whole.Width = uint32_t(w > 0 ? w : m_backBufferWidth);
        whole.Height = uint32_t(h > 0 ? h : m_backBufferHeight);
        gfx->SetViewport(whole);
        const GfxResult r = gfx->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        if (GfxFailed(r))
        {
            if (TRendererImpl* impl = BackEnd())
                impl->LogDxError(r, __LINE__);
        }
        if (haveSaved)
            gfx->SetViewport(saved);
    }
    if (m_callbacks.draw)
        m_callbacks.draw();
    // The device cursor is drawn over each presented frame; it follows the mouse as a hardware cursor
    // would.
    if (IGfxDevice* gfx = GfxDeviceOf(device))
    {
        int x = 0, y = 0;
        m_windows->GetCursorPos(&x, &y);
        gfx->SetCursorPosition(x, y, 0);
    }
}
} // namespace TS50
