// The effect sprite and its emitter operators, which the game's effects and the social windows share.
#pragma once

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

namespace TS50
{

// The emitter's position, fed to scripts as the member "dLocus".
class TEmitterLocus : public TParticleFunction
{
public:
    static TParticleFunctionPtr Create();
    TSharedString GetClassName() const override { return "TEmitterLocus"; }
    bool IsKindOf(TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleValueStore& particle, TParticleStack& stack) override;

    TVec2 m_value{400.0f, 300.0f};
};

// The emitter's up vector, the member "dUp".
class TEmitterUp : public TParticleFunction
{
public:
    static TParticleFunctionPtr Create();
    TSharedString GetClassName() const override { return "TEmitterUp"; }
    bool IsKindOf(TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleValueStore& particle, TParticleStack& stack) override;

    TVec2 m_value{0.0f, -1.0f};
};

// The frame of the effect's animation, the member "dFrame".
class TEmitterFrame : public TParticleFunction
{
public:
    static TParticleFunctionPtr Create();
    TSharedString GetClassName() const override { return "TEmitterFrame"; }
    bool IsKindOf(TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleValueStore& particle, TParticleStack& stack) override;

    float m_value = 0.0f;
};

// fMod(a, m): a floating modulo that leaves values at or below m alone.
class FMod : public TParticleFunction
{
public:
    static TParticleFunctionPtr Create();
    TSharedString GetClassName() const override { return "FMod"; }
    bool IsKindOf(TParticleFactory id) const override;
    uint8_t ResultSize(int, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleValueStore& particle, TParticleStack& stack) override;

    static float Apply(float a, float m);
};

// What a family of effect sprites (the game's, the social windows') did since its counters were last reset.
struct TFxCounters
{
    int updated = 0;
    int skipped = 0;
    int drawn = 0;
    int culled = 0;
};

// One running particle effect: a sprite that owns a Lua particle system and feeds it the emitter's
// position, up vector and an animation frame. It counts into its family's counters, which the effects it
// creates share; a "gParent" of another family is foreign to it.
class TFxSprite : public TSprite
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TFxSprite"; }
    bool IsKindOf(TClassId id) const override { return id == &TFxSprite::ClassId || TSprite::IsKindOf(id); }

    TFxSprite(int32_t layer, float lifetime, TFxCounters* counters = &Counters());
    ~TFxSprite() override;

    // Loads the effect file into the particle system (after setting it up again when reinit is set).
    bool Init(const TSharedString& file, bool reinit);
    void SetPosition(const TVec3& position);
    void UpdateEmitterFromTransform(const TDrawParams& parentParams);
    void Update(unsigned dt, const TVec2& reference);
    void Draw(const TDrawParams& parentParams, int32_t depth) override;

    // Fixes the emitter at the transform's point and direction, in the parent's coordinates.
    void SetEmitterTransform(const TDrawParams& params);
    bool IsDone() const;
    bool IsOffScreen(const TVec2& screenPoint) const;
    void SetCenter(bool center) { m_center = center; }
    bool IsCenter() const { return m_center; }
    void SetCull(bool cull) { m_cull = cull; }
    bool IsCull() const { return m_cull; }
    void SetAttachment(const TSharedString& name, const TVec2& offset)
    {
        m_attachName = name;
        m_attachOffset = offset;
    }
    const TSharedString& GetAttachName() const { return m_attachName; }
    const TVec2& GetAttachOffset() const { return m_attachOffset; }
    bool IsEmitterFixed() const { return m_emitterFixed; }

    // Binds "GetFXSystemLife", or "CreateFx" and "gParent", in the particle script; an effect without a
    // lifetime finds no "GetFXSystemLife" there.
    void BindLifetime();
    void ClearLifetime();
    void BindHooks();

    float GetLifetime() const { return m_lifetime; }
    TLuaParticleSystem* GetParticleSystem() const { return m_system.get(); }
    const TSharedString& GetFile() const { return m_file; }
    const TVec3& GetOffset() const { return m_offset; }
    const TVec2& GetLocus() const { return m_locus.m_value; }
    const TVec2& GetUp() const { return m_up.m_value; }
    float GetFrame() const { return m_frame.m_value; }
    bool WasDrawn() const { return m_drawn; }
    const std::vector<std::shared_ptr<TFxSprite>>& GetEffectChildren() const { return m_effectChildren; }
    const TS40::TAnimatedSprite40Ptr& GetAnimation() const { return m_animation; }
    const TClockPtr& GetClock() const { return m_clock; }

    // The game's effects' counters, the family a sprite joins by default.
    static TFxCounters& Counters();
    TFxCounters& GetCounters() const { return *m_counters; }
    // Whether the address is a live effect sprite (script globals carry bare addresses).
    static bool IsLive(const void* sprite);

private:
    // Clears the particle script's "gParent" while it names this sprite.
    void ForgetScriptParent();
    void BindPlayAnimation();
    int LuaCreateFx(lua_State* L);
    void LuaPlayAnimation(TSharedString name);
    float LuaGetLifetime() { return m_lifetime; }
    void SetEmitterFrom(const TMat3& transform);

    TVec3 m_offset;
    TEmitterLocus m_locus;
    TEmitterUp m_up;
    TEmitterFrame m_frame;
    std::unique_ptr<TLuaParticleSystem> m_system;
    TSharedString m_file;
    bool m_drawn = false;
    bool m_center = false;
    bool m_emitterFixed = false;
    bool m_cull = false;
    std::vector<std::shared_ptr<TFxSprite>> m_effectChildren;
    TS40::TAnimatedSprite40Ptr m_animation;
    TClockPtr m_clock;
    TSharedString m_attachName;
    TVec2 m_attachOffset;
    float m_lifetime = 0.0f;
    TFxCounters* m_counters;
};

using TFxSpritePtr = std::shared_ptr<TFxSprite>;

// A new effect on the layer, of the family the counters stand for; hooks gives its script "CreateFx" and
// "gParent", a positive lifetime "GetFXSystemLife"; a non-empty file is loaded.
TFxSpritePtr CreateFxSprite(int32_t layer, const TSharedString& file, bool hooks, float lifetime,
                            TFxCounters* counters = &TFxSprite::Counters());

} // namespace TS50
