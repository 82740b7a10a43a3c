// The P3D reader on arbitrary bytes, then the packed lists and the writer on whatever message it accepted.
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"
#include "core/p3d/p3dread.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TsProtoBuf::P3dFile file;
    if (!TS50::ParseP3dFile(data, size, &file, "fuzz.p3d"))
        return 0;
    for (const TsProtoBuf::Mesh& mesh : file.meshes())
    {
        std::vector<uint32_t> indices;
        TS50::UnpackUInt32s(mesh.indices(), &indices);
    }
    const std::string again = file.SerializeAsString();
    TsProtoBuf::P3dFile reread;
    TS50::ParseP3dFile(reinterpret_cast<const uint8_t*>(again.data()), again.size(), &reread, "fuzz.p3d");
    return 0;
}
