// The fill gauge: a back image with a front image over it, cut to a fraction of its width and tinted from a
// gradient.
#pragma once

#include "core/base/color.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <vector>

// Window type "MeterWindow". Style keys: "back" and "front" (texture names), "percent" (the starting value,
// 1.0) and "colors" (the gradient: an array of {r, g, b, a}). The window takes the size of its back image,
// or of its front image without one.
class TMeterWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TMeterWindow() = default;
    ~TMeterWindow() override;

    const char* GetClassName() const override { return "TMeterWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;

    // A fraction from 0 to 1; the next draw shows it.
    void SetValue(float value) { m_value = value; }
    float GetValue() const { return m_value; }

    // The front image's tint at the current value: white without a gradient.
    TS50::TColor GetTint() const;
    // The front image's filled width in pixels at the current value (0 without a front image).
    int GetFillWidth() const;
    const std::vector<TS50::TColor>& GetColors() const { return m_colors; }

private:
    TS50::TTexturePtr m_back;
    TS50::TTexturePtr m_front;
    float m_value = 0.0f;
    std::vector<TS50::TColor> m_colors;
};

// The window as a meter when it is one, else null (also for null).
TMeterWindow* DynamicCastMeterWindow(TS50::TWindow* window);
