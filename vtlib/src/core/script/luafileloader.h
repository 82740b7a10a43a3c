#pragma once

#include "core/base/sharedstring.h"

#include "lua.h"

namespace TS50
{
// Compiles a script file read through the engine's file layer, so that the name is a virtual path and
// the file may lie in a packed archive. Behaves like the library's file loader: a first line beginning
// with "#" is skipped (its line break kept, so line numbers stay right), a precompiled chunk loads as
// such, the chunk is named "@" + name, and on failure the status is answered with the message on the
// stack ("cannot open <name>" for a file that cannot be read).
int LuaLoadFile(lua_State* L, const char* name);

// Points the state's own file loading at LuaLoadFile: the base functions "loadfile" and "dofile" and the
// package library's searcher of Lua files along package.path. Needs the base and package libraries open.
void InstallLuaFileLoaders(lua_State* L);
} // namespace TS50
