#pragma once

#include "core/base/clock.h"
#include "core/window/screen.h"
#include "core/window/windowhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowrenderer.h"
#include "core/window/windowscript.h"

#include "../script/scripttestsupport.h"
#include "windowtestsupport.h"

#include <memory>
#include <string>

namespace TS50
{
// A window manager with an 800 x 600 screen and the real window script, run by hand: the engine timer is
// stepped with Frame, which runs one frame of the manager.
class TWindowScriptTestBase : public TScriptTestBase
{
protected:
    void SetUp() override
    {
        TScriptTestBase::SetUp();
        SetTimerSource([this] { return now; });
        SetWindowHost(&host);
        SetWindowRenderer(&renderer);
        manager = std::make_unique<TWindowManager>();
        script = CreateWindowScript(manager.get());
        screen = new TScreen();
        manager->PushRootWindow(screen);
        L = script->GetLuaState();
    }
    void TearDown() override
    {
        manager.reset();
        host.tasks.Clear(); // owns the script
        SetWindowRenderer(nullptr);
        SetWindowHost(nullptr);
        SetTimerSource(nullptr);
        TScriptTestBase::TearDown();
    }

    void Run(const std::string& text) { ASSERT_TRUE(script->DoLuaString(TSharedString(text.c_str()))); }
    // Starts a dialog coroutine: the text is the body of the function the chunk hands back.
    void StartDialog(const std::string& body) { Run("return function() " + body + " end"); }
    void Frame(int elapsed = 20)
    {
        now += elapsed;
        manager->Update(0);
    }
    std::string G(const char* name) { return Global(L, name); }

    int now = 1000;
    wintest::TTestHost host;
    TNullWindowRenderer renderer;
    std::unique_ptr<TWindowManager> manager;
    TWindowScript* script = nullptr;
    TScreen* screen = nullptr;
    lua_State* L = nullptr;
};
} // namespace TS50
