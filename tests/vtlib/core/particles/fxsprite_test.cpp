// Effect sprites: emitter operators, fMod, script globals, updates only after a draw, culling, emitters,
// children.
#include "core/particles/fxsprite.h"

#include "core/online/socialfxwindow.h"
#include "vtlib/core/particles/particletestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace TS50
{
namespace
{
// Clears the game's effect counters before each test, so that tests can expect exact counts.
// Sprites are built through the base fixture's helpers, and scripts report what they saw through
// Lua globals.
class FxSpriteTest : public TParticleTestBase
{
protected:
    void SetUp() override
    {
        TParticleTestBase::SetUp();
        // Counters() refers to state shared by all sprites that aren't given counters of their
        // own. Without this reset, counts from an earlier test would leak into the next.
        TFxSprite::Counters() = {};
    }
    // Globals come back as text: numbers are compared as "2.5" or passed through std::stoi, and an
    // unset name reads "<nil>".
    static std::string G(TFxSprite& sprite, const char* name)
    {
        return Global(*sprite.GetParticleSystem(), name);
    }
};

TEST_F(FxSpriteTest, OperatorsHaveTheirSizesAndInitialValues)
{
    TEmitterLocus locus;
    TEmitterUp up;
    TEmitterFrame frame;
    FMod mod;
    // The result size is the number of floats an operator yields: two for the point and the up
    // vector, one for the frame and for fMod.
    EXPECT_EQ(locus.ResultSize(0, nullptr), 2);
    EXPECT_EQ(up.ResultSize(0, nullptr), 2);
    EXPECT_EQ(frame.ResultSize(0, nullptr), 1);
    EXPECT_EQ(mod.ResultSize(2, nullptr), 1);
    EXPECT_EQ(locus.m_value.x, 400.0f);
    EXPECT_EQ(locus.m_value.y, 300.0f);
    EXPECT_EQ(up.m_value.x, 0.0f);
    EXPECT_EQ(up.m_value.y, -1.0f);
    EXPECT_EQ(frame.m_value, 0.0f);
    EXPECT_EQ(locus.GetClassName(), "TEmitterLocus");
    EXPECT_EQ(mod.GetClassName(), "FMod");
    // A class is identified by the address of one of its static functions. FMod matches itself and
    // its base TParticleFunction, but not its sibling TEmitterUp.
    EXPECT_TRUE(mod.IsKindOf(&FMod::Create));
    EXPECT_FALSE(mod.IsKindOf(&TEmitterUp::Create));
    EXPECT_TRUE(mod.IsKindOf(&TParticleFunction::ClassId));
}

// FMod::Apply differs from std::fmod at the edges. A value equal to the modulus stays as it is (5
// mod 5 is 5, yet 10 mod 5 is 0), negative values pass through (-3 mod 5 is -3), and a zero or
// negative modulus returns the value unchanged (9 mod -2 is 9).
TEST_F(FxSpriteTest, FModFollowsItsCasesAndEnds)
{
    struct TCase
    {
        float a, m, expected;
    };
    // Quotients beyond the int range (3e9 / 1, 1e12 / 1) once never came back.
    const TCase cases[] = {{7.5f, 5, 2.5f},
                           {10, 5, 0},
                           {5, 5, 5},
                           {-3, 5, -3},
                           {12, 5, 2},
                           {3, 0, 3},
                           {9, -2, 9},
                           {-1, -2, -1},
                           {3e9f, 1, 0},
                           {1e12f, 1, 0},
                           {1e10f, 3, 1},
                           {3e38f, 7, std::fmod(3e38f, 7.0f)},
                           {2.5e9f, 0.75f, std::fmod(2.5e9f, 0.75f)}};
    for (const TCase& c : cases)
        EXPECT_FLOAT_EQ(FMod::Apply(c.a, c.m), c.expected) << c.a << " mod " << c.m;
    const float endless = std::numeric_limits<float>::infinity();
    // Infinity has no remainder, so the result is NaN, and the call still has to return.
    EXPECT_TRUE(std::isnan(FMod::Apply(endless, 1)));

    TParticleStackStorage storage;
    TParticleStack stack;
    stack.store = &storage.store;
    FMod mod;
    // With one argument instead of two, Evaluate reports failure through its return value.
    stack.PushFloat(7.5f);
    stack.BeginCall(1);
    EXPECT_FALSE(mod.Evaluate(storage.store, stack));

    // Uses fresh storage so that nothing left by the failed call can affect this one.
    TParticleStackStorage two;
    TParticleStack call;
    call.store = &two.store;
    // The value is pushed first and the modulus second: 7.5 mod 5 leaves 2.5.
    call.PushFloat(7.5f);
    call.PushFloat(5.0f);
    call.BeginCall(2);
    ASSERT_TRUE(mod.Evaluate(two.store, call));
    EXPECT_FLOAT_EQ(two.store.values[two.store.offsets[0]], 2.5f);
    // The two arguments are replaced by the single result, so the stack ends one entry high.
    EXPECT_EQ(call.top, 1);
}

TEST_F(FxSpriteTest, ScriptsReadTheEmitterAndFMod)
{
    // The script gives each particle four members, initialises them from the emitter operators and
    // fMod, and publishes where each member lies. The test then uses those positions as indices
    // into a live particle's floats.
    AddFile("fx/emit.lua", "pLocus = Allocate(2) pUpv = Allocate(2) pMod = Allocate(1) pFrame = Allocate(1)\n"
                           "SetNumParticles(2) pLocus:Init(dLocus)\n"
                           "pUpv:Init(dUp) pMod:Init(fMod(7.5, 5)) pFrame:Init(dFrame)\n"
                           "gLocus = GetParticleMemberParts(pLocus) gUp = GetParticleMemberParts(pUpv)\n"
                           "gMod = GetParticleMemberParts(pMod) gFrame = GetParticleMemberParts(pFrame)");
    auto sprite = CreateFxSprite(0, "fx/emit.lua", false, 0.0f);
    ASSERT_EQ(sprite->GetFile(), "fx/emit.lua");
    // Loading the script only sets up the members; the initial values are seen once a particle has
    // been created.
    sprite->GetParticleSystem()->CreateParticles(1);
    ASSERT_EQ(sprite->GetParticleSystem()->GetParticleCount(), 1u);
    const float* p = sprite->GetParticleSystem()->GetCollection().GetLive().front();
    // Two-part members lie side by side, so the y part is at the index after x. The sprite was
    // never drawn, so the operators still give their defaults of 400, 300 and 0, -1.
    const int locus = std::stoi(G(*sprite, "gLocus")), up = std::stoi(G(*sprite, "gUp"));
    EXPECT_EQ(p[locus], 400.0f);
    EXPECT_EQ(p[locus + 1], 300.0f);
    EXPECT_EQ(p[up], 0.0f);
    EXPECT_EQ(p[up + 1], -1.0f);
    EXPECT_FLOAT_EQ(p[std::stoi(G(*sprite, "gMod"))], 2.5f);
    EXPECT_EQ(p[std::stoi(G(*sprite, "gFrame"))], 0.0f);
}

// What a script can see depends on how its sprite was made. Without a file none of the names
// exist, the third argument brings gParent and CreateFx, and a non-zero lifetime brings
// GetFXSystemLife.
TEST_F(FxSpriteTest, GlobalsAppearOnlyUnderTheirConditions)
{
    auto bare = CreateFxSprite(0, "", false, 0.0f);
    for (const char* name : {"PlayAnimation", "fMod", "GetFXSystemLife", "CreateFx", "gParent", "dLocus"})
        EXPECT_EQ(G(*bare, name), "<nil>") << name;

    AddFile("fx/child.lua", "gChildLife = GetFXSystemLife() gChildHasCreate = CreateFx ~= nil "
                            "gChildParent = gParent ~= nil");
    // The first child is given a place and a layer and the second relies on defaults. The spec is
    // written without a folder and resolves to "fx/child.lua", beside the parent's script.
    AddFile("fx/parent.lua", "gLife = GetFXSystemLife() gIsParent = type(gParent) "
                             "CreateFx({spec = 'child.lua', x = 3, y = 4, layer = 2}) "
                             "CreateFx({spec = 'child.lua'})");
    auto parent = CreateFxSprite(0, "fx/parent.lua", true, 2.5f);
    EXPECT_EQ(G(*parent, "gLife"), "2.5");
    EXPECT_EQ(G(*parent, "gIsParent"), "userdata");
    ASSERT_EQ(parent->GetEffectChildren().size(), 2u);
    const auto& child = parent->GetEffectChildren()[0];
    EXPECT_EQ(child->GetFile(), "fx/child.lua");
    EXPECT_EQ(child->GetParent(), parent.get());
    EXPECT_EQ(child->GetLayer(), 2);
    // Row 2 of the transform holds the translation, which is where the x and y given to CreateFx
    // end up.
    EXPECT_EQ(child->GetDrawParams().transform[2].x, 3.0f);
    EXPECT_EQ(child->GetDrawParams().transform[2].y, 4.0f);
    // The child inherits the parent's lifetime of 2.5, but neither CreateFx nor gParent.
    EXPECT_EQ(G(*child, "gChildLife"), "2.5");
    EXPECT_EQ(G(*child, "gChildHasCreate"), "false");
    EXPECT_EQ(G(*child, "gChildParent"), "false");
    // Children have no hook of their own: effects stop two levels deep.
    EXPECT_TRUE(child->GetEffectChildren().empty());

    // The script that could read a lifetime as a child finds no such function when its sprite is
    // made alone with a lifetime of 0.
    auto noLife = CreateFxSprite(0, "fx/child.lua", false, 0.0f);
    EXPECT_EQ(G(*noLife, "GetFXSystemLife"), "<nil>");
}

TEST_F(FxSpriteTest, SharedScriptGlobalsNeverReachADestroyedSprite)
{
    // With this setting sprites share one Lua state, so a global bound for one sprite is visible
    // to the others and can outlast the sprite it refers to.
    SetConfig("lpsonescript", "1");
    AddFile("fx/a.lua", "function Update() end");
    auto keep = CreateFxSprite(0, "fx/a.lua", false, 0.0f);
    {
        auto gone = CreateFxSprite(0, "fx/a.lua", true, 1.5f);
        // Equal gParent values seen through both sprites show that the state really is shared.
        EXPECT_EQ(Global(*keep->GetParticleSystem(), "gParent"),
                  Global(*gone->GetParticleSystem(), "gParent"));
    }
    lua_State* L = keep->GetParticleSystem()->GetScript()->GetState();
    // The sprite behind these globals is gone by now. The functions must still be callable without
    // raising a Lua error, which is what the 0 checks, while the lifetime and gParent read as nil.
    ASSERT_EQ(luaL_dostring(L, "gA = GetFXSystemLife() gB = CreateFx({spec = 'a.lua'}) "
                               "gC = PlayAnimation('x.xml') gD = gParent"),
              0);
    EXPECT_EQ(Global(*keep->GetParticleSystem(), "gA"), "<nil>");
    EXPECT_EQ(Global(*keep->GetParticleSystem(), "gD"), "<nil>");
    // A new sprite binds them again.
    auto next = CreateFxSprite(0, "fx/a.lua", true, 4.0f);
    ASSERT_EQ(luaL_dostring(L, "gA = GetFXSystemLife()"), 0);
    EXPECT_EQ(Global(*keep->GetParticleSystem(), "gA"), "4");
    // One made without a lifetime while that one lives does not read its lifetime: it goes on until killed.
    AddFile("fx/life.lua", "gSeen = GetFXSystemLife and GetFXSystemLife() or 'none'");
    // The script answers 'none' both when the function is missing and when it returns nil, so the
    // test doesn't depend on which of the two happens.
    auto endless = CreateFxSprite(0, "fx/life.lua", false, 0.0f);
    EXPECT_EQ(Global(*endless->GetParticleSystem(), "gSeen"), "none");
}

// An update before the first draw is counted as skipped and creates no particles, yet the sprite's
// clock still moves on by 16.
TEST_F(FxSpriteTest, AnEffectAdvancesOnlyAfterItWasDrawn)
{
    AddFile("fx/spawn.lua", "SetNumParticles(50) function Update(s) CreateParticles(1) end");
    auto sprite = CreateFxSprite(0, "fx/spawn.lua", false, 0.0f);
    sprite->Update(16, TVec2());
    EXPECT_EQ(sprite->GetParticleSystem()->GetParticleCount(), 0u);
    EXPECT_EQ(TFxSprite::Counters().skipped, 1);
    EXPECT_EQ(sprite->GetClock()->GetTime(), 16);
    sprite->Draw(TDrawParams(), -1);
    EXPECT_TRUE(sprite->WasDrawn());
    EXPECT_EQ(TFxSprite::Counters().drawn, 1);
    // The draw above lets this update through, so the script's Update runs once and makes one
    // particle.
    sprite->Update(16, TVec2());
    EXPECT_EQ(sprite->GetParticleSystem()->GetParticleCount(), 1u);
    EXPECT_EQ(TFxSprite::Counters().updated, 1);
    sprite->SetVisible(false);
    // Now hidden and not drawn since the last update, the sprite skips again, for two skips in
    // all. Drawing it while hidden counts as culled and not as drawn.
    sprite->Update(16, TVec2());
    sprite->Draw(TDrawParams(), -1);
    EXPECT_EQ(TFxSprite::Counters().skipped, 2);
    EXPECT_EQ(TFxSprite::Counters().culled, 1);
}

TEST_F(FxSpriteTest, CullBoundsWidenTheScreen)
{
    struct TCase
    {
        float x, y;
        bool off;
    };
    // Each pair sits on either side of one limit. A point is on screen while x is between -200 and
    // 1000 and y between -150 and 750, and the limits themselves already count as off.
    const TCase cases[] = {{999, 300, false}, {1000, 300, true}, {-199, 300, false}, {-200, 300, true},
                           {400, 749, false}, {400, 750, true},  {400, -149, false}, {400, -150, true}};
    for (const TCase& c : cases)
    {
        auto sprite = CreateFxSprite(0, "", false, 0.0f);
        // Culling is off by default, and then no point counts as off screen.
        EXPECT_FALSE(sprite->IsOffScreen(TVec2(c.x, c.y)));
        sprite->SetCull(true);
        EXPECT_EQ(sprite->IsOffScreen(TVec2(c.x, c.y)), c.off) << c.x << "," << c.y;
        // Through Update: the emitter point less the reference point.
        sprite->SetEmitterTransform(TDrawParams(TVec2(c.x + 100, c.y + 50)));
        // An undrawn sprite would skip its update whatever its position, so it is drawn first. The
        // emitter is fixed and keeps its point: 999 + 100 less the reference 100 is 999 again,
        // just inside.
        sprite->Draw(TDrawParams(TVec2(-100, -50)), -1);
        // Reset after the draw, so that skipped holds only the outcome of the one update below.
        TFxSprite::Counters() = {};
        sprite->Update(16, TVec2(100, 50));
        EXPECT_EQ(TFxSprite::Counters().skipped, c.off ? 1 : 0) << c.x << "," << c.y;
    }
}

// A free emitter takes its point and up vector from the transform it is drawn with. Once
// SetEmitterTransform has been called, the emitter is fixed and drawing no longer moves it.
TEST_F(FxSpriteTest, FixedAndFreeEmitters)
{
    auto free = CreateFxSprite(0, "", false, 0.0f);
    TDrawParams view(TVec2(50, 60));
    view.transform.Rotate(0.5f);
    free->Draw(view, -1);
    EXPECT_FLOAT_EQ(free->GetLocus().x, 50.0f);
    EXPECT_FLOAT_EQ(free->GetLocus().y, 60.0f);
    // Up is the transform's second row with y negated, so an unrotated view gives 0, -1.
    EXPECT_FLOAT_EQ(free->GetUp().x, view.transform[1].x);
    EXPECT_FLOAT_EQ(free->GetUp().y, -view.transform[1].y);

    auto fixed = CreateFxSprite(0, "", false, 0.0f);
    fixed->SetEmitterTransform(TDrawParams(TVec2(10, 20)));
    EXPECT_TRUE(fixed->IsEmitterFixed());
    fixed->Draw(view, -1);
    EXPECT_EQ(fixed->GetLocus().x, 10.0f);
    EXPECT_EQ(fixed->GetLocus().y, 20.0f);
    // The view is rotated, but the fixed emitter keeps the up vector of its own unrotated
    // transform.
    EXPECT_EQ(fixed->GetUp().y, -1.0f);
    fixed->SetPosition(TVec3(1, 2, 0));
    EXPECT_EQ(fixed->GetOffset().y, 2.0f);
}

// A sprite is done only when its own particle system and those of all its children are done. Here
// the parent is marked first, then the quick child finishes by script, and the slow one is marked
// last.
TEST_F(FxSpriteTest, DoneWaitsForEveryChild)
{
    AddFile("fx/quick.lua", "function Update() Done() end");
    AddFile("fx/slow.lua", "function Update() end");
    AddFile("fx/pair.lua", "CreateFx({spec = 'quick.lua'}) CreateFx({spec = 'slow.lua'})");
    auto sprite = CreateFxSprite(0, "fx/pair.lua", true, 0.0f);
    ASSERT_EQ(sprite->GetEffectChildren().size(), 2u);
    sprite->GetParticleSystem()->MarkDone();
    EXPECT_FALSE(sprite->IsDone());
    sprite->SetPosition(TVec3(5, 6, 0));
    // Setting the parent's position passes the offset on to its children.
    EXPECT_EQ(sprite->GetEffectChildren()[1]->GetOffset().x, 5.0f);
    // This draw reaches the children too; without it the quick child's Update would not run and
    // could not call Done().
    sprite->Draw(TDrawParams(), -1);
    sprite->Update(16, TVec2());
    EXPECT_TRUE(sprite->GetEffectChildren()[0]->GetParticleSystem()->IsDone());
    EXPECT_FALSE(sprite->IsDone());
    sprite->GetEffectChildren()[1]->GetParticleSystem()->MarkDone();
    EXPECT_TRUE(sprite->IsDone());

    auto alone = CreateFxSprite(0, "fx/quick.lua", false, 0.0f);
    EXPECT_FALSE(alone->IsDone());
    alone->Draw(TDrawParams(), -1);
    alone->Update(16, TVec2());
    EXPECT_TRUE(alone->IsDone());
}

TEST_F(FxSpriteTest, TheSocialEffectsRunTheSameScriptsWithFreeEmittersAndCountApart)
{
    AddFile("fx/child.lua", "gChildLife = GetFXSystemLife()");
    AddFile("fx/parent.lua", "CreateFx({spec = 'child.lua', x = 1})");
    // This is a reference to the shared social counters, so resetting it below clears the very
    // counts the sprites write to. The child is handed the same counters as its parent.
    TFxCounters& social = TSFacebook::SocialFxCounters();
    auto sprite = CreateFxSprite(0, "fx/parent.lua", true, 3.0f, &social);
    ASSERT_EQ(sprite->GetEffectChildren().size(), 1u);
    EXPECT_EQ(Global(*sprite->GetEffectChildren()[0]->GetParticleSystem(), "gChildLife"), "3");
    EXPECT_EQ(&sprite->GetEffectChildren()[0]->GetCounters(), &social);
    sprite->Draw(TDrawParams(TVec2(5000, 5000)), -1);
    EXPECT_EQ(sprite->GetLocus().x, 5000.0f);
    // Cleared after the draw so that the counts below come from the update alone: two updated, the
    // parent and its child.
    social = {};
    // Never culled, however far off screen, and the game's counters never see it.
    sprite->Update(16, TVec2());
    EXPECT_EQ(social.updated, 2);
    EXPECT_EQ(social.skipped, 0);
    EXPECT_EQ(TFxSprite::Counters().updated, 0);
}

TEST_F(FxSpriteTest, AParentOfAnotherFamilyIsForeign)
{
    // One shared script: the social sprite's hook finds the game's sprite in "gParent" and keeps the new
    // effect under itself.
    SetConfig("lpsonescript", "1");
    AddFile("fx/child.lua", "");
    auto game = CreateFxSprite(0, "", false, 0.0f);
    // Declared before the sprite that is given its address, so it is destroyed after that sprite.
    TFxCounters social;
    auto other = CreateFxSprite(0, "", true, 0.0f, &social);
    lua_State* L = other->GetParticleSystem()->GetScript()->GetState();
    // Overwrites the shared gParent with the game's sprite, so the CreateFx call below meets a
    // parent that isn't the hook's own sprite.
    lua_pushlightuserdata(L, game.get());
    lua_setfield(L, LUA_GLOBALSINDEX, "gParent");
    ASSERT_EQ(luaL_dostring(L, "CreateFx({spec = 'child.lua'})"), 0);
    ASSERT_EQ(other->GetEffectChildren().size(), 1u);
    EXPECT_EQ(other->GetEffectChildren()[0]->GetParent(), other.get());
    // The game's sprite must gain no child from a hook that belongs to the other family.
    EXPECT_TRUE(game->GetChildren().IsEmpty());
}
} // namespace
} // namespace TS50
