// The kinds of world object whose hit boxes the level's global configuration scales, one scale a kind.
#pragma once

enum THitboxKind
{
    kHitboxFruit,
    kHitboxLump,
    kHitboxWildAnimal,
    kHitboxLoot,
    kHitboxBuilding,
    kHitboxPortal,
    kHitboxKinds
};
