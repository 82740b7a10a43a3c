// Where the shell reaches the window script: its Lua state and its running of files and statements.
#pragma once

#include "core/base/sharedstring.h"

struct lua_State;

// The window script's Lua state, or null when there is no window manager or script.
lua_State* GetWindowScriptState();
// Runs a file in the window script (errors are logged by the script layer); false when it did not run.
bool RunWindowScript(const TS50::TSharedString& fileName);
// Runs one statement in the window script; false when it did not run.
bool DoWindowScriptString(const TS50::TSharedString& text);
