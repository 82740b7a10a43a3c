// The game's vt3d model reader on arbitrary bytes: skeleton, meshes and animation of one file, then posing,
// skinning and bounds over whatever it accepted.
#include "core/files/fileindex.h"
#include "world/model/modelanimation.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TS50::RegisterMemoryFile("fuzz.p3d", data, static_cast<uint32_t>(size));
    TModelSkeleton skeleton("fuzz");
    skeleton.ReadBinary("fuzz.p3d");
    TModelMeshList list;
    TModelMeshList::ReadBinary(list, "fuzz.p3d", &skeleton);
    std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadBinaryAnimation("fuzz.p3d");
    const int frames = animation->GetFrameCount();
    for (int frame = 0; frame < frames && frame < 4; ++frame)
    {
        animation->Apply(skeleton, frame, (frame + 1) % frames, 0.5f);
        skeleton.UpdateBones();
        list.Skin(&skeleton);
    }
    list.Skin(nullptr);
    TS50::TVec3 min, max;
    list.GetBounds(min, max);
    TS50::RegisterMemoryFile("fuzz.p3d", nullptr, 0);
    return 0;
}
