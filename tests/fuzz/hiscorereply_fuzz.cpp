// The hiscore service's replies on arbitrary text: the error check, the tables and the score lists.
#include "core/online/vthiscores.h"

#include <cstdint>
#include <string>

using namespace TS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TVtHiscores* hiscores = new TVtHiscores(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    hiscores->CheckReply(text.c_str());
    hiscores->ParseTables(text.c_str());
    TSharedString name;
    hiscores->GetCategoryName(0, &name);
    hiscores->ParseScores(text.c_str());
    int score = 0, rank = 0;
    hiscores->GetPlayerScore(1, &score, &rank, &name);
    for (int i = 0; i < hiscores->GetScoreCount(false) && i < 4; ++i)
        hiscores->GetScoreEntry(false, i, &rank, &name, nullptr, &score, nullptr);
    return 0;
}
