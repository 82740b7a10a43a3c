// The per-user keys the characters save: what a player's save holds of looks, in one place.
#pragma once

// The one gender of the user's looks, an integer (0 female, 1 male), written with every saved look.
constexpr const char* kGenderKey = "gender";
// One look part per character and slot: "av_" + character name + "_" + slot name, holding
// "name:model:texture:tint0:tint1:tint2:tint3:id".
constexpr const char* kLookKeyFormat = "av_%s_%s";
constexpr const char* kLookValueFormat = "%s:%s:%s:%d:%d:%d:%d:%d";
