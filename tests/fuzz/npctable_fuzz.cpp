// The villagers' table read from an arbitrary workbook.
#include "characters/npclibrary.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("fuzz/npcs.xml", data, size);
    TNPCLibrary::GetInstance()->Read("fuzz/npcs.xml");
    TNPCLibrary::Destroy();
    return 0;
}
