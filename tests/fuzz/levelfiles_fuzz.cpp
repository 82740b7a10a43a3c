// A level's set-up, layout and lumps files on arbitrary bytes: the first byte says which of the three the
// rest of the input stands for (the other two are the bundled ones), and the level is entered and left again.
#include "fuzzinput.h"
#include "fuzzworld.h"

#include "core/files/file.h"

#include <string>

namespace
{
const char* const kFiles[] = {"levels/grass/setup.xml", "levels/grass/layout.xml", "levels/grass/lumps.xml"};

// The bundled files, read once and then always given from memory: dropping a memory file's name drops the
// disk file's too.
struct TBundled
{
    TBundled()
    {
        for (int i = 0; i < 3; ++i)
        {
            TS50::ReadWholeFile(kFiles[i], texts[i]);
            Restore(i);
        }
    }
    void Restore(int i) const
    {
        TS50::RegisterMemoryFile(kFiles[i], texts[i].data(), uint32_t(texts[i].size()));
    }
    std::string texts[3];
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TFuzzGame& game = fuzz::TFuzzGame::Get();
    static const TBundled bundled;
    if (size < 1)
        return 0;
    const int file = data[0] % 3;
    TS50::RegisterMemoryFile(kFiles[file], size > 1 ? data + 1 : reinterpret_cast<const uint8_t*>(""),
                             uint32_t(size - 1));
    game.VisitLevel();
    bundled.Restore(file);
    return 0;
}
