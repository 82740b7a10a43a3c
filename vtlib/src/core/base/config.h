// The engine settings: one process-wide map of text keys to text values.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// The engine settings: one process-wide map of text keys to text values. Filled at start-up from
// "::assets/settings.xml", then the game's fixed settings, then the command line; afterwards the engine
// keeps storing what it works out (folders, version, ...) so that every subsystem and script reads it alike.

// Registers the main thread, sets the program paths and reads "::assets/settings.xml".
void LoadEngineSettings();

// Sets "exepath", "programdir" (ending in "/") and "startupdir", and makes "programdir" the current folder.
void InitProgramPaths();

// Stores every child element of the settings document's root as a setting (element name, element text).
// A missing file stores nothing; a malformed or too deeply nested one stores nothing and says why.
void LoadSettingsFile(const TSharedString& name);
// The line saying why a settings file read before the log was open could not be used (empty when none);
// taken once, to be logged when the log opens.
TSharedString TakeSettingsFileProblem();

// The system's short form of a path; on this platform the path itself.
TSharedString GetShortPath(const TSharedString& path);

// Stores a value, replacing an older one. Storing "encryptionkey" or "cheatcode" recomputes "cheatmode";
// then the settings hook (see SetConfigChangedHook) is told.
void SetConfig(const TSharedString& key, const TSharedString& value);

// The stored value, or the default when the key is absent. Never inserts the key.
TSharedString GetConfig(const TSharedString& key, const TSharedString& defaultValue);

// True when the value's leading integer is not zero ("2", "-1", " 1"); "yes", "" and absent keys are false.
bool IsEnabled(const TSharedString& key);

// Recomputes "cheatmode": "1" only when "cheatcode", deciphered with "encryptionkey", equals "computerid".
void UpdateCheatMode();

// Empties the map (the application object does this when it goes away).
void ClearConfig();

// The platform object's settings hook, called after every SetConfig once the application object exists.
using TConfigChangedHook = void (*)(const TSharedString& key, const TSharedString& value);
void SetConfigChangedHook(TConfigChangedHook hook);
} // namespace TS50
