#pragma once

#include "core/base/color.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TSound;

// The texture side of the functions game code calls instead of the engine classes.
TRect GetViewport();
TPoint GetTextureSize(const TTexturePtr& texture);
TTexturePtr LoadTexture(const TSharedString& name);
// False for none or a failed load; waits for an asset still loading.
bool EnsureAssetLoaded(const TAssetPtr& asset);
// Fills a whole render target with one colour and alpha; nothing when the target cannot be begun (logged).
void FillRenderTarget(const TTexturePtr& target, const TColor& color);
// Fills the rectangle, clipped to the texture, through its pixels; without a texture on the current target.
void FillTextureRect(const TRect& rect, const TColor& color, const TTexturePtr& texture);
// The sound of the name in a volume group ("?group=%d", or ",group=%d" after other options).
std::shared_ptr<TSound> LoadGroupSound(const TSharedString& name, int32_t group, bool flag);
void SetWindowTitle(const TSharedString& title);
// Settings of the default 2D effect.
void SetDefaultEffectTexture(const TTexturePtr& texture);
void SetDefaultDepthTest(bool on);
void SetDefaultColourWrite(bool on);
void SetDefaultCullMode(int32_t mode);
} // namespace TS50
