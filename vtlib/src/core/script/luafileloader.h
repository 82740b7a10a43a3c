// Compiling script texts and files; precompiled chunks are refused.
#pragma once

#include "core/base/sharedstring.h"

#include "lua.h"

namespace TS50
{
// Compiles a script text; a precompiled (binary) chunk is refused with a message on the stack.
int LuaLoadText(lua_State* L, const char* text, size_t length, const char* chunkName);

// Compiles a script file read through the engine's file layer, so that the name is a virtual path and
// the file may lie in a packed archive. Behaves like the library's file loader: a first line beginning
// with "#" is skipped (its line break kept, so line numbers stay right), a precompiled chunk is refused,
// the chunk is named "@" + name, and on failure the status is answered with the message on the
// stack ("cannot open <name>" for a file that cannot be read).
int LuaLoadFile(lua_State* L, const char* name);

// Points the state's own loading at LuaLoadText and LuaLoadFile: the base functions "loadstring", "load",
// "loadfile" and "dofile" and the package library's searcher of Lua files along package.path. Takes
// native code out of the scripts' reach: package.loadlib and the searchers of C libraries are removed and
// package.cpath is empty. Needs the base and package libraries open.
void InstallLuaFileLoaders(lua_State* L);
} // namespace TS50
