// The drawing services the window system needs from the renderer, and its null renderer.
#include "core/window/windowrenderer.h"

namespace TS50
{
namespace
{
TWindowRenderer* g_renderer = nullptr;

template <int N> void Push(TRect (&stack)[N], int& depth, const TRect& r)
{
    // A deeper stack than this is a caller that forgot to pop; keep the top current.
    if (depth < N)
        stack[depth++] = r;
    else
        stack[N - 1] = r;
}
} // namespace

TNullWindowRenderer::TNullWindowRenderer() : m_screen(0, 0, 800, 600) {}

void TNullWindowRenderer::SetScreenRect(const TRect& screen)
{
    m_screen = screen;
}

TRect TNullWindowRenderer::GetClipRect()
{
    return m_clipDepth ? m_clips[m_clipDepth - 1] : m_screen;
}

void TNullWindowRenderer::PushClipRect(const TRect& clip)
{
    Push(m_clips, m_clipDepth, clip);
}

void TNullWindowRenderer::PopClipRect()
{
    if (m_clipDepth)
        --m_clipDepth;
}

TRect TNullWindowRenderer::GetViewport()
{
    return m_viewportDepth ? m_viewports[m_viewportDepth - 1] : m_screen;
}

void TNullWindowRenderer::PushViewport(const TRect& viewport)
{
    Push(m_viewports, m_viewportDepth, viewport);
}

void TNullWindowRenderer::PopViewport()
{
    if (m_viewportDepth)
        --m_viewportDepth;
}

TWindowRenderer* GetWindowRenderer()
{
    static TNullWindowRenderer nullRenderer;
    return g_renderer ? g_renderer : &nullRenderer;
}

void SetWindowRenderer(TWindowRenderer* renderer)
{
    g_renderer = renderer;
}
} // namespace TS50
