// The renderer's hooks into the text and window layers, installed once the renderer exists.
#pragma once

namespace TS50
{
class TRenderer;

// Gives the renderer what lives above it: the text layout that draws the statistics overlay, and the
// root window's size that capture textures must match. Call it once the renderer exists.
void InstallRendererWindowHooks(TRenderer* renderer);
} // namespace TS50
