// The effects manager: effects by name, sounds by name, floating texts, loading weight and phases, script
// globals.
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/tileengine.h"

#include "common/levellink.h"
#include "vtlib/core/particles/particletestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace TS50
{
namespace
{
// Gives each test two particle scripts: "fx/a.lua" keeps running, while "fx/end.lua" calls Done()
// in its first Update and so ends by itself.
class FXManagerTest : public TParticleTestBase
{
protected:
    void SetUp() override
    {
        TParticleTestBase::SetUp();
        AddFile("fx/a.lua", "function Update() end");
        AddFile("fx/end.lua", "function Update() Done() end");
    }
    // With an empty name the manager names the effect from its own counter: "0", "1" and so on.
    static TParticleSpec Spec(const char* file, const char* name = "")
    {
        TParticleSpec request;
        request.file = file;
        request.name = name;
        return request;
    }
};

TEST_F(FXManagerTest, EffectsAreNamedReplacedAndKilled)
{
    TFXManager fx;
    fx.StartParticle(Spec("fx/a.lua"));
    fx.StartParticle(Spec("fx/a.lua"));
    EXPECT_NE(fx.GetEffect("0"), nullptr);
    EXPECT_NE(fx.GetEffect("1"), nullptr);
    fx.StartParticle(Spec("fx/a.lua", "glow"));
    // Holding the first effect keeps its memory in use, so the replacement cannot land at the same
    // address and the comparison below stays meaningful.
    const TFxSpritePtr first = fx.GetEffect("glow");
    fx.StartParticle(Spec("fx/a.lua", "glow"));
    EXPECT_NE(fx.GetEffect("glow"), first);
    // "0", "1" and one "glow": the second start under that name took the place of the first.
    EXPECT_EQ(fx.GetEffectCount(), 3u);
    fx.KillParticle("nosuch");
    // Killing an effect does not free its number: the next unnamed one is "2", not "0".
    fx.KillParticle("0");
    EXPECT_EQ(fx.GetEffect("0"), nullptr);

    // A missing file starts nothing, kills nothing and does not move the counter.
    fx.StartParticle(Spec("fx/missing.lua", "glow"));
    EXPECT_NE(ReadLog().find("ERROR: Particle file fx/missing.lua does not exist!"), std::string::npos);
    EXPECT_NE(fx.GetEffect("glow"), nullptr);
    // The counter stood at 2 after the first two starts; neither the named starts nor the failed
    // one moved it.
    fx.StartParticle(Spec("fx/a.lua"));
    EXPECT_NE(fx.GetEffect("2"), nullptr);

    // Hidden effects drop new starts.
    fx.SetEffectsVisible(false);
    fx.StartParticle(Spec("fx/a.lua", "late"));
    EXPECT_EQ(fx.GetEffect("late"), nullptr);
    // Effects that were already running are kept and hidden, not killed.
    EXPECT_FALSE(fx.GetEffect("glow")->IsVisible());
}

// The two effects that end stand on either side of one that goes on, so the update has to erase
// entries and still reach the rest.
TEST_F(FXManagerTest, EffectsThatEndAreErasedDuringTheUpdate)
{
    TFXManager fx;
    fx.StartParticle(Spec("fx/end.lua", "a"));
    fx.StartParticle(Spec("fx/a.lua", "b"));
    fx.StartParticle(Spec("fx/end.lua", "c"));
    TParticleSpec screen = Spec("fx/a.lua", "s");
    screen.screen = true;
    screen.x = 30;
    fx.StartParticle(screen);
    // For a screen effect the position goes into the offset; an effect in the world gets it as its
    // locus, as the script test below shows.
    EXPECT_EQ(fx.GetEffect("s")->GetOffset().x, 30.0f);
    for (auto name : {"a", "b", "c", "s"})
        fx.GetEffect(name)->Draw(TDrawParams(), -1);
    fx.Update(16);
    EXPECT_EQ(fx.GetEffect("a"), nullptr);
    EXPECT_EQ(fx.GetEffect("c"), nullptr);
    EXPECT_NE(fx.GetEffect("b"), nullptr);
    // "b" and the screen effect "s" are left.
    EXPECT_EQ(fx.GetEffectCount(), 2u);
}

TEST_F(FXManagerTest, SoundsAlwaysAskForTheOggPathOfSfx)
{
    TFXManager fx;
    fx.PlaySound("chime", "", false);
    EXPECT_NE(ReadLog().find("ERROR: Trying to play sound audio/sfx/chime.ogg but it does not exist."),
              std::string::npos);
    // An unnamed sound is filed under "sound:" plus its file name, but a sound that failed to
    // start leaves no such entry.
    EXPECT_FALSE(fx.HasNamedSound("sound:chime"));
    // Unknown sound names and speakers have to be harmless; getting through these two calls is the
    // whole check.
    fx.KillSound("nosuch");
    fx.PlayRandomNPCSpeech("Nobody");
}

TEST_F(FXManagerTest, FloatingTextsStackFadeAndExpire)
{
    TFXManager fx;
    TFloatingTextSpec request;
    request.text = "+5";
    request.life = 1.0f;
    request.fade = 0.5f;
    request.vely = -100;
    // Without stacking, a text is dropped when a like one is close by: the same "+5" at x = 19 is
    // refused beside the one at 0, but accepted at x = 20.
    request.canstack = false;
    fx.AddFloatingText(request);
    request.x = 19;
    fx.AddFloatingText(request);
    EXPECT_EQ(fx.GetFloatingTexts().size(), 1u);
    // A screen text is not held against a world text, so the same words at the same x are
    // accepted.
    request.screen = true;
    fx.AddFloatingText(request);
    EXPECT_EQ(fx.GetFloatingTexts().size(), 2u);
    request.screen = false;
    request.x = 20;
    fx.AddFloatingText(request);
    EXPECT_EQ(fx.GetFloatingTexts().size(), 3u);
    TFloatingTextSpec brief;
    brief.text = "gone";
    fx.AddFloatingText(brief);
    EXPECT_EQ(fx.GetFloatingTexts().size(), 4u);
    // After 0.6 s the text with the default life has expired, and the three with a life of 1 s
    // remain.
    fx.Update(600);
    EXPECT_EQ(fx.GetFloatingTexts().size(), 3u);
    const auto& first = *fx.GetFloatingTexts().front();
    // 0.4 s of life is left and the fade takes the last 0.5 s, so alpha is 0.4 / 0.5 = 0.8.
    EXPECT_NEAR(first.sprite->GetDrawParams().alpha, 0.8f, 1e-5);
    // A speed of -100 over 0.6 s moves the text by -60, which is upwards.
    EXPECT_NEAR(first.sprite->GetDrawParams().transform[2].y, -60.0f, 1e-3);
    // 600 + 400 ms reaches the life of 1 s exactly, and that is already enough to expire.
    fx.Update(400);
    EXPECT_TRUE(fx.GetFloatingTexts().empty());
}

TEST_F(FXManagerTest, LoadingWalksFourPhasesOneAssetPerCall)
{
    AddFile("fx/b.lua", "");
    AddFile("audio/speech/Molly_1.ogg", "not a sound");
    AddFile("audio/speech/silas.ogg", "not a sound");
    TFXManager fx;
    // Three particle scripts, two of them from SetUp, and two speech files weigh one unit each.
    // Files that hold no real sound count too.
    EXPECT_EQ(fx.GetWeight(), 5);
    int calls = 0;
    int units = 0;
    // Only calls that return false are counted, so the call that reports the end is not among the
    // five. The limit of 50 stops a load that never finishes.
    while (!fx.Load(units) && calls < 50)
        ++calls;
    EXPECT_EQ(fx.GetLoadPhase(), 4);
    // Phase 1: three ".lua" files; phase 3: two speech files.
    EXPECT_EQ(calls, 5);
    // The key is the lower-case part before the underscore, so "Molly_1.ogg" is filed under
    // "molly".
    EXPECT_EQ(fx.GetSpeech().count("molly"), 1u);
    // Without an underscore the whole file name, extension included, becomes the key.
    EXPECT_EQ(fx.GetSpeech().count("silas.ogg"), 1u);
}

TEST_F(FXManagerTest, ScriptGlobalsCallTheManagerAndGoQuietAfterIt)
{
    // The script is declared outside the block so that it outlives the manager and still holds the
    // registered functions afterwards.
    TScript script;
    lua_State* L = script.GetState();
    {
        TFXManager fx;
        fx.RegisterLuaApi(script);
        // luaL_dostring returns 0 on success, so these checks fail on any Lua error.
        ASSERT_EQ(luaL_dostring(L, "StartParticle({ file = 'fx/a.lua', name = 'n', x = 5 }) "
                                   "FloatingText({ text = 'hi', life = 1 }) PlaySound({ file = 'x' }) "
                                   "KillSound('y') PauseSFX(true) PlayRandomNPCSpeech('z')"),
                  0);
        EXPECT_NE(fx.GetEffect("n"), nullptr);
        EXPECT_EQ(fx.GetEffect("n")->GetLocus().x, 5.0f);
        EXPECT_EQ(fx.GetFloatingTexts().size(), 1u);
        ASSERT_EQ(luaL_dostring(L, "KillParticle('n')"), 0);
        EXPECT_EQ(fx.GetEffect("n"), nullptr);
    }
    // The manager is gone here. The globals still exist and must do nothing, without raising an
    // error or reaching the destroyed object.
    EXPECT_EQ(luaL_dostring(L, "StartParticle({ file = 'fx/a.lua' }) FloatingText({}) KillParticle('n') "
                               "PlaySound({}) KillSound('y') PauseSFX(false) PlayRandomNPCSpeech('z')"),
              0);
}
} // namespace
} // namespace TS50

namespace TS50
{
namespace
{
TEST_F(FXManagerTest, TheWorldRunsTheManagerFirstAndHoldsItsEffects)
{
    TWorld::Create("glen", "");
    TWorld* world = TWorld::Get();
    ASSERT_NE(world, nullptr);
    TFXManager* fx = world->GetFXManager();
    ASSERT_NE(fx, nullptr);
    int total = 0;
    for (int calls = 0; calls < 100; ++calls)
    {
        int units = 0;
        const bool done = world->Load(units);
        total += units;
        // While the manager is still loading, the units so far must fit in the weight of step 0,
        // which proves that it runs first. Once it reaches phase 4 a later step may add units, so
        // the check stops.
        if (fx->GetLoadPhase() < 4)
        {
            EXPECT_LE(total, world->GetStepWeights()[0]);
        }
        if (done)
            break;
    }
    EXPECT_EQ(fx->GetLoadPhase(), 4);
    // The units reported by all the calls add up to the announced weight, so a progress bar would
    // end exactly full.
    EXPECT_EQ(total, world->GetWeight());
    TParticleSpec request;
    request.file = "fx/a.lua";
    request.name = "w";
    fx->StartParticle(request);
    EXPECT_EQ(fx->GetEffect("w")->GetParent(), world->GetTileEngine()->GetLayer(8)) << "layer 0: the top";
    // The world is reached through a global, so it must go before the next test. It owns the
    // manager: fx must not be used after this.
    TWorld::Destroy();
}
} // namespace
} // namespace TS50

#include "core/files/xmlnode.h"

namespace TS50
{
namespace
{
// Adds one layout entry: the kind is the element's name, and each pair becomes a child element
// with that text as its value.
void AddEntry(TS34::TXmlNode& fx, const char* kind,
              std::initializer_list<std::pair<const char*, const char*>> values)
{
    TS34::TXmlNode* entry = fx.AddChild(kind);
    for (const auto& value : values)
        entry->AddChild(value.first)->SetValue(value.second);
}

TEST_F(FXManagerTest, LevelDecorationsStartByTheirLayoutAndStopByName)
{
    AddFile("fx/glow.lua", "function Update() end");
    TFXManager fx;
    fx.LoadLevelDecorations(nullptr);
    EXPECT_EQ(fx.GetEffectCount(), 0u);
    TS34::TXmlNode layout;
    // The type "glow" leads to "fx/glow.lua", and the id 3 gives the effect its name "_levelfx_3".
    AddEntry(layout, "p", {{"x", "10"}, {"y", "20"}, {"type", "glow"}, {"s", "true"}, {"id", "3"}});
    // "v" set to false keeps the effect from starting, but its record stays, so StartLevelFx(4)
    // can start it later.
    AddEntry(layout, "p", {{"x", "1"}, {"y", "2"}, {"type", "glow"}, {"id", "4"}, {"v", "false"}});
    AddEntry(layout, "a", {{"x", "5"}, {"y", "6"}, {"type", "nosuch"}, {"id", "7"}});
    AddEntry(layout, "q", {{"id", "9"}});
    fx.LoadLevelDecorations(&layout);
    ASSERT_NE(fx.GetEffect("_levelfx_3"), nullptr);
    EXPECT_TRUE(fx.GetEffect("_levelfx_3")->IsCull());
    EXPECT_EQ(fx.GetEffect("_levelfx_3")->GetLocus().x, 10.0f);
    EXPECT_TRUE(fx.IsLevelFxRunning(3));
    EXPECT_EQ(fx.GetEffect("_levelfx_4"), nullptr);
    EXPECT_FALSE(fx.IsLevelFxRunning(4));
    fx.StartLevelFx(4, "", false);
    EXPECT_TRUE(fx.IsLevelFxRunning(4));
    // For the current level this also stops the running effect, as the next check shows.
    fx.StoreLevelFxState(3, GetCurLevel());
    EXPECT_FALSE(fx.IsLevelFxRunning(3));
    // An id without record starts nothing.
    fx.StartLevelFx(99, "", true);
    fx.StartLevelAnim(98, "");
    EXPECT_FALSE(fx.IsLevelAnimRunning(98));
    fx.StoreLevelAnimState(7, GetCurLevel());
    EXPECT_FALSE(fx.IsLevelAnimRunning(7));
    // One counter names unnamed effects and animations.
    fx.StartParticle(Spec("fx/glow.lua"));
    // The animation takes "1" although no such file was added, so the effect after it becomes "2".
    fx.AddLevelAnim(0, 0, "", "anims/nosuch.xml");
    fx.StartParticle(Spec("fx/glow.lua"));
    EXPECT_NE(fx.GetEffect("0"), nullptr);
    EXPECT_NE(fx.GetEffect("2"), nullptr);
}
} // namespace
} // namespace TS50

namespace TS50
{
namespace
{
TEST_F(FXManagerTest, LevelOverlaysShowHideAndTakeTheCounter)
{
    TFXManager fx;
    TS34::TXmlNode layout;
    AddEntry(layout, "o", {{"x", "10"}, {"y", "20"}, {"type", "rock"}, {"s", "true"}, {"id", "5"}});
    AddEntry(layout, "o", {{"type", "rock"}, {"id", "6"}, {"v", "false"}});
    fx.LoadLevelDecorations(&layout);
    ASSERT_NE(fx.GetLevelOverlay("_levelov_5"), nullptr);
    EXPECT_EQ(fx.GetLevelOverlay("_levelov_5")->path, "terrain/overlays/rock");
    EXPECT_EQ(fx.GetLevelOverlay("_levelov_6"), nullptr);
    // This takes the full path, while the layout gave just the type "rock", which the manager put
    // behind "terrain/overlays/". The overlay keeps its name.
    fx.ChangeLevelOverlay(5, "terrain/overlays/moss", GetCurLevel());
    EXPECT_EQ(fx.GetLevelOverlay("_levelov_5")->path, "terrain/overlays/moss");
    fx.HideLevelOverlay(5, GetCurLevel());
    EXPECT_EQ(fx.GetLevelOverlay("_levelov_5"), nullptr);
    // Overlays from the layout are named by id and leave the counter alone, so the first unnamed
    // one gets "0".
    fx.AddLevelOverlay(0, 0, "", "terrain/overlays/rock", 0);
    EXPECT_NE(fx.GetLevelOverlay("0"), nullptr);
}
} // namespace
} // namespace TS50

#include "animals/pet.h"
#include "animals/stable.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "core/particles/particlerenderer.h"

namespace TS50
{
namespace
{
// The texture of a running effect's particle renderer.
TTexturePtr TextureOf(const TFXManager& fx, const char* name)
{
    TFxSpritePtr sprite = fx.GetEffect(name);
    auto* renderer =
        sprite ? dynamic_cast<T2dParticleRenderer*>(sprite->GetParticleSystem()->GetRenderer().get())
               : nullptr;
    // Null has several meanings: no such effect, a renderer of another kind, or a renderer without
    // a texture.
    return renderer ? renderer->GetTexture() : TTexturePtr();
}

TEST_F(FXManagerTest, ScriptOverridesTakeTheLastCraftPictureOrTheNamedTexture)
{
    // The content is not a real image; the check below looks only at the texture's name, so the
    // file just has to exist.
    AddFile("fx/spark.png", "not a picture");
    TWorld::Create("glen", "");
    TFXManager* fx = TWorld::Get()->GetFXManager();
    TPlayer* player = TWorld::Get()->GetPlayer();
    ASSERT_TRUE(fx && player);
    TScript script;
    fx->RegisterLuaApi(script);
    lua_State* L = script.GetState();
    auto overrideOf = [&](const char* name) { return TextureOf(*fx, name); };

    // No craft yet: the effect keeps its own texture.
    ASSERT_EQ(
        luaL_dostring(L, "StartParticle({ file = 'fx/a.lua', name = 'none', override = '$LASTCRAFT$' })"), 0);
    EXPECT_EQ(overrideOf("none"), nullptr);
    const TTexturePtr craft = CreateTexture(4, 4, true, 3);
    ASSERT_NE(craft, nullptr);
    player->SetLastCraftTexture(craft);
    ASSERT_EQ(luaL_dostring(L,
                            "StartParticle({ file = 'fx/a.lua', name = 'craft', override = '$LASTCRAFT$' }) "
                            "StartParticle({ file = 'fx/a.lua', name = 'named', override = 'fx/spark' })"),
              0);
    // The effect uses the player's texture object itself, not a copy.
    EXPECT_EQ(overrideOf("craft"), craft);
    ASSERT_NE(overrideOf("named"), nullptr);
    EXPECT_GE(overrideOf("named")->GetName().Find("fx/spark"), 0) << overrideOf("named")->GetName();
    TWorld::Destroy();

    // Without a world the last-craft override is simply absent.
    TFXManager alone;
    // Registering again on the same script points its globals at this manager, in place of the one
    // destroyed with the world.
    alone.RegisterLuaApi(script);
    ASSERT_EQ(luaL_dostring(L, "StartParticle({ file = 'fx/a.lua', name = 'x', override = '$LASTCRAFT$' })"),
              0);
    EXPECT_EQ(TextureOf(alone, "x"), nullptr);
}

TEST_F(FXManagerTest, PetEffectsFollowThePetOrElseThePlayer)
{
    {
        TFXManager alone;
        // Without a world there is neither pet nor player to follow, so the point falls back to
        // (0, 0) and the offset is ignored.
        EXPECT_EQ(alone.GetAttachPoint("pet", TVec2(3, 4)).x, 0.0f);
        EXPECT_EQ(alone.GetAttachPoint("pet", TVec2(3, 4)).y, 0.0f);
    }
    TWorld::Create("glen", "");
    TFXManager* fx = TWorld::Get()->GetFXManager();
    TPlayer* player = TWorld::Get()->GetPlayer();
    ASSERT_TRUE(fx && player);
    player->SetPosition(TVec2(100, 200));
    player->CreatePet(nullptr);
    // The offset's x is a height above the point, its y a further drop.
    const TVec2 owner = fx->GetAttachPoint("pet", TVec2(-30, 5));
    EXPECT_FLOAT_EQ(owner.x, 100.0f);
    EXPECT_FLOAT_EQ(owner.y, 175.0f);
    // An unknown attach name gives the origin, without the offset.
    EXPECT_FLOAT_EQ(fx->GetAttachPoint("hat", TVec2(-30, 5)).x, 0.0f);

    TWorld::Get()->GetStable()->AddAnimal("dog", 0, 0, 0, false);
    player->CreatePet(TWorld::Get()->GetStable());
    ASSERT_NE(player->GetPet(), nullptr);
    player->GetPet()->SetPosition(TVec2(40, 60));
    TParticleSpec request = Spec("fx/a.lua", "trail");
    request.attach = "pet";
    request.x = -10;
    fx->StartParticle(request);
    // The pet stands at (40, 60) and the request's x of -10 counts as height, so the effect sits
    // at (40, 50).
    EXPECT_FLOAT_EQ(fx->GetEffect("trail")->GetOffset().x, 40.0f);
    EXPECT_FLOAT_EQ(fx->GetEffect("trail")->GetOffset().y, 50.0f);
    // The effect follows the pet on every update.
    player->GetPet()->SetPosition(TVec2(70, 90));
    // Moving the pet does not move the effect by itself; the update reads the attach point again
    // and gives (70, 90 - 10).
    fx->Update(16);
    EXPECT_FLOAT_EQ(fx->GetEffect("trail")->GetOffset().x, 70.0f);
    EXPECT_FLOAT_EQ(fx->GetEffect("trail")->GetOffset().y, 80.0f);
    TWorld::Destroy();
}
} // namespace
} // namespace TS50
