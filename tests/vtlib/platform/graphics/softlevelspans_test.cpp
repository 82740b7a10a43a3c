// Spans filled at once (DrawLevelSpans) against the same vertices drawn as a line list: the same bytes
// for every colour and blend, at the target's edges, at fractional ends, into targets with and without
// alpha, on one thread and on bands; states and spans the fill cannot take are drawn as the line list.

#include "gfxtestutil.h"
#include "platform/graphics/softdevice.h"

#include <cmath>
#include <string>
#include <vector>

namespace TS50
{
namespace gfxtest
{
namespace
{

struct SpanCase
{
    const char* what;
    uint32_t w = 160, h = 40;
    bool alphaTarget = false;
    bool blend = true;
    bool additive = false; // one plus one: not a state the fill takes
    bool textured = false; // likewise
    bool depthTest = false;
    bool scissor = false;
    bool tilted = false; // one line of the call not level: the whole call goes as a line list
    int spans = 300;
    bool filled = true; // whether the spans are expected to be filled at once
};

const SpanCase kSpanCases[] = {
    {"alpha over the back buffer"},
    {"copied", 160, 40, false, false},
    {"alpha over a target with alpha", 160, 40, true},
    {"copied into a target with alpha", 160, 40, true, false},
    {"a scissor rectangle", 160, 40, false, true, false, false, false, true},
    {"enough spans for the bands", 640, 480, false, true, false, false, false, false, false, 40000},
    {"added light", 160, 40, false, true, true, false, false, false, false, 300, false},
    {"textured", 160, 40, false, true, false, true, false, false, false, 300, false},
    {"depth tested", 160, 40, false, true, false, false, true, false, false, 300, false},
    // One call of 128 spans, one of them tilted.
    {"a tilted line among them", 160, 40, false, true, false, false, false, false, true, 128, false},
};

class SoftLevelSpansTest : public GfxFixture
{
protected:
    void SetUp() override {}

    // Text-like spans: rows past the top and bottom edges, ends past the left and right ones, quarter,
    // half and three-quarter pixel ends both ways round, clear, translucent and opaque colours in runs.
    static std::vector<ScreenVertex> Spans(const SpanCase& c)
    {
        const uint32_t colours[] = {0x00FFFFFFu, 0xFF000000u, 0xFFFFE0A0u, 0x80FF8040u,
                                    0x01FFFFFFu, 0xFE102030u, 0x40FFFFFFu, 0xC0204080u};
        std::vector<ScreenVertex> v;
        for (int i = 0; i < c.spans; ++i)
        {
            const float y =
                float(i % int(c.h + 4)) - 2.0f + (i % 7 == 0 ? 0.49f : 0.0f) + (i % 11 == 0 ? 0.5f : 0.0f);
            const float x0 = float((i * 37) % int(c.w + 40)) - 20.0f + 0.25f * float(i % 4);
            const float x1 =
                x0 + float(1 + (i * 13) % 40) + 0.25f * float(i % 3) + (i % 17 == 0 ? 0.004f : 0);
            const uint32_t colour = colours[(i / 3) % 8];
            const bool back = i % 5 == 1;
            v.push_back({back ? x1 : x0, y, 0.1f, 0.5f, colour, 0, 0});
            v.push_back({back ? x0 : x1, y, 0.1f, 0.5f, colour, 0, 0});
        }
        if (c.tilted)
            v[7].y += 0.001f;
        return v;
    }

    std::vector<uint32_t> Frame(const SpanCase& c, bool asSpans)
    {
        MakeDevice(c.w, c.h, c.depthTest);
        std::shared_ptr<IGfxTexture> rt;
        std::shared_ptr<IGfxSurface> target = FrameTarget(c.alphaTarget, &rt);
        // A clear alpha in the destination shows a target without alpha forcing its own.
        device->Clear(0, nullptr, GFXCLEAR_TARGET | (c.depthTest ? GFXCLEAR_ZBUFFER : 0u), 0x00204060u, 0.5f,
                      0);
        device->BeginScene();
        Begin2d();
        device->SetFVF(GFXFVF_TRANSFORMED);
        std::shared_ptr<IGfxTexture> texture;
        if (c.textured)
        {
            std::vector<uint32_t> texels(16);
            for (uint32_t i = 0; i < 16; ++i)
                texels[i] = 0x80FFFFFFu - i * 0x00070503u;
            texture = MakeTexture(4, 4, texels);
        }
        device->SetTexture(0, texture);
        device->SetRenderState(GFXRS_ZENABLE, c.depthTest ? 1 : 0);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, c.blend ? 1 : 0);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, c.additive ? GFXBLEND_ONE : GFXBLEND_INVSRCALPHA);
        if (c.scissor)
        {
            device->SetRenderState(GFXRS_SCISSORTESTENABLE, 1);
            device->SetScissorRect({13, 5, int32_t(c.w) - 21, int32_t(c.h) - 7});
        }
        const std::vector<ScreenVertex> v = Spans(c);
        // In batches of 128 spans, as text sends them.
        for (size_t first = 0; first < v.size(); first += 256)
        {
            const uint32_t n = uint32_t(std::min<size_t>(256, v.size() - first) / 2);
            const GfxResult r =
                asSpans ? device->DrawLevelSpans(n, &v[first], sizeof(ScreenVertex))
                        : device->DrawPrimitiveUP(GFXPT_LINELIST, n, &v[first], sizeof(ScreenVertex));
            EXPECT_EQ(r, GFX_OK);
        }
        device->EndScene();
        return ReadTarget(target);
    }
};

GFX_PIXEL_TEST(SoftLevelSpansTest, SpansFilledAtOnceGiveTheLineListsBytes)
{
    for (const SpanCase& c : kSpanCases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> lines = Frame(c, false);
        const uint64_t before = SoftDevice::FilledSpanCalls();
        const std::vector<uint32_t> spans = Frame(c, true);
        EXPECT_EQ(SoftDevice::FilledSpanCalls() > before, c.filled);
        ASSERT_EQ(lines.size(), spans.size());
        size_t differing = 0, first = 0, drawn = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i] != spans[i] && differing++ == 0)
                first = i;
            drawn += (lines[i] & 0x00FFFFFFu) != 0x00204060u;
        }
        EXPECT_EQ(differing, 0u) << "first at x " << first % c.w << ", y " << first / c.w;
        EXPECT_GT(drawn, lines.size() / 10);
    }
}

// Outside a scene, or with a vertex format other than the transformed one, spans are refused or drawn
// as the line list is.
TEST_F(SoftLevelSpansTest, SpansOutsideASceneAreRefusedAsLinesAre)
{
    MakeDevice(32, 8);
    const ScreenVertex v[2] = {{1, 1, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0}, {9, 1, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0}};
    device->SetFVF(GFXFVF_TRANSFORMED);
    EXPECT_EQ(device->DrawLevelSpans(1, v, sizeof(ScreenVertex)),
              device->DrawPrimitiveUP(GFXPT_LINELIST, 1, v, sizeof(ScreenVertex)));
    EXPECT_NE(device->DrawLevelSpans(1, v, sizeof(ScreenVertex)), GFX_OK);
    EXPECT_NE(device->DrawLevelSpans(1, nullptr, sizeof(ScreenVertex)), GFX_OK);
}

} // namespace
} // namespace gfxtest
} // namespace TS50
