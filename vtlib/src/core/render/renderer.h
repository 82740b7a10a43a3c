// The renderer's front end: frames, targets, transforms, effects, fills and the clip and viewport stacks.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/render/effect.h"
#include "core/render/rendertypes.h"
#include "core/render/texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TS50
{
class TDrawCache;
class TMutex;
class TRendererImpl;
class T2dEffect;

// The front end's state: frame statistics, the bound textures, the clip and viewport stacks, the block
// flags, the draw cache and the effects.
struct TRendererState
{
    TRendererState();
    ~TRendererState();
    TRendererState(const TRendererState&) = delete;
    TRendererState& operator=(const TRendererState&) = delete;

    static TRendererState* Get();

    int32_t frameIndex = 0;
    float framesPerSecond = 0.0f;
    uint32_t frameTimes[15] = {};
    uint8_t overlay = 0;
    TSharedString overlayText; // the statistics as last drawn
    TTexturePtr requestedTexture;
    TTexturePtr deviceTexture;
    TTexturePtr captureTexture;
    std::vector<TRect> clipStack;
    std::vector<TRect> viewportStack;
    int32_t screenWidth = 0, screenHeight = 0;
    uint8_t in2d = 0, in3d = 0, drawing = 0, renderTarget = 0;
    TRenderStateBlock stateBlock;
    std::unique_ptr<TDrawCache> drawCache;
    TMutex* renderMutex = nullptr;
    TEffectPtr currentEffect;
    std::shared_ptr<T2dEffect> default2dEffect;
    // The scene's lights, handed to 3D effects after their own.
    std::vector<TLight> sceneLights;
};

// The device-independent renderer: the frame and block state machine, the clip and viewport stacks, the
// texture bound last, the draw cache and the statistics overlay. One exists per process.
class TRenderer
{
public:
    TRenderer();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    bool BeginDraw();
    void EndDraw();
    bool BeginRenderTarget(const TTexturePtr& texture);
    void EndRenderTarget();
    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();
    bool IsIn2d() const { return m_state->in2d != 0; }
    bool IsIn3d() const { return m_state->in3d != 0; }
    bool IsDrawing() const { return m_state->drawing || m_state->renderTarget; }
    bool IsDrawingToBackBuffer() const { return !m_state->renderTarget; }
    bool IsDrawingToScreen() const { return IsDrawingToBackBuffer(); }
    // Where the game area sits inside the back buffer (0, 0 without a letterbox or a platform).
    void GetLetterboxOffset(int* x, int* y) const;

    void SetWorldTransform(const TMat4& m);
    void SetViewTransform(const TMat4& m);
    void SetProjectionTransform(const TMat4& m);
    TMat4 GetWorldTransform() const;
    TMat4 GetViewTransform() const;
    TMat4 GetProjectionTransform() const;
    void ClearDepth(float value);
    // Clears the depth only over the target pixels a world-space box can cover under the current transforms
    // and viewport; the whole target when the box reaches behind the eye.
    void ClearDepthUnder(float value, const TVec3& min, const TVec3& max);

    void SetEffect(const TEffectPtr& effect);
    TEffectPtr GetCurrentEffect() const { return m_state->currentEffect; }
    std::shared_ptr<T2dEffect> GetDefault2dEffect() const { return m_state->default2dEffect; }
    TTexturePtr SelectTexture(TTexturePtr texture);

    void DrawVertices(int32_t type, const TVertexSet& vertices);
    void DrawIndexedVertices(int32_t type, const TVertexSet& vertices, const uint16_t* indices,
                             int32_t count);
    void FillRect(const TRect& rect, const TColor& color, const TTexturePtr& target = nullptr);

    void PushClipRect(const TRect& rect);
    void PopClipRect();
    TRect GetClipRect() const;
    void PushViewport(const TRect& rect);
    void PopViewport();
    void SetViewport(const TRect& rect);
    TRect GetViewport() const;

    void SetOption(const TSharedString& name, const TSharedString& value);
    TSharedString GetOption(const TSharedString& name) const;
    bool ToggleStatsOverlay();
    float GetFramesPerSecond() const { return m_state->framesPerSecond; }

    // A texture of the root window's size receives a copy of the next frame; empty clears the request.
    void SetCaptureTexture(const TTexturePtr& texture);
    TTexturePtr GetCaptureTexture() const { return m_state->captureTexture; }
    // The root window's size, against which capture textures are checked (the screen size until set).
    using TRootSizeFn = std::function<void(int32_t* width, int32_t* height)>;
    void SetRootSizeQuery(TRootSizeFn query) { m_rootSize = std::move(query); }
    // Draws the overlay text; the text layout that draws it lives above the renderer.
    using TOverlayDrawFn = std::function<void(const TSharedString& text)>;
    void SetOverlayDraw(TOverlayDrawFn draw) { m_overlayDraw = std::move(draw); }

    // The millisecond clock of the frame statistics (the engine timer unless replaced).
    using TClockFn = std::function<uint32_t()>;
    void SetClock(TClockFn clock) { m_clock = std::move(clock); }

    TRendererState* GetState() const { return m_state.get(); }
    TRendererImpl* GetImpl() const { return m_impl.get(); }
    TDrawCache* GetDrawCache() const;

private:
    void Flush();
    bool Refuse(const char* inThisBlock, const char* inOther, const char* outside, bool isTwoD);
    void DrawStatsOverlay(uint32_t now);

    std::unique_ptr<TRendererState> m_state;
    std::unique_ptr<TRendererImpl> m_impl;
    TRootSizeFn m_rootSize;
    TOverlayDrawFn m_overlayDraw;
    TClockFn m_clock;
};

// The process's renderer front end, created on first call. (The platform's GetRenderer answers its own
// renderer interface; this is the drawing front end.)
TRenderer* GetFrontRenderer();
void DestroyFrontRenderer();

// The process-wide byte counters the statistics overlay shows.
extern int32_t Mem, TexMem, MaxMem, MaxTexMem;

// A 2D block that is always ended, and never ended twice when it was refused.
class TRender2dScope
{
public:
    explicit TRender2dScope(TRenderer* renderer) : m_renderer(renderer), m_began(renderer->Begin2d()) {}
    ~TRender2dScope() { End(); }
    TRender2dScope(const TRender2dScope&) = delete;
    TRender2dScope& operator=(const TRender2dScope&) = delete;
    void End()
    {
        if (m_began)
        {
            m_renderer->End2d();
            m_began = false;
        }
    }
    bool Began() const { return m_began; }

private:
    TRenderer* m_renderer;
    bool m_began;
};
} // namespace TS50
