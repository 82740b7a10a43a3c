// The platform object's event queue: posting, delivering and dispatching events, and the pauses.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

// A queued event waits for DispatchEvents in the next frame move; any other is delivered before
// this call returns.
void TPlatformData::PostEvent(int32_t type, int32_t code, int32_t modifiers, int32_t x, int32_t y,
                              bool queued)
{
    TPlatformEvent e;
    e.type = type;
    e.code = code;
    e.modifiers = modifiers;
    e.x = x;
    e.y = y;
    // The marker is replaced only if both coordinates carry it, and at posting time, so a queued
    // event keeps the place where the mouse was then. Without a back end the marker itself is
    // passed on.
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
        m_events.push_back(e);
        return;
    }
    DeliverEvent(e);
}

// A false answer, or having nobody to ask, ends the program. DispatchEvents ignores the answer, so
// this holds only for events that are not queued.
void TPlatformData::DeliverEvent(TPlatformEvent e)
{
    bool answer = false;
    if (TEngineApp::Get() && m_windowManager && m_callbacks.event)
        answer = m_callbacks.event(&e);
    if (!answer)
        m_windows->PostQuitMessage(0);
}

void TPlatformData::PostKeyEvent(uint32_t vk, bool down, int32_t modifiers, bool queued)
{
    PostEvent(down ? kEventKeyDown : kEventKeyUp, TranslateKey(vk), modifiers, kCurrentMousePosition,
              kCurrentMousePosition, queued);
}

void TPlatformData::DispatchEvents()
{
    // Runs until the queue is empty, so events queued by a callback are handled in the same call.
    while (!m_events.empty())
    {
        TPlatformEvent e = m_events.front();
        if (TEngineApp::Get() && m_windowManager && m_callbacks.event)
            m_callbacks.event(&e);
        m_events.pop_front();
    }
}

void TPlatformData::SetActive(bool active)
{
    // Without an application m_active stays unchanged too, so the same change can still take
    // effect later.
    if (!TEngineApp::Get() || active == m_active)
        return;
    PostEvent(kEventActivate, active ? 1 : 0, 0, kCurrentMousePosition, kCurrentMousePosition, true);
    m_active = active;
    UpdateSoundPause();
}

void TPlatformData::SetLostPause(bool paused)
{
    if (paused == m_lostPause)
        return;
    m_lostPause = paused;
    UpdateSoundPause();
}

void TPlatformData::UpdateSoundPause()
{
    TSoundManager* sound = GetSoundManager();
    if (!sound)
        return;
    // Sound plays only while the game is active and no lost-device pause is set.
    sound->SetPaused(!(m_active && !m_lostPause));
}
} // namespace TS50
