// The stock window that shows marked-up text.
#pragma once

#include "core/base/color.h"
#include "core/window/window.h"

#include <memory>

namespace TS50
{
class TTextLayout;

// The stock window that shows (marked-up) text; scripts create it as "Text". Links in the text press
// the button of the same name in the window's modal window.
class TText : public TWindow
{
public:
    TText();
    ~TText() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;
    void SetScale(float fraction, float ignored) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    virtual void SetText(const TSharedString& text);
    virtual TSharedString GetText() const;

    // The factory registered as "Text".
    static TWindow* Create();
    static TClassId ClassId();

    void CreateLayout(int width, int height, int flags, const TSharedString& face, int size,
                      const TColor& colour, const TSharedString& label);
    TRect GetTextExtent() const;
    int GetLineCount() const;
    void SetRotation(float degrees, int originX, int originY);
    void SetAlpha(float alpha) { m_alpha = alpha; }
    TTextLayout* GetLayout() const { return m_layout.get(); }

    // Resolves a style label: "#" shows the rest, a number shows itself, anything else is a string-table
    // key while label translation is on.
    static TSharedString TranslateLabel(const TSharedString& label, bool translate);

private:
    std::unique_ptr<TTextLayout> m_layout;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    float m_scrollBias = 0.5f;
    TSharedString m_pressedLink;
};
} // namespace TS50
