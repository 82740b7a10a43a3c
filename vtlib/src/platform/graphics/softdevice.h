// The software graphics device.
#pragma once
// The software graphics device: keeps the fixed-function state, owns the back buffer and the
// automatic depth buffer, turns user-pointer draws into screen-space primitives (softpipeline.cpp)
// and hands them to the rasteriser.

#include "core/render/gfxdevice.h"
#include "platform/graphics/softbands.h"
#include "platform/graphics/softnearfirst.h"
#include "platform/graphics/softraster.h"
#include "platform/graphics/softsurface.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50
{

class SoftShader : public IGfxShader
{
public:
    explicit SoftShader(GfxShaderProgram program) : m_program(program) {}
    GfxShaderProgram GetProgram() const override { return m_program; }

private:
    GfxShaderProgram m_program;
};

class SoftVertexDeclaration : public IGfxVertexDeclaration
{
public:
    int positionOffset = -1, normalOffset = -1, texOffset = -1;
};

class SoftDevice : public IGfxDevice
{
public:
    SoftDevice(const GfxSystemOptions& options, std::shared_ptr<IGfxPresenter> presenter);
    ~SoftDevice() override;
    bool Init(const GfxPresentParameters& params);

    GfxResult TestCooperativeLevel() override;
    GfxResult Reset(const GfxPresentParameters& params) override;
    void SimulateDeviceLoss() override { m_lost = true; }
    GfxResult GetDeviceCaps(GfxCaps* caps) override;
    GfxResult Present() override;

    GfxResult BeginScene() override;
    GfxResult SetDialogBoxMode(bool on) override;
    GfxResult EndScene() override;
    GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override;

    GfxResult SetViewport(const GfxViewport& vp) override;
    GfxResult GetViewport(GfxViewport* vp) override;
    GfxResult SetScissorRect(const GfxRect& rect) override;
    GfxResult GetScissorRect(GfxRect* rect) override;
    GfxResult SetTransform(uint32_t state, const GfxMatrix& m) override;
    GfxResult GetTransform(uint32_t state, GfxMatrix* m) override;

    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    GfxResult GetRenderState(uint32_t state, uint32_t* value) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override;
    GfxResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    GfxResult GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override;
    GfxResult SetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture> texture) override;
    GfxResult GetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture>* texture) override;

    GfxResult SetMaterial(const GfxMaterial& material) override;
    GfxResult GetMaterial(GfxMaterial* material) override;
    GfxResult SetLight(uint32_t index, const GfxLight& light) override;
    GfxResult GetLight(uint32_t index, GfxLight* light) override;
    GfxResult LightEnable(uint32_t index, bool enable) override;
    GfxResult GetLightEnable(uint32_t index, bool* enable) override;

    GfxResult SetFVF(uint32_t fvf) override;
    GfxResult GetFVF(uint32_t* fvf) override;
    GfxResult CreateVertexShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader) override;
    GfxResult CreatePixelShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader) override;
    GfxResult SetVertexShader(std::shared_ptr<IGfxShader> shader) override;
    GfxResult SetPixelShader(std::shared_ptr<IGfxShader> shader) override;
    GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count4) override;
    GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count4) override;
    GfxResult CreateVertexDeclaration(const GfxVertexElement* elements,
                                      std::shared_ptr<IGfxVertexDeclaration>* decl) override;
    GfxResult SetVertexDeclaration(std::shared_ptr<IGfxVertexDeclaration> decl) override;

    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride) override;
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t numVertices,
                                     uint32_t primitiveCount, const void* indices, GfxFormat indexFormat,
                                     const void* vertices, uint32_t stride) override;
    GfxResult DrawLevelSpans(uint32_t count, const void* vertices, uint32_t stride) override;
    // How many calls of DrawLevelSpans, of every device, filled their spans at once (for tests).
    static uint64_t FilledSpanCalls();

    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                            GfxFormat format, GfxPool pool, std::shared_ptr<IGfxTexture>* texture) override;
    GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, GfxFormat format,
                                GfxPool pool, std::shared_ptr<IGfxCubeTexture>* texture) override;
    GfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                          std::shared_ptr<IGfxSurface>* surface) override;
    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                        uint32_t multiSample, uint32_t quality, bool discard,
                                        std::shared_ptr<IGfxSurface>* surface) override;

    GfxResult GetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface>* surface) override;
    GfxResult SetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface> surface) override;
    GfxResult GetDepthStencilSurface(std::shared_ptr<IGfxSurface>* surface) override;
    GfxResult SetDepthStencilSurface(std::shared_ptr<IGfxSurface> surface) override;
    GfxResult GetBackBuffer(uint32_t swapChain, uint32_t index,
                            std::shared_ptr<IGfxSurface>* surface) override;
    GfxResult GetRenderTargetData(const std::shared_ptr<IGfxSurface>& renderTarget,
                                  const std::shared_ptr<IGfxSurface>& destination) override;

    GfxResult SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                  const std::shared_ptr<IGfxSurface>& image) override;
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override;
    bool ShowCursor(bool show) override;

    // Frames nobody looks at (a scripted run between the frames it checks): while off, draws and clears
    // aimed at the back buffer are checked and answered as usual but nothing is rasterised, and Present
    // hands on nothing, so the presenter keeps the last frame drawn. Render-target textures are still
    // drawn: the game reads those back.
    void SetBackBufferDrawing(bool on) { m_backBufferDrawing = on; }
    bool IsBackBufferDrawing() const { return m_backBufferDrawing; }

private:
    struct LightSlot
    {
        GfxLight light;
        bool enabled = false;
    };
    // A vertex after the vertex stage: clip-space position (or screen position for pre-transformed
    // vertices) and the attributes the rasteriser interpolates.
    struct ClipVertex
    {
        float p[4];
        float attr[RA_COUNT];
    };

    void SetDefaultStates();
    bool CreateSwapChain(const GfxPresentParameters& params);
    GfxResult Draw(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                   uint32_t vertexCount, const uint16_t* indices, uint32_t minIndex);
    bool BuildRasterState(RasterState* rs);
    bool ProcessVertices(const uint8_t* data, uint32_t stride, uint32_t count, bool* screenSpace);
    void EmitTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                      const ClipVertex& provoking);
    void EmitLine(const ClipVertex& a, const ClipVertex& b);
    void EmitPoint(const ClipVertex& a);
    void RasterLine(const RasterVertex& a, const RasterVertex& b);
    void RasterPoint(const RasterVertex& a);
    // Draws what the bands, or the run of draws kept to go last to first, have recorded.
    void FlushBands();
    // Gives the bands the current raster state (again, after a flush).
    void PushBandsState();
    // What recorded draws under the current state read and write, kept alive until they are drawn.
    std::vector<std::shared_ptr<const void>> KeepAlive() const;
    // Records a draw into the run drawn last to first when the state and every triangle allow it (see
    // TSoftNearFirstRun); false leaves the draw to the usual path, *prepared telling whether the corners
    // have been prepared for it.
    bool RecordNearFirst(uint32_t type, uint32_t primitiveCount, const uint16_t* indices, uint32_t minIndex,
                         uint32_t vertexCount, bool* prepared);
    // A quad filled as one rectangle when it is one; false leaves it to its triangles. With
    // alongBD the triangles are (a, b, d), (b, c, d), and the rectangle is taken only where it gives their
    // very bytes.
    bool EmitRect(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d,
                  bool alongBD = false);
    bool OutsideViewport(const ClipVertex* const* v, int n) const;
    // The sides of the viewport a vertex lies beyond, one bit each.
    uint32_t OutCode(const ClipVertex& v) const;
    // Tests and projects the draw's vertices [first, count) once for all the triangles sharing them.
    void PrepareCorners(uint32_t first, uint32_t count);
    // EmitTriangle and EmitRect of prepared corners, by index.
    void EmitSharedTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t provoking);
    bool EmitSharedRect(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool alongBD = false);
    // Whether the corners, once projected, wind the way the cull mode drops.
    bool Culled(const RasterVertex* rv, int n) const;
    bool Culled(float x0, float y0, float x1, float y1, float x2, float y2) const;
    // Finite, and inside every clipping plane (nothing to clip).
    bool InsideClipPlanes(const ClipVertex& v) const;
    int ClipPolygon(ClipVertex* poly, int n, ClipVertex* scratch);
    void Project(const ClipVertex& in, RasterVertex* out) const;
    float PlaneDistance(int plane, const ClipVertex& v) const;

    GfxSystemOptions m_options;
    std::shared_ptr<IGfxPresenter> m_presenter;
    std::shared_ptr<SoftDeviceShared> m_shared;
    GfxPresentParameters m_params;
    bool m_lost = false;
    bool m_inScene = false;
    bool m_backBufferDrawing = true;

    std::shared_ptr<SoftSurface> m_backBuffer, m_autoDepth;
    std::shared_ptr<SoftSurface> m_renderTarget, m_depthStencil;
    GfxViewport m_viewport;
    GfxRect m_scissor;
    GfxMatrix m_world, m_view, m_projection;
    GfxMatrix m_wvp;            // world x view x projection, rebuilt when a transform changes
    float m_normalMatrix[3][3]; // inverse transpose of the world's upper 3x3
    bool m_transformDirty = true;

    uint32_t m_rs[GFX_RENDERSTATE_COUNT];
    uint32_t m_tss[GFX_MAX_TEXTURE_STAGES][GFX_TEXTURESTAGESTATE_COUNT];
    uint32_t m_samp[GFX_MAX_SAMPLERS][GFX_SAMPLERSTATE_COUNT];
    std::shared_ptr<IGfxBaseTexture> m_textures[GFX_MAX_TEXTURE_STAGES];
    GfxMaterial m_material;
    std::map<uint32_t, LightSlot> m_lights;
    uint32_t m_fvf = 0;
    std::shared_ptr<IGfxShader> m_vertexShader, m_pixelShader;
    std::shared_ptr<SoftVertexDeclaration> m_decl;
    float m_vsConst[16][4];
    float m_psConst[8][4];

    std::vector<uint32_t> m_cursor;
    uint32_t m_cursorW = 0, m_cursorH = 0, m_hotX = 0, m_hotY = 0;
    int32_t m_cursorX = 0, m_cursorY = 0;
    bool m_cursorVisible = false;
    std::vector<uint32_t>
        m_underCursor; // the back buffer's pixels under the cursor while a frame is presented

    // A vertex as the triangles sharing it see it: whether it needs clipping, its outcode and, when it
    // needs none, its projection.
    struct Corner
    {
        RasterVertex rv;
        uint8_t code;
        bool inside;
    };

    // Per-draw working state.
    std::vector<ClipVertex> m_verts;
    std::vector<Corner> m_corners;
    SoftRasterizer m_raster;
    std::shared_ptr<TSoftBands> m_bands;  // the frame's draws, recorded for several threads
    uint64_t m_bandsStamp = ~uint64_t(0); // answered by the bands for the state last given them
    std::shared_ptr<TSoftNearFirstRun>
        m_nearFirst;                // drawing on one thread: opaque draws kept to go last to first
    std::vector<uint32_t> m_picked; // the corners of the triangles a recorded draw keeps
    bool m_stateDirty = true;       // the rasteriser's state must be rebuilt before the next draw
    bool m_drawable = false;        // the last rebuilt state leaves something to draw into
    bool m_screenSpace = false;
    bool m_clipFrustum = false;
    uint32_t m_fillMode = GFXFILL_SOLID, m_cull = GFXCULL_NONE;
    bool m_flat = false;
    float m_guard[4] = {0, 0, 0, 0};               // x min, x max, y min, y max in normalised device units
    uint32_t m_guardFor[4] = {~0u, ~0u, ~0u, ~0u}; // the viewport they were worked out for
};

class SoftSystem : public IGfxSystem
{
public:
    explicit SoftSystem(const GfxSystemOptions& options) : m_options(options) {}
    GfxResult CheckDeviceFormat(uint32_t usage, GfxResourceType type, GfxFormat format) override;
    GfxResult CreateDevice(const GfxPresentParameters& params, std::shared_ptr<IGfxPresenter> presenter,
                           std::shared_ptr<IGfxDevice>* device) override;

private:
    GfxSystemOptions m_options;
};

} // namespace TS50
