// The colour swatch of the crafting palette: a window filled with one colour.
#pragma once

#include "core/base/color.h"
#include "core/window/window.h"

// Window type "ColorWindow".
class TColorWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TColorWindow* Cast(TS50::TWindow* window) { return TS50::WindowCast<TColorWindow>(window); }

    TColorWindow() : m_color(0.0f, 0.0f, 0.0f, 0.0f) {}

    const char* GetClassName() const override { return "TColorWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    // Fills the whole client rectangle with the colour.
    void Draw() override;

    void SetColor(const TS50::TColor& color) { m_color = color; }
    const TS50::TColor& GetColor() const { return m_color; }

private:
    TS50::TColor m_color;
};
