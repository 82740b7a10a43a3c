// The mesh list of a game model part: bounds, skinning, drawing and the mesh chunks of a binary file.
#include "world/model/modelmeshlist.h"

#include "world/model/modelfilereader.h"

#include <algorithm>

using namespace TS50;

// Owns a model part's meshes and forwards box queries, skinning and drawing to them in list order;
// ReadBinary feeds mesh chunks through Add, where the null of a refused mesh is dropped.
void TModelMeshList::Add(std::unique_ptr<TModelMesh> mesh)
{
    if (mesh)
        m_meshes.push_back(std::move(mesh));
}

void TModelMeshList::GetBounds(TVec3& min, TVec3& max) const
{
    for (size_t i = 0; i < m_meshes.size(); ++i)
    {
        TVec3 low, high;
        m_meshes[i]->GetBounds(low, high);
        // The first box overwrites what the caller passed in, so min and max need no starting
        // values. Mesh boxes are set when a mesh is built and do not follow the skinned pose.
        if (i == 0)
        {
            min = low;
            max = high;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            min[axis] = std::min(min[axis], low[axis]);
            max[axis] = std::max(max[axis], high[axis]);
        }
    }
}

void TModelMeshList::Skin(const TModelSkeleton* skeleton)
{
    for (const auto& mesh : m_meshes)
        mesh->Skin(skeleton);
}

int TModelMeshList::Draw(const TTexturePtr& texture)
{
    int triangles = 0;
    for (const auto& mesh : m_meshes)
        triangles += mesh->Draw(texture);
    return triangles;
}

TModelMesh* TModelMeshList::GetMesh(int index) const
{
    return index >= 0 && index < GetCount() ? m_meshes[size_t(index)].get() : nullptr;
}

void TModelMeshList::ReadBinary(TModelMeshList& list, const TSharedString& fileName,
                                const TModelSkeleton* skeleton)
{
    std::unique_ptr<TModelFileReader> reader = TModelFileReader::Open(fileName);
    if (!reader)
        return;
    char tag[4];
    // A refused mesh does not end the loop, so the chunks after it are still tried.
    while (reader->NextChunk(tag))
        if (TModelFileReader::IsTag(tag, "mesh"))
            list.Add(TModelMesh::ReadBinary(*reader, skeleton));
}
