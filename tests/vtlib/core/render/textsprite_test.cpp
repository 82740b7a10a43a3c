/*
 * Tests a sprite that draws a text layout, an optional texture and child sprites. The fixture
 * serves a generated square font from memory and hooks the span observer of the vector drawer, so
 * drawing text fills m_spans. A test draws the sprite, takes those spans and compares them with
 * what a plain TTextLayout gives for the expected place, scale, turn and alpha. A recording
 * texture stands in where the order of draws or a rectangle matters. The observer, the font cache
 * and the registered font are shared by the whole process, so each test sets them up and puts them
 * back.
 */
#include "core/render/textsprite.h"

#include "core/files/fileindex.h"
#include "core/text/shapecommands.h"
#include "core/text/textlayout.h"
#include "core/text/vectorfont.h"
#include "core/text/vectorfontwriter.h"
#include "core/text/vtminivecdraw.h"
#include "vtlib/core/text/squarefont.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace TS50
{
namespace
{
// One horizontal run as the span observer reports it, with the colour as 0xAARRGGBB. Equality
// takes in all four fields, so comparing two lists also compares the order and the number of runs.
struct TSpan
{
    int x0, x1, y;
    uint32_t colour;
    bool operator==(const TSpan& o) const
    {
        return x0 == o.x0 && x1 == o.x1 && y == o.y && colour == o.colour;
    }
};

// A texture that only records its draws.
class TRecordingTexture : public TTexture
{
public:
    TRecordingTexture(int w, int h, std::vector<std::string>* events) : m_w(w), m_h(h), m_events(events)
    {
        // No file stands behind this texture, so it declares itself loaded from the start.
        SetLoadState(kLoaded);
    }
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    void Draw(const TDrawParams& params) override
    {
        lastParams = params;
        // The list may be null, for tests that need a texture's size but not its place in the draw
        // order.
        if (m_events)
            m_events->push_back("texture");
    }
    TDrawParams lastParams;

private:
    int m_w, m_h;
    std::vector<std::string>* m_events;
};

// The path under which SetUp registers the font bytes; sprites and reference layouts must name
// this face to get the square font.
const char* kFace = "fonts/squares.mvec";
const TColor kBlue(0, 0, 1, 1);

class TextSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bytes live in a member, so they outlast the registration that points at them, which
        // TearDown ends.
        m_font = texttest::MakeSquareFont(U" abcdefghijklmnopqrstuvwxyzW");
        RegisterMemoryFile(kFace, m_font.data(), static_cast<uint32_t>(m_font.size()));
        // Cleared after the font is registered, so a face cached earlier under the same path
        // cannot be used in its place.
        TFontCache::Get().Clear();
        // The observer captures the fixture, so it has to be taken out before the fixture goes
        // away; TearDown does this first.
        TVtMiniVecDraw::Get().SetSpanObserver(
            [this](int x0, int x1, int y, TColor32 c, int) {
                m_spans.push_back({x0, x1, y, c.argb});
            });
    }
    void TearDown() override
    {
        TVtMiniVecDraw::Get().SetSpanObserver(nullptr);
        TFontCache::Get().Clear();
        // A null pointer with size 0 takes the entry out again before m_font is destroyed.
        RegisterMemoryFile(kFace, nullptr, 0);
    }

    // The spans a plain layout of the same text gives when drawn as the sprite is meant to draw it.
    std::vector<TSpan> Reference(const char* text, int boxW, int boxH, int flags, float x, float y,
                                 float scale, float degrees, int pivotX, int pivotY, float alpha)
    {
        TTextLayout layout(text, boxW, boxH, flags, kFace, 10, kBlue);
        layout.SetRotation(degrees, pivotX, pivotY);
        // Drops whatever is in the list so that the result holds this layout's spans alone. A test
        // must therefore take the sprite's own spans before it asks for the reference.
        m_spans.clear();
        layout.Draw(x, y, boxH, scale, alpha);
        return Take();
    }
    std::vector<TSpan> Take()
    {
        // The swap hands the spans over and leaves m_spans empty, so the next draw starts a new
        // list.
        std::vector<TSpan> out;
        out.swap(m_spans);
        return out;
    }

    std::vector<uint8_t> m_font;
    std::vector<TSpan> m_spans;
};

TEST_F(TextSpriteTest, CreateSetsUpTheLayoutAndTheAlignmentOffset)
{
    const TTextSpritePtr plain = TTextSprite::Create(400, 400, 0, "", 10, kBlue, 3);
    EXPECT_EQ(plain->GetClassName(), TSharedString("TTextSprite"));
    EXPECT_TRUE(plain->IsKindOf(&TTextSprite::ClassId));
    EXPECT_TRUE(plain->IsKindOf(&TSprite::ClassId));
    // The kind test works in one direction: a text sprite is a sprite, but a plain sprite is no
    // text sprite.
    EXPECT_FALSE(TSprite::Create(0)->IsKindOf(&TTextSprite::ClassId));
    EXPECT_EQ(plain->GetLayer(), 3);
    EXPECT_EQ(plain->GetAlignment(), 0);
    EXPECT_EQ(plain->GetText(), TSharedString(""));

    // flags -> offset in a 400 x 400 box; centring wins over the far edge when both are given.
    const std::tuple<int, float, float> cases[] = {
        {0, 0, 0},   {1, 200, 0},   {2, 400, 0},    {4, 0, 200},
        {8, 0, 400}, {5, 200, 200}, {10, 400, 400}, {3, 200, 0},
    };
    for (const auto& [flags, x, y] : cases)
    {
        // One sprite runs through all rows, so each call has to replace the offset of the row
        // before. With flags 10 (2 | 8) both axes go to the far edge, 400; with 3 (1 | 2) the
        // centre wins and x is 200.
        plain->SetAlignment(flags);
        EXPECT_EQ(plain->GetTextOffset().x, x) << flags;
        EXPECT_EQ(plain->GetTextOffset().y, y) << flags;
    }
    // Odd sizes halve as floats.
    const TTextSpritePtr odd = TTextSprite::Create(33, 7, 5, kFace, 10, kBlue, 0);
    // The flags come from Create here, which has to work out the offset without a call to
    // SetAlignment. 33 / 2 is 16.5 and 7 / 2 is 3.5, where integer division would give 16 and 3.
    EXPECT_EQ(odd->GetTextOffset().x, 16.5f);
    EXPECT_EQ(odd->GetTextOffset().y, 3.5f);
}

TEST_F(TextSpriteTest, SettersLayOutOnlyOnChange)
{
    const TTextSpritePtr sprite = TTextSprite::Create(200, 50, 0, kFace, 10, kBlue, 0);
    TTextLayout& layout = sprite->GetLayout();
    // Create may have laid the text out already, so the checks count from here instead of from
    // zero.
    const int before = layout.GetLayoutCount();
    sprite->SetText("abc");
    sprite->SetText("abc");
    EXPECT_EQ(layout.GetLayoutCount(), before + 1);
    EXPECT_EQ(sprite->GetText(), TSharedString("abc"));
    // These three values equal the ones given to Create, so none of the setters may start a new
    // layout.
    sprite->SetTextSize(10);
    sprite->SetColour(kBlue);
    sprite->SetFont(kFace);
    EXPECT_EQ(layout.GetLayoutCount(), before + 1);
    sprite->SetTextSize(20);
    EXPECT_EQ(layout.GetLayoutCount(), before + 2);

    // Drawing twice at the same place and turn does not lay the text out again.
    sprite->Draw(TDrawParams(TVec2(10, 10)), -1);
    // Taken after the first draw, which may itself lay the text out once for its place and turn.
    const int drawn = layout.GetLayoutCount();
    sprite->Draw(TDrawParams(TVec2(10, 10)), -1);
    // Moving the sprite by 20 pixels must not cost a layout either.
    sprite->Draw(TDrawParams(TVec2(30, 10)), -1);
    EXPECT_EQ(layout.GetLayoutCount(), drawn);
}

TEST_F(TextSpriteTest, TextIsDrawnAtTheComposedPlaceScaleAndTurn)
{
    struct TCase
    {
        const char* what;
        int flags;
        float scale, degrees;
    };
    const TCase cases[] = {
        {"plain", 0, 1.0f, 0.0f},
        {"centred in the box", 5, 1.0f, 0.0f},
        {"right and bottom", 10, 1.0f, 0.0f},
        {"scaled by 2 and turned by 90", 0, 2.0f, 90.0f},
        {"centred, scaled and turned", 5, 2.0f, 90.0f},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TTextSpritePtr sprite = TTextSprite::Create(120, 40, c.flags, kFace, 10, kBlue, 0);
        sprite->SetText("ab cd");
        // Row 2 of the transform is the position, so the sprite sits at (7, 3) within its parent;
        // rows 0 and 1 are the images of the x and y axes.
        sprite->GetDrawParams().transform[2] = TVec3(7, 3, 1);
        // The parent turns and scales about its origin and sits at (100, 60).
        const float rad = c.degrees * 3.14159265358979f / 180.0f;
        // With scale 2 and 90 degrees, the rows become (0, 2) and (-2, 0), and the sprite's (7, 3)
        // lands at (100 - 6, 60 + 14) = (94, 74).
        TDrawParams parent(TVec2(100, 60));
        parent.transform[0] = TVec3(c.scale * std::cos(rad), c.scale * std::sin(rad), 0);
        parent.transform[1] = TVec3(-c.scale * std::sin(rad), c.scale * std::cos(rad), 0);
        m_spans.clear();
        sprite->Draw(parent, -1);
        const std::vector<TSpan> got = Take();
        // Without this check two empty lists would compare equal and the test would pass with
        // nothing drawn.
        ASSERT_FALSE(got.empty());

        TDrawParams local = sprite->GetDrawParams().Concat(parent);
        const TVec2 offset = sprite->GetTextOffset();
        // The sprite's position is the alignment point, while a layout is drawn from the corner of
        // its box, so the offset is taken off and serves as the pivot of the turn. For "centred in
        // the box" the offset is (60, 20) and the composed position (107, 63), so the layout is
        // drawn from (47, 43).
        const std::vector<TSpan> want = Reference("ab cd", 120, 40, c.flags, local.transform[2].x - offset.x,
                                                  local.transform[2].y - offset.y, c.scale, c.degrees,
                                                  int(offset.x), int(offset.y), 1.0f);
        EXPECT_TRUE(got == want);
    }
}

TEST_F(TextSpriteTest, AlphaIsTheComposedAlphaWhateverTheTint)
{
    const TTextSpritePtr sprite = TTextSprite::Create(100, 40, 0, kFace, 10, kBlue, 0);
    sprite->SetText("ab");
    sprite->GetDrawParams().alpha = 0.5f;
    sprite->GetDrawParams().tint = TColor(1, 0, 0, 1);
    sprite->Draw(TDrawParams(TVec2(10, 10)), -1);
    const std::vector<TSpan> half = Take();
    const std::vector<TSpan> want = Reference("ab", 100, 40, 0, 10, 10, 1.0f, 0.0f, 0, 0, 0.5f);
    ASSERT_FALSE(half.empty());
    EXPECT_TRUE(half == want);
    uint32_t strongest = 0;
    for (const TSpan& s : half)
    {
        // The mask drops the alpha byte; what remains must be pure blue, although the sprite's
        // tint is red.
        EXPECT_EQ(s.colour & 0x00FFFFFFu, 0x0000FFu) << "the tint does not colour the text";
        strongest = std::max(strongest, s.colour >> 24);
    }
    // Full coverage at alpha 0.5 gives about 127.5 of 255, so the strongest span must lie close
    // below 128. Fainter spans are allowed, which is why the maximum is tested and not each span.
    EXPECT_GE(strongest, 120u);
    EXPECT_LE(strongest, 128u);
}

TEST_F(TextSpriteTest, DrawOrderIsChildrenBehindTextureTextChildrenInFront)
{
    std::vector<std::string> events;
    const auto mark = [&](const char* name) { events.push_back(name); };
    // Each of the three sprites gets its own pure colour, from which the observer below tells
    // whose text a span belongs to.
    const TTextSpritePtr sprite = TTextSprite::Create(100, 40, 0, kFace, 10, TColor(0, 0, 1, 1), 0);
    sprite->SetText("a");
    const TTextSpritePtr behind = TTextSprite::Create(100, 40, 0, kFace, 10, TColor(0, 1, 0, 1), -1);
    behind->SetText("a");
    const TTextSpritePtr front = TTextSprite::Create(100, 40, 0, kFace, 10, TColor(1, 0, 0, 1), 2);
    front->SetText("a");
    // The front child is added first, so the expected order can come only from the layers, -1
    // behind and 2 in front, and not from the order of adding.
    sprite->AddChild(front);
    sprite->AddChild(behind);
    auto texture = std::make_shared<TRecordingTexture>(8, 8, &events);
    sprite->SetTexture(texture);
    // Replaces the fixture's observer for this test, so m_spans stays empty here; TearDown removes
    // this one too.
    TVtMiniVecDraw::Get().SetSpanObserver(
        [&](int, int, int, TColor32 c, int)
        {
            const uint32_t rgb = c.argb & 0xFFFFFFu;
            const char* name = rgb == 0xFFu ? "text" : rgb == 0xFF00u ? "behind" : "front";
            // A text gives many spans; a run of the same name is listed once. If two texts were
            // mixed, a name would come back later and the comparison would fail.
            if (events.empty() || events.back() != name)
                mark(name);
        });
    TDrawParams parent(TVec2(20, 20), 0.5f);
    sprite->Draw(parent, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"behind", "texture", "text", "front"}));
    EXPECT_EQ(texture->lastParams.alpha, 0.5f) << "the texture is drawn with the composed parameters";
    EXPECT_EQ(texture->lastParams.transform[2].x, 20.0f);

    events.clear();
    sprite->Draw(parent, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"texture", "text"})) << "depth 0 leaves the children out";

    events.clear();
    // Hiding the sprite must silence its texture, its text and its children alike.
    sprite->SetVisible(false);
    sprite->Draw(parent, -1);
    EXPECT_TRUE(events.empty());
}

TEST_F(TextSpriteTest, RectangleAndHitTestComeFromTheTextureAndChildrenOnly)
{
    const TTextSpritePtr bare = TTextSprite::Create(400, 400, 0, kFace, 10, kBlue, 0);
    bare->SetText("abc abc abc");
    const TDrawParams at(TVec2(100, 100));
    // An inverted rectangle stands for "nothing found": left and top lie beyond right and bottom,
    // so it contains no point, and a real rectangle replaces it when the two are joined by minimum
    // and maximum.
    EXPECT_EQ(bare->GetRect(at, -1), TRect(10000000, 10000000, -10000000, -10000000));
    EXPECT_FALSE(bare->HitTest(TPoint(100, 100), at, -1, -1));
    EXPECT_FALSE(bare->HitTest(TPoint(102, 102), at, 0, -1)) << "the text does not count";

    struct TCase
    {
        const char* what;
        uint32_t flags;
        TVec2 registration;
        TRect source;
        float scale, degrees;
        TRect expected;
    };
    // The texture is 40 x 20 and the parent sits at (100, 100). Centred, that gives 100 - 20 to
    // 100 + 20 and 100 - 10 to 100 + 10; a registration point (10, 5) puts the corner at (90, 95).
    // Scaled by 2 and turned by 90 degrees, 80 x 40 becomes 40 wide and 80 high.
    const TCase cases[] = {
        {"centred", 0, {}, {}, 1, 0, TRect(80, 90, 120, 110)},
        {"registration point", kDrawRegistration, TVec2(10, 5), {}, 1, 0, TRect(90, 95, 130, 115)},
        {"source rectangle", kDrawSourceRect, {}, TRect(0, 0, 10, 10), 1, 0, TRect(95, 95, 105, 105)},
        {"scaled and turned", 0, {}, {}, 2, 90, TRect(80, 60, 120, 140)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Alignment 5 in a 400 x 400 box moves the text by (200, 200); the expected rectangles
        // show no trace of it, because the alignment must not move the texture.
        const TTextSpritePtr sprite = TTextSprite::Create(400, 400, 5, kFace, 10, kBlue, 0);
        sprite->SetTexture(std::make_shared<TRecordingTexture>(40, 20, nullptr));
        sprite->GetDrawParams().flags = c.flags;
        sprite->GetDrawParams().registration = c.registration;
        sprite->GetDrawParams().sourceRect = c.source;
        const float rad = c.degrees * 3.14159265358979f / 180.0f;
        TDrawParams parent(TVec2(100, 100));
        parent.transform[0] = TVec3(c.scale * std::cos(rad), c.scale * std::sin(rad), 0);
        parent.transform[1] = TVec3(-c.scale * std::sin(rad), c.scale * std::cos(rad), 0);
        const TRect r = sprite->GetRect(parent, -1);
        EXPECT_EQ(r, c.expected);
        // The rectangle is half open: for the centred case (80, 90) and (119, 109) hit, while
        // (120, 90) and (80, 110) miss.
        EXPECT_TRUE(sprite->HitTest(TPoint(r.left, r.top), parent, 200, -1)) << "left and top edges inside";
        EXPECT_TRUE(sprite->HitTest(TPoint(r.right - 1, r.bottom - 1), parent, 200, -1));
        EXPECT_FALSE(sprite->HitTest(TPoint(r.right, r.top), parent, 200, -1)) << "right edge outside";
        EXPECT_FALSE(sprite->HitTest(TPoint(r.left, r.bottom), parent, 200, -1)) << "bottom edge outside";
    }

    // A child's rectangle joins in, moved by the parent, unless the depth stops at the sprite.
    const TTextSpritePtr child = TTextSprite::Create(10, 10, 0, kFace, 10, kBlue, 1);
    child->SetTexture(std::make_shared<TRecordingTexture>(4, 4, nullptr));
    child->GetDrawParams().transform[2] = TVec3(50, 0, 1);
    bare->AddChild(child);
    // The sprite itself adds nothing, so the result is the child's rectangle alone: 4 x 4 centred
    // on (100 + 50, 100).
    EXPECT_EQ(bare->GetRect(at, -1), TRect(148, 98, 152, 102));
    EXPECT_TRUE(bare->HitTest(TPoint(150, 100), at, -1, -1));
    EXPECT_FALSE(bare->HitTest(TPoint(150, 100), at, -1, 0)) << "depth 0 leaves the children out";
}
} // namespace
} // namespace TS50
