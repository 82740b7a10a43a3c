// The vector-shape rasteriser: shapes into runs of pixel coverage, drawn through the renderer.
#pragma once

#include "core/base/color.h"
#include "core/render/rendertypes.h"
#include "core/text/shapecommands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TS50
{
class TTexture;
using TTexturePtr = std::shared_ptr<TTexture>;

// One horizontal run of pixels of equal coverage, relative to a shape's pixel origin; end is exclusive.
// A record whose step is kSpanEndStep closes a shape's cached list.
struct TVecSpan
{
    int16_t startX;
    int16_t endX;
    int16_t y;
    uint8_t step; // coverage ramp step 0..31
    uint8_t slot; // coverage slot 0..3
};
constexpr uint8_t kSpanEndStep = 255;

// The drawing side calibration needs: a render target of 800 x 512 pixels, filled, drawn into with line
// vertices and read back. The renderer provides one; tests provide their own.
class IVecCalibrationTarget;

// What one run of drawing sent to the screen, kept to be sent again unchanged: its vertices in the
// batches they went out in, the ramps it started from and the drawing state it left. The vertices of all
// recordings together stay within a budget; a recording that would pass it is not kept.
class TVecRecording
{
public:
    TVecRecording() = default;
    ~TVecRecording() { Clear(); }
    TVecRecording(const TVecRecording&) = delete;
    TVecRecording& operator=(const TVecRecording&) = delete;

    bool IsValid() const { return m_valid; }
    void Clear();
    std::size_t GetVertexCount() const { return m_vertices.size(); }
    // Bytes the vertices of every kept recording take, and the most they may take.
    static std::size_t GetTotalBytes();
    static constexpr std::size_t kBudgetBytes = 8u << 20;
    static constexpr std::size_t kMostVertices = 32768;

private:
    friend class TVtMiniVecDraw;
    bool m_valid = false;
    bool m_overflowed = false;
    std::size_t m_accounted = 0;
    std::vector<TTransformedVertex> m_vertices;
    std::vector<int> m_batchEnds;
    std::vector<uint32_t> m_rampsBefore, m_rampsAfter, m_shadesAfter;
    float m_offStart = 0, m_offEnd = 0, m_offY = 0;
    int m_batchSize = 0;
    int m_rasterCount = 0;
    int m_replayCount = 0;
    float m_hScale = 0, m_vScale = 0, m_stroke[2] = {0, 0};
    bool m_italic = false;
    int m_originX = 0, m_originY = 0, m_remX = 0, m_remY = 0, m_lastFirst = -1;
};

class IVecCalibrationTarget
{
public:
    virtual ~IVecCalibrationTarget() = default;
    // False when the target cannot be created; calibration is then skipped.
    virtual bool Create(int width, int height) = 0;
    // Begins drawing into the target and fills its top four rows with opaque black.
    virtual bool Begin() = 0;
    virtual void DrawLines(const TTransformedVertex* vertices, int count) = 0;
    virtual void End() = 0;
    // The target's pixels (0xAARRGGBB), pitch in pixels; false when they cannot be read.
    virtual bool ReadPixels(std::vector<uint32_t>& pixels, int& pitch) = 0;
};

// The rasteriser of small vector shapes (above all glyphs) into anti-aliased spans at quarter-pixel
// precision. Spans become line-list vertex pairs drawn in batches, or are blended into a locked target
// texture. Rasterised shapes are cached as spans keyed by stream, sub-pixel phase, scales, strokes,
// italic and rotation; a cached shape replays with whatever ramps the palette holds.
class TVtMiniVecDraw
{
public:
    static constexpr int kPaletteSize = 256;
    static constexpr int kSlots = 4;
    static constexpr int kRampSteps = 32;
    static constexpr int kRowHalfWidth = 1600;
    static constexpr int kBuckets = 2039;
    static constexpr int kSpanBlock = 8192;
    // The span cache is emptied when it holds this many spans (about 32 MB): text drawn at ever new
    // scales or rotations, such as a zooming title, would otherwise grow it without end.
    static constexpr int kMaxCachedSpans = 1 << 22;
    static constexpr int kDefaultBatch = 256;
    static constexpr int kSmallBatch = 64;

    // Where batches go when no target texture is set: the renderer's line-list draw by default.
    using TBatchSink = std::function<void(const TTransformedVertex* vertices, int count)>;

    TVtMiniVecDraw();
    // Without calibration: for tests and tools that drive it by hand.
    explicit TVtMiniVecDraw(bool calibrate);
    ~TVtMiniVecDraw();
    TVtMiniVecDraw(const TVtMiniVecDraw&) = delete;
    TVtMiniVecDraw& operator=(const TVtMiniVecDraw&) = delete;

    static TVtMiniVecDraw& Get();

    void SetPaletteColor(int entry, const TColor& colour, float opacity);
    TColor32 GetRampColor(int slot, int step) const { return m_ramps[slot & 3][step & 31]; }
    TColor32 GetEdgeShade(int entry, int k) const { return m_edgeShades[entry & 255][k & 3]; }
    static int GetSlotOfEntry(int entry);

    // Drawing parameters of the next shapes: scales in quarter pixels per font unit, stroke widths in
    // pixels (0 none), the italic shear and the rotation.
    void SetScale(float horizontal, float vertical)
    {
        m_hScale = horizontal;
        m_vScale = vertical;
    }
    void SetStrokes(float width0, float width1)
    {
        m_stroke[0] = width0;
        m_stroke[1] = width1;
    }
    void SetItalic(bool italic) { m_italic = italic; }
    void SetRotation(float cosine, float sine)
    {
        m_cos = cosine;
        m_sin = sine;
    }

    // x and y in pixels; the quarter-pixel remainders go into the shapes' sub-pixel phase.
    void BeginAt(float x, float y, const TTexturePtr& target = nullptr);
    // Draws the shape at the origin plus (dx, dy) quarter pixels.
    void DrawShape(TShapeBytes stream, int dx, int dy);
    void Flush();
    void FlushBatch();

    // Recording what a draw sends to the screen. It starts only at a clean point (no target texture, the
    // batch empty, no observer) and the recording is kept only when every shape came from the span cache,
    // so that sending it again leaves the palette, parameters and screen as drawing it would.
    bool BeginRecording(TVecRecording& recording);
    void EndRecording();
    // True when sending the recording gives what drawing again would: the same ramps to start from, the
    // same pixel offsets and batch size, a clean point.
    bool CanReplay(const TVecRecording& recording) const;
    void Replay(const TVecRecording& recording);

    void Calibrate();
    void Calibrate(IVecCalibrationTarget& target);
    void SetBatchSink(TBatchSink sink) { m_sink = std::move(sink); }
    const TBatchSink& GetBatchSink() const { return m_sink; }
    // Calibration needs a target; the renderer registers a maker of one.
    using TTargetMaker = std::function<std::unique_ptr<IVecCalibrationTarget>()>;
    static void SetCalibrationTargetMaker(TTargetMaker maker);

    void GetPixelOffsets(float& startX, float& endX, float& y) const
    {
        startX = m_offStart;
        endX = m_offEnd;
        y = m_offY;
    }
    void SetPixelOffsets(float startX, float endX, float y)
    {
        m_offStart = startX;
        m_offEnd = endX;
        m_offY = y;
    }
    int GetBatchSize() const { return m_batchSize; }
    int GetCacheEntryCount() const { return m_entryCount; }
    int GetCachedSpanCount() const { return m_spanCount; }
    // Forgets every cached shape; the span blocks are kept for reuse.
    void ClearCache();
    // Tests lower the bound to see the cache emptied.
    void SetCachedSpanLimit(int spans) { m_cachedSpanLimit = spans; }
    int GetRasterCount() const { return m_rasterCount; }
    int GetReplayCount() const { return m_replayCount; }
    // The cached spans of the shape drawn last (without the end record).
    std::vector<TVecSpan> GetLastSpans() const;
    // Spans emitted by the last DrawShape with their pixel position added, for tests and tools.
    void SetSpanObserver(std::function<void(int x0, int x1, int y, TColor32 colour, int slot)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    struct TKey
    {
        const uint8_t* stream;
        int sx, sy;
        float hScale, vScale, stroke0, stroke1;
        int italic;
        float cosine, sine;
        bool operator==(const TKey& o) const;
    };
    struct TEntry
    {
        TKey key;
        int firstSpan;
        int next;
    };
    struct TEdge
    {
        float x0, y0, x1, y1; // quarter pixels, y0 < y1
        float slope;          // dx per quarter row
        int layer;
        int colour;
        int dir; // +1 down as given, -1 flipped
    };

    void Rasterise(TShapeBytes stream, const TKey& key, int px, int py);
    void Transform(float& x, float& y) const;
    void AddEdge(float x0, float y0, float x1, float y1, int layer, int colour);
    void AddTransformedEdge(float x0, float y0, float x1, float y1, int layer, int colour);
    void AddStroke(float x0, float y0, float x1, float y1, int strokeIndex);
    void AccumulateSpan(int slot, int q0, int q1);
    void EmitRow(int pixelY, int px, int py);
    void ReplaySpans(int first, int px, int py);
    void PutSpan(int x0, int x1, int y, int step, int slot, int px, int py);
    void AddSpanRecord(const TVecSpan& span);
    const TVecSpan& SpanAt(int position) const
    {
        return m_spans[position / kSpanBlock][position % kSpanBlock];
    }

    // Palette and ramps.
    uint8_t m_entrySlot[kPaletteSize];
    TColor32 m_edgeShades[kPaletteSize][4];
    TColor32 m_ramps[kSlots][kRampSteps];

    // Parameters.
    float m_hScale = 1.0f, m_vScale = 1.0f;
    float m_stroke[2] = {0.0f, 0.0f};
    bool m_italic = false;
    float m_cos = 1.0f, m_sin = 0.0f;

    // Origin.
    int m_originX = 0, m_originY = 0, m_remX = 0, m_remY = 0;
    TTexturePtr m_target;
    uint32_t* m_targetPixels = nullptr;
    int m_targetPitch = 0, m_targetWidth = 0, m_targetHeight = 0;

    // Cache.
    std::vector<int> m_buckets;
    std::vector<TEntry> m_entries;
    std::vector<std::unique_ptr<TVecSpan[]>> m_spans;
    int m_spanCount = 0;
    int m_cachedSpanLimit = kMaxCachedSpans;
    int m_fontGeneration = 0; // the font cache's when the cached shapes were made
    int m_entryCount = 0;
    int m_lastFirst = -1;
    int m_rasterCount = 0;
    int m_replayCount = 0;

    // Working stores.
    std::vector<TEdge> m_edges;
    std::vector<int> m_active;
    std::vector<std::pair<float, int>> m_crossings;
    std::vector<uint8_t> m_rows[kSlots];
    bool m_rowUsed[kSlots] = {};
    int m_rowMin[kSlots], m_rowMax[kSlots];

    // Batch.
    TVecRecording* m_recording = nullptr;
    std::vector<TTransformedVertex> m_batch;
    int m_batchSize = kDefaultBatch;
    float m_offStart = 0.25f, m_offEnd = 0.25f, m_offY = 0.25f;
    TBatchSink m_sink;
    std::function<void(int, int, int, TColor32, int)> m_observer;
};
} // namespace TS50
