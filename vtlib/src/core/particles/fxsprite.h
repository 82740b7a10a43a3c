// The effect sprite and its emitter operators, declared in the namespace the includer names: the game and the
// social layer each compile this one source into their own namespace.
// The includer defines FX_NAMESPACE_BEGIN, FX_NAMESPACE_END and FX_SPRITE_FULL (1: fixed emitters, culling,
// centring and the done test; 0: free emitters only) before including this file and fxspritesource.inl.
// No include guard: each namespace includes it once through its own guarded header.

#include "core/base/clock.h"
#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/compat40/animatedsprite40.h"
#include "core/particles/luaparticlesystem.h"
#include "core/render/sprite.h"

#include <cstdint>
#include <memory>
#include <vector>

struct lua_State;

FX_NAMESPACE_BEGIN

// The emitter's position, fed to scripts as the member "dLocus".
class TEmitterLocus : public TS50::TParticleFunction
{
public:
    static TS50::TParticleFunctionPtr Create();
    TS50::TSharedString GetClassName() const override { return "TEmitterLocus"; }
    bool IsKindOf(TS50::TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 2; }
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

    TS50::TVec2 m_value{400.0f, 300.0f};
};

// The emitter's up vector, the member "dUp".
class TEmitterUp : public TS50::TParticleFunction
{
public:
    static TS50::TParticleFunctionPtr Create();
    TS50::TSharedString GetClassName() const override { return "TEmitterUp"; }
    bool IsKindOf(TS50::TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 2; }
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

    TS50::TVec2 m_value{0.0f, -1.0f};
};

// The frame of the effect's animation, the member "dFrame".
class TEmitterFrame : public TS50::TParticleFunction
{
public:
    static TS50::TParticleFunctionPtr Create();
    TS50::TSharedString GetClassName() const override { return "TEmitterFrame"; }
    bool IsKindOf(TS50::TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 1; }
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

    float m_value = 0.0f;
};

// fMod(a, m): a floating modulo that leaves values at or below m alone.
class FMod : public TS50::TParticleFunction
{
public:
    static TS50::TParticleFunctionPtr Create();
    TS50::TSharedString GetClassName() const override { return "FMod"; }
    bool IsKindOf(TS50::TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 1; }
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

    static float Apply(float a, float m);
};

// What the effect sprites did since the counters were last reset.
struct TFxCounters
{
    int updated = 0;
    int skipped = 0;
    int drawn = 0;
    int culled = 0;
};

// One running particle effect: a sprite that owns a Lua particle system and feeds it the emitter's
// position, up vector and an animation frame.
class TFxSprite : public TS50::TSprite
{
public:
    static void ClassId();
    TS50::TSharedString GetClassName() const override { return "TFxSprite"; }
    bool IsKindOf(TClassId id) const override { return id == &TFxSprite::ClassId || TS50::TSprite::IsKindOf(id); }

    TFxSprite(int32_t layer, float lifetime);
    ~TFxSprite() override;

    // Loads the effect file into the particle system (after setting it up again when reinit is set).
    bool Init(const TS50::TSharedString& file, bool reinit);
    void SetPosition(const TS50::TVec3& position);
    void UpdateEmitterFromTransform(const TS50::TDrawParams& parentParams);
    void Update(unsigned dt, const TS50::TVec2& reference);
    void Draw(const TS50::TDrawParams& parentParams, int32_t depth) override;

#if FX_SPRITE_FULL
    // Fixes the emitter at the transform's point and direction, in the parent's coordinates.
    void SetEmitterTransform(const TS50::TDrawParams& params);
    bool IsDone() const;
    bool IsOffScreen(const TS50::TVec2& screenPoint) const;
    void SetCenter(bool center) { m_center = center; }
    bool IsCenter() const { return m_center; }
    void SetCull(bool cull) { m_cull = cull; }
    bool IsCull() const { return m_cull; }
    void SetAttachment(const TS50::TSharedString& name, const TS50::TVec2& offset)
    {
        m_attachName = name;
        m_attachOffset = offset;
    }
    const TS50::TSharedString& GetAttachName() const { return m_attachName; }
    const TS50::TVec2& GetAttachOffset() const { return m_attachOffset; }
    bool IsEmitterFixed() const { return m_emitterFixed; }
#endif

    // Binds "GetFXSystemLife", or "CreateFx" and "gParent", in the particle script.
    void BindLifetime();
    void BindHooks();

    float GetLifetime() const { return m_lifetime; }
    TS50::TLuaParticleSystem* GetParticleSystem() const { return m_system.get(); }
    const TS50::TSharedString& GetFile() const { return m_file; }
    const TS50::TVec3& GetOffset() const { return m_offset; }
    const TS50::TVec2& GetLocus() const { return m_locus.m_value; }
    const TS50::TVec2& GetUp() const { return m_up.m_value; }
    float GetFrame() const { return m_frame.m_value; }
    bool WasDrawn() const { return m_drawn; }
    const std::vector<std::shared_ptr<TFxSprite>>& GetEffectChildren() const { return m_effectChildren; }
    const TS40::TAnimatedSprite40Ptr& GetAnimation() const { return m_animation; }
    const TS50::TClockPtr& GetClock() const { return m_clock; }

    static TFxCounters& Counters();
    // Whether the address is a live effect sprite (script globals carry bare addresses).
    static bool IsLive(const void* sprite);

private:
    int LuaCreateFx(lua_State* L);
    void LuaPlayAnimation(TS50::TSharedString name);
    float LuaGetLifetime() { return m_lifetime; }
    void SetEmitterFrom(const TS50::TMat3& transform);

    TS50::TVec3 m_offset;
    TEmitterLocus m_locus;
    TEmitterUp m_up;
    TEmitterFrame m_frame;
    std::unique_ptr<TS50::TLuaParticleSystem> m_system;
    TS50::TSharedString m_file;
    bool m_drawn = false;
    bool m_center = false;
    bool m_emitterFixed = false;
    bool m_cull = false;
    std::vector<std::shared_ptr<TFxSprite>> m_effectChildren;
    TS40::TAnimatedSprite40Ptr m_animation;
    TS50::TClockPtr m_clock;
    TS50::TSharedString m_attachName;
    TS50::TVec2 m_attachOffset;
    float m_lifetime = 0.0f;
};

using TFxSpritePtr = std::shared_ptr<TFxSprite>;

// A new effect on the layer; hooks gives its script "CreateFx" and "gParent", a positive lifetime
// "GetFXSystemLife"; a non-empty file is loaded.
TFxSpritePtr CreateFxSprite(int32_t layer, const TS50::TSharedString& file, bool hooks, float lifetime);

FX_NAMESPACE_END
