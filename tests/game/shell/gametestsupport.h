// The game's dialog on the headless engine: a world of the level, the game window with its HUD children and
// the game's dialog scripts.
#pragma once

#include "../world/worldloadsupport.h"
#include "quests/rewardscene.h"
#include "shelltestsupport.h"
#include "support/testfolders.h"

#include "core/sound/soundmanager.h"
#include "core/window/modalwindow.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/sound/sounddevice.h"
#include "platform/soundmanagerdata.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "shell/game.h"
#include "shell/world.h"

#include <filesystem>
#include <string>
#include <vector>

namespace shelltest
{
// The game's dialog of the tests: the game window with the HUD children it looks for.
inline const char* const kTestGameScript = R"(
PushModal( 'thegame' )
GameWindow{ name = 'game_win', x = 0, y = 0, w = 800, h = 600,
	Text{ name = 'mainmoney', x = 10, y = 10, w = 80, h = 20, label = '#0' },
	PetHud{ name = 'pethud', x = 0, y = 500, w = 100, h = 80 },
	MiniMap{ name = 'minimap', x = 700, y = 500, w = 100, h = 100 },
	PetProfile{ name = 'petprofile_win', x = 0, y = 100, w = 100, h = 100 },
	Window{ name = 'skiptutorial', x = 300, y = 560, w = 100, h = 30 },
	Window{ name = 'uihud', x = 0, y = 0, w = 800, h = 40 },
	Text{ name = 'medals_popup_text', x = 200, y = 100, w = 400, h = 20, label = '#' },
	ProgressBar{ name = 'progressbar', x = 250, y = 50, w = 300, h = 40,
		MeterWindow{ name = 'progressmeter', x = 40, y = 0, percent = 0 },
		Text{ name = 'progresstext', x = 40, y = 20, w = 200, h = 20, label = '#' },
		Bitmap{ name = 'progressicon', x = 0, y = 0 },
	},
}()
)";

class TGameTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        WriteAsset("scripts/game.lua", kTestGameScript);
        // The inventory writes the money through its label.
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Shell test"},
                                              {"welcome", "Hello %1%"},
                                              {"lua_crash", "Script stopped"},
                                              {"moneydisplay", "%1%"}}));
        WriteAsset("scripts/pause.lua", "gPaused = ( gPaused or 0 ) + 1");
        WriteAsset("scripts/entercheat.lua", "gConsole = ( gConsole or 0 ) + 1");
        WriteAsset("config/global.xml",
                   "<global><musicpause>2.5</musicpause><windowpos><inventory><x>40</x>"
                   "<y>110</y></inventory><craft><x>500</x></craft></windowpos></global>");
        WriteAsset("scripts/mainloop.lua", "gInit = 0\nfunction OnInitGame() gInit = gInit + 1 end\n"
                                           "return function() while true do WaitForMessage() end end\n");
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TWorld::Destroy();
    }
    // The engine, the level's world loaded and entered, and the game's dialog.
    void OpenGame()
    {
        StartGame();
        worldtest::CreateLoadedWorld("grass");
        ASSERT_TRUE(Lua("ReadFile( 'scripts/game.lua' )")) << Log();
        m_game = TS50::WindowCast<TGame>(TS50::GetWindowManager()->GetTopModal()->FindChild("game_win"));
        ASSERT_NE(m_game, nullptr) << Log();
    }
    TS50::TModalWindow* GameModal() const { return m_game->GetModalParent(); }
    // A one-colour PNG under assets.
    void WritePicture(const std::string& name, int w, int h, uint32_t colour = 0xFF6A8F4Eu)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
        const std::filesystem::path path = std::filesystem::path(m_root) / "assets" / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(
            TS50::GfxWritePng(path.string(), pixels.data(), uint32_t(w), uint32_t(h), uint32_t(w), true));
    }
    // Sets the game's modal clock and runs one tick.
    void TickAt(int ms)
    {
        GameModal()->GetClock()->SetTime(ms);
        m_game->OnTimer();
    }
    TWorld* World() const { return TWorld::Get(); }
    // The game time the world was advanced by: a walk held over the ground counts every update's step.
    void HoldWalk() { World()->OnGroundPress(TS50::TPoint(400, 300)); }
    unsigned WorldTime() const { return static_cast<unsigned>(World()->GetHeldWalkTime()); }
    // Input is blocked while the reward scene shows; the bars then dim the screen from the next update.
    void BlockInput(bool blocked)
    {
        TRewardScene* scene = World()->GetRewardScene();
        if (blocked && !scene->IsShowing())
        {
            TRewardEntry coin;
            coin.kind = TRewardEntry::kMoney;
            scene->AddRewards("molly", true, -1, {coin}, {});
        }
        while (!blocked && scene->IsShowing())
            scene->Close();
    }

    TGame* m_game = nullptr;
};

// The game on the stepped mixer: sounds advance only when a test steps them.
class TSteppedSoundGameTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        TS50::TSoundDeviceOptions options;
        options.kind = TS50::TSoundDeviceKind::Stepped;
        options.outputRate = 44100;
        TS50::SetDefaultSoundDeviceOptions(options);
        m_soundThread = false;
    }
    void TearDown() override
    {
        TGameTest::TearDown();
        TS50::SetDefaultSoundDeviceOptions(TS50::TSoundDeviceOptions());
    }
    // One of the engine's test tones copied to the asset path.
    void CopyTone(const char* tone, const std::string& assetPath)
    {
        const std::filesystem::path to = std::filesystem::path(m_root) / "assets" / assetPath;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(
            std::string(TS50::testsupport::SourceDir()) + "/tests/vtlib/core/sound/data/" + tone, to);
    }
    // One 20 ms frame: the mixer takes its frames, the sound thread's pass runs, the frame delivers the
    // notices and the game window ticks.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (std::shared_ptr<TS50::ISoundDevice> device = TS50::GetDirectSound())
                if (TS50::ISteppedSoundDevice* stepped = device->GetStepped())
                    stepped->Advance(882);
            TS50::GetSoundManager()->ThreadUpdate();
            Frames(1);
        }
    }
};
} // namespace shelltest
