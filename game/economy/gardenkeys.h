// The garden's and flowers' saved per-user keys, and the one way they are read and written.
#pragma once

#include "core/base/sharedstring.h"

namespace gardenkeys
{
// Garden level of a zone: "gar_level_" + zone.
constexpr const char* kGardenLevel = "gar_level_%s";
constexpr const char* kWaterLevel = "gar_water_level";
// Zone, plot index.
constexpr const char* kPlot = "gar_%s_%d";
constexpr const char* kPlantType = "gar_%s_%d_type";
constexpr const char* kPlantState = "gar_%s_%d_state";
constexpr const char* kPlantGrow = "gar_%s_%d_grow";
constexpr const char* kPlantGrowStart = "gar_%s_%d_growstart";
constexpr const char* kPlantWater = "gar_%s_%d_water";
// Zone; then zone and list position.
constexpr const char* kFlowerCount = "flowers_%s";
constexpr const char* kFlowerState = "flower_%s_%d_state";
constexpr const char* kFlowerTimer = "flower_%s_%d_timer";
constexpr const char* kFlowerGrowTimer = "flower_%s_%d_growtimer";
constexpr const char* kFlowerType = "flower_%s_%d_type";
constexpr const char* kFlowerFlower = "flower_%s_%d_flower";
constexpr const char* kFlowerX = "flower_%s_%d_x";
constexpr const char* kFlowerY = "flower_%s_%d_y";

// The current user's values; without user settings reads answer the default and writes do nothing.
// Writes stay in memory until the settings commit.
int ReadInt(const TS50::TSharedString& key, int defaultValue);
void WriteInt(const TS50::TSharedString& key, int value);
TS50::TSharedString ReadString(const TS50::TSharedString& key, const TS50::TSharedString& defaultValue);
void WriteString(const TS50::TSharedString& key, const TS50::TSharedString& value);
} // namespace gardenkeys
