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
// Collects consecutive draws on one colour and depth target and replays them at Flush, last to
// first if every recorded state still allows it and otherwise in the order they came. A draw is
// recorded by Begin and then Triangle for each of its triangles; the corners of all draws lie in
// one array, and a call stores only where its own corners end. A reversed replay leaves marked
// depths behind, so its reach joins a list of rectangles on one depth buffer. Reading settles
// those a read overlaps, Cleared cuts them down, and Settle empties the list.
std::atomic<uint64_t> g_reversedFlushes{0};
// Past this many marked rectangles they are all settled.
constexpr size_t kMostMarked = 128;
} // namespace

uint64_t TSoftNearFirstRun::ReversedFlushes()
{
    return g_reversedFlushes.load(std::memory_order_relaxed);
}

bool TSoftNearFirstRun::SameTargets(const RasterState& state) const
{
    // An empty run matches any state. Otherwise the first call speaks for the run, because the
    // device flushes before it records a draw on other targets.
    if (m_used == 0)
        return true;
    const RasterState& first = m_calls[0].state;
    return first.color == state.color && first.depth == state.depth && first.depthPitch == state.depthPitch;
}

void TSoftNearFirstRun::Begin(const RasterState& state, std::vector<std::shared_ptr<const void>> keep,
                              std::shared_ptr<const void> depthSurface)
{
    m_runDepth = std::move(depthSurface);
    if (m_used == m_calls.size())
        m_calls.emplace_back();
    Call& call = m_calls[m_used++];
    call.state = state;
    call.keep = std::move(keep);
    // Until Triangle moves the end, the draw covers no corners: it ends where the one before it
    // did.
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
        // With no usable corner the bounds stay inverted, 65536 down to -65536, so r comes out
        // empty and the call adds nothing. A NaN fails the comparisons too.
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
        // Right and bottom are exclusive. Corners from x = 10.2 to 20.7 give left 9 and right 23,
        // so columns 9 to 22, before the clip narrows them.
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
        // Only the order of the triangles turns round, not the corners within one: six corners are
        // drawn as (3, 4, 5), then (0, 1, 2), and each keeps its winding.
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
    // One state that no longer allows it sends the whole run back to drawing order.
    for (size_t i = 0; i < m_used && reversed; ++i)
    {
        m_raster.Setup(m_calls[i].state);
        bool opaqueCorners = false;
        reversed = m_raster.DrawsInAnyOrder(&opaqueCorners);
    }
    const GfxRect reach = Reach();
    float* const depth = m_calls[0].state.depth;
    if (reach.left < reach.right)
    {
        // The run tests against the depths under its reach, so older marks there are settled
        // before it draws. The list covers a single buffer, so marks on another one are all
        // settled first.
        if (depth != m_markedDepth)
            Settle();
        Reading(depth, reach);
    }
    if (!reversed || reach.left >= reach.right)
        Replay(false);
    else
    {
        g_reversedFlushes.fetch_add(1, std::memory_order_relaxed);
        Replay(true);
        // The pixels drawn hold marked depths, every other one a step of the buffer.
        if (m_marked.size() >= kMostMarked)
            Settle();
        if (m_marked.empty())
        {
            m_markedDepth = depth;
            m_markedPitch = m_calls[0].state.depthPitch;
            m_markedSurface = m_runDepth;
        }
        m_marked.push_back(reach);
    }
    // The slots stay for the next run, but what the draws kept alive is released now that they are
    // drawn.
    for (size_t i = 0; i < m_used; ++i)
        m_calls[i].keep.clear();
    m_used = 0;
    m_corners.clear();
    m_runDepth.reset();
}

void TSoftNearFirstRun::Reading(const float* depth, const GfxRect& area)
{
    if (depth != m_markedDepth)
        return;
    for (size_t i = 0; i < m_marked.size();)
    {
        const GfxRect& r = m_marked[i];
        const GfxRect both{std::max(r.left, area.left), std::max(r.top, area.top),
                           std::min(r.right, area.right), std::min(r.bottom, area.bottom)};
        if (both.left >= both.right || both.top >= both.bottom)
        {
            ++i;
            continue;
        }
        // The whole rectangle: it is seldom read in part, and settling is idempotent.
        SettleRect(r);
        // The last rectangle moves into the gap, and i stays where it is so that the moved one is
        // tested too.
        m_marked[i] = m_marked.back();
        m_marked.pop_back();
    }
    if (m_marked.empty())
        Settle(); // lets the depth surface go
}

void TSoftNearFirstRun::SettleRect(const GfxRect& r)
{
    for (int32_t y = r.top; y < r.bottom; ++y)
        SoftRasterizer::SettleDepth16(m_markedDepth + size_t(y) * m_markedPitch + size_t(r.left),
                                      size_t(r.right - r.left));
}

void TSoftNearFirstRun::Cleared(const float* depth, const GfxRect& area)
{
    if (depth != m_markedDepth || area.left >= area.right || area.top >= area.bottom)
        return;
    // What is left of each rectangle outside the cleared one: up to four rectangles.
    const size_t count = m_marked.size();
    for (size_t i = 0; i < count; ++i)
    {
        // A copy, because the push_back below may move the vector's storage.
        const GfxRect r = m_marked[i];
        if (area.left >= r.right || area.right <= r.left || area.top >= r.bottom || area.bottom <= r.top)
            continue;
        m_marked[i] = GfxRect{0, 0, 0, 0};
        const int32_t top = std::max(r.top, area.top), bottom = std::min(r.bottom, area.bottom);
        // For r = (0, 0, 10, 10) and a clear of (2, 3, 6, 7) the parts are (0, 0, 10, 3), (0, 7,
        // 10, 10), (0, 3, 2, 7) and (6, 3, 10, 7). They lie outside the clear, so the loop need
        // not visit them.
        const GfxRect parts[4] = {{r.left, r.top, r.right, top},
                                  {r.left, bottom, r.right, r.bottom},
                                  {r.left, top, std::max(r.left, area.left), bottom},
                                  {std::min(r.right, area.right), top, r.right, bottom}};
        for (const GfxRect& part : parts)
            if (part.left < part.right && part.top < part.bottom)
                m_marked.push_back(part);
    }
    m_marked.erase(std::remove_if(m_marked.begin(), m_marked.end(),
                                  [](const GfxRect& r) { return r.left >= r.right || r.top >= r.bottom; }),
                   m_marked.end());
    if (m_marked.empty() || m_marked.size() >= kMostMarked)
        Settle();
}

void TSoftNearFirstRun::Settle()
{
    for (const GfxRect& r : m_marked)
        SettleRect(r);
    m_marked.clear();
    m_markedDepth = nullptr;
    m_markedPitch = 0;
    m_markedSurface.reset();
}
} // namespace TS50
