// The renderer's plain types: vertices and vertex sets, lights, materials and render states.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TTexture;

// Vertex kinds of a vertex block; 4 marks "no kind yet" in the draw cache.
enum TVertexKind : int32_t
{
    kVertexMesh = 0,        // x, y, z, normal x, y, z, u, v: 32 bytes
    kVertexColored = 1,     // x, y, z, ARGB, u, v: 24 bytes
    kVertex2d = 2,          // as kind 1, the 2D kind
    kVertexTransformed = 3, // x, y, z, rhw, ARGB, u, v: 28 bytes
    kVertexNone = 4,
};

// Primitive types by their device numbers.
enum TPrimitiveType : int32_t
{
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

struct TMeshVertex
{
    float x, y, z, nx, ny, nz, u, v;
};
struct TColoredVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct TTransformedVertex
{
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TMeshVertex) == 32 && sizeof(TColoredVertex) == 24 && sizeof(TTransformedVertex) == 28,
              "vertex layouts");

// Bytes a vertex of the kind takes; kinds outside 0..3 count as meshes.
uint32_t VertexStride(int32_t kind);
// Byte offset of u and v inside a vertex of the kind, -1 for kinds without a known layout.
int32_t VertexUvOffset(int32_t kind);

// Describes a block of vertices owned by the caller; it never frees them.
class TVertexSet
{
public:
    TVertexSet(int32_t kind, void* data, int32_t count);
    TVertexSet(TMeshVertex* data, int32_t count) : TVertexSet(kVertexMesh, data, count) {}
    TVertexSet(TColoredVertex* data, int32_t count) : TVertexSet(kVertex2d, data, count) {}
    TVertexSet(TTransformedVertex* data, int32_t count) : TVertexSet(kVertexTransformed, data, count) {}
    // Same kind and count over other vertices.
    TVertexSet(const TVertexSet& other, void* data);
    TVertexSet(const TVertexSet& other);
    TVertexSet& operator=(const TVertexSet& other);
    ~TVertexSet();

    int32_t GetKind() const { return m_record->kind; }
    void SetKind(int32_t kind) { m_record->kind = kind; }
    void* GetData() const { return m_record->data; }
    void SetData(void* data) { m_record->data = data; }
    int32_t GetCount() const { return m_record->count; }
    void SetCount(int32_t count) { m_record->count = count; }

private:
    struct TRecord
    {
        int32_t kind;
        void* data;
        int32_t count;
    };
    std::unique_ptr<TRecord> m_record;
};

// A light as the fixed-function pipeline takes it.
struct TLight
{
    int32_t type = 0; // 0 directional, 1 point, 2 spot
    TColor diffuse = TColor(1, 1, 1, 0);
    TColor specular;
    TColor ambient;
    TVec3 position = TVec3(0, 0, 0);
    TVec3 direction = TVec3(0, 0, 1);
    float range;
    float falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float innerCone = 0, outerCone = 0;
    uint8_t enabled = 1;

    TLight();
};
bool operator==(const TLight& a, const TLight& b);
inline bool operator!=(const TLight& a, const TLight& b)
{
    return !(a == b);
}

// The fixed-function material; 68 bytes in the device's order.
struct TMaterial
{
    TColor diffuse, ambient, specular, emissive;
    float power = 0;

    bool operator==(const TMaterial& o) const;
    bool operator!=(const TMaterial& o) const { return !(*this == o); }
};
static_assert(sizeof(TMaterial) == 68, "material layout");

// Everything one draw depends on. -1 (and 2 for the switches) means unknown, so that the next comparison
// sends the value. The back end keeps a requested and an applied record.
struct TRenderStateBlock
{
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kSwitchUnknown = 2;
    static constexpr int kStages = 8;

    int32_t shadeMode, blendMode, filter;
    int32_t address[kStages][2];
    int32_t cullMode;
    std::shared_ptr<TTexture> texture;
    std::shared_ptr<TTexture> boundTexture; // applied record only: whose device texture is at stage 0
    int32_t depthWrite, depthTest, colorWrite, alphaWrite;
    TColor ambient;
    std::shared_ptr<TTexture> rampTexture;
    std::vector<TLight> lights;
    std::vector<uint8_t> lightApplied; // applied record only: 0 for a light never sent
    TMaterial material;
    bool materialApplied = false;

    TRenderStateBlock();
    void Reset();
};
using TRenderState = TRenderStateBlock;

// The four 2D vertices of a textured quad. Corners come top-left, top-right, bottom-right, bottom-left and
// are transformed in place; uv[0] is the top-left texture coordinate, uv[1] the bottom-right one.
void BuildSpriteQuad(const TVec2& offset, TColoredVertex* out, TVec2* corners, const TVec2* uv,
                     const TMat3& transform, float alpha, const TColor& tint);
void BuildQuadVertices(TColoredVertex* out, const TVec2* corners, const TVec2* uv, float alpha,
                       const TColor& tint);
} // namespace TS50
