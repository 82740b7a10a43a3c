// Whole-state calls for code above the script layer: the math library, and globals set or taken away.
#pragma once

#include "core/base/sharedstring.h"

struct lua_State;

namespace TS50
{
// Opens the math library, which the engine's own states go without; a null state is left alone.
void OpenLuaMathLibrary(lua_State* L);
// Sets the global to nil, for a global whose owner goes and whose callers must see it missing rather than
// answering as a do-nothing function. A null state is left alone.
void ClearLuaGlobal(lua_State* L, const char* name);
// Sets the global to the text as a Lua string (an empty text is "", never nil), as an assignment in a
// script would. A null state is left alone.
void SetLuaGlobalString(lua_State* L, const char* name, const TSharedString& text);
// Sets the global to a function that answers the text as a Lua string. The text travels as the function's
// upvalue, never as Lua source, so no text can change what the function does. A null state is left alone.
void SetLuaGlobalStringFunction(lua_State* L, const char* name, const TSharedString& text);
} // namespace TS50
