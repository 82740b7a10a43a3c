// The game state: the process-wide key/value store shared by the game, its scripts and outside parties.
#pragma once

#include "core/base/sharedstring.h"
#include "core/gamestate/gamestatehandler.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace TS50
{
// The process-wide key/value store through which the game, its scripts and outside parties exchange
// state, watched by a chain of handlers. Main thread only.
//
// Keys the engine writes: "cmdline", "commondatadir", "userdatadir" (the platform main, after the modules
// are loaded), "windowmessage" (the platform window, for every host message 0x400) and "mute".
class TGameState
{
public:
    // The object made here becomes the singleton while there is none; it registers the game-state Lua
    // globals in the window script of the current window manager, when there is one.
    TGameState();
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;
    // Detaches and deletes every handler in list order.
    virtual ~TGameState();

    // The singleton, made on the first call once the application object exists; null before.
    static TGameState* Get();
    // The singleton as it is, never made here.
    static TGameState* Peek();
    static void Destroy();

    // Takes ownership; handlers are asked in the order they were added.
    void AddHandler(TGameStateHandler* handler);

    // "++Name" stores the old integer of Name plus one under Name.
    void SetState(const TSharedString& key, const TSharedString& value);
    void SetStateInt(const TSharedString& key, int value);
    // The stored value (empty when absent), passed through every handler's read filter.
    TSharedString GetState(const TSharedString& key);

    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();

    // Binds "GetState", "_SetState", "QueryMuteGame", "QueryRestartMode" and "QueryJumpToMenu" in a Lua
    // state: for a window script made after the game state, and for tests.
    void RegisterLuaGlobals(lua_State* L);

    // The volume saved when the game was muted (0 otherwise).
    float GetSavedVolume() const { return m_savedVolume; }
    int GetHandlerCount() const { return static_cast<int>(m_handlers.size()); }

private:
    void ApplyMute(int previous, int current);

    std::map<std::string, TSharedString> m_values;
    float m_savedVolume = 0.0f;
    std::vector<std::unique_ptr<TGameStateHandler>> m_handlers;
};
} // namespace TS50
