// Stand-in (fake) of the world's 3D model services (camera settings, model instances, the model sprite), until the world lands: it draws nothing.
#pragma once

#include "core/asset/asset.h"
#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <memory>
#include <vector>

// The camera through which a model is drawn: position, angles in radians, field of view, near and far, offset.
class TCameraSettings
{
public:
    // Reads the root element "camera" of the file; a file without it leaves the settings as they are.
    bool Load(const TS50::TSharedString& path);

    TS50::TVec3 position;
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    float nearPlane = 0.1f, farPlane = 100.0f;
    float fieldOfView = 0.7853982f;
    TS50::TVec2 offset;
    bool loaded = false;
};

// One mesh added to a model instance, as it was asked for.
struct TAddedModelMesh
{
    TS50::TSharedString name;
    std::vector<TS50::TSharedString> textures;
    std::vector<TS50::TColor> tints;
};

// The meshes, animation and textures of one model; the fake keeps what it is told and the time it ran.
class TModelInstance
{
public:
    // A trailing ".dae" or ".p3d" is dropped from the name; a tint with red -1 is untinted.
    void AddMesh(const TS50::TSharedString& name, const TS50::TSharedString* textures, const TS50::TColor* tints,
                 int layers);
    void PlayAnimation(const TS50::TSharedString& name, float fps);
    // True each time a cycle completes; the fake's animations never do.
    bool AdvanceAnimation(float seconds);
    // Appends the shared assets the instance holds.
    void CollectAssets(std::vector<TS50::TAssetPtr>& assets) const;
    // Keeps an asset alive with the model (its layered texture, say).
    void HoldAsset(const TS50::TAssetPtr& asset);

    const std::vector<TAddedModelMesh>& GetMeshes() const { return m_meshes; }
    const TS50::TSharedString& GetAnimation() const { return m_animation; }
    float GetAnimationFps() const { return m_fps; }
    float GetAnimationTime() const { return m_time; }
    const std::vector<int>& GetTints() const { return m_tints; }
    void SetTints(const int* tints, int count) { m_tints.assign(tints, tints + count); }

private:
    std::vector<TAddedModelMesh> m_meshes;
    std::vector<TS50::TAssetPtr> m_assets;
    std::vector<int> m_tints;
    TS50::TSharedString m_animation;
    float m_fps = 0.0f;
    float m_time = 0.0f;
};

// A sprite that draws a model instance through a camera; the fake draws nothing but counts its draws.
class TAnimatedModelSprite : public TS50::TSprite
{
public:
    static std::shared_ptr<TAnimatedModelSprite> Create(int layer, const TS50::TSharedString& model);
    TAnimatedModelSprite(int layer, const TS50::TSharedString& model);

    void SetCamera(const TCameraSettings& camera) { m_camera = camera; }
    const TCameraSettings& GetCamera() const { return m_camera; }
    void SetYaw(float radians) { m_yaw = radians; }
    float GetYaw() const { return m_yaw; }
    TModelInstance* GetModel() { return &m_instance; }
    const TS50::TSharedString& GetModelName() const { return m_model; }
    int GetDrawCount() const { return m_draws; }

    void DrawSelf(const TS50::TDrawParams& params) override;

private:
    TS50::TSharedString m_model;
    TModelInstance m_instance;
    TCameraSettings m_camera;
    float m_yaw = 0.0f;
    int m_draws = 0;
};

// Sets the x and y translation of the sprite's transform.
void SetSpritePosition(TS50::TSprite* sprite, const TS50::TVec2& point);

// The switch of all model drawing (on at start) and the triangles drawn since whoever reports them reset it.
extern bool ModelDrawingEnabled;
extern int ModelTrianglesDrawn;
