// The meshes of one game model part, in the order their file gave them; the unit the model cache hands out.
#pragma once

#include "world/model/modelmesh.h"

#include <memory>
#include <vector>

class TModelMeshList
{
public:
    TModelMeshList() = default;
    TModelMeshList(const TModelMeshList&) = delete;
    TModelMeshList& operator=(const TModelMeshList&) = delete;

    void Add(std::unique_ptr<TModelMesh> mesh);
    // The union of the meshes' boxes; an empty list leaves min and max as they were.
    void GetBounds(TS50::TVec3& min, TS50::TVec3& max) const;
    void Skin(const TModelSkeleton* skeleton);
    // Every mesh with the same texture; answers the triangles drawn.
    int Draw(const TS50::TTexturePtr& texture);

    int GetCount() const { return static_cast<int>(m_meshes.size()); }
    TModelMesh* GetMesh(int index) const;

    // Appends every "mesh" chunk of a game model file, bound to the skeleton; nothing when unreadable.
    static void ReadBinary(TModelMeshList& list, const TS50::TSharedString& fileName,
                           const TModelSkeleton* skeleton);

private:
    std::vector<std::unique_ptr<TModelMesh>> m_meshes;
};
