// The game's model readers: COLLADA meshes, skeletons and baked animations, and the binary animation chunk.
#pragma once

#include "core/base/sharedstring.h"
#include "core/files/xmlnode.h"

#include <memory>

class TModelAnimation;
class TModelMeshList;
class TModelSkeleton;

// Each reader takes an already parsed document (see ReadXmlDocument) and never fails: missing parts
// yield less.
class TModelLoader
{
public:
    // Every "triangles" element of every geometry becomes one mesh, skinned to the skeleton when its
    // geometry has a controller. The file name only locates the texture folder.
    static std::unique_ptr<TModelMeshList> ReadColladaMeshes(const TModelSkeleton* skeleton,
                                                             const TS50::TSharedString& fileName,
                                                             const TS34::TXmlNode& document);
    // The "JOINT" nodes of the visual scenes, parents first.
    static std::unique_ptr<TModelSkeleton> ReadColladaSkeleton(const TS50::TSharedString& name,
                                                               const TS34::TXmlNode& document);
    // One track per ".matrix" animation element, and a one-key rest-pose track for every other joint.
    static std::unique_ptr<TModelAnimation> ReadColladaAnimation(const TS50::TSharedString& name,
                                                                 const TS34::TXmlNode& document);
    // The first "anim" chunk of a game model file; an animation without tracks and name otherwise.
    static std::unique_ptr<TModelAnimation> ReadBinaryAnimation(const TS50::TSharedString& fileName);

    // The unit scale of "COLLADA/asset/unit": its "meter", 1 without a unit element.
    static float ReadUnitScale(const TS34::TXmlNode& collada);
};
