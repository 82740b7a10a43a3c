// Where the shell reaches the window script: its Lua state and its running of files and statements.
#pragma once

#include "core/base/sharedstring.h"

#include <functional>

struct lua_State;

// The window script's Lua state, or null when there is no window manager or script.
lua_State* GetWindowScriptState();
// Runs a file in the window script (errors are logged by the script layer); false when it did not run.
bool RunWindowScript(const TS50::TSharedString& fileName);
// Runs one statement in the window script; false when it did not run.
bool DoWindowScriptString(const TS50::TSharedString& text);
// Calls the window script's global function of the name with the arguments that pushArgs pushes (it
// answers their count), through the Lua API, so no argument is ever read as Lua code. False when the
// function is missing or fails (the failure is logged).
bool CallWindowScriptFunction(const char* name, const std::function<int(lua_State*)>& pushArgs);
