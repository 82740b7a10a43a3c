// The settings reader on arbitrary bytes: parsed with TinyXML after the depth check, stored as settings.
#include "core/base/config.h"
#include "fuzzinput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::TScratchFile file("settings.xml");
    if (!file.Write(data, size))
        return 0;
    TS50::LoadSettingsFile(file.GameName());
    TS50::TakeSettingsFileProblem();
    TS50::ClearConfig();
    return 0;
}
