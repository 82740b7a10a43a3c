// The per-user preference keys of the quests, in one place.
#pragma once

namespace questkeys
{
// Quest name: 1 once the quest ran to its end.
constexpr const char* kComplete = "quest_complete_%s";
// Name of the quest completed last.
constexpr const char* kLastCompleted = "last_quest_completed";
// Medal number: 1 once awarded.
constexpr const char* kProgressMedal = "progress_medal_%d";
// Script path: the steps closed so far, the replay mark.
constexpr const char* kSteps = "quest_%s";
// Script path, item: how many were handed over in advance.
constexpr const char* kPreGive = "quest_pregive_%s_%s";
// Script path, item, piece from 0, tint from 1 to 4: the tints of a clothing piece handed over in advance.
constexpr const char* kPreGiveTint = "quest_pregive_%s_%s_%d_c%d";
// Tutorial name: 1 once the tutorial was shown, 0 when it is to be shown again.
constexpr const char* kTutorial = "tutorial_%s";
} // namespace questkeys
