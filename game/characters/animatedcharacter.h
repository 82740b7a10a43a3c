// The walking character's base: the model holder that every person and animal of the world walks with.
#pragma once

#include "characters/charactermodel.h"

// Base of every walking character of the world (humans and animals); no virtual operations. It is its own
// model holder, so a character's sprite and blinking live in one place.
class TAnimatedCharacter : public TCharacterModel
{
public:
    TAnimatedCharacter() = default;
};
