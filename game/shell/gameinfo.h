#pragma once

// The game's name and version as shown to the player and written to the log.
const char* GameTitle();
const char* GameVersion();
