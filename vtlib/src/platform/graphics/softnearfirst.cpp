// Consecutive draws of opaque triangles that write their depth, drawn last to first.
#include "platform/graphics/softnearfirst.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace TS50
{
namespace
{
std::atomic<uint64_t> g_reversedFlushes{0};
} // namespace

uint64_t TSoftNearFirstRun::ReversedFlushes()
{
    return g_reversedFlushes.load(std::memory_order_relaxed);
}

bool TSoftNearFirstRun::SameTargets(const RasterState& state) const
{
    if (m_used == 0)
        return true;
    const RasterState& first = m_calls[0].state;
    return first.color == state.color && first.depth == state.depth && first.depthPitch == state.depthPitch;
}

void TSoftNearFirstRun::Begin(const RasterState& state, std::vector<std::shared_ptr<const void>> keep)
{
    if (m_used == m_calls.size())
        m_calls.emplace_back();
    Call& call = m_calls[m_used++];
    call.state = state;
    call.keep = std::move(keep);
    call.end = m_corners.size();
}

void TSoftNearFirstRun::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    m_corners.push_back(a);
    m_corners.push_back(b);
    m_corners.push_back(c);
    m_calls[m_used - 1].end = m_corners.size();
}

GfxRect TSoftNearFirstRun::Reach() const
{
    GfxRect all{0, 0, 0, 0};
    size_t first = 0;
    for (size_t i = 0; i < m_used; ++i)
    {
        const Call& call = m_calls[i];
        // The rasteriser drops corners that are no number or out past its range.
        float x0 = 65536.0f, x1 = -65536.0f, y0 = 65536.0f, y1 = -65536.0f;
        for (size_t k = first; k < call.end; ++k)
            if (std::fabs(m_corners[k].x) < 65536.0f && std::fabs(m_corners[k].y) < 65536.0f)
            {
                x0 = std::min(x0, m_corners[k].x);
                x1 = std::max(x1, m_corners[k].x);
                y0 = std::min(y0, m_corners[k].y);
                y1 = std::max(y1, m_corners[k].y);
            }
        first = call.end;
        // A pixel or more of margin about the corners: the rasteriser never reaches past it.
        const GfxRect& clip = call.state.clip;
        const GfxRect r{std::max(clip.left, int32_t(std::floor(x0)) - 1),
                        std::max(clip.top, int32_t(std::floor(y0)) - 1),
                        std::min(clip.right, int32_t(std::ceil(x1)) + 2),
                        std::min(clip.bottom, int32_t(std::ceil(y1)) + 2)};
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        if (all.left >= all.right)
            all = r;
        else
            all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
    }
    return all;
}

void TSoftNearFirstRun::Replay(bool reversed)
{
    for (size_t n = 0; n < m_used; ++n)
    {
        const size_t i = reversed ? m_used - 1 - n : n;
        const Call& call = m_calls[i];
        const size_t first = i == 0 ? 0 : m_calls[i - 1].end;
        m_raster.Setup(call.state);
        m_raster.SetNearerOnly(reversed);
        if (reversed)
            for (size_t k = call.end; k > first; k -= 3)
                m_raster.DrawTriangle(m_corners[k - 3], m_corners[k - 2], m_corners[k - 1]);
        else
            for (size_t k = first; k < call.end; k += 3)
                m_raster.DrawTriangle(m_corners[k], m_corners[k + 1], m_corners[k + 2]);
    }
    m_raster.SetNearerOnly(false);
}

void TSoftNearFirstRun::Flush()
{
    if (m_used == 0)
        return;
    // The states are looked at again: the wide loops may have been switched off since.
    bool reversed = true;
    for (size_t i = 0; i < m_used && reversed; ++i)
    {
        m_raster.Setup(m_calls[i].state);
        bool opaqueCorners = false;
        reversed = m_raster.DrawsInAnyOrder(&opaqueCorners);
    }
    const GfxRect reach = Reach();
    if (!reversed || reach.left >= reach.right)
        Replay(false);
    else
    {
        g_reversedFlushes.fetch_add(1, std::memory_order_relaxed);
        Replay(true);
        // The pixels drawn hold marked depths; every other one a step of the buffer, which stays as it is.
        float* const depth = m_calls[0].state.depth;
        const size_t pitch = m_calls[0].state.depthPitch;
        for (int32_t y = reach.top; y < reach.bottom; ++y)
            SoftRasterizer::SettleDepth16(depth + size_t(y) * pitch + size_t(reach.left),
                                          size_t(reach.right - reach.left));
    }
    for (size_t i = 0; i < m_used; ++i)
        m_calls[i].keep.clear();
    m_used = 0;
    m_corners.clear();
}
} // namespace TS50
