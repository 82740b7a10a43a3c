// What each operator of the particle language checks and computes.
#include "core/particles/particleoperators.h"

#include "core/base/color.h"
#include "core/base/formatstring.h"
#include "core/base/mersennetwister.h"
#include "core/base/system.h"
#include "core/particles/luaparticlesystem.h"

#include <cmath>
#include <string>

using TS50::TParticleStack;
using TS50::TParticleValueStore;

namespace TS50
{
namespace
{
// One generator for the process. g_randomUsers counts the outstanding acquires, but
// GetParticleRandom can also create the generator while the count is zero, so a non-null pointer
// does not imply a live user.
std::unique_ptr<TMersenneTwister> g_random;
int g_randomUsers = 0;

// The fixed seed is tried first, and its success returns before system randomness or the clock is
// consulted. Otherwise the generator is initialised from a four-word key.
std::unique_ptr<TMersenneTwister> NewSeededRandom()
{
    auto random = std::make_unique<TMersenneTwister>();
    // In a replayed run the particles draw the same numbers too.
    if (SeedFromFixedSeed(random.get(), kRandomStreamParticles))
        return random;
    // Four words of the source a new GUID comes from; without it the clock still varies the seed.
    uint32_t key[4] = {};
    if (!GetSystem().GetRandomBytes(key, sizeof key))
    {
        // The 64-bit clock is split over two key words, low half first, so its upper bits also
        // take part in the seed.
        const uint64_t now = GetSystem().MonotonicMicroseconds();
        key[0] = static_cast<uint32_t>(now);
        key[1] = static_cast<uint32_t>(now >> 32);
    }
    random->InitByArray(key, 4);
    return random;
}
} // namespace

void AcquireParticleRandom()
{
    // The first user replaces a generator that was made on demand earlier, so a new run of systems
    // starts from a fresh seed. Later users join the existing sequence without reseeding it.
    if (g_randomUsers++ == 0 || !g_random)
        g_random = NewSeededRandom();
}

// Pairs with AcquireParticleRandom. The count is tested before it is lowered, so an unmatched
// release does not drive it below zero. A reference obtained from GetParticleRandom dangles once
// the last user has released.
void ReleaseParticleRandom()
{
    if (g_randomUsers > 0 && --g_randomUsers == 0)
        g_random.reset();
}

TMersenneTwister& GetParticleRandom()
{
    // Operators run outside any system (tools, tests) still get a generator.
    if (!g_random)
        g_random = NewSeededRandom();
    return *g_random;
}

// Takes one generator output per call. The operators share the sequence, so changing how many
// draws one of them makes, or their order, shifts the values that later draws get in a replayed
// run.
float ParticleRandomFloat()
{
    return static_cast<float>(GetParticleRandom().Next() * 2.3283063671497593e-10);
}
} // namespace TS50

namespace
{
const char kSourceName[] = "..\\core\\luaparticlesystem";

// A value of 1 to 4 floats: the component-wise operators compute into four-float buffers.
bool IsVector(int size)
{
    return size >= 1 && size <= 4;
}

// Result size for operators whose result is shaped like their first argument. No arguments or a
// null size array gives 0, which matters because FIndex asks a member for its size with (0,
// nullptr).
uint8_t FirstSize(int argCount, const uint8_t* argSizes)
{
    return argCount > 0 && argSizes ? argSizes[0] : 0;
}

// Drops the fraction toward zero, so 2.9 gives 2 and -0.5 gives 0.
int Truncate(float x)
{
    // Casting a NaN or a huge float is undefined; both become an index nothing accepts.
    if (!(x > -2147483648.0f && x < 2147483648.0f))
        return x > 0 ? 2147483647 : -2147483647 - 1;
    // The range test above has already excluded NaN and whatever does not fit, so this cast is
    // defined.
    return static_cast<int>(x);
}

// Shared by "add" and "sub": both arguments of one size.
template <class TOp> bool Componentwise2(TParticleStack& stack, TOp op)
{
    // The argument count is checked before the sizes are compared. A false return leaves the stack
    // without a pushed result, which is how the operators in this file signal failure.
    if (stack.GetArgCount() != 2)
        return false;
    const int n = stack.ArgSize(0);
    if (!IsVector(n) || stack.ArgSize(1) != n)
        return false;
    const float* a = stack.Arg(0);
    const float* b = stack.Arg(1);
    float out[4] = {};
    // The arithmetic is done in double and rounded to float once per component. Results collect in
    // a local buffer, so the arguments are no longer needed when Push writes to the stack.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(op(double(a[i]), double(b[i])));
    stack.Push(out, n);
    return true;
}

// Shared by "mul" and "div": a vector and a scalar.
template <class TOp> bool Scaled(TParticleStack& stack, TOp op)
{
    // The order is fixed: the vector comes first and the scalar second. Two vectors, or a scalar
    // followed by a vector, are refused; two scalars pass as a one-float vector.
    if (stack.GetArgCount() != 2 || stack.ArgSize(1) != 1)
        return false;
    const int n = stack.ArgSize(0);
    if (!IsVector(n))
        return false;
    const float* a = stack.Arg(0);
    const double b = *stack.Arg(1);
    float out[4] = {};
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(op(double(a[i]), b));
    stack.Push(out, n);
    return true;
}

// Compares two scalars and pushes the truth value as a float, 1 or 0, since the stack carries
// floats. A NaN on either side makes both < and <= false and so yields 0.
template <class TOp> bool Compare(TParticleStack& stack, TOp op)
{
    if (stack.GetArgCount() != 2 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1)
        return false;
    stack.PushFloat(op(*stack.Arg(0), *stack.Arg(1)) ? 1.0f : 0.0f);
    return true;
}

// The record position of member[index] for a channel offset, or -1 outside the record.
int RecordPosition(const TParticleValueStore& particle, float offset, int k)
{
    // The low byte of the truncated offset is the member's first float in the record, and k is the
    // zero-based component. Offset 5 with k = 2 gives position 7, which is accepted if the record
    // holds at least 8 floats.
    const int b = Truncate(offset) & 0xFF;
    const int position = b + k;
    return position >= 0 && position < particle.RecordLength() ? position : -1;
}

// Steps a cycle counter: the fraction of the way for this evaluation.
bool Cycle(TParticleStack& stack, uint32_t& step, bool closed)
{
    if (stack.GetArgCount() != 3)
        return false;
    const int n = stack.ArgSize(0);
    if (!IsVector(n) || stack.ArgSize(1) != n)
        return false;
    const double a = *stack.Arg(0);
    const double b = *stack.Arg(1);
    const double count = *stack.Arg(2);
    const double s = static_cast<double>(step);
    // From 0 to 1 with a count of 4, the open form divides by 4 and yields 0, 0.25, 0.5, 0.75; the
    // closed form divides by 3 and yields 0, 1/3, 2/3, 1. A closed count of 1 would divide by
    // zero, so it stays at a.
    const double divisor = closed ? count - 1.0 : count;
    const double u = divisor != 0.0 ? s / divisor : 0.0;
    // Wraps after the step count - 1, so the next evaluation starts again at a. The fraction was
    // computed above from the old step and is not affected.
    step = s + 1.0 >= count ? 0 : step + 1;
    stack.PushFloat(static_cast<float>(a + (b - a) * u));
    return true;
}
} // namespace

uint8_t FAdd::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
// Adds component by component; Componentwise2 refuses operands of different sizes, so a scalar is
// not spread over a vector.
bool FAdd::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Componentwise2(stack, [](double a, double b) { return a + b; });
}

uint8_t FSub::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FSub::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Componentwise2(stack, [](double a, double b) { return a - b; });
}

uint8_t FMul::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
// Scales a vector by the scalar that follows it, with the shape rules of Scaled.
bool FMul::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Scaled(stack, [](double a, double b) { return a * b; });
}

uint8_t FDiv::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FDiv::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Scaled(stack, [](double a, double b) { return a / b; });
}

uint8_t FUnm::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FUnm::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    const int n = stack.ArgSize(0);
    if (stack.GetArgCount() != 1 || !IsVector(n))
        return false;
    float out[4] = {};
    // Works in a local copy, so the argument on the stack is left unchanged until the result is
    // pushed.
    for (int i = 0; i < n; ++i)
        out[i] = -stack.Arg(0)[i];
    stack.Push(out, n);
    return true;
}

uint8_t FLt::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FLt::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Compare(stack, [](float a, float b) { return a < b; });
}

uint8_t FLe::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FLe::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Compare(stack, [](float a, float b) { return a <= b; });
}

uint8_t FVIndex::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FVIndex::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 2)
        return false;
    // Script indices count from 1. For a three-float value 1 to 3 are valid; 0.5 truncates to 0
    // and is refused, while 2.9 reads component 2.
    const int k = Truncate(*stack.Arg(1));
    if (k < 1 || k > stack.ArgSize(0))
        return false;
    stack.PushFloat(stack.Arg(0)[k - 1]);
    return true;
}

uint8_t FIndex::ResultSize(int, const uint8_t*) const
{
    return 1;
}
// Reads one component of a particle member. A non-negative offset addresses the record directly,
// while a negative one names a member operator that has to be evaluated first. An index out of
// range is reported and fails the call.
bool FIndex::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    if (stack.GetArgCount() != 2 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1)
        return false;
    const float offset = *stack.Arg(0);
    // Made zero-based here for addressing; the error messages add 1 back so the script author sees
    // the index as written.
    const int k = Truncate(*stack.Arg(1)) - 1;
    if (offset >= 0.0f)
    {
        const int position = RecordPosition(particle, offset, k);
        if (position < 0)
        {
            TS50::GetParticleFailure()->ReportAt(
                TS50::FormatString("Out of range parameter index [%d]", k + 1).CStr(), 658, kSourceName);
            return false;
        }
        stack.PushFloat(particle.values[position]);
        return true;
    }

    // Negative offsets encode operator numbers from zero: -1 is member 0, -2 is member 1.
    // FGetParticleParam uses the same encoding, so the two must change together.
    const int m = -(Truncate(offset) + 1);
    TS50::TParticleFunction* member = stack.owner ? stack.owner->GetMemberOperator(m) : nullptr;
    if (!member || k < 0 || k >= member->ResultSize(0, nullptr))
    {
        const TS50::TSharedString name = member ? member->GetName() : TS50::TSharedString();
        TS50::GetParticleFailure()->ReportAt(
            TS50::FormatString("Out of range parameter index [%d] when indexing %s", k + 1, name).CStr(), 632,
            kSourceName);
        return false;
    }
    // Both arguments have already been copied to locals, so their stack space can be released and
    // the member evaluated as a call without arguments.
    stack.top = stack.base;
    stack.BeginCall(0);
    const bool ok = member->Evaluate(particle, stack);
    float component = 0.0f;
    if (ok)
    {
        // Reframes the value the member just pushed as a single argument, so that its size and
        // floats can be read. The component must be copied out before the top is reset and the
        // scalar pushed in its place.
        stack.BeginCall(1);
        if (k < stack.ArgSize(0))
            component = stack.Arg(0)[k];
        stack.top = stack.base;
    }
    // A member that fails to evaluate, or gives fewer components than it announced, reads as 0 and
    // the expression goes on.
    stack.PushFloat(component);
    return true;
}

uint8_t FNewIndex::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FNewIndex::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    if (stack.GetArgCount() != 3 || stack.ArgSize(0) != 1 || stack.ArgSize(1) != 1 || stack.ArgSize(2) != 1)
        return false;
    const float offset = *stack.Arg(0);
    // Written as a negated test so that NaN is refused along with negative offsets. Those name
    // member operators, which have no record slot to store into.
    if (!(offset >= 0.0f))
        return false;
    const int position = RecordPosition(particle, offset, Truncate(*stack.Arg(1)) - 1);
    if (position < 0)
        return false;
    const float value = *stack.Arg(2);
    particle.values[position] = value;
    // The stored value is also the result, matching the announced size of 1, so the assignment can
    // stand inside a larger expression.
    stack.PushFloat(value);
    return true;
}

uint8_t FAssign::ResultSize(int, const uint8_t*) const
{
    return 0;
}
// Stores a whole value into the record. The arguments are the value, the zero-based offset of its
// first float and the member size; nothing is pushed, in line with the result size of 0.
bool FAssign::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    if (stack.GetArgCount() != 3)
        return false;
    const int k = Truncate(*stack.Arg(1));
    const int length = particle.RecordLength();
    if (k < 0 || k >= length)
        return false;
    // Clipped to the member and to the record, so a larger value never spills into the next particle.
    int n = stack.ArgSize(0);
    const int memberSize = Truncate(*stack.Arg(2));
    if (memberSize > 0 && n > memberSize)
        n = memberSize;
    // With a record of 10 floats, offset 8 and a four-float value, two floats are written and the
    // rest dropped. The range check on k guarantees room for at least one.
    if (n > length - k)
        n = length - k;
    const float* value = stack.Arg(0);
    for (int i = 0; i < n; ++i)
        particle.values[k + i] = value[i];
    return true;
}

uint8_t FTimeScale::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
// Turns a per-second rate into the amount accumulated over the elapsed milliseconds: 50 per second
// at 16 ms gives 0.8. It reads the same field that FAge returns.
bool FTimeScale::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    const int n = stack.ArgSize(0);
    if (stack.GetArgCount() != 1 || !IsVector(n))
        return false;
    const double ms = static_cast<double>(particle.elapsed);
    float out[4] = {};
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(double(stack.Arg(0)[i]) * ms / 1000.0);
    stack.Push(out, n);
    return true;
}

uint8_t FAge::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FAge::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    if (stack.GetArgCount() != 0)
        return false;
    // Milliseconds, not seconds; FTimeScale divides this same field by 1000.
    stack.PushFloat(static_cast<float>(particle.elapsed));
    return true;
}

uint8_t FExpire::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FExpire::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    if (stack.GetArgCount() != 1 || stack.ArgSize(0) != 1)
        return false;
    // Zero, including negative zero, keeps the particle alive. Other values, negative ones too,
    // expire it.
    if (*stack.Arg(0) == 0.0f)
    {
        stack.PushFloat(0.0f);
        return true;
    }
    // Marks the particle dead and leaves its record values as they are, so the rest of the
    // expression can still read them.
    particle.alive = 0;
    stack.PushFloat(1.0f);
    return true;
}

uint8_t FVec::ResultSize(int argCount, const uint8_t*) const
{
    // The result has one float per argument. The limit of four is enforced in Evaluate, not here.
    return static_cast<uint8_t>(argCount);
}
bool FVec::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    const int n = stack.GetArgCount();
    if (n < 1 || n > 4)
        return false;
    float out[4] = {};
    for (int i = 0; i < n; ++i)
        out[i] = *stack.GetArgFloat(i);
    stack.Push(out, n);
    return true;
}

uint8_t FDistance::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FDistance::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 2)
        return false;
    const int n = stack.ArgSize(0);
    if (!IsVector(n) || stack.ArgSize(1) != n)
        return false;
    // Squares are summed in double to limit rounding before the root. Differences of 3 and 4 give
    // 5.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float d = stack.Arg(0)[i] - stack.Arg(1)[i];
        sum += double(d) * double(d);
    }
    stack.PushFloat(static_cast<float>(std::sqrt(sum)));
    return true;
}

uint8_t FRange::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FRange::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 2)
        return false;
    const int n = stack.ArgSize(0);
    if (!IsVector(n) || stack.ArgSize(1) != n)
        return false;
    float out[4] = {};
    for (int i = 0; i < n; ++i)
    {
        const double a = stack.Arg(0)[i];
        const double b = stack.Arg(1)[i];
        // One draw per component, so vector results fill the box between the two corners and not
        // just the line joining them. From 2 to 6, a draw of 0.25 gives 3. The bounds may come in
        // either order.
        out[i] = static_cast<float>(a + (b - a) * double(TS50::ParticleRandomFloat()));
    }
    stack.Push(out, n);
    return true;
}

uint8_t FPick::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FPick::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    const int count = stack.GetArgCount();
    if (count < 1)
        return false;
    // With three arguments a draw of 0.5 gives 1.5 and so picks argument 1. The clamp below keeps
    // the index valid if the product should reach count.
    int k = static_cast<int>(count * TS50::GetParticleRandom().NextReal53());
    if (k >= count)
        k = count - 1;
    const int n = stack.ArgSize(k);
    if (!IsVector(n))
        return false;
    float out[4] = {};
    for (int i = 0; i < n; ++i)
        out[i] = stack.Arg(k)[i];
    stack.Push(out, n);
    return true;
}

uint8_t FFade::ResultSize(int argCount, const uint8_t* argSizes) const
{
    // Argument 0 is the time, so the shape of the result comes from the first key value in
    // argument 1.
    return argCount > 1 && argSizes ? argSizes[1] : 0;
}
// Interpolates along keyframes laid out as time, first value, then pairs of duration and next
// value. That makes the argument count even, and the key values must agree in size.
bool FFade::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    const int count = stack.GetArgCount();
    if (count < 2 || count % 2 != 0)
        return false;
    const int n = stack.ArgSize(1);
    if (!IsVector(n))
        return false;
    for (int j = 3; j < count; j += 2)
        if (stack.ArgSize(j) != n)
            return false;
    double t = *stack.Arg(0);
    if (t < 0.0)
        t = 0.0;
    const float* current = stack.Arg(1);
    const int pairs = (count - 2) / 2;
    int p = 0;
    double duration = 0.0;
    // Uses up whole segments until the remaining time falls inside one. For time 750, A, 500, B,
    // 1000, C, the first segment leaves 250 with B current, and the second is then a quarter done.
    // A zero duration is skipped, which jumps straight to the next value.
    for (; p < pairs; ++p)
    {
        duration = *stack.Arg(2 + 2 * p);
        if (duration > t)
            break;
        t -= duration;
        current = stack.Arg(3 + 2 * p);
    }
    float out[4] = {};
    if (p < pairs)
    {
        const float* next = stack.Arg(3 + 2 * p);
        // The loop stopped on duration > t with t at least 0, so the divisor is positive and the
        // fraction stays below 1.
        const double f = t / duration;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(current[i] + (double(next[i]) - current[i]) * f);
    }
    else
    {
        // Past the last segment the final value holds. With no pairs given, that is the first
        // value at any time.
        for (int i = 0; i < n; ++i)
            out[i] = current[i];
    }
    stack.Push(out, n);
    return true;
}

uint8_t FOpenCycle::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FOpenCycle::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Cycle(stack, m_step, false);
}

uint8_t FClosedCycle::ResultSize(int, const uint8_t*) const
{
    return 1;
}
bool FClosedCycle::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    return Cycle(stack, m_step, true);
}

uint8_t FAlpha::ResultSize(int, const uint8_t*) const
{
    return 4;
}
bool FAlpha::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    // Accepts three or four components; an existing fourth is replaced by the new alpha.
    if (stack.GetArgCount() != 2 || stack.ArgSize(0) < 3 || stack.ArgSize(1) != 1)
        return false;
    const float* c = stack.Arg(0);
    const float out[4] = {c[0], c[1], c[2], *stack.Arg(1)};
    stack.Push(out, 4);
    return true;
}

uint8_t FHSL::ResultSize(int argCount, const uint8_t* argSizes) const
{
    return FirstSize(argCount, argSizes);
}
bool FHSL::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 1)
    {
        TS50::GetParticleFailure()->ReportAt(
            TS50::FormatString("fHsl: Wrong number of parameters. Expecting 1, found %d",
                               int(stack.GetArgCount()))
                .CStr(),
            353, kSourceName);
        return false;
    }
    // The value must have four floats because hue, saturation, lightness and alpha travel in the
    // slots of an ordinary colour until they are converted here.
    if (stack.ArgSize(0) != 4)
    {
        TS50::GetParticleFailure()->ReportAt("fHsl: Parameter not a Color() value", 359, kSourceName);
        return false;
    }
    const float* a = stack.Arg(0);
    TS50::TColor color;
    color.FromHSL(a[0], a[1], a[2], a[3]);
    const float out[4] = {color.r, color.g, color.b, color.a};
    stack.Push(out, 4);
    return true;
}

uint8_t F2dRadius::ResultSize(int, const uint8_t*) const
{
    return 2;
}
bool F2dRadius::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    const int count = stack.GetArgCount();
    if (count < 1 || count > 2 || stack.ArgSize(0) != 1 || (count == 2 && stack.ArgSize(1) != 2))
        return false;
    const double r = *stack.Arg(0);
    // One draw picks an angle over the full turn, so the point lies on the circle of radius r and
    // not inside it. A draw of 0.25 with r = 2 gives about (0, 2).
    const double theta = 2.0 * double(3.1415927410125732f) * double(TS50::ParticleRandomFloat());
    stack.PushVec2(static_cast<float>(r * std::cos(theta)), static_cast<float>(r * std::sin(theta)));
    return true;
}

uint8_t F2dRotation::ResultSize(int, const uint8_t*) const
{
    return 2;
}
bool F2dRotation::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 1 || stack.ArgSize(0) != 1)
        return false;
    // The angle is in radians and the result is a unit vector: 0 gives (1, 0).
    const double a = *stack.Arg(0);
    stack.PushVec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    return true;
}

uint8_t FDebug::ResultSize(int, const uint8_t*) const
{
    return 0;
}
// Accepts any number of arguments and formats each as a bracketed group, such as
// (1.000000,2.000000) for a pair. It pushes nothing, so it yields no value to an enclosing
// expression.
bool FDebug::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    std::string text;
    for (int j = 0; j < stack.GetArgCount(); ++j)
    {
        text += "(";
        for (int i = 0; i < stack.ArgSize(j); ++i)
        {
            if (i > 0)
                text += ",";
            text += TS50::FormatString("%f", double(stack.Arg(j)[i])).CStr();
        }
        text += ") ";
    }
    TS50::GetParticleFailure()->Report(TS50::FormatString("Particle Values: %s", text.c_str()).CStr());
    return true;
}

bool FGetParticleParam::Evaluate(TParticleValueStore& particle, TParticleStack& stack)
{
    // The low 16 bits are a signed offset and the high 16 the size. 0x00040005 reads four floats
    // from offset 5; 0x0002FFFF has offset -1 and so asks member operator 0. Without the int16_t
    // cast the negative form would be lost.
    const int offset = static_cast<int16_t>(m_handle & 0xFFFF);
    const int size = static_cast<int>(m_handle >> 16);
    if (offset >= 0)
    {
        // The whole span must fit: offset 5 with size 4 needs a record of at least 9 floats.
        if (offset + size > particle.RecordLength())
            return false;
        stack.Push(particle.values + offset, size);
        return true;
    }
    TS50::TParticleFunction* member = stack.owner ? stack.owner->GetMemberOperator(-(offset + 1)) : nullptr;
    // The member pushes its own result onto the same stack. Unlike FIndex, a failing member makes
    // this read fail too.
    return member && member->Evaluate(particle, stack);
}
