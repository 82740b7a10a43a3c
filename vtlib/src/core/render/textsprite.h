// Laid-out text in the sprite tree.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TTextLayout;

// Laid-out text in the sprite tree: it follows the composed transform, alpha and drawing order of the
// tree. The sprite's own texture, when it has one, is drawn behind the text; children with a negative
// layer go behind both. Only the texture and the children count in the sprite's rectangle, not the text.
class TTextSprite : public TSprite
{
public:
    // Bits of the alignment inside the box.
    enum EAlign
    {
        kAlignCentre = 1,
        kAlignRight = 2,
        kAlignCentreVertically = 4,
        kAlignBottom = 8,
    };

    static void ClassId();
    // Alignment 0 and an empty font name keep the defaults (left, top; the default font).
    static std::shared_ptr<TTextSprite> Create(int32_t boxWidth, int32_t boxHeight, int32_t alignment,
                                               const TSharedString& fontName, int32_t textSize,
                                               const TColor& colour, int32_t layer);

    TTextSprite(int32_t boxWidth, int32_t boxHeight, int32_t layer);
    ~TTextSprite() override;

    TSharedString GetClassName() const override { return "TTextSprite"; }
    bool IsKindOf(TClassId id) const override { return id == &TTextSprite::ClassId || TSprite::IsKindOf(id); }
    void Draw(const TDrawParams& parentParams, int32_t depth) override;
    TRect GetRect(const TDrawParams& parentParams, int32_t depth) override;
    // Only the rectangle counts; the alpha threshold is not used.
    bool HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t alphaThreshold,
                 int32_t depth) override;

    void SetText(const TSharedString& text);
    TSharedString GetText() const;
    void SetFont(const TSharedString& fontName);
    void SetColour(const TColor& colour);
    void SetTextSize(int32_t size);
    void SetAlignment(int32_t flags);

    int32_t GetAlignment() const { return m_alignment; }
    int32_t GetBoxWidth() const { return m_boxWidth; }
    int32_t GetBoxHeight() const { return m_boxHeight; }
    // The alignment point inside the box; the text is drawn this far up and left of the sprite's origin.
    TVec2 GetTextOffset() const { return m_textOffset; }
    TTextLayout& GetLayout() const { return *m_layout; }

private:
    int32_t m_boxWidth;
    int32_t m_boxHeight;
    int32_t m_alignment = 0;
    TVec2 m_textOffset;
    std::unique_ptr<TTextLayout> m_layout;
};

using TTextSpritePtr = std::shared_ptr<TTextSprite>;
} // namespace TS50
