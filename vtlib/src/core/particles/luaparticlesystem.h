// A particle effect run by a Lua effect script: its Lua state, the compiler of the particle language into
// operator programs, emission and the per-frame passes.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/particles/particlecollection.h"
#include "core/particles/particlefunction.h"
#include "core/particles/particlerenderer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace TS50
{
class TScript;
class TScriptCode;

class TLuaParticleSystem
{
public:
    // Without a renderer the system makes its own 2D one.
    explicit TLuaParticleSystem(std::shared_ptr<TParticleRenderer> renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // An effect file (a name holding ".lua") or a Lua text; false when the file is missing or the script
    // does not compile or run.
    virtual bool Load(const TSharedString& script);
    // One frame: the script's Update with the seconds, then the animation program over every particle.
    virtual void Update(int32_t ms);

    // (Re)builds the Lua side and empties the programs, channels, members and particles.
    void Init();
    // Publishes an operator (kept by the caller) as the Lua global of that name; answers its handle's offset.
    int RegisterMember(const TSharedString& name, TParticleFunction* op);
    // Makes an operator class callable from scripts under that Lua name.
    void RegisterFunction(const TSharedString& name, TParticleFactory factory);
    // An operator object the compiler takes for the name when no class has it.
    void SetNamedOperator(const TSharedString& name, const TParticleFunctionPtr& op);

    void Draw(const TVec3& position);
    void SetDrawAlpha(float alpha) { m_drawAlpha = alpha; }
    bool IsDone() const { return m_done; }
    void MarkDone() { m_done = true; }
    TScript* GetScript() const { return m_script.get(); }
    unsigned GetParticleCount() const { return static_cast<unsigned>(m_collection.GetCount()); }

    // What the script functions of the same names do.
    void SetRendererOption(const TSharedString& name, const float* values);
    void SetNumParticles(int n);
    void CreateParticles(float count);
    void SetTextureByName(const TSharedString& name);
    void AccumulateInitStream();
    void AccumulateAnimStream();

    // The k-th registered member operator, or null.
    TParticleFunction* GetMemberOperator(int k) const;

    const TParticleCollection& GetCollection() const { return m_collection; }
    const std::shared_ptr<TParticleRenderer>& GetRenderer() const { return m_renderer; }
    const TParticleProgram& GetInitProgram() const { return m_initProgram; }
    const TParticleProgram& GetAnimProgram() const { return m_animProgram; }
    int GetFloatsPerParticle() const { return m_floatsPerParticle; }
    int GetSystemNumber() const { return m_number; }
    float GetPending() const { return m_pending; }

    // Most particles one system holds; larger counts are clamped.
    static constexpr int kMaxParticles = 65536;

private:
    int LuaAllocate(lua_State* L);
    int LuaCompileParam(lua_State* L);
    int LuaGetMemberParts(lua_State* L);
    int LuaSetRendererOption(lua_State* L);
    unsigned LuaGetParticleCount() { return GetParticleCount(); }

    void BindSystemFunctions();
    void BindUpdateFunctions();
    // Compiles the value at the stack index into the compile stream: its size, or -1 for no value.
    int CompileValue(lua_State* L, int index);
    int CompileNode(lua_State* L, const char* name, int paramsIndex);
    TParticleFunctionPtr CreateOperator(const char* name);
    void Alert(const TSharedString& message);
    bool RunChunk(const char* text, size_t length, const char* chunkName);
    void Accumulate(TParticleProgram& program);
    void RunAnimationPass(uint32_t ms);
    void PrepareView(TParticleValueStore& view, uint32_t ms);

    std::shared_ptr<TParticleRenderer> m_renderer;
    TParticleCollection m_collection;
    std::shared_ptr<TScript> m_script;
    int m_number = 0;
    std::shared_ptr<TScriptCode> m_code;
    std::string m_folder;
    std::unique_ptr<float[]> m_values;
    int m_floatsPerParticle = 0;
    // Floats per record of the storage SetNumParticles made.
    int m_recordFloats = 0;
    std::vector<uint32_t> m_channels;
    std::vector<uint8_t> m_channelSizes;
    std::vector<TParticleFunction*> m_members;
    std::map<std::string, TParticleFactory> m_factories;
    std::map<std::string, TParticleFunctionPtr> m_namedOperators;
    uint8_t m_arena[1024] = {};
    int m_arenaFill = 0;
    TParticleProgram m_initProgram;
    TParticleProgram m_animProgram;
    TParticleProgram m_compileStream;
    float m_drawAlpha = 1.0f;
    bool m_done = false;
    float m_pending = 0.0f;
};
} // namespace TS50
