// The renderer's plain types: vertices and vertex sets, lights, materials and render states.
#include "core/render/rendertypes.h"

#include <cmath>
#include <limits>

namespace TS50
{
// Holds the byte layouts of the vertex kinds, the value semantics of vertex sets, lights,
// materials and state blocks, and the building of textured quads. Both quad builders pack alpha
// and tint into one colour and pass it to a shared fill step. Layouts here must agree with the
// vertex structs.
uint32_t VertexStride(int32_t kind)
{
    switch (kind)
    {
    case kVertexColored:
    case kVertex2d:
        return 24;
    case kVertexTransformed:
        return 28;
    default:
        return 32;
    }
}

// The offset is the size of what precedes u: three position floats and a colour make 16, and rhw
// makes it 20. Kind 4 has a stride but gets -1 here, so test before adding.
int32_t VertexUvOffset(int32_t kind)
{
    switch (kind)
    {
    case kVertexMesh:
        return 24;
    case kVertexColored:
    case kVertex2d:
        return 16;
    case kVertexTransformed:
        return 20;
    default:
        return -1;
    }
}

TVertexSet::TVertexSet(int32_t kind, void* data, int32_t count) : m_record(new TRecord{kind, data, count}) {}

TVertexSet::TVertexSet(const TVertexSet& other, void* data)
    : m_record(new TRecord{other.GetKind(), data, other.GetCount()})
{
}

// The copy gets its own record, so changing its kind or count leaves the source alone, yet both
// point at the same vertices.
TVertexSet::TVertexSet(const TVertexSet& other) : m_record(new TRecord(*other.m_record)) {}

TVertexSet& TVertexSet::operator=(const TVertexSet& other)
{
    *m_record = *other.m_record;
    return *this;
}

TVertexSet::~TVertexSet() = default;

// About 1.8e19, so that the squared range still fits a float.
TLight::TLight() : range(std::sqrt(std::numeric_limits<float>::max())) {}

namespace
{
// Exact comparison: a NaN component makes a light differ even from itself.
bool SameVec(const TVec3& a, const TVec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

bool operator==(const TLight& a, const TLight& b)
{
    return a.type == b.type && a.diffuse == b.diffuse && a.specular == b.specular && a.ambient == b.ambient &&
           SameVec(a.position, b.position) && SameVec(a.direction, b.direction) && a.range == b.range &&
           a.falloff == b.falloff && a.attenuation0 == b.attenuation0 && a.attenuation1 == b.attenuation1 &&
           a.attenuation2 == b.attenuation2 && a.innerCone == b.innerCone && a.outerCone == b.outerCone &&
           a.enabled == b.enabled;
}

bool TMaterial::operator==(const TMaterial& o) const
{
    return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular && emissive == o.emissive &&
           power == o.power;
}

TRenderStateBlock::TRenderStateBlock()
{
    Reset();
}

// Also gives the members without initializers their first values, and drops this block's hold on
// its textures.
void TRenderStateBlock::Reset()
{
    shadeMode = blendMode = filter = kUnknown;
    for (auto& stage : address)
        stage[0] = stage[1] = kUnknown;
    cullMode = kUnknown;
    texture.reset();
    boundTexture.reset();
    rampTexture.reset();
    depthWrite = depthTest = colorWrite = alphaWrite = kSwitchUnknown;
    lights.clear();
    lightApplied.clear();
    materialApplied = false;
}

namespace
{
uint32_t PackVertexColor(float alpha, const TColor& tint)
{
    float a = alpha * 255.0f;
    // NaN fails the first test and must be caught before the cast, which is undefined for it.
    // Fractions are cut: 0.5 gives 127.
    int32_t alphaByte = a >= 255.0f ? 255 : (a <= 0.0f || std::isnan(a) ? 0 : static_cast<int32_t>(a));
    // Tint channels are not clamped: only the low byte of each survives.
    auto channel = [](float c) -> uint32_t
    {
        float v = c * 255.0f;
        // Negated so that NaN also ends up here, not in the cast.
        if (!(std::fabs(v) < 2147483647.0f))
            return 0;
        // Wraps: 1.5 gives 382, stored as 126.
        return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF;
    };
    return (uint32_t(alphaByte) << 24) | (channel(tint.r) << 16) | (channel(tint.g) << 8) | channel(tint.b);
}

void FillQuad(TColoredVertex* out, const TVec2* corners, const TVec2& offset, const TVec2* uv, uint32_t color)
{
    // Spreads two uv corners over four vertices, clockwise from top-left: (0,0) and (1,1) give
    // (0,0), (1,0), (1,1), (0,1).
    const float us[4] = {uv[0].x, uv[1].x, uv[1].x, uv[0].x};
    const float vs[4] = {uv[0].y, uv[0].y, uv[1].y, uv[1].y};
    for (int i = 0; i < 4; ++i)
    {
        out[i].x = corners[i].x + offset.x;
        out[i].y = corners[i].y + offset.y;
        out[i].z = 0.1f;
        out[i].color = color;
        out[i].u = us[i];
        out[i].v = vs[i];
    }
}
} // namespace

void BuildSpriteQuad(const TVec2& offset, TColoredVertex* out, TVec2* corners, const TVec2* uv,
                     const TMat3& transform, float alpha, const TColor& tint)
{
    // Overwrites the caller's corners, so reusing the array transforms them twice; the offset
    // reaches only the output.
    for (int i = 0; i < 4; ++i)
        corners[i] = TMat3::TransformPoint(corners[i], transform);
    FillQuad(out, corners, offset, uv, PackVertexColor(alpha, tint));
}

void BuildQuadVertices(TColoredVertex* out, const TVec2* corners, const TVec2* uv, float alpha,
                       const TColor& tint)
{
    FillQuad(out, corners, TVec2(0, 0), uv, PackVertexColor(alpha, tint));
}
} // namespace TS50
