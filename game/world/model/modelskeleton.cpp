// A game model's bone hierarchy: bones by name, posing, the bone overlay and the binary skeleton chunk.
#include "world/model/modelskeleton.h"

#include "world/model/modelfilereader.h"
#include "world/model/modelquat.h"
#include "world/model/modelvertex.h"

#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

using namespace TS50;

// Keeps bones in the order they were added, with a name map of raw pointers to the owned bones,
// and turns their local poses into world transforms. ResetPose sets the local rotation and
// translation, UpdateBones derives m_world from them, and skinning and DrawBones read m_world. A
// parent has to be added before its children, because UpdateBones and the parent lookup in
// ReadBinary both rely on what came earlier.
void TModelSkeleton::AddBone(std::unique_ptr<TModelBone> bone)
{
    if (!bone)
        return;
    if (m_boneMap.count(bone->m_name))
        LogMessage(
            "Error: Skeleton %s has more than one bone with the name: %s. This will cause a memory leak "
            "and animations will not play correctly.",
            m_name, bone->m_name);
    // The pointer is taken before the move empties bone; it stays valid as m_bones grows, since
    // only the owning pointers are relocated.
    m_boneMap[bone->m_name] = bone.get();
    m_bones.push_back(std::move(bone));
}

TModelBone* TModelSkeleton::FindBone(const TSharedString& name) const
{
    const auto found = m_boneMap.find(name);
    return found == m_boneMap.end() ? nullptr : found->second;
}

TModelBone* TModelSkeleton::GetBone(int index) const
{
    return index >= 0 && index < GetBoneCount() ? m_bones[size_t(index)].get() : nullptr;
}

// Only the local pose changes; m_world stays as it was until UpdateBones.
void TModelSkeleton::ResetPose()
{
    for (const auto& bone : m_bones)
    {
        bone->m_localRotation = bone->m_bindRotation;
        bone->m_localTranslation = bone->m_bindTranslation;
    }
}

void TModelSkeleton::UpdateBones()
{
    for (const auto& bone : m_bones)
    {
        TVec3 translation = bone->m_localTranslation;
        if (const TModelBone* parent = bone->m_parent)
        {
            // The matrices are transposed, so local times parent here equals parent matrix times
            // local matrix, the same order in which the next line applies the parent to the
            // translation.
            QuatMultiply(bone->m_worldRotation, bone->m_localRotation, parent->m_worldRotation);
            translation = TMat4::TransformPoint(parent->m_world, bone->m_localTranslation);
        }
        else
        {
            bone->m_worldRotation = bone->m_localRotation;
        }
        // This clears column 3, so the translation has to be written afterwards.
        QuatToMatrix(bone->m_worldRotation, bone->m_world);
        bone->m_world[0][3] = translation.x;
        bone->m_world[1][3] = translation.y;
        bone->m_world[2][3] = translation.z;
    }
}

void TModelSkeleton::DrawBones() const
{
    SetDefaultEffectTexture(nullptr);
    // Without the depth test the lines show through the mesh around them.
    SetDefaultDepthTest(false);
    static const uint32_t kColours[2] = {0xFFFF0000u, 0xFFFFFF00u};
    TModelVertex line[2];
    TVertexSet vertices(kVertexColored, line, 2);
    TRenderer* renderer = GetFrontRenderer();
    int k = 0;
    for (const auto& bone : m_bones)
    {
        // A root has no parent end to draw from.
        if (!bone->m_parent)
            continue;
        const TMat4& from = bone->m_parent->m_world;
        line[0].position = TVec3(from[0][3], from[1][3], from[2][3]);
        line[1].position = TVec3(bone->m_world[0][3], bone->m_world[1][3], bone->m_world[2][3]);
        line[0].color.Set(kColours[k]);
        line[1].color.Set(kColours[k]);
        renderer->DrawVertices(kPrimLineList, vertices);
        k = (k + 1) % 2;
    }
    SetDefaultDepthTest(true);
}

void TModelSkeleton::ReadBinary(const TSharedString& fileName)
{
    std::unique_ptr<TModelFileReader> reader = TModelFileReader::Open(fileName);
    if (!reader)
        return;
    char tag[4];
    while (reader->NextChunk(tag))
    {
        if (!TModelFileReader::IsTag(tag, "skel"))
            continue;
        int32_t count = 0;
        reader->ReadInt32(count);
        // A bone takes at least two empty names, a matrix and seven floats.
        constexpr int32_t kSmallestBone = 8 + 64 + 28;
        // kSmallestBone is 100, so 250 bytes left allow two bones. Dividing the bytes instead of
        // multiplying the count avoids overflow.
        if (count < 0 || count > reader->BytesLeft() / kSmallestBone)
        {
            LogMessage(TModelFileReader::kDamagedChunk, fileName, "skel");
            return;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            TSharedString name, parentName;
            if (!reader->ReadString(name) || !reader->ReadString(parentName))
            {
                LogMessage(TModelFileReader::kDamagedChunk, fileName, "skel");
                return;
            }
            // A parent name not read so far gives null, and the bone becomes a root.
            auto bone = std::make_unique<TModelBone>(name, FindBone(parentName));
            reader->ReadMatrix(bone->m_world);
            for (int axis = 0; axis < 3; ++axis)
                reader->ReadFloat(bone->m_bindTranslation[axis]);
            for (int axis = 0; axis < 4; ++axis)
                reader->ReadFloat(bone->m_bindRotation[axis]);
            // Starting at the bind pose gives UpdateBones a valid local pose before any animation
            // sets one.
            bone->m_localRotation = bone->m_worldRotation = bone->m_bindRotation;
            bone->m_localTranslation = bone->m_bindTranslation;
            AddBone(std::move(bone));
        }
        return;
    }
}
