// The renderer's front end: frames, targets, transforms, effects, fills and the clip and viewport stacks.
#include "core/render/renderer.h"

#include "core/anim/animatedtexture.h"
#include "core/asset/rendermutex.h"
#include "core/base/application.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/mutex.h"
#include "core/render/drawcache.h"
#include "core/render/rendererimpl.h"

#include <algorithm>

namespace TS50
{
// Drives the back end through frames, 2D and 3D blocks and texture targets, with vertices gathered
// in a draw cache on the way. A caller opens BeginDraw or BeginRenderTarget, then Begin2d or
// Begin3d, draws, and closes them in reverse order. The render mutex is held from a successful
// outer begin to its end. TRendererState carries the block flags, stacks and current effect and
// textures, and state setters flush the cache before passing a change on. The counters here are
// bytes for the statistics overlay.
int32_t Mem = 0, TexMem = 0, MaxMem = 0, MaxTexMem = 0;

namespace
{
// A plain pointer that owns nothing: the TRendererState constructor sets it and the destructor
// clears it.
TRendererState* g_state = nullptr;
TRenderer* g_renderer = nullptr;

// Answers option queries from the live renderer, or from the configuration when there is none.
TSharedString QueryRendererOption(const TSharedString& key)
{
    if (g_renderer)
        return g_renderer->GetOption(key);
    return GetConfig(key, "");
}
} // namespace

TRendererState::TRendererState() : renderMutex(&GetRenderMutex())
{
    g_state = this;
}

TRendererState::~TRendererState()
{
    // If a newer state has registered itself since, destroying this one must leave that
    // registration alone.
    if (g_state == this)
        g_state = nullptr;
}

TRendererState* TRendererState::Get()
{
    return g_state;
}

TRenderer::TRenderer() : m_state(new TRendererState), m_impl(new TRendererImpl)
{
    m_impl->SetFrontEnd(this);
    // The cache is built on raw pointers to the state and the back end, so both must exist first
    // and outlive it.
    m_state->drawCache.reset(new TDrawCache(m_state.get(), m_impl.get()));
    m_state->default2dEffect = T2dEffect::Create();
    m_clock = []() { return uint32_t(GetTimer()); };
}

TRenderer::~TRenderer()
{
    // The cache goes first because it was given pointers to the two objects destroyed after it.
    if (m_state->drawCache)
        m_state->drawCache.reset();
    m_impl.reset();
    m_state.reset();
}

TRenderer* GetFrontRenderer()
{
    if (!g_renderer)
    {
        // The pointer is set before the query is installed, so a query always finds the renderer
        // it is meant for.
        g_renderer = new TRenderer;
        SetRendererOptionQuery(&QueryRendererOption);
    }
    return g_renderer;
}

void DestroyFrontRenderer()
{
    if (!g_renderer)
        return;
    // g_renderer stays non-null while the destructor runs, so the query is withdrawn first;
    // otherwise it could call into a half-destroyed renderer.
    SetRendererOptionQuery(nullptr);
    delete g_renderer;
    g_renderer = nullptr;
}

TDrawCache* TRenderer::GetDrawCache() const
{
    return m_state->drawCache.get();
}

void TRenderer::Flush()
{
    if (m_state->drawCache)
        m_state->drawCache->Flush();
}

// ---- Frames ---------------------------------------------------------------------------------------

bool TRenderer::BeginDraw()
{
    // The mutex stays locked after a successful return and EndDraw releases it. On failure it is
    // released here, and the drawing flag stays 0 so that EndDraw does not unlock it again.
    m_state->renderMutex->Lock();
    m_state->drawing = m_impl->BeginDraw() ? 1 : 0;
    if (!m_state->drawing)
        m_state->renderMutex->Unlock();
    return m_state->drawing != 0;
}

void TRenderer::EndDraw()
{
    // Vertices still queued belong to this frame and must reach the back end before it closes the
    // frame.
    Flush();
    const uint32_t now = m_clock ? m_clock() : 0;
    TRendererState& s = *m_state;
    s.frameTimes[s.frameIndex] = now;
    s.frameIndex = (s.frameIndex + 1) % 15;
    if (s.frameIndex == 0)
    {
        // frameTimes[0] was stored 14 frames ago: 14 intervals lie between it and now.
        const uint32_t elapsed = now - s.frameTimes[0];
        // The rate is refreshed once in 15 frames: 224 ms over 14 intervals gives 14000 / 224 =
        // 62.5. The unsigned subtraction stays right when the clock wraps, and a zero interval
        // keeps the old figure.
        if (elapsed != 0)
            s.framesPerSecond = 14000.0f / float(elapsed);
    }
    // The overlay is drawn while the drawing flag is still set, since Begin2d refuses to start
    // outside a frame.
    if (s.overlay)
        DrawStatsOverlay(now);
    m_impl->EndDraw();
    // A frame that never began holds no lock to give back.
    const bool held = s.drawing != 0;
    s.drawing = 0;
    if (held)
        s.renderMutex->Unlock();
    // Runs after the mutex has been given back, so this call is not covered by the frame's lock.
    m_impl->AfterFrame();
}

void TRenderer::DrawStatsOverlay(uint32_t)
{
    const int32_t sprites = GetConfig("current_sprite_count", "").ToInt(0);
    // The back end counts texture memory on whichever thread makes or frees a texture; the overlay's
    // counters take its figures here, on the drawing thread.
    TexMem = m_impl->GetTextureMemory();
    MaxTexMem = std::max(MaxTexMem, m_impl->GetPeakTextureMemory());
    m_state->overlayText = FormatString("Tessera Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: "
                                        "%d<br>Mem: %dkB<tab pos='150'>TexMem: %dkB<br>MaxMem: %dkB<tab "
                                        "pos='150'>MaxTexMem: %dkB<br>",
                                        5, 0, 2, 3, m_state->framesPerSecond, sprites, Mem / 1024,
                                        TexMem / 1024, MaxMem / 1024, MaxTexMem / 1024);
    // Begin2d fails if a block is still open. The overlay then draws inside that block, and End2d
    // is skipped so the block is not closed on its owner's behalf.
    const bool began = Begin2d();
    FillRect(TRect(0, 0, 300, 64), TColor(0, 0, 0, 0), nullptr);
    if (m_overlayDraw)
        m_overlayDraw(m_state->overlayText);
    if (began)
        End2d();
}

// Opens a texture as the target in place of a frame. It cannot nest: inside BeginDraw or another
// target it returns false without touching the lock. On success the mutex is held until
// EndRenderTarget.
bool TRenderer::BeginRenderTarget(const TTexturePtr& texture)
{
    Flush();
    if (m_state->drawing || m_state->renderTarget)
        return false;
    m_state->renderMutex->Lock();
    // The flag already reads 1 while the back end switches targets; the next line replaces it with
    // the real outcome.
    m_state->renderTarget = 1;
    m_state->renderTarget = m_impl->BeginRenderTarget(texture) ? 1 : 0;
    // A target counts as drawing too, which makes a nested BeginRenderTarget fail.
    m_state->drawing = m_state->renderTarget;
    if (!m_state->renderTarget)
    {
        m_state->renderMutex->Unlock();
        return false;
    }
    ClearDepth(1.0f);
    return true;
}

void TRenderer::EndRenderTarget()
{
    Flush();
    // Remembered before the flags are cleared, so the mutex is released only if a target was
    // really open.
    const bool held = m_state->renderTarget != 0;
    if (held)
        m_impl->EndRenderTarget();
    m_state->renderTarget = 0;
    m_state->drawing = 0;
    if (held)
        m_state->renderMutex->Unlock();
}

// ---- Blocks ---------------------------------------------------------------------------------------

bool TRenderer::Refuse(const char* in2dMessage, const char* in3dMessage, const char* outside, bool)
{
    // Returns true when a block may not start, logging one message: an open 2D block is reported
    // first, then an open 3D block, then the lack of a frame or target.
    if (m_state->in2d)
    {
        LogMessage(in2dMessage);
        return true;
    }
    if (m_state->in3d)
    {
        LogMessage(in3dMessage);
        return true;
    }
    if (!IsDrawing())
    {
        LogMessage(outside);
        return true;
    }
    return false;
}

bool TRenderer::Begin2d()
{
    if (Refuse("Begin2d called when already in Begin2d state", "Begin2d called when already in Begin3d state",
               "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!", true))
        return false;
    const std::shared_ptr<T2dEffect>& effect = m_state->default2dEffect;
    // Must come before in2d is set, because SetEffect ignores calls inside a 2D block. The setters
    // below undo whatever the previous 2D block left on this shared effect.
    SetEffect(effect);
    effect->SetColorWrite(true);
    effect->SetAlphaWrite(true);
    effect->SetAddressU(0);
    effect->SetAddressV(0);
    effect->SetBlendMode(0);
    effect->SetFilter(1);
    effect->SetDepthTest(false);
    effect->SetDepthWrite(false);
    effect->SetCullMode(1);
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
    // If the back end declines, the flag stays 0 and the caller must not call End2d.
    m_state->in2d = m_impl->Begin2d() ? 1 : 0;
    return m_state->in2d != 0;
}

bool TRenderer::Begin3d()
{
    if (Refuse("Begin3d called when already in Begin2d state", "Begin3d called when already in Begin3d state",
               "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!", false))
        return false;
    // Unlike Begin2d, this resets the projection as well and keeps the current effect.
    SetViewTransform(TMat4());
    SetWorldTransform(TMat4());
    SetProjectionTransform(TMat4());
    m_state->in3d = m_impl->Begin3d() ? 1 : 0;
    return m_state->in3d != 0;
}

void TRenderer::End2d()
{
    if (!m_state->in2d)
    {
        LogMessage("End2d called when not in Begin2d state");
        return;
    }
    // Only logged: the block is still closed below, so in2d cannot stay set and block later Begin
    // calls.
    if (!IsDrawing())
        LogMessage("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    // The queue is emptied while the back end is still in its 2D state and the block's transforms
    // still apply.
    Flush();
    m_impl->End2d();
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
    m_state->in2d = 0;
}

void TRenderer::End3d()
{
    if (!m_state->in3d)
    {
        LogMessage("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing())
        LogMessage("Calling End3d after EndDraw or EndRenderTarget!");
    // Same order as in End2d: queued vertices first, then the back end, then the transforms. The
    // projection is left as the block set it.
    Flush();
    m_impl->End3d();
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
    m_state->in3d = 0;
}

// ---- Transforms -----------------------------------------------------------------------------------

void TRenderer::SetWorldTransform(const TMat4& m)
{
    // Queued vertices were submitted under the old matrix, so they are drawn before it changes.
    // The view and projection setters follow the same rule.
    Flush();
    m_impl->SetWorldTransform(m);
}

void TRenderer::SetViewTransform(const TMat4& m)
{
    Flush();
    m_impl->SetViewTransform(m);
}

void TRenderer::SetProjectionTransform(const TMat4& m)
{
    Flush();
    m_impl->SetProjectionTransform(m);
}

TMat4 TRenderer::GetWorldTransform() const
{
    return m_impl->GetWorldTransform();
}

TMat4 TRenderer::GetViewTransform() const
{
    return m_impl->GetViewTransform();
}

TMat4 TRenderer::GetProjectionTransform() const
{
    return m_impl->GetProjectionTransform();
}

void TRenderer::ClearDepth(float value)
{
    // Queued vertices must be drawn against the old depth values before these are wiped.
    Flush();
    m_impl->ClearDepth(value);
}

void TRenderer::ClearDepthUnder(float value, const TVec3& min, const TVec3& max)
{
    Flush();
    m_impl->ClearDepthUnder(value, min, max);
}

// ---- Effects and textures -------------------------------------------------------------------------

void TRenderer::SetEffect(const TEffectPtr& effect)
{
    // 2D drawing always uses the default 2D effect; callers configure it instead.
    if (m_state->in2d)
        return;
    // Compares pointers, so setting the same effect again keeps the batch going. Changed settings
    // inside one effect are caught by TakeChanged when drawing.
    if (effect != m_state->currentEffect)
    {
        Flush();
        m_state->currentEffect = effect;
    }
}

// Settles which texture a pass really uses and flushes when the device texture has to change. It
// waits for a texture that is not loaded, and replaces one that reports itself slow with null.
TTexturePtr TRenderer::SelectTexture(TTexturePtr texture)
{
    if (texture)
    {
        if (texture->GetLoadState() == TAsset::kNotLoaded)
            texture->WaitUntilLoaded();
        if (texture->IsSlow())
            texture.reset();
    }
    if (texture == m_state->requestedTexture)
        return texture;
    // An animation never equals the stored request, which holds its resolved frame, so its current
    // frame is looked up again on each call.
    std::shared_ptr<TProxyTexture> proxy = AsProxyTexture(texture);
    if (texture && !proxy)
        if (std::shared_ptr<TAnimatedTexture> animated = AsAnimatedTexture(texture))
        {
            // A frame animation binds only frames that are atlas entries.
            proxy = AsProxyTexture(animated->GetCurrentFrameTexture());
            texture = proxy;
        }
    if (proxy)
    {
        // Entries of one page share a device texture, so switching between them does not break the
        // batch.
        if (proxy->GetBaseTexture() != m_state->deviceTexture)
        {
            Flush();
            m_state->deviceTexture = proxy->GetBaseTexture();
        }
    }
    else
    {
        Flush();
        m_state->deviceTexture = texture;
    }
    // Stores the resolved texture, the entry itself and not its page, for the early return above.
    m_state->requestedTexture = texture;
    return texture;
}

// ---- Drawing --------------------------------------------------------------------------------------

void TRenderer::DrawVertices(int32_t type, const TVertexSet& vertices)
{
    if (!m_state->in3d && !m_state->in2d)
    {
        LogMessage("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    // Vertices queued under the effect's earlier settings are drawn before the new ones are
    // applied.
    if (m_state->currentEffect && m_state->currentEffect->TakeChanged())
        Flush();
    // Runs one pass for each effect in the chain; with no current effect nothing is drawn.
    for (TEffectPtr effect = m_state->currentEffect; effect;)
    {
        m_impl->SetTexture(SelectTexture(effect->GetPassTexture()));
        // When Apply returns true the vertices go through the cache; otherwise the effect draws
        // the pass itself, with null indices for a plain list.
        if (effect->Apply(m_impl.get(), m_state.get()))
            m_state->drawCache->Draw(type, vertices);
        else
            effect->DrawPass(m_state.get(), type, vertices, nullptr, 0);
        effect = effect->GetNext();
        // Separates the passes so that they land in order. The last one stays queued and can be
        // joined by the next call.
        if (effect)
            Flush();
    }
}

// Works as DrawVertices does, pass by pass, with the index list handed to the cache or the effect.
void TRenderer::DrawIndexedVertices(int32_t type, const TVertexSet& vertices, const uint16_t* indices,
                                    int32_t count)
{
    if (!m_state->in3d && !m_state->in2d)
    {
        LogMessage("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    if (m_state->currentEffect && m_state->currentEffect->TakeChanged())
        Flush();
    for (TEffectPtr effect = m_state->currentEffect; effect;)
    {
        m_impl->SetTexture(SelectTexture(effect->GetPassTexture()));
        if (effect->Apply(m_impl.get(), m_state.get()))
            m_state->drawCache->DrawIndexed(type, vertices, indices, count);
        else
            effect->DrawPass(m_state.get(), type, vertices, indices, count);
        effect = effect->GetNext();
        if (effect)
            Flush();
    }
}

// Without a target it fills the screen, taking the rectangle as relative to the viewport. A render
// target is opened and filled by calling this method again with no target. Other textures go
// straight to the back end with the rectangle unchanged.
void TRenderer::FillRect(const TRect& rect, const TColor& color, const TTexturePtr& target)
{
    Flush();
    if (!target)
    {
        const TRect viewport = GetViewport();
        TRect r = rect;
        r.Offset(viewport.left, viewport.top);
        // With a viewport from (100, 50) to (500, 350), the rectangle (-10, 0, 50, 20) moves to
        // (90, 50, 150, 70) and is cut to (100, 50, 150, 70).
        r.Intersect(r, viewport);
        if (r.left > m_state->screenWidth || r.top > m_state->screenHeight || r.right < 0 || r.bottom < 0)
            return;
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, m_state->screenWidth);
        r.bottom = std::min(r.bottom, m_state->screenHeight);
        m_impl->FillRect(r, color, nullptr);
        return;
    }
    if (target->IsRenderTarget())
    {
        const int32_t w = target->GetWidth(), h = target->GetHeight();
        // The nested fill offsets and cuts by the current viewport, so that must cover the texture
        // from its origin first. Both stacks are restored below even if the target cannot be
        // opened.
        PushViewport(TRect(0, 0, w, h));
        PushClipRect(TRect(0, 0, w, h));
        // Fails inside a running frame, as targets do not nest there; the fill is then dropped
        // with a log line.
        if (BeginRenderTarget(target))
        {
            FillRect(rect, color, nullptr);
            EndRenderTarget();
        }
        else
            LogMessage(
                "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
        PopClipRect();
        PopViewport();
        return;
    }
    m_impl->FillRect(rect, color, target);
}

// ---- Clip and viewport stacks ---------------------------------------------------------------------

void TRenderer::PushClipRect(const TRect& rect)
{
    Flush();
    // The new rectangle replaces the outer one and is not intersected with it, so a caller wanting
    // nested clipping must combine them beforehand.
    m_state->clipStack.push_back(rect);
    m_impl->SetClipRect(rect);
}

void TRenderer::PopClipRect()
{
    // The bottom entry, pushed when the screen was set up, stays.
    if (m_state->clipStack.size() <= 1)
        return;
    Flush();
    m_state->clipStack.pop_back();
    m_impl->SetClipRect(m_state->clipStack.back());
}

TRect TRenderer::GetClipRect() const
{
    // Before the first push the answer is a default rectangle.
    return m_state->clipStack.empty() ? TRect() : m_state->clipStack.back();
}

void TRenderer::SetViewport(const TRect& rect)
{
    // Replaces the top of the stack instead of adding to it, and creates the first entry if there
    // is none. The back end is told even when the rectangle is unchanged.
    std::vector<TRect>& stack = m_state->viewportStack;
    if (stack.empty())
    {
        stack.push_back(rect);
        Flush();
    }
    else if (stack.back() != rect)
    {
        Flush();
        stack.back() = rect;
    }
    m_impl->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect)
{
    // Pushes a copy of the viewport in force, which SetViewport then overwrites: from [A], pushing
    // B gives [A, A] and then [A, B]. An empty stack ends as [B], with no A to return to, so a
    // viewport should be set before the first push.
    m_state->viewportStack.push_back(GetViewport());
    SetViewport(rect);
}

void TRenderer::PopViewport()
{
    std::vector<TRect>& stack = m_state->viewportStack;
    if (!stack.empty())
        stack.pop_back();
    // The stack is never left empty: if its last entry was popped, the viewport in force takes its
    // place.
    if (stack.empty())
        stack.push_back(GetViewport());
    SetViewport(stack.back());
}

void TRenderer::GetLetterboxOffset(int* x, int* y) const
{
    m_impl->GetLetterboxOffset(x, y);
}

TRect TRenderer::GetViewport() const
{
    return m_impl->GetViewport();
}

// ---- Options and statistics -----------------------------------------------------------------------

void TRenderer::SetOption(const TSharedString& name, const TSharedString& value)
{
    if (name == "initcache")
    {
        // Handled here alone and not forwarded to the back end.
        m_state->drawCache->Allocate();
        return;
    }
    // The size is copied for FillRect's clamping and the capture size check, and the option still
    // goes on to the back end.
    if (name == "width")
        m_state->screenWidth = value.ToInt(0);
    else if (name == "height")
        m_state->screenHeight = value.ToInt(0);
    m_impl->SetOption(name, value);
}

TSharedString TRenderer::GetOption(const TSharedString& name) const
{
    return m_impl->GetOption(name);
}

bool TRenderer::ToggleStatsOverlay()
{
    // Flips the flag and returns the new setting; EndDraw reads it at the end of the frame.
    m_state->overlay = m_state->overlay ? 0 : 1;
    return m_state->overlay != 0;
}

// Null ends the capture. A texture of the wrong size or kind is ignored without a message, and an
// earlier capture texture stays in place.
void TRenderer::SetCaptureTexture(const TTexturePtr& texture)
{
    if (!texture)
    {
        m_state->captureTexture.reset();
        return;
    }
    int32_t w = m_state->screenWidth, h = m_state->screenHeight;
    // The callback, when set, may replace the screen size with another that the texture must match
    // exactly.
    if (m_rootSize)
        m_rootSize(&w, &h);
    if (texture->GetWidth() != w || texture->GetHeight() != h)
        return;
    // Only a texture with storage of its own can receive the frame.
    if (AsProxyTexture(texture) || AsAnimatedTexture(texture))
        return;
    m_state->captureTexture = texture;
}
} // namespace TS50
