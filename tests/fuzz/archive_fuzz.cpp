// Feeds arbitrary bytes to the archive reader as a ".vtp" file, then opens and reads every entry it added.
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/flatfilemap.h"
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::TScratchFile file("fuzz.vtp");
    if (!file.Write(data, size))
        return 0;

    using namespace TS50;
    TFileIndexMap index;
    LoadArchive(index, file.GameName());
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
