// Whole-state calls for code above the engine: opening the math library and taking a global away.
#pragma once

struct lua_State;

namespace TS50
{
// Opens the math library, which the engine's own states go without; a null state is left alone.
void OpenLuaMathLibrary(lua_State* L);
// Sets the global to nil, for a global whose owner goes and whose callers must see it missing rather than
// answering as a do-nothing function. A null state is left alone.
void ClearLuaGlobal(lua_State* L, const char* name);
} // namespace TS50
