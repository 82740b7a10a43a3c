/*
 * Supplies a fixed title, while the version is asked of the engine.
 */
#include "shell/gameinfo.h"

#include "core/base/engineversion.h"

const char* GameTitle() { return "Thistledown Glen"; }

const char* GameVersion() { return TS50::GetEngineVersion(); }
