// Meshes: indexed vertex lists of two layouts, and skin meshes deformed on the processor by a skeleton.
#pragma once

#include "core/asset/asset.h"
#include "core/base/matrix.h"
#include "core/render/rendertypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace TsProtoBuf
{
class Mesh;
class Skin;
} // namespace TsProtoBuf

namespace TS50
{
class TSkeleton;

// The abstract mesh asset: one indexed draw of vertex type 1 (position, normal, uv: TMeshVertex) or 2
// (position, colour, uv: TColoredVertex).
class TMesh : public TAsset
{
public:
    static void ClassId();
    explicit TMesh(const TSharedString& name) : m_name(name) {}

    TSharedString GetClassName() const override { return "TMesh"; }
    bool IsKindOf(TClassId id) const override { return IsBaseKindOf(id); }
    virtual bool IsBaseKindOf(TClassId id) const { return id == &TMesh::ClassId || TAsset::IsKindOf(id); }

    virtual void Draw() = 0;
    // Null when the mesh has no indices.
    virtual const uint16_t* GetIndices() const = 0;
    virtual int GetIndexCount() const = 0;
    virtual TMeshVertex* GetNormalVertices() = 0;
    virtual TColoredVertex* GetColorVertices() = 0;
    virtual int GetVertexCount() const = 0;
    virtual void WriteMessage(TsProtoBuf::Mesh*) const {}

    const TSharedString& GetName() const { return m_name; }

private:
    const TSharedString m_name;
};
using TMeshPtr = std::shared_ptr<TMesh>;

// The mesh's data: exactly one of the two vertex arrays, 16-bit indices and a primitive type (device
// numbers).
class TMeshImpl : public TMesh
{
public:
    TMeshImpl(const TSharedString& name, std::unique_ptr<TColoredVertex[]> vertices, int count,
              const std::vector<uint16_t>& indices, int32_t primitive);
    // Generates the normals that are (0, 0, 0).
    TMeshImpl(const TSharedString& name, std::unique_ptr<TMeshVertex[]> vertices, int count,
              const std::vector<uint16_t>& indices, int32_t primitive);

    bool Load() override { return GetLoadState() == kLoaded; }
    void Draw() override;
    const uint16_t* GetIndices() const override { return m_indices.empty() ? nullptr : m_indices.data(); }
    int GetIndexCount() const override { return int(m_indices.size()); }
    TMeshVertex* GetNormalVertices() override { return m_normalVertices.get(); }
    TColoredVertex* GetColorVertices() override { return m_colorVertices.get(); }
    int GetVertexCount() const override { return m_vertexCount; }
    void WriteMessage(TsProtoBuf::Mesh* message) const override;

    int32_t GetPrimitive() const { return m_primitive; }
    const std::vector<uint16_t>& GetIndexVector() const { return m_indices; }

private:
    int32_t m_primitive;
    std::unique_ptr<TMeshVertex[]> m_normalVertices;
    std::unique_ptr<TColoredVertex[]> m_colorVertices;
    std::vector<uint16_t> m_indices;
    int m_vertexCount;
};

// A mesh in its bind pose with up to four bone influences per vertex; skinning writes a private copy.
class TSkinMesh : public TMesh
{
public:
    static void ClassId();

    struct TVertexInfluences
    {
        uint16_t boneIndex[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        float weight[4] = {1, 0, 0, 0};
    };
    struct TSkinBone
    {
        TMat4 inverseBind;
        TMat4 skin;
        TMat4 normal;
    };

    // Influences are checked against the skin bones here: one naming no skin bone is dropped (logged), a
    // vertex left without any stays in its bind pose, and the list is made one record per inner vertex.
    TSkinMesh(const TSharedString& name, const std::shared_ptr<TMeshImpl>& inner,
              const std::vector<TVertexInfluences>& influences, const std::vector<TMat4>& inverseBindMatrices,
              const std::vector<TSharedString>& boneNames);

    TSharedString GetClassName() const override { return "TSkinMesh"; }
    bool IsKindOf(TClassId id) const override { return id == &TSkinMesh::ClassId || TMesh::IsBaseKindOf(id); }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }
    bool Load() override { return GetLoadState() == kLoaded; }

    // Draws the latest skinned copy, or the inner mesh before the first skinning.
    void Draw() override;
    const uint16_t* GetIndices() const override { return m_inner->GetIndices(); }
    int GetIndexCount() const override { return m_inner->GetIndexCount(); }
    // The skinned copies, made on first use.
    TMeshVertex* GetNormalVertices() override;
    TColoredVertex* GetColorVertices() override;
    int GetVertexCount() const override { return m_inner->GetVertexCount(); }
    virtual void WriteSkinMessage(TsProtoBuf::Skin* message) const;

    // Deforms the copy from the skeleton's bone world matrices (column-vector convention).
    void ApplySkeleton(const std::shared_ptr<TSkeleton>& skeleton);

    const std::shared_ptr<TMeshImpl>& GetInnerMesh() const { return m_inner; }
    const std::vector<TVertexInfluences>& GetInfluences() const { return m_influences; }
    const std::vector<TSkinBone>& GetSkinBones() const { return m_bones; }
    const std::vector<TSharedString>& GetBoneNames() const { return m_boneNames; }

private:
    // Where each skin bone lives in one skeleton; -1 for a name the skeleton lacks (skinned as identity).
    struct TBoneMap
    {
        std::weak_ptr<const TSkeleton> skeleton;
        std::vector<int> bones;
    };

    void CreateSkinnedVertices();
    void UpdateBoneMatrices(const TSkeleton& skeleton);

    std::shared_ptr<TMeshImpl> m_inner;
    std::vector<TVertexInfluences> m_influences;
    std::unique_ptr<TMeshVertex[]> m_skinnedNormal;
    std::unique_ptr<TColoredVertex[]> m_skinnedColor;
    std::vector<TSkinBone> m_bones;
    // Keyed by the skeleton object: two skeletons sharing a name may order their bones differently.
    std::map<const TSkeleton*, TBoneMap> m_boneMaps;
    std::vector<TSharedString> m_boneNames;
};

// Normals of the vertices whose normal is (0, 0, 0): the sum of the area-weighted face normals of their
// triangles, normalised. Only triangle lists, strips and fans take part.
void GenerateMissingNormals(int count, TMeshVertex* vertices, const std::vector<uint16_t>& indices,
                            int32_t primitive);

// Builds the mesh and registers it as base<name>; null for a mesh without vertices, of an unknown vertex
// type, or with an index past its vertices (the last two logged).
std::shared_ptr<TMesh> CreateMeshFromMessage(const TSharedString& baseName, const TsProtoBuf::Mesh& message);
// Builds the skin (its inner mesh registered under its own name too) and registers it as base<name>; null
// when its inner mesh cannot be built.
std::shared_ptr<TMesh> CreateSkinMeshFromMessage(const TSharedString& baseName,
                                                 const TsProtoBuf::Skin& message);

// One indexed draw through the renderer; nothing for an empty index list.
void DrawIndexedMesh(const TVertexSet& vertices, const std::vector<uint16_t>& indices, int32_t primitive);
} // namespace TS50
