// Particle systems: channels, compiler, members, emission, frame passes, effect files, bounds, shared state.
#include "core/particles/luaparticlesystem.h"
#include "core/particles/particleoperators.h"
#include "particletestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace TS50
{
namespace
{
// Loads small scripts into particle systems and checks what comes out: script globals, program
// sizes, particle records and log lines. Load turns Init and Anim statements into two programs;
// CreateParticles gives new records their initial values, and Update runs the script's own Update
// before animating the live ones. Records begin with the renderer's ten floats, so the first
// member a script allocates is read at index 10, and pScale at index 4. SetNumParticles has to
// come before emission, because without capacity nothing is created. The shared state test also
// needs its setting in place before the systems are constructed.
class ParticleSystemTest : public TParticleTestBase
{
};

// A member the host computes: always (5, 6).
class TFixedEmitter : public TParticleFunction
{
public:
    // Promises two floats, which must match the vector that Evaluate pushes, since gEmitter[2] and
    // the sum with Vec2(1, 1) are checked against this size.
    uint8_t ResultSize(int, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleValueStore&, TParticleStack& stack) override
    {
        stack.PushVec2(5.0f, 6.0f);
        return true;
    }
};

TEST_F(ParticleSystemTest, ChannelsFollowTheRendererChannels)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("pA = Allocate(2) pB = Allocate(1)\n"
                            "gAo, gAs = GetParticleMemberParts(pA) gBo, gBs = GetParticleMemberParts(pB)\n"
                            "gPo, gPs = GetParticleMemberParts(pColor)"));
    // The ten renderer floats come first, so pA takes indices 10 and 11 and pB takes 12, which
    // makes a record of 13. pColor sits inside the renderer part, at 5 to 8.
    EXPECT_EQ(Global(system, "gAo"), "10");
    EXPECT_EQ(Global(system, "gAs"), "2");
    EXPECT_EQ(Global(system, "gBo"), "12");
    EXPECT_EQ(Global(system, "gPo"), "5");
    EXPECT_EQ(Global(system, "gPs"), "4");
    EXPECT_EQ(system.GetFloatsPerParticle(), 13);
}

// CompileParam answers a float count for the three-number table, nil for tables of one or five
// numbers and 0 for a string. An operator call such as fRange(1, 2) instead returns a table
// holding its name in cmd and its arguments in params, marked by the ValueMT metatable.
TEST_F(ParticleSystemTest, CompileParamAnswersSizesAndBuildsNodes)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(
        system.Load("gA = CompileParam({1, 2, 3}) gB = CompileParam({1}) gC = CompileParam({1, 2, 3, 4, 5})\n"
                    "gD = CompileParam('text') AccumulateInitStream()\n"
                    "local n = fRange(1, 2) gCmd = n.cmd gP = n.params[2] gMT = getmetatable(n) == ValueMT\n"
                    "gWrapped = type(fTimeScale) == 'function' and type(fLessEqual) == 'function'"));
    EXPECT_EQ(Global(system, "gA"), "3");
    EXPECT_EQ(Global(system, "gB"), "<nil>");
    EXPECT_EQ(Global(system, "gC"), "<nil>");
    EXPECT_EQ(Global(system, "gD"), "0");
    EXPECT_EQ(system.GetInitProgram().size(), 1u);
    EXPECT_EQ(Global(system, "gCmd"), "fRange");
    EXPECT_EQ(Global(system, "gP"), "2");
    EXPECT_EQ(Global(system, "gMT"), "true");
    EXPECT_EQ(Global(system, "gWrapped"), "true");
}

// The global Init lands in the animation program together with Anim. Each fDebug call takes two
// steps, its constant and the call, so two statements make 4. The member form pScale:Init(2) goes
// to the init program, also as 4 steps: value, offset, size and the assignment.
TEST_F(ParticleSystemTest, GlobalInitAppendsToTheAnimationProgram)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("Init(fDebug(1)) Anim(fDebug(2)) pScale:Init(2)"));
    EXPECT_EQ(system.GetAnimProgram().size(), 4u);
    EXPECT_EQ(system.GetInitProgram().size(), 4u);
}

// An unknown operator costs its own statement only: Load still succeeds, one alert is raised, and
// the pScale statement after it takes effect at index 4.
TEST_F(ParticleSystemTest, UnknownOperatorsAlertAndTheRestCompiles)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load(
        (CollectAlerts() + "SetNumParticles(1) pColor:Init(CreateValue('fNoSuch', {1})) pScale:Init(5)")
            .c_str()));
    EXPECT_EQ(Global(system, "gAlerts"), "Type not found: fNoSuch|");
    system.CreateParticles(1);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    EXPECT_EQ(system.GetCollection().GetLive().front()[4], 5.0f);
}

TEST_F(ParticleSystemTest, NamedOperatorsAndMembers)
{
    TLuaParticleSystem system;
    TFixedEmitter emitter;
    // A member computed by the host has no place in the record, so its offset is -1, both here and
    // in gO. Registration also gives the object its name.
    EXPECT_EQ(system.RegisterMember("gEmitter", &emitter), -1);
    EXPECT_EQ(emitter.GetName(), "gEmitter");
    // The operator is registered from C++ and has no script function yet, so the script defines
    // fSeven itself and reaches the operator by name through CreateValue.
    system.SetNamedOperator("fSeven", std::make_shared<FPush<float>>(7.0f));
    ASSERT_TRUE(
        system.Load("function fSeven() return CreateValue('fSeven', {}) end\n"
                    "pA = Allocate(2) pB = Allocate(1) pC = Allocate(1) pD = Allocate(1) SetNumParticles(1)\n"
                    "pA:Init(gEmitter + Vec2(1, 1)) pB:Init(gEmitter[2]) pD:Init(fSeven())\n"
                    "pC:Init(-1) pC:Init(gEmitter[3])\n"
                    "gO, gS = GetParticleMemberParts(gEmitter)"));
    system.CreateParticles(1);
    const float* p = system.GetCollection().GetLive().front();
    // The emitter's (5, 6) plus (1, 1) gives 6 and 7 in pA, and its second float gives 6 in pB. pC
    // is set to -1 first so that the refused gEmitter[3] shows as an unchanged value.
    EXPECT_EQ(p[10], 6.0f);
    EXPECT_EQ(p[11], 7.0f);
    EXPECT_EQ(p[12], 6.0f);
    EXPECT_EQ(p[13], -1.0f);
    EXPECT_EQ(p[14], 7.0f);
    EXPECT_EQ(Global(system, "gO"), "-1");
    EXPECT_EQ(Global(system, "gS"), "2");
    EXPECT_NE(ReadLog().find("(632): Out of range parameter index [3] when indexing gEmitter"),
              std::string::npos);
}

TEST_F(ParticleSystemTest, EmissionKeepsAFractionalPendingCount)
{
    TLuaParticleSystem system;
    // With no capacity set, the request is dropped and not saved up for later.
    system.CreateParticles(3);
    EXPECT_EQ(system.GetPending(), 0.0f);
    ASSERT_TRUE(system.Load("SetNumParticles(2)"));
    system.CreateParticles(5);
    EXPECT_EQ(system.GetParticleCount(), 2u);
    // Of 5 requested particles 2 fit, yet the pending count reads 2 and not the 3 left over, so a
    // full system does not pile up a backlog from one large request.
    EXPECT_EQ(system.GetPending(), 2.0f);

    ASSERT_TRUE(system.Load("SetNumParticles(10)"));
    // A particle is made whenever the pending count is above zero, and then 1 is taken off. The
    // calls go 0.4 (one made, -0.6 left), -0.2 (none), 0.2 (one made, -0.8 left), which gives
    // counts 1, 1, 2.
    const unsigned expected[3] = {1, 1, 2};
    for (unsigned count : expected)
    {
        system.CreateParticles(0.4f);
        EXPECT_EQ(system.GetParticleCount(), count);
    }
    EXPECT_NEAR(system.GetPending(), -0.8f, 1e-5);
}

TEST_F(ParticleSystemTest, UpdateRunsTheScriptOnceThenAnimates)
{
    TLuaParticleSystem system;
    // The open cycle hands pK the values 0, 1, 0, 1, and a nonzero value makes fExpire end the
    // particle. Alternating them would expose an animation pass that skips the neighbour of a
    // record it has just removed.
    ASSERT_TRUE(system.Load("pT = Allocate(1) pK = Allocate(1) SetNumParticles(4)\n"
                            "pK:Init(fOpenCycle(0, 2, 2)) pT:Anim(fTimeScale(10)) pK:Anim(fExpire(pK[1]))\n"
                            "gCalls = 0 function Update(s) gSeconds = s gCalls = gCalls + 1 end"));
    system.Update(16);
    // Update takes milliseconds, while the script receives seconds. The same 0.016 times the scale
    // of 10 gives the 0.16 checked in the survivors.
    EXPECT_EQ(Global(system, "gSeconds"), "0.016");
    system.CreateParticles(4);
    system.Update(16);
    // The script's Update runs once per system update, whether there are no particles, as in the
    // first call, or four.
    EXPECT_EQ(Global(system, "gCalls"), "2");
    // Every other particle expired in the pass; the survivors were all animated.
    ASSERT_EQ(system.GetParticleCount(), 2u);
    for (const float* p : system.GetCollection().GetLive())
        EXPECT_NEAR(p[10], 0.16f, 1e-6);
    EXPECT_EQ(system.GetCollection().GetFree().size(), 2u);
}

TEST_F(ParticleSystemTest, EffectFilesLoadAndErrorsAnswerFalse)
{
    AddFile("fx/puff.lua",
            "SetNumParticles(3) function Update(s) Spawn(1) end function Create() gMade = true end");
    TLuaParticleSystem system;
    // Load accepts a file name as well as script text, and a name that cannot be found answers
    // false.
    EXPECT_FALSE(system.Load("fx/missing.lua"));
    EXPECT_TRUE(system.Load("fx/puff.lua"));
    system.Update(10);
    EXPECT_EQ(system.GetParticleCount(), 1u);
    EXPECT_EQ(Global(system, "gMade"), "true");
    // A syntax error and an error raised while the script runs both come back as false, and the
    // same system can load again afterwards.
    EXPECT_FALSE(system.Load("this is not lua"));
    EXPECT_FALSE(system.Load("error('boom')"));
    EXPECT_TRUE(system.Load("function Update() Done() end"));
    system.Update(16);
    EXPECT_TRUE(system.IsDone());
    // Done lasts until the next successful load, so a finished system can be reused.
    EXPECT_TRUE(system.Load("gX = 1"));
    EXPECT_FALSE(system.IsDone());
}

TEST_F(ParticleSystemTest, BoundsAreRefusedWhenCompiled)
{
    TLuaParticleSystem system;
    // Eleven references to the 100-float pBig ask for 1100 floats at once, and 256 arguments
    // exceed the limit of 255. The fifty nested additions are accepted although each leaves a 1
    // waiting on the stack; they add up to 51. Allocate(250) is refused because 111 floats are
    // already taken and 361 would pass 255.
    ASSERT_TRUE(
        system.Load((CollectAlerts() +
                     "pOut = Allocate(1) pBig = Allocate(100) SetNumParticles(1) pOut:Init(-7)\n"
                     "local args = {} for i = 1, 11 do args[i] = pBig end pOut:Init(fDebug(unpack(args)))\n"
                     "local ones = {} for i = 1, 256 do ones[i] = 1 end pOut:Init(fVec(unpack(ones)))\n"
                     "local f = fVec(1) for i = 1, 50 do f = 1 + f end pScale:Init(f)\n"
                     "gBig = Allocate(250) pLate = Allocate(1) pLate:Init(3) pOut:Init(pLate)")
                        .c_str()));
    const std::string alerts = Global(system, "gAlerts");
    EXPECT_EQ(Count(alerts, "do not fit the evaluation stack"), 2) << alerts;
    EXPECT_NE(alerts.find("more than 255 parameters"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("at most 255 floats"), std::string::npos) << alerts;
    EXPECT_EQ(Global(system, "gBig"), "<nil>");
    system.CreateParticles(1);
    const float* p = system.GetCollection().GetLive().front();
    // pOut still holds -7, so none of the later statements aimed at it changed the value.
    EXPECT_EQ(p[10], -7.0f);
    EXPECT_EQ(p[4], 51.0f);
    // pLate was declared after the storage was made: the record has no room for it.
    EXPECT_EQ(system.GetCollection().GetStride(), 111 * 4);

    // Parameter lists of four or more sizes share one arena; an effect that outgrows it is told so.
    ASSERT_TRUE(
        system.Load((CollectAlerts() + "for i = 1, 200 do Anim(fDebug(1, 2, 3, 4, 5, 6)) end").c_str()));
    // Two hundred calls with six parameters need 1200 size entries in that arena.
    EXPECT_NE(Global(system, "gAlerts").find("fDebug: too many parameters in this effect"),
              std::string::npos);

    // Capacity is held between 0 and kMaxParticles. A request above it is cut down and logged, and
    // a negative one counts as 0.
    system.SetNumParticles(10000000);
    EXPECT_EQ(system.GetCollection().GetCapacity(), TLuaParticleSystem::kMaxParticles);
    system.SetNumParticles(-3);
    EXPECT_EQ(system.GetCollection().GetCapacity(), 0);
    EXPECT_NE(ReadLog().find("SetNumParticles(10000000): clamped to 65536"), std::string::npos);
}

TEST_F(ParticleSystemTest, SharedScriptKeepsOneUpdatePerSystem)
{
    SetConfig("lpsonescript", "1");
    const char* effect = "SetNumParticles(5) function Update(s) CreateParticles(1) end";
    auto first = std::make_unique<TLuaParticleSystem>();
    auto second = std::make_unique<TLuaParticleSystem>();
    // Both systems run in one script state and are told apart by their system number, which keeps
    // their Update functions from overwriting each other.
    ASSERT_EQ(first->GetScript(), second->GetScript());
    ASSERT_NE(first->GetSystemNumber(), second->GetSystemNumber());
    ASSERT_TRUE(first->Load(effect));
    ASSERT_TRUE(second->Load("SetNumParticles(5) function Update(s) CreateParticles(2) Done() end"));
    // The first system runs twice at one particle and the second once at two, so both reach 2.
    // Done is called from the second script and must not mark the first.
    first->Update(16);
    second->Update(16);
    first->Update(16);
    EXPECT_EQ(first->GetParticleCount(), 2u);
    EXPECT_EQ(second->GetParticleCount(), 2u);
    EXPECT_FALSE(first->IsDone());
    EXPECT_TRUE(second->IsDone());

    const std::string firstName = "Update" + std::to_string(first->GetSystemNumber());
    const std::string secondName = "Update" + std::to_string(second->GetSystemNumber());
    lua_State* L = first->GetScript()->GetState();
    // Destroying a system has to remove its numbered Update function from the shared state and
    // leave the other system's in place.
    second.reset();
    lua_getglobal(L, firstName.c_str());
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_getglobal(L, secondName.c_str());
    EXPECT_TRUE(lua_isnil(L, -1));
    // Takes off the two values pushed by lua_getglobal, so the state the first system goes on
    // using has a balanced stack.
    lua_pop(L, 2);
    first->Update(16);
    EXPECT_EQ(first->GetParticleCount(), 3u);
}

TEST_F(ParticleSystemTest, LanguageHelpersBehaveAsDocumented)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load(
        "local g = NewParticleGenerator() gN1 = g(10, 250) gN2 = g(10, 100) gSame = g == ParticlesPerSecond\n"
        "local t = NewTimeout(0.05) gT1 = t(0.03) gT2 = t(0.03) gT3 = t(0)\n"
        "gR = RandomRange(3, 3) gF = RandomFloat() < 1\n"
        "SetBlendMode(kBlendAdditiveAlpha) SetUpGravity(100)\n"
        "gV = GetParticleMemberParts(pVelocity) gC = {GUI_ColorPick(1, 2, 3, 4)} gC = gC[4]"));
    // Ten per second over 250 ms is 2.5, of which 2 are handed out now. The next 100 ms bring one
    // more.
    EXPECT_EQ(Global(system, "gN1"), "2");
    EXPECT_EQ(Global(system, "gN2"), "1");
    EXPECT_EQ(Global(system, "gSame"), "true");
    // The timeout of 0.05 is passed by the second call (0.03 + 0.03), which still answers false.
    // The third call adds no time and reports it.
    EXPECT_EQ(Global(system, "gT1"), "false");
    EXPECT_EQ(Global(system, "gT2"), "false");
    EXPECT_EQ(Global(system, "gT3"), "true");
    EXPECT_EQ(Global(system, "gR"), "3");
    EXPECT_EQ(Global(system, "gF"), "true");
    EXPECT_EQ(Global(system, "gV"), "10");
    EXPECT_EQ(Global(system, "gC"), "4");
    // GetRenderer hands out a base pointer, and the cast gives null if another renderer type is
    // installed, hence the assertion before use.
    auto* renderer = dynamic_cast<T2dParticleRenderer*>(system.GetRenderer().get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetBlendMode(), 2);
    EXPECT_EQ(system.GetAnimProgram().size(), 7u);
}
} // namespace
} // namespace TS50
