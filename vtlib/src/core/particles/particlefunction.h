// Particle operators' common base, the value store and evaluation stack they share, and their reporter.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TLuaParticleSystem;
class TParticleFunction;

// A creator of a new operator; its address is also the operator class's identifier.
using TParticleFactory = std::shared_ptr<TParticleFunction> (*)();

// Slots of the evaluation stack, and the floats they may hold together.
constexpr int kParticleStackSlots = 255;
constexpr int kParticleStackFloats = kParticleStackSlots * 4;

// Either one particle (values = its record, one slot per member) or the stack's storage.
struct TParticleValueStore
{
    float* values = nullptr;
    uint8_t* sizes = nullptr;
    int32_t offsets[kParticleStackSlots + 1] = {};
    int32_t count = 0;
    int32_t capacity = 0;
    uint32_t elapsed = 0;
    uint8_t alive = 1;

    // count = start + n; copies the sizes (unless they are this store's own) and chains the offsets after
    // offsets[start].
    void SetSlotSizes(int start, const uint8_t* newSizes, int n);
    float* ValueAt(int i) const { return values + i; }
    int32_t SlotOffset(int slot) const { return offsets[slot]; }
    // The float count of a particle view: the end of its last member.
    int32_t RecordLength() const { return offsets[count]; }
};

// The stack storage of one pass: 255 slots of up to four floats each.
struct TParticleStackStorage
{
    TParticleStackStorage();
    TParticleStackStorage(const TParticleStackStorage&) = delete;
    TParticleStackStorage& operator=(const TParticleStackStorage&) = delete;

    TParticleValueStore store;
    uint8_t sizes[kParticleStackSlots + 1] = {};
    float values[kParticleStackFloats] = {};
};

struct TParticleStack
{
    TLuaParticleSystem* owner = nullptr;
    TParticleValueStore* store = nullptr;
    uint8_t base = 0;
    uint8_t top = 0;
    int32_t capacity = kParticleStackSlots;
    uint8_t argCount = 0;

    // Opens a call on the top n values; with fewer values on the stack nothing changes.
    void BeginCall(int n)
    {
        if (top >= n)
        {
            base = static_cast<uint8_t>(top - n);
            argCount = static_cast<uint8_t>(n);
        }
    }
    // Replaces the current call's arguments by n floats. A push past the storage is dropped; compiled
    // programs never get there, their depth is checked when they are built.
    void Push(const float* floats, int n)
    {
        const int at = store->offsets[base];
        if (base >= kParticleStackSlots || n < 0 || at + n > kParticleStackFloats)
            return;
        store->sizes[base] = static_cast<uint8_t>(n);
        store->offsets[base + 1] = at + n;
        float* out = store->values + at;
        for (int i = 0; i < n; ++i)
            out[i] = floats[i];
        base = static_cast<uint8_t>(base + 1);
        top = base;
    }
    void PushFloat(float x) { Push(&x, 1); }
    void PushVec2(float x, float y)
    {
        const float v[2] = {x, y};
        Push(v, 2);
    }

    uint8_t GetArgCount() const { return argCount; }
    // The i-th float counted from the first argument.
    float* GetArgFloat(int i) const { return store->values + store->offsets[base] + i; }
    float* Arg(int j) const { return store->values + store->offsets[base + j]; }
    int ArgSize(int j) const { return store->sizes[base + j]; }
};

class TParticleFunction
{
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;
    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    // The base class's identifier; answers nothing.
    static std::shared_ptr<TParticleFunction> ClassId() { return nullptr; }

    virtual TSharedString GetClassName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(TParticleFactory id) const { return id == &TParticleFunction::ClassId; }
    // Floats Evaluate leaves on the stack for these arguments.
    virtual uint8_t ResultSize(int argCount, const uint8_t* argSizes) const = 0;
    // Pops the call's arguments and pushes the result; false stops the particle's program.
    virtual bool Evaluate(TParticleValueStore& particle, TParticleStack& stack) = 0;

    const TSharedString& GetName() const { return m_name; }
    void SetName(const TSharedString& name) { m_name = name; }

private:
    TSharedString m_name;
};

using TParticleFunctionPtr = std::shared_ptr<TParticleFunction>;

// One entry of a compiled program.
struct TParticleStep
{
    TParticleFunctionPtr op;
    uint8_t argCount = 0;
    // Up to three argument sizes live here; longer lists live in the system's arena at arenaOffset.
    uint8_t sizes[3] = {};
    uint16_t arenaOffset = 0;
    // Floats the operator leaves on the stack, as it answered when compiled.
    uint8_t resultSize = 0;
    // Constants and channel reads, the most common steps, are pushed by the runner itself with the same
    // effect as their operators: a constant of constantSize floats, or resultSize floats of the record
    // from channelOffset.
    uint8_t constantSize = 0;
    int16_t channelOffset = -1;
    float constant[4] = {};
};

using TParticleProgram = std::vector<TParticleStep>;

// Runs a program over the particle the view points at (alive set to 1 first).
void RunParticleProgram(const TParticleProgram& program, TParticleValueStore& particle,
                        TParticleStackStorage& storage, TLuaParticleSystem* owner);

// The operators' message sink: writes to the log.
class TFailure
{
public:
    virtual ~TFailure() = default;
    virtual void ReportAt(const char* message, int line, const char* file);
    virtual void Report(const char* message);
};

// The process's reporter.
TFailure* GetParticleFailure();
} // namespace TS50
