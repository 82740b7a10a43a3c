// The main menu's native side and the developer's warning box for a stopped window script.
#pragma once

#include "core/text/textlayout.h"
#include "core/window/window.h"

#include <memory>

// Window type "MainMenu". Its layout and buttons come from the dialog script; the class greets the current
// player, hides the player-change button while there are no players and the more-games button while the
// cross-sell list is missing. Registers the Lua global "SetWelcomeName"; the menu built last owns it, and
// it does nothing once that menu is gone.
class TMainMenu : public TS50::TWindow
{
public:
    TMainMenu();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void SetWelcomeName();

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
};

// A black box with red text at the top right of the screen, shown once per run in developer mode when the
// window script has stopped. Added as an overlay; it has no window type of its own.
class TLuaCrash : public TS50::TWindow
{
public:
    TLuaCrash();
    void Draw() override;
    const TS50::TTextLayout* GetLayout() const { return m_layout.get(); }

private:
    std::unique_ptr<TS50::TTextLayout> m_layout;
};
