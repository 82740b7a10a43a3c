// The renderer's device back end: declared here for the renderer, implemented by the platform.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/render/gfxdevice.h"
#include "core/render/rendertypes.h"
#include "core/render/texture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace TS50
{
class TRenderer;

// What the back end asks of the platform at every call: it never keeps the device itself, so a reset or a
// new device never leaves it with a stale pointer. Every member may be empty.
struct TRendererImplHost
{
    std::function<IGfxDevice*()> device;        // the current device, or null
    std::function<bool()> hasGraphicsSystem;    // false: "gfxnull"
    std::function<void(int*, int*)> letterbox;  // the game area's offset inside the back buffer
    std::function<void(int*, int*)> clientSize; // the window's client size
    std::function<void(int*, int*)> cursor;     // the cursor in client coordinates
    std::function<void()> outOfVideoMemory;     // called before the out-of-memory error line
    std::function<int()> multisample;           // the screen mode's multisample kind
};

// The device back end of the renderer: the only part of it that talks to the graphics device. Setters
// record into the requested state; ApplyState sends, at a draw, only what differs from the applied state,
// through caches that also drop repeated values.
class TRendererImpl
{
public:
    TRendererImpl();
    ~TRendererImpl();
    TRendererImpl(const TRendererImpl&) = delete;
    TRendererImpl& operator=(const TRendererImpl&) = delete;

    static TRendererImpl* Get();

    void SetHost(TRendererImplHost host) { m_host = std::move(host); }
    void SetFrontEnd(TRenderer* front) { m_front = front; }
    TRenderer* GetFrontEnd() const { return m_front; }
    IGfxDevice* GetDevice() const { return m_host.device ? m_host.device() : nullptr; }
    // The game area's offset inside the back buffer, whatever is being drawn to.
    void GetLetterboxOffset(int* x, int* y) const
    {
        *x = 0;
        *y = 0;
        if (m_host.letterbox)
            m_host.letterbox(x, y);
    }

    // Device life cycle: 2 created, 1 reset begins, 0 reset done, 4 lost, 3 destroyed.
    void OnDeviceChange(int32_t phase);
    int32_t GetDevicePhase() const { return m_phase; }
    bool IsDeviceOk() const { return !m_lost; }
    // Developer mode only: makes the device report itself lost at the next scene. False otherwise.
    bool SimulateDeviceLoss();

    // Frames and targets.
    bool BeginScene();
    void EndScene();
    bool BeginDraw() { return BeginScene(); }
    void EndDraw() { EndScene(); }
    void AfterFrame() {}
    void OnEndFrame(const TSharedString&) {}
    bool BeginRenderTarget(const TTexturePtr& texture);
    void EndRenderTarget();

    // Viewport, clipping, depth and transforms.
    void SetTargetSize(int32_t width, int32_t height);
    void SetScreenSize(int32_t width, int32_t height) { SetTargetSize(width, height); }
    GfxResult SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    TRect GetViewport() const { return m_viewport; }
    TRect GetTargetRect() const { return m_target; }
    void SetClipRect(const TRect& rect);
    TRect GetClipRect() const { return m_clip; }
    void ClearDepth(float z);
    void ClearDepthUnder(float z, const TVec3& min, const TVec3& max);
    TMat4 GetWorldTransform() const { return GetTransform(GFXTS_WORLD); }
    TMat4 GetViewTransform() const { return GetTransform(GFXTS_VIEW); }
    TMat4 GetProjectionTransform() const { return GetTransform(GFXTS_PROJECTION); }
    void SetWorldTransform(const TMat4& m) { SetTransform(GFXTS_WORLD, m); }
    void SetViewTransform(const TMat4& m) { SetTransform(GFXTS_VIEW, m); }
    void SetProjectionTransform(const TMat4& m) { SetTransform(GFXTS_PROJECTION, m); }
    bool Begin2dState();
    bool Begin3dState();
    bool Begin2d() { return Begin2dState(); }
    bool Begin3d() { return Begin3dState(); }
    void End2d() { ClearDefaultEffectTexture(); }
    void End3d() { OnEnd3d(); }
    void OnEnd3d() {}

    // View scaling of the platform: viewports and fills are multiplied by the current scale while on.
    void SetViewScaling(bool on, float baseScale);
    bool IsViewScaling() const { return m_viewScaling; }
    float GetViewScale() const { return m_viewScale; }

    // Cursor, mouse and fills.
    void SetCursor(const TTexturePtr& texture, int32_t hotX, int32_t hotY);
    TPoint GetMousePosition() const;
    TPoint SetMousePosition(int32_t x, int32_t y);
    void FillRect(const TRect& rect, const TColor& color, const TTexturePtr& target);

    // Capabilities, counters and options.
    bool RequiresSquareTextures() const;
    bool RequiresPow2Textures() const;
    uint32_t GetMaxPrimitiveCount() const;
    // Texture bytes in use, kept between 0 and INT32_MAX; answers the new total. Textures are made on the
    // loader thread and freed on the main thread, so any thread may count, with or without the render mutex.
    int32_t AddTextureMemory(int32_t delta);
    int32_t GetTextureMemory() const { return m_textureMemory.load(std::memory_order_relaxed); }
    int32_t GetPeakTextureMemory() const { return m_peakTextureMemory.load(std::memory_order_relaxed); }
    void SetOption(const TSharedString& key, const TSharedString& value);
    TSharedString GetOption(const TSharedString& key) const;

    // Render-state setters: they only record.
    void SetShadeMode(int32_t mode) { m_requested.shadeMode = mode; }
    void SetBlendMode(int32_t mode) { m_requested.blendMode = mode; }
    void SetFilter(int32_t filter) { m_requested.filter = filter; }
    void SetCullMode(int32_t mode) { m_requested.cullMode = mode; }
    void SetTextureAddress(int32_t u, int32_t v, int32_t stage);
    void SetDepthWrite(bool on) { m_requested.depthWrite = on ? 1 : 0; }
    void SetDepthTest(bool on) { m_requested.depthTest = on ? 1 : 0; }
    void SetColorWrite(bool on) { m_requested.colorWrite = on ? 1 : 0; }
    void SetAlphaWrite(bool on) { m_requested.alphaWrite = on ? 1 : 0; }
    void SetTexture(const TTexturePtr& texture) { m_requested.texture = texture; }
    const TTexturePtr& GetTexture() const { return m_requested.texture; }
    void SetToonRampTexture(const TTexturePtr& texture) { m_requested.rampTexture = texture; }
    void SetMaterial(const TMaterial& material) { m_requested.material = material; }
    void SetLight(uint32_t index, const TLight& light);
    void SetAmbient(const TColor&) {}
    void ClearDefaultEffectTexture();
    const TRenderState& GetRequestedState() const { return m_requested; }
    const TRenderState& GetAppliedState() const { return m_applied; }

    // Draws.
    void DrawVertices(int32_t type, const TVertexSet& vertices);
    void DrawIndexedVertices(int32_t type, const TVertexSet& vertices, const uint16_t* indices,
                             int32_t count);
    void ApplyState();

    // Device setters that drop values equal to the last one sent.
    void SetRenderStateCached(uint32_t state, uint32_t value);
    void SetTextureStageStateCached(uint32_t stage, uint32_t state, uint32_t value);
    void SetSamplerStateCached(uint32_t sampler, uint32_t state, uint32_t value);
    void InvalidateStateCaches();

    // The error line of a failed device call.
    void LogDxError(GfxResult code, int line);

private:
    TMat4 GetTransform(uint32_t state) const;
    void SetTransform(uint32_t state, const TMat4& m);
    void ApplyBlendMode(int32_t mode);
    void SetupTextureStages();
    uint32_t PrepareDraw(IGfxDevice* device, int32_t kind, int32_t type, int32_t count);
    void SetVertexFormat(IGfxDevice* device, int32_t kind);
    void SetupToonPath(IGfxDevice* device);
    void AfterDraw(IGfxDevice* device);
    void BuildNormalizationCube(IGfxDevice* device);
    void Offset(int* ox, int* oy) const;
    bool IsDrawingToScreen() const;

    static constexpr uint32_t kStageCacheSize = GFX_MAX_TEXTURE_STAGES * GFX_TEXTURESTAGESTATE_COUNT;

    TRendererImplHost m_host;
    TRenderer* m_front = nullptr;
    bool m_lost = false;
    bool m_stage0Stale = true; // stage 0 may hold another texture than the applied record says
    TRenderState m_requested;
    TRenderState m_applied;
    TRect m_target;
    TRect m_savedTarget;
    TRect m_viewport;
    TRect m_clip;
    int32_t m_phase = 0;
    std::atomic<int32_t> m_textureMemory{0};
    std::atomic<int32_t> m_peakTextureMemory{0};
    std::shared_ptr<IGfxSurface> m_savedColor;
    std::shared_ptr<IGfxCubeTexture> m_normalizationCube;
    std::shared_ptr<IGfxSurface> m_savedDepth;
    bool m_viewScaling = false;
    float m_viewScale = 1.0f;
    float m_baseViewScale = 1.0f;

    uint32_t m_renderStateCache[GFX_RENDERSTATE_COUNT];
    uint32_t m_stageStateCache[kStageCacheSize];
    uint32_t m_samplerStateCache[kStageCacheSize];
};
} // namespace TS50
