// Packing and unpacking an egg's inherited skill levels.
#include "animals/egglevel.h"

#include "animals/petlibrary.h"
#include "core/base/log.h"

using namespace TS50;

namespace
{
// Packs three skill levels into one int, a byte each, and unpacks them again. Levels pass through
// Clamp in both directions, so a stored egg can't yield a level above the library's current
// highest.
int Clamp(int level, int highest, const char* logLine)
{
    if (level <= highest && level >= 0)
        return level;
    LogMessage(logLine, level);
    // A negative highest gives 0, so the result is never below zero.
    return level < 0 ? 0 : (highest < 0 ? 0 : highest);
}
} // namespace

int AnimalLevelToEggLevel(int climb, int dig, int happiness)
{
    const TPetLibrary* pets = TPetLibrary::GetInstance();
    climb = Clamp(climb, pets->GetMaxClimbLevel(), "AnimalLevelToEggLevel: climb is %d");
    dig = Clamp(dig, pets->GetMaxDigLevel(), "AnimalLevelToEggLevel: dig is %d");
    happiness = Clamp(happiness, pets->GetMaxHappinessLevel(), "AnimalLevelToEggLevel: happiness is %d");
    // Climb 1, dig 2 and happiness 3 give 0x030201. The masks keep a level above 255 from spilling
    // into its neighbour's byte.
    return (climb & 0xFF) | (dig & 0xFF) << 8 | (happiness & 0xFF) << 16;
}

void EggLevelToAnimalLevel(int eggLevel, int& climb, int& dig, int& happiness)
{
    const TPetLibrary* pets = TPetLibrary::GetInstance();
    climb = Clamp(eggLevel & 0xFF, pets->GetMaxClimbLevel(), "EggLevelToAnimalLevel: climb is %d");
    dig = Clamp(eggLevel >> 8 & 0xFF, pets->GetMaxDigLevel(), "EggLevelToAnimalLevel: dig is %d");
    happiness =
        Clamp(eggLevel >> 16 & 0xFF, pets->GetMaxHappinessLevel(), "EggLevelToAnimalLevel: happiness is %d");
}
