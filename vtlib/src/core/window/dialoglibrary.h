// The dialog library: the Lua source the window script runs once.
#pragma once

namespace TS50
{
// The dialog library: the Lua source the window script runs once, under the chunk name "gScreenInit",
// when it is made. It defines the dialog constants, the global tables and the functions with which
// dialog scripts describe windows as nested tables, open modal dialogs and wait for messages.
extern const char* const kDialogLibrarySource;
} // namespace TS50
