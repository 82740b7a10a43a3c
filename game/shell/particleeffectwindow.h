// A stand-in host for particle effects on the sample pages until the game's effect sprites exist: a
// window that runs one "fx/" effect script and draws it around its centre.
#pragma once

#include "core/particles/luaparticlesystem.h"
#include "core/window/window.h"

#include <memory>

class TParticleEffectWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    // "effect": the effect script's file name.
    void Init(TS50::TWindowStyle& style) override;
    bool Activate() override;
    void Draw() override;
    bool OnTimer() override;

    TS50::TLuaParticleSystem* GetSystem() const { return m_system.get(); }

private:
    void StartFrames();

    std::unique_ptr<TS50::TLuaParticleSystem> m_system;
    int m_lastTime = 0;
};
