// The 2D particle renderer: quads from particle records into one shared vertex buffer, drawn in batches.
#include "core/particles/particlerenderer.h"

#include "core/anim/animatedtexture.h"
#include "core/base/color.h"
#include "core/base/config.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"

#include <cstdlib>
#include <vector>

namespace TS50
{
namespace
{
// Shared by every 2D particle renderer: grown, never shrunk, freed with the last renderer.
struct TSharedQuadBuffers
{
    // Sized by PrepareBuffers and rewritten by each Draw. Growing can move the storage, so
    // pointers into it must be taken afterwards.
    std::vector<TColoredVertex> vertices;
    std::vector<uint16_t> indices;
    // Counted in vertices, not quads: a quad takes 4 with indices and 6 without.
    int vertexCapacity = 0;
    int renderers = 0;
    TVertexSet set = TVertexSet(kVertex2d, nullptr, 0);
};

TSharedQuadBuffers& Buffers()
{
    static TSharedQuadBuffers buffers;
    return buffers;
}

// Corners run top left, top right, bottom left, bottom right in texture space, as the U and V
// tables show. The index pattern and kListCorners both rely on this order.
const float kCornerX[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
const float kCornerY[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
const float kCornerU[4] = {0, 1, 0, 1};
const float kCornerV[4] = {0, 0, 1, 1};
// Six vertices per quad without indices: the triangles 0-1-2 and 1-3-2.
const int kListCorners[6] = {0, 1, 2, 1, 3, 2};

// NaN and values outside the int range give -2. That differs from the -1 Draw starts with, so such
// a first particle still goes through the frame change.
int FrameOf(float v)
{
    return v > -2147483648.0f && v < 2147483648.0f ? static_cast<int>(v) : -2;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Makes room for the given number of particles and must run before quads are written, since
// growing discards the old contents.
void PrepareBuffers(int particles, bool listMode)
{
    TSharedQuadBuffers& b = Buffers();
    const int k = listMode ? 6 : 4;
    const long long need = static_cast<long long>(particles) * k;
    if (b.vertexCapacity >= need)
        return;
    // Doubling the need avoids a rebuild at each small increase. 100 indexed particles need 400
    // vertices and get 800, enough for 200 quads, with 1200 indices if the batch limit allows that
    // many.
    b.vertexCapacity = static_cast<int>(2 * need);
    b.vertices.assign(static_cast<size_t>(b.vertexCapacity), TColoredVertex{0, 0, 0, 0, 0, 0});
    for (int i = 0; i < b.vertexCapacity; ++i)
    {
        const int corner = listMode ? kListCorners[i % 6] : i % 4;
        b.vertices[size_t(i)].u = kCornerU[corner];
        b.vertices[size_t(i)].v = kCornerV[corner];
    }
    b.indices.clear();
    b.indices.shrink_to_fit();
    if (listMode)
        return;
    // Every batch starts at vertex 0 of its own slice, so one batch's worth of indices serves all.
    int quads = 2 * particles;
    if (quads > T2dParticleRenderer::kMaxBatchQuads)
        quads = T2dParticleRenderer::kMaxBatchQuads;
    b.indices.resize(static_cast<size_t>(quads) * 6);
    for (int q = 0; q < quads; ++q)
    {
        // Quad q owns vertices 4q to 4q + 3, so quad 2 gives 8, 9, 10 and 9, 11, 10: the same two
        // triangles that kListCorners spells out.
        const uint16_t d = static_cast<uint16_t>(4 * q);
        uint16_t* out = &b.indices[size_t(q) * 6];
        out[0] = d;
        out[1] = uint16_t(d + 1);
        out[2] = uint16_t(d + 2);
        out[3] = uint16_t(d + 1);
        out[4] = uint16_t(d + 3);
        out[5] = uint16_t(d + 2);
    }
}
} // namespace

T2dParticleRenderer::T2dParticleRenderer()
{
    ++Buffers().renderers;
    // Read once per renderer. A non-zero number selects plain triangle lists in place of indexed
    // drawing.
    m_brokenIndexedVerts = std::atoi(GetConfig("brokenindexedverts", "").CStr()) != 0;
}

T2dParticleRenderer::~T2dParticleRenderer()
{
    TSharedQuadBuffers& b = Buffers();
    // The last renderer frees the storage. The capacity must return to 0 with it, or the next
    // PrepareBuffers would take the empty vectors for large enough.
    if (--b.renderers == 0)
    {
        b.vertices.clear();
        b.vertices.shrink_to_fit();
        b.indices.clear();
        b.indices.shrink_to_fit();
        b.vertexCapacity = 0;
    }
}

void T2dParticleRenderer::SetTexture(const TTexturePtr& texture)
{
    m_texture = texture;
    // A null texture leaves the previous size in place.
    if (m_texture)
        m_textureSize =
            TVec2(static_cast<float>(m_texture->GetWidth()), static_cast<float>(m_texture->GetHeight()));
}

void T2dParticleRenderer::SetOption(const TSharedString& name, const float* values)
{
    // Other option names, and a null value pointer, are ignored.
    if (name == "blendmode" && values)
        m_blendMode = static_cast<int>(values[0]);
}

TSharedString T2dParticleRenderer::GetInitString() const
{
    // The order and sizes here match the fixed record positions the drawing code reads: position
    // 0-1, up 2-3, scale 4, colour 5-8, frame 9. A change here needs the same change in BuildQuad
    // and Draw.
    return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
           "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::BuildQuad(const float* p, float bx, float by, float bz, float alpha,
                                    const TVec2& textureSize, TColoredVertex* out)
{
    const float scale = p[4];
    const float w = textureSize.x * scale;
    const float h = textureSize.y * scale;
    const float cx = p[0] + bx;
    const float cy = p[1] + by;
    const float ux = p[2];
    const float uy = p[3];
    TColor32 color = TColor(Clamp01(p[5]), Clamp01(p[6]), Clamp01(p[7]), Clamp01(p[8])).ToARGB();
    // The particle's own alpha is multiplied by the alpha of the whole system and truncated: 255
    // at 0.5 becomes 127.
    color.SetAlpha(static_cast<uint32_t>(static_cast<float>(color.GetAlpha()) * Clamp01(alpha)));
    for (int k = 0; k < 4; ++k)
    {
        const float ox = kCornerX[k];
        const float oy = kCornerY[k];
        // The up vector turns the corner offsets without being normalised, so its length also
        // scales the quad. With up (0, -1), width 10 and height 20, corner 0 lands at (cx - 5, cy
        // - 10), which is the unrotated quad.
        out[k].x = cx - uy * w * ox - ux * h * oy;
        out[k].y = cy + ux * w * ox - uy * h * oy;
        out[k].z = bz;
        out[k].color = color.argb;
        out[k].u = kCornerU[k];
        out[k].v = kCornerV[k];
    }
}

void T2dParticleRenderer::DrawBatch(const TVertexSet& vertices, const uint16_t* indices, int32_t indexCount)
{
    TRenderer* renderer = GetFrontRenderer();
    if (indices)
        renderer->DrawIndexedVertices(kPrimTriangleList, vertices, indices, indexCount);
    else
        renderer->DrawVertices(kPrimTriangleList, vertices);
}

// Draws a run of finished quads in batches. A count of zero draws nothing, so callers need not
// test for an empty run.
void T2dParticleRenderer::Flush(int firstQuad, int quads)
{
    TSharedQuadBuffers& b = Buffers();
    // A batch never holds more quads than 16-bit indices reach.
    while (quads > 0)
    {
        const int n = quads < kMaxBatchQuads ? quads : kMaxBatchQuads;
        if (m_brokenIndexedVerts)
        {
            b.set.SetData(&b.vertices[size_t(firstQuad) * 6]);
            b.set.SetCount(6 * n);
            DrawBatch(b.set, nullptr, 0);
        }
        else
        {
            // The data pointer moves to the first quad of the batch, so the indices can start from
            // 0 again.
            b.set.SetData(&b.vertices[size_t(firstQuad) * 4]);
            b.set.SetCount(4 * n);
            DrawBatch(b.set, b.indices.data(), 6 * n);
        }
        firstQuad += n;
        quads -= n;
    }
}

void T2dParticleRenderer::Draw(const TVec3& position, float alpha, const TParticleList& live, int capacity)
{
    if (capacity <= 0 || live.empty())
        return;
    std::shared_ptr<T2dEffect> effect = GetFrontRenderer()->GetDefault2dEffect();
    // Sized by the capacity rather than the live count, so the buffers need not grow as particles
    // appear.
    PrepareBuffers(capacity, m_brokenIndexedVerts);
    if (effect)
    {
        effect->SetTexture(m_texture);
        effect->SetBlendMode(m_blendMode);
    }
    TSharedQuadBuffers& b = Buffers();
    // Shifts the whole system by half a unit in x and y; BuildQuad then adds each particle's
    // position.
    const float bx = position.x - 0.5f;
    const float by = position.y - 0.5f;
    int quad = 0;
    int batchStart = 0;
    TColoredVertex corners[4];
    auto emit = [&](const float* particle, float x, float y, float z, const TVec2& size)
    {
        // The capacity bounds the live count; a list longer than the buffers is cut, never overrun.
        if ((quad + 1) * (m_brokenIndexedVerts ? 6 : 4) > b.vertexCapacity)
            return;
        if (m_brokenIndexedVerts)
        {
            // Without indices the four corners are built aside and copied out as six vertices, two
            // of them repeated.
            BuildQuad(particle, x, y, z, alpha, size, corners);
            for (int i = 0; i < 6; ++i)
                b.vertices[size_t(quad) * 6 + size_t(i)] = corners[kListCorners[i]];
        }
        else
        {
            BuildQuad(particle, x, y, z, alpha, size, &b.vertices[size_t(quad) * 4]);
        }
        ++quad;
    };

    if (std::shared_ptr<TAnimatedTexture> animated = AsAnimatedTexture(m_texture))
    {
        // Every frame is placed by its registration point relative to frame 0's; a change of frame
        // draws the quads so far, since one draw binds one frame.
        const TPoint reg0 = animated->GetRegistrationPoint(0);
        const TRect rect0 = animated->GetFrameRect(0);
        const float width0 = static_cast<float>(rect0.right - rect0.left);
        const float height0 = static_cast<float>(rect0.bottom - rect0.top);
        int last = -1;
        TPoint reg;
        for (const float* particle : live)
        {
            const int frame = FrameOf(particle[9]);
            if (frame != last)
            {
                // The queued quads must be drawn before SetFrame, or they would appear with the
                // new frame's image. On the first particle the run is empty and nothing is drawn.
                Flush(batchStart, quad - batchStart);
                batchStart = quad;
                animated->SetFrame(frame);
                reg = animated->GetRegistrationPoint(frame);
                m_textureSize = TVec2(static_cast<float>(animated->GetWidth()),
                                      static_cast<float>(animated->GetHeight()));
                last = frame;
            }
            const float s = particle[4];
            // Keeps the registration point fixed although quads are centred. If frame 0 is 20 wide
            // with its point at 10, and this frame is 32 wide with its point at 14, the centre
            // moves by -4 + 6 = 2 at scale 1, which puts the point back where frame 0 had it.
            const float x =
                bx + s * static_cast<float>(reg0.x - reg.x) + s * (m_textureSize.x - width0) / 2.0f;
            const float y =
                by + s * static_cast<float>(reg0.y - reg.y) + s * (m_textureSize.y - height0) / 2.0f;
            emit(particle, x, y, 1.0f, m_textureSize);
        }
    }
    else
    {
        for (const float* particle : live)
            emit(particle, bx, by, position.z, m_textureSize);
    }
    // Draws what is left since the last frame change, or the whole list for a plain texture.
    Flush(batchStart, quad - batchStart);
    if (effect)
        effect->SetBlendMode(0);
}
} // namespace TS50
