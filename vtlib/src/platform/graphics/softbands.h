// Banded rasterisation of a frame on several cores.
#pragma once
// Banded rasterisation on several cores: the device records a frame's primitives and clears with the
// raster state each was drawn under, and every band of target rows is drawn by one thread at a time
// replaying all of them in order, clipped to its rows. A pixel sees the same operations in the same
// order whatever the number of bands, so the bytes do not depend on it. Once the recorded work pays
// for other threads, they start on the bands while recording goes on; a flush finishes them.
// Recording and flushing are called from the device's thread only.

#include "platform/graphics/softraster.h"

#include <deque>
#include <memory>
#include <vector>

namespace TS50
{

class SoftTexture;
struct TBandFrame;

class TSoftBands
{
public:
    // threads > 1: the number of threads (and bands) a flush uses.
    explicit TSoftBands(int threads);
    ~TSoftBands();

    // The number of threads a device uses when its options leave it open: one per processor the
    // process may use.
    static int ProcessorCount();
    // Makes starting a worker thread past the first `workers` fail, as on a system with no room for
    // more threads; -1 lifts the limit (and lets frames have every worker again). For tests.
    static void LimitThreads(int workers);

    // The state the primitives recorded after it are drawn under; what it reads and writes is kept
    // alive until the flush. Answers a stamp for the primitive calls: they answer false, recording
    // nothing, once a flush has passed since (the state must then be given again).
    uint64_t SetState(const RasterState& state, std::vector<std::shared_ptr<const void>> keep);
    bool Triangle(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // A quad SoftRasterizer::IsAffineRect has taken, in fan order.
    bool Rect(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
              const RasterVertex& d);
    bool Line(uint64_t stamp, const RasterVertex& a, const RasterVertex& b);
    bool Point(uint64_t stamp, const RasterVertex& a);
    // A level span of one colour: SoftRasterizer::FillLevelSpan of it under the state.
    bool Span(uint64_t stamp, int y, int from, int to, uint32_t colour);
    // Fills a rectangle of the colour target and/or the depth target, in the recorded order.
    void Clear(const GfxRect& rect, SoftImage* color, uint32_t value, SoftImage* depth, float z);

    // Draws everything recorded so far; the targets then hold the frame.
    void Flush();
    // Flushes when recorded work reads or writes this image (a texture level, a target).
    void FlushIfUses(const SoftImage* image);
    bool Empty() const;

private:
    struct Snapshot
    {
        RasterState state;
        std::vector<std::shared_ptr<const void>> keep;
    };

    template <int kCorners>
    bool Push(uint64_t stamp, int kind, const RasterVertex* const* v, float xMin, float xMax);
    void Published();
    // Hands the bands to other threads (`workers` of them now, more as the work grows); false when
    // another device's frame has them.
    bool StartStream(int workers);
    void WakeWorkers(int workers);
    void Note(const SoftImage* image);
    void NoteState(const RasterState& state);
    // Flushes first when drawing into rows the running bands do not cover.
    void MakeRoom(const SoftImage* a, const SoftImage* b);

    const int m_threads;
    std::shared_ptr<TBandFrame> m_frame;    // the recorded commands and the bands, shared with the workers
    std::deque<Snapshot> m_states;          // stays where it is while recording grows
    const RasterState* m_current = nullptr; // the last of them, which primitives are recorded under
    std::vector<const SoftImage*> m_images; // every image the recorded work touches
    int m_rows = 0;                         // target height of the recorded work
    uint64_t m_flushes = 0;
    double m_work = 0; // pixels the recorded work covers, about
    bool m_streaming = false;
    bool m_streamRefused = false;  // the workers were busy with another frame when asked
    int m_woken = 0;               // workers given the running frame
    uint64_t m_publishedCount = 0; // commands handed to them so far, and the work they bring
    double m_publishedWork = 0;
    double m_wokenWork = 0; // m_work when sleeping workers were last woken
};

} // namespace TS50
