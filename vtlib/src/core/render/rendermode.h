// Render modes of the default 2D effect: which colour and alpha writes they select.
#pragma once

#include "core/render/texture.h"

#include <cstdint>

namespace TS50
{
class TRenderer;

// Render modes 0 to 6 select the colour and alpha writes of the default 2D effect; any other mode is
// logged and writes both.
void SetRenderMode(TRenderer* renderer, int32_t mode);
// The render mode, then the render target; a refusal is logged.
bool TRenderer_BeginRenderTarget(TRenderer* renderer, int32_t mode, const TTexturePtr& texture);
} // namespace TS50
