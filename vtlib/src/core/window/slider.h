// A slider: a value from 0 to 1 on a rail with a thumb.
#pragma once

#include "core/render/texture.h"
#include "core/window/window.h"

#include <cstdint>

namespace TS50
{
class TImage;

// A value from 0 to 1 on a rail of three texture parts with a thumb that can be dragged; the parent
// hears of every change at once.
class TSlider : public TWindow
{
public:
    TSlider();
    ~TSlider() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // The factory registered as "Slider".
    static TWindow* Create();
    static TClassId ClassId();

    float GetValue() const { return m_value; }
    void SetValue(float value, bool quiet);
    void PositionThumb();
    void UpdateSize();
    void SetRailTextures(const TTexturePtr& start, const TTexturePtr& middle, const TTexturePtr& end);
    void SetThumbTextures(const TTexturePtr& normal, const TTexturePtr& rollover);
    void SetHorizontal(bool on) { m_horizontal = on ? 1 : 0; }
    bool IsHorizontal() const { return m_horizontal != 0; }
    bool IsDragging() const { return m_drag != 0; }
    TImage* GetThumb() const { return m_thumb; }

private:
    void ShowThumbTexture(bool rollover);
    TRect ThumbRect() const;
    void Notify(int type);

    int32_t m_drag = 0;
    uint8_t m_initialised = 0;
    TImage* m_thumb;
    TTexturePtr m_thumbNormal;
    TTexturePtr m_thumbRollover;
    TTexturePtr m_railStart;
    TTexturePtr m_railMiddle;
    TTexturePtr m_railEnd;
    float m_value = 0.0f;
    float m_scale = 1.0f;
    float m_railAlpha = 1.0f;
    int32_t m_yOffset = 0;
    int32_t m_thickness = 0;
    uint8_t m_horizontal = 0;
};
} // namespace TS50
