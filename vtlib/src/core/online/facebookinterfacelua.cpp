// The social layer's Lua face: its utility globals, the news-stream and photo posts, the friend list
// request, and its window types.
#include "core/online/facebookinterface.h"

#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/files/prefsdb.h"
#include "core/online/facebookfriendlist.h"
#include "core/online/facebookphotopost.h"
#include "core/online/facebooksession.h"
#include "core/online/fbuifriendfeed.h"
#include "core/online/fbuifriendpicker.h"
#include "core/online/fbuiimage.h"
#include "core/online/fbuiresponse.h"
#include "core/online/imagefb.h"
#include "core/online/socialfxwindow.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/sound/soundmanager.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"

#include "lua.h"

#include <set>

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Gives the window script its access to the social layer. RegisterSocialInterface binds the
// functions here as Lua globals and registers the window types. The posting and friend list
// functions follow one path: read the Lua arguments, build a request, hand it to the session and
// return the request's id to the script. The preference functions work on the store that the
// session supplies and tolerate its absence.
TFacebookSession* Session()
{
    return TFacebookSession::Get();
}

// The search starts at the root window. Without a manager or a root the result is null, the same
// as for a name that is not found.
TWindow* FindInTree(const TSharedString& name)
{
    TWindowManager* manager = GetWindowManager();
    TModalWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? root->FindChild(name, -1) : nullptr;
}

bool IsFacebookEnabledGlobal()
{
    return IsEnabled("facebook");
}

bool IsModalWindowOpen(TSharedString name)
{
    return FindInTree(name) != nullptr;
}

int GetModalWindowTime(TSharedString name)
{
    TModalWindow* modal = WindowCast<TModalWindow>(FindInTree(name));
    // The result is 0 when no modal window with a clock was found, so a script cannot tell that
    // case from a clock that stands at 0.
    return modal && modal->GetClock() ? modal->GetClock()->GetTime() : 0;
}

// The game window binds the working global of this name when it is built, after this one.
bool CreateFacebookImageBeforeTheGame()
{
    return false;
}

// The table's pairs as texts; pairs whose key or value is neither a string nor a number are skipped.
std::vector<std::pair<TSharedString, TSharedString>> TablePairs(lua_State* L, int index)
{
    std::vector<std::pair<TSharedString, TSharedString>> pairs;
    if (!lua_istable(L, index))
        return pairs;
    // The nil key starts the traversal. The index has to be an absolute stack position, since the
    // values pushed from here on would shift what a negative one refers to.
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        const int keyType = lua_type(L, -2), valueType = lua_type(L, -1);
        if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) &&
            (valueType == LUA_TSTRING || valueType == LUA_TNUMBER))
        {
            // A copy of the key is converted, so that lua_next still sees the key itself.
            lua_pushvalue(L, -2);
            size_t keyLength = 0, valueLength = 0;
            const char* key = lua_tolstring(L, -1, &keyLength);
            // The copied key is on top now, so the value has moved down to -2. A number is
            // converted in its stack slot only, which leaves the table's own entry as it was.
            const char* value = lua_tolstring(L, -2, &valueLength);
            pairs.emplace_back(TSharedString(key, int(keyLength)), TSharedString(value, int(valueLength)));
            lua_pop(L, 1);
        }
        // Drops the value and leaves the key on top, which is where lua_next expects it for the
        // next step.
        lua_pop(L, 1);
    }
    return pairs;
}

int PostNewsStream(lua_State* L)
{
    const TSharedString message = LuaArgString(L, 1);
    // If the second argument is not a table there are no pairs, and the post carries no extra
    // parameters.
    auto request = std::make_shared<TFBR_StreamPost>(message, MakeStreamPostParams(TablePairs(L, 2)));
    Session()->AddRequest(request, true);
    // The id was assigned when the request was constructed, so it does not depend on what
    // AddRequest did.
    lua_pushnumber(L, request->GetRequestId());
    // Tells Lua that one result, the id, is on the stack.
    return 1;
}

int PostPhoto(TSharedString caption, TSharedString file)
{
    auto request = std::make_shared<TFBR_PhotoPost>(caption, file);
    Session()->AddRequest(request, true);
    return request->GetRequestId();
}

int FriendList(lua_State* L)
{
    std::set<TSharedString> fields;
    if (lua_istable(L, 1))
    {
        const int count = int(lua_objlen(L, 1));
        // Lua arrays count from 1, so the last index is included. The set merges repeated names:
        // uid, name, uid leaves two fields.
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, 1, i);
            size_t length = 0;
            // The type is tested first because lua_tolstring would also accept a number and turn
            // it into text; an entry that is not a string is read as an empty text.
            const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : "";
            fields.insert(TSharedString(text, int(length)));
            // The entry is popped only after its text has been used, since Lua guarantees the
            // pointer only while the value is on the stack.
            lua_pop(L, 1);
        }
    }
    auto request = std::make_shared<TFBR_FriendList>(fields);
    Session()->AddRequest(request, true);
    lua_pushnumber(L, request->GetRequestId());
    return 1;
}

void PauseAudio(bool pause)
{
    if (TSoundManager* sound = GetSoundManager())
        sound->PauseGroup(pause, -1);
}

void CommitQueuedSaves()
{
    // The time spent writing does not count as play time of the window on top.
    TClockPtr clock;
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* top = manager->GetTopModal())
            clock = top->GetClock();
    // Without a clock this counts as already paused, so that nothing is started afterwards.
    const bool wasPaused = clock ? clock->Pause() : true;
    if (TPrefsDB* prefs = Session()->GetPrefsDB())
        prefs->Commit();
    // Only a clock that was running before is started again; one that was already paused stays
    // paused.
    if (clock && !wasPaused)
        clock->Start();
}

void SetGlobalIntPreference(TSharedString key, int value, bool commit)
{
    if (TPrefsDB* prefs = Session()->GetPrefsDB())
        prefs->SetInt(key, value, -1, commit);
}

int GetGlobalIntPreference(TSharedString key, int defaultValue)
{
    TPrefsDB* prefs = Session()->GetPrefsDB();
    // Without a preference store the script gets its own default back, while the setter above does
    // nothing.
    return prefs ? prefs->GetInt(key, defaultValue, -1) : defaultValue;
}

TSharedString SafeMedalNameGlobal(TSharedString name)
{
    return SafeMedalName(name);
}

void TriggerMedalPopup(TSharedString name)
{
    // The setting is read again on each call, in addition to the test made when the global was
    // bound.
    if (!IsEnabled("facebook"))
        return;
    // For a medal named ten-row the popup's first argument is medal_ten_row, and the statement
    // runs through the manager for the top modal window.
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    // The name is spliced as a Lua string, so no medal name can change the statement.
    const TSharedString statement = TSharedString("InjectFacebookPost(") +
                                    LuaQuote(TSharedString("medal_") + SafeMedalName(name)) +
                                    ", 'dlg_post_medal')";
    manager->DoLuaStringInWindow(manager->GetTopModal(), statement);
}
} // namespace

// Needs the window manager, its script link and the Lua state to exist already; if one is absent,
// it returns without binding or registering anything.
void RegisterSocialInterface()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    lua_State* L = script ? script->GetLuaState() : nullptr;
    if (!L)
        return;
    // Bound ahead of the setting test, so that a script can ask before it uses globals that do not
    // exist while the setting is off.
    BindLuaGlobal(L, "IsFacebookEnabled", &IsFacebookEnabledGlobal);
    if (!IsEnabled("facebook"))
        return;
    BindLuaGlobal(L, "IsModalWindowOpen", &IsModalWindowOpen);
    BindLuaGlobal(L, "GetModalWindowTime", &GetModalWindowTime);
    BindLuaGlobal(L, "CreateFacebookImage", &CreateFacebookImageBeforeTheGame);
    BindLuaGlobal(L, "Facebook_PostNewsStream", &PostNewsStream);
    BindLuaGlobal(L, "Facebook_PostPhoto", &PostPhoto);
    BindLuaGlobal(L, "Facebook_FriendList", &FriendList);
    BindLuaGlobal(L, "FBPauseAudio", &PauseAudio);
    BindLuaGlobal(L, "CommitQueuedSaves", &CommitQueuedSaves);
    BindLuaGlobal(L, "SetGlobalIntPreference", &SetGlobalIntPreference);
    BindLuaGlobal(L, "GetGlobalIntPreference", &GetGlobalIntPreference);
    BindLuaGlobal(L, "Facebook_TriggerMedalPopup", &TriggerMedalPopup);
    BindLuaGlobal(L, "Facebook_SafeMedalName", &SafeMedalNameGlobal);
    // The manager cannot be null here, because the Lua state was reached through it.
    manager->RegisterWindowType("FBUI_FriendFeed", &TFBUI_FriendFeed::Create);
    manager->RegisterWindowType("FBUI_FriendPicker", &TFBUI_FriendPicker::Create);
    manager->RegisterWindowType("FBUI_Image", &TFBUI_Image::Create);
    manager->RegisterWindowType("FBUI_Response", &TFBUI_Response::Create);
    manager->RegisterWindowType("FBUI_ScrollPane", &TFBUI_ScrollPane::Create);
    manager->RegisterWindowType("FBFXWindow", &TFXWindow::Create);
    manager->RegisterWindowType("FBBitmap", &TImageFB::Create);
}
} // namespace TSFacebook
