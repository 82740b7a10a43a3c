// The game's model readers for skeletons and animations: COLLADA joints, baked ".matrix" animations with
// rest-pose tracks, and the binary "anim" chunk.
#include "world/model/modelloader.h"

#include "world/model/colladatext.h"
#include "world/model/modelanimation.h"
#include "world/model/modelfilereader.h"
#include "world/model/modelquat.h"
#include "world/model/modelskeleton.h"

#include "core/base/log.h"

using namespace TS50;
using TS34::TXmlNode;

// Builds skeletons and animations from COLLADA documents, and animations from binary files. For
// COLLADA, the unit scale found here (1 when no unit is given) is passed to every matrix parse;
// joints become bones, baked matrix lists become tracks, and the remaining joints get a one-key
// track of their rest pose. The binary path copies the first "anim" chunk after checking each
// count against the bytes left. Each reader answers an object and not null, so a missing or
// damaged source yields an empty or partial result.
float TModelLoader::ReadUnitScale(const TXmlNode& collada)
{
    const TXmlNode* asset = collada.FindChild("asset");
    const TXmlNode* unit = asset ? asset->FindChild("unit") : nullptr;
    return unit ? unit->GetAttribute("meter").ToFloat() : 1.0f;
}

namespace
{
// Walks the node tree depth first, so a parent bone is added before its children. A node that is
// not a joint adds no bone and passes its parent on: with hip, then a plain group, then leg, the
// leg's parent is the hip.
void AddJoints(TModelSkeleton& skeleton, const TXmlNode& node, TModelBone* parent, float scale)
{
    TModelBone* childParent = parent;
    if (node.GetAttribute("type") == "JOINT")
    {
        auto bone = std::make_unique<TModelBone>(node.GetAttribute("name"), parent);
        if (const TXmlNode* matrix = node.FindChild("matrix"))
        {
            TMat4 m;
            ParseMatrix(matrix->GetValue(), scale, m);
            // The translation sits in column 3 of the matrix, the rotation in the upper left
            // block.
            bone->m_bindTranslation = TVec3(m[0][3], m[1][3], m[2][3]);
            MatrixToQuat(m, bone->m_bindRotation);
        }
        // The current pose starts out equal to the rest pose.
        bone->m_localRotation = bone->m_bindRotation;
        bone->m_localTranslation = bone->m_bindTranslation;
        // Taken before the move below, which leaves the unique pointer empty. The recursion needs
        // the address.
        childParent = bone.get();
        skeleton.AddBone(std::move(bone));
    }
    ForEachChild(node, "node",
                 [&](const TXmlNode& child) { AddJoints(skeleton, child, childParent, scale); });
}

void ReadAnimationElement(TModelAnimation& animation, const TXmlNode& element, float scale)
{
    const TSharedString id = element.GetAttribute("id");
    if (id.Find(".matrix") < 0)
        return;
    // "hip.matrix" gives "hip". This part must equal the joint's name attribute, because that is
    // what bones and tracks are matched by.
    const TSharedString joint = id.Substring(0, id.FindChar('.'));
    TSharedString sourceId;
    if (const TXmlNode* sampler = element.FindChild("sampler"))
        ForEachChild(*sampler, "input",
                     [&](const TXmlNode& input)
                     {
                         // In a COLLADA sampler the OUTPUT input refers to the animated values and
                         // INPUT to the key times; the times are not read, as frames are evenly
                         // spaced.
                         if (input.GetAttribute("semantic") == "OUTPUT")
                             sourceId = ReferenceAttribute(input, "source");
                     });
    for (size_t i = 0; i < element.GetChildCount(); ++i)
    {
        const TXmlNode* source = element.GetChild(i);
        if (source->GetName() != "source" || source->GetAttribute("id") != sourceId)
            continue;
        const TXmlNode* floats = source->FindChild("float_array");
        if (!floats)
            return;
        std::vector<TMat4> matrices;
        // The array counts single floats, and a matrix has 16 of them: a count of 160 means 10
        // keys.
        ParseMatrixList(floats->GetValue(), floats->GetAttribute("count").ToInt() / 16, scale, matrices);
        // A track without keys could pose nothing and would hide the joint's rest pose.
        if (matrices.empty())
            return;
        auto track = std::make_unique<TModelTrack>(joint);
        for (const TMat4& m : matrices)
        {
            TVec4 rotation;
            // Keys are stored as quaternions because TModelAnimation::Apply blends rotations with
            // a slerp.
            MatrixToQuat(m, rotation);
            track->AddKey(rotation, TVec3(m[0][3], m[1][3], m[2][3]));
        }
        animation.AddTrack(std::move(track));
        return;
    }
}
} // namespace

std::unique_ptr<TModelSkeleton> TModelLoader::ReadColladaSkeleton(const TSharedString& name,
                                                                  const TXmlNode& document)
{
    auto skeleton = std::make_unique<TModelSkeleton>(name);
    const TXmlNode* collada = document.FindChild("COLLADA");
    // Any other document gives a skeleton without bones.
    if (!collada)
        return skeleton;
    const float scale = ReadUnitScale(*collada);
    if (const TXmlNode* scenes = collada->FindChild("library_visual_scenes"))
        ForEachChild(*scenes, "visual_scene",
                     [&](const TXmlNode& scene) {
                         // Top-level nodes start with a null parent, so a scene with several of
                         // them can produce several roots.
                         ForEachChild(scene, "node",
                                      [&](const TXmlNode& node)
                                      { AddJoints(*skeleton, node, nullptr, scale); });
                     });
    return skeleton;
}

std::unique_ptr<TModelAnimation> TModelLoader::ReadColladaAnimation(const TSharedString& name,
                                                                    const TXmlNode& document)
{
    auto animation = std::make_unique<TModelAnimation>(name);
    if (const TXmlNode* collada = document.FindChild("COLLADA"))
    {
        const float scale = ReadUnitScale(*collada);
        if (const TXmlNode* library = collada->FindChild("library_animations"))
            ForEachChild(*library, "animation",
                         [&](const TXmlNode& element) { ReadAnimationElement(*animation, element, scale); });
    }
    // Joints the document does not animate hold their rest pose from this same document.
    const std::unique_ptr<TModelSkeleton> skeleton = ReadColladaSkeleton(name, document);
    for (int i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        const TModelBone* bone = skeleton->GetBone(i);
        // Also keeps a second joint of the same name from adding a second track.
        if (animation->HasTrack(bone->m_name))
            continue;
        auto track = std::make_unique<TModelTrack>(bone->m_name);
        // One key is enough, since Apply uses it for every frame.
        track->AddKey(bone->m_bindRotation, bone->m_bindTranslation);
        // These tracks must follow the animated ones, because the first track sets the frame
        // count. With a 30-key hip track first, the animation has 30 frames; were a rest-pose
        // track first, it would have 1. A document that animates nothing ends up with a single
        // frame.
        animation->AddTrack(std::move(track));
    }
    return animation;
}

std::unique_ptr<TModelAnimation> TModelLoader::ReadBinaryAnimation(const TSharedString& fileName)
{
    auto animation = std::make_unique<TModelAnimation>(TSharedString());
    std::unique_ptr<TModelFileReader> reader = TModelFileReader::Open(fileName);
    // The result has no name and no tracks, hence no frames, and an instance playing it shows the
    // rest pose.
    if (!reader)
        return animation;
    char tag[4];
    // Other chunks are passed over, and the first "anim" chunk ends the search.
    while (reader->NextChunk(tag))
    {
        if (!TModelFileReader::IsTag(tag, "anim"))
            continue;
        TSharedString name;
        reader->ReadString(name);
        animation->SetName(name);
        int32_t tracks = 0;
        // A failed read leaves the count at 0, so no track is read.
        reader->ReadInt32(tracks);
        // A track takes at least an empty name and a key count.
        if (tracks < 0 || tracks > reader->BytesLeft() / 8)
        {
            LogMessage(TModelFileReader::kDamagedChunk, fileName, "anim");
            return animation;
        }
        for (int32_t i = 0; i < tracks; ++i)
        {
            TSharedString bone;
            int32_t keys = 0;
            // A key is four rotation floats and three translation floats, 28 bytes, so 280 bytes
            // left allow at most 10 keys. The check comes before the resize, which would otherwise
            // reserve memory for whatever a damaged count says.
            if (!reader->ReadString(bone) || !reader->ReadInt32(keys) || keys < 0 ||
                keys > reader->BytesLeft() / 28)
            {
                LogMessage(TModelFileReader::kDamagedChunk, fileName, "anim");
                // Tracks added so far stay in the animation.
                return animation;
            }
            auto track = std::make_unique<TModelTrack>(bone);
            // Both lists get the same length, as Apply uses one index for the two of them.
            track->m_rotations.resize(size_t(keys));
            track->m_translations.resize(size_t(keys));
            // The file holds all rotations of a track first and then all its translations, so the
            // two loops cannot be merged into one per key.
            for (TVec4& rotation : track->m_rotations)
                for (int axis = 0; axis < 4; ++axis)
                    reader->ReadFloat(rotation[axis]);
            for (TVec3& translation : track->m_translations)
                for (int axis = 0; axis < 3; ++axis)
                    reader->ReadFloat(translation[axis]);
            animation->AddTrack(std::move(track));
        }
        return animation;
    }
    return animation;
}
