// The animal tables (globals, levels, loot, species) read from an arbitrary workbook.
#include "animals/petlibrary.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input(TPetLibrary::kWorkbook, data, size);
    TPetLibrary::GetInstance()->LoadAll();
    TPetLibrary::DestroyInstance();
    return 0;
}
