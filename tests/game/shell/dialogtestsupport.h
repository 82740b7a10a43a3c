// A running shell whose main loop builds, in one modal dialog, the windows a test hands it as Lua code.
#pragma once

#include "shelltestsupport.h"

#include "vtlib/core/image/imagefixtures.h"

#include "core/window/modalwindow.h"

#include <cstdint>
#include <functional>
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
    // An RGBA picture among the assets, each pixel 0xAARRGGBB from the function.
    void WritePngAsset(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        TS50::TPngFixture f;
        f.width = uint32_t(w);
        f.height = uint32_t(h);
        f.colorType = PNG_COLOR_TYPE_RGBA;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint32_t c = pixel(x, y);
                f.rows.insert(f.rows.end(),
                              {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
        WriteAsset(name, TS50::MakePng(f));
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
