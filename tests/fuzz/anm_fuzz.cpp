// The binary ".anm" animation definition reader on arbitrary bytes; what it accepts must write and read
// back the same.
#include "core/anim/animdefinition.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TS50::TAnimDefinition definition;
    if (!TS50::ReadAnimationAnm(data, size, definition))
        return 0;
    for (int version : {1, 2})
    {
        const std::string bytes = TS50::WriteAnimationAnm(definition, version);
        TS50::TAnimDefinition again;
        if (!TS50::ReadAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), again) ||
            again.frames.size() != definition.frames.size() || again.imageName != definition.imageName ||
            again.script != definition.script)
            std::abort();
        for (size_t i = 0; i < again.frames.size(); ++i)
            if (again.frames[i].anchors.size() != definition.frames[i].anchors.size())
                std::abort();
    }
    return 0;
}
