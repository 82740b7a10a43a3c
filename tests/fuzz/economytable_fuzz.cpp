// The item, tree, recipe and dig-loot tables read from an arbitrary workbook, then the look-ups built on
// them.
#include "economy/economy.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input(TEconomy::kWorkbook, data, size);
    TEconomy* economy = GetEconomy();
    int units = 0;
    economy->Load(units);
    economy->FindItem("apple");
    DestroyEconomy();
    return 0;
}
