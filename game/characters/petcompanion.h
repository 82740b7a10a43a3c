// The pet walking with the player, as the player sees it: made on the animals' side from the stable's
// current animal, held by the player and ticked with him.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <memory>

class TAnimatedModelSprite;
class TPet;

class IPetCompanion
{
public:
    virtual ~IPetCompanion() = default;

    // The pet itself, for the areas that know what a pet is.
    virtual TPet* GetPet() = 0;
    virtual void Update(int dtMs) = 0;

    // The pet's hunt: whether it has an animal in its sights; its position and where it is heading (its
    // position while it stands), and the range from which the pet fights it; giving the hunt up.
    virtual bool IsHunting() = 0;
    virtual void GetHunt(TS50::TVec2& position, TS50::TVec2& heading, float& fightRange) = 0;
    virtual void StopHunting() = 0;

    // The pet's model and its first idle animation, for the photo of the player with his pet.
    virtual std::shared_ptr<TAnimatedModelSprite> GetSprite() = 0;
    virtual TS50::TSharedString GetIdleAnimName() = 0;
};
