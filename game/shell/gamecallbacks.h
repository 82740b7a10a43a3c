// The game's entry into the engine: the five callbacks, the session metrics and the shell's Lua globals.
#pragma once

namespace TS50
{
struct TPlatformEvent;
}

// The five callbacks handed to the platform main.
bool vtInit(const char* commandLine);
bool GameOnEvent(TS50::TPlatformEvent* event);
void GameDraw();
void GameUpdate(float elapsedSeconds);
// Commits the preferences store once a change has waited a second and a half (the game's update does
// this every frame).
void CommitChangesWhenDue();
void GameShutdown();

// The 41 session metrics, in their fixed order of declaration, restore and save.
struct TSessionMetric
{
    const char* name;
    bool timer;
};
constexpr int kNumSessionMetrics = 41;
const TSessionMetric* GetSessionMetrics();

// The metric directives to the game state, then the metrics restored from the install-wide preferences.
void RegisterSessionMetrics();
void LoadSessionMetrics();
// Each metric into the install-wide preference "metrics_" + name, then one commit.
void SaveSessionMetrics();

// Deletes the game's singletons in their fixed order.
void ReleaseGameSingletons();

// The Lua globals of the start-up: the global music, the privacy policy, the saved look and the game
// state's values.
void RegisterStartupLuaApi();
void StartGlobalMusic(const char* name);
void StopGlobalMusic(const char* name);
void LaunchPrivacyPolicy();
// The number of tracks in the global music table.
int GetGlobalMusicCount();
// The privacy-policy address of this build.
const char* GetPrivacyPolicyAddress();
// Whether this run already showed the script-failure box.
bool WasScriptFailureShown();
