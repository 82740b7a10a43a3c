// Stand-in (fake) of the characters' services the shell calls, until the characters land.
#pragma once

#include "characters/avatarlibrary.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <map>
#include <memory>
#include <vector>

class TAnimatedModelSprite;
class IDestination;

// Stand-in of the avatar creator's choice until the creator lands: a look that wears no skin yet (never
// chosen) becomes the sample body's skin, face, trousers, shirt and hair, keeping its gender.
void FillUnchosenLook(TOutfit& outfit);

// Rebuilds the player's avatar from the saved look; the stand-in only counts the calls.
void ReloadAvatar();
int GetAvatarReloadCount();
