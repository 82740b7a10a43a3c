// The window script: the one Lua environment of the dialogs and the main-loop script.
#pragma once

#include "core/base/sharedstring.h"
#include "core/script/script.h"
#include "core/window/windowscriptlink.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50
{
class TFlashHost;
class TLuaFunction;
class TMessage;
class TWindow;
class TWindowManager;

// A preloader made by "_Load": loads the assets a script file's table names. The asset layer's
// TAssetLoader is the one the program installs; tests install their own.
class TScriptAssetLoader
{
public:
    virtual ~TScriptAssetLoader() = default;
    virtual bool Run(const TSharedString& scriptFile, const TSharedString& tableName) = 0;
    virtual void Start() = 0;
    // While true the loader must not be destroyed.
    virtual bool IsPending() const = 0;
};
using TScriptAssetLoaderFactory = TScriptAssetLoader* (*)();
void SetScriptAssetLoaderFactory(TScriptAssetLoaderFactory factory);

// The one Lua environment of all dialogs, the main-loop script and every engine and game binding. A
// dialog runs as the script's coroutine and waits for window messages in "HandleGetMessage"; messages no
// window handled end here and either resume it or wait in "gMessageQueue", and native calls into Lua made
// while it waits become commands handed to it or queued in "gCommandQueue".
//
// The application object makes one and hands it to the window manager, which adds it to the
// application's task list: from then on that list owns it (and deletes it after the manager is gone).
class TWindowScript : public TScript, public TWindowScriptLink
{
public:
    TWindowScript();
    ~TWindowScript() override;

    // TScript
    bool InjectFunction() override;
    int Resume(int nargs) override;
    bool IsThread() const override { return false; }
    bool Animate() override;
    using TScript::DoLuaString;

    // TWindowScriptLink
    bool OnScriptMessage(TMessage* message, TLuaFunction* command) override;
    void PushWindow(TWindow* window) override;
    void PopWindow() override;
    void SetCurrentWindow(TWindow* window) override;
    void RegisterWindowType(const TSharedString& name, TWindowCreator creator) override;
    void Resume() override;
    bool GetLabelTranslation() const override { return m_labelTranslation; }
    void SetLabelTranslation(bool on) override { m_labelTranslation = on; }
    bool RunScript(const TSharedString& fileName) override { return TScript::RunScript(fileName); }
    bool DoLuaString(const TSharedString& text) override;
    lua_State* GetLuaState() override { return m_state; }
    TTask* GetFrameTask() override { return this; }

    // Adds a window under the current window, with the definition table on top of the stack; a refused
    // window is replaced by a plain one so that the definition's children still find a parent. False
    // when the replacement was made.
    bool AddWindow(TWindow* window);
    void CloseMovie() override;

    TWindow* GetCurrentWindow() const { return m_creationStack.empty() ? nullptr : m_creationStack.back(); }
    const std::vector<TWindow*>& GetCreationStack() const { return m_creationStack; }
    int GetDialogState() const { return m_dialogState; }
    bool HasWindowType(const TSharedString& name) const { return m_windowTypes.count(name) != 0; }

    // Binds the Lua globals below (windowscriptglobals.cpp).
    void BindGlobals();

    // The Lua globals.
    int LuaLoaderReset(lua_State* L);
    int LuaLoad(lua_State* L);
    int LuaUnload(lua_State* L);
    int LuaPostCreate(lua_State* L);
    int LuaGetLabel(lua_State* L);
    int LuaRegisterHotkey(lua_State* L);
    int LuaSetLabel(lua_State* L);
    int LuaTagHotKey(lua_State* L);
    int LuaSetBitmap(lua_State* L);
    int LuaSetPosition(lua_State* L);
    int LuaSetCommand(lua_State* L);
    int LuaStripKeyFromLabel(lua_State* L);
    int LuaSetWindowName(lua_State* L);
    int LuaFillRect(lua_State* L);
    int LuaGetTimer(lua_State* L);
    int LuaGetConfig(lua_State* L);
    int LuaIsEnabled(lua_State* L);
    int LuaDoSelectLayer(lua_State* L);
    int LuaSetWindowVisible(lua_State* L);
    int LuaGetButtonToggleState(lua_State* L);
    int LuaSetButtonToggleState(lua_State* L);
    int LuaPopWindow(lua_State* L);
    int LuaRealSetFocus(lua_State* L);
    int LuaStringToClipboard(lua_State* L);
    int LuaUpdateWindow(lua_State* L);
    int LuaPushModal(lua_State* L);
    int LuaClearModalChildren(lua_State* L);
    int LuaGetWindowDepth(lua_State* L);
    int LuaDoPopModal(lua_State* L);
    int LuaHandleGetMessage(lua_State* L);
    int LuaGenericCreate(lua_State* L);
    int LuaCreateNamedMessage(lua_State* L);
    int LuaCreateCloseMessage(lua_State* L);
    int LuaPostMessage(lua_State* L);
    int LuaPostMessageToParent(lua_State* L);
    int LuaGetString(lua_State* L);
    int LuaStartMovie(lua_State* L);
    int LuaIsMoviePlaying(lua_State* L);
    int LuaStopMovie(lua_State* L);
    int LuaImageLoaded(lua_State* L);
    int LuaDestroyWindow(lua_State* L);
    int LuaDoFitToChildren(lua_State* L);

    // The label helpers, also used natively.
    static void StripKeyFromLabel(const TSharedString& label, TSharedString& stripped, TSharedString& key);
    static TSharedString TagHotKey(const TSharedString& key, const TSharedString& label);

private:
    void MakeMessageMetatable();
    void RunDialogLibrary();
    // Compiles and runs a text on the main state, errors to "_ALERT"; false when it did not compile.
    bool RunProtected(const TSharedString& text, const char* chunkName);
    // Pushes a message as Lua sees it onto L (a carried Lua value itself, else a new message userdata)
    // and takes ownership of it.
    void PushMessageValue(lua_State* L, TMessage* message);
    void PushNewMessage(lua_State* L, TMessage* message);
    int PostMessageValue(lua_State* L, bool toParent);
    bool AddWindowIn(lua_State* L, TWindow* window);
    void SweepLoaders();

    std::vector<TWindow*> m_creationStack;
    std::vector<std::shared_ptr<TScriptAssetLoader>> m_loaderList;
    std::map<TSharedString, std::shared_ptr<TScriptAssetLoader>> m_loaderMap;
    // Loaders dropped by "_Unload" or "LoaderReset", destroyed once nothing holds them and their loads
    // have finished.
    std::vector<std::shared_ptr<TScriptAssetLoader>> m_releasedLoaders;
    std::map<TSharedString, TWindowCreator> m_windowTypes;
    int m_dialogState = 1;
    // The coroutine that waits in "HandleGetMessage", or none: a command is handed straight to it only
    // while it is the current state.
    lua_State* m_waitState = nullptr;
    bool m_labelTranslation = false;
    // The movie "_StartMovie" started, until "StopMovie", CloseMovie or the destructor.
    std::unique_ptr<TFlashHost> m_movie;
};

// Makes the window script and hands it to the manager, which adds it to the application's task list (the
// new owner). Without a task list the caller owns it and deletes it after the manager.
TWindowScript* CreateWindowScript(TWindowManager* manager);
} // namespace TS50
