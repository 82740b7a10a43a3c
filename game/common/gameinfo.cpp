// The game's name and version as the player sees them and the log records them.
#include "common/gameinfo.h"

#include "core/base/engineversion.h"

const char* GameTitle()
{
    return "Thistledown Glen";
}

const char* GameVersion()
{
    return TS50::GetEngineVersion();
}
