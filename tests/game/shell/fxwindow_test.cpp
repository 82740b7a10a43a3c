// The effect window: its effect at ("posx", "posy") on screen, run on the modal window's clock.
#include "core/base/config.h"
#include "core/particles/fxsprite.h"
#include "core/particles/luaparticlesystem.h"
#include "core/render/sprite.h"
#include "core/window/modalwindow.h"
#include "shell/fxwindow.h"
#include "support/testfolders.h"
#include "vtlib/core/window/windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
class FXWindowTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        AddFile("fx/glow.lua", "SetNumParticles(20) function Update(s) CreateParticles(1) end");
        manager->RegisterWindowType("FXWindow", &TFXWindow::Create);
    }
    TFXWindow* Find(const char* name)
    {
        TModalWindow* page = manager->GetTopModal();
        return page ? WindowCast<TFXWindow>(page->FindChild(name, -1)) : nullptr;
    }
};

TEST_F(FXWindowTest, TheEffectSitsAtItsScreenPositionAndRunsOnTheModalClock)
{
    Run("gId = PushModal('fxpage') "
        "FXWindow{ name = 'placed', x = 300, y = 200, w = 50, h = 50, fx = 'fx/glow.lua', posx = 100, posy = "
        "50 }() "
        "FXWindow{ name = 'origin', fx = 'fx/glow.lua' }()");
    TFXWindow* placed = Find("placed");
    TFXWindow* origin = Find("origin");
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(origin, nullptr);
    ASSERT_NE(placed->GetEffect(), nullptr);
    EXPECT_EQ(placed->GetEffect()->GetOffset().x, 100.0f);
    EXPECT_EQ(placed->GetEffect()->GetOffset().y, 50.0f);
    EXPECT_EQ(origin->GetEffect()->GetOffset().x, 0.0f);
    EXPECT_EQ(origin->GetEffect()->GetOffset().y, 0.0f);
    EXPECT_EQ(placed->GetEffect()->GetFile(), "fx/glow.lua");
    placed->Draw();
    // Headless: the effect is drawn as the window would draw it.
    placed->GetEffect()->Draw(TDrawParams(), -1);
    for (int frame = 0; frame < 30; ++frame)
        Frame(16);
    EXPECT_NE(placed->GetLastTime(), 0);
    // Free emitter: drawn with identity parameters, so its locus is the origin.
    EXPECT_TRUE(placed->GetEffect()->WasDrawn());
    EXPECT_EQ(placed->GetEffect()->GetLocus().x, 0.0f);
    EXPECT_EQ(placed->GetEffect()->GetUp().y, -1.0f);
    EXPECT_GT(placed->GetEffect()->GetParticleSystem()->GetParticleCount(), 0u);
}

TEST_F(FXWindowTest, AClockAtZeroLeavesTheWindowNotStarted)
{
    TFXWindow window;
    EXPECT_STREQ(window.GetClassName(), "TFXWindow");
    EXPECT_TRUE(window.IsKindOf(TFXWindow::ClassId()));
    // No modal parent: the clock reads 0, so the tick only records it.
    EXPECT_TRUE(window.OnTimer());
    EXPECT_EQ(window.GetLastTime(), 0u);
    EXPECT_EQ(window.GetEffect(), nullptr);
    window.Draw();
}
} // namespace

namespace
{
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FxContentTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        for (const char* name :
             {"fx/hatch.lua", "fx/hatchglint.lua", "fx/hatchburst.lua", "fx/swirl.lua", "fx/timed.lua",
              "fx/pulse.xml", "fx/npc_hasquest.lua", "fx/npc_hasitems.lua", "fx/npc_needitems.lua"})
        {
            const std::string text = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(text.empty()) << name;
            AddFile(name, text);
        }
        SetConfig("lpsonescript", "1");
    }
    void TearDown() override
    {
        TWindowScriptTestBase::TearDown();
        SetConfig("lpsonescript", "0");
    }
};

TEST_F(FxContentTest, TheSampleEffectsLoadGrowChildrenAndEmit)
{
    auto hatch = CreateFxSprite(0, "fx/hatch.lua", true, 0.0f);
    ASSERT_EQ(hatch->GetFile(), "fx/hatch.lua");
    ASSERT_EQ(hatch->GetEffectChildren().size(), 2u);
    EXPECT_EQ(hatch->GetEffectChildren()[0]->GetFile(), "fx/hatchglint.lua");
    EXPECT_EQ(hatch->GetEffectChildren()[1]->GetFile(), "fx/hatchburst.lua");
    auto swirl = CreateFxSprite(0, "fx/swirl.lua", false, 0.0f);
    EXPECT_EQ(swirl->GetFile(), "fx/swirl.lua");
    auto timed = CreateFxSprite(0, "fx/timed.lua", false, 0.1f);
    EXPECT_EQ(timed->GetFile(), "fx/timed.lua");
    for (int frame = 0; frame < 30; ++frame)
        for (const TFxSpritePtr& sprite : {hatch, swirl, timed})
        {
            sprite->Draw(TDrawParams(TVec2(400, 300)), -1);
            sprite->Update(50, TVec2());
        }
    EXPECT_GT(hatch->GetEffectChildren()[1]->GetParticleSystem()->GetParticleCount(), 0u);
    EXPECT_GT(swirl->GetParticleSystem()->GetParticleCount(), 0u);
    // The short lifetime has run out and its last puffs have gone.
    EXPECT_TRUE(timed->IsDone());
    EXPECT_FALSE(hatch->IsDone());
}

TEST_F(FxContentTest, AVillagersMarkerEffectsShowInsideTheirBubble)
{
    // As a villager's marker carries them: a child of the bubble, which stands at (300, 200) on the screen,
    // 30 pixels up from the bubble's foot and with a free emitter.
    for (const char* name : {"fx/npc_hasquest.lua", "fx/npc_hasitems.lua", "fx/npc_needitems.lua"})
    {
        SCOPED_TRACE(name);
        TSpritePtr bubble = TSprite::Create(0);
        bubble->GetDrawParams() = TDrawParams(TVec2(300, 200));
        TFxSpritePtr effect = CreateFxSprite(0, name, true, 0.0f);
        effect->SetPosition(TVec3(0, -30, 0));
        bubble->AddChild(effect);
        for (int frame = 0; frame < 40; ++frame)
        {
            bubble->Draw(TDrawParams(), -1);
            effect->Update(50, TVec2(1000, 700));
        }
        const TLuaParticleSystem* system = effect->GetParticleSystem();
        ASSERT_GT(system->GetParticleCount(), 0u);
        // Drawn at their position plus the effect's offset: centred in the bubble's round top (radius 20);
        // the rising sparks may leave it upwards, but none strays from the bubble.
        float sumX = 0, sumY = 0;
        for (const float* p : system->GetCollection().GetLive())
        {
            const float x = p[0] + effect->GetOffset().x, y = p[1] + effect->GetOffset().y;
            EXPECT_LT(std::hypot(x - 300.0f, y - 170.0f), 50.0f) << x << ", " << y;
            sumX += x;
            sumY += y;
        }
        const float count = float(system->GetParticleCount());
        EXPECT_LT(std::hypot(sumX / count - 300.0f, sumY / count - 170.0f), 20.0f);
    }
}

TEST_F(FxContentTest, TheMainMenuHasAnEffectWindow)
{
    const std::string menu = ReadSourceFile("assets/scripts/mainmenu.lua");
    EXPECT_NE(menu.find("FXWindow{ name = \"menufx\""), std::string::npos);
}
} // namespace
