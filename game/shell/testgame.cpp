#include "shell/testgame.h"

#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/sound/speexdatasource.h"
#include "core/window/windowmanager.h"
#include "shell/animation40window.h"
#include "shell/particleeffectwindow.h"

using namespace TS50;

namespace
{
TTestGameStats g_stats;
constexpr int kHeadlessFrames = 600;
const char* const kGameId = "ThistledownGlen";
} // namespace

const TTestGameStats& GetTestGameStats()
{
    return g_stats;
}

void ConfigureGameSettings()
{
    SetConfig("gamename", kGameId);
    SetConfig("vtgamehandle", kGameId);
    SetConfig("encryptionkey", "tdg-testgame");
    for (int i = 1; i <= 2; ++i)
        SetConfig(FormatString("%s%d", "vtgamemodename", i), FormatString("tdg_mode_%d", i));
    for (int i = 1; i <= 12; ++i)
        SetConfig(FormatString("%s%d", "vtgamemedalname", i), FormatString("tdg_medal_%d", i));
    SetConfig("nojit", "1");
    SetConfig("deferfirststream", "1");
    SetConfig("noflipcenter", "1");
    // Every particle effect shares one Lua state.
    SetConfig("lpsonescript", "1");
}

bool vtInit(const char*)
{
    RegisterSpeexDataSource();
    g_stats = TTestGameStats();
    TEngineApp* app = TEngineApp::Get();
    if (!app)
        return false;
    app->CreateScreen(800, 600, false, false, 0);
    const TSharedString limit = GetConfig("quitafterframes", "");
    if (limit.NotEmpty())
        g_stats.frameLimit = limit.ToInt();
    else if (app->IsHeadless())
        g_stats.frameLimit = kHeadlessFrames;
    LogMessage("Test game started, frame limit %d.", g_stats.frameLimit);
    // A developer switch to exercise the start-up path that does not run the loop.
    if (IsEnabled("testgamefailinit"))
        return false;
    InitFacade();
    // The content's main loop opens its dialogs from here; a missing or broken script is logged by the
    // script layer and the game runs on with the empty screen.
    if (TWindowManager* manager = GetWindowManager())
    {
        manager->RegisterWindowType("ParticleEffect", &TParticleEffectWindow::Create);
        manager->RegisterWindowType("Animation40", &TAnimation40Window::Create);
        if (TWindowScriptLink* script = manager->GetWindowScript())
            script->RunScript("scripts/mainloop.lua");
    }
    return true;
}

bool GameOnEvent(TPlatformEvent* event)
{
    ++g_stats.events;
    if (event->type == kEventClose)
    {
        ++g_stats.closeRequests;
        // No confirmation dialog yet: a close request quits.
        TEngineApp::Get()->Quit(0);
    }
    else if (event->type == kEventMouseMove)
    {
        g_stats.lastMouseX = event->x;
        g_stats.lastMouseY = event->y;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->HandleEvent(*event);
    return true;
}

void GameUpdate(float elapsedSeconds)
{
    ++g_stats.frames;
    if (TWindowManager* manager = GetWindowManager())
        manager->Update(elapsedSeconds);
    if (g_stats.frameLimit > 0 && g_stats.frames >= g_stats.frameLimit)
        TEngineApp::Get()->Quit(0);
}

void GameDraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Draw();
}

void GameShutdown()
{
    ShutdownFacade();
    LogMessage("Test game shut down after %d frames.", g_stats.frames);
}
