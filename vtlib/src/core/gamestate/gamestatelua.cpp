// The game state's Lua globals: reading and writing keys and the game's queries.
#include "core/gamestate/gamestate.h"

#include "core/script/luabind.h"

namespace TS50
{
namespace
{
// "_SetState" always writes to the singleton, whichever state bound it.
void LuaSetState(TSharedString key, TSharedString value)
{
    if (TGameState* state = TGameState::Peek())
        state->SetState(key, value);
}
} // namespace

void TGameState::RegisterLuaGlobals(lua_State* L)
{
    if (!L)
        return;
    BindLuaGlobal(L, "GetState", this, &TGameState::GetState);
    BindLuaGlobal(L, "_SetState", &LuaSetState);
    BindLuaGlobal(L, "QueryMuteGame", this, &TGameState::QueryMuteGame);
    BindLuaGlobal(L, "QueryRestartMode", this, &TGameState::QueryRestartMode);
    BindLuaGlobal(L, "QueryJumpToMenu", this, &TGameState::QueryJumpToMenu);
}
} // namespace TS50
