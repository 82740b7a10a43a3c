// The clipping sprite: a depth-only quad over its bounds, between its two groups of children.
#include "common/clippingsprite.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

using namespace TS50;

// Masks an area by drawing a quad that changes depth but no colour. The constructor fixes the
// corners' colour and texture coordinates, and Draw fills in their positions from the sprite's
// current bounds each time. Children below layer 0 are drawn before the quad and the others after
// it. The quad needs the 3D state, so Draw leaves the 2D state for it and afterwards restores what
// it found. The address of the empty ClassId function serves as the class's identity in IsKindOf.
void TClippingSprite::ClassId() {}

TClippingSprite::TClippingSprite(int32_t layer, const TTexturePtr& texture) : TSprite(layer)
{
    float u = 0.0f, v = 0.0f;
    if (texture)
    {
        // The part of the device storage the image covers; padded storage gives less than 1.
        int32_t storageWidth = 0, storageHeight = 0;
        texture->GetDeviceSize(&storageWidth, &storageHeight);
        if (storageWidth > 0 && storageHeight > 0)
        {
            // An image 100 wide in storage 128 wide gives u = 0.78125, so the quad's right edge
            // meets the image's edge and not the padding. Without a texture or a storage size both
            // stay 0.
            u = static_cast<float>(texture->GetWidth()) / static_cast<float>(storageWidth);
            v = static_cast<float>(texture->GetHeight()) / static_cast<float>(storageHeight);
        }
    }
    const TVec2 uv[4] = {TVec2(0.0f, 0.0f), TVec2(u, 0.0f), TVec2(u, v), TVec2(0.0f, v)};
    for (int i = 0; i < 4; ++i)
        m_vertices[i] = {TVec3(0.0f, 0.0f, 0.0f), TColor32(255, 255, 255, 255), uv[i]};
    SetTexture(texture);
}

TSpritePtr CreateClippingSprite(int32_t layer, const TTexturePtr& texture)
{
    return std::make_shared<TClippingSprite>(layer, texture);
}

void TClippingSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!IsVisible())
        return;
    const TDrawParams local = GetDrawParams().Concat(parentParams);
    TVtList<TSpritePtr>::Iterator it, end;
    GetChildren().Begin(it.Out());
    GetChildren().End(end.Out());
    if (depth != 0)
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(local, depth - 1);

    TRenderer* renderer = GetFrontRenderer();
    const bool was3d = renderer->IsIn3d();
    const bool was2d = renderer->IsIn2d();
    // 2D is closed before 3D is begun. The flags remember what was active, so that a 3D state
    // begun by the caller is not ended here and 2D is reopened only if it was on.
    if (was2d)
        renderer->End2d();
    const bool began3d = !was3d && Begin3d();

    if (const TTexturePtr texture = GetTexture())
    {
        SetDefaultEffectTexture(texture);
        const TRect bounds = GetRect(parentParams, -1);
        const float l = static_cast<float>(bounds.left), t = static_cast<float>(bounds.top);
        const float r = static_cast<float>(bounds.right), b = static_cast<float>(bounds.bottom);
        // The corners run around the edge, as the triangle fan needs: it makes the triangles 0-1-2
        // and 0-2-3.
        m_vertices[0].position = TVec3(l, t, 0.0f);
        m_vertices[1].position = TVec3(r, t, 0.0f);
        m_vertices[2].position = TVec3(r, b, 0.0f);
        m_vertices[3].position = TVec3(l, b, 0.0f);
        TColoredVertex quad[4];
        for (int i = 0; i < 4; ++i)
            quad[i] = {m_vertices[i].position.x, m_vertices[i].position.y, m_vertices[i].position.z,
                       m_vertices[i].color.argb, m_vertices[i].uv.x,       m_vertices[i].uv.y};
        // Off for this one draw only: left off, the children drawn next with the default effects
        // would leave no colour.
        SetDefaultColourWrite(false);
        renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
        SetDefaultColourWrite(true);
    }

    if (began3d)
        End3d();
    if (was2d)
        renderer->Begin2d();

    // Goes on from the child where the first loop stopped, so no child is drawn twice.
    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(local, depth - 1);
}
