// The per-user keys the inventory, the shops, the gardens and the flowers are saved under, in one place.
#pragma once

namespace economykeys
{
// The inventory's numbers, each saved as decimal text.
constexpr const char* kLevel = "inv_level";
constexpr const char* kMoney = "inv_money";
constexpr const char* kStableLevel = "inv_stable_level";
constexpr const char* kClothingId = "inv_clothing_id";
// Seed level and experience of a level: "inv_seed_level_" + level name.
constexpr const char* kSeedLevel = "inv_seed_level_%s";
constexpr const char* kSeedXp = "inv_seed_xp_%s";
// The bag: how many slots are saved, then item name and count per slot from 0.
constexpr const char* kBags = "inv_bags";
constexpr const char* kBagItem = "inv_item_%d";
constexpr const char* kBagCount = "inv_count_%d";
// The saved lists: the count under the list's key, then one name per entry from 0.
constexpr const char* kSeeds = "inv_seeds";
constexpr const char* kSeed = "inv_seed_%d";
constexpr const char* kRecipes = "inv_recipes";
constexpr const char* kRecipe = "inv_recipes_%d";
constexpr const char* kPatterns = "inv_patterns";
constexpr const char* kPattern = "inv_patterns_%d";
// Clothing per slot: how many pieces, then each piece's fields by slot and piece; tints by slot, piece, tint.
constexpr const char* kClothingCount = "inv_clothing_%d";
constexpr const char* kClothingName = "inv_clothing_%d_name_%d";
constexpr const char* kClothingModel = "inv_clothing_%d_model_%d";
constexpr const char* kClothingTexture = "inv_clothing_%d_texture_%d";
constexpr const char* kClothingPieceId = "inv_clothing_%d_id_%d";
constexpr const char* kClothingTint = "inv_clothing_%d_tint_%d_%d";
// A shop's level and experience: level name, shop index.
constexpr const char* kShopLevel = "shop_%s_%d_level";
constexpr const char* kShopXp = "shop_%s_%d_xp";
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
} // namespace economykeys
