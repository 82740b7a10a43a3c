// The game's fixed engine settings, written before the platform main starts.
#include "common/gamesettings.h"

#include "core/base/buildsecrets.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"

using namespace TS50;

namespace
{
// Holds the fixed medal and game mode ids and writes them, with the other fixed settings, into the
// engine's configuration. An id's position in its array is the index the getters take, so
// reordering the entries changes what callers receive. An array with fewer entries than its count
// would end in null pointers.
const char* const kMedalIds[kNumMedals] = {
    "thistledown-glen_bff",          "thistledown-glen_pettrainer",   "thistledown-glen_biologist",
    "thistledown-glen_mastertailor", "thistledown-glen_mastercollar", "thistledown-glen_masterballoonist",
    "thistledown-glen_detail",       "thistledown-glen_entrepreneur", "thistledown-glen_social",
    "thistledown-glen_eggie",        "thistledown-glen_acquaintance", "thistledown-glen_tropics",
};
const char* const kGameModeIds[kNumGameModes] = {"tessera_gamemode1", "tessera_gamemode2"};
} // namespace

const char* GetMedalId(int index)
{
    return index >= 0 && index < kNumMedals ? kMedalIds[index] : "";
}

const char* GetGameModeId(int index)
{
    return index >= 0 && index < kNumGameModes ? kGameModeIds[index] : "";
}

void ConfigureGameSettings()
{
    SetConfig("gamename", kGameId);
    SetConfig("encryptionkey", BuildSecrets::kGameEncryptionKey);
    SetConfig("vtgamehandle", kGameId);
    for (int i = 1; i <= kNumGameModes; ++i)
        SetConfig(FormatString("%s%d", "vtgamemodename", i), kGameModeIds[i - 1]);
    // The setting names count from 1 and the array from 0: index 0 goes to "vtgamemedalname1",
    // index 11 to "vtgamemedalname12".
    for (int i = 1; i <= kNumMedals; ++i)
        SetConfig(FormatString("%s%d", "vtgamemedalname", i), kMedalIds[i - 1]);
    SetConfig("nojit", "1");
    SetConfig("deferfirststream", "1");
    SetConfig("noflipcenter", "1");
}
