// The game's own COLLADA reader on arbitrary text: skeleton, meshes and animation of one document, then
// posing and skinning over whatever it built.
#include "core/files/fileindex.h"
#include "world/model/colladatext.h"
#include "world/model/modelanimation.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TS50::RegisterMemoryFile("fuzz/doc.dae", data, static_cast<uint32_t>(size));
    TS34::TXmlNode document;
    ReadXmlDocument("fuzz/doc.dae", document);
    std::unique_ptr<TModelSkeleton> skeleton = TModelLoader::ReadColladaSkeleton("fuzz/doc", document);
    std::unique_ptr<TModelMeshList> list =
        TModelLoader::ReadColladaMeshes(skeleton.get(), "fuzz/doc.dae", document);
    std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadColladaAnimation("fuzz/doc", document);
    const int frames = animation->GetFrameCount();
    for (int frame = 0; frame < frames && frame < 4; ++frame)
    {
        animation->Apply(*skeleton, frame, (frame + 1) % frames, 0.5f);
        skeleton->UpdateBones();
        list->Skin(skeleton.get());
    }
    TS50::RegisterMemoryFile("fuzz/doc.dae", nullptr, 0);
    return 0;
}
