// Skinned meshes of the game's models: construction, skin data, processor skinning, drawing and the
// binary mesh chunk.
#include "world/model/modelmesh.h"

#include "world/model/modelfilereader.h"
#include "world/model/modelskeleton.h"

#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

using namespace TS50;

namespace
{
// Builds triangle meshes from vertex lists or a binary chunk and deforms them on the processor.
// Skin data arrives through SetSkin or ReadBinary, and both hand over to BindToSkeleton, which
// stores each vertex's rest position in the space of its bones. Before a draw, Skin combines those
// stored positions with the bones' m_world matrices and overwrites the positions in
// m_currentVertices, so the skeleton's UpdateBones must have run first. m_bindVertices keeps the
// rest pose and is not touched by skinning.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// An empty name is the placeholder of a joint the document did not know: it never finds a bone.
const TModelBone* FindNamedBone(const TModelSkeleton* skeleton, const TSharedString& name)
{
    return skeleton && !name.IsEmpty() ? skeleton->FindBone(name) : nullptr;
}
} // namespace

TModelMesh::TModelMesh() = default;

// The rest pose and the drawn pose start as equal copies; m_influences stays empty, so Skin leaves
// this mesh alone until SetSkin gives it weights.
TModelMesh::TModelMesh(const TSharedString& name, const TSharedString& textureName,
                       const std::vector<TModelVertex>& vertices, const std::vector<uint16_t>& indices)
    : m_indices(indices), m_currentVertices(vertices), m_bindVertices(vertices), m_name(name),
      m_textureName(textureName), m_indexCount(static_cast<int>(indices.size())),
      m_vertexCount(static_cast<int>(vertices.size()))
{
    if (!vertices.empty())
    {
        // Seeding the box with the first vertex instead of zero keeps the origin out of it: x
        // values 5 and 8 give 5 to 8, not 0 to 8.
        m_boundsMin = m_boundsMax = vertices[0].position;
        for (const TModelVertex& vertex : vertices)
            for (int axis = 0; axis < 3; ++axis)
            {
                m_boundsMin[axis] = std::min(m_boundsMin[axis], vertex.position[axis]);
                m_boundsMax[axis] = std::max(m_boundsMax[axis], vertex.position[axis]);
            }
    }
    MakeVertexSet();
}

TModelMesh::~TModelMesh() = default;

// The vertex set is given the address of m_currentVertices, so that list must have its final size
// before this call; Skin later changes elements without resizing it.
void TModelMesh::MakeVertexSet()
{
    m_vertexSet = std::make_unique<TVertexSet>(kVertexColored, m_currentVertices.data(), m_vertexCount);
}

void TModelMesh::SetSkin(const TModelSkeleton* skeleton, const std::vector<TSharedString>& boneNames,
                         const std::vector<TMat4>& inverseBinds,
                         const std::vector<TSkinInfluences>& influences)
{
    // Old skin data goes before the skeleton test, so a call without a skeleton also turns a
    // skinned mesh rigid.
    m_influences.clear();
    m_boneNames.clear();
    m_inverseBinds.clear();
    if (!skeleton)
        return;
    if (!influences.empty())
        m_influences = influences;
    if (!boneNames.empty())
    {
        m_boneNames = boneNames;
        m_boneMatrices.assign(boneNames.size(), TMat4());
        m_boneCount = static_cast<int>(boneNames.size());
    }
    if (!inverseBinds.empty())
        m_inverseBinds = inverseBinds;
    // Every bone needs an inverse bind matrix; a short list leaves the rest identity.
    m_inverseBinds.resize(size_t(m_boneCount));
    // BindToSkeleton and Skin index the records by vertex, so a skinned mesh needs one for each;
    // added records are empty.
    m_influences.resize(m_influences.empty() ? 0 : size_t(m_vertexCount));
    // An influence on a bone the mesh does not name would read past the bone arrays.
    for (TSkinInfluences& record : m_influences)
    {
        // Compacts both lists in place; kept never passes k, so no unread entry is overwritten.
        // With three bones, indices {0, 9, 2} become {0, 2} and their weights move along.
        size_t kept = 0;
        const size_t n = std::min(record.boneIndices.size(), record.weights.size());
        for (size_t k = 0; k < n; ++k)
            if (record.boneIndices[k] >= 0 && record.boneIndices[k] < m_boneCount)
            {
                record.boneIndices[kept] = record.boneIndices[k];
                record.weights[kept] = record.weights[k];
                ++kept;
            }
        record.boneIndices.resize(kept);
        record.weights.resize(kept);
        // BindToSkeleton appends, so positions copied in from the caller must go first.
        record.boneSpacePositions.clear();
    }
    BindToSkeleton(skeleton);
}

void TModelMesh::BindToSkeleton(const TModelSkeleton* skeleton)
{
    if (m_influences.empty())
        return;
    for (int i = 0; i < m_vertexCount; ++i)
    {
        TSkinInfluences& record = m_influences[size_t(i)];
        const TVec3& rest = m_bindVertices[size_t(i)].position;
        for (size_t k = 0; k < record.weights.size(); ++k)
        {
            const int32_t j = record.boneIndices[k];
            // A name without a bone keeps the rest position, which pairs with the identity matrix
            // Skin uses in the same case: that influence pulls the vertex to where it rested.
            if (FindNamedBone(skeleton, m_boneNames[size_t(j)]))
                record.boneSpacePositions.push_back(TMat4::TransformPoint(m_inverseBinds[size_t(j)], rest));
            else
                record.boneSpacePositions.push_back(rest);
        }
    }
}

void TModelMesh::CacheBones(const TModelSkeleton* skeleton)
{
    const int count = skeleton ? skeleton->GetBoneCount() : -1;
    // The bone count is part of the test because a skeleton can gain bones behind the same
    // pointer; the size test catches a cache not yet filled for this mesh's names.
    if (skeleton == m_cachedSkeleton && count == m_cachedBoneCount &&
        m_boneCache.size() == size_t(m_boneCount))
        return;
    m_boneCache.assign(size_t(m_boneCount), nullptr);
    for (int j = 0; j < m_boneCount; ++j)
        m_boneCache[size_t(j)] = FindNamedBone(skeleton, m_boneNames[size_t(j)]);
    m_cachedSkeleton = skeleton;
    m_cachedBoneCount = count;
}

// Linear blending: weights 0.75 and 0.25 on bones that move a vertex to x = 4 and x = 8 put it at
// 3 + 2 = 5. Nothing normalises the weights, so a sum below 1 draws the vertex towards the origin.
void TModelMesh::Skin(const TModelSkeleton* skeleton)
{
    if (m_influences.empty())
        return;
    CacheBones(skeleton);
    for (int j = 0; j < m_boneCount; ++j)
    {
        const TModelBone* bone = m_boneCache[size_t(j)];
        if (bone)
            m_boneMatrices[size_t(j)] = bone->m_world;
        else
            m_boneMatrices[size_t(j)].SetIdentity();
    }
    for (int i = 0; i < m_vertexCount; ++i)
    {
        const TSkinInfluences& record = m_influences[size_t(i)];
        TVec3 p;
        const size_t n = std::min(record.weights.size(), record.boneSpacePositions.size());
        for (size_t k = 0; k < n; ++k)
        {
            const TVec3 moved = TMat4::TransformPoint(m_boneMatrices[size_t(record.boneIndices[k])],
                                                      record.boneSpacePositions[k]);
            const float w = record.weights[k];
            p.x += w * moved.x;
            p.y += w * moved.y;
            p.z += w * moved.z;
        }
        m_currentVertices[size_t(i)].position = p;
    }
}

int TModelMesh::Draw(const TTexturePtr& texture)
{
    SetDefaultEffectTexture(texture);
    if (m_vertexSet && m_indexCount > 0)
        GetFrontRenderer()->DrawIndexedVertices(kPrimTriangleList, *m_vertexSet, m_indices.data(),
                                                m_indexCount);
    return m_indexCount / 3;
}

void TModelMesh::GetBounds(TVec3& min, TVec3& max) const
{
    min = m_boundsMin;
    max = m_boundsMax;
}

// Each count is tested before its list is sized, by dividing the bytes left by the smallest
// possible record, so a damaged count cannot ask for more elements than the chunk could hold.
std::unique_ptr<TModelMesh> TModelMesh::ReadBinary(TModelFileReader& reader, const TModelSkeleton* skeleton)
{
    auto mesh = std::make_unique<TModelMesh>();
    const auto refuse = [&](const char* why) -> std::unique_ptr<TModelMesh>
    {
        LogMessage(TModelFileReader::kRefusedMesh, reader.GetFileName(), mesh->m_name, why);
        return nullptr;
    };
    if (!reader.ReadString(mesh->m_name) || !reader.ReadString(mesh->m_textureName))
        return refuse("its names are cut short");
    float bounds[6] = {};
    for (float& value : bounds)
        reader.ReadFloat(value);
    mesh->m_boundsMin = TVec3(bounds[0], bounds[1], bounds[2]);
    mesh->m_boundsMax = TVec3(bounds[3], bounds[4], bounds[5]);

    int32_t count = 0;
    reader.ReadInt32(count);
    if (count < 0 || count > reader.BytesLeft() / 2)
        return refuse("its index count outruns the chunk");
    mesh->m_indexCount = count;
    mesh->m_indices.resize(size_t(count));
    for (uint16_t& index : mesh->m_indices)
    {
        int16_t value = 0;
        reader.ReadInt16(value);
        // The reader yields signed values; the cast restores the upper half of the range, so a
        // stored 40000 arrives as -25536 and becomes 40000 again.
        index = static_cast<uint16_t>(value);
    }

    reader.ReadInt32(count);
    // Three position floats and two texture floats make 20 bytes; the colour is not in the file.
    if (count < 0 || count > reader.BytesLeft() / 20)
        return refuse("its vertex count outruns the chunk");
    mesh->m_vertexCount = count;
    mesh->m_bindVertices.resize(size_t(count));
    for (TModelVertex& vertex : mesh->m_bindVertices)
    {
        vertex.color.Set(kOpaqueWhite);
        reader.ReadFloat(vertex.position.x);
        reader.ReadFloat(vertex.position.y);
        reader.ReadFloat(vertex.position.z);
        reader.ReadFloat(vertex.u);
        reader.ReadFloat(vertex.v);
    }
    mesh->m_currentVertices = mesh->m_bindVertices;
    mesh->MakeVertexSet();
    // Indices precede the vertices in the chunk, so they can be checked only once the vertex count
    // is known.
    for (uint16_t index : mesh->m_indices)
        if (index >= mesh->m_vertexCount)
            return refuse("an index lies past its vertices");

    reader.ReadInt32(count);
    // Zero records mean a rigid mesh; otherwise Skin needs exactly one per vertex.
    if (count != 0 && count != mesh->m_vertexCount)
        return refuse("its influence records do not match its vertices");
    mesh->m_influences.resize(size_t(count));
    for (TSkinInfluences& record : mesh->m_influences)
    {
        int32_t n = 0;
        reader.ReadInt32(n);
        if (n < 0 || n > reader.BytesLeft() / 8)
            return refuse("an influence count outruns the chunk");
        record.boneIndices.resize(size_t(n));
        record.weights.resize(size_t(n));
        for (int32_t k = 0; k < n; ++k)
        {
            reader.ReadInt32(record.boneIndices[size_t(k)]);
            reader.ReadFloat(record.weights[size_t(k)]);
        }
    }

    reader.ReadInt32(count);
    // An empty name still takes 4 bytes and a matrix 64, so 680 bytes left allow at most ten
    // bones.
    if (count < 0 || count > reader.BytesLeft() / (4 + 64))
        return refuse("its bone count outruns the chunk");
    mesh->m_boneCount = count;
    mesh->m_boneNames.resize(size_t(count));
    mesh->m_inverseBinds.resize(size_t(count));
    mesh->m_boneMatrices.assign(size_t(count), TMat4());
    for (TSharedString& name : mesh->m_boneNames)
        if (!reader.ReadString(name))
            return refuse("its bone names are cut short");
    for (TMat4& matrix : mesh->m_inverseBinds)
        reader.ReadMatrix(matrix);
    // SetSkin drops a bad influence, but here it refuses the whole mesh. The test must come before
    // BindToSkeleton, which indexes m_boneNames by these values unchecked.
    for (const TSkinInfluences& record : mesh->m_influences)
        for (int32_t bone : record.boneIndices)
            if (bone < 0 || bone >= mesh->m_boneCount)
                return refuse("an influence names a bone it does not have");

    mesh->BindToSkeleton(skeleton);
    return mesh;
}
