// The software graphics device.
#include "platform/graphics/softdevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TS50
{

namespace
{

// Also bounds the back buffer and is what GetDeviceCaps reports. Sides up to this value fit
// int32_t, which the clear and scissor rectangles built from them rely on.
constexpr uint32_t kMaxTextureSide = 8192;
// Exclusive bound on a light's index. Lights sit in a map keyed by index, so high or scattered
// indices need no slots in between.
constexpr uint32_t kMaxLightIndex = 1024;
// Inclusive bound on each side of a cursor image, checked in SetCursorProperties.
constexpr uint32_t kMaxCursorSide = 256;

// A power of two has one bit set, and subtracting one clears it while setting all bits below: 8 &
// 7 is 0, but 12 & 11 is 8. Zero needs its own test because 0 & 0xFFFFFFFF is 0 as well.
bool IsPow2(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Both formats take 32 bits a pixel. Clear and Present address targets as 32-bit pixels with pitch
// / 4, so a format of another size must not be added here without changing them.
bool IsRenderTargetFormat(GfxFormat f)
{
    return f == GFXFMT_A8R8G8B8 || f == GFXFMT_X8R8G8B8;
}

// Answers null for a null pointer and for a surface of another implementation, so callers need one
// test for both. The pointer is borrowed: the shared pointer passed in must outlive its use.
SoftSurface* AsSoft(const std::shared_ptr<IGfxSurface>& s)
{
    return dynamic_cast<SoftSurface*>(s.get());
}

} // namespace

// ---- Shared helpers of the interface ------------------------------------------------------------

const char* GfxResultName(GfxResult r)
{
    switch (r)
    {
    case GFX_OK:
        return "GFX_OK";
    case GFXERR_DEVICELOST:
        return "GFXERR_DEVICELOST";
    case GFXERR_DEVICENOTRESET:
        return "GFXERR_DEVICENOTRESET";
    case GFXERR_INVALIDCALL:
        return "GFXERR_INVALIDCALL";
    case GFXERR_NOTAVAILABLE:
        return "GFXERR_NOTAVAILABLE";
    case GFXERR_OUTOFVIDEOMEMORY:
        return "GFXERR_OUTOFVIDEOMEMORY";
    case GFXERR_WASSTILLDRAWING:
        return "GFXERR_WASSTILLDRAWING";
    default:
        return "GFXERR_UNKNOWN";
    }
}

const char* GfxResultDescription(GfxResult r)
{
    switch (r)
    {
    case GFX_OK:
        return "The call succeeded.";
    case GFXERR_DEVICELOST:
        return "The device has been lost and cannot be reset yet.";
    case GFXERR_DEVICENOTRESET:
        return "The device has been lost and can be reset now.";
    case GFXERR_INVALIDCALL:
        return "The call was invalid, for example because of a bad parameter.";
    case GFXERR_NOTAVAILABLE:
        return "The device does not support the queried technique.";
    case GFXERR_OUTOFVIDEOMEMORY:
        return "Not enough display memory to perform the operation.";
    default:
        return "Unknown error.";
    }
}

// Adds up the bytes of one vertex from its format flags. For GFXFVF_XYZRHW with diffuse and one
// texture coordinate set this is 16 + 4 + 8 = 28. Zero means the format has no usable position,
// which SetFVF takes as invalid.
uint32_t GfxFvfStride(uint32_t fvf)
{
    // The position type is one value held in these bits, not a set of independent flags, so it is
    // masked out and compared as a whole.
    uint32_t pos = fvf & 0x00E;
    uint32_t size = pos == GFXFVF_XYZ ? 12 : pos == GFXFVF_XYZRHW ? 16 : 0;
    if (size == 0)
        return 0;
    if (fvf & GFXFVF_NORMAL)
        size += 12;
    if (fvf & GFXFVF_DIFFUSE)
        size += 4;
    if (fvf & 0x080) // specular colour
        size += 4;
    // Bits 8 to 11 count the texture coordinate sets, each taken as two floats: a count of 2 adds
    // 16 bytes.
    size += 8 * ((fvf >> 8) & 0xF);
    return size;
}

GfxMatrix GfxMatrix::Identity()
{
    GfxMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

GfxMatrix GfxMatrix::operator*(const GfxMatrix& o) const
{
    // The product is built in a matrix of its own, so a result may be assigned back to either
    // operand without disturbing the sums still to come.
    GfxMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

std::shared_ptr<IGfxSystem> CreateSoftwareGfxSystem(const GfxSystemOptions& options)
{
    return std::make_shared<SoftSystem>(options);
}

// ---- System -------------------------------------------------------------------------------------

GfxResult SoftSystem::CheckDeviceFormat(uint32_t usage, GfxResourceType type, GfxFormat format)
{
    if (type != GFXRTYPE_TEXTURE && type != GFXRTYPE_CUBETEXTURE && type != GFXRTYPE_SURFACE)
        return GFXERR_NOTAVAILABLE;
    // Render-target use decides the answer alone, ahead of the query bits and the depth formats,
    // so the 16-bit restriction below does not reach it.
    if (usage & GFXUSAGE_RENDERTARGET)
        return IsRenderTargetFormat(format) ? GFX_OK : GFXERR_NOTAVAILABLE;
    // The rasteriser blends, wraps and samples mip-maps in every format it draws into.
    if ((usage & (GFXUSAGE_QUERY_POSTPIXELSHADER_BLENDING | GFXUSAGE_QUERY_WRAPANDMIP)) &&
        IsRenderTargetFormat(format))
        return GFX_OK;
    if (usage & GFXUSAGE_DEPTHSTENCIL)
        return (format == GFXFMT_D16 || format == GFXFMT_D32) ? GFX_OK : GFXERR_NOTAVAILABLE;
    // This option narrows plain textures to the 16-bit formats. A blending or mip query about a
    // format that is no render target gets here too and is answered like a plain texture.
    if (m_options.only16BitTextures)
    {
        switch (format)
        {
        case GFXFMT_A1R5G5B5:
        case GFXFMT_A4R4G4B4:
        case GFXFMT_R5G6B5:
        case GFXFMT_X1R5G5B5:
        case GFXFMT_X4R4G4B4:
            return GFX_OK;
        default:
            return GFXERR_NOTAVAILABLE;
        }
    }
    return (format == GFXFMT_A8R8G8B8 || format == GFXFMT_X8R8G8B8) ? GFX_OK : GFXERR_NOTAVAILABLE;
}

GfxResult SoftSystem::CreateDevice(const GfxPresentParameters& params,
                                   std::shared_ptr<IGfxPresenter> presenter,
                                   std::shared_ptr<IGfxDevice>* device)
{
    if (!device)
        return GFXERR_INVALIDCALL;
    // Cleared before anything can fail, so a caller that ignores the result holds null and not an
    // earlier device.
    device->reset();
    auto d = std::make_shared<SoftDevice>(m_options, std::move(presenter));
    // Building the buffers can fail, which a constructor could report only by throwing; the device
    // is handed out only once Init has succeeded.
    if (!d->Init(params))
        return GFXERR_INVALIDCALL;
    *device = d;
    return GFX_OK;
}

// ---- Device life cycle --------------------------------------------------------------------------

SoftDevice::SoftDevice(const GfxSystemOptions& options, std::shared_ptr<IGfxPresenter> presenter)
    : m_options(options), m_presenter(std::move(presenter)), m_shared(std::make_shared<SoftDeviceShared>())
{
    // The shared block is also given to the textures and surfaces this device creates, so the
    // limit is kept there and not in the device alone.
    m_shared->memoryLimit = options.textureMemoryLimit;
    // plainRasterLoops wins over an explicit thread count; a count of 0 means one thread per
    // processor the process may use.
    const int threads = options.plainRasterLoops ? 1
                        : options.rasterThreads  ? int(options.rasterThreads)
                                                 : TSoftBands::ProcessorCount();
    // At most one of the two helpers exists: bands with several threads, the near-first run with
    // one. With plainRasterLoops there is neither, and drawing is never deferred by them. Code
    // that uses either has to test its pointer.
    if (threads > 1)
    {
        m_bands = std::make_shared<TSoftBands>(threads);
        m_shared->bands = m_bands;
    }
    else if (!options.plainRasterLoops)
    {
        m_nearFirst = std::make_shared<TSoftNearFirstRun>();
        m_shared->nearFirst = m_nearFirst;
    }
}

SoftDevice::~SoftDevice()
{
    FlushBands(); // render-target textures outlive the device
    // Follows the flush, as it does in Reset and SetDepthStencilSurface: these are the points
    // where the depth surface goes away or is exchanged.
    if (m_nearFirst)
        m_nearFirst->Settle();
}

// Completes whatever drawing has been put off. It has to run before target pixels are read, handed
// out or replaced, which is why Present, EndScene, Reset, the target setters, GetRenderTargetData
// and SetCursorProperties all call it. With nothing deferred it costs next to nothing to call
// again.
void SoftDevice::FlushBands()
{
    if (m_nearFirst)
        m_nearFirst->Flush();
    if (m_bands)
        m_bands->Flush();
}

bool SoftDevice::Init(const GfxPresentParameters& params)
{
    // The swap chain comes first because SetDefaultStates takes the targets from it and the
    // viewport and scissor sizes from the parameters it stores.
    if (!CreateSwapChain(params))
        return false;
    SetDefaultStates();
    return true;
}

// Checks the parameters and allocates the back buffer before touching a member, so a call refused
// up to that point leaves the earlier buffers and m_params as they were.
bool SoftDevice::CreateSwapChain(const GfxPresentParameters& params)
{
    if (!IsRenderTargetFormat(params.BackBufferFormat) || params.BackBufferWidth == 0 ||
        params.BackBufferHeight == 0 || params.BackBufferWidth > kMaxTextureSide ||
        params.BackBufferHeight > kMaxTextureSide)
        return false;
    // The depth format is looked at only when a depth surface is asked for; otherwise its field
    // may hold anything.
    if (params.EnableAutoDepthStencil && params.AutoDepthStencilFormat != GFXFMT_D16 &&
        params.AutoDepthStencilFormat != GFXFMT_D32)
        return false;
    auto img = std::make_shared<SoftImage>();
    if (!img->Allocate(params.BackBufferFormat, params.BackBufferWidth, params.BackBufferHeight))
        return false;
    GfxSurfaceDesc d;
    d.Format = params.BackBufferFormat;
    d.Usage = GFXUSAGE_RENDERTARGET;
    d.Pool = GFXPOOL_DEFAULT;
    d.Width = params.BackBufferWidth;
    d.Height = params.BackBufferHeight;
    // The swap chain belongs to the device; it does not count among the resources a reset waits for.
    m_backBuffer = std::make_shared<SoftSurface>(nullptr, d, img, nullptr, 0);
    // Dropped even when no new one follows, or a reset without automatic depth would keep a
    // surface of the old size.
    m_autoDepth.reset();
    if (params.EnableAutoDepthStencil)
    {
        auto dimg = std::make_shared<SoftImage>();
        dimg->Allocate(params.AutoDepthStencilFormat, d.Width, d.Height);
        // The copy gives the depth surface the size and pool of the back buffer; only format and
        // usage differ.
        GfxSurfaceDesc dd = d;
        dd.Format = params.AutoDepthStencilFormat;
        dd.Usage = GFXUSAGE_DEPTHSTENCIL;
        m_autoDepth = std::make_shared<SoftSurface>(nullptr, dd, dimg, nullptr, 0);
    }
    m_params = params;
    return true;
}

// Puts every binding and state back to its starting value, for a new device and after a successful
// reset. Callers therefore have to send their own states, textures, lights and shaders again after
// Reset.
void SoftDevice::SetDefaultStates()
{
    // The arrays are written directly below, past the setters that would notice a change, so the
    // raster state has to be marked for rebuilding here.
    m_stateDirty = true;
    m_renderTarget = m_backBuffer;
    m_depthStencil = m_autoDepth;
    m_viewport = GfxViewport{0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
    m_scissor = GfxRect{0, 0, int32_t(m_params.BackBufferWidth), int32_t(m_params.BackBufferHeight)};
    m_world = m_view = m_projection = GfxMatrix::Identity();
    m_transformDirty = true;

    // Zero comes first and the exceptions after it. A state not named below starts at 0, which for
    // switches such as GFXRS_SCISSORTESTENABLE means off.
    std::fill(std::begin(m_rs), std::end(m_rs), 0u);
    // Depth testing starts on only when the swap chain brought a depth surface to test against.
    m_rs[GFXRS_ZENABLE] = m_autoDepth ? 1u : 0u;
    m_rs[GFXRS_FILLMODE] = GFXFILL_SOLID;
    m_rs[GFXRS_SHADEMODE] = GFXSHADE_GOURAUD;
    m_rs[GFXRS_ZWRITEENABLE] = 1;
    // One times the source plus zero times the target: if blending is switched on with no factors
    // set, the source still replaces the target.
    m_rs[GFXRS_SRCBLEND] = GFXBLEND_ONE;
    m_rs[GFXRS_DESTBLEND] = GFXBLEND_ZERO;
    m_rs[GFXRS_CULLMODE] = GFXCULL_CCW;
    m_rs[GFXRS_ZFUNC] = GFXCMP_LESSEQUAL;
    m_rs[GFXRS_ALPHAFUNC] = GFXCMP_ALWAYS;
    m_rs[GFXRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_rs[GFXRS_CLIPPING] = 1;
    m_rs[GFXRS_LIGHTING] = 1;
    m_rs[GFXRS_COLORVERTEX] = 1;
    m_rs[GFXRS_DIFFUSEMATERIALSOURCE] = GFXMCS_COLOR1;
    m_rs[GFXRS_SPECULARMATERIALSOURCE] = GFXMCS_COLOR2;
    // One bit for each of the four colour channels, so all are written.
    m_rs[GFXRS_COLORWRITEENABLE] = 0xF;
    m_rs[GFXRS_BLENDOP] = GFXBLENDOP_ADD;
    m_rs[GFXRS_SRCBLENDALPHA] = GFXBLEND_ONE;
    m_rs[GFXRS_DESTBLENDALPHA] = GFXBLEND_ZERO;
    m_rs[GFXRS_BLENDOPALPHA] = GFXBLENDOP_ADD;

    for (uint32_t s = 0; s < GFX_MAX_TEXTURE_STAGES; ++s)
    {
        std::fill(std::begin(m_tss[s]), std::end(m_tss[s]), 0u);
        // Only stage 0 works at first, multiplying the texture with the incoming colour. A
        // disabled colour operation ends the chain of stages, so the later ones have no effect
        // until switched on.
        m_tss[s][GFXTSS_COLOROP] = s == 0 ? GFXTOP_MODULATE : GFXTOP_DISABLE;
        m_tss[s][GFXTSS_COLORARG1] = GFXTA_TEXTURE;
        m_tss[s][GFXTSS_COLORARG2] = GFXTA_CURRENT;
        // Alpha comes from the texture alone at first; the vertex alpha has no part in it until
        // the caller picks another operation.
        m_tss[s][GFXTSS_ALPHAOP] = s == 0 ? GFXTOP_SELECTARG1 : GFXTOP_DISABLE;
        m_tss[s][GFXTSS_ALPHAARG1] = GFXTA_TEXTURE;
        m_tss[s][GFXTSS_ALPHAARG2] = GFXTA_CURRENT;
        // Each stage reads the coordinate set of its own number, not set 0, so several stages on
        // one set need this state changed.
        m_tss[s][GFXTSS_TEXCOORDINDEX] = s;
        m_textures[s].reset();
    }
    for (uint32_t s = 0; s < GFX_MAX_SAMPLERS; ++s)
    {
        std::fill(std::begin(m_samp[s]), std::end(m_samp[s]), 0u);
        m_samp[s][GFXSAMP_ADDRESSU] = m_samp[s][GFXSAMP_ADDRESSV] = m_samp[s][GFXSAMP_ADDRESSW] =
            GFXTADDRESS_WRAP;
        m_samp[s][GFXSAMP_MAGFILTER] = m_samp[s][GFXSAMP_MINFILTER] = GFXTEXF_POINT;
        m_samp[s][GFXSAMP_MIPFILTER] = GFXTEXF_NONE;
    }
    m_material = GfxMaterial{};
    // GetLight and GetLightEnable fail for an index after this until SetLight or LightEnable
    // creates its slot again.
    m_lights.clear();
    m_fvf = 0;
    m_vertexShader.reset();
    m_pixelShader.reset();
    m_decl.reset();
    std::memset(m_vsConst, 0, sizeof(m_vsConst));
    std::memset(m_psConst, 0, sizeof(m_psConst));
}

GfxResult SoftDevice::TestCooperativeLevel()
{
    // Reset marks the device lost when it cannot build a swap chain. Another Reset is then the way
    // out, so the answer is that it can be reset now.
    return m_lost ? GFXERR_DEVICENOTRESET : GFX_OK;
}

// Fails in two ways that callers have to tell apart. Inside a scene or with default-pool resources
// alive it is refused and the device stays usable; when the new swap chain cannot be built the
// device becomes lost. Both answer GFXERR_INVALIDCALL, and TestCooperativeLevel shows which it
// was.
GfxResult SoftDevice::Reset(const GfxPresentParameters& params)
{
    // As with a real device, every default-pool resource must be gone before a reset.
    FlushBands();
    // Has to come before the depth surface is let go below.
    if (m_nearFirst)
        m_nearFirst->Settle();
    if (m_inScene || m_shared->defaultPoolResources > 0)
        return GFXERR_INVALIDCALL;
    m_renderTarget.reset();
    m_depthStencil.reset();
    if (!CreateSwapChain(params))
    {
        // From here Present and BeginScene fail and Clear does nothing, until a later Reset
        // succeeds.
        m_lost = true;
        return GFXERR_INVALIDCALL;
    }
    SetDefaultStates();
    // The cursor image does not survive a reset: it has to be set and shown again.
    m_cursor.clear();
    m_cursorVisible = false;
    m_lost = false;
    return GFX_OK;
}

GfxResult SoftDevice::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps)
        return GFXERR_INVALIDCALL;
    // Only these two restrictions are passed on, the same two CreateTexture enforces, so the caps
    // never announce a limit that creation ignores.
    caps->TextureCaps = m_options.textureCaps & (GFXPTEXTURECAPS_POW2 | GFXPTEXTURECAPS_SQUAREONLY);
    caps->MaxTextureWidth = caps->MaxTextureHeight = kMaxTextureSide;
    caps->MaxPrimitiveCount = m_options.maxPrimitiveCount;
    caps->MaxVertexIndex = 0xFFFFFF;
    // Limits the lights in use at once, not their indices, which run up to kMaxLightIndex - 1.
    caps->MaxActiveLights = 8;
    return GFX_OK;
}

GfxResult SoftDevice::Present()
{
    if (m_lost)
        return GFXERR_DEVICELOST;
    if (m_inScene)
        return GFXERR_INVALIDCALL;
    // With back buffer drawing switched off there is no new frame to show; the call succeeds
    // without reaching the presenter.
    if (!m_backBufferDrawing)
        return GFX_OK;
    FlushBands();
    SoftImage& bb = m_backBuffer->Image();
    const uint32_t w = bb.width, h = bb.height;
    // The cursor, straight alpha over the frame, is drawn into the back buffer only while the frame is
    // handed over; the pixels under it are put back after, so captures of the back buffer never show it.
    uint32_t* const pixels = bb.Pixels32();
    // The image's pitch is in bytes, while pixels are addressed, and handed to the presenter, in
    // units of four bytes: 2560 bytes are 640 pixels.
    const uint32_t pitch = bb.pitch / 4;
    const bool cursor = m_cursorVisible && !m_cursor.empty();
    // Signed 64-bit arithmetic, because the hot spot can push the image past the left or top edge.
    // A cursor at x = 3 with its hot spot at 10 starts at -7; drawing then begins at column 0 with
    // the image's column 7.
    const int64_t ox = int64_t(m_cursorX) - m_hotX, oy = int64_t(m_cursorY) - m_hotY;
    const int64_t left = std::max<int64_t>(ox, 0), top = std::max<int64_t>(oy, 0);
    // Without a cursor both ends are 0, so the save and restore loops run no turn. With one, a
    // 32-pixel image starting at 630 on a 640-pixel frame ends at 640 and shows ten columns.
    const int64_t right = cursor ? std::min<int64_t>(ox + m_cursorW, w) : 0;
    const int64_t bottom = cursor ? std::min<int64_t>(oy + m_cursorH, h) : 0;
    m_underCursor.clear();
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x)
        {
            uint32_t& d = pixels[size_t(y) * pitch + size_t(x)];
            // Saved before the pixel is overwritten, row by row; the restoring loop below must
            // walk in exactly this order.
            m_underCursor.push_back(d);
            const uint32_t s = m_cursor[size_t(y - oy) * m_cursorW + size_t(x - ox)];
            const uint32_t a = s >> 24;
            // The blended pixel is always opaque, whatever alpha the frame or the cursor had
            // there.
            uint32_t out = 0xFF000000u;
            for (int c = 0; c < 24; c += 8)
            {
                uint32_t sc = (s >> c) & 0xFF, dc = (d >> c) & 0xFF;
                // Divides by 255 with rounding, using shifts only. For sc = 255, dc = 0 and a =
                // 128, v is 32768, and (32768 + 128) >> 8 gives 128. Alpha 255 gives exactly the
                // cursor's colour and alpha 0 exactly the frame's.
                uint32_t v = sc * a + dc * (255 - a) + 128;
                out |= (((v + (v >> 8)) >> 8) & 0xFF) << c;
            }
            d = out;
        }
    // The result is kept, not returned at once, because the pixels have to be put back even when
    // the presenter fails. Having no presenter counts as success.
    const bool presented = !m_presenter || m_presenter->Present(pixels, w, h, pitch);
    size_t k = 0;
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x)
            pixels[size_t(y) * pitch + size_t(x)] = m_underCursor[k++];
    return presented ? GFX_OK : GFXERR_INVALIDCALL;
}

GfxResult SoftDevice::BeginScene()
{
    if (m_lost)
        return GFXERR_DEVICELOST;
    // Scenes do not nest. While one is open, Present, Reset and SetDialogBoxMode are refused too.
    if (m_inScene)
        return GFXERR_INVALIDCALL;
    m_inScene = true;
    return GFX_OK;
}

GfxResult SoftDevice::SetDialogBoxMode(bool)
{
    // The mode cannot change while the device is lost or in the middle of a scene.
    if (m_lost)
        return GFXERR_DEVICELOST;
    return m_inScene ? GFXERR_INVALIDCALL : GFX_OK;
}

GfxResult SoftDevice::EndScene()
{
    if (!m_inScene)
        return GFXERR_INVALIDCALL;
    m_inScene = false;
    // Deferred drawing is finished by the end of the scene, so the targets hold the frame before
    // anyone asks for it.
    FlushBands();
    return GFX_OK;
}

// Fills the part of each rectangle that lies inside the viewport and, when its test is on, the
// scissor rectangle. With bands the fill is recorded among the draws; otherwise it is done at
// once, after the near-first run has drawn what it held back.
GfxResult SoftDevice::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil)
{
    if ((flags & (GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER | GFXCLEAR_STENCIL)) == 0 || (count > 0 && !rects))
        return GFXERR_INVALIDCALL;
    if ((flags & GFXCLEAR_ZBUFFER) && !m_depthStencil)
        return GFXERR_INVALIDCALL;
    // Reported as success so that callers can go on with their frame. Switching off back buffer
    // drawing does not stop clears of other render targets.
    if (m_lost || (!m_backBufferDrawing && m_renderTarget == m_backBuffer))
        return GFX_OK;
    if (!(z >= 0.0f))
        z = 0.0f; // NaN too
    z = std::min(z, 1.0f);
    // Snaps the value to the nearest of the 65536 steps a D16 surface can hold, since depth is
    // kept as float. For 0.5 the product 32767.5 rounds to 32768, giving about 0.5000076.
    if (m_depthStencil && m_depthStencil->Desc().Format == GFXFMT_D16)
        z = float(std::lrint(double(z) * 65535.0)) / 65535.0f;
    GfxRect area{int32_t(m_viewport.X), int32_t(m_viewport.Y), int32_t(m_viewport.X + m_viewport.Width),
                 int32_t(m_viewport.Y + m_viewport.Height)};
    if (m_rs[GFXRS_SCISSORTESTENABLE])
    {
        area.left = std::max(area.left, m_scissor.left);
        area.top = std::max(area.top, m_scissor.top);
        area.right = std::min(area.right, m_scissor.right);
        area.bottom = std::min(area.bottom, m_scissor.bottom);
    }
    if (m_nearFirst)
        m_nearFirst->Flush(); // the kept draws come first
    // No rectangles means the whole area, done as a single turn that skips the intersection. With
    // rectangles, one lying outside the area comes out inverted, and the direct fills below then
    // draw nothing for it.
    uint32_t n = count == 0 ? 1 : count;
    for (uint32_t i = 0; i < n; ++i)
    {
        GfxRect r = area;
        if (count > 0)
        {
            r.left = std::max(r.left, rects[i].left);
            r.top = std::max(r.top, rects[i].top);
            r.right = std::min(r.right, rects[i].right);
            r.bottom = std::min(r.bottom, rects[i].bottom);
        }
        if (m_bands)
        {
            // In order with the recorded draws.
            SoftImage* target = (flags & GFXCLEAR_TARGET) ? &m_renderTarget->Image() : nullptr;
            SoftImage* depth =
                ((flags & GFXCLEAR_ZBUFFER) && m_depthStencil) ? &m_depthStencil->Image() : nullptr;
            if (target || depth)
                m_bands->Clear(r, target, color, depth, z);
            continue;
        }
        if (flags & GFXCLEAR_TARGET)
        {
            SoftImage& img = m_renderTarget->Image();
            // Colour and depth images may differ in size, so each fill clips to its own image and
            // not to the viewport alone.
            int32_t right = std::min(r.right, int32_t(img.width)),
                    bottom = std::min(r.bottom, int32_t(img.height));
            const int32_t left = std::max(r.left, 0);
            for (int32_t y = std::max(r.top, 0); y < bottom; ++y)
                if (left < right)
                    GfxFillPixels(img.Pixels32() + size_t(y) * (img.pitch / 4) + left, size_t(right - left),
                                  color);
        }
        if ((flags & GFXCLEAR_ZBUFFER) && m_depthStencil)
        {
            SoftImage& img = m_depthStencil->Image();
            int32_t right = std::min(r.right, int32_t(img.width)),
                    bottom = std::min(r.bottom, int32_t(img.height));
            const int32_t left = std::max(r.left, 0);
            // Depth rows are addressed by the image width in elements, unlike colour rows, which
            // go by the pitch.
            for (int32_t y = std::max(r.top, 0); y < bottom; ++y)
                if (left < right)
                    GfxFillDepths(img.depth.data() + size_t(y) * img.width + size_t(left),
                                  size_t(right - left), z);
            // The near-first run learns of the changed depth values only after they are written,
            // and as the rectangle already clipped to the depth image.
            if (m_nearFirst)
                m_nearFirst->Cleared(img.depth.data(), GfxRect{left, std::max(r.top, 0), right, bottom});
        }
    }
    return GFX_OK;
}

// ---- Viewport, scissor, transforms --------------------------------------------------------------

GfxResult SoftDevice::SetViewport(const GfxViewport& vp)
{
    m_stateDirty = true;
    SoftImage& img = m_renderTarget->Image();
    // The sums are made in 64 bits so they cannot wrap: X = 0xFFFFFFFF with Width = 2 would give 1
    // in 32 bits and pass. The depth tests are written as negations so that NaN is refused too.
    if (uint64_t(vp.X) + vp.Width > img.width || uint64_t(vp.Y) + vp.Height > img.height ||
        !(vp.MinZ >= 0.0f) || !(vp.MaxZ <= 1.0f) || !(vp.MinZ <= vp.MaxZ))
        return GFXERR_INVALIDCALL;
    m_viewport = vp;
    return GFX_OK;
}

GfxResult SoftDevice::GetViewport(GfxViewport* vp)
{
    if (!vp)
        return GFXERR_INVALIDCALL;
    *vp = m_viewport;
    return GFX_OK;
}

GfxResult SoftDevice::SetScissorRect(const GfxRect& rect)
{
    m_stateDirty = true;
    // An empty rectangle is allowed and lets nothing through; only an inverted one is refused. It
    // is not checked against the target, so whoever uses it has to clip.
    if (rect.left > rect.right || rect.top > rect.bottom)
        return GFXERR_INVALIDCALL;
    m_scissor = rect;
    return GFX_OK;
}

GfxResult SoftDevice::GetScissorRect(GfxRect* rect)
{
    if (!rect)
        return GFXERR_INVALIDCALL;
    *rect = m_scissor;
    return GFX_OK;
}

GfxResult SoftDevice::SetTransform(uint32_t state, const GfxMatrix& m)
{
    // Matrices have a dirty flag of their own, apart from the raster state. It is set before the
    // state is known to be valid, which costs at most a needless rebuild.
    m_transformDirty = true;
    switch (state)
    {
    case GFXTS_WORLD:
        m_world = m;
        return GFX_OK;
    case GFXTS_VIEW:
        m_view = m;
        return GFX_OK;
    case GFXTS_PROJECTION:
        m_projection = m;
        return GFX_OK;
    default:
        return GFXERR_INVALIDCALL;
    }
}

GfxResult SoftDevice::GetTransform(uint32_t state, GfxMatrix* m)
{
    if (!m)
        return GFXERR_INVALIDCALL;
    switch (state)
    {
    case GFXTS_WORLD:
        *m = m_world;
        return GFX_OK;
    case GFXTS_VIEW:
        *m = m_view;
        return GFX_OK;
    case GFXTS_PROJECTION:
        *m = m_projection;
        return GFX_OK;
    default:
        return GFXERR_INVALIDCALL;
    }
}

// ---- States -------------------------------------------------------------------------------------

// The setters below mark the raster state for rebuilding only when a value changes: callers send the
// same states again and again, and each rebuilt state is one more for the bands to set up.
GfxResult SoftDevice::SetRenderState(uint32_t state, uint32_t value)
{
    // The bound protects the array only. Values are stored as given, so whoever reads a state has
    // to cope with numbers that name no known mode.
    if (state >= GFX_RENDERSTATE_COUNT)
        return GFXERR_INVALIDCALL;
    if (m_rs[state] != value)
        m_stateDirty = true;
    m_rs[state] = value;
    return GFX_OK;
}

GfxResult SoftDevice::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= GFX_RENDERSTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_rs[state];
    return GFX_OK;
}

GfxResult SoftDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= GFX_MAX_TEXTURE_STAGES || state >= GFX_TEXTURESTAGESTATE_COUNT)
        return GFXERR_INVALIDCALL;
    if (m_tss[stage][state] != value)
        m_stateDirty = true;
    m_tss[stage][state] = value;
    return GFX_OK;
}

GfxResult SoftDevice::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value)
{
    if (stage >= GFX_MAX_TEXTURE_STAGES || state >= GFX_TEXTURESTAGESTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_tss[stage][state];
    return GFX_OK;
}

GfxResult SoftDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (sampler >= GFX_MAX_SAMPLERS || state >= GFX_SAMPLERSTATE_COUNT)
        return GFXERR_INVALIDCALL;
    if (m_samp[sampler][state] != value)
        m_stateDirty = true;
    m_samp[sampler][state] = value;
    return GFX_OK;
}

GfxResult SoftDevice::GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value)
{
    if (sampler >= GFX_MAX_SAMPLERS || state >= GFX_SAMPLERSTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_samp[sampler][state];
    return GFX_OK;
}

GfxResult SoftDevice::SetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture> texture)
{
    if (stage >= GFX_MAX_TEXTURE_STAGES)
        return GFXERR_INVALIDCALL;
    // A null texture skips this test and unbinds the stage.
    if (auto* t = dynamic_cast<SoftTexture*>(texture.get()))
        if (t->Desc().Pool == GFXPOOL_SYSTEMMEM || t->Desc().Pool == GFXPOOL_SCRATCH)
            return GFXERR_INVALIDCALL; // system-memory textures are staging only
    // Compares which texture is bound, not its contents; new pixels in a texture already bound do
    // not mark anything here.
    if (m_textures[stage] != texture)
        m_stateDirty = true;
    // The stage shares ownership, so a texture the caller lets go of stays alive while it is
    // bound.
    m_textures[stage] = std::move(texture);
    return GFX_OK;
}

GfxResult SoftDevice::GetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture>* texture)
{
    if (stage >= GFX_MAX_TEXTURE_STAGES || !texture)
        return GFXERR_INVALIDCALL;
    *texture = m_textures[stage];
    return GFX_OK;
}

GfxResult SoftDevice::SetMaterial(const GfxMaterial& material)
{
    m_material = material;
    return GFX_OK;
}

GfxResult SoftDevice::GetMaterial(GfxMaterial* material)
{
    if (!material)
        return GFXERR_INVALIDCALL;
    *material = m_material;
    return GFX_OK;
}

GfxResult SoftDevice::SetLight(uint32_t index, const GfxLight& light)
{
    if (index >= kMaxLightIndex || light.Type < GFXLIGHT_POINT || light.Type > GFXLIGHT_DIRECTIONAL)
        return GFXERR_INVALIDCALL;
    // Only the description is replaced: a light that was already enabled stays enabled. A new
    // index gets its slot here.
    m_lights[index].light = light;
    return GFX_OK;
}

GfxResult SoftDevice::GetLight(uint32_t index, GfxLight* light)
{
    // Looked up with find, because indexing the map would create a slot for a light that was
    // merely asked about.
    auto it = m_lights.find(index);
    if (it == m_lights.end() || !light)
        return GFXERR_INVALIDCALL;
    *light = it->second.light;
    return GFX_OK;
}

GfxResult SoftDevice::LightEnable(uint32_t index, bool enable)
{
    if (index >= kMaxLightIndex)
        return GFXERR_INVALIDCALL;
    // Enabling a light never set gives the default white directional light along +z.
    auto it = m_lights.find(index);
    // Disabling an unknown light creates its slot as well, so GetLightEnable afterwards answers
    // false instead of failing.
    if (it == m_lights.end())
    {
        LightSlot slot;
        slot.light.Diffuse = {1, 1, 1, 0};
        slot.light.Direction = {0, 0, 1};
        it = m_lights.emplace(index, slot).first;
    }
    it->second.enabled = enable;
    return GFX_OK;
}

GfxResult SoftDevice::GetLightEnable(uint32_t index, bool* enable)
{
    auto it = m_lights.find(index);
    if (it == m_lights.end() || !enable)
        return GFXERR_INVALIDCALL;
    *enable = it->second.enabled;
    return GFX_OK;
}

GfxResult SoftDevice::SetFVF(uint32_t fvf)
{
    if (GfxFvfStride(fvf) == 0)
        return GFXERR_INVALIDCALL;
    m_fvf = fvf;
    // A vertex format replaces the declaration. The reverse does not hold: SetVertexDeclaration
    // leaves m_fvf as it is, so GetFVF still answers the last format set.
    m_decl.reset();
    return GFX_OK;
}

GfxResult SoftDevice::GetFVF(uint32_t* fvf)
{
    if (!fvf)
        return GFXERR_INVALIDCALL;
    *fvf = m_fvf;
    return GFX_OK;
}

GfxResult SoftDevice::CreateVertexShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader)
{
    // Each kind of shader has a single built-in program, and the object carries just its
    // identifier; there is no code to compile.
    if (!shader || program != GFXSHADER_TOON_VERTEX)
        return GFXERR_INVALIDCALL;
    *shader = std::make_shared<SoftShader>(program);
    return GFX_OK;
}

GfxResult SoftDevice::CreatePixelShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader)
{
    if (!shader || program != GFXSHADER_TOON_PIXEL)
        return GFXERR_INVALIDCALL;
    *shader = std::make_shared<SoftShader>(program);
    return GFX_OK;
}

GfxResult SoftDevice::SetVertexShader(std::shared_ptr<IGfxShader> shader)
{
    if (shader && shader->GetProgram() != GFXSHADER_TOON_VERTEX)
        return GFXERR_INVALIDCALL;
    if (m_vertexShader != shader)
        m_stateDirty = true; // the renderer sets none before every fixed-function draw
    m_vertexShader = std::move(shader);
    return GFX_OK;
}

GfxResult SoftDevice::SetPixelShader(std::shared_ptr<IGfxShader> shader)
{
    if (shader && shader->GetProgram() != GFXSHADER_TOON_PIXEL)
        return GFXERR_INVALIDCALL;
    if (m_pixelShader != shader)
        m_stateDirty = true; // the renderer sets none before every fixed-function draw
    m_pixelShader = std::move(shader);
    return GFX_OK;
}

GfxResult SoftDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count4)
{
    // Testing start first keeps 16 - start from wrapping, and comparing against the difference
    // avoids the overflow start + count4 could have. Start 14 with a count of 3 is refused, since
    // only 2 registers remain.
    if (!data || start > 16 || count4 > 16 - start)
        return GFXERR_INVALIDCALL;
    // Each register is four floats, 16 bytes. The comparison is by bits, so 0.0 and -0.0 count as
    // different, while a NaN sent again with the same bits counts as unchanged.
    if (std::memcmp(m_vsConst[start], data, size_t(count4) * 16) != 0)
        m_stateDirty = true;
    std::memcpy(m_vsConst[start], data, size_t(count4) * 16);
    return GFX_OK;
}

GfxResult SoftDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count4)
{
    // The same range check as for vertex constants, with 8 registers in place of 16.
    if (!data || start > 8 || count4 > 8 - start)
        return GFXERR_INVALIDCALL;
    if (std::memcmp(m_psConst[start], data, size_t(count4) * 16) != 0)
        m_stateDirty = true;
    std::memcpy(m_psConst[start], data, size_t(count4) * 16);
    return GFX_OK;
}

GfxResult SoftDevice::CreateVertexDeclaration(const GfxVertexElement* elements,
                                              std::shared_ptr<IGfxVertexDeclaration>* decl)
{
    if (!elements || !decl)
        return GFXERR_INVALIDCALL;
    auto d = std::make_shared<SoftVertexDeclaration>();
    // A stream of 0xFF ends the list. The limit of 16 keeps the loop from running on through an
    // array with no end mark.
    for (int i = 0; i < 16 && elements[i].Stream != 0xFF; ++i)
    {
        const GfxVertexElement& e = elements[i];
        // Vertices come from one stream, and each usage may appear only with index 0.
        if (e.Stream != 0 || e.UsageIndex != 0)
            return GFXERR_INVALIDCALL;
        if (e.Usage == GFXDECLUSAGE_POSITION && e.Type == GFXDECLTYPE_FLOAT3)
            d->positionOffset = e.Offset;
        else if (e.Usage == GFXDECLUSAGE_NORMAL && e.Type == GFXDECLTYPE_FLOAT3)
            d->normalOffset = e.Offset;
        else if (e.Usage == GFXDECLUSAGE_TEXCOORD && e.Type == GFXDECLTYPE_FLOAT2)
            d->texOffset = e.Offset;
        else
            return GFXERR_INVALIDCALL;
    }
    // A negative offset means the element was not given. The position is required; normal and
    // texture coordinates may be missing.
    if (d->positionOffset < 0)
        return GFXERR_INVALIDCALL;
    *decl = d;
    return GFX_OK;
}

GfxResult SoftDevice::SetVertexDeclaration(std::shared_ptr<IGfxVertexDeclaration> decl)
{
    auto d = std::dynamic_pointer_cast<SoftVertexDeclaration>(decl);
    // Null unbinds the declaration; a declaration of another implementation, which the cast turns
    // into null, is an error.
    if (decl && !d)
        return GFXERR_INVALIDCALL;
    m_decl = d;
    return GFX_OK;
}

// ---- Resources ----------------------------------------------------------------------------------

GfxResult SoftDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    GfxFormat format, GfxPool pool, std::shared_ptr<IGfxTexture>* texture)
{
    if (!texture)
        return GFXERR_INVALIDCALL;
    texture->reset();
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        pool > GFXPOOL_SCRATCH)
        return GFXERR_INVALIDCALL;
    // Refuses formats for which no channel layout is known.
    if (GfxGetFormatMasks(format).bits == 0)
        return GFXERR_INVALIDCALL;
    bool rt = (usage & GFXUSAGE_RENDERTARGET) != 0;
    // Render targets have to be in the default pool and in one of the two 32-bit formats that
    // clears and presenting can address.
    if (rt && (pool != GFXPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return GFXERR_INVALIDCALL;
    if ((usage & GFXUSAGE_DYNAMIC) && pool == GFXPOOL_MANAGED)
        return GFXERR_INVALIDCALL;
    if ((usage & GFXUSAGE_AUTOGENMIPMAP) && pool == GFXPOOL_SYSTEMMEM)
        return GFXERR_INVALIDCALL;
    // The size restrictions hold only for textures that can be bound. With the power-of-two limit
    // on, 640 by 480 is refused in the default pool but accepted in system memory, which
    // SetTexture would refuse to bind.
    if (pool != GFXPOOL_SYSTEMMEM && pool != GFXPOOL_SCRATCH)
    {
        if ((m_options.textureCaps & GFXPTEXTURECAPS_POW2) && (!IsPow2(width) || !IsPow2(height)))
            return GFXERR_INVALIDCALL;
        if ((m_options.textureCaps & GFXPTEXTURECAPS_SQUAREONLY) && width != height)
            return GFXERR_INVALIDCALL;
    }
    GfxSurfaceDesc d;
    d.Format = format;
    d.Type = GFXRTYPE_TEXTURE;
    // Other usage bits are dropped silently instead of being refused.
    d.Usage = usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DYNAMIC | GFXUSAGE_AUTOGENMIPMAP);
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    auto t = std::make_shared<SoftTexture>(m_shared, d, levels);
    // Failure here is reported as a lack of memory, since the parameters have passed their checks;
    // the caller's pointer is then still null.
    if (!t->Init())
        return GFXERR_OUTOFVIDEOMEMORY;
    *texture = t;
    return GFX_OK;
}

GfxResult SoftDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, GfxFormat format,
                                        GfxPool pool, std::shared_ptr<IGfxCubeTexture>* texture)
{
    if (!texture)
        return GFXERR_INVALIDCALL;
    texture->reset();
    // Cube textures are accepted in one form only: a single level, no usage flags, managed pool.
    // Levels may be 0 or 1.
    if (edge == 0 || edge > kMaxTextureSide || levels > 1 || usage != 0 || pool != GFXPOOL_MANAGED ||
        GfxGetFormatMasks(format).bits == 0)
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Type = GFXRTYPE_CUBETEXTURE;
    d.Pool = pool;
    d.Width = d.Height = edge;
    auto t = std::make_shared<SoftCubeTexture>(m_shared, d);
    if (!t->Init())
        return GFXERR_OUTOFVIDEOMEMORY;
    *texture = t;
    return GFX_OK;
}

GfxResult SoftDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                  GfxPool pool, std::shared_ptr<IGfxSurface>* surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    surface->reset();
    if (pool == GFXPOOL_MANAGED || pool > GFXPOOL_SCRATCH || GfxGetFormatMasks(format).bits == 0)
        return GFXERR_INVALIDCALL;
    auto img = std::make_shared<SoftImage>();
    if (!img->Allocate(format, width, height))
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    *surface = std::make_shared<SoftSurface>(m_shared, d, img, nullptr, 0);
    return GFX_OK;
}

GfxResult SoftDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                uint32_t multiSample, uint32_t quality, bool discard,
                                                std::shared_ptr<IGfxSurface>* surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    surface->reset();
    if (format != GFXFMT_D16 && format != GFXFMT_D32)
        return GFXERR_INVALIDCALL;
    // Multisampling is valid to ask for but not offered, hence a different error from that for a
    // wrong format.
    if (multiSample != 0 || quality != 0)
        return GFXERR_NOTAVAILABLE;
    auto img = std::make_shared<SoftImage>();
    if (!img->Allocate(format, width, height))
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = GFXUSAGE_DEPTHSTENCIL;
    d.Pool = GFXPOOL_DEFAULT;
    d.Width = width;
    d.Height = height;
    *surface = std::make_shared<SoftSurface>(m_shared, d, img, nullptr, 0);
    return GFX_OK;
}

GfxResult SoftDevice::GetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface>* surface)
{
    if (index != 0 || !surface)
        return GFXERR_INVALIDCALL;
    *surface = m_renderTarget;
    return GFX_OK;
}

// On success the viewport and scissor rectangle set earlier are replaced, so callers have to set
// theirs after the target, not before. Null is refused: a colour target cannot be unbound.
GfxResult SoftDevice::SetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface> surface)
{
    m_stateDirty = true;
    if (surface != m_renderTarget)
        FlushBands(); // the old target's pixels may be sampled next
    SoftSurface* s = AsSoft(surface);
    if (index != 0 || !s || !(s->Desc().Usage & GFXUSAGE_RENDERTARGET) ||
        !IsRenderTargetFormat(s->Desc().Format))
        return GFXERR_INVALIDCALL;
    // The cast needs no check of its own, as AsSoft has already found the type above.
    m_renderTarget = std::static_pointer_cast<SoftSurface>(surface);
    // A new target brings a viewport and scissor rectangle covering all of it.
    m_viewport = GfxViewport{0, 0, s->Desc().Width, s->Desc().Height, 0.0f, 1.0f};
    m_scissor = GfxRect{0, 0, int32_t(s->Desc().Width), int32_t(s->Desc().Height)};
    return GFX_OK;
}

GfxResult SoftDevice::GetDepthStencilSurface(std::shared_ptr<IGfxSurface>* surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    *surface = m_depthStencil;
    // With no depth surface bound the caller gets both a null pointer and an error.
    return m_depthStencil ? GFX_OK : GFXERR_NOTAVAILABLE;
}

GfxResult SoftDevice::SetDepthStencilSurface(std::shared_ptr<IGfxSurface> surface)
{
    m_stateDirty = true;
    if (surface != m_depthStencil)
    {
        // Work recorded against the old depth surface is finished while that surface is still
        // bound.
        FlushBands();
        if (m_nearFirst)
            m_nearFirst->Settle();
    }
    // Null is allowed here, unlike for the colour target: it detaches depth, and Clear with
    // GFXCLEAR_ZBUFFER then fails.
    if (!surface)
    {
        m_depthStencil.reset();
        return GFX_OK;
    }
    SoftSurface* s = AsSoft(surface);
    if (!s || !s->Image().IsDepth())
        return GFXERR_INVALIDCALL;
    m_depthStencil = std::static_pointer_cast<SoftSurface>(surface);
    return GFX_OK;
}

GfxResult SoftDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, std::shared_ptr<IGfxSurface>* surface)
{
    if (swapChain != 0 || index != 0 || !surface)
        return GFXERR_INVALIDCALL;
    *surface = m_backBuffer;
    return GFX_OK;
}

GfxResult SoftDevice::GetRenderTargetData(const std::shared_ptr<IGfxSurface>& renderTarget,
                                          const std::shared_ptr<IGfxSurface>& destination)
{
    SoftSurface* src = AsSoft(renderTarget);
    SoftSurface* dst = AsSoft(destination);
    // Equal size and format let the rows be copied as raw bytes without conversion. A locked
    // destination is refused because its owner may be using the bytes.
    if (!src || !dst || !(src->Desc().Usage & GFXUSAGE_RENDERTARGET) ||
        dst->Desc().Pool != GFXPOOL_SYSTEMMEM || src->Desc().Width != dst->Desc().Width ||
        src->Desc().Height != dst->Desc().Height || src->Desc().Format != dst->Desc().Format ||
        dst->Image().locked)
        return GFXERR_INVALIDCALL;
    if (m_lost)
        return GFXERR_DEVICELOST;
    // The source may be the target of draws that are still put off, so they are completed before
    // its bytes are read.
    FlushBands();
    SoftImage& a = src->Image();
    SoftImage& b = dst->Image();
    // Copied row by row because the two pitches need not be equal; padding at the end of a row is
    // left alone.
    for (uint32_t y = 0; y < a.height; ++y)
        std::memcpy(b.bytes.data() + size_t(y) * b.pitch, a.bytes.data() + size_t(y) * a.pitch,
                    size_t(a.width) * a.bytesPerPixel);
    // Has to follow the copy, as the bytes were written directly and not through the image.
    b.RefreshDecoded();
    return GFX_OK;
}

GfxResult SoftDevice::SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                          const std::shared_ptr<IGfxSurface>& image)
{
    SoftSurface* s = AsSoft(image);
    if (!s || s->Image().IsDepth())
        return GFXERR_INVALIDCALL;
    // The cursor image may itself be a render target with drawing still outstanding.
    FlushBands();
    const SoftImage& img = s->Image();
    // Because the hot spot must lie inside the image, an image with a zero side is refused here as
    // well. The members are set only after this, so a refused call keeps the earlier cursor.
    if (img.width > kMaxCursorSide || img.height > kMaxCursorSide || hotX >= img.width || hotY >= img.height)
        return GFXERR_INVALIDCALL;
    m_cursorW = img.width;
    m_cursorH = img.height;
    m_hotX = hotX;
    m_hotY = hotY;
    m_cursor.resize(size_t(img.width) * img.height);
    const uint32_t* t = img.SampleTexels();
    // Takes a tightly packed copy, dropping the row padding, so later changes to the surface do
    // not alter the cursor. alphaOr is merged into each texel because Present uses the top byte as
    // blending alpha.
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x)
            m_cursor[size_t(y) * img.width + x] = t[size_t(y) * img.SamplePitch() + x] | img.alphaOr;
    return GFX_OK;
}

void SoftDevice::SetCursorPosition(int32_t x, int32_t y, uint32_t flags)
{
    // Takes effect at the next Present. The position is that of the hot spot and may lie outside
    // the frame.
    m_cursorX = x;
    m_cursorY = y;
}

bool SoftDevice::ShowCursor(bool show)
{
    // Answers the previous setting, so a caller can restore it. Showing a cursor before an image
    // is set draws nothing.
    bool was = m_cursorVisible;
    m_cursorVisible = show;
    return was;
}

} // namespace TS50
