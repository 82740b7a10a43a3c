// The draw cache: consecutive triangle lists of one vertex kind drawn as one call.
#include "core/render/drawcache.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/rendererimpl.h"
#include "core/render/texture.h"

#include <algorithm>
#include <cstring>

namespace TS50
{
namespace
{
// A placeholder the empty batch points at until the buffer exists.
uint8_t g_placeholder[32];
} // namespace

// Both buffers start empty and the vertex limit is 0, so Fits drops any draw with vertices until
// Allocate has run.
TDrawCache::TDrawCache(TRendererState* owner, TRendererImpl* backEnd)
    : m_owner(owner), m_backEnd(backEnd), m_batch(kVertexNone, g_placeholder, 1)
{
}

TDrawCache::~TDrawCache() = default;

void TDrawCache::Allocate()
{
    const uint32_t primitives = m_backEnd ? m_backEnd->GetMaxPrimitiveCount() : 0;
    // The product is taken in 64 bits so that a large primitive limit cannot wrap before the cap
    // applies. A limit of 65535 gives 1834980 bytes, while 100000 would give 2800000 and is cut to
    // 2097152.
    const uint64_t wanted = uint64_t(primitives) * 28u;
    const uint32_t size = uint32_t(std::min<uint64_t>(wanted, kMaxBufferBytes));
    if (m_capacity < size)
    {
        // What is pending lives in the old buffer: draw it before the buffer goes.
        Flush();
        m_vertices.assign(size, 0);
        m_capacity = size;
        // The batch keeps a raw pointer, and assign may have moved the storage.
        m_batch.SetData(m_vertices.data());
    }
    if (m_indices.empty())
    {
        m_indices.assign(kIndexCapacity, 0);
        m_indexCapacity = kIndexCapacity;
        m_pendingIndices = 0;
    }
    // The limit follows the new capacity at once, not only at the next change of kind: a kind first drawn
    // before the buffer existed would otherwise keep a limit of 0 and lose every later draw.
    UpdateLimit();
}

void TDrawCache::UpdateLimit()
{
    if (m_stride == 0)
        return;
    // A full 2097152-byte buffer with a 36-byte stride holds 58254 vertices. A 28-byte stride
    // would allow 74898, so the cap of 65535 applies and every vertex index in a batch fits 16
    // bits.
    m_vertexLimit = std::min<uint32_t>(m_capacity / m_stride, kMaxBatchVertices);
}

void TDrawCache::SetKind(int32_t kind)
{
    if (kind == m_batch.GetKind())
        return;
    // Pending vertices were laid out for the old kind, so they must be drawn before the batch's
    // kind and the stride change.
    Flush();
    m_batch.SetKind(kind);
    if (kind >= kVertexMesh && kind <= kVertexTransformed)
    {
        m_stride = VertexStride(kind);
        UpdateLimit();
    }
}

bool TDrawCache::Fits(int32_t n, const char* what)
{
    // The sign is tested before the cast, since a negative count would turn into a huge unsigned
    // one. Passing here means the list fits an empty buffer, which the callers rely on after a
    // Flush.
    if (n >= 0 && uint32_t(n) <= m_vertexLimit && m_stride != 0)
        return true;
    ++m_dropped;
    LogMessage(FormatString("TDrawCache::%s: dropped a draw of %d vertices (limit %d)", what, n,
                            int32_t(m_vertexLimit)));
    return false;
}

void TDrawCache::Flush()
{
    if (!m_pending)
        return;
    // The mark is cleared before the back end is called, so a Flush reached again during the draw
    // returns at once.
    m_batch.SetCount(int32_t(m_pendingVertices));
    m_pending = false;
    if (m_indexed)
    {
        m_backEnd->DrawIndexedVertices(kPrimTriangleList, m_batch, m_indices.data(),
                                       int32_t(m_pendingIndices));
        m_pendingIndices = 0;
    }
    else
        m_backEnd->DrawVertices(kPrimTriangleList, m_batch);
    m_usedBytes = 0;
    m_pendingVertices = 0;
}

// Rewrites coordinates in the cache's own copy, leaving the caller's vertices untouched. It uses
// the texture bound at this moment, so it must run as each list is copied, not at Flush. With umin
// 0.5 and du 0.25, a u of 1 becomes 0.75.
void TDrawCache::RemapUv(uint8_t* first, int32_t n)
{
    const TTexturePtr& texture = m_backEnd->GetTexture();
    if (!texture)
        return;
    float umin, vmin, du, dv;
    bool rotated;
    if (!texture->GetUvRect(&umin, &vmin, &du, &dv, &rotated))
        return;
    const int32_t offset = VertexUvOffset(m_batch.GetKind());
    if (offset < 0)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        float uv[2];
        uint8_t* at = first + size_t(i) * m_stride + offset;
        // Copied through a local array because the buffer is raw bytes with no promise of float
        // alignment.
        std::memcpy(uv, at, sizeof(uv));
        uv[0] = uv[0] * du + umin;
        uv[1] = uv[1] * dv + vmin;
        std::memcpy(at, uv, sizeof(uv));
    }
}

void TDrawCache::Draw(int32_t type, const TVertexSet& list)
{
    const int32_t n = list.GetCount();
    SetKind(list.GetKind());
    if (n <= 0 || !list.GetData())
        return;
    if (!Fits(n, "Draw"))
        return;
    const size_t bytes = size_t(n) * m_stride;
    if (type != kPrimTriangleList)
    {
        // The pending batch goes first, to keep drawing order and to free the buffer, whose start
        // then serves as scratch space. Nothing is left pending afterwards.
        Flush();
        std::memcpy(m_vertices.data(), list.GetData(), bytes);
        RemapUv(m_vertices.data(), n);
        TVertexSet now(list, m_vertices.data());
        m_backEnd->DrawVertices(type, now);
        return;
    }
    if (m_indexed)
    {
        // Flush picks the indexed or plain call from m_indexed, so it must run before the flag
        // changes.
        Flush();
        m_indexed = false;
    }
    if (m_pendingVertices + uint32_t(n) > m_vertexLimit)
        Flush();
    uint8_t* at = m_vertices.data() + m_usedBytes;
    std::memcpy(at, list.GetData(), bytes);
    RemapUv(at, n);
    m_usedBytes += uint32_t(bytes);
    m_pendingVertices += uint32_t(n);
    m_pending = true;
}

void TDrawCache::DrawIndexed(int32_t type, const TVertexSet& list, const uint16_t* indices, int32_t k)
{
    const int32_t n = list.GetCount();
    SetKind(list.GetKind());
    if (n <= 0 || !list.GetData() || !indices || k <= 0)
        return;
    if (!Fits(n, "DrawIndexed"))
        return;
    const size_t bytes = size_t(n) * m_stride;
    // A list with more indices than the buffer holds is drawn alone with the caller's own indices.
    // They need no shift because its vertices sit at the buffer's start.
    if (type != kPrimTriangleList || uint32_t(k) > m_indexCapacity)
    {
        Flush();
        std::memcpy(m_vertices.data(), list.GetData(), bytes);
        RemapUv(m_vertices.data(), n);
        TVertexSet now(list, m_vertices.data());
        m_backEnd->DrawIndexedVertices(type, now, indices, k);
        return;
    }
    if (!m_indexed)
    {
        Flush();
        m_indexed = true;
    }
    if (m_pendingVertices + uint32_t(n) > m_vertexLimit || m_pendingIndices + uint32_t(k) > m_indexCapacity)
        Flush();
    // Read after any Flush above, which resets the count to 0. With 4 vertices pending, the
    // incoming indices 0, 1, 2 are stored as 4, 5, 6.
    const uint16_t base = uint16_t(m_pendingVertices);
    uint16_t* out = m_indices.data() + m_pendingIndices;
    for (int32_t i = 0; i < k; ++i)
        out[i] = uint16_t(indices[i] + base);
    m_pendingIndices += uint32_t(k);
    uint8_t* at = m_vertices.data() + m_usedBytes;
    std::memcpy(at, list.GetData(), bytes);
    RemapUv(at, n);
    m_usedBytes += uint32_t(bytes);
    m_pendingVertices += uint32_t(n);
    m_pending = true;
}
} // namespace TS50
