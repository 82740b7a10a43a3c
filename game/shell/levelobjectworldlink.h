// The world's answer to what every object placed in the level asks, shared by the trees', lumps' and
// buildings' links.
#pragma once

#include "characters/player.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"
#include "world/clickmarker.h"

// Installed only while a world exists, so every call finds one.
template <class TLink> class TLevelObjectWorldLink : public TLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    void AddClickable(IClickable* object, int priority) override { World().AddClickable(object, priority); }
    void RemoveClickable(IClickable* object) override { World().RemoveClickable(object, true); }
    int AddTarget(IDestination* owner, const TS50::TVec2& position, int flags, bool withMarks) override
    {
        return World().GetClickMarker().AddTarget(owner, position, flags, withMarks);
    }
    bool HasPetTargetFor(IDestination* owner) override
    {
        return World().GetClickMarker().HasPetTargetFor(owner);
    }
    void RemoveTargetsOf(IDestination* owner) override { World().GetClickMarker().RemoveTargetsOf(owner); }
    void PostTutorialEvent(const char* event) override
    {
        if (TTutorialManager* tutorial = World().GetTutorialManager())
            tutorial->PostEvent(event);
    }

protected:
    static TWorld& World() { return *TWorld::Get(); }
    // The player's pet, or null.
    static TPet* PlayerPet()
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPet() : nullptr;
    }
};
