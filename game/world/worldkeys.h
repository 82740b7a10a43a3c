// The per-user keys the world saves: where the player stands, what is open, trees, fruit, lumps and ways.
#pragma once

namespace worldkeys
{
// 1 until the new player's starting things were handed out.
constexpr const char* kNeedSetup = "need_setup";
// Where the player stood when the level was last saved, in world pixels.
constexpr const char* kPlayerX = "player_pos_x";
constexpr const char* kPlayerY = "player_pos_y";
// Level name: seconds since 1970 as 8 bytes in the platform's byte order, written when the level is left.
constexpr const char* kLastTime = "last_time_%s";
// Feature name: 1 once a quest or the developer opened it.
constexpr const char* kEnabled = "enabled_%s";
// 1 once the forest, and once the lumps, of the current level are open.
constexpr const char* kForestEnabled = "forest_enabled";
constexpr const char* kLumpsEnabled = "lumps_enabled";
// Level name: 1 once the level's lumps were laid out.
constexpr const char* kLumpsInitialized = "lumps_initialized_%s";
// Level name, tree index.
constexpr const char* kTreeType = "tree_%s_%d_type";
constexpr const char* kTreeSpawn = "tree_%s_%d_spawn";
constexpr const char* kTreeItems = "tree_%s_%d_items";
constexpr const char* kTreeX = "tree_%s_%d_x";
constexpr const char* kTreeY = "tree_%s_%d_y";
// Level name, tree index, fruit number.
constexpr const char* kFruitType = "tree_%s_%d_%d_type";
constexpr const char* kFruitRot = "tree_%s_%d_%d_rot";
constexpr const char* kFruitX = "tree_%s_%d_%d_x";
constexpr const char* kFruitY = "tree_%s_%d_%d_y";
// Level name, lump index.
constexpr const char* kLumpState = "lump_%s_%d_state";
constexpr const char* kLumpLevel = "lump_%s_%d_level";
constexpr const char* kLumpTimer = "lump_%s_%d_timer";
// From level, to level: 1 once the way between them was taken.
constexpr const char* kWay = "portal_%s_%s";
} // namespace worldkeys
