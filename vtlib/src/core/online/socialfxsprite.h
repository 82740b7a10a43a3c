// The social layer's effect sprite and emitter operators, in the namespace TSFacebook: free emitters only.
#pragma once

#define FX_NAMESPACE_BEGIN namespace TSFacebook {
#define FX_NAMESPACE_END }
#define FX_SPRITE_FULL 0
#include "core/particles/fxspritesource.h"
#undef FX_NAMESPACE_BEGIN
#undef FX_NAMESPACE_END
#undef FX_SPRITE_FULL
