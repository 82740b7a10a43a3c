// The game-state handler that loads a game-state module from the assets folder.
#pragma once

#include "core/base/sharedstring.h"
#include "core/gamestate/gamestatehandler.h"
#include "core/gamestate/vtmodule.h"

#include <string>

namespace TS50
{
// The handler that loads a game-state module and passes the handler operations on to the object the
// module made.
class TDllGameState : public TGameStateHandler
{
public:
    TDllGameState() = default;
    // Releases the module's handler through "DestroyHandler", then unloads the module.
    ~TDllGameState() override;

    // Loads a module by its file-index name; true when the module's handler exists. Only a loose file
    // directly in the assets folder whose name ends in ".vtmod" is loaded: code is never run from the
    // user's folders, from packed archives or from memory files. What a failed load found stays in the
    // record, so deleting the object unloads it again.
    bool Load(const TSharedString& name);

    bool SetState(const char* key, const char* value) override;
    TSharedString GetState(const char* key, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPaused() override;

    bool IsModuleLoaded() const { return m_module != nullptr; }
    bool HasHandler() const { return m_handler != nullptr; }

private:
    void* m_module = nullptr;
    vtCreateHandlerFunction m_create = nullptr;
    vtDestroyHandlerFunction m_destroy = nullptr;
    vtGameStateModuleHandler* m_handler = nullptr;
};

// The disk path of a loadable module name, or the empty text: the name must sit at the top of the file
// index with the exact suffix ".vtmod" and lead to a file directly in the assets folder on disk.
std::string GetGameStateModulePath(const TSharedString& name);

// Start-up: every module at the top of the assets folder, in the index's name order, becomes a handler
// of the game state (made here when needed), after the handlers added before. Each module loaded is
// logged; the others are skipped silently. Answers the number loaded.
int InstallGameStateModules();
} // namespace TS50
