// A sprite of the 2D tree that draws one game model instance in 3D through a camera at its screen position.
#pragma once

#include "world/model/modelinstance.h"

#include "core/base/rect.h"
#include "core/render/sprite.h"

#include <memory>

class TCameraSettings;

// What a model sprite clears of the depth target before drawing: nothing, the whole target, or only the
// rectangle its posed model can cover (the same pixels as the whole target, for far fewer writes).
enum TClearDepth
{
    kClearDepthNone,
    kClearDepthWhole,
    kClearDepthUnder,
};

// Sorts and nests like any sprite, so a 3D figure takes its place among the depth-sorted 2D layers. Its
// own texture is never drawn.
class TAnimatedModelSprite : public TS50::TSprite
{
public:
    // A sprite at the sort layer whose instance has the named skeleton and no meshes.
    static std::shared_ptr<TAnimatedModelSprite> Create(int layer, const TS50::TSharedString& skeletonName);
    TAnimatedModelSprite(int layer, const TS50::TSharedString& skeletonName);
    ~TAnimatedModelSprite() override;

    TS50::TSharedString GetClassName() const override { return "TAnimatedModelSprite"; }

    void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }
    void SetYaw(float radians) { m_yaw = radians; }
    float GetYaw() const { return m_yaw; }
    // The yaw, under the name other areas ask for it.
    float GetScalar() const { return m_yaw; }
    // Not owned; without a camera the renderer's current view and projection are used.
    void SetCamera(TCameraSettings* camera) { m_camera = camera; }
    TCameraSettings* GetCamera() const { return m_camera; }
    void SetClearDepth(TClearDepth clear) { m_clearDepth = clear; }
    TModelInstance* GetModel() { return &m_model; }

    // The model's extent on screen in pixels around the point where the camera places its origin.
    void GetScreenRect(TS50::TRect& out, int width, int height);
    // Children of negative layer, then the model in 3D, then the other children.
    void Draw(const TS50::TDrawParams& parentParams, int32_t depth) override;

private:
    TModelInstance m_model;
    TCameraSettings* m_camera = nullptr;
    float m_scale = 1.0f;
    float m_yaw = 0.0f;
    TClearDepth m_clearDepth = kClearDepthUnder;
};

// Sets the x and y translation of the sprite's transform.
void SetSpritePosition(TS50::TSprite* sprite, const TS50::TVec2& point);
