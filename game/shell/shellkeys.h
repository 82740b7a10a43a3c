// The keys the shell saves: the session metrics, the loading screen's tip and the levels' decorations.
#pragma once

namespace shellkeys
{
// Install-wide, metric name: the session metric's count as decimal text.
constexpr const char* kMetric = "metrics_%s";
// Per user: the loading screen's next tip, from 1.
constexpr const char* kCurrentTip = "curTip";
// Per user, level name, decoration id: 1 shown, 0 hidden; and the picture an overlay was last given.
constexpr const char* kEffect = "fx_%s_%d";
constexpr const char* kAnimation = "anim_%s_%d";
constexpr const char* kOverlay = "overlay_%s_%d";
constexpr const char* kOverlayTexture = "overlay_%s_%d_texture";
} // namespace shellkeys
