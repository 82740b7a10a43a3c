// The 3D effects' lights, toon shading and inking with the silhouette outline pass.
#include "core/render/effect3d.h"

#include "core/p3d/effect.pb.h"
#include "core/p3d/p3dconvert.h"
#include "core/render/drawcache.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"

#include <cmath>

namespace TS50
{
namespace
{
// The outline buffers live for the whole run and only grow, so a steady scene allocates nothing.
std::vector<float>& FacingBuffer()
{
    static std::vector<float> buffer;
    return buffer;
}
std::vector<TColoredVertex>& OutlineBuffer()
{
    static std::vector<TColoredVertex> buffer;
    return buffer;
}

// Only the enabled mark is cleared here. That is enough, because ApplyLights looks at the mark
// first and skips the light without reading anything else.
TLight DisabledLight()
{
    TLight light;
    light.enabled = 0;
    return light;
}

TSharedString FromProto(const std::string& text)
{
    return TSharedString(text.data(), int(text.size()));
}
} // namespace

// The index counts lights handed on, not array slots, so the indices stay packed. With own lights
// 0 and 2 enabled and a limit of 4, they become indices 0 and 1, and up to two enabled scene
// lights follow at 2 and 3. Own lights come first, so they win when there are more lights than the
// limit allows.
void ApplyLights(TRendererImpl* backEnd, const TRendererState* state, const TLight* own, int ownCount,
                 int limit)
{
    uint32_t index = 0;
    for (int i = 0; i < ownCount && int(index) < limit; ++i)
        if (own[i].enabled)
            backEnd->SetLight(index++, own[i]);
    // Without a state there are no scene lights to add, and the own lights are already set.
    if (!state)
        return;
    for (const TLight& light : state->sceneLights)
    {
        if (int(index) >= limit)
            break;
        if (light.enabled)
            backEnd->SetLight(index++, light);
    }
}

// ---- T3dEffect ------------------------------------------------------------------------------------

T3dEffect::T3dEffect()
{
    // Every light starts disabled, so until the owner enables one through GetLight, only scene
    // lights can reach the back end.
    for (TLight& light : m_lights)
        light = DisabledLight();
    TBasicEffect::Set3dDefaults();
}

// ---- TToonShadingEffect ---------------------------------------------------------------------------

TToonShadingEffect::TToonShadingEffect()
{
    for (TLight& light : m_lights)
        light = DisabledLight();
    TEffect::Set3dDefaults();
}

// Hands the toon settings to the back end first and leaves the common states and the result to
// TEffect::Apply. The same kLights serves as count and limit, so three enabled own lights leave no
// room for scene lights.
bool TToonShadingEffect::Apply(TRendererImpl* backEnd, TRendererState* state)
{
    // The ramp is no pass texture, so nobody else waits for its load before the device needs it.
    if (m_rampTexture && m_rampTexture->GetLoadState() == TAsset::kNotLoaded)
        m_rampTexture->WaitUntilLoaded();
    backEnd->SetToonRampTexture(m_rampTexture);
    // The renderer has bound the pass texture (this effect's texture) to stage 0 already.
    ApplyLights(backEnd, state, m_lights, kLights, kLights);
    // With the ambient colour disabled nothing is sent, so this step leaves the back end's ambient
    // as it was.
    if (m_ambientEnabled)
        backEnd->SetAmbient(m_ambient);
    backEnd->SetMaterial(m_material);
    backEnd->SetShadeMode(3);
    return TEffect::Apply(backEnd, state);
}

// Textures are stored by name. A missing one leaves its field unset, which Load tells apart with
// the has_ calls.
void TToonShadingEffect::Save(TsProtoBuf::Effect* message) const
{
    TsProtoBuf::ToonShadingEffect* level = message->mutable_toon();
    if (m_texture)
        level->set_texture(m_texture->GetName().CStr());
    if (m_rampTexture)
        level->set_texture2(m_rampTexture->GetName().CStr());
    level->set_ambient_enabled(m_ambientEnabled);
    ToP3d(m_ambient, level->mutable_ambient());
    ToP3d(m_material, level->mutable_material());
    TEffect::Save(message);
}

// An unset texture field keeps the texture the effect already has. The ambient mark, ambient
// colour and material are overwritten in any case, with the message defaults where nothing was
// stored.
void TToonShadingEffect::Load(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    const TsProtoBuf::ToonShadingEffect& level = message.toon();
    if (level.has_texture())
        m_texture = TS50::GetTexture(FromProto(level.texture()));
    if (level.has_texture2())
        m_rampTexture = TS50::GetTexture(FromProto(level.texture2()));
    m_ambientEnabled = level.ambient_enabled();
    FromP3d(level.ambient(), &m_ambient);
    FromP3d(level.material(), &m_material);
    TEffect::Load(context, message);
}

// ---- TInkingEffect --------------------------------------------------------------------------------

bool TInkingEffect::Apply(TRendererImpl* backEnd, TRendererState* state)
{
    // The ink colour replaces whatever SetMaterial, SetAmbient or SetAmbientEnabled stored before.
    // This must happen before T3dEffect::Apply, which hands those members on.
    TMaterial ink;
    ink.diffuse = ink.ambient = ink.specular = ink.emissive = m_inkColor;
    ink.power = 0.0f;
    Change(m_material, ink);
    Change(m_ambient, m_inkColor);
    Change(m_ambientEnabled, true);
    T3dEffect::Apply(backEnd, state);
    // These two come after T3dEffect::Apply, since it sends the effect's own shading and states
    // and would replace them.
    backEnd->SetShadeMode(1);
    backEnd->SetCullMode(1);
    return false;
}

void TInkingEffect::DrawPass(TRendererState*, int32_t, const TVertexSet& vertices, const uint16_t* indices,
                             int32_t indexCount)
{
    // The outline reads 32-byte mesh vertices; other layouts would be read past their end.
    if (vertices.GetKind() != kVertexMesh)
        return;
    TRenderer* renderer = GetFrontRenderer();
    // The silhouette reads the renderer's transforms in its constructor, so it has to be made
    // while the mesh's own world, view and projection are still set.
    TSilhouette silhouette(m_lineWidth, m_inkColor);
    int count = 0;
    const TColoredVertex* outline =
        silhouette.BuildOutline(static_cast<const TMeshVertex*>(vertices.GetData()), vertices.GetCount(),
                                indices, indexCount, &count);
    if (count == 0)
        return;
    // The set points into the shared outline buffer, which the next BuildOutline overwrites, so
    // this outline has to be drawn before another one is built.
    const TVertexSet set(kVertex2d, const_cast<TColoredVertex*>(outline), count);
    const TMat4 world = renderer->GetWorldTransform();
    const TMat4 view = renderer->GetViewTransform();
    const TMat4 projection = renderer->GetProjectionTransform();
    const TRect viewport = renderer->GetViewport();
    // The vertices are already in viewport pixels. Identity world and view leave them alone, and
    // the projection below spans the viewport with y growing downwards, as AddSegment computes it.
    renderer->SetWorldTransform(TMat4());
    renderer->SetViewTransform(TMat4());
    renderer->SetProjectionTransform(
        TMat4::OrthoOffCenter(0.0f, float(viewport.Width()), float(viewport.Height()), 0.0f, 0.0f, 1.0f));
    renderer->GetDrawCache()->Draw(kPrimTriangleList, set);
    // Each change flushes first, so the outline draws under the identity and orthographic transforms.
    renderer->SetWorldTransform(world);
    renderer->SetViewTransform(view);
    renderer->SetProjectionTransform(projection);
}

void TInkingEffect::Save(TsProtoBuf::Effect* message) const
{
    T3dEffect::Save(message);
    TsProtoBuf::InkingEffect* level = message->mutable_inking();
    level->set_line_width(m_lineWidth);
    ToP3d(m_inkColor, level->mutable_ink_color());
}

void TInkingEffect::Load(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    T3dEffect::Load(context, message);
    const TsProtoBuf::InkingEffect& level = message.inking();
    m_lineWidth = level.line_width();
    FromP3d(level.ink_color(), &m_inkColor);
}

// ---- TSilhouette ----------------------------------------------------------------------------------

TSilhouette::TSilhouette(float lineWidth, const TColor& inkColor)
    : m_lineWidth(lineWidth), m_inkColor(inkColor.ToARGB().argb)
{
    TRenderer* renderer = GetFrontRenderer();
    // The world-view product is kept apart from the full transform because BuildOutline inverts it
    // to find the camera, while AddSegment needs the projection as well.
    TMat4::Multiply(m_worldView, renderer->GetWorldTransform(), renderer->GetViewTransform());
    TMat4::Multiply(m_transform, m_worldView, renderer->GetProjectionTransform());
    const TRect viewport = renderer->GetViewport();
    m_viewportWidth = float(viewport.Width());
    m_viewportHeight = float(viewport.Height());
}

// Projects both ends to pixels and appends a quad of two triangles at *count, which it moves on by
// 6. The buffer's size can't serve as the write position, because the buffer keeps vertices of
// earlier, longer outlines.
void TSilhouette::AddSegment(const TVec3& p, const TVec3& q, int* count)
{
    TVec3 screen[2];
    const TVec3 ends[2] = {p, q};
    for (int i = 0; i < 2; ++i)
    {
        TVec4 h = TMat4::Transform(TVec4(ends[i], 1.0f), m_transform);
        // The divide by w gives the range -1 to 1, which is then mapped to pixels with y turned
        // over. In an 800 by 600 viewport, (0.5, 0.5) becomes x = 1.5 * 0.5 * 800 = 600 and y =
        // 0.5 * 0.5 * 600 = 150.
        if (h.w != 0.0f)
            h /= h.w;
        screen[i] = TVec3((h.x + 1.0f) * 0.5f * m_viewportWidth, (1.0f - h.y) * 0.5f * m_viewportHeight, h.z);
    }
    // Depth is left out of the direction so that the width is measured on the screen alone. For a
    // horizontal segment and a width of 3, e is (0, 1.5), which puts the edges 1.5 pixels to
    // either side.
    TVec3 d(screen[1].x - screen[0].x, screen[1].y - screen[0].y, 0.0f);
    d.Normalize();
    const TVec3 e = TVec3(-d.y, d.x, 0.0f) * (m_lineWidth * 0.5f);
    const TVec3 corners[6] = {screen[0] - e, screen[0] + e, screen[1] + e,
                              screen[1] + e, screen[1] - e, screen[0] - e};

    std::vector<TColoredVertex>& buffer = OutlineBuffer();
    if (buffer.capacity() < 50)
        buffer.reserve(50);
    const size_t needed = size_t(*count) + 6;
    // Growing by half again keeps reallocations rare: at a count of 48, needed is 54, which
    // exceeds the first capacity of 50, and 81 are reserved.
    if (needed >= buffer.capacity())
        buffer.reserve(needed + needed / 2);
    if (buffer.size() < needed)
        buffer.resize(needed);
    for (int i = 0; i < 6; ++i)
        buffer[size_t(*count + i)] =
            TColoredVertex{corners[i].x, corners[i].y, corners[i].z, m_inkColor, 0.0f, 0.0f};
    *count += 6;
}

// Gives each vertex a signed facing value, then joins the two points in a triangle where that
// value changes sign. The result belongs to the shared buffer and holds only until the next
// outline; with a count of 0 the pointer must not be read.
const TColoredVertex* TSilhouette::BuildOutline(const TMeshVertex* vertices, int vertexCount,
                                                const uint16_t* indices, int indexCount, int* outCount)
{
    *outCount = 0;
    if (vertexCount <= 0 || !vertices)
        return OutlineBuffer().data();
    std::vector<float>& facing = FacingBuffer();
    if (facing.size() < size_t(vertexCount))
    {
        facing.reserve(size_t(vertexCount) + size_t(vertexCount) / 2);
        facing.resize(size_t(vertexCount));
    }
    // The camera is the origin of view space, so the inverse world-view takes it into the mesh's
    // space. Positions and normals can then be used untransformed.
    TMat4 inverse;
    m_worldView.Inverse(inverse);
    const TVec3 camera = TMat4::TransformCoord(TVec3(0, 0, 0), inverse);
    for (int i = 0; i < vertexCount; ++i)
    {
        const TMeshVertex& v = vertices[i];
        const TVec3 d = TVec3(v.x, v.y, v.z) - camera;
        const float length = d.Length();
        // Negative means the normal points towards the camera, positive away from it. A vertex
        // exactly at the camera gets 0, which avoids dividing by zero.
        facing[size_t(i)] = length > 0.0f ? Dot(d, TVec3(v.nx, v.ny, v.nz)) / length : 0.0f;
    }
    const int triangles = indices ? indexCount / 3 : vertexCount / 3;
    int count = 0;
    for (int t = 0; t < triangles; ++t)
    {
        int corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = indices ? indices[3 * t + k] : 3 * t + k;
        // An index beyond the vertices would read past both the mesh and the facing values, so the
        // whole triangle is dropped.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        TVec3 crossing[2];
        int found = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int a = corner[k], b = corner[(k + 1) % 3];
            const float fa = facing[size_t(a)], fb = facing[size_t(b)];
            // Zero counts as facing away, so each corner is on exactly one side and a triangle has
            // either no crossing or two. Past this test one value is below zero, so the sum s
            // can't be zero.
            if ((fa >= 0.0f) == (fb >= 0.0f))
                continue;
            const float s = std::fabs(fa) + std::fabs(fb);
            const TVec3 pa(vertices[a].x, vertices[a].y, vertices[a].z),
                pb(vertices[b].x, vertices[b].y, vertices[b].z);
            // Linear interpolation to the point where facing is zero, each end weighted by the
            // other's value. With fa = -0.2 and fb = 0.6, s is 0.8 and the weights are 0.75 and
            // 0.25: -0.15 + 0.15 = 0.
            if (found < 2)
                crossing[found] = pa * (std::fabs(fb) / s) + pb * (std::fabs(fa) / s);
            ++found;
        }
        if (found == 2)
            AddSegment(crossing[0], crossing[1], &count);
    }
    *outCount = count;
    return OutlineBuffer().data();
}
} // namespace TS50
