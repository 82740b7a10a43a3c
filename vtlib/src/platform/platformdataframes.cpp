// The platform object's frame callbacks: moving and rendering one frame.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

void TPlatformData::OnFrameMove(double, float elapsedSeconds)
{
    DispatchEvents();
    if (callbacks_.update)
        callbacks_.update(elapsedSeconds);
    ++frameCount_;
    if (frameLimit_ > 0 && frameCount_ == frameLimit_)
        windows_->PostQuitMessage(0);
    if (soundStep_)
        soundStep_();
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
        windows_->GetClientSize(&w, &h);
        GfxViewport whole;
        whole.Width = uint32_t(w > 0 ? w : backBufferWidth_);
        whole.Height = uint32_t(h > 0 ? h : backBufferHeight_);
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
    if (callbacks_.draw)
        callbacks_.draw();
    // The device cursor is drawn over each presented frame; it follows the mouse as a hardware cursor
    // would.
    if (IGfxDevice* gfx = GfxDeviceOf(device))
    {
        int x = 0, y = 0;
        windows_->GetCursorPos(&x, &y);
        gfx->SetCursorPosition(x, y, 0);
    }
}
} // namespace TS50
