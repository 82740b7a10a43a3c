// The keys the shell saves: the install-wide user list and screen, each user's profile, volumes and decorations.
#pragma once

namespace shellkeys
{
// Install-wide: the index of the current user, and 1 when the game runs full screen.
constexpr const char* kCurrentUser = "curuser";
constexpr const char* kFullScreen = "fullscreen";
// Install-wide, metric name: the session metric's count as decimal text.
constexpr const char* kMetric = "metrics_%s";
// Per user: the profile's name, the game version that made it, and the level the player is in.
constexpr const char* kUserName = "name";
constexpr const char* kVersion = "version";
constexpr const char* kCurrentLevel = "curlevel";
// Per user: volumes from 0 to 1000, and 1 when the sound is muted.
constexpr const char* kSoundLevel = "soundlevel";
constexpr const char* kMusicLevel = "musiclevel";
constexpr const char* kSoundOff = "soundoff";
// Per user: the loading screen's next tip, from 1.
constexpr const char* kCurrentTip = "curTip";
// Per user, level name, decoration id: 1 shown, 0 hidden; and the picture an overlay was last given.
constexpr const char* kEffect = "fx_%s_%d";
constexpr const char* kAnimation = "anim_%s_%d";
constexpr const char* kOverlay = "overlay_%s_%d";
constexpr const char* kOverlayTexture = "overlay_%s_%d_texture";
} // namespace shellkeys
