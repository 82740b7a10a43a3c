// The particle system: Lua state set-up, the particle-language compiler, emission and the frame passes.
#include "core/particles/luaparticlesystem.h"
#include "core/particles/luaparticlesystemglobals.h"

#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/mersennetwister.h"
#include "core/files/fileindex.h"
#include "core/particles/particleoperators.h"
#include "core/script/luabind.h"
#include "core/script/script.h"
#include "core/script/scriptcode.h"
#include "lauxlib.h"
#include "lualib.h"
#include "particleslua.h"

#include <algorithm>
#include <cstring>

namespace TS50
{
using namespace LuaParticleDetail;

namespace
{
// Shared by every system: the one script of the "lpsonescript" mode and the system numbers.
std::weak_ptr<TScript> g_sharedScript;
// Advanced only in the "lpsonescript" mode, where the number keeps one system's update function
// apart from another's in the shared globals.
int g_nextNumber = 0;

// Ties the name used in a compiled value's "cmd" field to the factory that makes its operator.
struct TFactoryName
{
    const char* name;
    TParticleFactory factory;
};

// Reached through the metatables of values and members.
const TFactoryName kInternalOperators[] = {
    {"assign", &FAssign::Create},
    {"lt", &FLt::Create},
    {"le", &FLe::Create},
    {"add", &FAdd::Create},
    {"sub", &FSub::Create},
    {"mul", &FMul::Create},
    {"div", &FDiv::Create},
    {"unm", &FUnm::Create},
    {"index", &FIndex::Create},
    {"vindex", &FVIndex::Create},
    {"newindex", &FNewIndex::Create},
};

// Callable from scripts.
const TFactoryName kScriptOperators[] = {
    {"fTimeScale", &FTimeScale::Create},
    {"fAge", &FAge::Create},
    {"fPick", &FPick::Create},
    {"fFade", &FFade::Create},
    {"fHsl", &FHSL::Create},
    {"fOpenCycle", &FOpenCycle::Create},
    {"fClosedCycle", &FClosedCycle::Create},
    {"fAlpha", &FAlpha::Create},
    {"fDebug", &FDebug::Create},
    {"fDistance", &FDistance::Create},
    {"f2dRadius", &F2dRadius::Create},
    {"f2dRotation", &F2dRotation::Create},
    {"fVec", &FVec::Create},
    {"fRange", &FRange::Create},
    {"fExpire", &FExpire::Create},
    {"fLess", &FLt::Create},
    {"fLessEqual", &FLe::Create},
};
} // namespace

TLuaParticleSystem::TLuaParticleSystem(std::shared_ptr<TParticleRenderer> renderer)
    : m_renderer(std::move(renderer))
{
    // The renderer must be settled before Init, which runs the renderer's own init string.
    if (!m_renderer)
        m_renderer = std::make_shared<T2dParticleRenderer>();
    AcquireParticleRandom();
    if (IsEnabled("lpsonescript"))
        m_number = g_nextNumber++;
    Init();
}

TLuaParticleSystem::~TLuaParticleSystem()
{
    ReleaseParticleRandom();
    // Done while the script is still held, because a shared state lives on and would keep globals
    // bound to this system.
    ReleaseLuaBindings(this);
    // g_sharedScript is a weak pointer and does not count here, so a count above one means another
    // real owner.
    if (m_script && m_script.use_count() > 1)
    {
        // Others still use the shared state: drop only this system's update function.
        const TSharedString text = FormatString("Update%d=nil", m_number);
        m_script->DoLuaString(text.CStr());
        // A full collection frees what only the dropped function still referred to.
        lua_gc(m_script->GetState(), LUA_GCCOLLECT, 0);
    }
    m_script.reset();
    m_collection.Reset();
}

void TLuaParticleSystem::Init()
{
    // Init also serves a system already in use, so everything compiled or declared earlier is
    // dropped. The renderer and the named operators stay.
    m_arenaFill = 0;
    m_compileStream.clear();
    m_animProgram.clear();
    m_initProgram.clear();
    m_members.clear();
    m_channels.clear();
    m_channelSizes.clear();
    // The collection lets go of its records before m_values, the storage they lie in, is freed.
    m_collection.Reset();
    m_values.reset();
    m_recordFloats = 0;

    bool fresh = true;
    const bool oneScript = IsEnabled("lpsonescript");
    // The state lives as long as some system holds it; after the last one is gone the lock fails
    // and a new state is made.
    std::shared_ptr<TScript> shared = oneScript ? g_sharedScript.lock() : nullptr;
    if (shared)
    {
        m_script = shared;
        fresh = false;
    }
    else
    {
        m_script.reset();
        m_script = std::make_shared<TScript>();
        lua_State* L = m_script->GetState();
        // The library opener is called through Lua with its name as the argument, as Lua 5.1
        // expects.
        lua_pushcfunction(L, luaopen_math);
        lua_pushstring(L, LUA_MATHLIBNAME);
        lua_call(L, 1, 0);
        lua_newtable(L);
        lua_setfield(L, LUA_GLOBALSINDEX, kMemberMetatable);
        BindParticleRandomGlobals(L);
        if (oneScript)
            g_sharedScript = m_script;
    }

    // Internal operators get no global function of their own; script operators also get one
    // through RegisterFunction.
    for (const TFactoryName& entry : kInternalOperators)
        m_factories[entry.name] = entry.factory;
    for (const TFactoryName& entry : kScriptOperators)
        RegisterFunction(entry.name, entry.factory);
    // Repeated for a shared state too, so that the renderer's string below compiles into this
    // system and not into the one bound before.
    BindSystemFunctions();
    // The language's own definitions are loaded once per Lua state.
    if (fresh)
        RunChunk(kParticlesLua, sizeof kParticlesLua - 1, "particles.lua");

    // The renderer's string runs before any effect file, so the channels it declares come first in
    // a record, where the renderer reads them.
    m_floatsPerParticle = 0;
    const TSharedString init = m_renderer->GetInitString();
    RunChunk(init.CStr(), static_cast<size_t>(init.ByteLength()),
             "TLuaParticleSystem ParticleRenderer init string");
}

// Members are numbered -1, -2 and so on, which keeps them apart from channel offsets, which start
// at 0. The operator is not owned and must stay valid while programs can use it. A null operator
// answers 0, a number no member gets.
int TLuaParticleSystem::RegisterMember(const TSharedString& name, TParticleFunction* op)
{
    if (!op)
        return 0;
    m_members.push_back(op);
    const int index = -static_cast<int>(m_members.size());
    lua_State* L = m_script->GetState();
    PushHandle(L, MakeHandle(index, op->ResultSize(0, nullptr)));
    lua_setfield(L, LUA_GLOBALSINDEX, name.CStr());
    op->SetName(name);
    return index;
}

// The generated Lua function computes nothing: fMod(a, 2) returns CreateValue('fMod', {a, 2}), a
// description that is compiled later. The name is put into Lua source as it stands, so it must be
// a valid identifier.
void TLuaParticleSystem::RegisterFunction(const TSharedString& name, TParticleFactory factory)
{
    m_factories[name.CStr()] = factory;
    const TSharedString text =
        FormatString("function %s(...) return CreateValue('%s',{...}); end", name, name);
    m_script->DoLuaString(text.CStr());
}

void TLuaParticleSystem::SetNamedOperator(const TSharedString& name, const TParticleFunctionPtr& op)
{
    if (op)
        m_namedOperators[name.CStr()] = op;
    else
        m_namedOperators.erase(name.CStr());
}

TParticleFunction* TLuaParticleSystem::GetMemberOperator(int k) const
{
    // Here k counts from 0, so the member registered as -1 is k = 0.
    return k >= 0 && k < static_cast<int>(m_members.size()) ? m_members[size_t(k)] : nullptr;
}

void TLuaParticleSystem::Alert(const TSharedString& message)
{
    // The text goes in as a value, never spliced into Lua source.
    lua_State* L = m_script->GetState();
    // Remembered so that the stack ends at the same height whichever branch runs or fails.
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_isfunction(L, -1))
    {
        LuaPushString(L, message);
        // A protected call, so an error inside the script's own handler ends here and is not
        // reported further.
        lua_pcall(L, 1, 0, 0);
    }
    else
    {
        LogMessage("%s", message);
    }
    lua_settop(L, top);
}

bool TLuaParticleSystem::RunChunk(const char* text, size_t length, const char* chunkName)
{
    lua_State* L = m_script->GetState();
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, length, chunkName) != 0)
    {
        const char* message = lua_tostring(L, -1);
        Alert(message ? message : "Lua chunk does not compile");
        // The message points into a string on the Lua stack, so the stack is restored only after
        // Alert has used it.
        lua_settop(L, top);
        return false;
    }
    // The loaded chunk is on top of the stack and is run with no arguments and no results.
    const bool ok = m_script->RunFunction(0, 0) == 0;
    lua_settop(L, top);
    return ok;
}

TParticleFunctionPtr TLuaParticleSystem::CreateOperator(const char* name)
{
    // Factories are asked first, so a named operator cannot replace a registered one. A factory
    // makes a new object per step, while a named operator is one object shared by its uses.
    auto factory = m_factories.find(name);
    if (factory != m_factories.end())
        return factory->second();
    auto named = m_namedOperators.find(name);
    if (named != m_namedOperators.end())
    {
        named->second->SetName(name);
        return named->second;
    }
    Alert(FormatString("Type not found: %s", name));
    return nullptr;
}

// Emits in postfix order: the parameters' steps go into m_compileStream first and the operator's
// own step after them, so at run time it finds its arguments on the stack. The returned size tells
// the enclosing operator how many floats this one yields; 0 also stands for failure.
int TLuaParticleSystem::CompileNode(lua_State* L, const char* name, int paramsIndex)
{
    // The parameters first, through the language's own CompileParameters, which answers their sizes.
    std::vector<uint8_t> sizes;
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "CompileParameters");
    // A missing "params" table is compiled as an empty list.
    if (lua_istable(L, paramsIndex))
        lua_pushvalue(L, paramsIndex);
    else
        lua_newtable(L);
    const int count = static_cast<int>(lua_objlen(L, -1));
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    // Moves the handler below the function and its argument, giving it the fixed index top + 1
    // that lua_pcall is handed.
    lua_insert(L, top + 1);
    if (lua_pcall(L, 1, 1, top + 1) != 0)
    {
        lua_settop(L, top);
        return 0;
    }
    for (int i = 1; i <= count; ++i)
    {
        // An answer that is no table, or an entry that is no number, counts as size 0.
        int size = 0;
        if (lua_istable(L, -1))
        {
            lua_rawgeti(L, -1, i);
            size = static_cast<int>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        sizes.push_back(static_cast<uint8_t>(size));
    }
    lua_settop(L, top);

    // The step stores its argument count in one byte.
    if (count > 255)
    {
        Alert(FormatString("%s: more than 255 parameters", name));
        return 0;
    }
    TParticleFunctionPtr op = CreateOperator(name);
    if (!op)
        return 0;
    TParticleStep step;
    step.op = op;
    step.argCount = static_cast<uint8_t>(count);
    // Up to three sizes fit in the step itself; longer lists go to m_arena. If the first such
    // operator has five parameters it takes bytes 0 to 4, and the next one starts at 5. The space
    // is given back only by Init.
    if (count <= 3)
    {
        std::copy(sizes.begin(), sizes.end(), step.sizes);
    }
    else
    {
        if (m_arenaFill + count > static_cast<int>(sizeof m_arena))
        {
            Alert(FormatString("%s: too many parameters in this effect", name));
            return 0;
        }
        step.arenaOffset = static_cast<uint16_t>(m_arenaFill);
        std::copy(sizes.begin(), sizes.end(), m_arena + m_arenaFill);
        m_arenaFill += count;
    }
    // The result's width may depend on the arguments' widths, so they must be known by now.
    step.resultSize = op->ResultSize(count, sizes.data());
    m_compileStream.push_back(step);
    return step.resultSize;
}

int TLuaParticleSystem::CompileValue(lua_State* L, int index)
{
    // Made absolute because the pushes below would shift a relative index: with five values on the
    // stack, -1 becomes 5.
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index))
    {
    case LUA_TNUMBER:
    {
        TParticleStep step;
        step.op = std::make_shared<FPush<float>>(static_cast<float>(lua_tonumber(L, index)));
        step.resultSize = 1;
        step.constantSize = 1;
        step.constant[0] = static_cast<float>(lua_tonumber(L, index));
        m_compileStream.push_back(step);
        return 1;
    }
    case LUA_TUSERDATA:
    {
        // A handle holds the size in its upper half and a signed offset in its lower: 0x00020003
        // is two floats at offset 3, while 0x0002FFFF has offset -1, the first registered member.
        // For a member channelOffset keeps its default.
        uint32_t handle = 0;
        if (!ReadHandle(L, index, &handle))
            return 0;
        TParticleStep step;
        step.op = std::make_shared<FGetParticleParam>(handle);
        step.resultSize = static_cast<uint8_t>(handle >> 16);
        const int offset = static_cast<int16_t>(handle & 0xFFFF);
        if (offset >= 0)
            step.channelOffset = static_cast<int16_t>(offset);
        m_compileStream.push_back(step);
        return step.resultSize;
    }
    case LUA_TTABLE:
        break;
    // Strings, booleans and nil emit no step.
    default:
        return 0;
    }

    lua_pushstring(L, "cmd");
    // Raw access, because the metatables of values carry an index operator that an ordinary lookup
    // could set off.
    lua_rawget(L, index);
    if (!lua_isnil(L, -1))
    {
        // Copied before the pop, since Lua may collect the string once it has left the stack.
        const std::string name = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        lua_pushstring(L, "params");
        lua_rawget(L, index);
        const int size = CompileNode(L, name.c_str(), lua_gettop(L));
        lua_pop(L, 1);
        return size;
    }
    lua_pop(L, 1);

    const int count = static_cast<int>(lua_objlen(L, index));
    float numbers[4] = {};
    bool allNumbers = true;
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, index, i);
        // The type is tested strictly, so a string such as "1" does not count as a constant.
        if (lua_type(L, -1) != LUA_TNUMBER)
            allNumbers = false;
        else if (i <= 4)
            numbers[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // A list with at least one computed entry is built at run time by the fVec operator; {1, 2}
    // becomes a constant instead.
    if (!allNumbers)
        return CompileNode(L, "fVec", index);

    TParticleStep step;
    switch (count)
    {
    case 2:
        step.op = std::make_shared<FPush<TVec2>>(TVec2(numbers[0], numbers[1]));
        break;
    case 3:
        step.op = std::make_shared<FPush<TVec3>>(TVec3(numbers[0], numbers[1], numbers[2]));
        break;
    case 4:
        step.op = std::make_shared<FPush<TVec4>>(TVec4(numbers[0], numbers[1], numbers[2], numbers[3]));
        break;
    default:
        // A list of numbers with none, one or more than four entries has no constant form; -1 sets
        // this apart from the 0 of other failures, and no step is emitted.
        return -1;
    }
    step.resultSize = static_cast<uint8_t>(count);
    step.constantSize = static_cast<uint8_t>(count);
    std::copy(numbers, numbers + count, step.constant);
    m_compileStream.push_back(step);
    return count;
}

// Appends the statement just compiled to the program if its stack use fits. Two pushed pairs make
// two slots and four floats; an add then pops both and leaves one slot of two floats.
void TLuaParticleSystem::Accumulate(TParticleProgram& program)
{
    // Run the whole program's stack use once here, so that a statement that would read values the stack
    // does not hold, or overflow its 255 slots or 1020 floats, never reaches a particle.
    std::vector<uint8_t> slots;
    int floats = 0;
    bool fits = true;
    auto simulate = [&](const TParticleStep& step)
    {
        // Tested before any pop, so back() is not called on an empty list.
        if (step.argCount > slots.size())
            return false;
        for (int i = 0; i < step.argCount; ++i)
        {
            floats -= slots.back();
            slots.pop_back();
        }
        // An operator without a result takes no slot, so a later one cannot count it as an
        // argument.
        if (step.resultSize > 0)
        {
            slots.push_back(step.resultSize);
            floats += step.resultSize;
        }
        return slots.size() <= size_t(kParticleStackSlots) && floats <= kParticleStackFloats;
    };
    // Statements accepted earlier may leave values on the stack, so they are replayed to find the
    // height at which this one starts.
    for (const TParticleStep& step : program)
        simulate(step);
    for (const TParticleStep& step : m_compileStream)
        if (!(fits = simulate(step)))
            break;
    // A statement goes in whole or not at all. The stream is emptied in both cases, so the next
    // statement starts clear.
    if (fits)
        program.insert(program.end(), m_compileStream.begin(), m_compileStream.end());
    else
        Alert("Particle statement dropped: its values do not fit the evaluation stack");
    m_compileStream.clear();
}

void TLuaParticleSystem::AccumulateInitStream()
{
    // This program runs once for each new particle, in CreateParticles.
    Accumulate(m_initProgram);
}

void TLuaParticleSystem::AccumulateAnimStream()
{
    // This program runs on the live particles at every Update, in RunAnimationPass.
    Accumulate(m_animProgram);
}

void TLuaParticleSystem::SetRendererOption(const TSharedString& name, const float* values)
{
    m_renderer->SetOption(name, values);
}

void TLuaParticleSystem::SetNumParticles(int n)
{
    if (n < 0 || n > kMaxParticles)
    {
        const int clamped = n < 0 ? 0 : kMaxParticles;
        LogMessage("SetNumParticles(%d): clamped to %d", n, clamped);
        n = clamped;
    }
    // The record's size is fixed here. Channels declared afterwards have no room until this is
    // called again.
    m_recordFloats = m_floatsPerParticle;
    // The extra float keeps the array from being empty, and the parentheses zero it: 100 particles
    // of 8 floats take 801.
    m_values.reset(new float[static_cast<size_t>(n) * size_t(m_recordFloats) + 1]());
    m_collection.Resize(n, m_recordFloats, m_values.get());
}

void TLuaParticleSystem::SetTextureByName(const TSharedString& name)
{
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return;
    // Textures already known are looked for first, by plain name and then in the effect's folder;
    // only then is either one loaded. When all four attempts fail, the renderer keeps what it had.
    const TSharedString local = TSharedString(m_folder.c_str()) + name;
    TTexturePtr texture = AssetCast<TTexture>(manager->FindAsset(name));
    if (!texture)
        texture = AssetCast<TTexture>(manager->FindAsset(local));
    if (!texture)
        texture = AssetCast<TTexture>(manager->LoadAsset(name, false, true));
    if (!texture)
        texture = AssetCast<TTexture>(manager->LoadAsset(local, false, true));
    if (!texture)
        return;
    // The renderer takes the size now, so the texture must have its pixels first.
    texture->WaitUntilLoaded();
    m_renderer->SetTexture(texture);
}

void TLuaParticleSystem::PrepareView(TParticleValueStore& view, uint32_t ms)
{
    // Only the channels declared before the storage was made fit in a record.
    int channels = 0;
    int end = 0;
    // With sizes 2, 4 and 1 and a record of 6 floats, the first two channels are taken and the
    // third is left out. The callers set view.values for each record themselves.
    while (channels < static_cast<int>(m_channelSizes.size()) &&
           end + m_channelSizes[size_t(channels)] <= m_recordFloats)
        end += m_channelSizes[size_t(channels++)];
    view.sizes = m_channelSizes.data();
    view.offsets[0] = 0;
    view.SetSlotSizes(0, m_channelSizes.data(), channels);
    view.count = view.capacity = channels;
    view.elapsed = ms;
}

void TLuaParticleSystem::CreateParticles(float count)
{
    // Returns before adding to m_pending, so calls made without storage do not pile up particles
    // for later.
    if (m_collection.GetCapacity() == 0)
        return;
    m_pending += count;
    TParticleStackStorage storage;
    TParticleValueStore view;
    PrepareView(view, 0);
    const float* defaults = m_renderer->GetDefaultValues();
    const int defaultCount = std::min(m_renderer->GetDefaultValueCount(), m_recordFloats);
    // Fractions carry over between calls, and the total may go below zero. At 0.25 a call, the
    // first makes a particle and leaves -0.75, the next three climb back to 0, and the fifth makes
    // another.
    while (m_pending > 0.0f)
    {
        m_pending -= 1.0f;
        float* record = m_collection.Create();
        // The collection is full; what is left of m_pending carries over to the next call.
        if (!record)
            break;
        // Zeroed first so that nothing of an earlier particle in the same storage remains, then
        // the renderer's defaults cover the front and the init program may change both.
        std::fill(record, record + m_recordFloats, 0.0f);
        if (defaults && defaultCount > 0)
            std::copy(defaults, defaults + defaultCount, record);
        view.values = record;
        RunParticleProgram(m_initProgram, view, storage, this);
    }
}

void TLuaParticleSystem::RunAnimationPass(uint32_t ms)
{
    if (m_collection.GetCount() == 0)
        return;
    TParticleStackStorage storage;
    TParticleValueStore view;
    PrepareView(view, ms);
    TParticleList& live = m_collection.GetLive();
    for (auto it = live.begin(); it != live.end();)
    {
        // The iterator moves on before the particle may be removed, so the removal cannot
        // invalidate it.
        const auto kept = it++;
        view.values = *kept;
        RunParticleProgram(m_animProgram, view, storage, this);
        if (!view.alive)
            m_collection.Remove(kept);
    }
}

bool TLuaParticleSystem::Load(const TSharedString& script)
{
    m_pending = 0.0f;
    const bool oneScript = IsEnabled("lpsonescript");
    // In the shared state the top level of the effect must compile into this system, whichever system
    // bound the functions last.
    if (oneScript)
        BindSystemFunctions();
    bool ok = false;
    // Text containing ".lua" is taken as a file name; anything else is run as Lua source itself.
    if (script.Find(".lua") >= 0)
    {
        if (!FileExists(script))
            return false;
        const std::string name = script.CStr();
        const size_t slash = name.rfind('/');
        // Keeps the slash: "fx/rain.lua" gives "fx/", and a bare name gives an empty folder. The
        // script search path and SetTextureByName both build on it.
        m_folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        TSharedString error;
        std::shared_ptr<TScriptCode> code =
            LoadScriptCode(script, TSharedString(m_folder.c_str()) + "?;fx/?", error);
        if (!code)
        {
            if (!error.IsEmpty())
                Alert(error);
            return false;
        }
        m_code = code;
        ok = RunChunk(code->GetBytes(), static_cast<size_t>(code->GetByteCount()), script.CStr());
    }
    else
    {
        ok = m_script->DoLuaString(script.CStr()) == 0;
    }
    // The effect has just defined the global "Update". It is saved under this system's number
    // before another effect's load overwrites it.
    if (oneScript)
        m_script->DoLuaString(FormatString("Update%d=Update", m_number).CStr());
    m_done = false;
    return ok;
}

void TLuaParticleSystem::Update(int32_t ms)
{
    // A negative step would turn into a huge one in the unsigned conversion below.
    if (ms < 0)
        ms = 0;
    const float seconds = static_cast<float>(ms) / 1000.0f;
    if (IsEnabled("lpsonescript"))
    {
        // Another system may have bound these functions since, and this script's calls must reach
        // its own system.
        BindUpdateFunctions();
        // For system 3 and a step of 20 ms the text is Update3(0.020000);.
        m_script->DoLuaString(FormatString("Update%d(%f);", m_number, seconds).CStr());
    }
    else
    {
        m_script->DoLuaString(FormatString("Update(%f);", seconds).CStr());
    }
    // Runs after the script, so particles emitted by this update are animated by the full step as
    // well.
    RunAnimationPass(static_cast<uint32_t>(ms));
}

void TLuaParticleSystem::Draw(const TVec3& position)
{
    // The renderer reads its channels from the start of every record; a record too short to hold them
    // (its channels were refused) is not drawn.
    if (m_collection.GetCount() == 0 || m_recordFloats < m_renderer->GetDefaultValueCount())
        return;
    m_renderer->Draw(position, m_drawAlpha, m_collection.GetLive(), m_collection.GetCapacity());
}
} // namespace TS50
