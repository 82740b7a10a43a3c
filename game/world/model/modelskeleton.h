// A game model's named bone hierarchy, posed by animations and followed by skinned meshes.
#pragma once

#include "world/model/modelbone.h"

#include "core/base/sharedstring.h"

#include <map>
#include <memory>
#include <vector>

// Bones are kept parents first, the order UpdateBones relies on. Every instance of a model shares one
// skeleton, so posing, UpdateBones and skinning run together right before each draw.
class TModelSkeleton
{
public:
    explicit TModelSkeleton(const TS50::TSharedString& name) : m_name(name) {}
    TModelSkeleton(const TModelSkeleton&) = delete;
    TModelSkeleton& operator=(const TModelSkeleton&) = delete;

    // Takes the bone; a repeated name is logged, and the later bone shadows the earlier in lookups.
    void AddBone(std::unique_ptr<TModelBone> bone);
    TModelBone* FindBone(const TS50::TSharedString& name) const;
    int GetBoneCount() const { return static_cast<int>(m_bones.size()); }
    TModelBone* GetBone(int index) const;
    const TS50::TSharedString& GetName() const { return m_name; }

    // Local pose = bind pose for every bone.
    void ResetPose();
    // World transforms from the local pose, parents first.
    void UpdateBones();
    // A debug overlay of the bones as red and yellow lines; the renderer must be in its 3D state.
    void DrawBones() const;

    // Fills this empty skeleton from the first "skel" chunk of a game model file; nothing on failure.
    void ReadBinary(const TS50::TSharedString& fileName);

private:
    TS50::TSharedString m_name;
    std::vector<std::unique_ptr<TModelBone>> m_bones;
    std::map<TS50::TSharedString, TModelBone*> m_boneMap;
};
