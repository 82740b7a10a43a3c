// A level's lump table (the picture of each level of lump) read from an arbitrary workbook.
#include "fuzzinput.h"
#include "world/lumpmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("levels/fuzz/lumps.xml", data, size);
    TLumpManager lumps;
    lumps.LoadLumpPictures("levels/fuzz/lumps.xml");
    return 0;
}
