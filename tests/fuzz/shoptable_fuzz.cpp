// A level's shop table read from an arbitrary workbook.
#include "economy/shop.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("levels/fuzz/shops.xml", data, size);
    TShopTable shops("fuzz");
    return 0;
}
