// One villager's record of config/npcs.xml: names, look, walking, tastes and friendship rewards.
#pragma once

#include "characters/rewardentry.h"

#include "core/base/sharedstring.h"

#include <vector>

struct TNPCInfo
{
    // The liked and disliked items or categories, each by its string-table text, joined by "likes_separator".
    TS50::TSharedString GetLikesText() const;
    TS50::TSharedString GetDislikesText() const;

    TS50::TSharedString name;
    TS50::TSharedString displayNameKey;
    TS50::TSharedString gender;
    TS50::TSharedString outfitName;
    std::vector<TS50::TSharedString> likes;
    std::vector<TS50::TSharedString> dislikes;
    float walkSpeed = 0.0f;
    float wanderRadius = 0.0f;
    int wanderPauseMin = 0;
    int wanderPauseMax = 0;
    float walkFps = 0.0f;
    float likeFactor = 0.0f;
    float dislikeFactor = 0.0f;
    TS50::TSharedString note;
    // The workbook's degrees times 6.2831855 / 180, as the content is written for.
    float facing = 0.0f;
    // Entry n is paid on reaching friendship level n + 1.
    std::vector<TRewardEntry> rewards;
};
