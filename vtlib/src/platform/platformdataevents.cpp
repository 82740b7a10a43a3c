// The platform object's event queue: posting, delivering and dispatching events, and the pauses.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

void TPlatformData::PostEvent(int32_t type, int32_t code, int32_t modifiers, int32_t x, int32_t y,
                              bool queued)
{
    TPlatformEvent e;
    e.type = type;
    e.code = code;
    e.modifiers = modifiers;
    e.x = x;
    e.y = y;
    if (x == kCurrentMousePosition && y == kCurrentMousePosition)
    {
        if (TRendererImpl* r = BackEnd())
        {
            const TPoint p = r->GetMousePosition();
            e.x = p.x;
            e.y = p.y;
        }
    }
    if (queued)
    {
        events_.push_back(e);
        return;
    }
    DeliverEvent(e);
}

void TPlatformData::DeliverEvent(TPlatformEvent e)
{
    bool answer = false;
    if (TEngineApp::Get() && windowManager_ && callbacks_.event)
        answer = callbacks_.event(&e);
    if (!answer)
        windows_->PostQuitMessage(0);
}

void TPlatformData::PostKeyEvent(uint32_t vk, bool down, int32_t modifiers, bool queued)
{
    PostEvent(down ? kEventKeyDown : kEventKeyUp, TranslateKey(vk), modifiers, kCurrentMousePosition,
              kCurrentMousePosition, queued);
}

void TPlatformData::DispatchEvents()
{
    while (!events_.empty())
    {
        TPlatformEvent e = events_.front();
        if (TEngineApp::Get() && windowManager_ && callbacks_.event)
            callbacks_.event(&e);
        events_.pop_front();
    }
}

void TPlatformData::SetActive(bool active)
{
    if (!TEngineApp::Get() || active == active_)
        return;
    PostEvent(kEventActivate, active ? 1 : 0, 0, kCurrentMousePosition, kCurrentMousePosition, true);
    active_ = active;
    UpdateSoundPause();
}

void TPlatformData::SetLostPause(bool paused)
{
    if (paused == lostPause_)
        return;
    lostPause_ = paused;
    UpdateSoundPause();
}

void TPlatformData::UpdateSoundPause()
{
    TSoundManager* sound = GetSoundManager();
    if (!sound)
        return;
    sound->SetPaused(!(active_ && !lostPause_));
}
} // namespace TS50
