// The engine functions the game draws with: textures, sprites, effects and the default effects.
#include "core/render/enginefunctions.h"

#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/compat40/animatedtexture40.h"
#include "core/render/renderer.h"
#include "core/render/rendermode.h"
#include "core/render/rendertypes.h"
#include "core/script/luabind.h"
#include "core/sound/sound.h"
#include "core/text/textlayout.h"
#include "core/window/button.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"

#include <algorithm>
#include <string>

namespace TS50
{
namespace
{
// Holds the one reference behind GetDefault3dEffect. It is empty until that function fills it and
// again after ShutdownFacade, so a later call would make a new effect with fresh defaults.
std::shared_ptr<T3dEffect>& Default3dEffect()
{
    static std::shared_ptr<T3dEffect> effect;
    return effect;
}
} // namespace

std::shared_ptr<T3dEffect> GetDefault3dEffect()
{
    std::shared_ptr<T3dEffect>& effect = Default3dEffect();
    if (!effect)
        effect = T3dEffect::Create();
    return effect;
}

// The effect is the shared one, so what the SetDefault functions stored earlier applies to this
// block too.
bool Begin3d()
{
    TRenderer* renderer = GetFrontRenderer();
    const bool began = renderer->Begin3d();
    if (began)
        renderer->SetEffect(GetDefault3dEffect());
    return began;
}

void End3d()
{
    GetFrontRenderer()->End3d();
}

// The extra renderer argument selects the three-argument overload, so this doesn't call itself.
bool TRenderer_BeginRenderTarget(int32_t mode, const TTexturePtr& texture)
{
    return TRenderer_BeginRenderTarget(GetFrontRenderer(), mode, texture);
}

TRect GetViewport()
{
    return GetFrontRenderer()->GetViewport();
}

TPoint GetTextureSize(const TTexturePtr& texture)
{
    return texture ? TPoint(texture->GetWidth(), texture->GetHeight()) : TPoint(0, 0);
}

TTexturePtr LoadTexture(const TSharedString& name)
{
    return GetTexture(name);
}

TTexturePtr GetAnimatedTexture40(const TSharedString& definitionName, const TSharedString& imageName,
                                 const TSharedString& maskName)
{
    return TS40::TAnimatedTexture40::Get(definitionName, imageName, maskName);
}

// Only an asset not yet loaded is waited for; one that has already failed is answered at once,
// without another try. The state is read again after the wait because the load may have failed
// meanwhile.
bool EnsureAssetLoaded(const TAssetPtr& asset)
{
    if (!asset)
        return false;
    if (asset->GetLoadState() == TAsset::kNotLoaded)
        asset->WaitUntilLoaded();
    return asset->GetLoadState() != TAsset::kFailed;
}

void FillTextureRect(const TRect& rect, const TColor& color, const TTexturePtr& texture)
{
    if (!texture)
    {
        GetFrontRenderer()->FillRect(rect, color, nullptr);
        return;
    }
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    TRect clipped;
    // The clipping keeps the row loop inside the pixel memory. On a 4 by 4 texture, the rectangle
    // (-2, 1, 3, 9) becomes (0, 1, 3, 4), three rows of three pixels. An empty result returns
    // before anything is locked.
    clipped.Intersect(rect, TRect(0, 0, w, h));
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return;
    // Lock is given a different mode when every pixel will be overwritten than when pixels outside
    // the rectangle have to survive.
    const bool whole = clipped == TRect(0, 0, w, h);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, whole ? 2 : 0))
        return;
    const uint32_t argb = color.ToARGB().argb;
    // The pitch is counted in pixels, not bytes, as it is added to a 32-bit pointer. With a pitch
    // of 8, row 2 and left 1 start at element 17.
    for (int32_t y = clipped.top; y < clipped.bottom; ++y)
        std::fill(pixels + size_t(y) * size_t(pitch) + size_t(clipped.left),
                  pixels + size_t(y) * size_t(pitch) + size_t(clipped.right), argb);
    texture->Unlock();
}

void FillRenderTarget(const TTexturePtr& target, const TColor& color)
{
    if (!target)
        return;
    // The colour travels in a small texture that is stretched over the whole target, while the
    // quad's vertices stay white. It is filled before the target is begun, so a failure to create
    // it leaves the renderer untouched.
    TTexturePtr small = CreateTexture(4, 4, true, 0);
    if (!small)
        return;
    FillTextureRect(TRect(0, 0, 4, 4), color, small);
    TRenderer* renderer = GetFrontRenderer();
    // A refused target (inside a frame) must not be drawn over the back buffer nor ended.
    if (!renderer->BeginRenderTarget(target))
    {
        LogMessage("TRenderer_BeginRenderTarget failed");
        return;
    }
    // Remembers whether this call opened the 2D block, so that only a block begun here is ended
    // below.
    const bool began = renderer->Begin2d();
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    // Alpha write is needed for the colour's alpha to reach the target along with its red, green
    // and blue.
    effect->SetAlphaWrite(true);
    effect->SetColorWrite(true);
    effect->SetBlendMode(5);
    effect->SetTexture(small);
    const float w = float(target->GetWidth()), h = float(target->GetHeight());
    // The corners run round the target from the top left, so the fan's two triangles, 0-1-2 and
    // 0-2-3, cover it completely.
    TColoredVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                           {w, 0, 0, 0xFFFFFFFF, 1, 0},
                           {w, h, 0, 0xFFFFFFFF, 1, 1},
                           {0, h, 0, 0xFFFFFFFF, 0, 1}};
    renderer->DrawVertices(kPrimTriangleFan, TVertexSet(v, 4));
    if (began)
        renderer->End2d();
    renderer->EndRenderTarget();
}

// The group joins the name's option list, and a question mark already present decides the
// separator: "hit" with group 2 becomes "hit?group=2", and "hit?a=1" becomes "hit?a=1,group=2".
std::shared_ptr<TSound> LoadGroupSound(const TSharedString& name, int32_t group, bool flag)
{
    const std::string s = name.CStr();
    const TSharedString full =
        name + (s.find('?') == std::string::npos ? "?" : ",") + FormatString("group=%d", group);
    return TSound::Get(full, flag);
}

void SetWindowTitle(const TSharedString& title)
{
    SetConfig("windowtitle", title);
}

// This and the following setters keep the two default effects in step. GetDefault3dEffect makes
// the 3D effect when needed, so a setting made before the first 3D block isn't lost.
void SetDefaultEffectTexture(const TTexturePtr& texture)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetTexture(texture);
    GetDefault3dEffect()->SetTexture(texture);
}

void SetDefaultDepthTest(bool on)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetDepthTest(on);
    GetDefault3dEffect()->SetDepthTest(on);
}

void SetDefaultColourWrite(bool on)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetColorWrite(on);
    GetDefault3dEffect()->SetColorWrite(on);
}

// The mode also replaces the counter-clockwise culling that the 3D effect starts with.
void SetDefaultCullMode(int32_t mode)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetCullMode(mode);
    GetDefault3dEffect()->SetCullMode(mode);
}

// Only the rectangle's left, top and height are used; its width doesn't limit the text.
void DrawTextLayout(TTextLayout* layout, const TRect& rect, float scale, float alpha,
                    const TTexturePtr& target)
{
    if (layout)
        layout->Draw(float(rect.left), float(rect.top), rect.Height(), scale, alpha, target);
}

void DrawTextLayoutAt(TTextLayout* layout, const TVec2& position, int heightLimit, float scale, float alpha,
                      const TTexturePtr& target)
{
    if (layout)
        layout->Draw(position.x, position.y, heightLimit, scale, alpha, target);
}

// The caller gives up the layout and must not use the pointer afterwards. Null is allowed, as
// delete ignores it.
void DeleteTextLayout(TTextLayout* layout)
{
    delete layout;
}

void AttachToTopModal(TWindow* window)
{
    TWindowManager* manager = GetWindowManager();
    if (TModalWindow* top = manager ? manager->GetTopModal() : nullptr)
        top->AddCapture(window);
}

// The modal window isn't remembered from the attach but looked up again, so detach while the same
// one is still on top.
void DetachFromTopModal(TWindow* window)
{
    TWindowManager* manager = GetWindowManager();
    if (TModalWindow* top = manager ? manager->GetTopModal() : nullptr)
        top->ReleaseCapture(window);
}

bool SetWindowVisible(const TSharedString& name, bool visible)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return false;
    // The search starts at the top modal window and moves to its parent only when the name isn't
    // found, so a window in the front dialog wins over one of the same name further back. Without
    // a modal window the loop doesn't run and the answer is false.
    for (TWindow* level = manager->GetTopModal(); level; level = level->GetParent())
    {
        TWindow* window = level->FindChild(name);
        if (!window)
            continue;
        if (visible)
            window->AddFlags(kWinEnabled | kWinVisible);
        else
        {
            window->RemoveFlags(kWinEnabled | kWinVisible);
            // A hidden button would otherwise keep its hover look until the mouse next moves over it.
            if (WindowCast<TButton>(window))
                window->OnMouseLeave();
        }
        manager->Invalidate();
        return true;
    }
    return false;
}

// Needs the front renderer to exist already. The window manager, its script link and the Lua state
// may each be missing; then only the script binding is left out and the settings are still made.
void InitFacade()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    if (lua_State* L = script ? script->GetLuaState() : nullptr)
        BindLuaGlobal(L, "SetWindowVisible", &SetWindowVisible);
    GetFrontRenderer()->SetOption("fps", "0");
    SetConfig("autoslow", "1");
}

void ShutdownFacade()
{
    SetConfig("warnondeadsound", "");
    // Drops this module's reference now instead of at static destruction. An effect that someone
    // else still holds lives on until they let go.
    Default3dEffect().reset();
}
} // namespace TS50
