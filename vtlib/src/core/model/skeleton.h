// Skeletons: bone hierarchies posed from weighted animation tracks, and the drawing of meshes through them.
#pragma once

#include "core/asset/asset.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"
#include "core/base/vtlist.h"

#include <map>
#include <memory>
#include <vector>

namespace TsProtoBuf
{
class Skeleton;
class Skeleton_Bone;
} // namespace TsProtoBuf

namespace TS50
{
class TMesh;

// Skeleton matrices act on column vectors: translation in the fourth column, Multiply(A, B) applies B
// first. The renderer's matrices act on row vectors; DrawMesh transposes at the seam.

// The marker of an unset pose component: the most negative finite float.
constexpr float kUnsetPose = -3.4028235e38f;

// The column-vector rotation matrix of a quaternion (x, y, z, w), and back (translation ignored).
TMat4 RotationMatrix(const TVec4& q);
TVec4 RotationOf(const TMat4& m);

class TBone : public std::enable_shared_from_this<TBone>
{
public:
    TBone(const TSharedString& jointName, const TSharedString& nodeId, int32_t parentIndex,
          const TMat4& bind);
    TBone(const TBone&) = default;
    TBone& operator=(const TBone&) = default;
    virtual ~TBone() = default;

    const TMat4* GetWorldMatrix() const { return &m_world; }
    // World = parent's world times local; local is the bind matrix without a pose. A posed root ignores the
    // pose's scale.
    void UpdateWorldMatrix(const TBone* parent);
    void ClearPose();
    bool HasPose() const { return m_translation.x != kUnsetPose; }
    void SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale);
    void WriteMessage(TsProtoBuf::Skeleton_Bone* message) const;

    const TVec4& GetRotation() const { return m_rotation; }
    const TVec3& GetTranslation() const { return m_translation; }
    const TVec3& GetScale() const { return m_scale; }
    const TMat4& GetBindMatrix() const { return m_bind; }
    const TSharedString& GetJointName() const { return m_jointName; }
    const TSharedString& GetNodeId() const { return m_nodeId; }
    int32_t GetParentIndex() const { return m_parentIndex; }
    void SetParentIndex(int32_t index) { m_parentIndex = index; }

private:
    TMat4 m_world;
    TVec4 m_rotation;
    TVec3 m_translation;
    TVec3 m_scale;
    TMat4 m_bind;
    TSharedString m_jointName;
    TSharedString m_nodeId;
    int32_t m_parentIndex;
};

// What a skinned model's draw samples: an animation at a time, with a weight.
class TAnimationTrack
{
public:
    TAnimationTrack(const TAssetPtr& animation, float weight) : m_animation(animation), m_weight(weight) {}
    virtual ~TAnimationTrack() = default;

    // Called once per pose, before any sampling.
    virtual void Advance() {}
    // Seconds into the animation at which it is sampled now.
    virtual float GetTime() const = 0;

    const TAssetPtr& GetAnimation() const { return m_animation; }
    void SetAnimation(const TAssetPtr& animation) { m_animation = animation; }
    float GetWeight() const { return m_weight; }
    void SetWeight(float weight) { m_weight = weight; }

private:
    TAssetPtr m_animation;
    float m_weight;
};
using TAnimationTrackPtr = std::shared_ptr<TAnimationTrack>;
using TAnimationTrackList = TVtList<TAnimationTrackPtr>;

// A track driven by its owner's clock: AddTime queues seconds, Advance moves the time by them, wrapping
// over the animation's length when it loops and holding at its end when it does not.
class TClockedAnimationTrack : public TAnimationTrack
{
public:
    TClockedAnimationTrack(const TAssetPtr& animation, float weight, bool loop)
        : TAnimationTrack(animation, weight), m_loop(loop)
    {
    }
    void Advance() override;
    float GetTime() const override { return m_time; }
    void AddTime(float seconds) { m_pending += seconds; }
    void SetTime(float seconds)
    {
        m_time = seconds;
        m_pending = 0.0f;
    }

private:
    float m_time = 0.0f;
    float m_pending = 0.0f;
    bool m_loop;
};

class TSkeleton : public std::enable_shared_from_this<TSkeleton>
{
public:
    // A parent index that is out of range, or not before its bone, makes the bone a root.
    TSkeleton(const TSharedString& name, const std::vector<TBone>& bones);
    TSkeleton(const TSkeleton& other);
    TSkeleton& operator=(const TSkeleton&) = delete;
    virtual ~TSkeleton() = default;

    void UpdateWorldMatrices();
    // Blends the weighted samples of the tracks into each bone's pose; a bone no track reaches loses its
    // pose. Rotations are sign-aligned before they are summed, so q and -q blend as the same rotation.
    void ApplyTracks(const TAnimationTrackList& tracks);
    // Draws the mesh following the attach node's bone when it names one, skinning a skin mesh first.
    void DrawMesh(const std::shared_ptr<TMesh>& mesh, const TSharedString& attachNode);
    void WriteMessage(TsProtoBuf::Skeleton* message) const;

    const TSharedString& GetName() const { return m_name; }
    const std::vector<TBone>& GetBones() const { return m_bones; }
    std::vector<TBone>& GetBones() { return m_bones; }
    // Bone indices by joint name and by node id; -1 when absent.
    int FindJoint(const TSharedString& jointName) const;
    int FindNode(const TSharedString& nodeId) const;

private:
    TSharedString m_name;
    std::vector<TBone> m_bones;
    std::map<TSharedString, int> m_joints;
    std::map<TSharedString, int> m_nodes;
};

TBone CreateBoneFromMessage(const TsProtoBuf::Skeleton_Bone& message);
std::shared_ptr<TSkeleton> CreateSkeletonFromMessage(const TsProtoBuf::Skeleton& message);
} // namespace TS50
