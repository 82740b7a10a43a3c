// Banded rasterisation of a frame on several cores.
#pragma once
// Banded rasterisation on several cores: the device records a frame's primitives and clears with the
// raster state each was drawn under, and at a flush every band of target rows is drawn by its own
// thread replaying all of them in order, clipped to its rows. A pixel sees the same operations in the
// same order whatever the number of bands, so the bytes do not depend on it.

#include "platform/graphics/softraster.h"

#include <memory>
#include <mutex>
#include <vector>

namespace TS50
{

class SoftTexture;

class TSoftBands
{
public:
    // threads > 1: the number of threads (and bands) a flush uses.
    explicit TSoftBands(int threads);
    ~TSoftBands();

    // The number of threads a device uses when its options leave it open: one per processor.
    static int ProcessorCount();

    // The state the primitives recorded after it are drawn under; what it reads and writes is kept
    // alive until the flush. Answers a stamp for the primitive calls: they answer false, recording
    // nothing, once a flush has passed since (the state must then be given again).
    uint64_t SetState(const RasterState& state, std::vector<std::shared_ptr<const void>> keep);
    bool Triangle(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    bool Rect(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
              const RasterVertex& d);
    bool Line(uint64_t stamp, const RasterVertex& a, const RasterVertex& b);
    bool Point(uint64_t stamp, const RasterVertex& a);
    // Fills a rectangle of the colour target and/or the depth target, in the recorded order.
    void Clear(const GfxRect& rect, SoftImage* color, uint32_t value, SoftImage* depth, float z);

    // Draws everything recorded so far; the targets then hold the frame.
    void Flush();
    // Flushes when recorded work reads or writes this image (a texture level, a target).
    void FlushIfUses(const SoftImage* image);
    bool Empty() const;

private:
    enum class Kind : uint8_t
    {
        Triangle,
        Rect,
        Line,
        Point,
        Clear
    };
    struct Command
    {
        Kind kind;
        uint32_t state;
        float yMin, yMax; // rows the command can touch, for skipping it in other bands
        RasterVertex v[4];
        // Clears
        GfxRect rect;
        SoftImage* color;
        SoftImage* depth;
        uint32_t value;
        float z;
    };
    struct Snapshot
    {
        RasterState state;
        std::vector<std::shared_ptr<const void>> keep;
    };

    bool Push(uint64_t stamp, Kind kind, const RasterVertex* const* v, int n);
    void DrawBand(int band, int slot);
    void Note(const SoftImage* image);
    void NoteState(const RasterState& state);

    const int m_threads;
    mutable std::mutex m_mutex;
    std::vector<Snapshot> m_states;
    std::vector<Command> m_commands;
    std::vector<const SoftImage*> m_images; // every image the recorded work touches
    int m_rows = 0;                         // target height of the recorded work
    int m_bandCount = 0;
    uint64_t m_flushes = 0;
    double m_work = 0; // pixels the recorded work covers, about
    std::vector<std::unique_ptr<SoftRasterizer>> m_rasterizers; // one per thread
};

} // namespace TS50
