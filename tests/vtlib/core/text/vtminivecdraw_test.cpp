#include "core/text/vtminivecdraw.h"

#include "core/render/texture.h"
#include "core/text/shapecommands.h"
#include "core/text/vectorfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace TS50
{
namespace
{
// A square of side units (1/128 font units) at (x, y), as one closed contour filled with entry 1.
void Square(TShapeWriter& w, int x, int y, int side)
{
    w.Move(static_cast<int16_t>(x), static_cast<int16_t>(y));
    w.FillColour(1);
    w.Line(static_cast<int16_t>(x + side), static_cast<int16_t>(y));
    w.Line(static_cast<int16_t>(x + side), static_cast<int16_t>(y + side));
    w.Line(static_cast<int16_t>(x), static_cast<int16_t>(y + side));
    w.Line(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

std::vector<uint8_t> SquareShape(int x, int y, int side)
{
    TShapeWriter w;
    Square(w, x, y, side);
    w.End();
    return w.TakeBytes();
}

std::map<std::pair<int, int>, int> CoverageOf(TVtMiniVecDraw& draw)
{
    std::map<std::pair<int, int>, int> out;
    for (const TVecSpan& s : draw.GetLastSpans())
        for (int x = s.startX; x < s.endX; ++x)
            out[{x, s.y}] += s.step + 1;
    return out;
}

TEST(VtMiniVecDraw, FilledSquareCoversItsPixelsFully)
{
    TVtMiniVecDraw draw(false);
    // 4 font units at 4 quarter pixels per unit: a 4 x 4 pixel square at the origin.
    const auto shape = SquareShape(0, 0, 4 * 128);
    draw.SetScale(4.0f, 4.0f);
    draw.BeginAt(10.0f, 20.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    const auto cov = CoverageOf(draw);
    ASSERT_EQ(cov.size(), 16u);
    for (const auto& [pixel, c] : cov)
    {
        EXPECT_EQ(c, 16) << pixel.first << "," << pixel.second;
        EXPECT_GE(pixel.first, 0);
        EXPECT_LT(pixel.first, 4);
        EXPECT_GE(pixel.second, 0);
        EXPECT_LT(pixel.second, 4);
    }
    for (const TVecSpan& s : draw.GetLastSpans())
        EXPECT_EQ(s.slot, 3); // palette entry 1, the text fill
}

TEST(VtMiniVecDraw, HalfPixelEdgesGiveHalfCoverage)
{
    TVtMiniVecDraw draw(false);
    // 2.5 pixels wide: the last column is half covered.
    TShapeWriter w;
    w.Move(0, 0);
    w.FillColour(1);
    w.Line(320, 0);
    w.Line(320, 512);
    w.Line(0, 512);
    w.Line(0, 0);
    w.End();
    draw.SetScale(4.0f, 4.0f);
    draw.BeginAt(0, 0);
    draw.DrawShape({w.GetBytes().data(), w.GetBytes().size()}, 0, 0);
    const auto cov = CoverageOf(draw);
    EXPECT_EQ(cov.at({0, 0}), 16);
    EXPECT_EQ(cov.at({1, 3}), 16);
    EXPECT_EQ(cov.at({2, 1}), 8);
    EXPECT_EQ(cov.count({3, 0}), 0u);
}

// Shapes are cached by where their bytes lie. Once the font cache has freed its fonts, other glyphs may
// come to lie at the same place: a shape then is rasterised afresh, not taken from the cache.
TEST(VtMiniVecDraw, EmptyingTheFontCacheForgetsTheCachedShapes)
{
    TVtMiniVecDraw draw(false);
    std::vector<uint8_t> bytes = SquareShape(0, 0, 3 * 128);
    draw.SetScale(4.0f, 4.0f);
    draw.BeginAt(0.0f, 0.0f);
    draw.DrawShape({bytes.data(), bytes.size()}, 0, 0);
    ASSERT_EQ(CoverageOf(draw).size(), 9u);
    const std::vector<uint8_t> larger = SquareShape(0, 0, 5 * 128);
    ASSERT_EQ(larger.size(), bytes.size());
    std::copy(larger.begin(), larger.end(), bytes.begin());

    TFontCache::Get().Clear();
    draw.BeginAt(0.0f, 0.0f);
    draw.DrawShape({bytes.data(), bytes.size()}, 0, 0);
    EXPECT_EQ(draw.GetRasterCount(), 2);
    EXPECT_EQ(CoverageOf(draw).size(), 25u);
}

TEST(VtMiniVecDraw, WholePixelMovesReuseTheCacheAndFractionsDoNot)
{
    TVtMiniVecDraw draw(false);
    const auto shape = SquareShape(0, 0, 3 * 128);
    draw.SetScale(4.0f, 4.0f);
    std::vector<std::pair<int, int>> origins;
    draw.SetSpanObserver([&](int x0, int, int y, TColor32, int) { origins.emplace_back(x0, y); });

    draw.BeginAt(5.0f, 5.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 1);
    const auto first = origins.front();

    origins.clear();
    draw.BeginAt(6.0f, 5.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 1);
    EXPECT_EQ(draw.GetRasterCount(), 1);
    EXPECT_EQ(origins.front(), std::make_pair(first.first + 1, first.second)); // replayed one pixel on

    draw.BeginAt(5.25f, 5.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 2);

    // Quarter-pixel offsets handed to DrawShape count like a shifted origin, also below zero.
    draw.BeginAt(-3.0f, 5.0f);
    draw.DrawShape({shape.data(), shape.size()}, 5, 0); // -3 + 1.25 pixels: phase 1 again
    EXPECT_EQ(draw.GetCacheEntryCount(), 2);

    // Any change of scale, stroke, italic or rotation is another entry.
    draw.SetItalic(true);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    draw.SetItalic(false);
    draw.SetStrokes(1.0f, 0.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 4);
}

TEST(VtMiniVecDraw, TheCacheIsEmptiedAtItsBoundAndShapesDrawnAfterAreWhole)
{
    TVtMiniVecDraw draw(false);
    const auto shape = SquareShape(0, 0, 3 * 128);
    draw.SetCachedSpanLimit(100);
    // A zooming text: every frame another scale, so every shape is a new entry.
    for (int frame = 0; frame < 300; ++frame)
    {
        draw.SetScale(4.0f + 0.01f * frame, 4.0f);
        draw.BeginAt(5.0f, 5.0f);
        draw.DrawShape({shape.data(), shape.size()}, 0, 0);
        ASSERT_LE(draw.GetCachedSpanCount(), 100 + 16) << frame;
    }
    EXPECT_LT(draw.GetCacheEntryCount(), 300);

    // The shape drawn last is the one a fresh cache draws, and it replays from the emptied cache.
    TVtMiniVecDraw fresh(false);
    fresh.SetScale(4.0f + 0.01f * 299, 4.0f);
    fresh.BeginAt(5.0f, 5.0f);
    fresh.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(CoverageOf(draw), CoverageOf(fresh));
    const int rasterised = draw.GetRasterCount();
    draw.BeginAt(7.0f, 5.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetRasterCount(), rasterised);
}

TEST(VtMiniVecDraw, ReplayTakesTheCurrentPaletteColour)
{
    TVtMiniVecDraw draw(false);
    const auto shape = SquareShape(0, 0, 2 * 128);
    draw.SetScale(4.0f, 4.0f);
    std::vector<uint32_t> colours;
    draw.SetSpanObserver([&](int, int, int, TColor32 c, int) { colours.push_back(c.argb); });
    draw.SetPaletteColor(1, TColor(1, 0, 0, 1), 1.0f);
    draw.BeginAt(0, 0);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front(), 0xFFFF0000u); // step 15: 255 x 16 x 16 / 256
    colours.clear();
    draw.SetPaletteColor(1, TColor(0, 0, 1, 1), 0.5f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 1);
    EXPECT_EQ(colours.front(), 0x800000FFu);
}

TEST(VtMiniVecDraw, PaletteRampsAndShades)
{
    TVtMiniVecDraw draw(false);
    draw.SetPaletteColor(7, TColor(0, 1, 0, 1), 1.0f);
    EXPECT_EQ(draw.GetRampColor(2, 0).GetAlpha(), 255u * 16 / 256);
    EXPECT_EQ(draw.GetRampColor(2, 14).GetAlpha(), 255u * 16 * 15 / 256);
    EXPECT_EQ(draw.GetRampColor(2, 16).GetAlpha(), 255u * 255 / 256);
    EXPECT_EQ(draw.GetRampColor(2, 31).GetGreen(), 255u);
    EXPECT_EQ(draw.GetEdgeShade(7, 0).GetAlpha(), 255u * 17 / 256);
    EXPECT_EQ(draw.GetEdgeShade(7, 3).GetAlpha(), 255u * 128 / 256);
    const int slots[][2] = {{255, 0}, {254, 1}, {1, 3}, {0, 2}, {2, 2}, {200, 2}};
    for (const auto& s : slots)
        EXPECT_EQ(TVtMiniVecDraw::GetSlotOfEntry(s[0]), s[1]) << s[0];
}

TEST(VtMiniVecDraw, FillLayersUseParityAndStrokesWinding)
{
    TVtMiniVecDraw draw(false);
    draw.SetScale(4.0f, 4.0f);
    // Two overlapping squares in one fill layer: the overlap is a hole.
    TShapeWriter w;
    Square(w, 0, 0, 4 * 128);
    Square(w, 2 * 128, 0, 4 * 128);
    w.End();
    draw.BeginAt(0, 0);
    draw.DrawShape({w.GetBytes().data(), w.GetBytes().size()}, 0, 0);
    auto cov = CoverageOf(draw);
    EXPECT_EQ(cov.count({1, 1}), 1u);
    EXPECT_EQ(cov.count({2, 1}), 0u);
    EXPECT_EQ(cov.count({3, 1}), 0u);
    EXPECT_EQ(cov.count({4, 1}), 1u);

    // A new layer between them: the later layer lies on top, nothing cancels.
    TShapeWriter layered;
    Square(layered, 0, 0, 4 * 128);
    layered.NewLayer();
    Square(layered, 2 * 128, 0, 4 * 128);
    layered.End();
    draw.DrawShape({layered.GetBytes().data(), layered.GetBytes().size()}, 0, 0);
    cov = CoverageOf(draw);
    EXPECT_EQ((cov[{2, 1}]), 16);

    // Strokes of overlapping segments add up by winding: a path that retraces itself stays stroked.
    TShapeWriter path;
    path.Move(0, 0);
    path.FillColour(0);
    path.Line(8 * 128, 0);
    path.Line(0, 0);
    path.End();
    draw.SetStrokes(1.0f, 0.0f);
    draw.DrawShape({path.GetBytes().data(), path.GetBytes().size()}, 0, 16);
    cov = CoverageOf(draw);
    EXPECT_EQ((cov[{4, 0}]), 16);
    EXPECT_EQ((cov[{4, -1}]), 16);
    for (const TVecSpan& s : draw.GetLastSpans())
        EXPECT_EQ(s.slot, 0);
}

TEST(VtMiniVecDraw, StrokeWidthReachesToBothSidesAndZeroStrokesGiveOnlyFill)
{
    TVtMiniVecDraw draw(false);
    draw.SetScale(4.0f, 4.0f);
    const auto shape = SquareShape(0, 0, 8 * 128);
    draw.BeginAt(100, 100);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    int minX = 1000, maxX = -1000;
    for (const TVecSpan& s : draw.GetLastSpans())
    {
        EXPECT_EQ(s.slot, 3);
        minX = std::min<int>(minX, s.startX);
        maxX = std::max<int>(maxX, s.endX);
    }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 8);

    draw.SetStrokes(2.0f, 0.0f);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    minX = 1000, maxX = -1000;
    int strokeSpans = 0;
    for (const TVecSpan& s : draw.GetLastSpans())
    {
        strokeSpans += s.slot == 0;
        minX = std::min<int>(minX, s.startX);
        maxX = std::max<int>(maxX, s.endX);
    }
    EXPECT_GT(strokeSpans, 0);
    EXPECT_EQ(minX, -2);
    EXPECT_EQ(maxX, 10);
}

TEST(VtMiniVecDraw, ItalicLeansRightByAThirdOfTheHeight)
{
    TVtMiniVecDraw draw(false);
    draw.SetScale(4.0f, 4.0f);
    // A bar 2 pixels wide from 12 pixels above the baseline down to it.
    TShapeWriter w;
    w.Move(0, -12 * 128);
    w.FillColour(1);
    w.Line(2 * 128, -12 * 128);
    w.Line(2 * 128, 0);
    w.Line(0, 0);
    w.Line(0, -12 * 128);
    w.End();
    draw.SetItalic(true);
    draw.BeginAt(0, 0);
    draw.DrawShape({w.GetBytes().data(), w.GetBytes().size()}, 0, 0);
    int topStart = 0, bottomStart = 0;
    for (const TVecSpan& s : draw.GetLastSpans())
    {
        if (s.y == -12)
            topStart = s.startX;
        if (s.y == -1)
            bottomStart = s.startX;
    }
    EXPECT_NEAR(topStart - bottomStart, 4 - 0, 1); // 12 / 3 = 4 pixels, less the last row's own lean
}

TEST(VtMiniVecDraw, BadCommandBytesEndTheShape)
{
    TVtMiniVecDraw draw(false);
    draw.SetScale(4.0f, 4.0f);
    std::vector<uint8_t> shape = SquareShape(0, 0, 4 * 128);
    shape.insert(shape.begin() + 11, 0x99); // after the move and the fill colour: nothing is drawn
    draw.BeginAt(0, 0);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    EXPECT_TRUE(draw.GetLastSpans().empty());
    // A stream cut short draws what it has and stops.
    std::vector<uint8_t> cut = SquareShape(0, 0, 4 * 128);
    cut.resize(cut.size() - 3);
    draw.DrawShape({cut.data(), cut.size()}, 0, 0);
    EXPECT_EQ(draw.GetCacheEntryCount(), 2);
}

TEST(VtMiniVecDraw, BatchesGoToTheSinkAsLineVertexPairs)
{
    TVtMiniVecDraw draw(false);
    std::vector<TTransformedVertex> got;
    int flushes = 0;
    draw.SetBatchSink(
        [&](const TTransformedVertex* v, int count)
        {
            ++flushes;
            EXPECT_LE(count, TVtMiniVecDraw::kDefaultBatch);
            got.insert(got.end(), v, v + count);
        });
    const auto shape = SquareShape(0, 0, 200 * 128); // 200 rows of one span each: 400 vertices
    draw.SetScale(4.0f, 4.0f);
    draw.BeginAt(3, 4);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    draw.Flush();
    ASSERT_EQ(got.size(), 400u);
    EXPECT_EQ(flushes, 2);
    EXPECT_FLOAT_EQ(got[0].x, 3.25f);
    EXPECT_FLOAT_EQ(got[1].x, 203.25f);
    EXPECT_FLOAT_EQ(got[0].y, 4.25f);
    EXPECT_FLOAT_EQ(got[0].z, 0.1f);
    EXPECT_FLOAT_EQ(got[0].rhw, 0.5f);
}

// A texture over plain memory.
class TMemoryTexture : public TTexture
{
public:
    TMemoryTexture(int w, int h, uint32_t fill) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w) * h, fill)
    {
    }
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t) override
    {
        ++locks;
        *pixels = m_pixels.data();
        *pitch = m_w;
        return true;
    }
    void Unlock() override { ++unlocks; }
    uint32_t At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_w + x]; }
    int locks = 0, unlocks = 0;

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

TEST(VtMiniVecDraw, TargetTexturesBlendSpansAndKeepTheirAlpha)
{
    TVtMiniVecDraw draw(false);
    auto texture = std::make_shared<TMemoryTexture>(16, 16, 0x40000000u);
    const auto shape = SquareShape(0, 0, 4 * 128);
    draw.SetScale(4.0f, 4.0f);
    draw.SetPaletteColor(1, TColor(1, 1, 1, 1), 1.0f);
    draw.BeginAt(14, 2, texture); // reaches past the right edge: clipped
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    draw.Flush();
    EXPECT_EQ(texture->locks, 1);
    EXPECT_EQ(texture->unlocks, 1);
    EXPECT_EQ(texture->At(14, 2), 0x40FFFFFFu);
    EXPECT_EQ(texture->At(15, 5), 0x40FFFFFFu);
    // Half opacity blends half way.
    draw.SetPaletteColor(1, TColor(1, 1, 1, 1), 0.5f);
    draw.BeginAt(0, 8, texture);
    draw.DrawShape({shape.data(), shape.size()}, 0, 0);
    draw.Flush();
    EXPECT_EQ(texture->At(1, 9), 0x40808080u);
    EXPECT_EQ(texture->At(13, 2), 0x40000000u);
    EXPECT_EQ(texture->At(14, 6), 0x40000000u);
}

// Lines lit as a device would: pixel i of row floor(y) for start <= i + 0.5 < end.
class TFakeTarget : public IVecCalibrationTarget
{
public:
    bool canCreate = true, canBegin = true, lightsNothing = false;
    float shift = 0.0f; // how far this device's lines land off the ideal
    int creates = 0, begins = 0;
    std::vector<int> batchSizes;

    bool Create(int w, int h) override
    {
        ++creates;
        m_w = w, m_h = h;
        return canCreate;
    }
    bool Begin() override
    {
        ++begins;
        m_pixels.assign(static_cast<size_t>(m_w) * m_h, 0xFF000000u);
        return canBegin;
    }
    void DrawLines(const TTransformedVertex* v, int count) override
    {
        batchSizes.push_back(count);
        if (lightsNothing)
            return;
        for (int k = 0; k + 1 < count; k += 2)
        {
            const int y = static_cast<int>(std::floor(v[k].y + shift));
            for (int x = 0; x < m_w; ++x)
                if (v[k].x + shift <= x + 0.5f && x + 0.5f < v[k + 1].x + shift && y >= 0 && y < m_h)
                    m_pixels[static_cast<size_t>(y) * m_w + x] = v[k].color;
        }
    }
    void End() override {}
    bool ReadPixels(std::vector<uint32_t>& pixels, int& pitch) override
    {
        pixels = m_pixels;
        pitch = m_w;
        return true;
    }

private:
    int m_w = 0, m_h = 0;
    std::vector<uint32_t> m_pixels;
};

TEST(VtMiniVecDraw, CalibrationPicksOffsetsThatLightTheRightPixels)
{
    TVtMiniVecDraw draw(false);
    TFakeTarget target;
    draw.Calibrate(target);
    float sx, ex, y;
    draw.GetPixelOffsets(sx, ex, y);
    // With these offsets a three-quarter span at s lights exactly pixel s on this device; of the
    // offsets that do, the last sample wins a tie.
    const float s = 7.0f;
    EXPECT_LE(s + sx, s + 0.5f);
    EXPECT_GT(s + 0.75f + ex, s + 0.5f);
    EXPECT_LE(s + 0.75f + ex, s + 1.5f);
    EXPECT_GT(s + sx, s - 0.5f);
    EXPECT_FLOAT_EQ(ex, 0.75f);
    EXPECT_EQ(static_cast<int>(std::floor(3 + y)), 3);
    EXPECT_EQ(draw.GetBatchSize(), TVtMiniVecDraw::kDefaultBatch);
    for (int n : target.batchSizes)
        EXPECT_LE(n, TVtMiniVecDraw::kDefaultBatch);
}

TEST(VtMiniVecDraw, CalibrationFallsBack)
{
    float sx, ex, y;
    {
        TVtMiniVecDraw draw(false);
        TFakeTarget target;
        target.canCreate = false;
        draw.Calibrate(target);
        draw.GetPixelOffsets(sx, ex, y);
        EXPECT_EQ(target.begins, 0);
        EXPECT_FLOAT_EQ(sx, 0.25f);
        EXPECT_FLOAT_EQ(ex, 0.25f);
        EXPECT_FLOAT_EQ(y, 0.25f);
    }
    {
        TVtMiniVecDraw draw(false);
        TFakeTarget target;
        target.canBegin = false;
        draw.Calibrate(target);
        draw.GetPixelOffsets(sx, ex, y);
        EXPECT_FLOAT_EQ(sx, -0.75f);
        EXPECT_FLOAT_EQ(ex, -0.75f);
        EXPECT_FLOAT_EQ(y, 0.25f);
        EXPECT_EQ(draw.GetBatchSize(), TVtMiniVecDraw::kDefaultBatch);
    }
    {
        // A device that lights nothing is retried once with small batches.
        TVtMiniVecDraw draw(false);
        TFakeTarget target;
        target.lightsNothing = true;
        draw.Calibrate(target);
        draw.GetPixelOffsets(sx, ex, y);
        EXPECT_EQ(target.begins, 2);
        EXPECT_EQ(draw.GetBatchSize(), TVtMiniVecDraw::kSmallBatch);
        EXPECT_EQ(target.batchSizes.back(), TVtMiniVecDraw::kSmallBatch);
        EXPECT_FLOAT_EQ(sx, -0.75f);
    }
}
} // namespace
} // namespace TS50
