// The drawing services the window system needs from the renderer, and its null renderer.
#pragma once

#include "core/base/color.h"
#include "core/base/rect.h"

namespace TS50
{
// The few drawing services the window system needs from the renderer: the clip and viewport stacks,
// the frame brackets, the depth clear and a filled rectangle. The renderer front end implements it;
// until one is installed a null renderer keeps a clip and a viewport stack and draws nothing.
class TWindowRenderer
{
public:
    virtual ~TWindowRenderer() = default;

    virtual TRect GetClipRect() = 0;
    virtual void PushClipRect(const TRect& clip) = 0;
    virtual void PopClipRect() = 0;
    virtual TRect GetViewport() = 0;
    virtual void PushViewport(const TRect& viewport) = 0;
    virtual void PopViewport() = 0;
    virtual bool BeginDraw() = 0;
    virtual void EndDraw() = 0;
    virtual void ClearDepth(float depth) = 0;
    virtual void FillRect(const TRect& rect, const TColor& color) = 0;
};

// Keeps the stacks so that windows see the clip and viewport they pushed; the bottom of both is the
// screen rectangle given to SetScreenRect (800 x 600 until then).
class TNullWindowRenderer : public TWindowRenderer
{
public:
    TNullWindowRenderer();

    void SetScreenRect(const TRect& screen);

    TRect GetClipRect() override;
    void PushClipRect(const TRect& clip) override;
    void PopClipRect() override;
    TRect GetViewport() override;
    void PushViewport(const TRect& viewport) override;
    void PopViewport() override;
    bool BeginDraw() override { return true; }
    void EndDraw() override {}
    void ClearDepth(float) override {}
    void FillRect(const TRect&, const TColor&) override {}

private:
    TRect m_screen;
    int m_clipDepth = 0;
    int m_viewportDepth = 0;
    TRect m_clips[64];
    TRect m_viewports[64];
};

// The renderer windows draw through: the installed one, else a process-wide null renderer.
TWindowRenderer* GetWindowRenderer();
// Installs a renderer (not owned); null goes back to the null renderer.
void SetWindowRenderer(TWindowRenderer* renderer);
} // namespace TS50
