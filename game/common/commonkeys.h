// The keys the user settings save: the install-wide user list and screen, each user's profile and volumes.
#pragma once

namespace commonkeys
{
// Install-wide: the index of the current user, and 1 when the game runs full screen.
constexpr const char* kCurrentUser = "curuser";
constexpr const char* kFullScreen = "fullscreen";
// Per user: the profile's name, the game version that made it, and the level the player is in.
constexpr const char* kUserName = "name";
constexpr const char* kVersion = "version";
constexpr const char* kCurrentLevel = "curlevel";
// Per user: volumes from 0 to 1000, and 1 when the sound is muted.
constexpr const char* kSoundLevel = "soundlevel";
constexpr const char* kMusicLevel = "musiclevel";
constexpr const char* kSoundOff = "soundoff";
} // namespace commonkeys
