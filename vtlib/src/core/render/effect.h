// Render effects: chained render-state objects, one draw pass per link, saved to and loaded from effect
// messages.
#pragma once

#include "core/base/sharedstring.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TsProtoBuf
{
class Effect;
}

namespace TS50
{
class TRendererImpl;
class TVertexSet;
struct TRendererState;
class TEffect;
using TEffectPtr = std::shared_ptr<TEffect>;

// The states every pass sets: blending, culling, colour, alpha and depth writes, the depth test, and the next
// link of the chain. Every setter marks the effect changed only when the value differs, so the renderer
// flushes its draw cache only for real changes.
class TEffect : public std::enable_shared_from_this<TEffect>
{
public:
    // A class is identified by the address of its static ClassId function.
    using TClassId = void (*)();
    static void ClassId();

    TEffect() = default;
    TEffect(const TEffect&) = default;
    TEffect& operator=(const TEffect&) = delete;
    virtual ~TEffect() = default;

    virtual const char* GetClassName() const { return "TEffect"; }
    // True for the class's own identifier and each base's.
    virtual bool IsKindOf(TClassId id) const { return id == &TEffect::ClassId; }
    virtual bool IsInstanceOf(TClassId id) const { return IsKindOf(id); }
    // A copy of the same class; the next link and the textures are shared, not copied.
    virtual TEffectPtr Clone() const;
    // Hands the pass's states to the back end; true when the primitives may go through the draw cache,
    // false when DrawPass draws the pass itself.
    virtual bool Apply(TRendererImpl* backEnd, TRendererState* state);
    virtual void DrawPass(TRendererState* state, int32_t primitive, const TVertexSet& vertices,
                          const uint16_t* indices, int32_t indexCount)
    {
    }
    // True when this link or a later one changed since the last call; clears only the first changed link.
    virtual bool TakeChanged();
    // Culling counter-clockwise, depth test and write on; the changed mark is left alone.
    virtual void Set3dDefaults();
    virtual TTexturePtr GetPassTexture() const { return nullptr; }
    // Writes this link's levels and, nested in next, the rest of the chain.
    virtual void Save(TsProtoBuf::Effect* message) const;
    // Reads this link's levels (their defaults when absent) and builds the rest of the chain. context is the
    // base name of the 3D file holding the message; texture names are looked up beside it first.
    virtual void Load(const TSharedString& context, const TsProtoBuf::Effect& message);

    // A new effect of the class the message's levels name, loaded from it; null for a message without a
    // level or with only the basic one (logged).
    static TEffectPtr CreateFromMessage(const TSharedString& context, const TsProtoBuf::Effect& message);

    void SetBlendMode(int32_t mode) { Change(m_blendMode, mode); }
    void SetCullMode(int32_t mode) { Change(m_cullMode, mode); }
    void SetColorWrite(bool on) { Change(m_colorWrite, on); }
    void SetAlphaWrite(bool on) { Change(m_alphaWrite, on); }
    void SetDepthTest(bool on) { Change(m_depthTest, on); }
    void SetDepthWrite(bool on) { Change(m_depthWrite, on); }
    void SetNext(const TEffectPtr& next) { Change(m_next, next); }

    int32_t GetBlendMode() const { return m_blendMode; }
    int32_t GetCullMode() const { return m_cullMode; }
    bool GetColorWrite() const { return m_colorWrite; }
    bool GetAlphaWrite() const { return m_alphaWrite; }
    bool GetDepthTest() const { return m_depthTest; }
    bool GetDepthWrite() const { return m_depthWrite; }
    const TEffectPtr& GetNext() const { return m_next; }

protected:
    template <typename T> void Change(T& field, const T& value)
    {
        if (field != value)
        {
            field = value;
            m_changed = true;
        }
    }

    TEffectPtr m_next;
    int32_t m_blendMode = 0;
    int32_t m_cullMode = 1;
    bool m_colorWrite = true;
    bool m_alphaWrite = true;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    // Set at construction, so that the first draw with a new effect flushes what came before.
    bool m_changed = true;
};

// The effect as T when it is of that kind (T::ClassId), else null.
template <typename T> std::shared_ptr<T> EffectCast(const TEffectPtr& effect)
{
    if (effect && effect->IsKindOf(&T::ClassId))
        return std::static_pointer_cast<T>(effect);
    return nullptr;
}

// One texture on stage 0 with its filter and addressing. Only subclasses are made from messages.
class TBasicEffect : public TEffect
{
public:
    static void ClassId();

    const char* GetClassName() const override { return "TBasicEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TBasicEffect::ClassId || TEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override;
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    // Wrapping addresses, then the base's 3D defaults.
    void Set3dDefaults() override;
    TTexturePtr GetPassTexture() const override { return m_texture; }
    void Save(TsProtoBuf::Effect* message) const override;
    void Load(const TSharedString& context, const TsProtoBuf::Effect& message) override;

    // Not a change of the effect's states: the renderer binds each pass's texture itself and flushes only
    // when the device texture changes, so that entries of one atlas page batch together.
    void SetTexture(TTexturePtr texture) { m_texture = std::move(texture); }
    void SetFilter(int32_t filter) { Change(m_filter, filter); }
    void SetAddressU(int32_t mode) { Change(m_addressU, mode); }
    void SetAddressV(int32_t mode) { Change(m_addressV, mode); }

    const TTexturePtr& GetTexture() const { return m_texture; }
    int32_t GetFilter() const { return m_filter; }
    int32_t GetAddressU() const { return m_addressU; }
    int32_t GetAddressV() const { return m_addressV; }

protected:
    TTexturePtr m_texture;
    int32_t m_filter = 1;
    int32_t m_addressU = 0;
    int32_t m_addressV = 0;
};

// The renderer's default 2D effect.
class T2dEffect : public TBasicEffect
{
public:
    static void ClassId();
    static std::shared_ptr<T2dEffect> Create() { return std::make_shared<T2dEffect>(); }

    const char* GetClassName() const override { return "T2dEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &T2dEffect::ClassId || TBasicEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override;
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    // The basic level and the empty 2D marker that names the class when the message is read back.
    void Save(TsProtoBuf::Effect* message) const override;
};
} // namespace TS50
