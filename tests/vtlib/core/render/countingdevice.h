/*
 * Wraps a graphics device so tests can see which state changes and draws were issued while the
 * real device still does the work. Calls are forwarded to the wrapped device, and those of
 * interest are first added to a log or counter. Reset() without arguments starts a new
 * measurement, after which a test issues its calls and reads the public fields. Three switches
 * change the behaviour: one makes the next BeginScene fail, one keeps draws from the device, and
 * one turns draw recording off.
 */
#pragma once

#include "core/render/gfxdevice.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace TS50
{
namespace rendertest
{
// Holds its own copy of what a draw received, since the caller's vertex and index memory need not
// outlive the call.
struct TDrawCall
{
    // The vertex count of a plain draw is worked out from its primitive type; for an indexed draw
    // it is the count passed by the caller.
    uint32_t type, primitives, stride, vertices;
    bool indexed;
    std::vector<float> uvs; // u, v of every vertex of a 24-byte draw
    std::vector<uint16_t> indices;
};

// Passes every call to a real device and records the state changes and draws that reach it.
class TCountingDevice : public IGfxDevice
{
public:
    // Shares ownership of the wrapped device, which must not be null because the forwarding
    // methods use it unchecked.
    explicit TCountingDevice(std::shared_ptr<IGfxDevice> inner) : m_inner(std::move(inner)) {}

    // Pairs of state and value in the order they were set, repeats included. Sampler and stage
    // entries use stage * 64 + state as the key, so state 5 of stage 1 is stored as 69.
    std::vector<std::pair<uint32_t, uint32_t>> renderStates, samplerStates, stageStates;
    std::vector<TDrawCall> draws;
    int setTextures = 0, materials = 0, lights = 0, lightEnables = 0, clears = 0;
    // A value other than GFX_OK is returned by the next BeginScene and then cleared.
    GfxResult failNextBeginScene = GFX_OK;
    bool dropDraws = false; // draws are recorded but never reach the device
    // Turning this off saves copying texture coordinates and indices. Draws still go to the device
    // unless dropDraws is set.
    bool recordDraws = true;

    // Clears the logs and counters but leaves the three switches as they are. It does not touch
    // the device; the overload taking present parameters does that and keeps the logs.
    void Reset()
    {
        renderStates.clear(), samplerStates.clear(), stageStates.clear(), draws.clear(),
            setTextures = materials = lights = lightEnables = clears = 0;
    }
    // Counts how often a render state was set, including calls that repeated the value it already
    // had, which is how redundant changes show up. Sampler and stage states are not searched.
    int CountState(uint32_t state) const
    {
        int n = 0;
        for (auto& s : renderStates)
            n += s.first == state;
        return n;
    }
    // The pointer stays owned by the wrapper. Calls made through it bypass the logs and counters.
    IGfxDevice* Inner() const { return m_inner.get(); }

    GfxResult TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    GfxResult Reset(const GfxPresentParameters& p) override { return m_inner->Reset(p); }
    void SimulateDeviceLoss() override { m_inner->SimulateDeviceLoss(); }
    GfxResult GetDeviceCaps(GfxCaps* c) override { return m_inner->GetDeviceCaps(c); }
    GfxResult Present() override { return m_inner->Present(); }
    // A planned failure is returned without reaching the wrapped device, so no scene is open
    // there. It applies once: the next call is forwarded again.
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
        // Counted before forwarding, so a clear that the device refuses is included.
        ++clears;
        return m_inner->Clear(n, r, f, c, z, s);
    }
    GfxResult SetViewport(const GfxViewport& v) override { return m_inner->SetViewport(v); }
    GfxResult GetViewport(GfxViewport* v) override { return m_inner->GetViewport(v); }
    GfxResult SetScissorRect(const GfxRect& r) override { return m_inner->SetScissorRect(r); }
    GfxResult GetScissorRect(GfxRect* r) override { return m_inner->GetScissorRect(r); }
    // Transforms are forwarded without a log entry, so tests have to read them back with
    // GetTransform.
    GfxResult SetTransform(uint32_t s, const GfxMatrix& m) override { return m_inner->SetTransform(s, m); }
    GfxResult GetTransform(uint32_t s, GfxMatrix* m) override { return m_inner->GetTransform(s, m); }
    GfxResult SetRenderState(uint32_t s, uint32_t v) override
    {
        // Logged before the device answers, so the list shows what was requested, whether or not
        // it was accepted.
        renderStates.emplace_back(s, v);
        return m_inner->SetRenderState(s, v);
    }
    // Getters ask the wrapped device and not the logs, so reading a state adds no entry and still
    // works after the logs are cleared.
    GfxResult GetRenderState(uint32_t s, uint32_t* v) override { return m_inner->GetRenderState(s, v); }
    GfxResult SetTextureStageState(uint32_t st, uint32_t s, uint32_t v) override
    {
        // Packs stage and state into one number. Keys of different stages stay distinct as long as
        // the state number is below 64.
        stageStates.emplace_back(st * 64 + s, v);
        return m_inner->SetTextureStageState(st, s, v);
    }
    GfxResult GetTextureStageState(uint32_t st, uint32_t s, uint32_t* v) override
    {
        return m_inner->GetTextureStageState(st, s, v);
    }
    GfxResult SetSamplerState(uint32_t st, uint32_t s, uint32_t v) override
    {
        // Uses the same stage * 64 + state key as the stage states, but in a list of its own, so
        // equal keys do not mix.
        samplerStates.emplace_back(st * 64 + s, v);
        return m_inner->SetSamplerState(st, s, v);
    }
    GfxResult GetSamplerState(uint32_t st, uint32_t s, uint32_t* v) override
    {
        return m_inner->GetSamplerState(st, s, v);
    }
    GfxResult SetTexture(uint32_t st, std::shared_ptr<IGfxBaseTexture> t) override
    {
        // Every call counts, including one that binds the same texture again or passes null to
        // unbind it.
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
        // Switching a light off counts just like switching it on.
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
        // The caller passes a primitive count, so the number of vertices to copy is derived from
        // it. Recording comes first, so a dropped or refused draw still appears in the list.
        if (recordDraws)
            Record(type, n, v, stride, VertexCount(type, n), nullptr, 0, false);
        return dropDraws ? GFX_OK : m_inner->DrawPrimitiveUP(type, n, v, stride);
    }
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t n,
                                     const void* idx, GfxFormat f, const void* v, uint32_t stride) override
    {
        // Here VertexCount gives the number of indices, since an indexed draw uses one index where
        // a plain draw has a vertex: two triangles of a list need 6. Indices are read as 16-bit
        // values, so the caller has to supply that format. The lowest index and the format are not
        // recorded.
        if (recordDraws)
            Record(type, n, v, stride, numVertices, static_cast<const uint16_t*>(idx), VertexCount(type, n),
                   true);
        // A dropped draw reports success, so the calling code continues as if it had been drawn.
        if (dropDraws)
            return GFX_OK;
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
    // Target changes are forwarded unrecorded; GetRenderTarget shows the current one.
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
    // Turns a primitive count into the vertices it uses. Two triangles take 6 as a list but 4 as a
    // strip or fan, where each triangle after the first adds one vertex.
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
            // Other types, such as point lists, use one vertex per primitive.
            return n;
        }
    }
    // Stores one draw. The vertex memory must hold count vertices of the given stride, and the
    // index memory indexCount entries, because both are read here.
    void Record(uint32_t type, uint32_t n, const void* v, uint32_t stride, uint32_t count,
                const uint16_t* idx, uint32_t indexCount, bool indexed)
    {
        TDrawCall call{type, n, stride, count, indexed, {}, {}};
        // Texture coordinates are taken from the 24-byte layout alone, where they fill the last 8
        // bytes, after 16 bytes of other data. Vertices of another stride, or a null pointer,
        // leave the list empty.
        if (stride == 24 && v)
            for (uint32_t i = 0; i < count; ++i)
            {
                const float* f = reinterpret_cast<const float*>(static_cast<const uint8_t*>(v) + i * 24 + 16);
                call.uvs.push_back(f[0]);
                call.uvs.push_back(f[1]);
            }
        // Plain draws pass null, which leaves their index list empty.
        if (idx)
            call.indices.assign(idx, idx + indexCount);
        // Moves the entry so its two vectors are not copied again.
        draws.push_back(std::move(call));
    }
    std::shared_ptr<IGfxDevice> m_inner;
};

} // namespace rendertest
} // namespace TS50
