// The screen: the modal window at the bottom of the stack, the root of everything.
#pragma once

#include "core/base/color.h"
#include "core/window/modalwindow.h"

namespace TS50
{
// The modal window at the bottom of the stack, the root of everything: "_screen_", opaque, filling the
// viewport with its background colour every frame.
class TScreen : public TModalWindow
{
public:
    TScreen();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    void Draw() override;
    TRect GetVisibleScreenRect() const override { return GetScreenRect(); }

    static TClassId ClassId();

    const TColor& GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(const TColor& color) { m_background = color; }

private:
    TColor m_background;
};
} // namespace TS50
