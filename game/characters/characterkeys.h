// The per-user keys the characters save: what a player's save holds of looks, in one place.
#pragma once

namespace characterkeys
{
// The one gender of the user's looks, an integer (0 female, 1 male), written with every saved look.
constexpr const char* kGender = "gender";
// One look part per character and slot: "av_" + character name + "_" + slot name, holding
// "name:model:texture:tint0:tint1:tint2:tint3:id".
constexpr const char* kLook = "av_%s_%s";
constexpr const char* kLookValue = "%s:%s:%s:%d:%d:%d:%d:%d";

// What the villagers save per user, each key formatted with the villager's name.
// Friendship points, an integer.
constexpr const char* kFriendship = "npc_%s_friendship";
// How many friendship rewards were paid, an integer.
constexpr const char* kFriendshipReward = "npc_%s_friendship_reward";
// The twelve worn-clothing timers: 48 bytes, little-endian 32-bit milliseconds in slot order.
constexpr const char* kClothingTimers = "npc_%s_clothing_timers";
// The target scale as "%f" text.
constexpr const char* kScale = "npc_%s_scale";
// The medal checks that follow every friendship change, one statement.
constexpr const char* kMedalStatement =
    "CheckForMedal(kMedal_BFF);CheckForMedal(kMedal_SocialButterfly);CheckForMedal(kMedal_Acquaintance);";
} // namespace characterkeys
