// The game's name and version as the player sees them and the log records them.
#pragma once

// The game's name and version as shown to the player and written to the log.
const char* GameTitle();
const char* GameVersion();
