// One part of the world that ticks with it: an area's share of the simulation.
#pragma once

#include <memory>
#include <string>

// The world ticks its parts; it never knows which area a part comes from.
class IWorldPart
{
public:
    virtual ~IWorldPart() = default;

    // The name logs and look-ups use ("characters", "animals", ...).
    virtual const std::string& GetName() const = 0;
    // Advances the part by the game time that passed since its last tick.
    virtual void Tick(float elapsedSeconds) = 0;
};

using TWorldPartPtr = std::shared_ptr<IWorldPart>;
