// Skeletons and bones: bind and posed matrices, blending of animation tracks, drawing meshes through bones.
#include "core/model/skeleton.h"

#include "core/base/quaternion.h"
#include "core/model/mesh.h"
#include "core/model/skeletalanimation.h"
#include "core/p3d/p3dconvert.h"
#include "core/p3d/skeleton.pb.h"
#include "core/render/renderer.h"

#include <cmath>

namespace TS50
{
namespace
{
// Poses bone hierarchies from weighted animation tracks and draws meshes with the resulting
// matrices. For each draw, ApplyTracks stores a blended local pose in the bones,
// UpdateWorldMatrices chains the local matrices from parent to child, and DrawMesh reads the
// result; the calls must come in that order. The order of the bone vector carries the hierarchy: a
// parent stands before its children, which the skeleton's constructor enforces. The name lookups
// hold positions in that vector and are built only there, so bones must not be reordered or
// renamed later.
TSharedString FromProto(const std::string& text)
{
    return TSharedString(text.data(), int(text.size()));
}

// Indexing a matrix gives a row, so the w of the first three rows is the fourth column. The
// rotation part and the bottom row stay as they are.
void SetColumn3(TMat4* m, const TVec3& t)
{
    (*m)[0].w = t.x;
    (*m)[1].w = t.y;
    (*m)[2].w = t.z;
}
} // namespace

TMat4 RotationMatrix(const TVec4& q)
{
    // The quaternion's matrix is written for row vectors; its transpose turns column vectors.
    TMat4 m;
    TQuat(q).ToMatrix(m);
    return m.Transposed();
}

TVec4 RotationOf(const TMat4& m)
{
    // Works on a copy reduced to its upper 3x3 part, then transposes it back to the row-vector
    // form that TQuat uses, reversing RotationMatrix. Scale is not removed, so the matrix should
    // be a pure rotation plus translation.
    TMat4 rows = m;
    for (int r = 0; r < 3; ++r)
        rows[r].w = 0.0f;
    rows[3] = TVec4(0, 0, 0, 1);
    return TQuat::FromMatrix(rows.Transposed());
}

// ---- TBone ----------------------------------------------------------------------------------------

TBone::TBone(const TSharedString& jointName, const TSharedString& nodeId, int32_t parentIndex,
             const TMat4& bind)
    : m_bind(bind), m_jointName(jointName), m_nodeId(nodeId), m_parentIndex(parentIndex)
{
    // Without a pose the first update uses the bind matrix. The world matrix is not computed here;
    // TSkeleton's constructor does that.
    ClearPose();
}

void TBone::ClearPose()
{
    // HasPose looks only at translation.x, so that marker alone decides whether the bone counts as
    // posed.
    m_rotation = TVec4(kUnsetPose, kUnsetPose, kUnsetPose, kUnsetPose);
    m_translation = TVec3(kUnsetPose, kUnsetPose, kUnsetPose);
    m_scale = TVec3(kUnsetPose, kUnsetPose, kUnsetPose);
}

void TBone::SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale)
{
    m_rotation = rotation;
    m_translation = translation;
    m_scale = scale;
}

// The parent's world matrix must already be up to date, since it is read and not recomputed.
void TBone::UpdateWorldMatrix(const TBone* parent)
{
    TMat4 local = m_bind;
    if (HasPose())
    {
        // A pose replaces the bind matrix entirely; it is not an offset from it. Animation keys
        // therefore hold the full transform relative to the parent.
        local = RotationMatrix(m_rotation);
        if (parent)
            for (int r = 0; r < 3; ++r)
            {
                // Scaling the columns applies the scale before the rotation: with scale (2, 1, 1),
                // the point (1, 0, 0) lands at twice the rotated x axis. The fourth column is left
                // out, so the bone's own scale does not move its origin.
                local[r].x *= m_scale.x;
                local[r].y *= m_scale.y;
                local[r].z *= m_scale.z;
            }
        SetColumn3(&local, m_translation);
    }
    // Without rotation or scale, a parent at (0, 1, 0) and a local translation of (0, 2, 0) put
    // the bone at (0, 3, 0).
    if (parent)
        TMat4::Multiply(m_world, *parent->GetWorldMatrix(), local);
    else
        m_world = local;
}

void TBone::WriteMessage(TsProtoBuf::Skeleton_Bone* message) const
{
    message->set_joint_name(m_jointName.CStr());
    message->set_node_id(m_nodeId.CStr());
    if (m_parentIndex != 0)
        message->set_parent_index(m_parentIndex);
    // The bind matrix is written, not the current pose, and only as position and rotation, the two
    // parts CreateBoneFromMessage builds it from.
    ToP3d(TVec3(m_bind[0].w, m_bind[1].w, m_bind[2].w), message->mutable_position());
    ToP3d(RotationOf(m_bind), message->mutable_rotation()->mutable_value());
}

TBone CreateBoneFromMessage(const TsProtoBuf::Skeleton_Bone& message)
{
    TVec4 q(0, 0, 0, 0);
    if (message.has_rotation())
        FromP3d(message.rotation().value(), &q);
    TVec3 p(0, 0, 0);
    FromP3d(message.position(), &p);
    TMat4 bind = RotationMatrix(q);
    // Has to follow RotationMatrix, which produces the whole matrix. The parent index is passed on
    // unchecked, because only TSkeleton's constructor knows the bone's position.
    SetColumn3(&bind, p);
    return TBone(FromProto(message.joint_name()), FromProto(message.node_id()), message.parent_index(), bind);
}

// ---- Tracks ---------------------------------------------------------------------------------------

void TClockedAnimationTrack::Advance()
{
    m_time += m_pending;
    // Queued time is used up once, so drawing the same track twice between AddTime calls does not
    // make it run faster.
    m_pending = 0.0f;
    std::shared_ptr<T3dAnimation> animation = AsT3dAnimation(GetAnimation());
    const float length = animation ? animation->GetDuration() : 0.0f;
    // With no positive length there is nothing to wrap or clamp against, so the time just
    // accumulates.
    if (!(length > 0.0f))
        return;
    if (m_loop)
    {
        // fmod keeps the sign of the time, hence the correction below. With length 2, time 5
        // becomes 1, and time -0.5 stays -0.5 and is then raised to 1.5.
        m_time = std::fmod(m_time, length);
        if (m_time < 0.0f)
            m_time += length;
    }
    else if (m_time > length)
        m_time = length;
}

// ---- TSkeleton ------------------------------------------------------------------------------------

TSkeleton::TSkeleton(const TSharedString& name, const std::vector<TBone>& bones)
    : m_name(name), m_bones(bones)
{
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        TBone& bone = m_bones[i];
        // A parent out of range, or not before its bone, would be read out of bounds or compound every draw.
        if (bone.GetParentIndex() < 0 || size_t(bone.GetParentIndex()) >= i)
            bone.SetParentIndex(-1);
        // For repeated joint names or node ids, the last bone with the name is the one found.
        m_joints[bone.GetJointName()] = int(i);
        m_nodes[bone.GetNodeId()] = int(i);
    }
    // Gives valid bind-pose matrices to anyone reading the bones before the first draw.
    UpdateWorldMatrices();
}

// The shared-from-this base starts fresh, so the copy refers to its own owner and not to the
// original's. The index maps can be copied because every bone keeps its position.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(), m_name(other.m_name), m_bones(other.m_bones),
      m_joints(other.m_joints), m_nodes(other.m_nodes)
{
}

int TSkeleton::FindJoint(const TSharedString& jointName) const
{
    auto it = m_joints.find(jointName);
    return it == m_joints.end() ? -1 : it->second;
}

int TSkeleton::FindNode(const TSharedString& nodeId) const
{
    auto it = m_nodes.find(nodeId);
    return it == m_nodes.end() ? -1 : it->second;
}

void TSkeleton::UpdateWorldMatrices()
{
    // One forward pass is enough, since each parent comes before its children and is already
    // updated.
    for (TBone& bone : m_bones)
    {
        const int parent = bone.GetParentIndex();
        bone.UpdateWorldMatrix(parent < 0 ? nullptr : &m_bones[size_t(parent)]);
    }
}

void TSkeleton::ApplyTracks(const TAnimationTrackList& tracks)
{
    // Tracks are advanced before any bone is sampled, so all bones see the same time. A track with
    // zero weight or no animation is not advanced, and a clocked one keeps its queued time until
    // it is.
    TAnimationTrackList::Iterator it, end;
    for (tracks.Begin(it.Out()), tracks.End(end.Out()); it != end; ++it)
        if (*it && (*it)->GetAnimation() && (*it)->GetWeight() != 0.0f)
            (*it)->Advance();

    for (TBone& bone : m_bones)
    {
        TVec4 rotation(0, 0, 0, 0), reference(0, 0, 0, 0);
        TVec3 translation(0, 0, 0), scale(0, 0, 0);
        // Sums only the weights of tracks that had a sample for this bone, so weights need not add
        // up to 1. Translations of 0 and 4 with weights 1 and 3 give 12 / 4 = 3.
        float total = 0.0f;
        bool first = true;
        for (tracks.Begin(it.Out()); it != end; ++it)
        {
            if (!*it)
                continue;
            const float w = (*it)->GetWeight();
            std::shared_ptr<T3dAnimation> animation = AsT3dAnimation((*it)->GetAnimation());
            if (!animation || w == 0.0f)
                continue;
            TVec4 q;
            TVec3 t, s;
            if (!animation->Sample(bone.GetNodeId(), (*it)->GetTime(), &q, &t, &s))
                continue;
            // The first sample fixes the sign for the rest. Without the flip, (0, 0, 0, 1) and (0,
            // 0, 0, -1) at equal weight would cancel to zero, though they are the same rotation.
            if (first)
                reference = q, first = false;
            else if (Dot(reference, q) < 0.0f)
                q *= -1.0f;
            total += w;
            rotation += q * w;
            translation += t * w;
            scale += s * w;
        }
        // The total is zero when no track reached the bone or when weights cancel; dividing by it
        // would then fail, and the bone returns to its bind matrix.
        if (total != 0.0f)
        {
            // Normalizing takes the place of dividing by the total, as a rotation needs unit
            // length.
            rotation.Normalize();
            bone.SetPose(rotation, translation / total, scale / total);
        }
        else
            bone.ClearPose();
    }
}

void TSkeleton::DrawMesh(const std::shared_ptr<TMesh>& mesh, const TSharedString& attachNode)
{
    if (!mesh)
        return;
    TRenderer* renderer = GetFrontRenderer();
    // An unknown node name gives -1 as well, and the mesh is then drawn under the current world
    // transform.
    const int node = attachNode.IsEmpty() ? -1 : FindNode(attachNode);
    TMat4 saved;
    if (node >= 0)
    {
        saved = renderer->GetWorldTransform();
        TMat4 world;
        // With row vectors the left matrix acts first: the bone moves the mesh within the model,
        // then the model's world places it. Without rotation or scale, a bone at x = 1 in a model
        // at x = 10 puts the mesh's origin at x = 11.
        TMat4::Multiply(world, m_bones[size_t(node)].GetWorldMatrix()->Transposed(), saved);
        renderer->SetWorldTransform(world);
    }
    // The kind check is what makes the static cast valid. The lock succeeds only for a skeleton
    // owned by a shared_ptr; otherwise the mesh is drawn without ApplySkeleton.
    if (mesh->IsKindOf(&TSkinMesh::ClassId))
        if (std::shared_ptr<TSkeleton> self = weak_from_this().lock())
            std::static_pointer_cast<TSkinMesh>(mesh)->ApplySkeleton(self);
    mesh->Draw();
    if (node >= 0)
        renderer->SetWorldTransform(saved);
}

void TSkeleton::WriteMessage(TsProtoBuf::Skeleton* message) const
{
    message->set_name(m_name.CStr());
    // Bones are written in vector order because parent indices refer to positions in it.
    for (const TBone& bone : m_bones)
        bone.WriteMessage(message->add_bones());
}

std::shared_ptr<TSkeleton> CreateSkeletonFromMessage(const TsProtoBuf::Skeleton& message)
{
    std::vector<TBone> bones;
    bones.reserve(size_t(message.bones_size()));
    for (const TsProtoBuf::Skeleton_Bone& bone : message.bones())
        bones.push_back(CreateBoneFromMessage(bone));
    // Shared ownership is needed here, as DrawMesh passes the skeleton on through weak_from_this.
    return std::make_shared<TSkeleton>(FromProto(message.name()), bones);
}
} // namespace TS50
