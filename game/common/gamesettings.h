// The game's fixed engine settings and the ids it hands to the engine and the hiscore service.
#pragma once

// The game's id: its name, handle and the stem of every medal id.
constexpr const char kGameId[] = "thistledown-glen";

constexpr int kNumMedals = 12;
constexpr int kNumGameModes = 2;

// "thistledown-glen_bff" ... by index 0 to 11; "" outside.
const char* GetMedalId(int index);
// "tessera_gamemode1", "tessera_gamemode2" by index 0 and 1; "" outside.
const char* GetGameModeId(int index);

// Writes the fixed settings after "::assets/settings.xml" was read; they override the file.
void ConfigureGameSettings();
