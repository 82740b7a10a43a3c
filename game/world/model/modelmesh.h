// One skinned, textured triangle list of a game model, skinned on the processor before each draw.
#pragma once

#include "world/model/modelvertex.h"

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TVertexSet;
}
class TModelBone;
class TModelFileReader;
class TModelSkeleton;

// The mesh draws its current vertices; Skin rewrites only their positions, in place, from the bones'
// world transforms. Mesh lists are shared by every instance of a model, so skinning and drawing of one
// mesh must not be separated by another instance's skinning.
class TModelMesh
{
public:
    TModelMesh();
    // A rigid mesh over copies of the lists; the bounds enclose every vertex (zero without vertices).
    TModelMesh(const TS50::TSharedString& name, const TS50::TSharedString& textureName,
               const std::vector<TModelVertex>& vertices, const std::vector<uint16_t>& indices);
    ~TModelMesh();
    TModelMesh(const TModelMesh&) = delete;
    TModelMesh& operator=(const TModelMesh&) = delete;

    // Installs skin data and binds it; without a skeleton the mesh stays rigid. Influences on bone indices
    // outside the names are dropped.
    void SetSkin(const TModelSkeleton* skeleton, const std::vector<TS50::TSharedString>& boneNames,
                 const std::vector<TS50::TMat4>& inverseBinds,
                 const std::vector<TSkinInfluences>& influences);
    // Bone-space positions of every influence; runs once per mesh.
    void BindToSkeleton(const TModelSkeleton* skeleton);
    // Current positions = the weighted bone transforms of the bone-space positions, weights as stored.
    void Skin(const TModelSkeleton* skeleton);
    // Draws with the texture on the default effects (untextured when empty); answers the triangles drawn.
    int Draw(const TS50::TTexturePtr& texture);
    void GetBounds(TS50::TVec3& min, TS50::TVec3& max) const;

    // Reads one "mesh" chunk at the reader's position; null (logged) when the chunk is damaged.
    static std::unique_ptr<TModelMesh> ReadBinary(TModelFileReader& reader, const TModelSkeleton* skeleton);

    const TS50::TSharedString& GetName() const { return m_name; }
    const TS50::TSharedString& GetTextureName() const { return m_textureName; }
    int GetIndexCount() const { return m_indexCount; }
    int GetVertexCount() const { return m_vertexCount; }
    int GetBoneCount() const { return m_boneCount; }
    const TModelVertex* GetVertices() const { return m_currentVertices.data(); }
    const TModelVertex* GetBindVertices() const { return m_bindVertices.data(); }
    const uint16_t* GetIndices() const { return m_indices.data(); }
    const std::vector<TSkinInfluences>& GetInfluences() const { return m_influences; }
    const std::vector<TS50::TSharedString>& GetBoneNames() const { return m_boneNames; }
    bool IsRigid() const { return m_influences.empty(); }

private:
    void MakeVertexSet();
    // The bone of each bone name in the skeleton, looked up again only when the skeleton changes.
    void CacheBones(const TModelSkeleton* skeleton);

    std::unique_ptr<TS50::TVertexSet> m_vertexSet;
    std::vector<TSkinInfluences> m_influences;
    std::vector<TS50::TSharedString> m_boneNames;
    std::vector<TS50::TMat4> m_inverseBinds;
    std::vector<TS50::TMat4> m_boneMatrices;
    std::vector<uint16_t> m_indices;
    std::vector<TModelVertex> m_currentVertices;
    std::vector<TModelVertex> m_bindVertices;
    TS50::TSharedString m_name;
    TS50::TSharedString m_textureName;
    int m_indexCount = 0, m_vertexCount = 0, m_boneCount = 0;
    TS50::TVec3 m_boundsMin, m_boundsMax;

    std::vector<const TModelBone*> m_boneCache;
    const TModelSkeleton* m_cachedSkeleton = nullptr;
    int m_cachedBoneCount = -1;
};
