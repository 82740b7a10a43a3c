// Saved values read back from the store on arbitrary keys and values: each input line "key=value" goes into
// the store of a fresh player, who then enters the level, so the bag, the look, the animal records, the plots
// and the quests are all read from what the input holds.
#include "fuzzworld.h"

#include "core/files/prefsdb.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TFuzzGame& game = fuzz::TFuzzGame::Get();
    TUserSettings* settings = TUserSettings::Get();
    // A player of its own for each input, so one input's values never meet the next one's.
    settings->DeleteUser(settings->GetCurrentUser());
    settings->CreateNewUser("Fuzz");
    settings->SetIntPreference("need_setup", 0, false);
    TS50::TPrefsDB* store = settings->GetPrefsDB();
    const int user = settings->GetCurrentUser();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        store->SetString(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), user, false);
    }
    game.VisitLevel();
    return 0;
}
