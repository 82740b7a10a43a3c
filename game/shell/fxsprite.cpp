// The game's effect sprite, compiled from the engine's shared effect-sprite source.
#include "shell/fxsprite.h"

#define FX_NAMESPACE_BEGIN
#define FX_NAMESPACE_END
#define FX_SPRITE_FULL 1
#include "core/particles/fxspritesource.inl"
