// The window system's drawing seam, served by the renderer front end.
#include "core/render/windowrendererlink.h"

#include "core/render/renderer.h"

namespace TS50
{
// Each method here forwards straight to the renderer and keeps no state of its own, so pushes and
// pops must balance just as they would on the renderer itself. The pointer is not checked, so the
// renderer must outlive its use through this link.
TRect TRendererWindowLink::GetClipRect()
{
    return m_renderer->GetClipRect();
}

void TRendererWindowLink::PushClipRect(const TRect& clip)
{
    m_renderer->PushClipRect(clip);
}

void TRendererWindowLink::PopClipRect()
{
    m_renderer->PopClipRect();
}

TRect TRendererWindowLink::GetViewport()
{
    return m_renderer->GetViewport();
}

void TRendererWindowLink::PushViewport(const TRect& viewport)
{
    m_renderer->PushViewport(viewport);
}

void TRendererWindowLink::PopViewport()
{
    m_renderer->PopViewport();
}

// The renderer's answer is handed back unchanged for the caller to act on.
bool TRendererWindowLink::BeginDraw()
{
    return m_renderer->BeginDraw();
}

void TRendererWindowLink::EndDraw()
{
    m_renderer->EndDraw();
}

void TRendererWindowLink::ClearDepth(float depth)
{
    m_renderer->ClearDepth(depth);
}

void TRendererWindowLink::FillRect(const TRect& rect, const TColor& color)
{
    m_renderer->FillRect(rect, color, nullptr);
}
} // namespace TS50
