// The player-choice dialog: the profile names handed to the script and the selected player.
#include "shell/chooseplayer.h"

#include "core/base/formatstring.h"
#include "core/script/luabind.h"
#include "core/window/button.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"

#include "lua.h"

#include <algorithm>
#include <vector>

using namespace TS50;

TChoosePlayer::TChoosePlayer()
{
    if (lua_State* L = GetWindowScriptState())
    {
        BindLuaGlobal(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
        BindLuaGlobal(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
        BindLuaGlobal(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
    }
}

TWindow* TChoosePlayer::Create()
{
    return new TChoosePlayer();
}

TClassId TChoosePlayer::ClassId()
{
    return MakeClassId(&TChoosePlayer::Create);
}

const char* TChoosePlayer::GetClassName() const
{
    return "TChoosePlayer";
}

bool TChoosePlayer::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TChoosePlayer::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    const int count = settings->GetNumUsers();
    const int current = settings->GetCurrentUser();
    std::vector<TSharedString> names;
    for (int i = 0; i < std::min(count, kMaxChoices); ++i)
        names.push_back(settings->GetUserName(i));
    // The names travel as Lua strings, so no name can change what the call does.
    CallWindowScriptFunction("UpdatePlayerChoices",
                             [&](lua_State* L)
                             {
                                 lua_pushinteger(L, current);
                                 lua_pushinteger(L, count);
                                 lua_createtable(L, static_cast<int>(names.size()), 0);
                                 for (size_t i = 0; i < names.size(); ++i)
                                 {
                                     lua_pushlstring(L, names[i].CStr(), static_cast<size_t>(names[i].ByteLength()));
                                     lua_rawseti(L, -2, static_cast<int>(i) + 1);
                                 }
                                 return 3;
                             });
}

int TChoosePlayer::GetCurrentSelectedUser()
{
    for (int i = 0; i < kMaxChoices; ++i)
    {
        TButton* button = WindowCast<TButton>(FindChild(FormatString("button%d", i)));
        if (button && button->IsOn())
            return i;
    }
    return 0;
}

TSharedString TChoosePlayer::GetSelectedPlayerName()
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetUserName(GetCurrentSelectedUser()) : TSharedString("");
}
