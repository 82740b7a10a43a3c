// A running shell whose main loop builds, in one modal dialog, the windows a test hands it as Lua code.
#pragma once

#include "shelltestsupport.h"

#include "core/window/modalwindow.h"

#include <string>

namespace shelltest
{
// The loop runs gBuild (a function) inside the "probe" dialog whenever a test sets it, then sets gBuilt.
const char* const kDialogLoop = R"(
return function()
	local id = PushModal( "probe" )
	while true do
		if gBuild then
			local build = gBuild
			gBuild = nil
			build()
			gBuilt = true
		end
		WaitForMessage( 10 )
	end
end
)";

class TDialogTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        WriteAsset("scripts/mainloop.lua", kDialogLoop);
    }
    // Runs the Lua statements inside the dialog, as its script would; false when they did not finish.
    bool Build(const std::string& lua)
    {
        if (!Lua("gBuilt = nil; gBuild = function()\n" + lua + "\nend"))
            return false;
        return FramesUntil("gBuilt", "true");
    }
    TS50::TModalWindow* Dialog() { return TS50::GetWindowManager()->GetTopModal(); }
    TS50::TWindow* Find(const char* name) { return Dialog() ? Dialog()->FindChild(name, -1) : nullptr; }
    template <class T> T* FindAs(const char* name) { return TS50::WindowCast<T>(Find(name)); }
    // A mouse event through the window manager, at a screen point.
    void Mouse(int type, int x, int y)
    {
        TS50::TPlatformEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        TS50::GetWindowManager()->HandleEvent(event);
    }
};
} // namespace shelltest
