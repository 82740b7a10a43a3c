// The settings reader on arbitrary bytes: parsed with TinyXML after the depth check, stored as settings.
#include "core/base/config.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own paths are relative to the current folder, so the file goes by absolute path.
    static const std::string path = []
    {
        char pattern[] = "/tmp/vtsettingsfuzzXXXXXX";
        return std::string(mkdtemp(pattern)) + "/settings.xml";
    }();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);
    TS50::LoadSettingsFile(TS50::TSharedString(("::" + path).c_str()));
    TS50::TakeSettingsFileProblem();
    TS50::ClearConfig();
    return 0;
}
