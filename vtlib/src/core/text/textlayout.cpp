// Text layout: lines of styled runs, wrapping, alignment and drawing.
#include "core/text/textlayout.h"

#include "core/base/log.h"
#include "core/render/renderer.h"
#include "core/text/shapecommands.h"
#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
namespace
{
// Turns marked-up UTF-8 text into positioned runs, then hit-tests and draws them. Layout reads the
// decoded characters, the box, the base style and the markup state, and leaves lines of runs that
// refer back to those characters by index; drawing, bounds, scrolling and link lookup work from
// that result. Setters for anything the runs depend on lay out again at once, while line padding,
// scroll position and hover link are read at draw time. Draw lays out again when the font cache's
// generation has changed, and replays its recorded vertices while its key still matches.
constexpr char32_t kSoftHyphen = 173;
constexpr float kPi = 3.14159265358979f;

// A function-local static is built on first use, and returning a reference lets SetScreenAdjust
// and Draw share one adjuster across layouts.
TTextLayout::TScreenAdjust& ScreenAdjust()
{
    static TTextLayout::TScreenAdjust adjust;
    return adjust;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Callers that then divide by 4 get
// whole pixels cut toward zero, so a pen of 41.6 becomes 42 and then 10.
int RoundQuarter(float v)
{
    return static_cast<int>(std::lround(v));
}

// A filled square of one font unit; bars (caret, underline) draw it with their size as the scale, so
// the stream's address, and with it its cache entries, stays the same from frame to frame.
const std::vector<std::uint8_t>& UnitSquare()
{
    static const std::vector<std::uint8_t> bytes = []
    {
        TShapeWriter w;
        w.Move(0, 0);
        // DrawRun gives entry 1 the run's colour before it draws this square as a caret or
        // underline.
        w.FillColour(1);
        w.Line(128, 0);
        w.Line(128, 128);
        w.Line(0, 128);
        w.Line(0, 0);
        w.End();
        return w.TakeBytes();
    }();
    return bytes;
}

bool SameColour(const TColor& a, const TColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Fits ascent plus descent to the body fraction of the font size; the factor 4 turns pixels into
// quarter pixels. With a fraction of 1, size 16 and a body of 1 unit, the result is 64. A missing
// font or an empty body gives 0, which also avoids dividing by zero.
float RunScale(const TVectorFont* font, int size)
{
    if (!font)
        return 0.0f;
    const float body = font->GetAscent() + font->GetDescent();
    return body > 0.0f ? GetFontBodyFraction() * static_cast<float>(size) * 4.0f / body : 0.0f;
}
} // namespace

void TTextLayout::SetScreenAdjust(TScreenAdjust adjust)
{
    // Replaces the adjuster for every layout from the next screen draw on; an empty function
    // brings back the viewport and letterbox path in Draw.
    ScreenAdjust() = std::move(adjust);
}

TTextLayout::TTextLayout(const TSharedString& text, int boxWidth, int boxHeight, int flags,
                         const TSharedString& face, int size, const TColor& colour)
    : m_markup(std::make_unique<TTextMarkupState>())
{
    m_face = face.IsEmpty() ? TSharedString(TFontCache::kBuiltinFace) : face;
    m_size = size;
    m_colour = colour;
    m_boxWidth = boxWidth;
    m_boxHeight = boxHeight;
    m_flags = flags;
    m_text = text;
    m_chars = DecodeUtf8(text);
    // Must come last, since it reads the fields set above.
    Layout();
}

// Defined here because the header only forward-declares TVecRecording, and the unique_ptr to it
// needs the complete type to delete it.
TTextLayout::~TTextLayout() = default;

// Floats are compared exactly, so the smallest move forces a fresh draw. A default key has
// layoutCount -1 and matches no real draw, because the constructor's Layout already raises the
// count to 1.
bool TTextLayout::TDrawnKey::operator==(const TDrawnKey& o) const
{
    return layoutCount == o.layoutCount && x == o.x && y == o.y && scale == o.scale && alpha == o.alpha &&
           firstShown == o.firstShown && heightLimit == o.heightLimit && padding == o.padding &&
           hoverLink == o.hoverLink;
}

void TTextLayout::SetText(const TSharedString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Runs hold indices into m_chars, so the old lines are invalid from here until Layout has
    // rebuilt them.
    m_chars = DecodeUtf8(text);
    Layout();
}

void TTextLayout::SetFont(const TSharedString& face)
{
    // The empty name is resolved before the comparison, so asking for the default while it is
    // already in use costs no layout.
    const TSharedString value = face.IsEmpty() ? TSharedString(TFontCache::kBuiltinFace) : face;
    if (value == m_face)
        return;
    m_face = value;
    Layout();
}

void TTextLayout::SetFontSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    Layout();
}

void TTextLayout::SetColor(const TColor& colour)
{
    if (SameColour(colour, m_colour))
        return;
    m_colour = colour;
    // Runs carry their own copy of the colour, so a new base colour reaches them only through a
    // new layout.
    Layout();
}

void TTextLayout::SetFlags(int flags)
{
    if (flags == m_flags)
        return;
    m_flags = flags;
    Layout();
}

void TTextLayout::SetRotation(float degrees, int originX, int originY)
{
    float c = std::cos(degrees * kPi / 180.0f);
    float s = std::sin(degrees * kPi / 180.0f);
    // Snaps a turn that is almost nothing to exactly none. At 360 degrees the float sine is a tiny
    // non-zero number, which would send DrawRun through its rotation step.
    if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f)
        c = 1.0f, s = 0.0f;
    if (c == m_cos && s == m_sin && originX == m_originX && originY == m_originY)
        return;
    m_cos = c;
    m_sin = s;
    m_degrees = degrees;
    m_originX = originX;
    m_originY = originY;
    // Rotation changes no line break, but TDrawnKey holds no angle; the raised layout count is
    // what keeps Draw from replaying vertices at the old angle.
    Layout();
}

// Works in three nested loops: one pass per line, one per run, one per character. A run closes at
// a tag, a line end, a soft hyphen or a change of font, and the next run picks up the markup state
// as it then stands. A wrap may move the character index back to an earlier break point and read
// the characters after it again.
void TTextLayout::Layout()
{
    ++m_layoutCount;
    m_fontGeneration = TFontCache::Get().GetGeneration();
    m_lines.clear();
    TTextMarkupState& state = *m_markup;
    state.Reset();
    TTextFontEntry& base = state.GetBaseFont();
    base.face = m_face;
    base.size = m_size;
    base.colour = m_colour;
    // -1 leaves alignment to the flags; an alignment tag replaces it for the lines that follow.
    int alignOverride = -1;
    TFontCache& cache = TFontCache::Get();
    TVectorFont* fallback = cache.GetFont(TFontCache::kDefaultFontFile);
    bool loggedMissing = false;

    const std::u32string& text = m_chars;
    const int n = static_cast<int>(text.size());
    const bool wrap = (m_flags & kNoWrap) == 0;
    // Box width in quarter pixels, the unit of the pen: 100 pixels become 400.
    const float boxQ = static_cast<float>(m_boxWidth) * 4.0f;
    m_totalHeight = 0;

    int i = 0;
    // Empty text gives no lines, and a newline at the very end adds no blank line after it.
    while (i < n)
    {
        auto line = std::make_shared<TTextLine>();
        // All three are in quarter pixels. The overhang is a correction of zero or less that the
        // next glyph applies to the pen; the inset is the shift given to the line's first glyph.
        float pen = 0.0f, overhang = 0.0f, inset = 0.0f;
        // The latest places where this line could break, -1 while there is none. Each keeps the
        // character index, the index of the run concerned and the pen position the line would end
        // at.
        int spaceIndex = -1, spaceRun = -1;
        float spacePen = 0.0f;
        int hyphenIndex = -1, hyphenRun = -1;
        float hyphenPen = 0.0f;
        bool firstPlaced = false, ended = false, endedByAlign = false, fallbackMode = false;
        bool prevItalic = false;
        int pad = 0;

        while (!ended && i < n)
        {
            const TTextFontEntry& entry = state.GetFont();
            TTextRun run;
            TVectorFont* faceFont =
                cache.GetFont(entry.face.IsEmpty() ? TSharedString(TFontCache::kBuiltinFace) : entry.face);
            // The fallback run remembers the face's own font, so each later character can be
            // tested for a return to it.
            if (fallbackMode && fallback)
            {
                run.font = fallback;
                run.primaryFont = faceFont;
            }
            else
                run.font = faceFont;
            run.scale = RunScale(run.font, entry.size);
            run.size = entry.size;
            run.baseline =
                run.font ? RoundQuarter((run.font->GetAscent() + run.font->GetMargin(true)) * run.scale) : 0;
            run.colour = entry.colour;
            run.bold = state.bold, run.italic = state.italic, run.underline = state.underline;
            run.linkName = state.linkName;
            run.linkColour = state.linkColour;
            run.outlineSize = state.outlineSize;
            run.outlineColour = state.outlineColour;
            run.track = state.track;
            // Kept so that a wrap back into this run can hand the font depth to the markup state
            // before the text after the break is read again.
            run.fontDepth = state.GetFontDepth();
            run.firstChar = i;
            run.startX = RoundQuarter(pen) / 4;
            if (run.font && (run.italic != 0) != prevItalic)
                pen += run.scale / 3.0f * (run.italic ? run.font->GetDescent() : run.font->GetAscent());
            prevItalic = run.italic != 0;
            if (!run.font && !loggedMissing)
            {
                LogMessage("ERROR: FONT missing in text when attempting to render string %s.", m_text);
                loggedMissing = true;
            }

            bool holdsChar = false, holdsBreak = false, closed = false;
            // Ends the run at an inclusive last index and stores a copy of it. A last index one
            // below firstChar makes a run without characters. Setting closed ends the character
            // loop, so nothing written to run afterwards reaches the line.
            const auto closeRun = [&](int last)
            {
                run.lastChar = last;
                run.endX = RoundQuarter(pen) / 4;
                if (!holdsChar && !run.caret && !holdsBreak)
                {
                    run.size = 0;
                    run.baseline = 0;
                }
                // Runs without a character, caret or break have size 0 by now; a blank line keeps the
                // height of the break that ends it.
                line->height = std::max(line->height, run.size);
                if (run.track == 1)
                    line->wideOutline = std::max(line->wideOutline, run.outlineSize);
                line->baseline = std::max(line->baseline, run.baseline);
                line->runs.push_back(run);
                closed = true;
            };

            while (!closed)
            {
                if (i >= n)
                {
                    closeRun(n - 1);
                    break;
                }
                TTagResult tag;
                // A '<' that ParseTag rejects falls through and is treated as an ordinary
                // character. An accepted tag ends the run, and its own characters belong to no
                // run.
                if (text[i] == U'<' && state.ParseTag(text, i, tag))
                {
                    // The caret goes on the run that ends at the tag, so DrawRun paints it where
                    // that run's pen stops.
                    if (tag.kind == TTagResult::kCursor)
                        run.caret = 1;
                    if (tag.kind == TTagResult::kBreak)
                    {
                        holdsBreak = true;
                        pad += tag.breakPad;
                    }
                    if (tag.kind == TTagResult::kTab)
                        run.tabPos = tag.tabPos * 4;
                    const int last = i - 1;
                    i += tag.length;
                    if (tag.endsLine)
                    {
                        ended = true;
                        // Relies on the alignment kinds lying next to each other in the enum, from
                        // kCenter to kRightOff.
                        endedByAlign = tag.kind >= TTagResult::kCenter && tag.kind <= TTagResult::kRightOff;
                    }
                    // A tab is an absolute position from the line start: 50 pixels set the pen to
                    // 200. It is set before the run closes, so this run's endX and the next run's
                    // startX both land there.
                    if (run.tabPos)
                        pen = static_cast<float>(run.tabPos);
                    closeRun(last);
                    break;
                }

                char32_t code = text[i];
                int consumed = 1;
                // A backslash takes the next character literally, so an escaped '<' never reaches
                // the tag test. A backslash at the very end of the text stands for itself. DrawRun
                // has to skip in the same way.
                if (code == U'\\' && i + 1 < n)
                {
                    code = text[i + 1];
                    consumed = 2;
                }
                if (code == U'\n')
                {
                    holdsBreak = true;
                    const int last = i - 1;
                    i += consumed;
                    ended = true;
                    closeRun(last);
                    break;
                }

                TVectorFont* font = run.font;
                int glyph = font ? font->FindGlyph(code) : -1;
                // The face has this character again, so the run closes before it and the next run
                // reads it in the face's font.
                if (fallbackMode && run.primaryFont && run.primaryFont->FindGlyph(code) >= 0)
                {
                    fallbackMode = false;
                    closeRun(i - 1);
                    break;
                }
                // The index stays put, so the next run reads the same character in the fallback
                // font. That font is known to have it and the face is known to lack it, so the two
                // switches cannot alternate forever.
                if (glyph < 0 && !fallbackMode && fallback && fallback != font &&
                    fallback->FindGlyph(code) >= 0)
                {
                    fallbackMode = true;
                    closeRun(i - 1);
                    break;
                }

                if (code == kSoftHyphen)
                {
                    const float width =
                        glyph >= 0 ? std::max(font->GetAdvance(glyph), font->GetXMax(glyph)) * run.scale
                                   : 0.0f;
                    if (wrap && boxQ < static_cast<float>(RoundQuarter(pen + width + 4.0f)) && firstPlaced)
                    {
                        // The hyphen itself does not fit: the line breaks before it, like any character.
                        closeRun(i - 1);
                        ended = true;
                        break;
                    }
                    // The run closes without the hyphen, which therefore stays hidden unless a
                    // later wrap extends this run by one character. hyphenPen already includes the
                    // hyphen's width for that case.
                    closeRun(i - 1);
                    hyphenIndex = i;
                    hyphenRun = static_cast<int>(line->runs.size()) - 1;
                    hyphenPen = pen + width;
                    i += consumed;
                    break;
                }
                if (code == U' ')
                {
                    spaceIndex = i;
                    spacePen = pen;
                    spaceRun = static_cast<int>(line->runs.size());
                    // A space replaces an earlier soft hyphen, and a later hyphen is tried before
                    // the space, so the break falls at whichever came last.
                    hyphenIndex = -1;
                }

                if (glyph < 0)
                {
                    // In no font: takes no room.
                    holdsChar = true;
                    i += consumed;
                    if (i >= n)
                    {
                        closeRun(n - 1);
                        break;
                    }
                    continue;
                }

                // Applying the last overhang returns the pen to that glyph's plain advance.
                float newPen = pen + overhang;
                float newOverhang = 0.0f;
                float advance = font->GetAdvance(glyph);
                // Room for the outline on both sides, in font units: an outline of 2 pixels adds
                // 16 quarter pixels. DrawRun adds the same amount, and the two must agree or drawn
                // text drifts from its measured width.
                if (run.track == 1 && run.scale > 0.0f)
                    advance += 2.0f * 4.0f * run.outlineSize / run.scale;
                const float xmax = font->GetXMax(glyph);
                // Ink reaching past the advance counts toward the width for now. With advance 0.5,
                // xmax 0.6 and scale 60 the pen moves 36, and the overhang of -6 puts the next
                // glyph at 30.
                if (advance < xmax)
                {
                    newPen += xmax * run.scale;
                    newOverhang = (advance - xmax) * run.scale;
                }
                else
                    newPen += advance * run.scale;
                float newInset = inset;
                if (!firstPlaced)
                {
                    // Places the ink of the line's first glyph one pixel in from the edge: xmin
                    // 0.05 at scale 60 gives 4 - 3 = 1 quarter pixel.
                    newInset = 4.0f - font->GetXMin(glyph) * run.scale;
                    newPen += newInset;
                }

                // Keeps one pixel free at the right: in a 100 pixel box a pen of 396 still fits
                // (400) and 397 does not (401). Requiring a placed glyph lets a line take at least
                // one however narrow the box; without it the outer loop would never advance.
                if (wrap && boxQ < static_cast<float>(RoundQuarter(newPen + 4.0f)) && firstPlaced)
                {
                    if (hyphenIndex >= 0 && hyphenRun >= 0)
                    {
                        // Break at the soft hyphen: the run before it takes the hyphen and ends the line.
                        line->runs.resize(static_cast<std::size_t>(hyphenRun) + 1);
                        TTextRun& before = line->runs.back();
                        before.lastChar = hyphenIndex;
                        pen = hyphenPen;
                        before.endX = RoundQuarter(pen) / 4;
                        i = hyphenIndex + 1;
                        state.SetFontDepth(before.fontDepth);
                        // Set by hand because the open run is dropped rather than stored; its
                        // characters are read again on the next line.
                        closed = true;
                        ended = true;
                        break;
                    }
                    // A space at pen 0 is no break point, as breaking there would leave nothing
                    // before it. The space broken at belongs to neither line.
                    if (spaceIndex >= 0 && spacePen != 0.0f)
                    {
                        pen = spacePen;
                        i = spaceIndex + 1;
                        // The space lies in a run already stored: later runs are dropped and that
                        // run is cut back. Otherwise it lies in the run still open, which is
                        // closed at the space.
                        if (spaceRun < static_cast<int>(line->runs.size()))
                        {
                            line->runs.resize(static_cast<std::size_t>(spaceRun) + 1);
                            TTextRun& holder = line->runs.back();
                            holder.lastChar = spaceIndex - 1;
                            holder.endX = RoundQuarter(pen) / 4;
                            state.SetFontDepth(holder.fontDepth);
                            closed = true;
                        }
                        else
                        {
                            state.SetFontDepth(run.fontDepth);
                            closeRun(spaceIndex - 1);
                        }
                        ended = true;
                        break;
                    }
                    // With no break point the word splits here, and this character starts the next
                    // line.
                    closeRun(i - 1);
                    ended = true;
                    break;
                }

                pen = newPen;
                overhang = newOverhang;
                inset = newInset;
                firstPlaced = true;
                holdsChar = true;
                i += consumed;
                if (i >= n)
                {
                    closeRun(n - 1);
                    break;
                }
            }
        }

        // The widest outline needs room above and below: 3 pixels add 6. DrawRun lowers the
        // baseline by one outline width to match.
        line->height += pad + static_cast<int>(2.0f * line->wideOutline);
        int alignment = alignOverride;
        // Centre wins when both flags are set.
        if (alignment == -1)
            alignment = (m_flags & kCentre) ? 1 : ((m_flags & kRight) ? 2 : 0);
        line->alignment = alignment;
        // The line's width in whole pixels, negated. A pen of 200 in a centred 200 pixel box gives
        // anchor 100 and shift -25. They stay apart because drawing scales the shift but not the
        // anchor.
        const int w = -RoundQuarter(pen) / 4;
        if (alignment == 1)
        {
            line->anchorX = m_boxWidth / 2;
            line->shiftX = static_cast<float>(w) / 2.0f;
        }
        else if (alignment == 2)
        {
            line->anchorX = m_boxWidth - 1;
            line->shiftX = static_cast<float>(w);
        }
        line->shiftX += inset / 4.0f + 0.5f;
        // The tag affects the lines after the one it ends. At the start of the text it leaves a
        // line of height 0 in front, so nothing moves down.
        if (endedByAlign)
            alignOverride = state.GetAlignment();
        m_totalHeight += line->height;
        m_lines.push_back(line);
    }

    // Split like the horizontal case, into an unscaled anchor and a scaled shift: box 200 and text
    // 50 give 100 and -25. Vertical centring wins over bottom.
    if (m_flags & kCentreVertically)
    {
        m_yAnchor = m_boxHeight / 2;
        m_vShift = -static_cast<float>(m_totalHeight) / 2.0f;
    }
    else if (m_flags & kBottom)
    {
        m_yAnchor = m_boxHeight;
        m_vShift = -static_cast<float>(m_totalHeight);
    }
    else
    {
        m_yAnchor = 0;
        m_vShift = 0.0f;
    }
}

// Adds up lines from the bottom until they overflow the box and returns the first line of those
// that fit. Five lines of 30 in a box of 100 overflow at index 1, so the result is 2. It is 0 when
// everything fits, and the line count when even the last line is too tall.
int TTextLayout::GetMaxScroll(float scale) const
{
    float sum = 0.0f;
    for (int k = static_cast<int>(m_lines.size()) - 1; k >= 0; --k)
    {
        sum += scale * static_cast<float>(m_lines[k]->height + m_padding);
        if (sum > static_cast<float>(m_boxHeight))
            return k + 1;
    }
    return 0;
}

TRect TTextLayout::GetBounds(float scale) const
{
    // Lets the first line with runs set both edges; starting from 0 would stretch the bounds to
    // the box's left edge.
    bool any = false;
    float left = 0.0f, right = 0.0f;
    for (std::size_t k = static_cast<std::size_t>(std::max(0.0f, m_firstShown)); k < m_lines.size(); ++k)
    {
        const TTextLine& line = *m_lines[k];
        if (line.runs.empty())
            continue;
        const float l = scale * line.runs.front().startX + line.anchorX + scale * line.shiftX;
        const float r = scale * line.runs.back().endX + line.anchorX + scale * line.shiftX;
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    TRect rect;
    rect.left = static_cast<int32_t>(left);
    rect.right = static_cast<int32_t>(right);
    rect.top = m_yAnchor + static_cast<int32_t>(scale * m_vShift);
    rect.bottom =
        static_cast<int32_t>(scale * static_cast<float>(m_totalHeight) + static_cast<float>(rect.top));
    return rect;
}

// Expects the point in the layout's own pixels at scale 1, without draw offset or rotation. The
// padding above a line counts as part of that line. Run ranges are half open, so a point on a
// shared edge belongs to the right-hand run.
TSharedString TTextLayout::GetLinkAt(const TPoint& point) const
{
    float top = static_cast<float>(m_yAnchor) + m_vShift;
    for (std::size_t k = static_cast<std::size_t>(std::max(0.0f, m_firstShown)); k < m_lines.size(); ++k)
    {
        const TTextLine& line = *m_lines[k];
        const float y = static_cast<float>(point.y), x = static_cast<float>(point.x);
        if (top - static_cast<float>(m_padding) <= y && y < top + static_cast<float>(line.height))
        {
            for (const TTextRun& run : line.runs)
            {
                const float l = line.anchorX + run.startX + line.shiftX;
                const float r = line.anchorX + run.endX + line.shiftX;
                if (l <= x && x < r)
                    return run.linkName;
            }
        }
        top += static_cast<float>(line.height + m_padding);
    }
    return TSharedString();
}

// Null clears the link. The result tells whether it changed; no layout is needed, since DrawRun
// picks the link colour and the draw key includes the link.
bool TTextLayout::SetHoverLink(const TPoint* point)
{
    const TSharedString link = point ? GetLinkAt(*point) : TSharedString();
    if (link == m_hoverLink)
        return false;
    m_hoverLink = link;
    return true;
}

void TTextLayout::Draw(float x, float y, int heightLimit, float scale, float alpha, const TTexturePtr& target)
{
    if (scale < 0.0f)
        return;
    if (m_fontGeneration != TFontCache::Get().GetGeneration())
        Layout(); // the runs' fonts were freed
    // Position adjustments apply to screen draws only; a draw into a texture uses its coordinates
    // as given.
    if (!target && ScreenAdjust())
        ScreenAdjust()(x, y, scale);
    else if (!target && TRendererState::Get())
    {
        TRenderer* renderer = GetFrontRenderer();
        const TRect viewport = renderer->GetViewport();
        x += static_cast<float>(viewport.left);
        y += static_cast<float>(viewport.top);
        if (renderer->IsDrawingToBackBuffer())
        {
            int lx = 0, ly = 0;
            renderer->GetLetterboxOffset(&lx, &ly);
            x += static_cast<float>(lx);
            y += static_cast<float>(ly);
        }
    }
    TVtMiniVecDraw& draw = TVtMiniVecDraw::Get();
    draw.SetRotation(m_cos, m_sin);
    draw.BeginAt(x, y, target);
    // Text that stays as it is sends the vertices it sent last time instead of walking its glyphs again.
    TDrawnKey key;
    bool recording = false;
    if (!target)
    {
        // Filled after the adjustments above, so a moved viewport or letterbox also makes the key
        // differ.
        key.layoutCount = m_layoutCount;
        key.x = x, key.y = y, key.scale = scale, key.alpha = alpha, key.firstShown = m_firstShown;
        key.heightLimit = heightLimit, key.padding = m_padding;
        key.hoverLink = m_hoverLink;
        if (m_drawn && key == m_drawnKey && draw.CanReplay(*m_drawn))
        {
            draw.Replay(*m_drawn);
            return;
        }
        if (!m_drawn)
            m_drawn = std::make_unique<TVecRecording>();
        recording = draw.BeginRecording(*m_drawn);
    }
    const int first = static_cast<int>(std::max(0.0f, m_firstShown));
    const float fraction = m_firstShown - std::floor(m_firstShown);
    // penY is multiplied by the scale later, so the anchor is divided by it here to stay unscaled:
    // 100 at scale 2 is held as 50.
    float penY = (scale > 0.0f ? static_cast<float>(m_yAnchor) / scale : 0.0f) + m_vShift;
    const float originY = y - scale * fraction * static_cast<float>(m_size);
    for (std::size_t k = static_cast<std::size_t>(first); k < m_lines.size(); ++k)
    {
        const TTextLine& line = *m_lines[k];
        // A line is drawn whole or not at all, judged by its top plus one font size. With size 16,
        // scale 1 and a limit of 100, tops from -16 to 84 pass.
        const float where = scale * (penY + static_cast<float>(m_size));
        if (where >= 0.0f && where <= static_cast<float>(heightLimit))
            DrawLine(line, x, originY, penY, scale, alpha);
        penY += static_cast<float>(m_padding + line.height);
    }
    draw.Flush();
    if (recording)
    {
        draw.EndRecording();
        // Stored only once the recording is complete, so the key describes the vertices held in
        // m_drawn.
        m_drawnKey = key;
    }
}

// All outlines go first, so no run's outline covers the fill of its neighbour.
void TTextLayout::DrawLine(const TTextLine& line, float x, float y, float penY, float scale, float alpha)
{
    for (const TTextRun& run : line.runs)
        DrawRun(line, run, true, x, y, penY, scale, alpha);
    for (const TTextRun& run : line.runs)
        DrawRun(line, run, false, x, y, penY, scale, alpha);
}

void TTextLayout::DrawRun(const TTextLine& line, const TTextRun& run, bool outlinePass, float x, float y,
                          float penY, float scale, float alpha)
{
    if (!run.font || run.size == 0)
        return;
    if (outlinePass && run.outlineSize == 0.0f)
        return;
    TVtMiniVecDraw& draw = TVtMiniVecDraw::Get();
    const TTexturePtr none;

    const float wide = run.track == 1 ? 4.0f * line.wideOutline : 0.0f;
    float dx = line.shiftX * scale + static_cast<float>(line.anchorX);
    // Baseline and outline are quarter pixels and penY is pixels: baseline 52 and penY 20 at scale
    // 2 give (13 + 20) * 2 = 66.
    float dy = ((static_cast<float>(line.baseline) + wide) / 4.0f + penY) * scale;
    // Turns the run's baseline origin about the rotation origin; place then turns each glyph's
    // offset along the baseline by the same angle.
    if (m_sin != 0.0f)
    {
        const float ox = static_cast<float>(m_originX), oy = static_cast<float>(m_originY);
        const float rx = dx - ox, ry = dy - oy;
        dx = ox + (rx * m_cos - ry * m_sin);
        dy = oy + (ry * m_cos + rx * m_sin);
    }
    const float baseX = x + dx, baseY = y + dy;

    const bool linked = m_hoverLink.NotEmpty() && m_hoverLink == run.linkName;
    const TColor colour = linked ? run.linkColour : run.colour;
    const float boldWidth = run.bold ? 0.0125f * static_cast<float>(run.size) * scale : 0.0f;
    if (outlinePass)
    {
        draw.SetStrokes(run.outlineSize + boldWidth, boldWidth);
        draw.SetPaletteColor(255, run.outlineColour, alpha);
        draw.SetPaletteColor(254, colour, 0.0f);
        // Entry 1 gets alpha 0 in this pass; the fill pass sets it again with the real alpha.
        draw.SetPaletteColor(1, colour, 0.0f);
    }
    else
    {
        draw.SetStrokes(boldWidth, 0.0f);
        draw.SetPaletteColor(1, colour, alpha);
        if (run.bold)
            draw.SetPaletteColor(255, colour, alpha);
    }
    draw.SetItalic(run.italic != 0);

    const float hScale = run.scale * scale;
    // The pen runs along the baseline in quarter pixels of the screen.
    float pen = static_cast<float>(run.startX) * 4.0f * scale;
    const float runStart = pen;
    // Takes offsets along and below the baseline in quarter pixels, rotates them and divides by 4
    // to reach screen pixels.
    const auto place = [&](float along, float down)
    {
        draw.BeginAt(baseX + (along * m_cos - down * m_sin) / 4.0f,
                     baseY + (along * m_sin + down * m_cos) / 4.0f, none);
    };
    // The bounds are clamped to the text, since a run that was never filled holds -2 for both
    // indices.
    const int last = std::min<int>(run.lastChar, static_cast<int>(m_chars.size()) - 1);
    for (int c = std::max(0, run.firstChar); c <= last; ++c)
    {
        char32_t code = m_chars[c];
        if (code == U'\\' && c + 1 <= last)
            code = m_chars[++c];
        const int glyph = run.font->FindGlyph(code);
        if (glyph < 0)
            continue;
        // A soft hyphen shows only as the run's last character, which is how Layout marks a line
        // broken at it.
        if (code == kSoftHyphen && c != run.lastChar)
            continue;
        draw.SetScale(hScale, hScale * run.font->GetFitFactor(glyph));
        place(pen, 0.0f);
        draw.DrawShape(run.font->GetShape(glyph), 0, 0);
        float advance = run.font->GetAdvance(glyph) * run.scale * scale;
        if (run.track == 1)
            advance += 8.0f * run.outlineSize * scale;
        pen += advance;
    }
    // Caret and underline belong to the fill pass, so they are drawn once.
    if (outlinePass)
        return;

    const TShapeBytes square{UnitSquare().data(), UnitSquare().size()};
    // Clears the run's bold stroke and slant so that the bars come out plain.
    draw.SetStrokes(0.0f, 0.0f);
    draw.SetItalic(false);
    if (run.caret)
    {
        // Rounded outward, so the caret covers the full ascent and descent: -12.3 becomes -13.
        const float top = std::floor(-run.font->GetAscent() * hScale);
        const float bottom = std::ceil(run.font->GetDescent() * hScale);
        draw.SetScale(3.0f, bottom - top);
        place(pen, top);
        draw.DrawShape(square, 0, 0);
    }
    if (run.underline && pen > runStart)
    {
        draw.SetScale(pen - runStart, 3.0f);
        // Eight quarter pixels put the underline 2 pixels below the baseline at scale 1.
        place(runStart, 8.0f * scale);
        draw.DrawShape(square, 0, 0);
    }
}
} // namespace TS50
