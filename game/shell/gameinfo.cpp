#include "shell/gameinfo.h"

#include "vtversion.h"

const char* GameTitle() { return "Thistledown Glen"; }

const char* GameVersion() { return VT_VERSION_STRING; }
