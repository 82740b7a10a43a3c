// The game's shell started on the headless window layer in a program folder of its own, for benchmarks.
#pragma once

#include "common/gamesettings.h"
#include "core/app/engineapp.h"
#include "core/gamestate/gamestate.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "support/programfolder.h"

#include <filesystem>
#include <memory>

// Write the assets under Root(), then Start(); the destructor shuts the game down and leaves the folder.
class THeadlessGame
{
public:
    explicit THeadlessGame(const char* folderName) : m_folder(folderName) { m_folder.Enter(); }
    THeadlessGame(const THeadlessGame&) = delete;
    THeadlessGame& operator=(const THeadlessGame&) = delete;
    ~THeadlessGame()
    {
        if (!m_app)
            return;
        GameShutdown();
        if (TS50::TWindowManager* windows = m_platform->GetWindowManager())
            windows->Teardown();
        TS50::TGameState::Destroy();
        m_platform->GetFramework()->Shutdown();
        delete m_app;
        std::filesystem::current_path(m_oldCwd);
    }
    const std::filesystem::path& Root() const { return m_folder.Root(); }
    TS50::TPlatformData* GetPlatform() const { return m_platform; }

    // Runs from the root with the game's settings, renderer, sound manager and engine set up; with
    // gameCallbacks the platform also hands its events, updates and draws to the game. rasterThreads 0 lets
    // the software device use every processor the process may use.
    void Start(bool gameCallbacks, unsigned rasterThreads = 0)
    {
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Root());
        ConfigureGameSettings();
        auto windows = std::make_unique<TS50::THeadlessWindowSystem>();
        TS50::GfxSystemOptions options;
        options.rasterThreads = rasterThreads;
        auto driver = std::make_unique<TS50::TGfxFrameworkDriver>(TS50::CreateSoftwareGfxSystem(options));
        m_platform = new TS50::TPlatformData("", 1, true, std::move(windows), std::move(driver));
        m_platform->SetupFolders(m_platform->GetGameName());
        if (gameCallbacks)
        {
            TS50::TPlatformData::TCallbacks callbacks;
            callbacks.event = &GameOnEvent;
            callbacks.update = &GameUpdate;
            callbacks.draw = &GameDraw;
            m_platform->SetCallbacks(callbacks);
        }
        m_app = new TS50::TEngineApp(std::unique_ptr<TS50::TPlatformData>(m_platform));
        TS50::CreateRenderer(m_platform);
        new TS50::TSoundManager();
        TS50::TGameState::Get();
        m_platform->RegisterFrameworkCallbacks();
        vtInit("");
    }

private:
    TS50::testsupport::TProgramFolder m_folder;
    std::filesystem::path m_oldCwd;
    TS50::TPlatformData* m_platform = nullptr;
    TS50::TEngineApp* m_app = nullptr;
};
