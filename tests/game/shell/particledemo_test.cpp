// The sample particle page: the game's three small effects, each in its effect window, run headless.
#include "core/base/config.h"
#include "core/window/modalwindow.h"
#include "shell/fxwindow.h"
#include "support/testfolders.h"
#include "vtlib/core/window/windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
// A file that cannot be opened gives an empty string, which SetUp turns into a failure naming the
// file.
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the real page script and effects from the source tree, added under the same relative names
// the scripts use, so a broken asset fails here too.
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
        // The type must be registered before a test runs the page script, which creates its effect
        // windows through it.
        manager->RegisterWindowType("FXWindow", &TFXWindow::Create);
    }
    // The windows are numbered from 1 to 3, and callers check the result for null.
    TFXWindow* Effect(TWindow* page, int i)
    {
        return WindowCast<TFXWindow>(page->FindChild(("particledemo" + std::to_string(i)).c_str(), -1));
    }
};

TEST_F(ParticleDemoTest, EveryEffectRunsAtItsPlaceUnderItsCaption)
{
    Run("gId = PushModal('particledemo') ReadFile('scripts/particledemo.lua')");
    TModalWindow* page = manager->GetTopModal();
    ASSERT_NE(page, nullptr);
    // Headless nothing draws by itself; a drawn effect window starts its clock.
    for (int i = 1; i <= 3; ++i)
        if (TFXWindow* effect = Effect(page, i))
            effect->Draw();
    // 60 frames of 16 ms give the effects 960 ms, time enough to have live particles.
    for (int frame = 0; frame < 60; ++frame)
        Frame(16);
    for (int i = 1; i <= 3; ++i)
    {
        TFXWindow* effect = Effect(page, i);
        ASSERT_NE(effect, nullptr) << i;
        ASSERT_NE(effect->GetEffect(), nullptr) << i;
        ASSERT_NE(effect->GetEffect()->GetParticleSystem(), nullptr) << i;
        EXPECT_GT(effect->GetEffect()->GetParticleSystem()->GetParticleCount(), 0u) << i;
        // Side by side, 200 apart, over the middle of the centred panel.
        EXPECT_EQ(effect->GetEffect()->GetOffset().x, 200.0f * i) << i;
        // The x offsets are 200, 400 and 600, with one shared height.
        EXPECT_EQ(effect->GetEffect()->GetOffset().y, 360.0f) << i;
    }
    // The stars swell through their sheet's frames.
    int maxFrame = -1;
    for (const float* p : Effect(page, 3)->GetEffect()->GetParticleSystem()->GetCollection().GetLive())
    {
        // Element 9 of a particle holds its sheet frame as a float. The cast below drops the
        // fraction, so 2.7 counts as frame 2.
        EXPECT_GE(p[9], 0.0f);
        maxFrame = std::max(maxFrame, static_cast<int>(p[9]));
    }
    EXPECT_LE(maxFrame, 3);
    // Since the search starts at -1, this also fails when no particle is live.
    EXPECT_GT(maxFrame, 0);
    // A failed script or effect leaves its message in the log, so the log is searched even when
    // the windows exist.
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_EQ(log.find("DoLuaString"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
}
} // namespace
