// The options dialog's native side: full screen, mute and the live sound-effect and music sliders.
#pragma once

#include "core/window/window.h"

// Window type "OptionsWindow". Its layout comes from the dialog script; after the children are built it
// shows the screen mode, the mute flag and the current user's two volumes, and every move of the
// "sfxlevelslider" or "musiclevelslider" sets sound group 0 or 1 at once. The toggle buttons' messages go
// on to the script. Registers "SaveVolumes"; the dialog built last owns it, and it does nothing once that
// dialog is gone.
class TOptions : public TS50::TWindow
{
public:
    TOptions();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    // Stores the sliders' levels for the current user (truncated to 0..1000) and commits them.
    void SaveVolumes();

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
};
