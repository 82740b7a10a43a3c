// The social session's Lua globals: the login steps, the saved user and dropping a request.
#include "core/online/facebooksession.h"

#include "core/script/luabind.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Finds the window script's Lua state and binds the session's login, saving, logout and
// request-removal methods to it as globals. The session's constructor triggers the binding, and
// its destructor releases it.
lua_State* WindowScriptState()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    return script ? script->GetLuaState() : nullptr;
}

} // namespace

void TFacebookSession::RegisterLoginGlobals()
{
    lua_State* L = WindowScriptState();
    // Without a window manager, script link or Lua state nothing is bound, and the session still
    // works from C++. Registration is not repeated later, so the script state must exist before
    // the first Get.
    if (!L)
        return;
    BindLuaGlobal(L, "Facebook_StartLogin", this, &TFacebookSession::StartLogin);
    BindLuaGlobal(L, "Facebook_UpdateLogin", this, &TFacebookSession::UpdateLogin);
    BindLuaGlobal(L, "Facebook_StopLogin", this, &TFacebookSession::StopLogin);
    BindLuaGlobal(L, "Facebook_IsLoggedIn", this, &TFacebookSession::IsLoggedIn);
    BindLuaGlobal(L, "Facebook_SaveCurrentUser", this, &TFacebookSession::SaveCurrentUser);
    BindLuaGlobal(L, "Facebook_LogoutCurrentUser", this, &TFacebookSession::LogoutCurrentUser);
    BindLuaGlobal(L, "Facebook_RemoveRequest", this, &TFacebookSession::RemoveRequest);
}
} // namespace TSFacebook
