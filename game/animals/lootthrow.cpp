// Throws of dig and befriend loot.
#include "animals/lootthrow.h"

#include "animals/animallink.h"
#include "common/gameutils.h"
#include "economy/loot.h"

#include <cmath>
#include <memory>

using namespace TS50;

namespace
{
// Draws a throw's distance, turn and speed from settings looked up as prefix plus key, starts the
// loot on its way and passes it to the world.
float Setting(const char* prefix, const char* key, float defaultValue)
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetGlobalFloat(TSharedString(prefix) + key, defaultValue) : defaultValue;
}
} // namespace

float RandomBetween(float min, float max)
{
    // From 2 to 5 the draw is below 4 and gives 2, 3, 4 or 5; from 0.5 to 1 it is below 1, so the
    // result stays 0.5.
    if (max > min)
        min += static_cast<float>(RandomBelow(static_cast<uint32_t>(max - min + 1.0f)));
    return min;
}

void ThrowAnimalLoot(TLoot* loot, const TVec2& from, TVec2 dir, const char* prefix)
{
    // Deletes the loot on the early return, when there is no world to take it.
    std::unique_ptr<TLoot> owned(loot);
    IAnimalLink* link = GetAnimalLink();
    if (!owned || !link)
        return;
    const float dist = RandomBetween(Setting(prefix, "mindist", 1.0f), Setting(prefix, "maxdist", 1.0f));
    dir.x *= dist;
    dir.y *= dist;
    const float yaw = Setting(prefix, "yaw", 0.0f);
    // A spread below one degree cannot be drawn from, so such a throw goes straight.
    if (static_cast<int>(yaw) >= 1)
    {
        // A yaw of 30 draws a from -15 to 14, which turns the throw by -30 to 28 degrees in steps
        // of two.
        const float a = static_cast<float>(RandomBelow(static_cast<uint32_t>(yaw))) - yaw / 2.0f;
        // Twice a degrees.
        const float radians = a * 2.0f * 3.1415927f / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        dir = TVec2(dir.x * c - dir.y * s, dir.x * s + dir.y * c);
    }
    const float speed = RandomBetween(Setting(prefix, "minspeed", 1.0f), Setting(prefix, "maxspeed", 1.0f));
    const float arc = Setting(prefix, "arc", 1.0f);
    const float scale = Setting(prefix, "scale", 1.0f);
    owned->Throw(from, TVec2(from.x + dir.x, from.y + dir.y), speed, scale, arc);
    link->AddLoot(owned.release());
}
