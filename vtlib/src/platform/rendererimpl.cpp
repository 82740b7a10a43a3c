// The renderer's device back end: state caches, transforms, targets and draws on the graphics device.
#include "core/render/rendererimpl.h"

#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// Drives the graphics device by comparing wanted state with state already sent. Setters record
// requests in m_requested; each draw calls PrepareDraw, where ApplyState sends the differences
// from m_applied and the vertex format or toon shaders are chosen. Below that, three value caches
// drop repeated render, stage and sampler states. Both layers describe one device, so
// OnDeviceChange must clear them together on a reset. Once m_lost is set, scenes and draws are
// refused until that reset. Render targets borrow the device between BeginRenderTarget and
// EndRenderTarget, which restores the saved surfaces and size.
TRendererImpl* g_instance = nullptr;
const char* const kSourceFile = "rendererimpl";

// Evaluates the call once, logs a failure with the line of the place of use and carries on, so it
// suits calls whose failure need not stop the caller. The do/while makes it one statement that can
// follow an if without braces. It calls the member LogDxError, so it works only inside
// TRendererImpl methods.
#define VT_DXCHECK(call)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        GfxResult m_dxResult = (call);                                                                       \
        if (GfxFailed(m_dxResult))                                                                           \
            LogDxError(m_dxResult, __LINE__);                                                                \
    } while (0)

// Copies raw bytes without transposing, so both matrix types must agree in element order, and
// TMat4 must be at least as large as the device matrix. FromGfx relies on the same match in the
// other direction.
GfxMatrix ToGfx(const TMat4& m)
{
    GfxMatrix g;
    std::memcpy(g.m, &m, sizeof(g.m));
    return g;
}

TMat4 FromGfx(const GfxMatrix& g)
{
    TMat4 m;
    std::memcpy(&m, g.m, sizeof(g.m));
    return m;
}

GfxColorValue ToGfx(const TColor& c)
{
    GfxColorValue v;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    return v;
}

// Types 0, 1 and 2 become directional, point and spot; another type is passed as 0. Falloff is the
// fixed 1.0 and does not come from the TLight. The enabled flag is not carried over either:
// ApplyState turns it into a separate LightEnable call.
GfxLight ToGfx(const TLight& l)
{
    GfxLight g;
    g.Type = l.type == 0   ? uint8_t(GFXLIGHT_DIRECTIONAL)
             : l.type == 1 ? uint8_t(GFXLIGHT_POINT)
             : l.type == 2 ? uint8_t(GFXLIGHT_SPOT)
                           : uint8_t(0);
    g.Diffuse = ToGfx(l.diffuse);
    g.Specular = ToGfx(l.specular);
    g.Ambient = ToGfx(l.ambient);
    g.Position = {l.position.x, l.position.y, l.position.z};
    g.Direction = {l.direction.x, l.direction.y, l.direction.z};
    g.Range = l.range;
    g.Attenuation0 = l.attenuation0;
    g.Attenuation1 = l.attenuation1;
    g.Attenuation2 = l.attenuation2;
    g.Theta = l.innerCone;
    g.Phi = l.outerCone;
    g.Falloff = 1.0f;
    return g;
}

// The two coloured kinds share one format. A kind not named here counts as a mesh, the same split
// PrepareDraw makes when it decides on lighting, so a new unlit kind must be added in both places
// and in the checks after the draws.
uint32_t FvfOfKind(int32_t kind)
{
    switch (kind)
    {
    case kVertexColored:
    case kVertex2d:
        return GFXFVF_COLORED;
    case kVertexTransformed:
        return GFXFVF_TRANSFORMED;
    default:
        return GFXFVF_MESH;
    }
}

// Converts a vertex or index count to primitives, dropping an incomplete last one: 7 entries in a
// triangle list give 2 triangles, 5 in a strip give 3. The n >= 2 test keeps a single strip vertex
// from becoming -1 and wrapping to a huge unsigned count. Types not listed count one primitive per
// entry.
uint32_t PrimitiveCount(int32_t type, int32_t n)
{
    if (n <= 0)
        return 0;
    switch (type)
    {
    case kPrimLineList:
        return uint32_t(n / 2);
    case kPrimLineStrip:
        return uint32_t(n - 1);
    case kPrimTriangleList:
        return uint32_t(n / 3);
    case kPrimTriangleStrip:
    case kPrimTriangleFan:
        return n >= 2 ? uint32_t(n - 2) : 0;
    default:
        return uint32_t(n);
    }
}
} // namespace

TRendererImpl::TRendererImpl()
{
    g_instance = this;
    InvalidateStateCaches();
}

TRendererImpl::~TRendererImpl()
{
    m_savedColor.reset();
    // A later instance may have replaced this one in g_instance, so the pointer is cleared only
    // when it still names the object being destroyed.
    if (g_instance == this)
        g_instance = nullptr;
}

TRendererImpl* TRendererImpl::Get()
{
    return g_instance;
}

void TRendererImpl::LogDxError(GfxResult code, int line)
{
    // The host hears of exhausted video memory before the error is logged. The callback is
    // optional, hence the test.
    if (code == GFXERR_OUTOFVIDEOMEMORY && m_host.outOfVideoMemory)
        m_host.outOfVideoMemory();
    TSharedString text = GetDxErrorText(code);
    LogMessage(FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", text.CStr(), long(uint32_t(code)),
                                 kSourceFile, line));
}

// Fills each entry with 0xCDCDCDCD as a mark for "unknown", so that the next ordinary value
// differs from it and is sent. This is needed whenever the device's own states may have changed
// behind the caches, as after a reset; otherwise a value equal to the old entry would be skipped
// and the device would keep its default.
void TRendererImpl::InvalidateStateCaches()
{
    std::memset(m_renderStateCache, 0xCD, sizeof(m_renderStateCache));
    std::memset(m_stageStateCache, 0xCD, sizeof(m_stageStateCache));
    std::memset(m_samplerStateCache, 0xCD, sizeof(m_samplerStateCache));
}

// The range test comes first so that the array is not read past its end. The entry is written
// before the device call, and also when there is no device. States that ApplyState and AfterDraw
// send straight to the device, such as cull mode and fill mode, must not also be set through here,
// or the entry would no longer match the device.
void TRendererImpl::SetRenderStateCached(uint32_t state, uint32_t value)
{
    if (state >= GFX_RENDERSTATE_COUNT || m_renderStateCache[state] == value)
        return;
    m_renderStateCache[state] = value;
    if (IGfxDevice* device = GetDevice())
        VT_DXCHECK(device->SetRenderState(state, value));
}

void TRendererImpl::SetTextureStageStateCached(uint32_t stage, uint32_t state, uint32_t value)
{
    // Stage x 64 + state reaches past 256 entries for the upper stages: the cache holds all eight stages.
    if (stage >= GFX_MAX_TEXTURE_STAGES || state >= GFX_TEXTURESTAGESTATE_COUNT)
        return;
    uint32_t& entry = m_stageStateCache[stage * GFX_TEXTURESTAGESTATE_COUNT + state];
    if (entry == value)
        return;
    entry = value;
    if (IGfxDevice* device = GetDevice())
        VT_DXCHECK(device->SetTextureStageState(stage, state, value));
}

void TRendererImpl::SetSamplerStateCached(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (sampler >= GFX_MAX_SAMPLERS || state >= GFX_SAMPLERSTATE_COUNT)
        return;
    // The table holds one run of GFX_SAMPLERSTATE_COUNT entries per sampler, which is why both
    // indices must be checked above: a state that is too large would land in the next sampler's
    // run.
    uint32_t& entry = m_samplerStateCache[sampler * GFX_SAMPLERSTATE_COUNT + state];
    if (entry == value)
        return;
    entry = value;
    if (IGfxDevice* device = GetDevice())
        VT_DXCHECK(device->SetSamplerState(sampler, state, value));
}

// ---- Device life cycle ----------------------------------------------------------------------------

void TRendererImpl::OnDeviceChange(int32_t phase)
{
    // The phase before this one is kept because phase 0 acts only when it ends a reset, that is,
    // when it follows phase 1.
    const int32_t previous = m_phase;
    m_phase = phase;
    switch (phase)
    {
    case 2:
        m_savedColor.reset();
        break;
    case 1:
        m_lost = false;
        // The device's viewport is set again for the whole target. After that the applied state
        // and the caches are forgotten, so the next draw sends its states afresh. Marking stage 0
        // stale forces a SetTexture even if the requested texture equals the cleared one.
        SetViewport(0, 0, m_target.right, m_target.bottom);
        m_applied.Reset();
        m_stage0Stale = true;
        InvalidateStateCaches();
        break;
    case 0:
        // The cube is built once and kept: it is created in the managed pool, and a later reset
        // finds it present. It is built again only after phase 3 or 4 has dropped it.
        if (previous == 1 && !m_normalizationCube)
            if (IGfxDevice* device = GetDevice())
                BuildNormalizationCube(device);
        break;
    case 4:
    case 3:
        // Holding these references would keep surfaces and the cube of a lost or destroyed device
        // alive.
        m_savedColor.reset();
        m_savedDepth.reset();
        m_normalizationCube.reset();
        break;
    default:
        break;
    }
}

// Available only with the setting "cheatmode". False means that nothing was done, either for want
// of that setting or of a device.
bool TRendererImpl::SimulateDeviceLoss()
{
    IGfxDevice* device = GetDevice();
    if (!device || !IsEnabled("cheatmode"))
        return false;
    device->SimulateDeviceLoss();
    return true;
}

// Builds the cube map that SetupToonPath binds to stage 0: a lookup in any direction answers that
// direction at unit length. If creation fails, m_normalizationCube stays empty, and the next
// completed reset tries again.
void TRendererImpl::BuildNormalizationCube(IGfxDevice* device)
{
    const uint32_t edge = 128;
    std::shared_ptr<IGfxCubeTexture> cube;
    GfxResult r = device->CreateCubeTexture(edge, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &cube);
    if (GfxFailed(r))
        LogDxError(r, __LINE__);
    if (!cube)
        return;
    GfxSurfaceDesc desc;
    VT_DXCHECK(cube->GetLevelDesc(0, &desc));
    // Each texel holds the unit vector through its centre, in the device's face orientation, stored as
    // (c + 1) * 127 per component.
    for (uint32_t face = 0; face < 6; ++face)
    {
        GfxLockedRect locked;
        r = cube->LockRect(face, 0, &locked, nullptr, 0);
        if (GfxFailed(r))
        {
            LogDxError(r, __LINE__);
            // A face that cannot be locked is left unfilled, and the other faces are still
            // written.
            continue;
        }
        for (uint32_t y = 0; y < edge; ++y)
        {
            uint32_t* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (uint32_t x = 0; x < edge; ++x)
            {
                // Maps texel centres to the range -1 to 1. With an edge of 128, x = 0 gives 1/128
                // - 1 = -0.9921875 and x = 127 gives +0.9921875, so the outermost samples stay
                // half a texel inside the face's border.
                const float s = 2.0f * (x + 0.5f) / edge - 1.0f;
                const float t = 2.0f * (y + 0.5f) / edge - 1.0f;
                float v[3];
                switch (face)
                {
                case GFXCUBE_POSITIVE_X:
                    v[0] = 1;
                    v[1] = -t;
                    v[2] = -s;
                    break;
                case GFXCUBE_NEGATIVE_X:
                    v[0] = -1;
                    v[1] = -t;
                    v[2] = s;
                    break;
                case GFXCUBE_POSITIVE_Y:
                    v[0] = s;
                    v[1] = 1;
                    v[2] = t;
                    break;
                case GFXCUBE_NEGATIVE_Y:
                    v[0] = s;
                    v[1] = -1;
                    v[2] = -t;
                    break;
                case GFXCUBE_POSITIVE_Z:
                    v[0] = s;
                    v[1] = -t;
                    v[2] = 1;
                    break;
                default:
                    v[0] = -s;
                    v[1] = -t;
                    v[2] = -1;
                    break;
                }
                const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                uint32_t c[3];
                // After division by the length, a component of -1 is stored as 0, 0 as 127 and 1
                // as 254. The added 0.5 rounds to the nearest step before the cast cuts off the
                // fraction.
                for (int i = 0; i < 3; ++i)
                    c[i] = uint32_t((v[i] / len + 1.0f) * 127.0f + 0.5f);
                // x goes to red, y to green and z to blue, with the top byte opaque.
                row[x] = 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
            }
        }
        VT_DXCHECK(cube->UnlockRect(face, 0));
    }
    m_normalizationCube = cube;
}

// ---- Frames and targets ---------------------------------------------------------------------------

bool TRendererImpl::BeginScene()
{
    IGfxDevice* device = GetDevice();
    if (!device || m_lost)
        return false;
    GfxResult r = device->BeginScene();
    if (GfxSucceeded(r))
        return true;
    if (r == GFXERR_DEVICELOST)
    {
        LogMessage("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        // Stays set until OnDeviceChange receives phase 1. Until then ApplyState and both draw
        // methods return at once, so a lost device is logged here once and not again for each
        // draw.
        m_lost = true;
        return false;
    }
    LogDxError(r, __LINE__);
    return false;
}

// Ends the scene, then serves a waiting capture request by copying the back buffer to a
// system-memory surface and from there, pixel by pixel, into the capture texture. Without a front
// end there is nowhere a request could come from, and the work ends with the scene.
void TRendererImpl::EndScene()
{
    IGfxDevice* device = GetDevice();
    if (!device)
        return;
    VT_DXCHECK(device->EndScene());
    if (!m_front)
        return;
    TTexturePtr capture = m_front->GetCaptureTexture();
    if (!capture)
        return;
    std::shared_ptr<IGfxTexture> storage = capture->GetDeviceTexture();
    std::shared_ptr<IGfxSurface> target;
    if (storage)
        storage->GetSurfaceLevel(0, &target);
    if (!target)
    {
        // The request stays and is tried again at the next frame end.
        LogMessage("Error getting the DX surface for a capture texture!");
        return;
    }
    std::shared_ptr<IGfxSurface> backBuffer;
    GfxResult r = device->GetBackBuffer(0, 0, &backBuffer);
    // Failing to get the back buffer uses up the request, because this branch runs on to the end
    // of the method. Failing to create the copy surface returns early and leaves the request
    // standing.
    if (GfxFailed(r) || !backBuffer)
    {
        LogDxError(r, __LINE__);
        LogMessage("Failed to get a back buffer surface from DirectX");
    }
    else
    {
        GfxSurfaceDesc bbDesc;
        VT_DXCHECK(backBuffer->GetDesc(&bbDesc));
        std::shared_ptr<IGfxSurface> copy;
        // GetRenderTargetData copies into system memory and needs a surface of the same size and
        // format, so both are taken from the back buffer's description and not from the capture
        // texture.
        r = device->CreateOffscreenPlainSurface(bbDesc.Width, bbDesc.Height, bbDesc.Format, GFXPOOL_SYSTEMMEM,
                                                &copy);
        if (GfxFailed(r) || !copy)
        {
            LogDxError(r, __LINE__);
            return;
        }
        VT_DXCHECK(device->GetRenderTargetData(backBuffer, copy));
        backBuffer.reset();
        const int32_t w = capture->GetWidth(), h = capture->GetHeight();
        GfxLockedRect src;
        GfxLockedRect dst;
        GfxSurfaceDesc tDesc;
        VT_DXCHECK(target->GetDesc(&tDesc));
        if (GfxSucceeded(copy->LockRect(&src, nullptr, GFXLOCK_READONLY)))
        {
            r = target->LockRect(&dst, nullptr, 0);
            if (GfxSucceeded(r))
            {
                // Copies only the area that the texture, its device surface and the back buffer
                // all have. A texture 800 wide, stored in a surface of 1024, with a back buffer of
                // 640 gets 640 columns; the rest of the texture is left as it was.
                const int32_t cw = std::min<int32_t>(w, int32_t(std::min(bbDesc.Width, tDesc.Width)));
                const int32_t ch = std::min<int32_t>(h, int32_t(std::min(bbDesc.Height, tDesc.Height)));
                for (int32_t y = 0; y < ch; ++y)
                {
                    // Pitch counts bytes and may exceed the visible width, so rows are stepped in
                    // bytes and only then read as 32-bit pixels.
                    const uint32_t* s =
                        reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(src.pBits) + y * src.Pitch);
                    uint32_t* d =
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst.pBits) + y * dst.Pitch);
                    // The top byte of an X8R8G8B8 pixel carries no meaning, so it is made opaque;
                    // otherwise the capture could come out transparent. Other formats keep their
                    // top byte.
                    for (int32_t x = 0; x < cw; ++x)
                        d[x] = s[x] | (bbDesc.Format == GFXFMT_X8R8G8B8 ? 0xFF000000u : 0u);
                }
                VT_DXCHECK(target->UnlockRect());
            }
            else
                LogDxError(r, __LINE__);
            copy->UnlockRect();
        }
    }
    // Each request captures exactly one frame.
    m_front->SetCaptureTexture(nullptr);
}

// Redirects drawing into a texture and starts a scene there. The surfaces, m_target and the front
// end's viewport are saved for EndRenderTarget. There is one set of saved values, so a second
// Begin before the End would overwrite the first: the pairs must not be nested.
bool TRendererImpl::BeginRenderTarget(const TTexturePtr& texture)
{
    if (!texture || !texture->IsRenderTarget() || !texture->GetDeviceTexture())
        return false;
    IGfxDevice* device = GetDevice();
    if (!device)
    {
        LogMessage("BeginRenderTarget called with no D3D device active.");
        return false;
    }
    GfxResult r = device->GetRenderTarget(0, &m_savedColor);
    if (GfxFailed(r))
    {
        LogDxError(r, __LINE__);
        return false;
    }
    std::shared_ptr<IGfxSurface> surface;
    r = texture->GetDeviceTexture()->GetSurfaceLevel(0, &surface);
    if (GfxFailed(r) || !surface)
    {
        LogDxError(r, __LINE__);
        // Nothing has been switched yet at this point, so letting go of the saved surface is all
        // the undoing needed.
        m_savedColor.reset();
        return false;
    }
    m_savedTarget = m_target;
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    m_target = TRect(0, 0, w, h);
    if (m_front)
        m_front->PushViewport(TRect(0, 0, w, h));
    // The target draws against its own depth buffer: the back buffer's is the wrong size, and a private
    // one keeps the frame's depth intact.
    int32_t dw = 0, dh = 0;
    texture->GetDeviceSize(&dw, &dh);
    (void)(m_host.multisample ? m_host.multisample() : 0);
    {
        r = device->GetDepthStencilSurface(&m_savedDepth);
        if (GfxFailed(r))
            LogDxError(r, __LINE__);
        std::shared_ptr<IGfxSurface> depth;
        // The depth buffer must cover the surface as stored, which can be larger than the
        // texture's nominal size: a 300x200 texture held in 512x256 needs 512x256. Sixteen bits
        // are tried first, and 32 bits only when that yields no surface.
        r = device->CreateDepthStencilSurface(uint32_t(std::max(dw, w)), uint32_t(std::max(dh, h)),
                                              GFXFMT_D16, 0, 0, true, &depth);
        if (GfxFailed(r))
            LogDxError(r, __LINE__);
        if (!depth)
        {
            r = device->CreateDepthStencilSurface(uint32_t(std::max(dw, w)), uint32_t(std::max(dh, h)),
                                                  GFXFMT_D32, 0, 0, true, &depth);
            if (GfxFailed(r))
                LogDxError(r, __LINE__);
        }
        if (depth)
            VT_DXCHECK(device->SetDepthStencilSurface(depth));
    }
    VT_DXCHECK(device->SetRenderTarget(0, surface));
    // Set once the new surface is bound and m_target holds the texture's size, since SetViewport
    // clamps to m_target. With a front end the call goes through it, so that its own record of the
    // viewport agrees.
    if (m_front)
        m_front->SetViewport(TRect(0, 0, w, h));
    else
        SetViewport(0, 0, w, h);
    return BeginScene();
}

// Undoes BeginRenderTarget. The scene ends while the texture is still bound, then the depth and
// colour surfaces return. m_target is restored before the front end pops its viewport, so a
// viewport set from there is clamped to the old target's size and not to the texture's.
void TRendererImpl::EndRenderTarget()
{
    IGfxDevice* device = GetDevice();
    if (!device)
    {
        LogMessage("EndRenderTarget called with no D3D device active.");
        return;
    }
    EndScene();
    if (m_savedDepth)
    {
        VT_DXCHECK(device->SetDepthStencilSurface(m_savedDepth));
        m_savedDepth.reset();
    }
    if (m_savedColor)
    {
        VT_DXCHECK(device->SetRenderTarget(0, m_savedColor));
        m_savedColor.reset();
    }
    m_target = m_savedTarget;
    if (m_front)
        m_front->PopViewport();
}

// ---- Viewport, clipping, depth, transforms ----------------------------------------------------------

bool TRendererImpl::IsDrawingToScreen() const
{
    return !m_front || m_front->IsDrawingToScreen();
}

// The letterbox shift belongs to the screen alone. While a texture is the target, or when the host
// gives no letterbox callback, both offsets are 0, so callers can add them without asking where
// they draw.
void TRendererImpl::Offset(int* ox, int* oy) const
{
    *ox = *oy = 0;
    if (IsDrawingToScreen() && m_host.letterbox)
        m_host.letterbox(ox, oy);
}

void TRendererImpl::SetTargetSize(int32_t width, int32_t height)
{
    m_target = TRect(0, 0, width, height);
    // Stored here as well because SetViewport returns without touching m_viewport when there is no
    // device, and puts the former value back when the device refuses. Either way m_viewport then
    // covers the new target.
    m_viewport = m_target;
    SetViewport(0, 0, width, height);
}

// The base scale is what FillRect returns to after it has worked at scale 1 for a texture target,
// so both values start out equal.
void TRendererImpl::SetViewScaling(bool on, float baseScale)
{
    m_viewScaling = on;
    m_baseViewScale = m_viewScale = baseScale;
}

// Keeps the rectangle as requested in m_viewport but sends the device a clamped, shifted and
// scaled one. Begin2dState needs the unclamped rectangle to work out which part was cut off. When
// the device refuses, the old rectangle comes back, so m_viewport does not describe a viewport
// that was never set.
GfxResult TRendererImpl::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    IGfxDevice* device = GetDevice();
    if (!device)
        return GFXERR_INVALIDCALL;
    const TRect old = m_viewport;
    m_viewport = TRect(left, top, right, bottom);
    int ox = 0, oy = 0;
    Offset(&ox, &oy);
    const int32_t tw = m_target.right, th = m_target.bottom;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // Bounds the origin to the last pixel, then the far edges to the target, then rules out
    // negative sizes. On an 800-wide target, -50 to 850 becomes 0 to 800, and 900 to 1000 becomes
    // 799 to 800.
    if (left >= tw)
        left = tw - 1;
    if (top >= th)
        top = th - 1;
    if (right > tw)
        right = tw;
    if (bottom > th)
        bottom = th;
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    int64_t x = left + ox, y = top + oy, w = right - left, h = bottom - top;
    if (m_viewScaling)
    {
        const float s = m_viewScale;
        // Origin and size are scaled separately, each rounded to the nearest pixel.
        x = int64_t(x * s + 0.5f);
        y = int64_t(y * s + 0.5f);
        w = int64_t(w * s + 0.5f);
        h = int64_t(h * s + 0.5f);
        if (s != 0.0f && m_host.clientSize)
        {
            int cw = 0, ch = 0;
            m_host.clientSize(&cw, &ch);
            // Compares in unscaled units and trims in scaled ones. With scale 2, a client width of
            // 300 and a viewport from 0 to 400, w is 800; 300 is less than 800 / 2, so w becomes
            // 600. The test for a zero scale above guards these divisions.
            if (cw < (x + w) / s)
                w = int64_t(cw * s + 0.5f) - x;
            if (ch < (y + h) / s)
                h = int64_t(ch * s + 0.5f) - y;
        }
    }
    GfxViewport vp;
    // Negative values are raised to 0 first, since casting them to unsigned would give enormous
    // coordinates.
    vp.X = uint32_t(std::max<int64_t>(x, 0));
    vp.Y = uint32_t(std::max<int64_t>(y, 0));
    vp.Width = uint32_t(std::max<int64_t>(w, 0));
    vp.Height = uint32_t(std::max<int64_t>(h, 0));
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    GfxResult r = device->SetViewport(vp);
    if (GfxFailed(r))
        m_viewport = old;
    return r;
}

// Remembers the rectangle in game coordinates and gives the device the same one moved by the
// letterbox offset. Without a device only m_clip changes.
void TRendererImpl::SetClipRect(const TRect& rect)
{
    m_clip = rect;
    IGfxDevice* device = GetDevice();
    if (!device)
        return;
    int ox = 0, oy = 0;
    Offset(&ox, &oy);
    GfxRect scissor;
    scissor.left = rect.left + ox;
    scissor.top = rect.top + oy;
    scissor.right = rect.right + ox;
    scissor.bottom = rect.bottom + oy;
    VT_DXCHECK(device->SetScissorRect(scissor));
    const TRect& t = m_target;
    // True when the rectangle cuts something off the target. The comparison uses unshifted
    // coordinates on both sides. For an 800x600 target, the rectangle 0, 0, 800, 600 leaves the
    // scissor test off, while one ending at 799 turns it on.
    const bool inside =
        t.left < rect.left || rect.right < t.right || t.top < rect.top || rect.bottom < t.bottom;
    SetRenderStateCached(GFXRS_SCISSORTESTENABLE, inside ? 1u : 0u);
}

// A device clear reaches no further than the viewport, so the viewport is widened to the whole
// target for the clear and then put back. The device is addressed directly, which leaves
// m_viewport and the scaling out of it.
void TRendererImpl::ClearDepth(float z)
{
    IGfxDevice* device = GetDevice();
    if (!device)
        return;
    GfxViewport saved;
    VT_DXCHECK(device->GetViewport(&saved));
    GfxViewport whole = saved;
    whole.X = whole.Y = 0;
    whole.Width = uint32_t(std::max(m_target.right, 0));
    whole.Height = uint32_t(std::max(m_target.bottom, 0));
    VT_DXCHECK(device->SetViewport(whole));
    VT_DXCHECK(device->Clear(0, nullptr, GFXCLEAR_ZBUFFER, 0, z, 0));
    VT_DXCHECK(device->SetViewport(saved));
}

// Clears depth only in the screen rectangle that covers a box given in model space. The eight
// corners are projected with the current world, view and projection transforms, and their bounds
// are cleared. The area is generous: it takes in the whole bounding rectangle, not just the box's
// outline.
void TRendererImpl::ClearDepthUnder(float z, const TVec3& min, const TVec3& max)
{
    IGfxDevice* device = GetDevice();
    if (!device)
        return;
    GfxViewport vp;
    VT_DXCHECK(device->GetViewport(&vp));
    TMat4 worldView, m;
    TMat4::Multiply(worldView, GetWorldTransform(), GetViewTransform());
    TMat4::Multiply(m, worldView, GetProjectionTransform());
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: 4 picks x, 2 picks y and 1 picks z. So i = 5 takes
        // max.x, min.y and max.z.
        const TVec4 corner(i & 4 ? max.x : min.x, i & 2 ? max.y : min.y, i & 1 ? max.z : min.z, 1.0f);
        const TVec4 p = TMat4::Transform(corner, m);
        // Written as a negated comparison so that a w that is not a number also ends in the full
        // clear.
        if (!(p.w > 1e-6f))
        {
            ClearDepth(z); // the box reaches behind the eye: its projection is unbounded
            return;
        }
        // Clip space -1 to 1 is spread over the viewport, with y turned over because screen rows
        // grow downwards. In a viewport 200 wide starting at 100, p.x / p.w = 0 falls on pixel
        // 200.
        const float x = float(vp.X) + (p.x / p.w + 1.0f) * (float(vp.Width) * 0.5f);
        const float y = float(vp.Y) + (1.0f - p.y / p.w) * (float(vp.Height) * 0.5f);
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        top = i == 0 ? y : std::min(top, y);
        bottom = i == 0 ? y : std::max(bottom, y);
    }
    // A pixel of margin each side for rounding; clamped to the target before the float to int step.
    const float tw = float(std::max(m_target.right, 0)), th = float(std::max(m_target.bottom, 0));
    GfxRect rect;
    rect.left = int32_t(std::clamp(std::floor(left) - 1.0f, 0.0f, tw));
    rect.top = int32_t(std::clamp(std::floor(top) - 1.0f, 0.0f, th));
    rect.right = int32_t(std::clamp(std::ceil(right) + 1.0f, 0.0f, tw));
    rect.bottom = int32_t(std::clamp(std::ceil(bottom) + 1.0f, 0.0f, th));
    // A box wholly off the target collapses to an empty rectangle after clamping, and there is
    // nothing to clear.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    GfxViewport whole = vp;
    whole.X = whole.Y = 0;
    whole.Width = uint32_t(tw);
    whole.Height = uint32_t(th);
    VT_DXCHECK(device->SetViewport(whole));
    VT_DXCHECK(device->Clear(1, &rect, GFXCLEAR_ZBUFFER, 0, z, 0));
    VT_DXCHECK(device->SetViewport(vp));
}

// Transforms are kept by the device and not copied here, so what was set is read back from it.
// Without a device the answer is a default-constructed matrix, and SetTransform does nothing.
TMat4 TRendererImpl::GetTransform(uint32_t state) const
{
    IGfxDevice* device = GetDevice();
    if (!device)
        return TMat4();
    GfxMatrix m = GfxMatrix::Identity();
    device->GetTransform(state, &m);
    return FromGfx(m);
}

void TRendererImpl::SetTransform(uint32_t state, const TMat4& m)
{
    if (IGfxDevice* device = GetDevice())
        VT_DXCHECK(device->SetTransform(state, ToGfx(m)));
}

bool TRendererImpl::Begin2dState()
{
    SetRenderStateCached(GFXRS_SPECULARENABLE, 0);
    SetRenderStateCached(GFXRS_CLIPPING, 0);
    const TRect& v = m_viewport;
    const TRect& t = m_target;
    // Makes up for SetViewport's clamping, so that drawing stays in place when the viewport hangs
    // over an edge. On an 800-wide target, a viewport from -50 to 850 gives x0 = 50 and w = 900 -
    // 50 = 850: the projection spans 800 units over the 800 visible pixels.
    const float x0 = v.left < t.left ? float(t.left - v.left) : 0.0f;
    const float y0 = v.top < t.top ? float(t.top - v.top) : 0.0f;
    float w = float(v.right - v.left);
    if (v.right > t.right)
        w -= float(v.right - t.right);
    float h = float(v.bottom - v.top);
    if (v.bottom > t.bottom)
        h -= float(v.bottom - t.bottom);
    // The half added to each edge follows Direct3D 9's rule that pixel centres lie on whole
    // coordinates: it moves geometry by half a pixel so that texels fall on pixels and 2D images
    // stay sharp.
    SetProjectionTransform(TMat4::OrthoOffCenter(x0 + 0.5f, w + 0.5f, h + 0.5f, y0 + 0.5f, 0.0f, 1.0f));
    return true;
}

// Only render states change here. The projection that Begin2dState installed is still in force
// until the caller sets another.
bool TRendererImpl::Begin3dState()
{
    SetRenderStateCached(GFXRS_SPECULARENABLE, 0);
    SetRenderStateCached(GFXRS_CLIPPING, 1);
    return true;
}

void TRendererImpl::ClearDefaultEffectTexture()
{
    if (m_front && m_front->GetDefault2dEffect())
        m_front->GetDefault2dEffect()->SetTexture(nullptr);
}

// ---- Cursor, mouse, fills -------------------------------------------------------------------------

void TRendererImpl::SetCursor(const TTexturePtr& texture, int32_t hotX, int32_t hotY)
{
    if (!texture)
        return;
    // Blocks until a texture that is not loaded yet is ready, because its device surface is needed
    // below.
    if (texture->GetLoadState() == TAsset::kNotLoaded)
        texture->WaitUntilLoaded();
    std::shared_ptr<IGfxTexture> storage = texture->GetDeviceTexture();
    if (!storage)
    {
        LogMessage("ERROR setting cursor: Cursor surface null.");
        return;
    }
    std::shared_ptr<IGfxSurface> surface;
    GfxResult r = storage->GetSurfaceLevel(0, &surface);
    if (GfxFailed(r) || !surface)
    {
        LogMessage("ERROR setting cursor: GetSurfaceLevel failed.");
        LogDxError(r, __LINE__);
        return;
    }
    if (IGfxDevice* device = GetDevice())
        VT_DXCHECK(device->SetCursorProperties(uint32_t(hotX), uint32_t(hotY), surface));
}

// Converts the host's cursor position to game coordinates by taking off the letterbox offset:
// client x 100 with an offset of 80 gives 20. Over the letterbox bars the result can be negative
// or past the game area.
TPoint TRendererImpl::GetMousePosition() const
{
    int x = 0, y = 0;
    if (m_host.cursor)
        m_host.cursor(&x, &y);
    int ox = 0, oy = 0;
    Offset(&ox, &oy);
    return TPoint(x - ox, y - oy);
}

// An x of -1 moves nothing and makes the call a plain query. The position returned is read back
// from the host, not echoed from the arguments.
TPoint TRendererImpl::SetMousePosition(int32_t x, int32_t y)
{
    if (x != -1)
        if (IGfxDevice* device = GetDevice())
            device->SetCursorPosition(x, y, 0);
    return GetMousePosition();
}

// With a target texture the pixels are written directly under a lock, replacing what was there.
// Otherwise a quad is drawn through the normal draw path, and the front end is returned to the
// drawing, 2D or 3D mode it was in. An empty or inverted rectangle does nothing.
void TRendererImpl::FillRect(const TRect& rectIn, const TColor& color, const TTexturePtr& target)
{
    // Compared signed: a rectangle reaching past the left or top edge is still filled where it shows.
    TRect rect = rectIn;
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    if (target)
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        TRect clipped;
        clipped.Intersect(rect, TRect(0, 0, target->GetWidth(), target->GetHeight()));
        if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
            return;
        const uint32_t argb = color.ToARGB().argb;
        if (target->Lock(&pixels, &pitch, 0) && pixels)
        {
            // The pitch from this lock is used as a count of pixels, unlike the byte pitch of
            // GfxLockedRect elsewhere.
            for (int32_t y = clipped.top; y < clipped.bottom; ++y)
                for (int32_t x = clipped.left; x < clipped.right; ++x)
                    pixels[x + y * pitch] = argb;
            target->Unlock();
        }
        return;
    }
    if (m_viewScaling && IsDrawingToScreen())
    {
        rect.left = int32_t(rect.left * m_viewScale);
        rect.top = int32_t(rect.top * m_viewScale);
        rect.right = int32_t(rect.right * m_viewScale);
        rect.bottom = int32_t(rect.bottom * m_viewScale);
    }
    TRenderer* front = m_front;
    bool begunDraw = false, left3d = false, entered2d = false;
    if (front)
    {
        // Each change of mode is noted in its own flag, and the flags are undone in reverse order
        // at the end, so a fill may be called inside or outside a frame and from 2D or 3D.
        if (!front->IsDrawing())
        {
            if (!front->BeginDraw())
                return;
            begunDraw = true;
        }
        if (front->IsIn3d())
        {
            front->End3d();
            left3d = true;
        }
    }
    const bool toTarget = front && !front->IsDrawingToScreen();
    // Textures are drawn unscaled. The base scale returns after the draw.
    if (toTarget)
        m_viewScale = 1.0f;
    if (front && !front->IsIn2d())
    {
        front->Begin2d();
        entered2d = true;
    }
    TVec2 corners[4] = {TVec2(float(rect.left), float(rect.top)), TVec2(float(rect.right), float(rect.top)),
                        TVec2(float(rect.right), float(rect.bottom)),
                        TVec2(float(rect.left), float(rect.bottom))};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    TColoredVertex vertices[4];
    // The 2D projection starts at the viewport's corner, so the rectangle is moved by minus that
    // corner: with a viewport starting at 100, a left edge of 150 is drawn at 50.
    BuildSpriteQuad(TVec2(float(-m_viewport.left), float(-m_viewport.top)), vertices, corners, uv, TMat3(),
                    color.a, color);
    // The caller's texture and blend mode are saved from the requests and requested again after
    // the draw, so the fill does not change what later draws look like.
    const TTexturePtr keptTexture = m_requested.texture;
    const int32_t keptBlend = m_requested.blendMode;
    SetTexture(nullptr);
    // Mode 5 takes source ONE and destination ZERO in ApplyBlendMode's table, so the fill replaces
    // the colour beneath it even when its own alpha is below 1.
    SetBlendMode(5);
    DrawVertices(kPrimTriangleFan, TVertexSet(vertices, 4));
    SetTexture(keptTexture);
    SetBlendMode(keptBlend);
    if (entered2d)
        front->End2d();
    if (toTarget)
        m_viewScale = m_baseViewScale;
    if (left3d)
        front->Begin3d();
    if (begunDraw)
        front->EndDraw();
}

// ---- Capabilities, counters, options ----------------------------------------------------------------

bool TRendererImpl::RequiresSquareTextures() const
{
    GfxCaps caps;
    IGfxDevice* device = GetDevice();
    // With no device, or when the capabilities cannot be read, the answer is false, the same as
    // for a device without the restriction.
    return device && GfxSucceeded(device->GetDeviceCaps(&caps)) &&
           (caps.TextureCaps & GFXPTEXTURECAPS_SQUAREONLY);
}

bool TRendererImpl::RequiresPow2Textures() const
{
    GfxCaps caps;
    IGfxDevice* device = GetDevice();
    return device && GfxSucceeded(device->GetDeviceCaps(&caps)) && (caps.TextureCaps & GFXPTEXTURECAPS_POW2);
}

// 0 means that the limit could not be read.
uint32_t TRendererImpl::GetMaxPrimitiveCount() const
{
    GfxCaps caps;
    IGfxDevice* device = GetDevice();
    if (!device || GfxFailed(device->GetDeviceCaps(&caps)))
        return 0;
    return caps.MaxPrimitiveCount;
}

// Several threads may add at once without a lock. When the exchange fails, it reloads `before`,
// and the sum is worked out again from the fresh value. The sum is taken in 64 bits and held
// between 0 and INT32_MAX, so 100 with a delta of -300 gives 0.
int32_t TRendererImpl::AddTextureMemory(int32_t delta)
{
    int32_t before = m_textureMemory.load(std::memory_order_relaxed);
    int32_t after = 0;
    do
    {
        const int64_t total = int64_t(before) + delta;
        after = total < 0 ? 0 : total > INT32_MAX ? INT32_MAX : int32_t(total);
    } while (!m_textureMemory.compare_exchange_weak(before, after, std::memory_order_relaxed));
    int32_t peak = m_peakTextureMemory.load(std::memory_order_relaxed);
    // Raises the peak unless another thread has already stored a higher one: a failed exchange
    // reloads peak, and the comparison then ends the loop.
    while (after > peak && !m_peakTextureMemory.compare_exchange_weak(peak, after, std::memory_order_relaxed))
    {
    }
    return after;
}

void TRendererImpl::SetOption(const TSharedString& key, const TSharedString& value)
{
    if (key == "failure")
        LogMessage(FormatString("DirectX Failure: %s", value));
}

TSharedString TRendererImpl::GetOption(const TSharedString& key) const
{
    if (key == "gfxnull")
    {
        // A host without the callback counts as having no graphics system. The setting "shutdown"
        // at "1" gives the same answer, so callers treat an engine that is closing like one
        // without graphics.
        const bool noSystem = !m_host.hasGraphicsSystem || !m_host.hasGraphicsSystem();
        return (noSystem || GetConfig("shutdown", "") == "1") ? "1" : "0";
    }
    return TSharedString();
}

// ---- Render state ---------------------------------------------------------------------------------

void TRendererImpl::SetTextureAddress(int32_t u, int32_t v, int32_t stage)
{
    // Stages outside the range are ignored. The modes are only recorded here; ApplyState turns
    // them into sampler states at the next draw.
    if (stage < 0 || stage >= TRenderState::kStages)
        return;
    m_requested.address[stage][0] = u;
    m_requested.address[stage][1] = v;
}

void TRendererImpl::SetLight(uint32_t index, const TLight& light)
{
    if (index >= 4096)
        return;
    // The list grows to reach the index, filling any gap with default lights: setting index 5 in
    // an empty list makes six entries. The limit above keeps a wild index from allocating a huge
    // list.
    if (m_requested.lights.size() < index + 1)
        m_requested.lights.resize(index + 1);
    m_requested.lights[index] = light;
}

// Reads the write flags from m_applied, so ApplyState must copy them there before calling. The
// alpha factors are ONE and ZERO to replace the target's alpha, or ZERO and ONE to keep it; they
// take effect only when separate alpha blending is on.
void TRendererImpl::ApplyBlendMode(int32_t mode)
{
    const bool alphaWrite = m_applied.alphaWrite != 0;
    const uint32_t srcAlpha = alphaWrite ? GFXBLEND_ONE : GFXBLEND_ZERO;
    const uint32_t dstAlpha = alphaWrite ? GFXBLEND_ZERO : GFXBLEND_ONE;
    SetRenderStateCached(GFXRS_SRCBLENDALPHA, srcAlpha);
    SetRenderStateCached(GFXRS_DESTBLENDALPHA, dstAlpha);
    if (m_applied.colorWrite == 0)
    {
        // The colour stays; the alpha is replaced or kept.
        SetRenderStateCached(GFXRS_SEPARATEALPHABLENDENABLE, 1);
        SetRenderStateCached(GFXRS_SRCBLENDALPHA, srcAlpha);
        SetRenderStateCached(GFXRS_DESTBLENDALPHA, dstAlpha);
        SetRenderStateCached(GFXRS_SRCBLEND, GFXBLEND_ZERO);
        SetRenderStateCached(GFXRS_DESTBLEND, GFXBLEND_ONE);
        SetRenderStateCached(GFXRS_ALPHABLENDENABLE, 1);
        return;
    }
    struct TBlend
    {
        uint32_t separate, enable, src, dst;
    };
    // The row number is the mode: 0 mixes by source alpha, 1 turns blending off, 2 adds, 3 darkens
    // by the inverse source colour, 4 multiplies, 5 replaces, and 6 mixes like 0 but with its own
    // alpha factors. The order must match the numbers callers pass.
    static const TBlend kModes[7] = {
        {0, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA}, {0, 0, 0, 0},
        {0, 1, GFXBLEND_SRCALPHA, GFXBLEND_ONE},         {0, 1, GFXBLEND_ZERO, GFXBLEND_INVSRCCOLOR},
        {0, 1, GFXBLEND_ZERO, GFXBLEND_SRCCOLOR},        {1, 1, GFXBLEND_ONE, GFXBLEND_ZERO},
        {1, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA},
    };
    if (mode < 0 || mode > 6)
    {
        LogMessage(FormatString("Unknown blendMode %x", mode));
        return;
    }
    const TBlend& b = kModes[mode];
    SetRenderStateCached(GFXRS_SEPARATEALPHABLENDENABLE, b.separate);
    SetRenderStateCached(GFXRS_ALPHABLENDENABLE, b.enable);
    // With blending off the factors have no effect, so the previous ones are left alone and need
    // not be sent.
    if (mode != 1)
    {
        SetRenderStateCached(GFXRS_SRCBLEND, b.src);
        SetRenderStateCached(GFXRS_DESTBLEND, b.dst);
    }
    // Lets alpha build up as layers are drawn. The saturated factor counts as 1 for alpha, so the
    // result is source alpha plus the target's alpha squared: 0.5 over 0.5 gives 0.5 + 0.25 =
    // 0.75, and an opaque target stays opaque.
    if (mode == 6 && alphaWrite)
    {
        SetRenderStateCached(GFXRS_SRCBLENDALPHA, GFXBLEND_SRCALPHASAT);
        SetRenderStateCached(GFXRS_DESTBLENDALPHA, GFXBLEND_DESTALPHA);
    }
}

// Colour is the texture times the incoming colour. Alpha depends on the applied blend mode: 1 and
// 3 take it from the all-ones texture factor and so get 1, 5 takes the texture's alone, and the
// others modulate. It must therefore run after the blend mode has been recorded in m_applied.
void TRendererImpl::SetupTextureStages()
{
    SetRenderStateCached(GFXRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    SetTextureStageStateCached(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    SetTextureStageStateCached(0, GFXTSS_COLORARG2, GFXTA_CURRENT);
    SetTextureStageStateCached(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    const int32_t mode = m_applied.blendMode;
    if (mode == 1 || mode == 3)
    {
        SetTextureStageStateCached(0, GFXTSS_ALPHAARG1, GFXTA_TFACTOR);
        SetTextureStageStateCached(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    }
    else if (mode == 5)
    {
        SetTextureStageStateCached(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
        SetTextureStageStateCached(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    }
    else
    {
        SetTextureStageStateCached(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
        SetTextureStageStateCached(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
    }
}

// Brings the device in line with m_requested by sending only what differs from m_applied. The
// order matters: write flags come before blending, and blending before the texture stages. Nothing
// is recorded while the device is lost or absent, so the requests are still pending when it
// returns.
void TRendererImpl::ApplyState()
{
    IGfxDevice* device = GetDevice();
    if (m_lost || !device)
        return;
    TRenderState& r = m_requested;
    TRenderState& a = m_applied;
    bool changed = false;
    if (r.alphaWrite != a.alphaWrite)
    {
        a.alphaWrite = r.alphaWrite;
        // The blend factors depend on the write flags, so a changed flag marks the applied mode
        // unknown and makes the comparison below send the factors again, even when the mode itself
        // is the same.
        a.blendMode = TRenderState::kUnknown;
    }
    if (r.colorWrite != a.colorWrite)
    {
        a.colorWrite = r.colorWrite;
        a.blendMode = TRenderState::kUnknown;
    }
    if (r.texture != a.texture || m_stage0Stale)
    {
        m_stage0Stale = false;
        a.texture = r.texture;
        changed = true;
        if (std::shared_ptr<TProxyTexture> proxy = AsProxyTexture(r.texture))
        {
            TTexturePtr source = proxy->GetBaseTexture();
            // Proxies can share a base texture. Moving between two of them changes a.texture, but
            // the device call is skipped while the base stays bound.
            if (source != a.boundTexture)
            {
                a.boundTexture = source;
                VT_DXCHECK(device->SetTexture(0, source ? source->GetDeviceTexture() : nullptr));
            }
        }
        else if (r.texture)
        {
            a.boundTexture = r.texture;
            VT_DXCHECK(device->SetTexture(0, r.texture->GetDeviceTexture()));
        }
        else
        {
            a.boundTexture.reset();
            VT_DXCHECK(device->SetTexture(0, nullptr));
        }
    }
    if (r.shadeMode != a.shadeMode)
    {
        // Modes other than 1 and 2 send nothing here and are only recorded; PrepareDraw handles
        // them. After a failure the applied mode keeps its old value, so the next draw tries
        // again.
        GfxResult res = GFX_OK;
        if (r.shadeMode == 1)
            res = device->SetRenderState(GFXRS_SHADEMODE, GFXSHADE_FLAT);
        else if (r.shadeMode == 2)
            res = device->SetRenderState(GFXRS_SHADEMODE, GFXSHADE_GOURAUD);
        if (GfxFailed(res))
            LogDxError(res, __LINE__);
        else
        {
            a.shadeMode = r.shadeMode;
            changed = true;
        }
    }
    if (r.blendMode != a.blendMode)
    {
        ApplyBlendMode(r.blendMode);
        a.blendMode = r.blendMode;
        changed = true;
    }
    if (r.filter != a.filter)
    {
        // 0 selects point sampling and 1 linear, for minifying, magnifying and mip levels alike.
        // Other values are recorded without touching the sampler.
        if (r.filter == 0 || r.filter == 1)
        {
            const uint32_t f = r.filter == 0 ? GFXTEXF_POINT : GFXTEXF_LINEAR;
            SetSamplerStateCached(0, GFXSAMP_MINFILTER, f);
            SetSamplerStateCached(0, GFXSAMP_MAGFILTER, f);
            SetSamplerStateCached(0, GFXSAMP_MIPFILTER, f);
        }
        a.filter = r.filter;
    }
    if (r.cullMode != a.cullMode)
    {
        // 2 culls clockwise faces and 3 counter-clockwise ones; any other value draws both sides.
        const uint32_t cull = r.cullMode == 2 ? GFXCULL_CW : r.cullMode == 3 ? GFXCULL_CCW : GFXCULL_NONE;
        GfxResult res = device->SetRenderState(GFXRS_CULLMODE, cull);
        if (GfxFailed(res))
            LogDxError(res, __LINE__);
        else
            a.cullMode = r.cullMode;
    }
    // One comparison of the whole table skips the loop in the usual case where no address mode
    // changed. Inside, 1 wraps, 2 mirrors and anything else clamps.
    if (std::memcmp(r.address, a.address, sizeof(r.address)) != 0)
    {
        for (uint32_t stage = 0; stage < uint32_t(TRenderState::kStages); ++stage)
            for (int uv = 0; uv < 2; ++uv)
            {
                const int32_t value = r.address[stage][uv];
                if (value == a.address[stage][uv])
                    continue;
                const uint32_t mode = value == 1   ? GFXTADDRESS_WRAP
                                      : value == 2 ? GFXTADDRESS_MIRROR
                                                   : GFXTADDRESS_CLAMP;
                SetSamplerStateCached(stage, uv == 0 ? GFXSAMP_ADDRESSU : GFXSAMP_ADDRESSV, mode);
                a.address[stage][uv] = value;
            }
    }
    // Waits until here because the stages depend on the blend mode recorded above. Only a new
    // texture, shade mode or blend mode sets the flag.
    if (changed)
        SetupTextureStages();
    if (r.depthWrite != a.depthWrite)
    {
        a.depthWrite = r.depthWrite;
        VT_DXCHECK(device->SetRenderState(GFXRS_ZWRITEENABLE, r.depthWrite == 1 ? 1u : 0u));
    }
    if (r.depthTest != a.depthTest)
    {
        a.depthTest = r.depthTest;
        VT_DXCHECK(device->SetRenderState(GFXRS_ZENABLE, r.depthTest != 0 ? 1u : 0u));
    }
    if (a.lights.size() < r.lights.size())
    {
        a.lights.resize(r.lights.size());
        a.lightApplied.resize(r.lights.size(), 0);
    }
    for (size_t i = 0; i < r.lights.size(); ++i)
    {
        // The separate flag is needed for new slots: a requested light that equals a
        // default-constructed one would otherwise look already sent.
        if (a.lightApplied[i] && a.lights[i] == r.lights[i])
            continue;
        a.lights[i] = r.lights[i];
        a.lightApplied[i] = 1;
        if (r.lights[i].enabled)
        {
            GfxResult res = device->LightEnable(uint32_t(i), true);
            if (GfxFailed(res))
            {
                // The remaining lights and the material wait for the next draw.
                LogDxError(res, __LINE__);
                a.lightApplied[i] = 0;
                return;
            }
            res = device->SetLight(uint32_t(i), ToGfx(r.lights[i]));
            if (GfxFailed(res))
            {
                LogDxError(res, __LINE__);
                // A light whose values were refused is switched off again, so it does not shine
                // with older ones. It still counts as applied and is not sent again until its
                // request changes.
                device->LightEnable(uint32_t(i), false);
            }
        }
        else
            VT_DXCHECK(device->LightEnable(uint32_t(i), false));
    }
    // The flag forces the first send after a reset, when the remembered material says nothing
    // about the device's.
    if (!a.materialApplied || r.material != a.material)
    {
        a.material = r.material;
        a.materialApplied = true;
        GfxMaterial m;
        // Copied byte for byte, so the engine's material must begin with the same fields in the
        // same order as GfxMaterial.
        std::memcpy(static_cast<void*>(&m), &r.material, sizeof(m));
        VT_DXCHECK(device->SetMaterial(m));
    }
}

// Clears both shaders before setting the format, since a toon draw may have left its own bound and
// they would otherwise process the next fixed-function mesh.
void TRendererImpl::SetVertexFormat(IGfxDevice* device, int32_t kind)
{
    VT_DXCHECK(device->SetPixelShader(nullptr));
    VT_DXCHECK(device->SetVertexShader(nullptr));
    device->SetFVF(FvfOfKind(kind));
}

// Sets up a cel-shaded mesh draw: shaders, their constants, the vertex layout, and three textures
// with the cube on stage 0, the ramp on 2 and the model's texture on 3. It overwrites stage 0
// behind ApplyState's back, so the last lines mark the applied state as out of date.
void TRendererImpl::SetupToonPath(IGfxDevice* device)
{
    std::shared_ptr<IGfxShader> pixel, vertex;
    VT_DXCHECK(device->CreatePixelShader(GFXSHADER_TOON_PIXEL, &pixel));
    VT_DXCHECK(device->SetPixelShader(pixel));
    VT_DXCHECK(device->CreateVertexShader(GFXSHADER_TOON_VERTEX, &vertex));
    VT_DXCHECK(device->SetVertexShader(vertex));
    const uint32_t cubeFilter = m_requested.filter == 1 ? GFXTEXF_LINEAR : GFXTEXF_POINT;
    SetSamplerStateCached(0, GFXSAMP_MAGFILTER, cubeFilter);
    SetSamplerStateCached(0, GFXSAMP_MINFILTER, cubeFilter);
    SetSamplerStateCached(0, GFXSAMP_MIPFILTER, cubeFilter);

    GfxMatrix w = GfxMatrix::Identity(), v = GfxMatrix::Identity(), p = GfxMatrix::Identity();
    device->GetTransform(GFXTS_WORLD, &w);
    device->GetTransform(GFXTS_VIEW, &v);
    device->GetTransform(GFXTS_PROJECTION, &p);
    const TMat4 wvp = FromGfx(w * v * p);
    float c[9][4];
    // Transposed on the way in, so that each of registers 0 to 3 holds one column of the combined
    // matrix and a dot product with the position yields one output coordinate.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            c[row][col] = wvp[col][row];
    TMat4 inverse;
    FromGfx(w).Inverse(inverse);
    // Registers 4 to 6 take the rows of the inverse world matrix as they are. Dot products with
    // these rows amount to the inverse transpose, which keeps normals perpendicular under uneven
    // scaling.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            c[4 + row][col] = inverse[row][col];
    float lightVec[3][4] = {};
    float lightDiffuse[3][4] = {};
    for (size_t i = 0; i < 3 && i < m_requested.lights.size(); ++i)
    {
        const TLight& l = m_requested.lights[i];
        // The direction is negated to point from the surface towards the light. Missing lights
        // leave zeros.
        const float vec[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 1.0f};
        const float dif[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
        std::memcpy(lightVec[i], vec, sizeof(vec));
        std::memcpy(lightDiffuse[i], dif, sizeof(dif));
    }
    std::memcpy(c[7], lightVec[0], sizeof(c[7]));
    std::memcpy(c[8], lightVec[1], sizeof(c[8]));
    // Nine registers in all: 0 to 3 for the combined transform, 4 to 6 for the inverse world
    // matrix, 7 and 8 for the first two light vectors. The shader depends on this layout.
    VT_DXCHECK(device->SetVertexShaderConstantF(0, &c[0][0], 9));
    const TColor& md = m_requested.material.diffuse;
    const float ps[2][4] = {{md.r, md.g, md.b, 0.4f},
                            {lightDiffuse[0][0], lightDiffuse[0][1], lightDiffuse[0][2], lightDiffuse[0][3]}};
    VT_DXCHECK(device->SetPixelShaderConstantF(2, &ps[0][0], 2));

    // Describes a 32-byte vertex: position at byte 0, normal at 12 and texture coordinates at 24.
    // It has to follow the layout of the mesh vertices.
    const GfxVertexElement elements[4] = {{0, 0, GFXDECLTYPE_FLOAT3, 0, GFXDECLUSAGE_POSITION, 0},
                                          {0, 12, GFXDECLTYPE_FLOAT3, 0, GFXDECLUSAGE_NORMAL, 0},
                                          {0, 24, GFXDECLTYPE_FLOAT2, 0, GFXDECLUSAGE_TEXCOORD, 0},
                                          GFXDECL_END};
    std::shared_ptr<IGfxVertexDeclaration> decl;
    VT_DXCHECK(device->CreateVertexDeclaration(elements, &decl));
    VT_DXCHECK(device->SetVertexDeclaration(decl));

    SetTextureStageStateCached(3, GFXTSS_COLORARG1, GFXTA_CURRENT);
    SetTextureStageStateCached(3, GFXTSS_COLOROP, GFXTOP_MODULATE);
    SetTextureStageStateCached(3, GFXTSS_COLORARG2, GFXTA_TEXTURE);
    SetTextureStageStateCached(3, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    SetTextureStageStateCached(3, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    SetSamplerStateCached(3, GFXSAMP_ADDRESSU, GFXTADDRESS_WRAP);
    SetSamplerStateCached(3, GFXSAMP_ADDRESSV, GFXTADDRESS_WRAP);
    SetSamplerStateCached(3, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
    SetSamplerStateCached(3, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
    SetSamplerStateCached(3, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
    if (m_requested.texture)
        VT_DXCHECK(device->SetTexture(3, m_requested.texture->GetDeviceTexture()));
    if (m_requested.rampTexture)
        VT_DXCHECK(device->SetTexture(2, m_requested.rampTexture->GetDeviceTexture()));
    VT_DXCHECK(device->SetTexture(0, m_normalizationCube));
    // Stage 0 now holds the cube: the next ordinary draw must bind its texture again.
    m_stage0Stale = true;
    // Clearing the bound texture matters for proxies, which are skipped in ApplyState when their
    // base still counts as bound.
    m_applied.boundTexture = nullptr;
    m_applied.blendMode = TRenderState::kUnknown;
}

// Shared first half of both draw methods; answers how many primitives to draw. ApplyState must
// come first, because the branch below reads the applied shade mode. The three unlit kinds go
// straight to their format, while meshes are lit and choose by shade mode: -1, 1 and 2 ordinary, 3
// toon, the rest wireframe.
uint32_t TRendererImpl::PrepareDraw(IGfxDevice* device, int32_t kind, int32_t type, int32_t count)
{
    ApplyState();
    if (kind == kVertexColored || kind == kVertex2d || kind == kVertexTransformed)
    {
        SetRenderStateCached(GFXRS_LIGHTING, 0);
        SetVertexFormat(device, kind);
    }
    else
    {
        SetRenderStateCached(GFXRS_LIGHTING, 1);
        const int32_t shade = m_applied.shadeMode;
        if (shade == -1 || shade == 1 || shade == 2)
            SetVertexFormat(device, kind);
        else if (shade == 3)
            SetupToonPath(device);
        else
        {
            VT_DXCHECK(device->SetRenderState(GFXRS_FILLMODE, GFXFILL_WIREFRAME));
            SetVertexFormat(device, kind);
        }
    }
    return PrimitiveCount(type, count);
}

void TRendererImpl::AfterDraw(IGfxDevice* device)
{
    // Wireframe is restored after every mesh draw, so that it never leaks into later (2D) draws.
    const int32_t shade = m_applied.shadeMode;
    // Must cover the modes for which PrepareDraw switches to wireframe. The ordinary and toon
    // modes leave the fill mode alone and need no restoring.
    if (shade == 0 || shade >= 4)
    {
        device->SetRenderState(GFXRS_FILLMODE, GFXFILL_SOLID);
        device->SetRenderState(GFXRS_ANTIALIASEDLINEENABLE, 0);
    }
}

// Draws from the caller's own memory, without a vertex buffer. A lost or absent device, missing
// data or a count of 0 makes it a quiet no-op.
void TRendererImpl::DrawVertices(int32_t type, const TVertexSet& vertices)
{
    IGfxDevice* device = GetDevice();
    if (m_lost || !device || !vertices.GetData() || vertices.GetCount() <= 0)
        return;
    const int32_t kind = vertices.GetKind();
    const uint32_t primitives = PrepareDraw(device, kind, type, vertices.GetCount());
    if (primitives > 0)
    {
        // Line lists of screen-space vertices are spans (text's): the device may fill them at once.
        GfxResult r =
            type == kPrimLineList && kind == kVertexTransformed
                ? device->DrawLevelSpans(primitives, vertices.GetData(), VertexStride(kind))
                : device->DrawPrimitiveUP(uint32_t(type), primitives, vertices.GetData(), VertexStride(kind));
        if (r == GFXERR_OUTOFVIDEOMEMORY)
            LogMessage("DrawVertices out of video memory");
        else if (GfxFailed(r))
            LogDxError(r, __LINE__);
    }
    // Stands outside the primitive test because PrepareDraw may have turned wireframe on even when
    // the count came to 0, as with two vertices of a triangle list. The unlit kinds never reach
    // that switch.
    if (kind != kVertexColored && kind != kVertex2d && kind != kVertexTransformed)
        AfterDraw(device);
}

// Here count is the number of indices, and the primitives follow from it and not from the
// vertices: 6 indices over 4 vertices of a triangle list draw 2 triangles. Indices have 16 bits,
// so they can reach only the first 65536 vertices.
void TRendererImpl::DrawIndexedVertices(int32_t type, const TVertexSet& vertices, const uint16_t* indices,
                                        int32_t count)
{
    IGfxDevice* device = GetDevice();
    if (m_lost || !device || !vertices.GetData() || !indices || count <= 0 || vertices.GetCount() <= 0)
        return;
    const int32_t kind = vertices.GetKind();
    const uint32_t primitives = PrepareDraw(device, kind, type, count);
    if (primitives > 0)
        VT_DXCHECK(device->DrawIndexedPrimitiveUP(uint32_t(type), 0, uint32_t(vertices.GetCount()),
                                                  primitives, indices, GFXFMT_INDEX16, vertices.GetData(),
                                                  VertexStride(kind)));
    if (kind != kVertexColored && kind != kVertex2d && kind != kVertexTransformed)
        AfterDraw(device);
}
} // namespace TS50
