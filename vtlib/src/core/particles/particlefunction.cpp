// The particle value store, the evaluation stack, the program runner and the operators' reporter.
#include "core/particles/particlefunction.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"

#include <cstring>

namespace TS50
{
// Runs compiled particle programs on a small value stack. Each step pushes a constant, pushes a
// channel of the particle's record, or evaluates an operator on the top values. Stack slots and
// particle records share one layout of sizes with chained offsets. Operator messages go to the
// log.
void TParticleValueStore::SetSlotSizes(int start, const uint8_t* newSizes, int n)
{
    count = start + n;
    if (newSizes != sizes + start)
        std::memcpy(sizes + start, newSizes, static_cast<size_t>(n));
    // offsets[start] must already hold its value: from 0, sizes 3 and 1 give offsets 0, 3, 4.
    for (int i = start; i < start + n; ++i)
        offsets[i + 1] = offsets[i] + sizes[i];
}

TParticleStackStorage::TParticleStackStorage()
{
    store.values = values;
    store.sizes = sizes;
    store.count = kParticleStackSlots;
    store.capacity = kParticleStackSlots;
}

void RunParticleProgram(const TParticleProgram& program, TParticleValueStore& particle,
                        TParticleStackStorage& storage, TLuaParticleSystem* owner)
{
    particle.alive = 1;
    TParticleStack stack;
    stack.owner = owner;
    stack.store = &storage.store;
    for (const TParticleStep& step : program)
    {
        if (step.constantSize)
        {
            // Without arguments base moves to top, so the push adds a value instead of replacing
            // one.
            stack.BeginCall(0);
            stack.Push(step.constant, step.constantSize);
            continue;
        }
        if (step.channelOffset >= 0)
        {
            if (step.channelOffset + step.resultSize > particle.RecordLength())
                return;
            stack.BeginCall(0);
            stack.Push(particle.values + step.channelOffset, step.resultSize);
            continue;
        }
        stack.BeginCall(step.argCount);
        if (!step.op->Evaluate(particle, stack))
            return;
        // Drops the arguments and keeps what was pushed: top 3 with two arguments and one result
        // ends at 2.
        stack.top = stack.base;
    }
}

void TFailure::ReportAt(const char* message, int line, const char* file)
{
    LogMessage(FormatString("%s(%d): %s", file, line, message));
}

void TFailure::Report(const char* message)
{
    // Passed as an argument, so percent signs in the message stay literal.
    LogMessage(FormatString("%s", message));
}

TFailure* GetParticleFailure()
{
    static TFailure failure;
    return &failure;
}
} // namespace TS50
