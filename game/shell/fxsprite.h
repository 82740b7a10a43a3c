// The game's effect sprite and emitter operators, in the global namespace.
#pragma once

#define FX_NAMESPACE_BEGIN
#define FX_NAMESPACE_END
#define FX_SPRITE_FULL 1
#include "core/particles/fxspritesource.h"
#undef FX_NAMESPACE_BEGIN
#undef FX_NAMESPACE_END
#undef FX_SPRITE_FULL
