// The vector-shape rasteriser: shapes into runs of pixel coverage, drawn through the renderer.
#include "core/text/vtminivecdraw.h"

#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/text/vectorfont.h"
#include "core/window/windowmanager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace TS50
{
namespace
{
// The maker lives in a function-local static, so it is constructed on first use and a registration
// that runs during static initialisation finds it ready.
TVtMiniVecDraw::TTargetMaker& TargetMaker()
{
    static TVtMiniVecDraw::TTargetMaker maker;
    return maker;
}

// -1 gives -1, where -1 / 4 would give 0. Together with & 3 for the remainder this keeps quarter
// == 4 * pixel + remainder, with the remainder in 0..3, on both sides of zero.
int FloorDiv4(int v)
{
    return v >> 2; // arithmetic shift: floor for negative values too
}

TColor32 ShadeOf(uint32_t r, uint32_t g, uint32_t b, int alpha)
{
    return TColor32(r, g, b, static_cast<uint32_t>(std::clamp(alpha, 0, 255)));
}

// Bytes held by the vertices of every kept recording; drawing happens on one thread but recordings may be
// let go of elsewhere.
std::atomic<std::size_t> g_recordedBytes{0};

// The palette entries text drawing sets: the outline (255), the outline's inner stroke (254), the text (1).
constexpr int kTextEntries[3] = {1, 254, 255};

// Layers 0 and 1 are the two strokes and count windings; from this layer on a fill toggles between
// inside and outside at each crossing.
constexpr int kFirstFillLayer = 2;
constexpr int kLayers = 4;
constexpr float kPi = 3.14159265358979f;
} // namespace

// The stream is compared by address, not by its bytes, and the floats exactly, so the slightest
// change of scale or rotation makes a separate cache entry.
bool TVtMiniVecDraw::TKey::operator==(const TKey& o) const
{
    return stream == o.stream && sx == o.sx && sy == o.sy && hScale == o.hScale && vScale == o.vScale &&
           stroke0 == o.stroke0 && stroke1 == o.stroke1 && italic == o.italic && cosine == o.cosine &&
           sine == o.sine;
}

// Delegating first gives calibration a fully set up object; it relies on the slot table, the ramps
// and the batch size.
TVtMiniVecDraw::TVtMiniVecDraw() : TVtMiniVecDraw(false)
{
    Calibrate();
}

TVtMiniVecDraw::TVtMiniVecDraw(bool calibrate)
{
    // This table must agree with GetSlotOfEntry. Entries other than 255, 254 and 1 share slot 2,
    // so that slot's ramp belongs to whichever of them was set last.
    std::memset(m_entrySlot, 2, sizeof(m_entrySlot));
    m_entrySlot[255] = 0;
    m_entrySlot[254] = 1;
    m_entrySlot[1] = 3;
    for (auto& shades : m_edgeShades)
        for (auto& s : shades)
            s = TColor32();
    for (auto& ramp : m_ramps)
        for (auto& c : ramp)
            c = TColor32();
    // -1 marks the end of a chain, both for an empty bucket and in TEntry::next.
    m_buckets.assign(kBuckets, -1);
    m_edges.reserve(512);
    // One counter per pixel from -1600 to 1599, so pixel p sits at index p + kRowHalfWidth.
    for (auto& row : m_rows)
        row.assign(2 * kRowHalfWidth, 0);
    m_batch.reserve(kDefaultBatch);
    // Batches go to the renderer once one exists; drawing before that has nowhere to go.
    m_sink = [](const TTransformedVertex* vertices, int count)
    {
        if (!TRendererState::Get())
            return;
        TVertexSet set(kVertexTransformed, const_cast<TTransformedVertex*>(vertices), count);
        GetFrontRenderer()->DrawVertices(kPrimLineList, set);
    };
    if (calibrate)
        Calibrate();
}

TVtMiniVecDraw::~TVtMiniVecDraw() = default;

// The first call builds the instance and calibrates it, so a target maker has to be registered
// before that; one registered later takes effect only when Calibrate is called again.
TVtMiniVecDraw& TVtMiniVecDraw::Get()
{
    static TVtMiniVecDraw instance;
    return instance;
}

void TVtMiniVecDraw::SetCalibrationTargetMaker(TTargetMaker maker)
{
    TargetMaker() = std::move(maker);
}

int TVtMiniVecDraw::GetSlotOfEntry(int entry)
{
    switch (entry & 255)
    {
    case 255:
        return 0;
    case 254:
        return 1;
    case 1:
        return 3;
    default:
        return 2;
    }
}

// Computes the entry's four edge shades and refills the whole ramp of its slot. Spans look up
// their colour when they are put, so a change also recolours cached shapes drawn afterwards, but
// not vertices already in the batch.
void TVtMiniVecDraw::SetPaletteColor(int entry, const TColor& colour, float opacity)
{
    entry &= 255;
    const float a = std::clamp(colour.a * opacity, 0.0f, 1.0f);
    const int alpha = static_cast<int>(a * 255.0f + 0.5f);
    const auto byte = [](float v)
    { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const uint32_t r = byte(colour.r), g = byte(colour.g), b = byte(colour.b);
    static const int kShades[4] = {17, 40, 73, 128};
    // The shades are fixed fractions of the alpha: at alpha 255 they come to 16, 39, 72 and 127.
    for (int k = 0; k < 4; ++k)
        m_edgeShades[entry][k] = ShadeOf(r, g, b, alpha * kShades[k] / 256);
    TColor32* ramp = m_ramps[m_entrySlot[entry]];
    // Step k stands for k + 1 of a pixel's 16 samples covered. At alpha 255, step 0 gives 15, step
    // 7 gives 127 and step 15 the full 255.
    for (int k = 0; k < kRampSteps; ++k)
        ramp[k] = ShadeOf(r, g, b, k < 16 ? alpha * 16 * (k + 1) / 256 : alpha * 255 / 256);
}

// Splits the position into a whole pixel and a quarter-pixel remainder. x = 10.6 becomes 42
// quarters, pixel 10 remainder 2; x = -0.3 becomes -2 quarters, pixel -1 remainder 2.
void TVtMiniVecDraw::BeginAt(float x, float y, const TTexturePtr& target)
{
    const int qx = static_cast<int>(std::floor(x * 4.0f));
    const int qy = static_cast<int>(std::floor(y * 4.0f));
    m_originX = FloorDiv4(qx);
    m_originY = FloorDiv4(qy);
    m_remX = qx & 3;
    m_remY = qy & 3;
    if (!target)
        if (TRendererState* state = TRendererState::Get())
            if (state->default2dEffect)
                state->default2dEffect->SetTexture(nullptr);
    // Passing the same target again keeps it locked across calls. A change first sends the pending
    // batch and unlocks the old target; if the new one cannot be locked, m_target stays null and
    // spans go to the batch.
    if (target != m_target)
    {
        Flush();
        if (target)
        {
            uint32_t* pixels = nullptr;
            int32_t pitch = 0;
            if (target->Lock(&pixels, &pitch, 0) && pixels)
            {
                m_target = target;
                m_targetPixels = pixels;
                m_targetPitch = pitch;
                m_targetWidth = target->GetWidth();
                m_targetHeight = target->GetHeight();
            }
        }
    }
}

// Looks the shape up by stream, phase and drawing parameters. A hit replays its spans at the new
// pixel position; a miss rasterises it, which records the spans and draws them in the same pass.
void TVtMiniVecDraw::DrawShape(TShapeBytes stream, int dx, int dy)
{
    if (!stream.data || stream.size == 0)
        return;
    // Shapes are known by where their bytes lie; once the font cache has freed its fonts, new glyphs may
    // lie where old ones did.
    const int fonts = TFontCache::Get().GetGeneration();
    // This must come before the lookup, since a key whose address has been reused would match the
    // spans of a different glyph.
    if (fonts != m_fontGeneration)
    {
        ClearCache();
        m_fontGeneration = fonts;
    }
    // Whole pixels move the spans and only the last two bits enter the key, so a shape has at most
    // 16 phases per set of parameters. With remainder 3 and dx 6, tx is 9: two pixels on, phase 1.
    const int tx = m_remX + dx;
    const int ty = m_remY + dy;
    const int px = m_originX + FloorDiv4(tx);
    const int py = m_originY + FloorDiv4(ty);
    TKey key{stream.data, tx & 3,      ty & 3,           m_hScale, m_vScale,
             m_stroke[0], m_stroke[1], m_italic ? 1 : 0, m_cos,    m_sin};

    const int bucket = static_cast<int>(reinterpret_cast<uintptr_t>(stream.data) % kBuckets);
    for (int e = m_buckets[bucket]; e >= 0; e = m_entries[e].next)
    {
        if (m_entries[e].key == key)
        {
            m_lastFirst = m_entries[e].firstSpan;
            ReplaySpans(m_entries[e].firstSpan, px, py);
            return;
        }
    }

    // The limit is tested between shapes so that no list is cut while it is being written; the
    // count can therefore pass the limit by the spans of one shape. Emptying has to come before
    // the entry takes m_spanCount as its start.
    if (m_spanCount >= m_cachedSpanLimit)
        ClearCache();
    // The entry is linked at the head of its bucket before rasterising, because the current span
    // count is where the shape's first span will land.
    m_entries.push_back(TEntry{key, m_spanCount, m_buckets[bucket]});
    m_buckets[bucket] = static_cast<int>(m_entries.size()) - 1;
    ++m_entryCount;
    m_lastFirst = m_spanCount;
    Rasterise(stream, key, px, py);
    // The end record is written even when the shape produced no spans, so an empty shape is cached
    // too and replays as nothing.
    AddSpanRecord(TVecSpan{0, 0, 0, kSpanEndStep, 0});
}

// Entries refer to spans by position, so both must be reset together. m_lastFirst is cleared as
// well, since it would point into records about to be overwritten.
void TVtMiniVecDraw::ClearCache()
{
    m_buckets.assign(kBuckets, -1);
    m_entries.clear();
    m_spanCount = 0;
    m_entryCount = 0;
    m_lastFirst = -1;
}

void TVtMiniVecDraw::AddSpanRecord(const TVecSpan& span)
{
    // Blocks are added but not moved or freed, so growing the cache copies no spans and references
    // from SpanAt stay valid. Position 8192 is the first record of the second block.
    if (m_spanCount / kSpanBlock >= static_cast<int>(m_spans.size()))
        m_spans.emplace_back(new TVecSpan[kSpanBlock]);
    m_spans[m_spanCount / kSpanBlock][m_spanCount % kSpanBlock] = span;
    ++m_spanCount;
}

std::vector<TVecSpan> TVtMiniVecDraw::GetLastSpans() const
{
    std::vector<TVecSpan> out;
    if (m_lastFirst < 0)
        return out;
    for (int i = m_lastFirst; i < m_spanCount && SpanAt(i).step != kSpanEndStep; ++i)
        out.push_back(SpanAt(i));
    return out;
}

void TVtMiniVecDraw::ReplaySpans(int first, int px, int py)
{
    for (int i = first; i < m_spanCount; ++i)
    {
        const TVecSpan& s = SpanAt(i);
        if (s.step == kSpanEndStep)
            break;
        PutSpan(s.startX, s.endX, s.y, s.step, s.slot, px, py);
    }
}

// Draws one span at its final pixel position with the ramp colour in force now. The observer gets
// the span before any clipping; after that it goes either to the locked target or to the batch.
void TVtMiniVecDraw::PutSpan(int x0, int x1, int y, int step, int slot, int px, int py)
{
    const TColor32 colour = m_ramps[slot][step];
    const int ax0 = px + x0, ax1 = px + x1, ay = py + y;
    if (m_observer)
        m_observer(ax0, ax1, ay, colour, slot);
    if (m_target)
    {
        if (ay < 0 || ay >= m_targetHeight)
            return;
        const uint32_t a = colour.GetAlpha();
        // The pitch is added to a uint32_t pointer, so it counts pixels rather than bytes.
        uint32_t* row = m_targetPixels + static_cast<ptrdiff_t>(ay) * m_targetPitch;
        for (int x = std::max(ax0, 0); x < std::min(ax1, m_targetWidth); ++x)
        {
            const uint32_t old = row[x];
            // A plain integer blend: source 200 over 100 at alpha 128 gives 38300 / 255 = 150. The
            // target pixel keeps its own alpha.
            const auto mix = [a](uint32_t s, uint32_t d) { return (s * a + d * (255 - a)) / 255; };
            const uint32_t r = mix(colour.GetRed(), (old >> 16) & 0xFF);
            const uint32_t g = mix(colour.GetGreen(), (old >> 8) & 0xFF);
            const uint32_t b = mix(colour.GetBlue(), old & 0xFF);
            row[x] = (old & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
        return;
    }
    // A span is two vertices of a line list, so there must be room for both: a pair split over two
    // batches would join the wrong points. The test matters when the batch size has been lowered
    // meanwhile.
    if (static_cast<int>(m_batch.size()) + 2 > m_batchSize)
        FlushBatch();
    // Start, end and row have separate offsets because which pixels a line lights at its ends
    // depends on the renderer; Calibrate finds the values.
    const float fy = static_cast<float>(ay) + m_offY;
    m_batch.push_back(
        TTransformedVertex{static_cast<float>(ax0) + m_offStart, fy, 0.1f, 0.5f, colour.argb, 0, 0});
    m_batch.push_back(
        TTransformedVertex{static_cast<float>(ax1) + m_offEnd, fy, 0.1f, 0.5f, colour.argb, 0, 0});
    if (static_cast<int>(m_batch.size()) >= m_batchSize)
        FlushBatch();
}

// Copies the batch into a running recording, then sends it to the sink. A recording that has
// overflowed stops growing, but drawing goes on as before.
void TVtMiniVecDraw::FlushBatch()
{
    if (m_recording && !m_batch.empty() && !m_recording->m_overflowed)
    {
        // This recording's own vertices are not yet part of g_recordedBytes, which grows only in
        // EndRecording, so the budget test adds them in full.
        TVecRecording& r = *m_recording;
        // Past either bound the recording is given up at once rather than copied to the end and dropped.
        const std::size_t count = r.m_vertices.size() + m_batch.size();
        if (count > TVecRecording::kMostVertices ||
            g_recordedBytes + count * sizeof(TTransformedVertex) > TVecRecording::kBudgetBytes)
            r.m_overflowed = true;
        else
        {
            r.m_vertices.insert(r.m_vertices.end(), m_batch.begin(), m_batch.end());
            // Stores running ends rather than sizes: batches of 256 and 100 vertices give 256 and
            // 356.
            r.m_batchEnds.push_back(static_cast<int>(r.m_vertices.size()));
        }
    }
    if (!m_batch.empty() && m_sink)
        m_sink(m_batch.data(), static_cast<int>(m_batch.size()));
    m_batch.clear();
}

void TVecRecording::Clear()
{
    // Only what EndRecording added is taken off, and m_accounted is then zero, so clearing twice,
    // as when the destructor follows, does not subtract twice.
    g_recordedBytes -= m_accounted;
    m_accounted = 0;
    m_valid = false;
    m_overflowed = false;
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_batchEnds.clear();
    m_batchEnds.shrink_to_fit();
}

std::size_t TVecRecording::GetTotalBytes()
{
    return g_recordedBytes;
}

bool TVtMiniVecDraw::BeginRecording(TVecRecording& recording)
{
    // The old content goes even when recording is then refused, so a failed start cannot leave an
    // outdated recording marked valid.
    recording.Clear();
    if (m_recording || m_target || !m_batch.empty() || m_observer)
        return false;
    // Only the address is kept, so the recording has to stay alive and in place until
    // EndRecording.
    m_recording = &recording;
    recording.m_rampsBefore.resize(kSlots * kRampSteps);
    std::memcpy(recording.m_rampsBefore.data(), m_ramps, sizeof(m_ramps));
    recording.m_offStart = m_offStart;
    recording.m_offEnd = m_offEnd;
    recording.m_offY = m_offY;
    recording.m_batchSize = m_batchSize;
    // EndRecording compares this count to tell whether any shape missed the cache in between.
    recording.m_rasterCount = m_rasterCount;
    return true;
}

void TVtMiniVecDraw::EndRecording()
{
    if (!m_recording)
        return;
    // The last, partly filled batch must be flushed while m_recording is still set, or its
    // vertices would be drawn but not recorded.
    FlushBatch();
    TVecRecording& r = *m_recording;
    m_recording = nullptr;
    const std::size_t bytes = r.m_vertices.size() * sizeof(TTransformedVertex);
    // A shape rasterised on the way may have set palette entries of its own, which sending the spans
    // again would not; a target texture took spans the batches never saw.
    if (r.m_overflowed || r.m_rasterCount != m_rasterCount || m_target ||
        g_recordedBytes + bytes > TVecRecording::kBudgetBytes)
    {
        r.Clear();
        return;
    }
    r.m_vertices.shrink_to_fit();
    r.m_accounted = bytes;
    g_recordedBytes += bytes;
    r.m_rampsAfter.resize(kSlots * kRampSteps);
    std::memcpy(r.m_rampsAfter.data(), m_ramps, sizeof(m_ramps));
    r.m_shadesAfter.clear();
    // Twelve shades suffice for the text entries; had a shape set other entries while being
    // rasterised, the recording would have been dropped above.
    for (int entry : kTextEntries)
        for (int k = 0; k < 4; ++k)
            r.m_shadesAfter.push_back(m_edgeShades[entry][k].argb);
    r.m_hScale = m_hScale;
    r.m_vScale = m_vScale;
    r.m_stroke[0] = m_stroke[0];
    r.m_stroke[1] = m_stroke[1];
    r.m_italic = m_italic;
    r.m_originX = m_originX;
    r.m_originY = m_originY;
    r.m_remX = m_remX;
    r.m_remY = m_remY;
    r.m_lastFirst = m_lastFirst;
    r.m_valid = true;
}

// The recorded vertices have colours, offsets and batch boundaries baked in, so each must equal
// the present state; the ramps are compared byte for byte over all slots.
bool TVtMiniVecDraw::CanReplay(const TVecRecording& r) const
{
    return r.m_valid && !m_recording && !m_target && m_batch.empty() && !m_observer &&
           r.m_offStart == m_offStart && r.m_offEnd == m_offEnd && r.m_offY == m_offY &&
           r.m_batchSize == m_batchSize && r.m_rampsBefore.size() * sizeof(uint32_t) == sizeof(m_ramps) &&
           std::memcmp(r.m_rampsBefore.data(), m_ramps, sizeof(m_ramps)) == 0;
}

// Call only after CanReplay has returned true: the ramps and shades copied here exist only in a
// valid recording. The vertices bypass m_batch and go to the sink in their recorded batches, then
// the state the drawing left behind is restored.
void TVtMiniVecDraw::Replay(const TVecRecording& r)
{
    ++m_replayCount;
    int from = 0;
    for (int end : r.m_batchEnds)
    {
        if (m_sink)
            m_sink(r.m_vertices.data() + from, end - from);
        from = end;
    }
    std::memcpy(m_ramps, r.m_rampsAfter.data(), sizeof(m_ramps));
    int i = 0;
    // The entries and shades run in the same order as EndRecording wrote them, since they are
    // matched by position alone.
    for (int entry : kTextEntries)
        for (int k = 0; k < 4; ++k)
            m_edgeShades[entry][k].argb = r.m_shadesAfter[i++];
    m_hScale = r.m_hScale;
    m_vScale = r.m_vScale;
    m_stroke[0] = r.m_stroke[0];
    m_stroke[1] = r.m_stroke[1];
    m_italic = r.m_italic;
    m_originX = r.m_originX;
    m_originY = r.m_originY;
    m_remX = r.m_remX;
    m_remY = r.m_remY;
    m_lastFirst = r.m_lastFirst;
}

// Ends a run of drawing: the pending vertices go out, and a target, which has stayed locked since
// BeginAt, is unlocked and released.
void TVtMiniVecDraw::Flush()
{
    FlushBatch();
    if (m_target)
    {
        m_target->Unlock();
        m_target.reset();
        m_targetPixels = nullptr;
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    }
}

// Italic shear and scale: from font units (stored / 128) to quarter pixels, before rotation.
void TVtMiniVecDraw::Transform(float& x, float& y) const
{
    x /= 128.0f;
    y /= 128.0f;
    // y is negative above the baseline, so subtracting leans the top to the right: a point three
    // units up moves one unit right. Shearing before scaling keeps the slant a property of the
    // glyph.
    if (m_italic)
        x -= y / 3.0f;
    x *= m_hScale;
    y *= m_vScale;
}

// For fill edges. Strokes apply Transform to their centre line themselves and enter at
// AddTransformedEdge, so that their width is neither scaled nor sheared.
void TVtMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, int layer, int colour)
{
    Transform(x0, y0);
    Transform(x1, y1);
    AddTransformedEdge(x0, y0, x1, y1, layer, colour);
}

void TVtMiniVecDraw::AddTransformedEdge(float x0, float y0, float x1, float y1, int layer, int colour)
{
    // The rotation is about the shape's origin. With y growing downwards, a positive sine turns
    // the x axis towards the bottom of the screen.
    if (m_sin != 0.0f)
    {
        const float rx0 = x0 * m_cos - y0 * m_sin, ry0 = x0 * m_sin + y0 * m_cos;
        const float rx1 = x1 * m_cos - y1 * m_sin, ry1 = x1 * m_sin + y1 * m_cos;
        x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
    }
    // Edges are stored running downwards; dir remembers the original direction, which the stroke
    // layers need to count windings.
    int dir = 1;
    if (y1 < y0)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    // Rows are sampled at their centres; an edge that crosses no centre adds nothing.
    if (std::floor(y0 - 0.5f) == std::floor(y1 - 0.5f))
        return;
    // A NaN compares unequal to everything and so passes the test above. It must not reach the
    // sort, which needs a consistent order, or the conversions to int.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    TEdge edge;
    edge.x0 = x0;
    edge.y0 = y0;
    edge.x1 = x1;
    edge.y1 = y1;
    // The division is sound because an edge that got this far crosses a row centre, so y1 is
    // greater than y0.
    edge.slope = (x1 - x0) / (y1 - y0);
    edge.layer = layer;
    edge.colour = colour;
    edge.dir = dir;
    m_edges.push_back(edge);
}

// Turns a segment into a closed polygon with rounded ends, its outline lying the stroke width away
// from the centre line. A width of 1 reaches four quarter pixels to each side.
void TVtMiniVecDraw::AddStroke(float x0, float y0, float x1, float y1, int strokeIndex)
{
    const float width = m_stroke[strokeIndex];
    Transform(x0, y0);
    Transform(x1, y1);
    float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment of no length gets an arbitrary direction, so its two half circles still close into
    // a round dot.
    if (length > 0.0f)
        dx /= length, dy /= length;
    else
        dx = 1.0f, dy = 0.0f;
    const float radius = width * 4.0f; // quarter pixels
    // Wider strokes get finer ends: 3, 5 or 7 points per half circle, in steps of 90, 45 or 30
    // degrees. Two ends of 7 fill the 14 places of px and py, so more points need larger arrays.
    const int points = width > 4.0f ? 7 : (width > 2.0f ? 5 : 3);
    const float step = kPi / static_cast<float>(points - 1);
    // Half circles around the start (facing back) and the end (facing forward), one closed polygon.
    float px[14], py[14];
    int n = 0;
    for (int i = 0; i < points; ++i)
    {
        const float angle = kPi / 2.0f + step * static_cast<float>(i);
        const float c = std::cos(angle), s = std::sin(angle);
        px[n] = x0 + radius * (c * dx - s * dy);
        py[n] = y0 + radius * (c * dy + s * dx);
        ++n;
    }
    for (int i = 0; i < points; ++i)
    {
        const float angle = -kPi / 2.0f + step * static_cast<float>(i);
        const float c = std::cos(angle), s = std::sin(angle);
        px[n] = x1 + radius * (c * dx - s * dy);
        py[n] = y1 + radius * (c * dy + s * dx);
        ++n;
    }
    const int colour = strokeIndex == 0 ? 255 : 254;
    for (int i = 0; i < n; ++i)
    {
        const int j = (i + 1) % n;
        // The stroke index doubles as the layer, where windings are counted, so the overlapping
        // ends of neighbouring segments merge instead of cancelling out.
        AddTransformedEdge(px[i], py[i], px[j], py[j], strokeIndex, colour);
    }
}

// Turns the commands into edges, then sweeps them downwards in quarter-pixel rows. Each row's
// crossings are sorted and the stretches between them counted per pixel and slot; after four such
// rows EmitRow turns the counts into spans.
void TVtMiniVecDraw::Rasterise(TShapeBytes stream, const TKey& key, int px, int py)
{
    ++m_rasterCount;
    m_edges.clear();
    int layer = kFirstFillLayer;
    int paletteBase = 0;
    int paletteCount = 0;
    int fill = 0, alt = 0;
    float cx = 0.0f, cy = 0.0f;

    const auto segment = [&](float x0, float y0, float x1, float y1)
    {
        for (int s = 0; s < 2; ++s)
            if (m_stroke[s] != 0.0f)
                AddStroke(x0, y0, x1, y1, s);
        // The edge is added even when both colours are 0, because it still has to toggle its layer
        // between inside and outside.
        const int colour = fill != 0 ? fill : alt;
        AddEdge(x0, y0, x1, y1, layer, colour);
    };

    TShapeReader reader(stream);
    TShapeCommand command;
    while (reader.Next(command))
    {
        switch (command.code)
        {
        case kShapeNewLayer:
            // The layer state holds two fill layers; later layers share the last one.
            layer = std::min(layer + 1, kLayers - 1);
            // Colour numbers in the new layer count on from the palette entries defined so far.
            // After two palette commands, colour 2 means entry 4, the one this layer's first
            // palette command sets.
            paletteBase = paletteCount;
            fill = alt = 0;
            break;
        case kShapeFillColour:
            // 0 means no fill and must stay 0, so the base is added only to other numbers.
            fill = command.colour ? std::min(command.colour + paletteBase, 255) : 0;
            break;
        case kShapeAltColour:
            alt = command.colour ? std::min(command.colour + paletteBase, 255) : 0;
            break;
        case kShapeMove:
            cx = command.x, cy = command.y;
            break;
        case kShapeLine:
            segment(cx, cy, command.x, command.y);
            cx = command.x, cy = command.y;
            break;
        case kShapeCurve:
            // A quadratic curve becomes three chords, ending at t = 1/3, 2/3 and 1. A coordinate
            // going from 0 by control 90 back to 0 passes through about 40, 40 and 0.
            for (int k = 1; k <= 3; ++k)
            {
                const float t = static_cast<float>(k) / 3.0f, u = 1.0f - t;
                const float nx = u * u * cx + 2 * u * t * command.cx + t * t * command.x;
                const float ny = u * u * cy + 2 * u * t * command.cy + t * t * command.y;
                const float ex = k == 3 ? static_cast<float>(command.x) : nx;
                const float ey = k == 3 ? static_cast<float>(command.y) : ny;
                float sx = k == 1 ? cx : 0.0f, sy = k == 1 ? cy : 0.0f;
                if (k > 1)
                {
                    // The start is worked out with the same formula as the previous chord's end,
                    // so consecutive chords meet and the outline has no gap.
                    const float pt = static_cast<float>(k - 1) / 3.0f, pu = 1.0f - pt;
                    sx = pu * pu * cx + 2 * pu * pt * command.cx + pt * pt * command.x;
                    sy = pu * pu * cy + 2 * pu * pt * command.cy + pt * pt * command.y;
                }
                segment(sx, sy, ex, ey);
            }
            cx = command.x, cy = command.y;
            break;
        case kShapePalette:
            // Shape colours count up behind the text entry and stay clear of the stroke entries.
            if (paletteCount < 252)
            {
                ++paletteCount;
                SetPaletteColor(paletteCount + 1,
                                TColor(command.r / 255.0f, command.g / 255.0f, command.b / 255.0f, 1), 1.0f);
            }
            break;
        default:
            break;
        }
    }
    if (m_edges.empty())
        return;

    // Sub-pixel phase.
    for (auto& e : m_edges)
    {
        // The phase is added after rotation, so it shifts along the screen's axes.
        e.x0 += key.sx, e.x1 += key.sx;
        e.y0 += key.sy, e.y1 += key.sy;
    }
    // Sorting by upper end lets the sweep take up edges with one index that only moves forward.
    std::sort(m_edges.begin(), m_edges.end(), [](const TEdge& a, const TEdge& b) { return a.y0 < b.y0; });
    float top = m_edges.front().y0, bottom = m_edges.front().y1;
    for (const auto& e : m_edges)
        bottom = std::max(bottom, e.y1);
    // Spans reach at most kRowHalfWidth pixels from the origin.
    const float limit = static_cast<float>(kRowHalfWidth * 4);
    top = std::max(top, -limit);
    bottom = std::min(bottom, limit);
    // First row whose centre lies below the top, and last whose centre lies above the bottom: from
    // 2.3 to 6.2 these are rows 2 and 5, with centres 2.5 and 5.5.
    const int firstRow = static_cast<int>(std::floor(top - 0.5f)) + 1;
    const int lastRow = static_cast<int>(std::ceil(bottom - 0.5f)) - 1;

    for (int s = 0; s < kSlots; ++s)
        m_rowUsed[s] = false;
    m_active.clear();
    std::size_t next = 0;
    int pixelRow = FloorDiv4(firstRow);
    for (int r = firstRow; r <= lastRow; ++r)
    {
        if (FloorDiv4(r) != pixelRow)
        {
            // The counters serve one pixel row at a time, so they must be emitted and zeroed
            // before the next pixel row adds to them.
            EmitRow(pixelRow, px, py);
            pixelRow = FloorDiv4(r);
        }
        const float yc = static_cast<float>(r) + 0.5f;
        // Remove finished edges, add the ones that start above this row's centre.
        m_active.erase(
            std::remove_if(m_active.begin(), m_active.end(), [&](int i) { return m_edges[i].y1 <= yc; }),
            m_active.end());
        while (next < m_edges.size() && m_edges[next].y0 <= yc)
        {
            // Edges that ended above this centre are skipped for good; that happens when the top
            // was cut to the limit and the sweep starts below them.
            if (m_edges[next].y1 > yc)
                m_active.push_back(static_cast<int>(next));
            ++next;
        }
        if (m_active.empty())
            continue;
        m_crossings.clear();
        for (int i : m_active)
        {
            const TEdge& e = m_edges[i];
            m_crossings.emplace_back(e.x0 + (yc - e.y0) * e.slope, i);
        }
        // Rows are nearly sorted from one to the next: an exchange sort is cheapest.
        for (std::size_t i = 1; i < m_crossings.size(); ++i)
            for (std::size_t j = i; j > 0 && m_crossings[j].first < m_crossings[j - 1].first; --j)
                std::swap(m_crossings[j], m_crossings[j - 1]);

        int state[kLayers] = {0, 0, 0, 0};
        // The strokes have fixed colours; a fill layer takes its colour from the edge that opens
        // it.
        int colourOf[kLayers] = {255, 254, 0, 0};
        float from = m_crossings.front().first;
        for (const auto& crossing : m_crossings)
        {
            const float to = crossing.first;
            int colour = 0;
            // The highest open layer wins, so fills cover strokes. If its colour is 0 nothing is
            // drawn there, not even from the layers below.
            for (int l = kLayers - 1; l >= 0; --l)
                if (state[l] != 0)
                {
                    colour = colourOf[l];
                    break;
                }
            if (colour != 0 && to > from)
            {
                const int q0 = static_cast<int>(std::lround(from)), q1 = static_cast<int>(std::lround(to));
                AccumulateSpan(m_entrySlot[colour], q0, q1);
            }
            const TEdge& e = m_edges[crossing.second];
            // Strokes add up directions and are inside while the sum is not zero. Fills flip at
            // each crossing, so a contour within another cuts a hole.
            if (e.layer < kFirstFillLayer)
                state[e.layer] += e.dir;
            else
            {
                state[e.layer] ^= 1;
                if (state[e.layer])
                    colourOf[e.layer] = e.colour;
            }
            from = to;
        }
    }
    // The loop emits a row when it enters the next one, so the last one is still pending here.
    EmitRow(pixelRow, px, py);
}

// Adds the quarters from q0 up to but not including q1 to the pixels they lie in. From 5 to 14,
// pixel 1 gets 3, pixel 2 gets 4 and pixel 3 gets 2, nine in all.
void TVtMiniVecDraw::AccumulateSpan(int slot, int q0, int q1)
{
    const int lo = -kRowHalfWidth * 4, hi = kRowHalfWidth * 4;
    // Clamping keeps the indices within the row: the largest q1, 6400, ends in pixel 1599, index
    // 3199.
    q0 = std::clamp(q0, lo, hi);
    q1 = std::clamp(q1, lo, hi);
    if (q1 <= q0)
        return;
    std::vector<uint8_t>& row = m_rows[slot];
    const int p0 = FloorDiv4(q0), p1 = FloorDiv4(q1 - 1);
    const int i0 = p0 + kRowHalfWidth, i1 = p1 + kRowHalfWidth;
    if (p0 == p1)
        row[i0] = static_cast<uint8_t>(row[i0] + (q1 - q0));
    else
    {
        row[i0] = static_cast<uint8_t>(row[i0] + (4 - (q0 & 3)));
        for (int i = i0 + 1; i < i1; ++i)
            row[i] = static_cast<uint8_t>(row[i] + 4);
        row[i1] = static_cast<uint8_t>(row[i1] + ((q1 - 1) & 3) + 1);
    }
    // The touched range spares EmitRow a scan of the whole row.
    if (!m_rowUsed[slot])
    {
        m_rowUsed[slot] = true;
        m_rowMin[slot] = i0;
        m_rowMax[slot] = i1;
    }
    else
    {
        m_rowMin[slot] = std::min(m_rowMin[slot], i0);
        m_rowMax[slot] = std::max(m_rowMax[slot], i1);
    }
}

// Slots go out in rising order, so within a pixel row the stroke of slot 0 lies at the bottom and
// the text colour of slot 3 on top.
void TVtMiniVecDraw::EmitRow(int pixelY, int px, int py)
{
    for (int slot = 0; slot < kSlots; ++slot)
    {
        if (!m_rowUsed[slot])
            continue;
        m_rowUsed[slot] = false;
        std::vector<uint8_t>& row = m_rows[slot];
        int i = m_rowMin[slot];
        const int end = m_rowMax[slot];
        while (i <= end)
        {
            // Four columns by four rows make 16 samples per pixel, so a count of 16 is full
            // coverage and becomes step 15.
            const int c = std::min<int>(row[i], 16);
            int j = i + 1;
            while (j <= end && std::min<int>(row[j], 16) == c)
                ++j;
            if (c > 0)
            {
                // The span is stored relative to the shape's origin, so that it can be replayed
                // anywhere; px and py are added only in PutSpan.
                const TVecSpan span{static_cast<int16_t>(i - kRowHalfWidth),
                                    static_cast<int16_t>(j - kRowHalfWidth), static_cast<int16_t>(pixelY),
                                    static_cast<uint8_t>(c - 1), static_cast<uint8_t>(slot)};
                AddSpanRecord(span);
                PutSpan(span.startX, span.endX, span.y, span.step, span.slot, px, py);
            }
            // The counters must return to zero here, since the next pixel row and later shapes add
            // to them without clearing.
            for (int k = i; k < j; ++k)
                row[k] = 0;
            i = j;
        }
    }
}

// Without a registered maker, or when it returns none, the present offsets and batch size stay as
// they are.
void TVtMiniVecDraw::Calibrate()
{
    if (!TargetMaker())
        return;
    std::unique_ptr<IVecCalibrationTarget> target = TargetMaker()();
    if (target)
        Calibrate(*target);
}

// Draws the same two short lines with 128 combinations of offsets, reads the pixels back and keeps
// a combination that lit exactly the wanted ones. If none does, it falls back to fixed offsets and
// may try once more with smaller batches.
void TVtMiniVecDraw::Calibrate(IVecCalibrationTarget& target)
{
    constexpr int kWidth = 800, kHeight = 512, kSamples = 128;
    if (!target.Create(kWidth, kHeight))
        return;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        bool drawn = target.Begin();
        std::vector<uint32_t> pixels;
        int pitch = 0;
        if (drawn)
        {
            SetPaletteColor(0, TColor(1, 1, 1, 1), 1.0f);
            const uint32_t colour = 0xFFFFFFFFu;
            std::vector<TTransformedVertex> batch;
            for (int g = 0; g < kSamples; ++g)
            {
                // The sample number encodes the offsets: the low three bits the end, the next two
                // the start, the rest the row. Sample 37 gives start -1, end 0.25 and row 0.25.
                const float os = static_cast<float>((g >> 3) & 3) * 0.25f - 1.0f;
                const float oe = static_cast<float>(g & 7) * 0.25f - 1.0f;
                const float oy = static_cast<float>(g / 32) * 0.25f;
                for (int k = 0; k < 2; ++k)
                {
                    // Each sample has a cell four pixels wide, with a line in its second pixel on
                    // row 1 and another in its third on row 2. 128 cells take 512 of the 800
                    // pixels.
                    const float startQ = static_cast<float>((k == 0 ? 4 : 8) + 16 * g);
                    const float row = k == 0 ? 1.0f : 2.0f;
                    batch.push_back(TTransformedVertex{startQ / 4 + os, row + oy, 0.1f, 0.5f, colour, 0, 0});
                    batch.push_back(
                        TTransformedVertex{(startQ + 3) / 4 + oe, row + oy, 0.1f, 0.5f, colour, 0, 0});
                    // The trial uses the batch size of real drawing, so it also shows whether
                    // batches of that size arrive at all.
                    if (static_cast<int>(batch.size()) >= m_batchSize)
                    {
                        target.DrawLines(batch.data(), static_cast<int>(batch.size()));
                        batch.clear();
                    }
                }
            }
            if (!batch.empty())
                target.DrawLines(batch.data(), static_cast<int>(batch.size()));
            target.End();
            drawn = target.ReadPixels(pixels, pitch) && pitch >= kWidth &&
                    pixels.size() >= static_cast<std::size_t>(pitch) * 4;
        }
        int best = -1;
        uint64_t bestSum = 0;
        int dark = 0;
        if (drawn)
        {
            const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * pitch + x]; };
            const auto lit = [&](int x, int y) { return (at(x, y) & 0x00FFFFFFu) != 0; };
            for (int g = 0; g < kSamples; ++g)
            {
                const int o = 1 + 4 * g;
                bool any = false;
                for (int y = 0; y < 4; ++y)
                    for (int x = o - 1; x <= o + 2; ++x)
                        any = any || lit(x, y);
                if (!any)
                    ++dark;
                // Only the two intended pixels may be lit. Their neighbours are checked too, so
                // offsets that make a line too long or move it to another row are turned down.
                const bool good = lit(o, 1) && lit(o + 1, 2) && !lit(o - 1, 1) && !lit(o + 1, 1) &&
                                  !lit(o, 0) && !lit(o, 2) && !lit(o + 2, 2) && !lit(o + 1, 3);
                if (!good)
                    continue;
                const uint64_t sum = static_cast<uint64_t>(at(o, 1)) + at(o + 1, 2);
                // The brightest pair wins, and among equals the later sample.
                if (best < 0 || sum >= bestSum)
                    best = g, bestSum = sum;
            }
        }
        if (best >= 0)
        {
            // Decodes the sample number just as it was encoded when drawing, so the two places
            // must change together.
            SetPixelOffsets(static_cast<float>((best >> 3) & 3) * 0.25f - 1.0f,
                            static_cast<float>(best & 7) * 0.25f - 1.0f,
                            static_cast<float>(best / 32) * 0.25f);
            return;
        }
        SetPixelOffsets(-0.75f, -0.75f, 0.25f);
        // Another attempt is worth making only when the picture could be read, more than 75 of the
        // 128 cells stayed dark, and the batches are not small already.
        if (!(drawn && dark > 75 && m_batchSize != kSmallBatch))
            return;
        m_batchSize = kSmallBatch;
    }
}
} // namespace TS50
