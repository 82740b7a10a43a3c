#pragma once

#include "core/base/log.h"
#include "core/render/devicetexture.h"
#include "core/render/drawcache.h"
#include "core/render/renderer.h"
#include "platform/graphics/gfxdevice.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/rendererimpl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TS50
{
namespace rendertest
{
// Points the log at a temporary folder for the life of the object.
class TLogCapture
{
public:
    TLogCapture()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("vt_renderlog_" + std::to_string(getpid()) + "_" + std::to_string(++Counter())))
    {
        std::filesystem::create_directories(m_folder);
        SetLogFolder(m_folder.string().c_str());
    }
    ~TLogCapture()
    {
        SetLogFolder(static_cast<const char*>(nullptr));
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string Text() const
    {
        std::ifstream in(m_folder / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Count(const std::string& needle) const
    {
        const std::string text = Text();
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }
    void Clear() const { std::ofstream(m_folder / "logfile.txt", std::ios::trunc); }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_folder;
};

struct TDrawCall
{
    uint32_t type, primitives, stride, vertices;
    bool indexed;
    std::vector<float> uvs; // u, v of every vertex of a 24-byte draw
    std::vector<uint16_t> indices;
};

// Passes every call to a real device and records the state changes and draws that reach it.
class TCountingDevice : public IGfxDevice
{
public:
    explicit TCountingDevice(std::shared_ptr<IGfxDevice> inner) : m_inner(std::move(inner)) {}

    std::vector<std::pair<uint32_t, uint32_t>> renderStates, samplerStates, stageStates;
    std::vector<TDrawCall> draws;
    int setTextures = 0, materials = 0, lights = 0, lightEnables = 0, clears = 0;
    GfxResult failNextBeginScene = GFX_OK;

    void Reset()
    {
        renderStates.clear(), samplerStates.clear(), stageStates.clear(), draws.clear(),
            setTextures = materials = lights = lightEnables = clears = 0;
    }
    int CountState(uint32_t state) const
    {
        int n = 0;
        for (auto& s : renderStates)
            n += s.first == state;
        return n;
    }
    IGfxDevice* Inner() const { return m_inner.get(); }

    GfxResult TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    GfxResult Reset(const GfxPresentParameters& p) override { return m_inner->Reset(p); }
    void SimulateDeviceLoss() override { m_inner->SimulateDeviceLoss(); }
    GfxResult GetDeviceCaps(GfxCaps* c) override { return m_inner->GetDeviceCaps(c); }
    GfxResult Present() override { return m_inner->Present(); }
    GfxResult BeginScene() override
    {
        if (failNextBeginScene != GFX_OK)
        {
            GfxResult r = failNextBeginScene;
            failNextBeginScene = GFX_OK;
            return r;
        }
        return m_inner->BeginScene();
    }
    GfxResult EndScene() override { return m_inner->EndScene(); }
    GfxResult Clear(uint32_t n, const GfxRect* r, uint32_t f, uint32_t c, float z, uint32_t s) override
    {
        ++clears;
        return m_inner->Clear(n, r, f, c, z, s);
    }
    GfxResult SetViewport(const GfxViewport& v) override { return m_inner->SetViewport(v); }
    GfxResult GetViewport(GfxViewport* v) override { return m_inner->GetViewport(v); }
    GfxResult SetScissorRect(const GfxRect& r) override { return m_inner->SetScissorRect(r); }
    GfxResult GetScissorRect(GfxRect* r) override { return m_inner->GetScissorRect(r); }
    GfxResult SetTransform(uint32_t s, const GfxMatrix& m) override { return m_inner->SetTransform(s, m); }
    GfxResult GetTransform(uint32_t s, GfxMatrix* m) override { return m_inner->GetTransform(s, m); }
    GfxResult SetRenderState(uint32_t s, uint32_t v) override
    {
        renderStates.emplace_back(s, v);
        return m_inner->SetRenderState(s, v);
    }
    GfxResult GetRenderState(uint32_t s, uint32_t* v) override { return m_inner->GetRenderState(s, v); }
    GfxResult SetTextureStageState(uint32_t st, uint32_t s, uint32_t v) override
    {
        stageStates.emplace_back(st * 64 + s, v);
        return m_inner->SetTextureStageState(st, s, v);
    }
    GfxResult GetTextureStageState(uint32_t st, uint32_t s, uint32_t* v) override
    {
        return m_inner->GetTextureStageState(st, s, v);
    }
    GfxResult SetSamplerState(uint32_t st, uint32_t s, uint32_t v) override
    {
        samplerStates.emplace_back(st * 64 + s, v);
        return m_inner->SetSamplerState(st, s, v);
    }
    GfxResult GetSamplerState(uint32_t st, uint32_t s, uint32_t* v) override
    {
        return m_inner->GetSamplerState(st, s, v);
    }
    GfxResult SetTexture(uint32_t st, std::shared_ptr<IGfxBaseTexture> t) override
    {
        ++setTextures;
        return m_inner->SetTexture(st, std::move(t));
    }
    GfxResult GetTexture(uint32_t st, std::shared_ptr<IGfxBaseTexture>* t) override
    {
        return m_inner->GetTexture(st, t);
    }
    GfxResult SetMaterial(const GfxMaterial& m) override
    {
        ++materials;
        return m_inner->SetMaterial(m);
    }
    GfxResult GetMaterial(GfxMaterial* m) override { return m_inner->GetMaterial(m); }
    GfxResult SetLight(uint32_t i, const GfxLight& l) override
    {
        ++lights;
        return m_inner->SetLight(i, l);
    }
    GfxResult GetLight(uint32_t i, GfxLight* l) override { return m_inner->GetLight(i, l); }
    GfxResult LightEnable(uint32_t i, bool e) override
    {
        ++lightEnables;
        return m_inner->LightEnable(i, e);
    }
    GfxResult GetLightEnable(uint32_t i, bool* e) override { return m_inner->GetLightEnable(i, e); }
    GfxResult SetFVF(uint32_t f) override { return m_inner->SetFVF(f); }
    GfxResult GetFVF(uint32_t* f) override { return m_inner->GetFVF(f); }
    GfxResult CreateVertexShader(GfxShaderProgram p, std::shared_ptr<IGfxShader>* s) override
    {
        return m_inner->CreateVertexShader(p, s);
    }
    GfxResult CreatePixelShader(GfxShaderProgram p, std::shared_ptr<IGfxShader>* s) override
    {
        return m_inner->CreatePixelShader(p, s);
    }
    GfxResult SetVertexShader(std::shared_ptr<IGfxShader> s) override { return m_inner->SetVertexShader(s); }
    GfxResult SetPixelShader(std::shared_ptr<IGfxShader> s) override { return m_inner->SetPixelShader(s); }
    GfxResult SetVertexShaderConstantF(uint32_t a, const float* d, uint32_t n) override
    {
        return m_inner->SetVertexShaderConstantF(a, d, n);
    }
    GfxResult SetPixelShaderConstantF(uint32_t a, const float* d, uint32_t n) override
    {
        return m_inner->SetPixelShaderConstantF(a, d, n);
    }
    GfxResult CreateVertexDeclaration(const GfxVertexElement* e,
                                      std::shared_ptr<IGfxVertexDeclaration>* d) override
    {
        return m_inner->CreateVertexDeclaration(e, d);
    }
    GfxResult SetVertexDeclaration(std::shared_ptr<IGfxVertexDeclaration> d) override
    {
        return m_inner->SetVertexDeclaration(d);
    }
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t n, const void* v, uint32_t stride) override
    {
        Record(type, n, v, stride, VertexCount(type, n), nullptr, 0, false);
        return m_inner->DrawPrimitiveUP(type, n, v, stride);
    }
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t n,
                                     const void* idx, GfxFormat f, const void* v, uint32_t stride) override
    {
        Record(type, n, v, stride, numVertices, static_cast<const uint16_t*>(idx), VertexCount(type, n),
               true);
        return m_inner->DrawIndexedPrimitiveUP(type, minIndex, numVertices, n, idx, f, v, stride);
    }
    GfxResult CreateTexture(uint32_t w, uint32_t h, uint32_t l, uint32_t u, GfxFormat f, GfxPool p,
                            std::shared_ptr<IGfxTexture>* t) override
    {
        return m_inner->CreateTexture(w, h, l, u, f, p, t);
    }
    GfxResult CreateCubeTexture(uint32_t e, uint32_t l, uint32_t u, GfxFormat f, GfxPool p,
                                std::shared_ptr<IGfxCubeTexture>* t) override
    {
        return m_inner->CreateCubeTexture(e, l, u, f, p, t);
    }
    GfxResult CreateOffscreenPlainSurface(uint32_t w, uint32_t h, GfxFormat f, GfxPool p,
                                          std::shared_ptr<IGfxSurface>* s) override
    {
        return m_inner->CreateOffscreenPlainSurface(w, h, f, p, s);
    }
    GfxResult CreateDepthStencilSurface(uint32_t w, uint32_t h, GfxFormat f, uint32_t m, uint32_t q, bool d,
                                        std::shared_ptr<IGfxSurface>* s) override
    {
        return m_inner->CreateDepthStencilSurface(w, h, f, m, q, d, s);
    }
    GfxResult GetRenderTarget(uint32_t i, std::shared_ptr<IGfxSurface>* s) override
    {
        return m_inner->GetRenderTarget(i, s);
    }
    GfxResult SetRenderTarget(uint32_t i, std::shared_ptr<IGfxSurface> s) override
    {
        return m_inner->SetRenderTarget(i, s);
    }
    GfxResult GetDepthStencilSurface(std::shared_ptr<IGfxSurface>* s) override
    {
        return m_inner->GetDepthStencilSurface(s);
    }
    GfxResult SetDepthStencilSurface(std::shared_ptr<IGfxSurface> s) override
    {
        return m_inner->SetDepthStencilSurface(s);
    }
    GfxResult GetBackBuffer(uint32_t c, uint32_t i, std::shared_ptr<IGfxSurface>* s) override
    {
        return m_inner->GetBackBuffer(c, i, s);
    }
    GfxResult GetRenderTargetData(const std::shared_ptr<IGfxSurface>& rt,
                                  const std::shared_ptr<IGfxSurface>& d) override
    {
        return m_inner->GetRenderTargetData(rt, d);
    }
    GfxResult SetCursorProperties(uint32_t x, uint32_t y, const std::shared_ptr<IGfxSurface>& s) override
    {
        return m_inner->SetCursorProperties(x, y, s);
    }
    void SetCursorPosition(int32_t x, int32_t y, uint32_t f) override { m_inner->SetCursorPosition(x, y, f); }
    bool ShowCursor(bool s) override { return m_inner->ShowCursor(s); }

private:
    static uint32_t VertexCount(uint32_t type, uint32_t n)
    {
        switch (type)
        {
        case GFXPT_LINELIST:
            return n * 2;
        case GFXPT_LINESTRIP:
            return n + 1;
        case GFXPT_TRIANGLELIST:
            return n * 3;
        case GFXPT_TRIANGLESTRIP:
        case GFXPT_TRIANGLEFAN:
            return n + 2;
        default:
            return n;
        }
    }
    void Record(uint32_t type, uint32_t n, const void* v, uint32_t stride, uint32_t count,
                const uint16_t* idx, uint32_t indexCount, bool indexed)
    {
        TDrawCall call{type, n, stride, count, indexed, {}, {}};
        if (stride == 24 && v)
            for (uint32_t i = 0; i < count; ++i)
            {
                const float* f = reinterpret_cast<const float*>(static_cast<const uint8_t*>(v) + i * 24 + 16);
                call.uvs.push_back(f[0]);
                call.uvs.push_back(f[1]);
            }
        if (idx)
            call.indices.assign(idx, idx + indexCount);
        draws.push_back(std::move(call));
    }
    std::shared_ptr<IGfxDevice> m_inner;
};

// A renderer over the software device at 64 x 48 (or the given size), ready for frames.
class TRenderFixture
{
public:
    explicit TRenderFixture(int width = 64, int height = 48) : width(width), height(height)
    {
        system = CreateSoftwareGfxSystem();
        presenter = std::make_shared<HeadlessPresenter>();
        GfxPresentParameters params;
        params.BackBufferWidth = uint32_t(width);
        params.BackBufferHeight = uint32_t(height);
        std::shared_ptr<IGfxDevice> inner;
        EXPECT_TRUE(GfxSucceeded(system->CreateDevice(params, presenter, &inner)));
        device = std::make_shared<TCountingDevice>(inner);
        renderer.reset(new TRenderer);
        TRendererImplHost host;
        host.device = [this]() { return deviceOn ? device.get() : nullptr; };
        host.hasGraphicsSystem = [this]() { return systemOn; };
        impl()->SetHost(host);
        renderer->SetClock([this]() { return now; });
        impl()->SetTargetSize(width, height);
        impl()->OnDeviceChange(2);
        impl()->OnDeviceChange(1);
        impl()->OnDeviceChange(0);
        SetScreen();
    }
    ~TRenderFixture() { renderer.reset(); }

    void SetScreen()
    {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", TSharedString(std::to_string(width).c_str()));
        renderer->SetOption("height", TSharedString(std::to_string(height).c_str()));
        if (renderer->GetState()->clipStack.empty())
            renderer->PushClipRect(TRect(0, 0, width, height));
        renderer->SetViewport(TRect(0, 0, width, height));
    }
    TRendererImpl* impl() const { return renderer->GetImpl(); }

    // Clears the back buffer to a colour (through the device, as the platform does each frame).
    void ClearTarget(uint32_t argb)
    {
        device->Inner()->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, argb, 1.0f, 0);
    }
    // 0xAARRGGBB of the back buffer.
    uint32_t Pixel(int x, int y) const
    {
        std::shared_ptr<IGfxSurface> bb, copy;
        device->Inner()->GetBackBuffer(0, 0, &bb);
        if (!bb)
            return 0xDEADBEEF;
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        device->Inner()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM,
                                                     &copy);
        GfxLockedRect locked;
        if (!copy || GfxFailed(device->Inner()->GetRenderTargetData(bb, copy)) ||
            GfxFailed(copy->LockRect(&locked, nullptr, GFXLOCK_READONLY)))
            return 0xDEADBEEF;
        uint32_t value = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                            y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return value;
    }

    int width, height;
    uint32_t now = 0;
    bool deviceOn = true;
    bool systemOn = true;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<HeadlessPresenter> presenter;
    std::shared_ptr<TCountingDevice> device;
    std::unique_ptr<TRenderer> renderer;
};

// A quad of kind 2 from (x0, y0) to (x1, y1) with texture coordinates 0..1.
inline void MakeQuad(TColoredVertex* v, float x0, float y0, float x1, float y1, uint32_t color)
{
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0},
                vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        v[i] = TColoredVertex{xs[i], ys[i], 0.1f, color, us[i], vs[i]};
}
// The same quad as a triangle list of 6 vertices.
inline void MakeQuadList(TColoredVertex* v, float x0, float y0, float x1, float y1, uint32_t color)
{
    TColoredVertex q[4];
    MakeQuad(q, x0, y0, x1, y1, color);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        v[i] = q[order[i]];
}
} // namespace rendertest
} // namespace TS50
