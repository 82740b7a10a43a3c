// Meshes and skin meshes: building from P3D messages, normals, drawing and skinning on the processor.
#include "core/model/mesh.h"

#include "core/base/log.h"
#include "core/model/itemnames.h"
#include "core/model/skeleton.h"
#include "core/p3d/mesh.pb.h"
#include "core/p3d/p3dconvert.h"
#include "core/p3d/p3dpacked.h"
#include "core/p3d/skin.pb.h"
#include "core/render/renderer.h"

#include <algorithm>
#include <utility>

namespace TS50
{
// Turns P3D messages into drawable meshes and deforms skinned ones on the processor.
// CreateMeshFromMessage checks the data, fills one of two vertex layouts and caches the mesh;
// CreateSkinMeshFromMessage builds its inner mesh the same way and wraps it in a skin. The inner
// mesh keeps the bind pose, and ApplySkeleton reads it to overwrite a separate copy, which Draw
// then prefers. Bone matrices must be refreshed before the vertex loop uses them, so ApplySkeleton
// does both in that order. The Write methods store the bind pose and the influences, not the
// deformed copy.
void TMesh::ClassId() {}
// IsKindOf compares the address of this function as the type's id, so the body has nothing to do.
void TSkinMesh::ClassId() {}

namespace
{
TSharedString FromProto(const std::string& text)
{
    return TSharedString(text.data(), int(text.size()));
}

// The comparison is exact on purpose: only a true zero vector counts as a missing normal, while a
// tiny one such as (0, 0, 0.001) is kept as given.
bool IsZero(float x, float y, float z)
{
    return x == 0.0f && y == 0.0f && z == 0.0f;
}
} // namespace

// ---- Normals --------------------------------------------------------------------------------------

void GenerateMissingNormals(int count, TMeshVertex* vertices, const std::vector<uint16_t>& indices,
                            int32_t primitive)
{
    if (primitive != kPrimTriangleList && primitive != kPrimTriangleStrip && primitive != kPrimTriangleFan)
        return;
    // The missing vertices are marked before any sum starts. Once a face is added the normal is no
    // longer zero, so testing the vertex again later would leave out its remaining triangles.
    std::vector<uint8_t> missing(size_t(count), 0);
    bool any = false;
    for (int i = 0; i < count; ++i)
        if (IsZero(vertices[i].nx, vertices[i].ny, vertices[i].nz))
            missing[size_t(i)] = 1, any = true;
    if (!any)
        return;
    const int n = int(indices.size());
    // A list of 6 indices gives triangles at k = 0 and 3; a strip or fan of 5 indices gives three,
    // at k = 0, 1 and 2. The count is a signed int, so an empty list makes n - 2 negative and the
    // loop does not run.
    const int step = primitive == kPrimTriangleList ? 3 : 1;
    for (int k = 0; k < n - 2; k += step)
    {
        // A fan shares its first index among its triangles: indices 4 5 6 7 give 4 5 6 and then 4
        // 6 7.
        int a = primitive == kPrimTriangleFan ? indices[0] : indices[size_t(k)];
        int b = indices[size_t(k + 1)];
        const int c = indices[size_t(k + 2)];
        // Every second triangle of a strip is drawn with its first two corners swapped, so the strip
        // keeps one facing; its face normal must follow the same winding or a flat strip cancels out.
        if (primitive == kPrimTriangleStrip && (k & 1))
            std::swap(a, b);
        if (a >= count || b >= count || c >= count)
            continue;
        const TVec3 p0(vertices[a].x, vertices[a].y, vertices[a].z);
        const TVec3 p1(vertices[b].x, vertices[b].y, vertices[b].z);
        const TVec3 p2(vertices[c].x, vertices[c].y, vertices[c].z);
        // The cross product is left unnormalised because its length is twice the triangle's area,
        // which gives larger faces more influence. Corners (0,0,0), (2,0,0) and (0,2,0) give
        // (0,0,4) for an area of 2. A triangle that repeats a corner gives zero and adds nothing.
        const TVec3 face = Cross(p1 - p0, p2 - p0);
        // Normals supplied with the mesh are not touched, even when they share a triangle with a
        // missing one.
        for (int v : {a, b, c})
            if (missing[size_t(v)])
            {
                vertices[v].nx += face.x;
                vertices[v].ny += face.y;
                vertices[v].nz += face.z;
            }
    }
    for (int i = 0; i < count; ++i)
        if (missing[size_t(i)])
        {
            TVec3 normal(vertices[i].nx, vertices[i].ny, vertices[i].nz);
            normal.Normalize();
            vertices[i].nx = normal.x;
            vertices[i].ny = normal.y;
            vertices[i].nz = normal.z;
        }
}

// ---- TMeshImpl ------------------------------------------------------------------------------------

TMeshImpl::TMeshImpl(const TSharedString& name, std::unique_ptr<TColoredVertex[]> vertices, int count,
                     const std::vector<uint16_t>& indices, int32_t primitive)
    : TMesh(name), m_primitive(primitive), m_colorVertices(std::move(vertices)), m_indices(indices),
      m_vertexCount(count)
{
    // The data is complete on construction, and Load only reports this state, so it has to be set
    // here.
    SetLoadState(kLoaded);
}

TMeshImpl::TMeshImpl(const TSharedString& name, std::unique_ptr<TMeshVertex[]> vertices, int count,
                     const std::vector<uint16_t>& indices, int32_t primitive)
    : TMesh(name), m_primitive(primitive), m_normalVertices(std::move(vertices)), m_indices(indices),
      m_vertexCount(count)
{
    SetLoadState(kLoaded);
    // This must read the member, since the vertices parameter has been moved from and is null by
    // now.
    GenerateMissingNormals(m_vertexCount, m_normalVertices.get(), m_indices, m_primitive);
}

void DrawIndexedMesh(const TVertexSet& vertices, const std::vector<uint16_t>& indices, int32_t primitive)
{
    if (indices.empty() || vertices.GetCount() <= 0)
        return;
    GetFrontRenderer()->DrawIndexedVertices(primitive, vertices, indices.data(), int32_t(indices.size()));
}

void TMeshImpl::Draw()
{
    // Whichever array is present decides the vertex layout; each constructor fills just one of
    // them.
    if (m_normalVertices)
        DrawIndexedMesh(TVertexSet(kVertexMesh, m_normalVertices.get(), m_vertexCount), m_indices,
                        m_primitive);
    else
        DrawIndexedMesh(TVertexSet(kVertexColored, m_colorVertices.get(), m_vertexCount), m_indices,
                        m_primitive);
}

// The vertices are appended to the message, so it should hold none beforehand.
void TMeshImpl::WriteMessage(TsProtoBuf::Mesh* message) const
{
    message->set_name(GetName().CStr());
    message->set_primitive(TsProtoBuf::PrimitiveType(PrimitiveToP3d(m_primitive)));
    // Indices are widened to 32 bits because the packing routine takes that type;
    // CreateMeshFromMessage narrows them again.
    const std::vector<uint32_t> indices(m_indices.begin(), m_indices.end());
    PackUInt32s(indices, message->mutable_indices());
    for (int i = 0; i < m_vertexCount; ++i)
    {
        TsProtoBuf::Vertex* vertex = message->add_vertices();
        if (m_normalVertices)
        {
            const TMeshVertex& v = m_normalVertices[size_t(i)];
            ToP3d(TVec3(v.x, v.y, v.z), vertex->mutable_position());
            ToP3d(TVec3(v.nx, v.ny, v.nz), vertex->mutable_normal());
            ToP3d(TVec2(v.u, v.v), vertex->mutable_uv());
        }
        else
        {
            const TColoredVertex& v = m_colorVertices[size_t(i)];
            ToP3d(TVec3(v.x, v.y, v.z), vertex->mutable_position());
            vertex->mutable_color()->set_argb(v.color);
            ToP3d(TVec2(v.u, v.v), vertex->mutable_uv());
        }
    }
    // The type tells the reader which of the optional vertex fields to use, so it must agree with
    // the branch taken in the loop above.
    message->set_vertex_type(m_normalVertices ? TsProtoBuf::VERTEX_POSITION_NORMAL_UV
                                              : TsProtoBuf::VERTEX_POSITION_COLOR_UV);
}

// Checks come before anything is allocated or cached, so a rejected mesh leaves no entry in the
// asset cache.
std::shared_ptr<TMesh> CreateMeshFromMessage(const TSharedString& baseName, const TsProtoBuf::Mesh& message)
{
    const TSharedString name = FromProto(message.name());
    const int32_t primitive = PrimitiveFromP3d(message.primitive());
    std::vector<uint32_t> values;
    UnpackUInt32s(message.indices(), &values);
    std::vector<uint16_t> indices(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        indices[i] = uint16_t(values[i] & 0xFFFFu);
    const int count = message.vertices_size();
    if (count == 0)
        return nullptr;
    const int type = int(message.vertex_type());
    if (type != 1 && type != 2)
    {
        LogMessage("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", type);
        return nullptr;
    }
    // Indices are used unchecked when drawing, skinning and outlining.
    for (uint16_t index : indices)
        if (index >= count)
        {
            LogMessage("TMeshImpl : Mesh %s has index %d beyond its %d vertices", name, int(index), count);
            return nullptr;
        }

    std::shared_ptr<TMesh> mesh;
    if (type == 1)
    {
        std::unique_ptr<TMeshVertex[]> vertices(new TMeshVertex[size_t(count)]());
        for (int i = 0; i < count; ++i)
        {
            const TsProtoBuf::Vertex& from = message.vertices(i);
            TVec3 p, n;
            TVec2 uv;
            FromP3d(from.position(), &p);
            FromP3d(from.normal(), &n);
            FromP3d(from.uv(), &uv);
            vertices[size_t(i)] = TMeshVertex{p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y};
        }
        // The array is handed over to the mesh, whose constructor also fills in the normals that
        // the message left at zero.
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), count, indices, primitive);
    }
    else
    {
        std::unique_ptr<TColoredVertex[]> vertices(new TColoredVertex[size_t(count)]());
        for (int i = 0; i < count; ++i)
        {
            const TsProtoBuf::Vertex& from = message.vertices(i);
            TVec3 p;
            TVec2 uv;
            FromP3d(from.position(), &p);
            FromP3d(from.uv(), &uv);
            vertices[size_t(i)] = TColoredVertex{p.x, p.y, p.z, from.color().argb(), uv.x, uv.y};
        }
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), count, indices, primitive);
    }
    // Caching is skipped when there is no asset manager, but the caller still gets the mesh.
    CacheContainerItem(baseName, name, mesh);
    return mesh;
}

// ---- TSkinMesh ------------------------------------------------------------------------------------

TSkinMesh::TSkinMesh(const TSharedString& name, const std::shared_ptr<TMeshImpl>& inner,
                     const std::vector<TVertexInfluences>& influences,
                     const std::vector<TMat4>& inverseBindMatrices,
                     const std::vector<TSharedString>& boneNames)
    : TMesh(name), m_inner(inner), m_influences(influences), m_boneNames(boneNames)
{
    // Skin bones follow the order of the inverse bind matrices. Influence indices and bone names
    // refer to the same positions, so the three lists must stay aligned.
    for (const TMat4& inverse : inverseBindMatrices)
        m_bones.push_back(TSkinBone{inverse, TMat4(), TMat4()});
    const size_t vertices = size_t(inner ? inner->GetVertexCount() : 0);
    // A record count that differs from the vertex count is reported too. With 8 vertices, 10
    // records lose their last two, while 6 records gain two default ones that keep their vertices
    // in the bind pose.
    bool dropped = m_influences.size() != vertices;
    m_influences.resize(vertices, TVertexInfluences());
    for (TVertexInfluences& record : m_influences)
    {
        TVertexInfluences kept;
        int n = 0;
        // The first zero weight ends a record, here and in the loops that read it later. Valid
        // influences are therefore moved together: with 3 skin bones, bones 2, 9, 1 and weights
        // 0.5, 0.3, 0.2 become bones 2, 1 with weights 0.5, 0.2.
        for (int j = 0; j < 4 && record.weight[j] != 0.0f; ++j)
        {
            if (record.boneIndex[j] >= m_bones.size())
            {
                // The new-record marker (bone 65535) is no file data: it just leaves the vertex unskinned.
                dropped = dropped || record.boneIndex[j] != 0xFFFF;
                continue;
            }
            kept.boneIndex[n] = record.boneIndex[j];
            kept.weight[n] = record.weight[j];
            ++n;
        }
        // A fresh record starts with weight 1 in its first slot, so the unused slots have to be
        // cleared explicitly.
        for (int j = n; j < 4; ++j)
        {
            kept.boneIndex[j] = 0xFFFF;
            kept.weight[j] = 0.0f;
        }
        if (n == 0 && record.weight[0] != 0.0f)
        {
            // Nothing valid remains: a bone index past the skin bones keeps the bind pose.
            kept.boneIndex[0] = 0xFFFF;
            kept.weight[0] = 1.0f;
        }
        record = kept;
    }
    if (dropped)
        LogMessage("TSkinMesh : Skin %s has influences that name no skin bone or no vertex; they are dropped",
                   name);
    SetLoadState(kLoaded);
}

// Whole vertices are copied because skinning later rewrites only positions and normals; texture
// coordinates and colours keep the values set here. The inner mesh must exist.
void TSkinMesh::CreateSkinnedVertices()
{
    const int count = m_inner->GetVertexCount();
    if (TMeshVertex* source = m_inner->GetNormalVertices())
    {
        m_skinnedNormal.reset(new TMeshVertex[size_t(count)]);
        std::copy(source, source + count, m_skinnedNormal.get());
    }
    else if (TColoredVertex* colored = m_inner->GetColorVertices())
    {
        m_skinnedColor.reset(new TColoredVertex[size_t(count)]);
        std::copy(colored, colored + count, m_skinnedColor.get());
    }
}

TMeshVertex* TSkinMesh::GetNormalVertices()
{
    // Both copies are tested, since a mesh fills only one of them. Testing just the normal copy
    // would rebuild a coloured mesh's copy, and lose its skinned positions, on each call.
    if (!m_skinnedNormal && !m_skinnedColor)
        CreateSkinnedVertices();
    return m_skinnedNormal.get();
}

TColoredVertex* TSkinMesh::GetColorVertices()
{
    if (!m_skinnedNormal && !m_skinnedColor)
        CreateSkinnedVertices();
    return m_skinnedColor.get();
}

// Refreshes the skin and normal matrix of each skin bone from the skeleton's current pose. The
// name lookup is kept per skeleton, so it runs only for a new skeleton or a changed name count.
void TSkinMesh::UpdateBoneMatrices(const TSkeleton& skeleton)
{
    // A first use inserts an empty entry whose weak pointer cannot be locked, which leads into the
    // rebuild below. The reference stays valid during the cleanup, because erasing from a std::map
    // leaves other entries in place and this key is skipped.
    TBoneMap& map = m_boneMaps[&skeleton];
    const std::shared_ptr<const TSkeleton> owner = map.skeleton.lock();
    if (owner.get() != &skeleton || map.bones.size() != m_boneNames.size())
    {
        // A new skeleton, or a new one at the address of a freed one: drop maps of skeletons that are gone.
        for (auto it = m_boneMaps.begin(); it != m_boneMaps.end();)
            it = it->first != &skeleton && it->second.skeleton.expired() ? m_boneMaps.erase(it)
                                                                         : std::next(it);
        // The weak pointer proves later that the address still belongs to the same object, without
        // keeping the skeleton alive. It needs a skeleton owned by a shared_ptr, as ApplySkeleton
        // receives.
        map.skeleton = skeleton.weak_from_this();
        map.bones.clear();
        for (const TSharedString& name : m_boneNames)
            map.bones.push_back(skeleton.FindJoint(name));
    }
    const std::vector<TBone>& bones = skeleton.GetBones();
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        TSkinBone& bone = m_bones[i];
        // A matrix without a matching bone name is treated like a name the skeleton lacks: its
        // identity matrices leave the vertex share in the bind pose.
        const int b = i < map.bones.size() ? map.bones[i] : -1;
        if (b < 0)
        {
            bone.skin = TMat4();
            bone.normal = TMat4();
            continue;
        }
        // Column vectors: the bone's world matrix after the inverse bind matrix.
        TMat4::Multiply(bone.skin, *bones[size_t(b)].GetWorldMatrix(), bone.inverseBind);
        TMat4 inverse;
        bone.skin.Inverse(inverse);
        // The transposed inverse keeps normals perpendicular to the surface under uneven scaling:
        // where positions stretch by 2 along x, normals shrink to 0.5 along x.
        bone.normal = inverse.Transposed();
    }
}

void TSkinMesh::ApplySkeleton(const std::shared_ptr<TSkeleton>& skeleton)
{
    if (!m_inner || !skeleton)
        return;
    if (!m_skinnedNormal && !m_skinnedColor)
        CreateSkinnedVertices();
    UpdateBoneMatrices(*skeleton);
    const int count = m_inner->GetVertexCount();
    const size_t boneCount = m_bones.size();
    if (m_skinnedNormal)
    {
        // Each call starts from the inner mesh's bind pose rather than the previous result, so
        // repeated calls do not accumulate deformation.
        const TMeshVertex* source = m_inner->GetNormalVertices();
        for (int v = 0; v < count; ++v)
        {
            const TMeshVertex& from = source[v];
            TMeshVertex& to = m_skinnedNormal[size_t(v)];
            const TVec3 p(from.x, from.y, from.z), n(from.nx, from.ny, from.nz);
            TVec3 position(0, 0, 0), normal(0, 0, 0);
            const TVertexInfluences& record = m_influences[size_t(v)];
            for (int j = 0; j < 4 && record.weight[j] != 0.0f; ++j)
            {
                const float w = record.weight[j];
                // The 0xFFFF marker lands here, and its share is taken from the unmoved vertex.
                // With the weight of 1 set by the constructor, the vertex stays where it was.
                if (record.boneIndex[j] >= boneCount)
                {
                    position += p * w;
                    TVec3 unit = n;
                    unit.Normalize();
                    normal += unit * w;
                    continue;
                }
                const TSkinBone& bone = m_bones[record.boneIndex[j]];
                // Positions are blended by weight: results at x = 4 with weight 0.75 and x = 8
                // with weight 0.25 give x = 5.
                position += TMat4::TransformPoint(bone.skin, p) * w;
                TVec3 turned = TMat4::TransformPoint(bone.normal, n);
                // Scaling in the bone matrix changes the normal's length, so it is made a unit
                // vector first; otherwise that length would distort the weights.
                turned.Normalize();
                normal += turned * w;
            }
            // A blend of unit vectors is usually shorter than one: equal halves of (1,0,0) and
            // (0,1,0) give a length of about 0.71.
            normal.Normalize();
            to.x = position.x, to.y = position.y, to.z = position.z;
            to.nx = normal.x, to.ny = normal.y, to.nz = normal.z;
        }
    }
    else if (m_skinnedColor)
    {
        const TColoredVertex* source = m_inner->GetColorVertices();
        for (int v = 0; v < count; ++v)
        {
            const TColoredVertex& from = source[v];
            const TVec3 p(from.x, from.y, from.z);
            TVec3 position(0, 0, 0);
            const TVertexInfluences& record = m_influences[size_t(v)];
            for (int j = 0; j < 4 && record.weight[j] != 0.0f; ++j)
            {
                const float w = record.weight[j];
                // The same blend as above, without normals, since this layout has none.
                position += (record.boneIndex[j] >= boneCount
                                 ? p
                                 : TMat4::TransformPoint(m_bones[record.boneIndex[j]].skin, p)) *
                            w;
            }
            TColoredVertex& to = m_skinnedColor[size_t(v)];
            to.x = position.x, to.y = position.y, to.z = position.z;
        }
    }
}

void TSkinMesh::Draw()
{
    if (!m_inner)
        return;
    // Without a copy the bind pose is drawn directly. Asking for the vertices through a getter
    // also creates the copy, which is drawn from then on.
    if (!m_skinnedNormal && !m_skinnedColor)
    {
        m_inner->Draw();
        return;
    }
    const int count = m_inner->GetVertexCount();
    // Skinning moves vertices but keeps their order and number, so the inner mesh's indices and
    // primitive type still apply.
    if (m_skinnedNormal)
        DrawIndexedMesh(TVertexSet(kVertexMesh, m_skinnedNormal.get(), count), m_inner->GetIndexVector(),
                        m_inner->GetPrimitive());
    else
        DrawIndexedMesh(TVertexSet(kVertexColored, m_skinnedColor.get(), count), m_inner->GetIndexVector(),
                        m_inner->GetPrimitive());
}

void TSkinMesh::WriteSkinMessage(TsProtoBuf::Skin* message) const
{
    message->set_name(GetName().CStr());
    for (const TVertexInfluences& record : m_influences)
    {
        TsProtoBuf::Skin_VertexSkinData* data = message->add_vertex_skin_data();
        std::vector<uint32_t> bones;
        std::vector<float> weights;
        // Records are written as the constructor left them. An unskinned vertex goes out as bone
        // 65535 with weight 1, which is recognised on reading and not reported as dropped.
        for (int j = 0; j < 4 && record.weight[j] != 0.0f; ++j)
        {
            bones.push_back(record.boneIndex[j]);
            weights.push_back(record.weight[j]);
        }
        PackUInt32s(bones, data->mutable_bone_indices());
        PackFloats(weights, data->mutable_weights());
    }
    if (m_inner)
        m_inner->WriteMessage(message->mutable_mesh());
    for (const TSharedString& name : m_boneNames)
        message->add_bone_names(name.CStr());
    // Only the inverse bind matrix is stored; the other two are worked out again from a skeleton's
    // pose.
    for (const TSkinBone& bone : m_bones)
        ToP3d(bone.inverseBind, message->add_inverse_bind_matrices());
}

std::shared_ptr<TMesh> CreateSkinMeshFromMessage(const TSharedString& baseName,
                                                 const TsProtoBuf::Skin& message)
{
    const TSharedString name = FromProto(message.name());
    std::vector<TSkinMesh::TVertexInfluences> influences(size_t(message.vertex_skin_data_size()));
    for (int v = 0; v < message.vertex_skin_data_size(); ++v)
    {
        const TsProtoBuf::Skin_VertexSkinData& data = message.vertex_skin_data(v);
        std::vector<uint32_t> bones;
        std::vector<float> weights;
        UnpackUInt32s(data.bone_indices(), &bones);
        UnpackFloats(data.weights(), &weights);
        TSkinMesh::TVertexInfluences& record = influences[size_t(v)];
        // Influences past the fourth are ignored. A vertex without bones keeps the default record
        // and so its bind pose, while bones 3, 5 with the single weight 0.7 give weights 0.7 and
        // 0.
        for (size_t i = 0; i < bones.size() && i < 4; ++i)
        {
            record.boneIndex[i] = uint16_t(bones[i] & 0xFFFFu);
            // A bone without its weight takes none.
            record.weight[i] = i < weights.size() ? weights[i] : 0.0f;
        }
    }
    // The cast relies on CreateMeshFromMessage making nothing but TMeshImpl objects; another mesh
    // class returned there would break it. The inner mesh is already cached at this point, ahead
    // of the skin.
    const std::shared_ptr<TMeshImpl> inner =
        std::static_pointer_cast<TMeshImpl>(CreateMeshFromMessage(baseName, message.mesh()));
    if (!inner)
        return nullptr;
    std::vector<TSharedString> boneNames;
    for (const std::string& bone : message.bone_names())
        boneNames.push_back(FromProto(bone));
    std::vector<TMat4> inverseBind;
    for (const TsProtoBuf::Mat4& matrix : message.inverse_bind_matrices())
    {
        TMat4 m;
        FromP3d(matrix, &m);
        inverseBind.push_back(m);
    }
    auto skin = std::make_shared<TSkinMesh>(name, inner, influences, inverseBind, boneNames);
    // A skin with the same name as its inner mesh is cached under the same key, after it.
    CacheContainerItem(baseName, name, skin);
    return skin;
}
} // namespace TS50
