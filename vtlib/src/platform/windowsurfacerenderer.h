#pragma once

#include "platform/nullrenderer.h"

namespace TS50
{
// The null renderer with a picture: clears and filled rectangles are painted straight into the SDL
// window's own surface, so a game without the graphics layer still shows something on a display. It
// stands in until the graphics layer lands.
class TWindowSurfaceRenderer : public TNullRenderer
{
public:
    TWindowSurfaceRenderer(IWindowSystem* windows, TOffsetFn offset);

    void Clear(uint32_t argb, float depth) override;
    void FillRect(int left, int top, int right, int bottom, uint32_t argb) override;
    void PresentFrame() override;

private:
    void Fill(int left, int top, int right, int bottom, uint32_t argb);

    IWindowSystem* windows_;
    TOffsetFn offset_;
};
} // namespace TS50
