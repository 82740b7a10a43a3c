// A level's wild-animal spawn table read from an arbitrary workbook.
#include "animals/zoo.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("levels/fuzz/petspawns.xml", data, size);
    TZoo zoo;
    zoo.LoadSpawnTypes("fuzz");
    return 0;
}
