// Consecutive draws of opaque triangles that write their depth, drawn last to first.
#pragma once

#include "platform/graphics/softraster.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
// A figure is drawn inside out (its body, then the clothes over it, then the hair), so most of what its
// first draws shade is painted over by its last. Drawn last to first, each depth stored marked one step of
// the float below its 16-bit step and only pixels whose mark is less than the stored depth passing, the
// hidden pixels fail their depth test before they are shaded, and the targets end as drawn first to last:
// at each pixel the last of the nearest triangles wins either way (a mark is less than a step of the
// buffer exactly where its depth is less or equal, and less than another mark exactly where its depth is
// less). The marks are settled back to their steps before anything else reads the depth under them; a
// clear that covers them first spares that (each figure's clear mostly does, and the next frame's).
//
// The device records only draws SoftRasterizer::DrawsInAnyOrder allows, and flushes the run before
// anything else touches its targets or the textures it reads.
class TSoftNearFirstRun
{
public:
    bool Empty() const { return m_used == 0; }
    // The target and depth buffer every draw of the run shares.
    bool SameTargets(const RasterState& state) const;
    // Starts a draw under this state; its triangles follow. What it reads and writes is kept alive until
    // the flush.
    void Begin(const RasterState& state, std::vector<std::shared_ptr<const void>> keep,
               std::shared_ptr<const void> depthSurface);
    void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // Draws what was recorded; the targets then hold what the draws would have left drawn as they came, but
    // for depths still marked.
    void Flush();
    // Before the depth under area is read: settles the marks there.
    void Reading(const float* depth, const GfxRect& area);
    // After a clear of the depth in area: the marks there are gone.
    void Cleared(const float* depth, const GfxRect& area);
    // Settles every mark (before the depth buffer is changed or let go).
    void Settle();
    // How many flushes, of every device, have drawn their run last to first (for tests).
    static uint64_t ReversedFlushes();

private:
    struct Call
    {
        RasterState state;
        std::vector<std::shared_ptr<const void>> keep;
        size_t end = 0; // one past its last corner
    };
    // The rectangle of the depth buffer the recorded triangles can reach.
    GfxRect Reach() const;
    void Replay(bool reversed);
    void SettleRect(const GfxRect& r);

    SoftRasterizer m_raster;
    std::vector<Call> m_calls; // the first m_used are the run; the rest keep their storage
    size_t m_used = 0;
    std::vector<RasterVertex> m_corners;
    std::shared_ptr<const void> m_runDepth; // the depth surface of the run
    // The rectangles of one depth buffer that may hold marks, and that buffer, kept alive.
    std::vector<GfxRect> m_marked;
    float* m_markedDepth = nullptr;
    size_t m_markedPitch = 0;
    std::shared_ptr<const void> m_markedSurface;
};
} // namespace TS50
