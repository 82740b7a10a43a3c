// A collar's stat modifiers: fourteen multipliers and addends built from the collar's "tag=value" texts.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

// The stats a collar modifies, by number.
enum ECollarStat
{
    kCollarStatMove = 0,
    kCollarStatDigXp = 1,
    kCollarStatMaxXp = 2,
    kCollarStatCooPower = 3,
    kCollarStatCritChance = 4,
    kCollarStatClimb = 5,
    kCollarStatCritPower = 6,
    kCollarStatClimbXp = 7,
    kCollarStatEnergyXp = 8,
    kCollarStatDig = 9,
    kCollarStatCooSpeed = 10,
    kCollarStatFeed = 11,
    kCollarStatDigSpeed = 12,
    kCollarStatClimbSpeed = 13,
};

// What one collar does to an animal's stats. Stats 0..13 each have a multiplier (1.0 unless a tag sets it)
// and an addend (0.0 unless a tag sets it); which of the pair a tag sets is fixed per stat.
class TCollarModifier
{
public:
    static constexpr int kStatCount = 14;

    TCollarModifier();
    // Bad texts are logged and skipped; a later text of the same tag replaces an earlier one.
    TCollarModifier(const TS50::TSharedString& name, const std::vector<TS50::TSharedString>& tags);

    // x × multiplier + addend (the product rounded to a float first); stats from 14 up answer x unchanged.
    float Apply(int stat, float x) const;

    const TS50::TSharedString& GetName() const { return m_name; }
    float GetMultiplier(int stat) const { return IsStat(stat) ? m_multipliers[stat] : 1.0f; }
    float GetAddend(int stat) const { return IsStat(stat) ? m_addends[stat] : 0.0f; }

private:
    static bool IsStat(int stat) { return stat >= 0 && stat < kStatCount; }

    TS50::TSharedString m_name;
    float m_multipliers[kStatCount];
    float m_addends[kStatCount];
};
