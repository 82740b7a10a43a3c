// An in-process engine on the headless platform with the game's shell started on it, for the shell's tests.
#pragma once

#include "../../vtlib/core/files/filetestfolder.h"

#include "characters/avatarlibrary.h"
#include "common/gamesettings.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/thread.h"
#include "core/files/fileindex.h"
#include "core/files/prefsdb.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscript.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace shelltest
{
// The engine as the platform main builds it, on a headless window layer and the software device, in a
// temporary program folder with its own HOME; the log goes to the user folder.
class TShellTest : public TS50::TFileTestFolder
{
protected:
    void SetUp() override
    {
        // The main thread holds its own engine number before the loader thread takes one, as the entry
        // function's settings step gives it; otherwise both read 0 and lock owners are confused.
        static std::once_flag numbered;
        std::call_once(numbered, [] { TS50::RegisterThread(); });
        TFileTestFolder::SetUp();
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Shell test"},
                                              {"welcome", "Hello %1%"},
                                              {"lua_crash", "Script stopped"}}));
        WriteAsset("scripts/mainloop.lua", "");
        WriteAsset("scripts/quitverify.lua", "gQuitVerified = ( gQuitVerified or 0 ) + 1");
    }
    void TearDown() override
    {
        if (m_app)
            StopGame();
        TFileTestFolder::TearDown();
    }

    // Builds the engine with the game's fixed settings (as the entry function does), without starting the
    // game.
    void StartEngine()
    {
        using namespace TS50;
        for (const auto& [key, value] : m_settings)
            SetConfig(key.c_str(), value.c_str());
        ConfigureGameSettings();
        auto windows = std::make_unique<THeadlessWindowSystem>();
        m_windows = windows.get();
        auto driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem());
        m_driver = driver.get();
        m_platform = new TPlatformData(m_line.c_str(), 1, true, std::move(windows), std::move(driver));
        m_platform->SetupFolders(m_platform->GetGameName());
        m_userFolder = m_platform->GetUserFolder().CStr();
        SetLogFolder(m_platform->GetUserFolder());
        TPlatformData::TCallbacks callbacks;
        callbacks.event = &GameOnEvent;
        callbacks.update = &GameUpdate;
        callbacks.draw = &GameDraw;
        m_platform->SetCallbacks(callbacks);
        m_app = new TEngineApp(std::unique_ptr<TPlatformData>(m_platform));
        m_renderer = CreateRenderer(m_platform);
        new TSoundManager(m_soundThread);
        TGameState::Get();
        for (const auto& [key, value] : m_lateSettings)
            SetConfig(key.c_str(), value.c_str());
    }
    // The engine and then the game's initialise callback.
    void StartGame()
    {
        StartEngine();
        m_platform->RegisterFrameworkCallbacks();
        // The framework's own keys as the platform main sets them: only Pause acts, Escape never closes.
        m_platform->GetFramework()->SetHotkeyHandling(false, false, true);
        ASSERT_TRUE(vtInit(""));
        m_renderer->PushViewport(m_renderer->GetViewport());
    }
    // The game's shut-down, then the engine torn down in the platform main's order.
    void StopGame()
    {
        GameShutdown();
        if (TS50::TWindowManager* windows = m_platform->GetWindowManager())
            windows->Teardown();
        TS50::TGameState::Destroy();
        m_platform->GetFramework()->Shutdown();
        delete m_app;
        m_app = nullptr;
        TS50::SetLogFolder(static_cast<const char*>(nullptr));
    }
    void RestartGame()
    {
        StopGame();
        StartGame();
    }
    // Runs frames as the loop does (the queued events, the update, the draw), 20 ms of the manual clock
    // apart.
    void Frames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            m_windows->AdvanceTime(20000);
            m_platform->GetFramework()->StepFrame();
        }
    }

    // Runs frames until the script global has the value, for at most 100 frames.
    bool FramesUntil(const char* global, const std::string& value)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (Global(global) == value)
                return true;
            Frames(1);
        }
        return Global(global) == value;
    }

    void WriteAsset(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(m_root) / "assets" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Empty art for clothing items named slot_model_set, one geometry for both bodies and an untinted layer
    // 0.
    void WriteClothingArt(const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
        {
            WriteAsset("3d/avatar/all_" + item.substr(0, item.rfind('_')) + ".dae", "");
            WriteAsset("3d/avatar/textures/all_" + item + "_0.png", "");
        }
        TS50::BuildFileIndex();
    }
    // A fresh avatar library that has scanned the art written so far.
    static void ScanAvatarArt()
    {
        TAvatarLibrary::DeleteInstance();
        int units = 0;
        TAvatarLibrary::GetInstance()->Load(units);
    }
    static std::string StringFile(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
        for (const auto& [label, value] : rows)
            text +=
                "<Row><Cell><Data>" + label + "</Data></Cell><Cell><Data>" + value + "</Data></Cell></Row>\n";
        return text + "</Table></Worksheet></Workbook>\n";
    }
    const std::string& UserFolder() const { return m_userFolder; }
    std::string ReadUserFile(const std::string& name) const
    {
        std::ifstream in(std::filesystem::path(UserFolder()) / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Log() const
    {
        std::ifstream in(std::filesystem::path(UserFolder()) / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    lua_State* L() const { return TS50::GetWindowManager()->GetWindowScript()->GetLuaState(); }
    bool Lua(const std::string& text)
    {
        return TS50::GetWindowManager()->GetWindowScript()->DoLuaString(TS50::TSharedString(text.c_str()));
    }
    // A global of the window script as text ("nil" when it is nil).
    std::string Global(const char* name)
    {
        lua_State* state = L();
        lua_getglobal(state, name);
        std::string text = lua_isnil(state, -1) ? "nil"
                           : lua_isboolean(state, -1)
                               ? (lua_toboolean(state, -1) ? "true" : "false")
                               : (lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
        lua_pop(state, 1);
        return text;
    }
    TUserSettings* Settings() const { return TUserSettings::Get(); }
    TS50::TPrefsDB* Prefs() const { return TUserSettings::Get()->GetPrefsDB(); }

    // Settings stored before the engine is built (as a settings file would) and after it (as the engine's
    // own start-up would, such as the developer mode).
    std::vector<std::pair<std::string, std::string>> m_settings, m_lateSettings;
    // False leaves the sound thread's passes to the test (TSoundManager::ThreadUpdate).
    bool m_soundThread = true;
    std::string m_line;
    std::string m_userFolder;
    // The last presented frame, or null before the first.
    const TS50::HeadlessPresenter* Screen() const
    {
        return dynamic_cast<const TS50::HeadlessPresenter*>(m_driver->GetPresenter().get());
    }

    TS50::TGfxFrameworkDriver* m_driver = nullptr;
    TS50::THeadlessWindowSystem* m_windows = nullptr;
    TS50::TPlatformData* m_platform = nullptr;
    TS50::TEngineApp* m_app = nullptr;
    TS50::TRenderer* m_renderer = nullptr;
};
} // namespace shelltest
