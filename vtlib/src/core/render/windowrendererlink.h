// The window system's drawing seam, served by the renderer front end.
#pragma once

#include "core/window/windowrenderer.h"

namespace TS50
{
class TRenderer;

// The window system's drawing seam, served by the renderer front end.
class TRendererWindowLink : public TWindowRenderer
{
public:
    explicit TRendererWindowLink(TRenderer* renderer) : m_renderer(renderer) {}

    TRect GetClipRect() override;
    void PushClipRect(const TRect& clip) override;
    void PopClipRect() override;
    TRect GetViewport() override;
    void PushViewport(const TRect& viewport) override;
    void PopViewport() override;
    bool BeginDraw() override;
    void EndDraw() override;
    void ClearDepth(float depth) override;
    void FillRect(const TRect& rect, const TColor& color) override;

private:
    TRenderer* m_renderer;
};
} // namespace TS50
