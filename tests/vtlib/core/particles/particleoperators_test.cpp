// The particle operators: their results, their silent and reported failures, cycles and the program runner.
#include "core/particles/particleoperators.h"
#include "particletestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TS50
{
namespace
{
// Evaluates operator expressions inside a one-particle system and compares the floats they leave
// in a member with the expected ones. InitValue fills that member with -7 before assigning the
// expression, so an untouched float shows both short results and refused statements. Cycles are
// checked across several particles of one system, and reporting operators through the log. The
// last test skips the script and feeds hand-built steps to the program runner.
class ParticleOperatorTest : public TParticleTestBase
{
};

// Pairs a script expression with the floats it should leave in the four-float member.
struct TOperatorCase
{
    const char* expression;
    std::vector<float> expected; // the first floats of the result; the rest stay at the sentinel
};

TEST_F(ParticleOperatorTest, OperatorsComputeTheirResults)
{
    // Matches the -7 that InitValue writes first, so a two-float result must leave the last two
    // floats at this value.
    const float s = -7.0f;
    // fFade takes a time, a start value and then pairs of duration and next value. At time 15 in
    // the two-segment case the first 10 are used up and 5 of the next 10 have passed, so the
    // result is halfway from (10, 20) to (20, 0), which is (15, 10). Cases naming pScale, pColor
    // or pUp read the renderer defaults: pUp[2] is -1, so adding 1 gives 0.
    const TOperatorCase cases[] = {
        {"fVec(1, 2) + Vec2(3, 4)", {4, 6, s, s}},
        {"Vec2(5, 4) - Vec2(1, 1)", {4, 3, s, s}},
        {"Vec2(2, 4) / 2", {1, 2, s, s}},
        {"Vec3(1, 2, 3) * 2", {2, 4, 6, s}},
        {"-Vec2(1, 2)", {-1, -2, s, s}},
        {"fLess(1, 2)", {1, s, s, s}},
        {"fLess(2, 1)", {0, s, s, s}},
        {"fLess(2, 2)", {0, s, s, s}},
        {"fLessEqual(2, 2)", {1, s, s, s}},
        {"fGreater(2, 1)", {1, s, s, s}},
        {"fGreaterEqual(1, 2)", {0, s, s, s}},
        {"Vec3(1, 2, 3)[2]", {2, s, s, s}},
        {"fFade(-5, 0, 10, 100)", {0, s, s, s}},
        {"fFade(5, 0, 10, 100)", {50, s, s, s}},
        {"fFade(10, 0, 10, 100)", {100, s, s, s}},
        {"fFade(25, 0, 10, 100)", {100, s, s, s}},
        {"fFade(15, Vec2(0, 0), 10, Vec2(10, 20), 10, Vec2(20, 0))", {15, 10, s, s}},
        {"fFade(3, 7)", {7, s, s, s}},
        {"fHsl(Color(0, 1, 0.5, 0.3))", {1, 0, 0, 0.3f}},
        {"fAlpha(Color(1, 0, 0, 1), 0.5)", {1, 0, 0, 0.5f}},
        {"fAge()", {0, s, s, s}},
        {"fTimeScale(10)", {0, s, s, s}},
        {"fDistance(Vec2(0, 0), Vec2(3, 4))", {5, s, s, s}},
        {"fRange(Vec2(1, 2), Vec2(1, 2))", {1, 2, s, s}},
        {"fPick(7, 7, 7)", {7, s, s, s}},
        {"f2dRotation(0)", {1, 0, s, s}},
        {"fExpire(0)", {0, s, s, s}},
        {"fVec(1, 2, 3)", {1, 2, 3, s}},
        {"pScale * 3", {3, s, s, s}},
        {"pColor[4]", {1, s, s, s}},
        {"pUp[2] + 1", {0, s, s, s}},
        {"{1, 2, pScale}", {1, 2, 1, s}},
    };
    for (const TOperatorCase& c : cases)
    {
        const std::vector<float> got = InitValue(c.expression);
        // InitValue returns an empty vector when no particle was made, so the size is checked
        // before indexing.
        ASSERT_EQ(got.size(), 4u) << c.expression;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.expression << " [" << i << "]";
    }
}

TEST_F(ParticleOperatorTest, FailedChecksLeaveTheMemberAlone)
{
    // The list covers wrong argument counts, sizes that do not match, a vector where a single
    // float is needed, and indices outside 1 to 3 for a Vec3.
    const char* failing[] = {
        "fVec(1, 2, 3, 4, 5)",
        "Vec2(2, 4) / Vec2(1, 2)",
        "Vec3(1, 2, 3)[0]",
        "Vec3(1, 2, 3)[4]",
        "Vec2(1, 2) + 1",
        "fFade(1, 0, 10)",
        "fPick()",
        "fAlpha(Color(1, 0, 0, 1))",
        "fLess(Vec2(1, 2), 3)",
        "fRange(1, Vec2(1, 2))",
        "f2dRadius(1, 2)",
        "fExpire(Vec2(0, 0))",
        "fOpenCycle(0, Vec2(1, 1), 4)",
    };
    for (const char* expression : failing)
    {
        const std::vector<float> got = InitValue(expression);
        ASSERT_EQ(got.size(), 4u) << expression;
        // Any result would have overwritten the first float, so finding -7 there shows that the
        // assignment did not happen.
        EXPECT_EQ(got[0], -7.0f) << expression;
    }
}

TEST_F(ParticleOperatorTest, RandomOperatorsStayInTheirRanges)
{
    // Random results are sampled repeatedly, with a new system for each expression.
    for (int i = 0; i < 20; ++i)
    {
        const std::vector<float> range = InitValue("fRange(Vec2(2, -1), Vec2(3, 1))");
        // The lower bound can be reached and the upper one cannot. Each component keeps to its own
        // pair of limits.
        EXPECT_GE(range[0], 2.0f);
        EXPECT_LT(range[0], 3.0f);
        EXPECT_GE(range[1], -1.0f);
        EXPECT_LT(range[1], 1.0f);
        const std::vector<float> radius = InitValue("f2dRadius(2)");
        // f2dRadius(2) gives a point on the circle of radius 2, not inside it, so its length is
        // compared with a tolerance for rounding.
        EXPECT_NEAR(std::hypot(radius[0], radius[1]), 2.0f, 1e-4);
        // The choices may differ in size. Reading the first float is enough, as the vector choice
        // gives 3 there.
        const float pick = InitValue("fPick(1, 2, Vec2(3, 3))")[0];
        EXPECT_TRUE(pick == 1.0f || pick == 2.0f || pick == 3.0f) << pick;
    }
}

// Eight particles go through each four-step cycle twice. The open cycle divides its range by 4 and
// stops short of the end (0, 2, 4, 6 out of 8), while the closed one divides by 3 and includes it
// (0, 3, 6, 9). The counter must advance once per particle and not once per frame.
TEST_F(ParticleOperatorTest, CyclesStepOncePerParticle)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("pA = Allocate(1) pB = Allocate(1) SetNumParticles(8)\n"
                            "pA:Init(fOpenCycle(0, 8, 4)) pB:Init(fClosedCycle(0, 9, 4))"));
    system.CreateParticles(8);
    std::vector<float> open, closed;
    // The live list holds the newest first.
    for (auto it = system.GetCollection().GetLive().rbegin(); it != system.GetCollection().GetLive().rend();
         ++it)
    {
        open.push_back((*it)[10]);
        closed.push_back((*it)[11]);
    }
    EXPECT_EQ(open, (std::vector<float>{0, 2, 4, 6, 0, 2, 4, 6}));
    EXPECT_EQ(closed, (std::vector<float>{0, 3, 6, 9, 0, 3, 6, 9}));
}

TEST_F(ParticleOperatorTest, ReportingOperatorsLogTheirLines)
{
    // These systems are gone by the time the log is read, but their lines stay in the shared log.
    // A Vec3 has three floats where a colour needs four.
    InitValue("fHsl(Vec3(0, 1, 0.5))");
    InitValue("fHsl(Color(0, 1, 0.5, 1), 2)");
    InitValue("pColor[300]");
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("SetNumParticles(1) Anim(fDebug(1, Vec2(2, 3)))"));
    system.CreateParticles(1);
    // fDebug was added with Anim, so it prints when the system updates and not when the particle
    // is created.
    system.Update(16);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("..\\core\\luaparticlesystem(359): fHsl: Parameter not a Color() value"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("..\\core\\luaparticlesystem(353): fHsl: Wrong number of parameters. Expecting 1, found 2"),
        std::string::npos);
    EXPECT_NE(log.find("..\\core\\luaparticlesystem(658): Out of range parameter index [300]"),
              std::string::npos);
    EXPECT_NE(log.find("Particle Values: (1.000000) (2.000000,3.000000) "), std::string::npos);
}

TEST_F(ParticleOperatorTest, KindsAndNames)
{
    const TParticleFunctionPtr add = FAdd::Create();
    // The address of a class's Create function serves as its identity, and ClassId stands for the
    // common base, so an FAdd answers to both but not to FSub.
    EXPECT_TRUE(add->IsKindOf(&FAdd::Create));
    EXPECT_TRUE(add->IsKindOf(&TParticleFunction::ClassId));
    EXPECT_FALSE(add->IsKindOf(&FSub::Create));
    EXPECT_EQ(add->GetClassName(), "FAdd");
    EXPECT_EQ(FHSL::Create()->GetClassName(), "FHSL");
    FPush<TVec2> push(TVec2(1, 2));
    // FPush reports the base class name, while its result size follows the pushed type: two floats
    // for a TVec2.
    EXPECT_EQ(push.GetClassName(), "TParticleFunction");
    EXPECT_EQ(push.ResultSize(0, nullptr), 2);
}

// A program run by hand over a record of three one-float members.
TEST_F(ParticleOperatorTest, ProgramsRunInPostOrderOverOneRecord)
{
    float record[3] = {0, 0, 0};
    uint8_t sizes[3] = {1, 1, 1};
    TParticleValueStore view;
    // The view holds pointers into these local arrays and does not own them, so they have to
    // outlive the run.
    view.values = record;
    view.sizes = sizes;
    view.SetSlotSizes(0, sizes, 3);
    TParticleStackStorage storage;

    // Makes a step that puts one constant on the stack. The result size has to state the one float
    // it pushes.
    auto push = [](float v)
    {
        TParticleStep s;
        s.op = std::make_shared<FPush<float>>(v);
        s.resultSize = 1;
        return s;
    };
    // Makes an operator step. The argument count tells the runner how many of the preceding values
    // belong to the call, for instance 3 for FAssign: value, offset and size.
    auto call = [](TParticleFunctionPtr op, int n)
    {
        TParticleStep s;
        s.op = op;
        s.argCount = uint8_t(n);
        return s;
    };
    // record[1] = 5; record[2] = fVec(1, 2, 3, 4, 5) (fails); record[0] = 9 (skipped)
    TParticleProgram program = {push(5),
                                push(1),
                                push(1),
                                call(FAssign::Create(), 3),
                                push(1),
                                push(2),
                                push(3),
                                push(4),
                                push(5),
                                call(FVec::Create(), 5),
                                push(2),
                                push(1),
                                call(FAssign::Create(), 3),
                                push(9),
                                push(0),
                                push(1),
                                call(FAssign::Create(), 3)};
    // The failing fVec ends the run, so the final assignment is not reached although its own
    // operands are valid. The assignment made before the failure stays.
    RunParticleProgram(program, view, storage, nullptr);
    EXPECT_EQ(record[0], 0.0f);
    EXPECT_EQ(record[1], 5.0f);
    EXPECT_EQ(record[2], 0.0f);

    // A value larger than its member is clipped to the member, never past the record.
    TParticleStep vec4;
    vec4.op = std::make_shared<FPush<TVec4>>(TVec4(1, 2, 3, 4));
    vec4.resultSize = 4;
    // Assigns four floats to offset 2 with a size of 1.
    const TParticleProgram wide = {vec4, push(2), push(1), call(FAssign::Create(), 3)};
    // The fourth float lies just behind the three-float record and would lose its 42 if the
    // assignment wrote past the end.
    float guarded[4] = {0, 0, 0, 42};
    view.values = guarded;
    RunParticleProgram(wide, view, storage, nullptr);
    EXPECT_EQ(guarded[2], 1.0f);
    EXPECT_EQ(guarded[3], 42.0f);

    TParticleStack stack;
    stack.store = &storage.store;
    stack.PushFloat(1.0f);
    const uint8_t base = stack.base;
    // Two arguments are requested while one value is on the stack, so the call must not move the
    // base below the start or claim any arguments.
    stack.BeginCall(2);
    EXPECT_EQ(stack.base, base);
    EXPECT_EQ(stack.argCount, 0);
}
} // namespace
} // namespace TS50
