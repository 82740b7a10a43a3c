// The size of the player's view of the world in screen pixels: the whole 800 x 600 game screen.
#pragma once

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
