// The graphics device the renderer draws through; the platform implements it.
#pragma once
// The graphics device: a fixed-function pipeline in the terms the renderer back end speaks (render
// states, texture stages, samplers, flexible vertex formats, user-pointer draws, result codes). The
// names and values below are this engine's own; the software implementation draws into a 32-bit frame
// that a presenter shows in a window or keeps in memory.

#include <cstdint>
#include <memory>
#include <string>

namespace TS50
{

// ---- Result codes -------------------------------------------------------------------------------
using GfxResult = int32_t;

constexpr GfxResult GFX_OK = 0;
constexpr GfxResult GFX_FALSE = 1;
constexpr GfxResult GFXERR_DEVICELOST = static_cast<GfxResult>(0x88760868u);
constexpr GfxResult GFXERR_DEVICENOTRESET = static_cast<GfxResult>(0x88760869u);
constexpr GfxResult GFXERR_INVALIDCALL = static_cast<GfxResult>(0x8876086Cu);
constexpr GfxResult GFXERR_NOTAVAILABLE = static_cast<GfxResult>(0x8876086Au);
constexpr GfxResult GFXERR_OUTOFVIDEOMEMORY = static_cast<GfxResult>(0x8876017Cu);
constexpr GfxResult GFXERR_WASSTILLDRAWING = static_cast<GfxResult>(0x8876021Cu);

inline bool GfxFailed(GfxResult r)
{
    return r < 0;
}
inline bool GfxSucceeded(GfxResult r)
{
    return r >= 0;
}
// Name and description of a result code, for the error line of the back end.
const char* GfxResultName(GfxResult r);
const char* GfxResultDescription(GfxResult r);

// ---- Formats ------------------------------------------------------------------------------------
enum GfxFormat : uint32_t
{
    GFXFMT_UNKNOWN = 0,
    GFXFMT_R8G8B8 = 20,
    GFXFMT_A8R8G8B8 = 21,
    GFXFMT_X8R8G8B8 = 22,
    GFXFMT_R5G6B5 = 23,
    GFXFMT_X1R5G5B5 = 24,
    GFXFMT_A1R5G5B5 = 25,
    GFXFMT_A4R4G4B4 = 26,
    GFXFMT_A8R3G3B2 = 29,
    GFXFMT_X4R4G4B4 = 30,
    GFXFMT_A2B10G10R10 = 31,
    GFXFMT_A8B8G8R8 = 32,
    GFXFMT_X8B8G8R8 = 33,
    GFXFMT_A2R10G10B10 = 35,
    GFXFMT_D32 = 71,
    GFXFMT_D16 = 80,
    GFXFMT_INDEX16 = 101,
    GFXFMT_INDEX32 = 102,
};

// Bits a pixel and channel masks of a colour format; 0 for formats the device does not store.
struct GfxFormatMasks
{
    uint32_t bits = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};
GfxFormatMasks GfxGetFormatMasks(GfxFormat format);

enum GfxPool : uint32_t
{
    GFXPOOL_DEFAULT = 0,
    GFXPOOL_MANAGED = 1,
    GFXPOOL_SYSTEMMEM = 2,
    GFXPOOL_SCRATCH = 3,
};

enum GfxUsage : uint32_t
{
    GFXUSAGE_RENDERTARGET = 0x1,
    GFXUSAGE_DEPTHSTENCIL = 0x2,
    GFXUSAGE_DYNAMIC = 0x200,
    GFXUSAGE_AUTOGENMIPMAP = 0x400,
    // Questions only, for CheckDeviceFormat: blending after the pixel shader, wrapping with mip-maps.
    GFXUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x80000,
    GFXUSAGE_QUERY_WRAPANDMIP = 0x200000,
};

enum GfxLockFlags : uint32_t
{
    GFXLOCK_READONLY = 0x10,
    GFXLOCK_DISCARD = 0x2000,
    GFXLOCK_NOOVERWRITE = 0x1000,
};

enum GfxResourceType : uint32_t
{
    GFXRTYPE_SURFACE = 1,
    GFXRTYPE_TEXTURE = 3,
    GFXRTYPE_CUBETEXTURE = 5,
};

enum GfxCubeFace : uint32_t
{
    GFXCUBE_POSITIVE_X = 0,
    GFXCUBE_NEGATIVE_X = 1,
    GFXCUBE_POSITIVE_Y = 2,
    GFXCUBE_NEGATIVE_Y = 3,
    GFXCUBE_POSITIVE_Z = 4,
    GFXCUBE_NEGATIVE_Z = 5,
};

// ---- Render states (the number is the index of the back end's 256-entry cache) ------------------
enum GfxRenderState : uint32_t
{
    GFXRS_ZENABLE = 7,
    GFXRS_FILLMODE = 8,
    GFXRS_SHADEMODE = 9,
    GFXRS_ZWRITEENABLE = 14,
    GFXRS_ALPHATESTENABLE = 15,
    GFXRS_SRCBLEND = 19,
    GFXRS_DESTBLEND = 20,
    GFXRS_CULLMODE = 22,
    GFXRS_ZFUNC = 23,
    GFXRS_ALPHAREF = 24,
    GFXRS_ALPHAFUNC = 25,
    GFXRS_DITHERENABLE = 26,
    GFXRS_ALPHABLENDENABLE = 27,
    GFXRS_FOGENABLE = 28,
    GFXRS_SPECULARENABLE = 29,
    GFXRS_STENCILENABLE = 52,
    GFXRS_TEXTUREFACTOR = 60,
    GFXRS_CLIPPING = 136,
    GFXRS_LIGHTING = 137,
    GFXRS_AMBIENT = 139,
    GFXRS_COLORVERTEX = 141,
    GFXRS_NORMALIZENORMALS = 143,
    GFXRS_DIFFUSEMATERIALSOURCE = 145,
    GFXRS_SPECULARMATERIALSOURCE = 146,
    GFXRS_AMBIENTMATERIALSOURCE = 147,
    GFXRS_EMISSIVEMATERIALSOURCE = 148,
    GFXRS_COLORWRITEENABLE = 168,
    GFXRS_BLENDOP = 171,
    GFXRS_SCISSORTESTENABLE = 174,
    GFXRS_ANTIALIASEDLINEENABLE = 176,
    GFXRS_SEPARATEALPHABLENDENABLE = 206,
    GFXRS_SRCBLENDALPHA = 207,
    GFXRS_DESTBLENDALPHA = 208,
    GFXRS_BLENDOPALPHA = 209,
};
constexpr uint32_t GFX_RENDERSTATE_COUNT = 256;

enum GfxFillMode : uint32_t
{
    GFXFILL_POINT = 1,
    GFXFILL_WIREFRAME = 2,
    GFXFILL_SOLID = 3
};
enum GfxShadeMode : uint32_t
{
    GFXSHADE_FLAT = 1,
    GFXSHADE_GOURAUD = 2
};
// CCW culls triangles that wind counter-clockwise on the screen (y pointing down).
enum GfxCull : uint32_t
{
    GFXCULL_NONE = 1,
    GFXCULL_CW = 2,
    GFXCULL_CCW = 3
};
enum GfxCmpFunc : uint32_t
{
    GFXCMP_NEVER = 1,
    GFXCMP_LESS = 2,
    GFXCMP_EQUAL = 3,
    GFXCMP_LESSEQUAL = 4,
    GFXCMP_GREATER = 5,
    GFXCMP_NOTEQUAL = 6,
    GFXCMP_GREATEREQUAL = 7,
    GFXCMP_ALWAYS = 8
};
enum GfxBlend : uint32_t
{
    GFXBLEND_ZERO = 1,
    GFXBLEND_ONE = 2,
    GFXBLEND_SRCCOLOR = 3,
    GFXBLEND_INVSRCCOLOR = 4,
    GFXBLEND_SRCALPHA = 5,
    GFXBLEND_INVSRCALPHA = 6,
    GFXBLEND_DESTALPHA = 7,
    GFXBLEND_INVDESTALPHA = 8,
    GFXBLEND_DESTCOLOR = 9,
    GFXBLEND_INVDESTCOLOR = 10,
    GFXBLEND_SRCALPHASAT = 11,
};
enum GfxBlendOp : uint32_t
{
    GFXBLENDOP_ADD = 1,
    GFXBLENDOP_SUBTRACT = 2,
    GFXBLENDOP_REVSUBTRACT = 3,
    GFXBLENDOP_MIN = 4,
    GFXBLENDOP_MAX = 5
};
enum GfxColorWrite : uint32_t
{
    GFXCOLORWRITE_RED = 1,
    GFXCOLORWRITE_GREEN = 2,
    GFXCOLORWRITE_BLUE = 4,
    GFXCOLORWRITE_ALPHA = 8
};
enum GfxMaterialSource : uint32_t
{
    GFXMCS_MATERIAL = 0,
    GFXMCS_COLOR1 = 1,
    GFXMCS_COLOR2 = 2
};

// ---- Texture-stage states -----------------------------------------------------------------------
constexpr uint32_t GFX_MAX_TEXTURE_STAGES = 8;
constexpr uint32_t GFX_MAX_SAMPLERS = 8;

enum GfxTextureStageState : uint32_t
{
    GFXTSS_COLOROP = 1,
    GFXTSS_COLORARG1 = 2,
    GFXTSS_COLORARG2 = 3,
    GFXTSS_ALPHAOP = 4,
    GFXTSS_ALPHAARG1 = 5,
    GFXTSS_ALPHAARG2 = 6,
    GFXTSS_TEXCOORDINDEX = 11,
};
constexpr uint32_t GFX_TEXTURESTAGESTATE_COUNT = 64;

enum GfxTextureOp : uint32_t
{
    GFXTOP_DISABLE = 1,
    GFXTOP_SELECTARG1 = 2,
    GFXTOP_SELECTARG2 = 3,
    GFXTOP_MODULATE = 4,
    GFXTOP_MODULATE2X = 5,
    GFXTOP_MODULATE4X = 6,
    GFXTOP_ADD = 7,
};
enum GfxTextureArg : uint32_t
{
    GFXTA_DIFFUSE = 0,
    GFXTA_CURRENT = 1,
    GFXTA_TEXTURE = 2,
    GFXTA_TFACTOR = 3,
};

// ---- Sampler states -----------------------------------------------------------------------------
enum GfxSamplerState : uint32_t
{
    GFXSAMP_ADDRESSU = 1,
    GFXSAMP_ADDRESSV = 2,
    GFXSAMP_ADDRESSW = 3,
    GFXSAMP_BORDERCOLOR = 4,
    GFXSAMP_MAGFILTER = 5,
    GFXSAMP_MINFILTER = 6,
    GFXSAMP_MIPFILTER = 7,
    GFXSAMP_MAXMIPLEVEL = 9,
};
constexpr uint32_t GFX_SAMPLERSTATE_COUNT = 64;

enum GfxTextureAddress : uint32_t
{
    GFXTADDRESS_WRAP = 1,
    GFXTADDRESS_MIRROR = 2,
    GFXTADDRESS_CLAMP = 3,
    GFXTADDRESS_BORDER = 4,
};
enum GfxTextureFilter : uint32_t
{
    GFXTEXF_NONE = 0,
    GFXTEXF_POINT = 1,
    GFXTEXF_LINEAR = 2,
};

// ---- Transforms, viewport, material, lights -----------------------------------------------------
enum GfxTransformState : uint32_t
{
    GFXTS_VIEW = 2,
    GFXTS_PROJECTION = 3,
    GFXTS_WORLD = 256,
};

// Row-vector convention: v' = v * M, translation in the fourth row.
struct GfxMatrix
{
    float m[4][4];
    static GfxMatrix Identity();
    GfxMatrix operator*(const GfxMatrix& o) const;
};

struct GfxViewport
{
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};

struct GfxRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct GfxColorValue
{
    float r = 0, g = 0, b = 0, a = 0;
};
struct GfxVector3
{
    float x = 0, y = 0, z = 0;
};

// 68 bytes in this order, as the back end hands its material record over unchanged.
struct GfxMaterial
{
    GfxColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};
static_assert(sizeof(GfxMaterial) == 68, "material layout");

enum GfxLightType : uint32_t
{
    GFXLIGHT_POINT = 1,
    GFXLIGHT_SPOT = 2,
    GFXLIGHT_DIRECTIONAL = 3,
};
struct GfxLight
{
    uint32_t Type = GFXLIGHT_DIRECTIONAL;
    GfxColorValue Diffuse, Specular, Ambient;
    GfxVector3 Position, Direction;
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
    float Theta = 0, Phi = 0; // inner and outer cone angles (radians, full angle)
};

// ---- Vertices and primitives --------------------------------------------------------------------
enum GfxPrimitiveType : uint32_t
{
    GFXPT_POINTLIST = 1,
    GFXPT_LINELIST = 2,
    GFXPT_LINESTRIP = 3,
    GFXPT_TRIANGLELIST = 4,
    GFXPT_TRIANGLESTRIP = 5,
    GFXPT_TRIANGLEFAN = 6,
};

// The four vertex kinds the engine draws, as flexible vertex format codes.
enum GfxFvf : uint32_t
{
    GFXFVF_XYZ = 0x002,
    GFXFVF_XYZRHW = 0x004,
    GFXFVF_NORMAL = 0x010,
    GFXFVF_DIFFUSE = 0x040,
    GFXFVF_TEX1 = 0x100,
    GFXFVF_MESH = GFXFVF_XYZ | GFXFVF_NORMAL | GFXFVF_TEX1,            // 0x112, 32 bytes
    GFXFVF_COLORED = GFXFVF_XYZ | GFXFVF_DIFFUSE | GFXFVF_TEX1,        // 0x142, 24 bytes
    GFXFVF_TRANSFORMED = GFXFVF_XYZRHW | GFXFVF_DIFFUSE | GFXFVF_TEX1, // 0x144, 28 bytes
};
// Bytes a vertex of a format takes; 0 for a format the device does not draw.
uint32_t GfxFvfStride(uint32_t fvf);

// Vertex declaration elements (only what the toon path declares: position, normal, texture coordinates).
enum GfxDeclUsage : uint8_t
{
    GFXDECLUSAGE_POSITION = 0,
    GFXDECLUSAGE_NORMAL = 3,
    GFXDECLUSAGE_TEXCOORD = 5,
};
enum GfxDeclType : uint8_t
{
    GFXDECLTYPE_FLOAT2 = 1,
    GFXDECLTYPE_FLOAT3 = 2,
    GFXDECLTYPE_UNUSED = 17,
};
struct GfxVertexElement
{
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
constexpr GfxVertexElement GFXDECL_END = {0xFF, 0, GFXDECLTYPE_UNUSED, 0, 0, 0};

// Built-in shader programs. The device runs them natively; the programs are named, not tokenised.
enum GfxShaderProgram : uint32_t
{
    // In: position, normal, uv. Out: position = v * transpose(c0..c3); normal by c4..c6; c7, c8 passed.
    GFXSHADER_TOON_VERTEX = 1,
    // Out: rgb = c3 * c2 * tex3(uv) * tex2(saturate(c7.n), saturate(c8.n)), a = 1.
    GFXSHADER_TOON_PIXEL = 2,
};

// ---- Capabilities and creation ------------------------------------------------------------------
enum GfxTextureCaps : uint32_t
{
    GFXPTEXTURECAPS_POW2 = 0x2,
    GFXPTEXTURECAPS_SQUAREONLY = 0x20,
};
struct GfxCaps
{
    uint32_t TextureCaps = 0;
    uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
    uint32_t MaxPrimitiveCount = 0;
    uint32_t MaxVertexIndex = 0;
    uint32_t MaxActiveLights = 0;
};

enum GfxClearFlags : uint32_t
{
    GFXCLEAR_TARGET = 1,
    GFXCLEAR_ZBUFFER = 2,
    GFXCLEAR_STENCIL = 4,
};

struct GfxPresentParameters
{
    uint32_t BackBufferWidth = 800, BackBufferHeight = 600;
    GfxFormat BackBufferFormat = GFXFMT_X8R8G8B8;
    bool EnableAutoDepthStencil = true;
    GfxFormat AutoDepthStencilFormat = GFXFMT_D16;
};

struct GfxSurfaceDesc
{
    GfxFormat Format = GFXFMT_UNKNOWN;
    GfxResourceType Type = GFXRTYPE_SURFACE;
    uint32_t Usage = 0;
    GfxPool Pool = GFXPOOL_DEFAULT;
    uint32_t Width = 0, Height = 0;
};

struct GfxLockedRect
{
    int32_t Pitch = 0; // bytes
    void* pBits = nullptr;
};

// ---- Resources ----------------------------------------------------------------------------------
class IGfxSurface
{
public:
    virtual ~IGfxSurface() = default;
    virtual GfxResult GetDesc(GfxSurfaceDesc* desc) = 0;
    // rect null locks the whole surface.
    virtual GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect() = 0;
};

class IGfxBaseTexture
{
public:
    virtual ~IGfxBaseTexture() = default;
    virtual GfxResourceType GetType() const = 0;
    virtual uint32_t GetLevelCount() = 0;
    virtual void PreLoad() = 0;
};

class IGfxTexture : public IGfxBaseTexture
{
public:
    virtual GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) = 0;
    virtual GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                               uint32_t flags) = 0;
    virtual GfxResult UnlockRect(uint32_t level) = 0;
    virtual GfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<IGfxSurface>* surface) = 0;
};

class IGfxCubeTexture : public IGfxBaseTexture
{
public:
    virtual GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) = 0;
    virtual GfxResult LockRect(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                               uint32_t flags) = 0;
    virtual GfxResult UnlockRect(uint32_t face, uint32_t level) = 0;
};

class IGfxShader
{
public:
    virtual ~IGfxShader() = default;
    virtual GfxShaderProgram GetProgram() const = 0;
};

class IGfxVertexDeclaration
{
public:
    virtual ~IGfxVertexDeclaration() = default;
};

// Shows a finished frame (32-bit, blue-green-red-x in memory).
class IGfxPresenter
{
public:
    virtual ~IGfxPresenter() = default;
    virtual bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels) = 0;
};

// ---- The device ---------------------------------------------------------------------------------
class IGfxDevice
{
public:
    virtual ~IGfxDevice() = default;

    // Life cycle. A device is lost only when told to (developer trigger, tests); it then answers
    // GFXERR_DEVICELOST until every default-pool resource is released and Reset succeeds.
    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult Reset(const GfxPresentParameters& params) = 0;
    virtual void SimulateDeviceLoss() = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps* caps) = 0;
    virtual GfxResult Present() = 0;

    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    // Lets system windows (a browser, a movie player) show over a full-screen device.
    virtual GfxResult SetDialogBoxMode(bool) { return GFX_OK; }
    virtual GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) = 0;

    virtual GfxResult SetViewport(const GfxViewport& vp) = 0;
    virtual GfxResult GetViewport(GfxViewport* vp) = 0;
    virtual GfxResult SetScissorRect(const GfxRect& rect) = 0;
    virtual GfxResult GetScissorRect(GfxRect* rect) = 0;
    virtual GfxResult SetTransform(uint32_t state, const GfxMatrix& m) = 0;
    virtual GfxResult GetTransform(uint32_t state, GfxMatrix* m) = 0;

    virtual GfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) = 0;
    virtual GfxResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) = 0;
    virtual GfxResult SetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture> texture) = 0;
    virtual GfxResult GetTexture(uint32_t stage, std::shared_ptr<IGfxBaseTexture>* texture) = 0;

    virtual GfxResult SetMaterial(const GfxMaterial& material) = 0;
    virtual GfxResult GetMaterial(GfxMaterial* material) = 0;
    virtual GfxResult SetLight(uint32_t index, const GfxLight& light) = 0;
    virtual GfxResult GetLight(uint32_t index, GfxLight* light) = 0;
    virtual GfxResult LightEnable(uint32_t index, bool enable) = 0;
    virtual GfxResult GetLightEnable(uint32_t index, bool* enable) = 0;

    virtual GfxResult SetFVF(uint32_t fvf) = 0;
    virtual GfxResult GetFVF(uint32_t* fvf) = 0;
    virtual GfxResult CreateVertexShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader) = 0;
    virtual GfxResult CreatePixelShader(GfxShaderProgram program, std::shared_ptr<IGfxShader>* shader) = 0;
    virtual GfxResult SetVertexShader(std::shared_ptr<IGfxShader> shader) = 0;
    virtual GfxResult SetPixelShader(std::shared_ptr<IGfxShader> shader) = 0;
    virtual GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count4) = 0;
    virtual GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count4) = 0;
    virtual GfxResult CreateVertexDeclaration(const GfxVertexElement* elements,
                                              std::shared_ptr<IGfxVertexDeclaration>* decl) = 0;
    virtual GfxResult SetVertexDeclaration(std::shared_ptr<IGfxVertexDeclaration> decl) = 0;

    virtual GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) = 0;
    virtual GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t numVertices,
                                             uint32_t primitiveCount, const void* indices,
                                             GfxFormat indexFormat, const void* vertices,
                                             uint32_t stride) = 0;
    // `count` spans in screen space, each a pair of vertices of a line list (transformed vertices, as
    // text's spans come), drawn as DrawPrimitiveUP(GFXPT_LINELIST, count, ...) draws them: the same
    // pixels. A device may fill the level ones of one colour at once, with no vertex processing,
    // clipping or set-up of a primitive.
    virtual GfxResult DrawLevelSpans(uint32_t count, const void* vertices, uint32_t stride)
    {
        return DrawPrimitiveUP(GFXPT_LINELIST, count, vertices, stride);
    }

    // levels 0 asks for the full chain.
    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    GfxFormat format, GfxPool pool,
                                    std::shared_ptr<IGfxTexture>* texture) = 0;
    virtual GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, GfxFormat format,
                                        GfxPool pool, std::shared_ptr<IGfxCubeTexture>* texture) = 0;
    virtual GfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                  GfxPool pool, std::shared_ptr<IGfxSurface>* surface) = 0;
    virtual GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                uint32_t multiSample, uint32_t quality, bool discard,
                                                std::shared_ptr<IGfxSurface>* surface) = 0;

    virtual GfxResult GetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface>* surface) = 0;
    virtual GfxResult SetRenderTarget(uint32_t index, std::shared_ptr<IGfxSurface> surface) = 0;
    virtual GfxResult GetDepthStencilSurface(std::shared_ptr<IGfxSurface>* surface) = 0;
    virtual GfxResult SetDepthStencilSurface(std::shared_ptr<IGfxSurface> surface) = 0;
    virtual GfxResult GetBackBuffer(uint32_t swapChain, uint32_t index,
                                    std::shared_ptr<IGfxSurface>* surface) = 0;
    // Copies a render target (or the back buffer) into a system-memory surface of its size and format.
    virtual GfxResult GetRenderTargetData(const std::shared_ptr<IGfxSurface>& renderTarget,
                                          const std::shared_ptr<IGfxSurface>& destination) = 0;

    // The hardware cursor is drawn over the frame when it is presented, never into the back buffer.
    virtual GfxResult SetCursorProperties(uint32_t hotX, uint32_t hotY,
                                          const std::shared_ptr<IGfxSurface>& image) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) = 0;
    virtual bool ShowCursor(bool show) = 0; // answers the previous visibility
};

// ---- The graphics system (what creates devices and answers format questions) --------------------
struct GfxSystemOptions
{
    // Device texture memory (bytes); creating beyond it fails with GFXERR_OUTOFVIDEOMEMORY.
    uint64_t textureMemoryLimit = uint64_t(1) << 31;
    uint32_t textureCaps = 0; // GFXPTEXTURECAPS_* the device claims (to exercise the engine's paths)
    uint32_t maxPrimitiveCount = 1048575;
    // Offer only 16-bit texture formats (render targets stay A8R8G8B8), to exercise format conversion.
    bool only16BitTextures = false;
    // Rasterise with the plain per-pixel loops only (no row-wise sampling, skipped pixels or threads);
    // the fast paths must match them byte for byte.
    bool plainRasterLoops = false;
    // Threads (and bands of target rows) the device rasterises with; 0 means one per processor the
    // process may use (its affinity mask, within its control group's CPU quota). The bytes drawn are the
    // same whatever the number.
    uint32_t rasterThreads = 0;
};

class IGfxSystem
{
public:
    virtual ~IGfxSystem() = default;
    virtual GfxResult CheckDeviceFormat(uint32_t usage, GfxResourceType type, GfxFormat format) = 0;
    virtual GfxResult CreateDevice(const GfxPresentParameters& params,
                                   std::shared_ptr<IGfxPresenter> presenter,
                                   std::shared_ptr<IGfxDevice>* device) = 0;
};

std::shared_ptr<IGfxSystem> CreateSoftwareGfxSystem(const GfxSystemOptions& options = GfxSystemOptions());

} // namespace TS50
