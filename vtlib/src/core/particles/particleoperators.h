// The operator classes of the particle language: arithmetic, comparisons, indexing, assignment, time,
// randomness, keyframes, colours and the constant and member readers.
#pragma once

#include "core/base/vector.h"
#include "core/particles/particlefunction.h"

#include <cstdint>
#include <memory>

// Gives an operator class its creator (also its identifier), its class name and its kind test.
template <class TSelf> class FOperator : public TS50::TParticleFunction
{
public:
    static std::shared_ptr<TS50::TParticleFunction> Create() { return std::make_shared<TSelf>(); }
    TS50::TSharedString GetClassName() const override { return TSelf::kClassName; }
    bool IsKindOf(TS50::TParticleFactory id) const override
    {
        return id == &TSelf::Create || TS50::TParticleFunction::IsKindOf(id);
    }
};

#define VT_PARTICLE_OPERATOR(Name)                                                                           \
    class Name : public FOperator<Name>                                                                      \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* kClassName = #Name;                                                     \
        uint8_t ResultSize(int argCount, const uint8_t* argSizes) const override;                            \
        bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;            \
    }

VT_PARTICLE_OPERATOR(FAdd);
VT_PARTICLE_OPERATOR(FSub);
VT_PARTICLE_OPERATOR(FMul);
VT_PARTICLE_OPERATOR(FDiv);
VT_PARTICLE_OPERATOR(FUnm);
VT_PARTICLE_OPERATOR(FLt);
VT_PARTICLE_OPERATOR(FLe);
VT_PARTICLE_OPERATOR(FVIndex);
VT_PARTICLE_OPERATOR(FIndex);
VT_PARTICLE_OPERATOR(FNewIndex);
VT_PARTICLE_OPERATOR(FAssign);
VT_PARTICLE_OPERATOR(FTimeScale);
VT_PARTICLE_OPERATOR(FAge);
VT_PARTICLE_OPERATOR(FExpire);
VT_PARTICLE_OPERATOR(FVec);
VT_PARTICLE_OPERATOR(FDistance);
VT_PARTICLE_OPERATOR(FRange);
VT_PARTICLE_OPERATOR(FPick);
VT_PARTICLE_OPERATOR(FFade);
VT_PARTICLE_OPERATOR(FAlpha);
VT_PARTICLE_OPERATOR(FHSL);
VT_PARTICLE_OPERATOR(F2dRadius);
VT_PARTICLE_OPERATOR(F2dRotation);
VT_PARTICLE_OPERATOR(FDebug);

#undef VT_PARTICLE_OPERATOR

// Step through a to b in n steps, one step per evaluation; the open cycle never reaches b, the closed
// one ends on it.
class FOpenCycle : public FOperator<FOpenCycle>
{
public:
    static constexpr const char* kClassName = "FOpenCycle";
    uint8_t ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

private:
    uint32_t m_step = 0;
};

class FClosedCycle : public FOperator<FClosedCycle>
{
public:
    static constexpr const char* kClassName = "FClosedCycle";
    uint8_t ResultSize(int argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

private:
    uint32_t m_step = 0;
};

// A constant of 1 to 4 floats.
template <class T> class FPush : public TS50::TParticleFunction
{
public:
    explicit FPush(const T& value) : m_value(value) {}
    uint8_t ResultSize(int, const uint8_t*) const override { return kCount; }
    bool Evaluate(TS50::TParticleValueStore&, TS50::TParticleStack& stack) override
    {
        stack.Push(reinterpret_cast<const float*>(&m_value), kCount);
        return true;
    }

private:
    static constexpr int kCount = static_cast<int>(sizeof(T) / sizeof(float));
    static_assert(kCount >= 1 && kCount <= 4, "a pushed constant is 1 to 4 floats");
    T m_value;
};

// Reads a channel of the particle, or asks a registered member operator (negative offsets).
class FGetParticleParam : public TS50::TParticleFunction
{
public:
    explicit FGetParticleParam(uint32_t handle) : m_handle(handle) {}
    uint8_t ResultSize(int, const uint8_t*) const override { return static_cast<uint8_t>(m_handle >> 16); }
    bool Evaluate(TS50::TParticleValueStore& particle, TS50::TParticleStack& stack) override;

private:
    uint32_t m_handle;
};

namespace TS50
{
// The generator every particle operator and particle script draws from (one for the process).
class TMersenneTwister;
TMersenneTwister& GetParticleRandom();
// The first live particle system makes and seeds the generator, the last one frees it.
void AcquireParticleRandom();
void ReleaseParticleRandom();
// One 32-bit output times 2^-32: a float in [0, 1).
float ParticleRandomFloat();
} // namespace TS50
