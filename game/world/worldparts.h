// The world's parts in tick order: the one list the areas register with.
#pragma once

#include "world/worldpart.h"

#include <string>
#include <vector>

// Each area's loading step registers its part here, in the order the loading-step lists run them, and that
// order is the tick order. So the world includes none of the areas that tick in it: only the start-up
// files (the entry point, the game's callbacks, the table of window types and the loading-step lists)
// include every area.
class TWorldParts
{
public:
    // Appends a part to the tick order. False (nothing changes) for a null part or one already registered.
    bool Register(const TWorldPartPtr& part);
    // Takes a part out of the tick order; false when it was not registered.
    bool Unregister(const TWorldPartPtr& part);
    void Clear();

    // Ticks every part once, in registration order. Parts registered or taken out during a tick take
    // effect from the next one.
    void Tick(float elapsedSeconds);

    // The registered part of that name, null when there is none.
    TWorldPartPtr Find(const std::string& name) const;
    const std::vector<TWorldPartPtr>& GetParts() const { return m_parts; }

private:
    std::vector<TWorldPartPtr> m_parts;
};
