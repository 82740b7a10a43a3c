// The game started once for a fuzz target, on the headless platform and the bundled content, and a level
// entered and left again for each input.
#pragma once

#include "common/gamesettings.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/asset/assetmanager.h"
#include "core/base/thread.h"
#include "core/files/fileindex.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "shell/world.h"
#include "support/programfolder.h"
#include "support/testfolders.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fuzz
{
// The level the targets enter: the bundled one a new player starts in.
constexpr const char* kLevel = "grass";

// The game as the platform main builds it, in a program folder of its own whose assets are the bundled
// content, with one player. Made at the first input and kept for the process: starting it takes far longer
// than entering a level. The program folder becomes the working folder, so the fuzzer is given its folders
// as absolute paths.
class TFuzzGame
{
public:
    static TFuzzGame& Get()
    {
        static TFuzzGame game;
        return game;
    }

    // Creates the level, runs every loading step and takes it apart again, as a visit does.
    void VisitLevel()
    {
        TWorld::Create(kLevel, "");
        TWorld* world = TWorld::Get();
        world->GetWeight();
        int units = 0;
        for (int calls = 0; calls < 100000 && !world->Load(units); ++calls)
        {
        }
        TWorld::Destroy();
    }

private:
    TFuzzGame()
    {
        using namespace TS50;
        RegisterThread();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_folder.Enter();
        const std::filesystem::path root = m_folder.Root();
        std::filesystem::create_directory_symlink(
            std::filesystem::path(TS50::testsupport::SourceDir()) / "assets", root / "assets");
        std::filesystem::current_path(root);
        ConfigureGameSettings();
        auto windows = std::make_unique<THeadlessWindowSystem>();
        auto driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem());
        TPlatformData* platform = new TPlatformData("", 1, true, std::move(windows), std::move(driver));
        platform->SetupFolders(platform->GetGameName());
        TPlatformData::TCallbacks callbacks;
        callbacks.event = &GameOnEvent;
        callbacks.update = &GameUpdate;
        callbacks.draw = &GameDraw;
        platform->SetCallbacks(callbacks);
        m_app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
        TRenderer* renderer = CreateRenderer(platform);
        new TSoundManager(false);
        TGameState::Get();
        platform->RegisterFrameworkCallbacks();
        if (!vtInit(""))
            std::abort();
        // The bundled pictures, models and sounds stay loaded between inputs: a visit lets go of all it
        // used, and reading and decoding them again would take far longer than the files an input changes.
        GetAssetManager()->SetKeepAll(true);
        renderer->PushViewport(renderer->GetViewport());
        TUserSettings::Get()->CreateNewUser("Fuzz");
        TUserSettings::Get()->SetIntPreference("need_setup", 0, false);
    }

    TS50::testsupport::TProgramFolder m_folder{"vt_fuzz"};
    TS50::TEngineApp* m_app = nullptr;
};
} // namespace fuzz
