// Text sent again from its last draw: the same pixels as drawing it afresh, cold or warm, after changes.
#include "core/text/textlayout.h"

#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"
#include "vtlib/platform/graphics/gfxtestutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace TS50
{
namespace
{
using gfxtest::GfxFixture;

class TextDrawCacheTest : public GfxFixture
{
protected:
    void SetUp() override
    {
        MakeDevice(160, 96);
        TVtMiniVecDraw& draw = TVtMiniVecDraw::Get();
        // The pixel test sets the fixture up again for each thread count; the renderer's sink is kept once.
        if (!m_keptRenderers)
            m_renderers = draw.GetBatchSink(), m_keptRenderers = true;
        // Spans go straight to the device as the renderer's line lists do, alpha-blended over the frame.
        draw.SetBatchSink(
            [this](const TTransformedVertex* vertices, int count)
            {
                device->SetFVF(GFXFVF_TRANSFORMED);
                device->DrawPrimitiveUP(GFXPT_LINELIST, static_cast<uint32_t>(count / 2), vertices,
                                        sizeof(TTransformedVertex));
                ++m_batches;
            });
    }
    void TearDown() override { TVtMiniVecDraw::Get().SetBatchSink(m_renderers); }

    void BeginFrame()
    {
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF406080u, 1.0f, 0);
        device->BeginScene();
        Begin2d();
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    }
    std::vector<uint32_t> EndFrame()
    {
        device->EndScene();
        return ReadBackBuffer();
    }

    struct TDrawArgs
    {
        float x, y, scale, alpha;
    };
    // A frame of the layout between two labels of other colours, which leave the palette otherwise.
    std::vector<uint32_t> Frame(TTextLayout& layout, const TDrawArgs& a)
    {
        BeginFrame();
        m_above.Draw(1.0f, 1.0f, 96, 1.0f, 1.0f);
        layout.Draw(a.x, a.y, 96, a.scale, a.alpha);
        m_below.Draw(2.5f, 70.0f, 96, 1.0f, 0.75f);
        return EndFrame();
    }

    TTextLayout m_above{"<b>above</b> it", 150, 20, 0, "__DEFAULT", 12, TColor(1, 0, 0, 1)};
    TTextLayout m_below{"<outline size='2' color='ffffff'>below</outline>",
                        150,
                        20,
                        0,
                        "__DEFAULT",
                        15,
                        TColor(0, 0.5f, 0, 1)};

    int m_batches = 0;
    TVtMiniVecDraw::TBatchSink m_renderers;
    bool m_keptRenderers = false;
};

const char* const kLabel = "<outline size='1' color='000000'>Thistle <b>glen</b></outline> <i>meadow</i>";

// A layout that has drawn once draws again from what it sent; a fresh one of the same text rasterises,
// and the two frames are the same bytes. Changing the words, size, colour, position, scale or alpha gives
// what a fresh layout with the change draws, and at every band thread count.
GFX_PIXEL_TEST(TextDrawCacheTest, WarmDrawsAreTheBytesOfColdOnes)
{
    TTextLayout warm(kLabel, 150, 40, 0, "__DEFAULT", 14, TColor(1, 0.9f, 0.2f, 1));
    TDrawArgs args{4.25f, 6.5f, 1.0f, 1.0f};
    // The first frame rasterises its glyphs, the second is kept from the span cache, the third is sent again.
    const std::vector<uint32_t> first = Frame(warm, args);
    const std::vector<uint32_t> kept = Frame(warm, args);
    const int replays = TVtMiniVecDraw::Get().GetReplayCount();
    const std::vector<uint32_t> second = Frame(warm, args);
    EXPECT_GE(TVtMiniVecDraw::Get().GetReplayCount(), replays + 3) << "the third frame was drawn again";
    EXPECT_EQ(first, kept);
    EXPECT_EQ(first, second);

    // Each change, drawn by the warm layout and by a fresh one.
    const auto compare = [&](const char* what, const TSharedString& text, int size, const TColor& colour,
                             const TDrawArgs& where)
    {
        SCOPED_TRACE(what);
        warm.SetText(text);
        warm.SetFontSize(size);
        warm.SetColor(colour);
        const std::vector<uint32_t> changed = Frame(warm, where);
        Frame(warm, where);
        const int replays = TVtMiniVecDraw::Get().GetReplayCount();
        const std::vector<uint32_t> again = Frame(warm, where);
        EXPECT_GE(TVtMiniVecDraw::Get().GetReplayCount(), replays + 3);
        TTextLayout fresh(text, 150, 40, 0, "__DEFAULT", size, colour);
        const std::vector<uint32_t> reference = Frame(fresh, where);
        EXPECT_EQ(changed, reference);
        EXPECT_EQ(again, reference);
        EXPECT_NE(changed, second);
    };
    compare("words", "Thistle <b>down</b>", 14, TColor(1, 0.9f, 0.2f, 1), args);
    compare("size", "Thistle <b>down</b>", 17, TColor(1, 0.9f, 0.2f, 1), args);
    compare("colour", "Thistle <b>down</b>", 17, TColor(0.2f, 0.9f, 1, 1), args);
    compare("position", "Thistle <b>down</b>", 17, TColor(0.2f, 0.9f, 1, 1), {9.75f, 11.0f, 1.0f, 1.0f});
    compare("scale", "Thistle <b>down</b>", 17, TColor(0.2f, 0.9f, 1, 1), {9.75f, 11.0f, 1.5f, 1.0f});
    compare("alpha", "Thistle <b>down</b>", 17, TColor(0.2f, 0.9f, 1, 1), {9.75f, 11.0f, 1.5f, 0.5f});
}

// A link under the pointer takes its own colour; moving off it gives the plain colour back.
TEST_F(TextDrawCacheTest, TheHoverLinkRedrawsInItsColour)
{
    TTextLayout layout("<a id='k' color='00ff00'>glen</a> meadow", 150, 40, 0, "__DEFAULT", 14,
                       TColor(0, 0, 1, 1));
    const TDrawArgs args{2, 2, 1, 1};
    const std::vector<uint32_t> plain = Frame(layout, args);
    TPoint on(5, 8);
    ASSERT_TRUE(layout.SetHoverLink(&on));
    const std::vector<uint32_t> hovered = Frame(layout, args);
    EXPECT_NE(hovered, plain);
    EXPECT_EQ(Frame(layout, args), hovered);
    layout.SetHoverLink(nullptr);
    EXPECT_EQ(Frame(layout, args), plain);
}

// What the layouts keep is counted against one budget and let go of with them.
TEST_F(TextDrawCacheTest, KeptVerticesStayWithinTheirBudget)
{
    const std::size_t before = TVecRecording::GetTotalBytes();
    std::vector<std::unique_ptr<TTextLayout>> layouts;
    // Enough large labels to pass the budget: the later ones draw as they always did and keep nothing.
    bool full = false;
    for (int i = 0; i < 160 && !full; ++i)
    {
        layouts.push_back(
            std::make_unique<TTextLayout>(TSharedString::Printf("Label number %d of the glen", i), 150, 40, 0,
                                          "__DEFAULT", 40, TColor(1, 1, 1, 1)));
        BeginFrame();
        layouts.back()->Draw(0, 0, 96, 1.0f, 1.0f);
        layouts.back()->Draw(0, 0, 96, 1.0f, 1.0f);
        EndFrame();
        EXPECT_LE(TVecRecording::GetTotalBytes(), TVecRecording::kBudgetBytes);
        full = TVecRecording::GetTotalBytes() + 28 * 4096 > TVecRecording::kBudgetBytes;
    }
    EXPECT_TRUE(full) << "the labels never came near the budget";
    EXPECT_GT(TVecRecording::GetTotalBytes(), before);
    layouts.clear();
    EXPECT_EQ(TVecRecording::GetTotalBytes(), before);
}
} // namespace
} // namespace TS50
