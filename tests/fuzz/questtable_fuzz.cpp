// The quest table read from an arbitrary workbook.
#include "fuzzinput.h"
#include "quests/questmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("quests/quests.xml", data, size);
    TQuestManager quests;
    quests.LoadQuests();
    return 0;
}
