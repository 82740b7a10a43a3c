// The animated model sprite: leaving 2D, drawing a model instance in 3D at the sprite's point, and
// returning; and the model's rectangle on screen.
#include "world/model/animatedmodelsprite.h"

#include "world/model/camerasettings.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"

using namespace TS50;

std::shared_ptr<TAnimatedModelSprite> TAnimatedModelSprite::Create(int layer,
                                                                   const TSharedString& skeletonName)
{
    return std::make_shared<TAnimatedModelSprite>(layer, skeletonName);
}

TAnimatedModelSprite::TAnimatedModelSprite(int layer, const TSharedString& skeletonName)
    : TSprite(layer), m_model(skeletonName)
{
}

TAnimatedModelSprite::~TAnimatedModelSprite() = default;

// Draws children of negative layer, then the model, then the other children. Depth limits the
// recursion: 0 draws no children, and a negative value never reaches 0, so it draws the whole
// tree.
void TAnimatedModelSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!ModelDrawingEnabled || !IsVisible())
        return;
    const TDrawParams params = GetDrawParams().Concat(parentParams);
    TVtList<TSpritePtr>::Iterator it, end;
    if (depth != 0)
    {
        GetChildren().Begin(it.Out());
        GetChildren().End(end.Out());
        // The loop stops at the first child whose layer is not negative, and the same iterator
        // goes on from there after the model. This relies on the children being sorted by layer.
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(params, depth - 1);
    }
    TRenderer* renderer = GetFrontRenderer();
    const bool was3d = renderer->IsIn3d(), was2d = renderer->IsIn2d();
    // The caller's 2D or 3D state is remembered and restored in reverse order below, so the
    // remaining children and later sprites find the renderer as it was.
    if (was2d)
        renderer->End2d();
    if (!was3d)
        Begin3d();
    // The sprite's place on screen reaches the model through the camera; the world matrix holds
    // only scale and yaw.
    if (m_camera)
        m_camera->ApplyAt(TVec2(params.transform[2].x, params.transform[2].y));
    SetDefaultCullMode(2);
    TMat4 world;
    world.Scale(m_scale, m_scale, m_scale);
    world.RotateAxis(TVec3(0.0f, 1.0f, 0.0f), m_yaw);
    renderer->SetWorldTransform(world);
    // Posing comes first because both the posed bounds and DrawPosed depend on it.
    m_model.Pose();
    // Earlier sprites' depth matters only under this one's pixels, so only the rectangle its posed box
    // covers is cleared.
    TVec3 low, high;
    if (m_clearDepth == kClearDepthWhole)
        renderer->ClearDepth(1.0f);
    else if (m_clearDepth == kClearDepthUnder && m_model.GetPosedBounds(low, high))
        renderer->ClearDepthUnder(1.0f, low, high);
    m_model.DrawPosed();
    if (!was3d)
        End3d();
    if (was2d)
        renderer->Begin2d();
    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(params, depth - 1);
}

// Projects the eight corners of the model's bounds and encloses them. The result is relative to
// the centre of the given area, not to its top left corner.
void TAnimatedModelSprite::GetScreenRect(TRect& out, int width, int height)
{
    TVec3 min, max;
    m_model.GetBounds(min, max);
    TRenderer* renderer = GetFrontRenderer();
    renderer->PushViewport(TRect(0, 0, width, height));
    if (m_camera)
        m_camera->ApplyAt(TVec2(float(width) / 2.0f, float(height) / 2.0f));
    TMat4 m;
    TMat4::Multiply(m, renderer->GetViewTransform(), renderer->GetProjectionTransform());
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: 5 takes max x, min y and max z.
        const TVec4 corner(i & 4 ? max.x : min.x, i & 2 ? max.y : min.y, i & 1 ? max.z : min.z, 1.0f);
        TVec4 p = TMat4::Transform(corner, m);
        if (p.w != 0.0f)
        {
            p.x /= p.w;
            p.y /= p.w;
        }
        // In an 800 by 600 area a projected point (0.5, 0.5) becomes (200, -150); y is negated
        // because screen rows grow downwards.
        const int sx = static_cast<int>((float(width) / 2.0f) * p.x);
        const int sy = static_cast<int>(-(float(height) / 2.0f) * p.y);
        // The first corner seeds the rectangle, so whatever the caller left in it has no
        // influence.
        if (i == 0)
        {
            out = TRect(sx, sy, sx, sy);
            continue;
        }
        out.left = std::min(out.left, sx);
        out.right = std::max(out.right, sx);
        out.top = std::min(out.top, sy);
        out.bottom = std::max(out.bottom, sy);
    }
    renderer->PopViewport();
}

// Replaces only the translation and keeps the rest of the transform. The point is relative to the
// parent, since Draw combines it with the parent's parameters.
void SetSpritePosition(TSprite* sprite, const TVec2& point)
{
    if (!sprite)
        return;
    TDrawParams& params = sprite->GetDrawParams();
    params.transform[2].x = point.x;
    params.transform[2].y = point.y;
}
