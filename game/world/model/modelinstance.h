// One drawable copy of a skinned game model: its skeleton, meshes with composed textures, and the animation
// playing on its clock.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"

#include <vector>

class TModelAnimation;
class TModelMeshList;
class TModelSkeleton;

// The process's 3D switch (on at start): while off, model sprites and instances draw nothing.
extern bool ModelDrawingEnabled;
// Triangles drawn by the model instances since whoever reports them last reset it.
extern int ModelTrianglesDrawn;

// One mesh of an instance: the shared mesh list and the texture composed from its layers.
struct TModelInstanceMesh
{
    TS50::TSharedString name;
    TS50::TTexturePtr texture;
    TModelMeshList* mesh = nullptr;
    std::vector<TS50::TSharedString> layerNames;
    std::vector<TS50::TColor> layerTints;
    bool visible = true;
    int id = 0;
};

// Skeletons, meshes and animations belong to the model cache and are shared by every instance of a model,
// so Pose and Draw run together right before each draw.
class TModelInstance
{
public:
    explicit TModelInstance(const TS50::TSharedString& skeletonName);

    // Removes every mesh and takes another skeleton; mesh ids keep counting.
    void SetSkeleton(const TS50::TSharedString& name);
    // Adds a mesh (a ".dae" or ".p3d" in the name is dropped) with its layer textures and, when given, one
    // tint per layer; answers its id.
    int AddMesh(const TS50::TSharedString& name, const TS50::TSharedString* layerNames,
                const TS50::TColor* tints, int layers);
    void SetMeshVisible(int id, bool visible);
    int GetMeshCount() const { return static_cast<int>(m_meshes.size()); }
    TS50::TSharedString GetMeshName(int index) const;
    const TModelInstanceMesh* GetMesh(int index) const;
    void ClearMeshes() { m_meshes.clear(); }
    // The union of every mesh's box, visible or not; an instance without meshes leaves both as they were.
    void GetBounds(TS50::TVec3& min, TS50::TVec3& max) const;
    // Appends the composed texture of every mesh.
    void GetTextures(std::vector<TS50::TTexturePtr>& textures) const;

    void PlayAnimation(const TS50::TSharedString& name, float speed);
    // Moves the clock; true when the animation completed at least one loop (always with no frames or a
    // speed not above 0). A held clock stands still.
    bool AdvanceAnimation(float seconds);
    TS50::TSharedString GetAnimationName() const;
    float GetSpeed() const { return m_speed; }
    float GetTime() const { return m_time; }
    void SetHold(bool hold) { m_hold = hold; }
    bool IsHeld() const { return m_hold; }
    void StoreAnimation();
    void RestoreAnimation();

    // Poses the skeleton from the clock and skins the visible meshes.
    void Pose();
    // The box of the visible meshes' current positions, as the last Pose left them; false without any.
    bool GetPosedBounds(TS50::TVec3& min, TS50::TVec3& max) const;
    // Draws the visible meshes as the last Pose left them, with their textures, counting their triangles.
    void DrawPosed();
    // Poses, then draws.
    void Draw();

    TModelSkeleton* GetSkeleton() const { return m_skeleton; }
    const TS50::TSharedString& GetSkeletonName() const { return m_skeletonName; }

private:
    TModelSkeleton* m_skeleton = nullptr;
    TS50::TSharedString m_skeletonName;
    std::vector<TModelInstanceMesh> m_meshes;
    TModelAnimation* m_animation = nullptr;
    float m_speed = 60.0f;
    float m_time = 0.0f;
    float m_storedSpeed = 60.0f;
    TModelAnimation* m_storedAnimation = nullptr;
    float m_storedTime = 0.0f;
    int m_nextMeshId = 1;
    bool m_hold = false;
};
