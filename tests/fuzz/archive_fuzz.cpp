// Feeds arbitrary bytes to the archive reader as a ".vtp" file, then opens and reads every entry it added.
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/flatfilemap.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own paths are relative to the current folder, so the archive goes by absolute path.
    static const std::string path = []
    {
        char pattern[] = "/tmp/vtarchivefuzzXXXXXX";
        return std::string(mkdtemp(pattern)) + "/fuzz.vtp";
    }();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);

    using namespace TS50;
    TFileIndexMap index;
    LoadArchive(index, TSharedString(("::" + path).c_str()));
    char buffer[256];
    for (const auto& entry : index)
    {
        TFlatFileMap file;
        if (!file.Open(TSharedString(entry.second.c_str()), kFileRead))
            continue;
        while (file.Read(buffer, sizeof buffer) == sizeof buffer)
        {
        }
        file.Seek(-1, kSeekEnd);
        file.Unget();
        file.Read(buffer, 1);
    }
    return 0;
}
