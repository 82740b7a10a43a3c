// The draw cache: consecutive triangle lists of one vertex kind drawn as one call.
#pragma once

#include "core/render/rendertypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TRendererImpl;
struct TRendererState;

// Collects consecutive triangle lists of one vertex kind and draws them as one call when something forces
// it; other primitive types are drawn at once after the pending batch. Texture coordinates of every copied
// vertex are mapped into the part of the device texture the bound texture uses.
class TDrawCache
{
public:
    static constexpr uint32_t kMaxBatchVertices = 65535;
    static constexpr uint32_t kIndexCapacity = 65535;
    static constexpr uint32_t kMaxBufferBytes = 0x200000;

    TDrawCache(TRendererState* owner, TRendererImpl* backEnd);
    virtual ~TDrawCache();
    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Sizes the vertex buffer from the device's primitive limit; grows only.
    void Allocate();
    void InitCache() { Allocate(); }
    void Draw(int32_t type, const TVertexSet& vertices);
    void DrawIndexed(int32_t type, const TVertexSet& vertices, const uint16_t* indices, int32_t count);
    void Add(int32_t type, const TVertexSet& vertices) { Draw(type, vertices); }
    void AddIndexed(int32_t type, const TVertexSet& vertices, const uint16_t* indices, int32_t count)
    {
        DrawIndexed(type, vertices, indices, count);
    }
    void Flush();

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetVertexLimit() const { return m_vertexLimit; }
    uint32_t GetPendingVertexCount() const { return m_pendingVertices; }
    uint32_t GetPendingIndexCount() const { return m_pendingIndices; }
    const uint16_t* GetIndexBuffer() const { return m_indices.empty() ? nullptr : m_indices.data(); }
    bool IsPending() const { return m_pending; }
    int32_t GetKind() const { return m_batch.GetKind(); }
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    void SetKind(int32_t kind);
    void UpdateLimit();
    bool Fits(int32_t n, const char* what);
    void RemapUv(uint8_t* first, int32_t n);

    TRendererState* m_owner;
    TRendererImpl* m_backEnd;
    std::vector<uint8_t> m_vertices;
    uint32_t m_capacity = 0;
    uint32_t m_stride = 0;
    uint32_t m_vertexLimit = 0;
    uint32_t m_usedBytes = 0;
    bool m_pending = false;
    uint32_t m_pendingVertices = 0;
    std::vector<uint16_t> m_indices;
    uint32_t m_indexCapacity = 0;
    uint32_t m_pendingIndices = 0;
    bool m_indexed = false;
    TVertexSet m_batch;
    uint32_t m_dropped = 0;
};
} // namespace TS50
