// What every object placed in the level (trees, lumps, buildings) asks of it: its tiles, the hit grid, the
// click marker's walks and the tutorial.
#pragma once

#include "core/base/vector.h"

class IClickable;
class IDestination;
class TTileEngine;

class ILevelObjectLink
{
public:
    virtual ~ILevelObjectLink() = default;
    // The level's tile engine, or null.
    virtual TTileEngine* GetTileEngine() = 0;
    // The hit grid; removing also takes the rollover from the object.
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object) = 0;
    // The click marker's walks.
    virtual int AddTarget(IDestination* owner, const TS50::TVec2& position, int flags, bool withMarks) = 0;
    virtual bool HasPetTargetFor(IDestination* owner) = 0;
    virtual void RemoveTargetsOf(IDestination* owner) = 0;
    // Tells the tutorial, when there is one.
    virtual void PostTutorialEvent(const char* event) = 0;
};
