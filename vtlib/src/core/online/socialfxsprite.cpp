// The social layer's effect sprite, compiled from the shared effect-sprite source into TSFacebook.
#include "core/online/socialfxsprite.h"

#define FX_NAMESPACE_BEGIN namespace TSFacebook {
#define FX_NAMESPACE_END }
#define FX_SPRITE_FULL 0
#include "core/particles/fxspritesource.inl"
