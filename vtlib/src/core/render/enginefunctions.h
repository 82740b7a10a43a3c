// The engine functions the game draws with: textures, sprites, effects and the default effects.
#pragma once

#include "core/base/color.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/effect3d.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TSound;
class TTextLayout;
class TWindow;

// The default 3D effect, shared by the whole process; made on the first call.
std::shared_ptr<T3dEffect> GetDefault3dEffect();
// A 3D block drawn with the default 3D effect; a refused block leaves the current effect alone.
bool Begin3d();
void End3d();
// The render mode on the default 2D effect, then the render target on the process's renderer; a refusal
// is logged and answered false.
bool TRenderer_BeginRenderTarget(int32_t mode, const TTexturePtr& texture);

// The texture side of the functions game code calls instead of the engine classes.
TRect GetViewport();
TPoint GetTextureSize(const TTexturePtr& texture);
TTexturePtr LoadTexture(const TSharedString& name);
// The engine-4.0 animated texture of a definition; non-empty image and mask names replace its own.
TTexturePtr GetAnimatedTexture40(const TSharedString& definitionName, const TSharedString& imageName,
                                 const TSharedString& maskName);
// False for none or a failed load; waits for an asset still loading.
bool EnsureAssetLoaded(const TAssetPtr& asset);
// Fills a whole render target with one colour and alpha; nothing when the target cannot be begun (logged).
void FillRenderTarget(const TTexturePtr& target, const TColor& color);
// Fills the rectangle, clipped to the texture, through its pixels; without a texture on the current target.
void FillTextureRect(const TRect& rect, const TColor& color, const TTexturePtr& texture);
// The sound of the name in a volume group ("?group=%d", or ",group=%d" after other options).
std::shared_ptr<TSound> LoadGroupSound(const TSharedString& name, int32_t group, bool flag);
void SetWindowTitle(const TSharedString& title);
// Settings of both default effects (2D and 3D).
void SetDefaultEffectTexture(const TTexturePtr& texture);
void SetDefaultDepthTest(bool on);
void SetDefaultColourWrite(bool on);
void SetDefaultCullMode(int32_t mode);

// Text layouts: drawn at the rectangle's top left, lines below its height left out.
void DrawTextLayout(TTextLayout* layout, const TRect& rect, float scale, float alpha,
                    const TTexturePtr& target = nullptr);
void DrawTextLayoutAt(TTextLayout* layout, const TVec2& position, int heightLimit, float scale, float alpha,
                      const TTexturePtr& target = nullptr);
void DeleteTextLayout(TTextLayout* layout);

// The window takes the mouse input of the top modal window while it is attached (nothing without one).
void AttachToTopModal(TWindow* window);
void DetachFromTopModal(TWindow* window);
// Shows (enabled and visible) or hides the first window of the name found from the top modal window up
// through its parents; false when there is none.
bool SetWindowVisible(const TSharedString& name, bool visible);

// Called by the game's initialise and shut-down callbacks.
void InitFacade();
void ShutdownFacade();
} // namespace TS50
