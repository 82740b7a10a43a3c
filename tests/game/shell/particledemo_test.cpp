// The sample particle page and its three effects, run headless through the window script.
#include "core/base/config.h"
#include "core/window/modalwindow.h"
#include "shell/particleeffectwindow.h"
#include "vtlib/core/window/windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParticleDemoTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        for (const char* name :
             {"scripts/particledemo.lua", "fx/sparkle.lua", "fx/dust.lua", "fx/twinkle.lua"})
        {
            const std::string text = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(text.empty()) << name;
            AddFile(name, text);
        }
        SetConfig("lpsonescript", "1");
        manager->RegisterWindowType("ParticleEffect", &TParticleEffectWindow::Create);
    }
    void TearDown() override
    {
        TWindowScriptTestBase::TearDown();
        SetConfig("lpsonescript", "0");
    }
    TParticleEffectWindow* Effect(TWindow* page, int i)
    {
        return WindowCast<TParticleEffectWindow>(
            page->FindChild(("particledemo" + std::to_string(i)).c_str(), -1));
    }
};

TEST_F(ParticleDemoTest, EveryEffectCompilesAndEmits)
{
    Run("gId = PushModal('particledemo') ReadFile('scripts/particledemo.lua')");
    TModalWindow* page = manager->GetTopModal();
    ASSERT_NE(page, nullptr);
    for (int frame = 0; frame < 60; ++frame)
        Frame(16);
    int maxFrame = -1;
    for (int i = 1; i <= 3; ++i)
    {
        TParticleEffectWindow* effect = Effect(page, i);
        ASSERT_NE(effect, nullptr) << i;
        ASSERT_NE(effect->GetSystem(), nullptr);
        EXPECT_GT(effect->GetSystem()->GetParticleCount(), 0u) << i;
        EXPECT_FALSE(effect->GetSystem()->GetAnimProgram().empty()) << i;
    }
    for (const float* p : Effect(page, 3)->GetSystem()->GetCollection().GetLive())
    {
        EXPECT_GE(p[9], 0.0f);
        maxFrame = std::max(maxFrame, static_cast<int>(p[9]));
    }
    EXPECT_LE(maxFrame, 3);
    EXPECT_GT(maxFrame, 0) << "stars swell through the sheet's frames";
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_EQ(log.find("DoLuaString"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
}
} // namespace
