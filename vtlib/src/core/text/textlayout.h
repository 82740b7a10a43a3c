// Text layout: lines of styled runs, wrapping, alignment and drawing.
#pragma once

#include "core/base/color.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/text/textmarkup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
class TTexture;
class TVectorFont;
class TVecRecording;
using TTexturePtr = std::shared_ptr<TTexture>;

// A stretch of one line drawn in one font and style.
struct TTextRun
{
    TVectorFont* font = nullptr;
    float scale = 0.0f; // quarter pixels per font unit
    int32_t size = 0;   // pixels; 0 when the run holds no character
    int32_t baseline = 0;
    TVectorFont* primaryFont = nullptr; // the face's own font while this run uses the fallback font
    TColor colour;
    uint8_t bold = 0, italic = 0, underline = 0, caret = 0;
    int32_t firstChar = -2, lastChar = -2;
    int32_t startX = 0, endX = 0; // pixels
    TSharedString linkName;
    TColor linkColour;
    float outlineSize = 0.0f;
    TColor outlineColour;
    int32_t track = 0;
    int32_t tabPos = 0; // quarter pixels
    int32_t fontDepth = 0;
};

struct TTextLine
{
    int32_t height = 0; // pixels
    float wideOutline = 0.0f;
    int32_t baseline = 0; // quarter pixels below the line top
    int32_t anchorX = 0;
    float shiftX = 0.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right, as laid out
    std::vector<TTextRun> runs;
};

// Marked-up text laid out in a box as lines of runs (horizontal positions in quarter pixels during the
// pass), hit-tested for links and drawn through the vector-shape batcher.
class TTextLayout
{
public:
    enum EFlags
    {
        kCentre = 1,
        kRight = 2,
        kCentreVertically = 4,
        kBottom = 8,
        kNoWrap = 16,
    };

    TTextLayout(const TSharedString& text, int boxWidth, int boxHeight, int flags, const TSharedString& face,
                int size, const TColor& colour);
    ~TTextLayout();

    void SetText(const TSharedString& text);
    void SetFont(const TSharedString& face);
    void SetFontSize(int size);
    void SetSize(int size) { SetFontSize(size); }
    void SetColor(const TColor& colour);
    void SetFlags(int flags);
    void SetAlignment(int flags) { SetFlags(flags); }
    void SetRotation(float degrees, int originX, int originY);
    void SetLinePadding(int padding) { m_padding = padding; }
    int GetLinePadding() const { return m_padding; }
    void SetFirstShownLine(float line) { m_firstShown = line; }
    float GetFirstShownLine() const { return m_firstShown; }

    TSharedString GetText() const { return m_text; }
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return m_lines; }
    int GetMaxScroll(float scale) const;
    TRect GetBounds(float scale) const;
    TSharedString GetLinkAt(const TPoint& point) const;
    bool SetHoverLink(const TPoint* point);
    TSharedString GetHoverLink() const { return m_hoverLink; }
    int GetTotalHeight() const { return m_totalHeight; }
    int GetYAnchor() const { return m_yAnchor; }
    float GetVerticalShift() const { return m_vShift; }
    int GetLayoutCount() const { return m_layoutCount; }

    void Draw(float x, float y, int heightLimit, float scale, float alpha,
              const TTexturePtr& target = nullptr);

    // Adjusts a draw's position and scale for the screen (viewport origin, letterbox, display scale);
    // the renderer side sets it.
    using TScreenAdjust = std::function<void(float& x, float& y, float& scale)>;
    static void SetScreenAdjust(TScreenAdjust adjust);

    void Layout();

private:
    void DrawLine(const TTextLine& line, float x, float y, float penY, float scale, float alpha);
    void DrawRun(const TTextLine& line, const TTextRun& run, bool outlinePass, float x, float y, float penY,
                 float scale, float alpha);

    TSharedString m_text;
    std::u32string m_chars;
    std::unique_ptr<TTextMarkupState> m_markup;
    int32_t m_yAnchor = 0, m_totalHeight = 0;
    int32_t m_boxWidth = 0, m_boxHeight = 0;
    float m_cos = 1.0f, m_sin = 0.0f;
    float m_degrees = 0.0f;
    int32_t m_originX = 0, m_originY = 0;
    int32_t m_padding = 0;
    std::vector<std::shared_ptr<TTextLine>> m_lines;
    TSharedString m_face;
    int32_t m_size = 16;
    TColor m_colour;
    float m_firstShown = 0.0f;
    float m_vShift = 0.0f;
    TSharedString m_hoverLink;
    int32_t m_flags = 0;
    int m_layoutCount = 0;
    int m_fontGeneration = 0; // the font cache's when the runs took their fonts

    // The last screen draw as it went to the renderer, sent again while nothing it depends on changes:
    // the layout, where and how it is drawn, the link under the pointer.
    struct TDrawnKey
    {
        int layoutCount = -1;
        float x = 0, y = 0, scale = 0, alpha = 0, firstShown = 0;
        int heightLimit = 0, padding = 0;
        TSharedString hoverLink;
        bool operator==(const TDrawnKey& o) const;
    };
    TDrawnKey m_drawnKey;
    std::unique_ptr<TVecRecording> m_drawn;
};
} // namespace TS50
