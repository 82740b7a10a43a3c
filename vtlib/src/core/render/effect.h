#pragma once

#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TRendererImpl;
class TVertexSet;
struct TRendererState;
class TEffect;
using TEffectPtr = std::shared_ptr<TEffect>;

// A set of render states for one pass; effects chain, one pass per link.
class TEffect
{
public:
    virtual ~TEffect() = default;
    // Records the pass's states in the back end; true when the pass may go through the draw cache.
    virtual bool Apply(TRendererImpl* backEnd, TRendererState* state) = 0;
    // Draws the pass itself, for effects whose Apply answered false.
    virtual void DrawPass(TRendererState*, int32_t, const TVertexSet&, const uint16_t*, int32_t) {}
    // True when a setting changed since the last call; clears the mark and asks the chained effects too.
    virtual bool IsDirty();
    virtual TTexturePtr GetTexture() const { return nullptr; }

    const TEffectPtr& GetNext() const { return m_next; }
    void SetNext(TEffectPtr next) { m_next = std::move(next); }

protected:
    bool m_changed = true;

private:
    TEffectPtr m_next;
};

// The common fixed-function settings; every setter marks the effect changed only when the value differs.
class TBasicEffect : public TEffect
{
public:
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    TTexturePtr GetTexture() const override { return m_texture; }

    void SetTexture(TTexturePtr texture);
    void SetBlendMode(int32_t mode) { Set(m_blendMode, mode); }
    void SetCullMode(int32_t mode) { Set(m_cullMode, mode); }
    void SetFilter(int32_t filter) { Set(m_filter, filter); }
    void SetAddressU(int32_t mode) { Set(m_addressU, mode); }
    void SetAddressV(int32_t mode) { Set(m_addressV, mode); }
    void SetColorWrite(bool on) { Set(m_colorWrite, on); }
    void SetAlphaWrite(bool on) { Set(m_alphaWrite, on); }
    void SetDepthTest(bool on) { Set(m_depthTest, on); }
    void SetDepthWrite(bool on) { Set(m_depthWrite, on); }

    int32_t GetBlendMode() const { return m_blendMode; }
    int32_t GetCullMode() const { return m_cullMode; }
    int32_t GetFilter() const { return m_filter; }
    bool GetColorWrite() const { return m_colorWrite; }
    bool GetAlphaWrite() const { return m_alphaWrite; }
    bool GetDepthTest() const { return m_depthTest; }
    bool GetDepthWrite() const { return m_depthWrite; }

protected:
    template <typename T> void Set(T& field, T value)
    {
        if (field != value)
        {
            field = value;
            m_changed = true;
        }
    }

    TTexturePtr m_texture;
    int32_t m_blendMode = 0;
    int32_t m_cullMode = 1;
    int32_t m_filter = 1;
    int32_t m_addressU = 0, m_addressV = 0;
    int32_t m_shadeMode = 2;
    bool m_colorWrite = true, m_alphaWrite = true;
    bool m_depthTest = false, m_depthWrite = false;
};

// The renderer's default 2D effect: Gouraud-shaded, untransformed sprites.
class T2dEffect : public TBasicEffect
{
public:
    static std::shared_ptr<T2dEffect> Create() { return std::make_shared<T2dEffect>(); }
};
} // namespace TS50
