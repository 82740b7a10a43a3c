// The game-state handler that loads a game-state module from the assets folder.
#include "core/gamestate/dllgamestate.h"

#include "core/base/log.h"
#include "core/base/system.h"
#include "core/files/fileindex.h"
#include "core/gamestate/gamestate.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace TS50
{
namespace
{
// Loads handlers for the game state from native modules lying directly in the assets folder.
// InstallGameStateModules walks the file index, and each candidate goes through Load, which gets a
// checked disk path from GetGameStateModulePath, opens the module and has it create its handler
// object. From then on the overrides forward through that object's function table. The handler's
// code lives in the module, so the handler has to be destroyed before the module is closed.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

std::string RealPath(const std::string& path)
{
    // The error_code overload reports a path that does not exist through error instead of
    // throwing, and that becomes the empty text here.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}
} // namespace

std::string GetGameStateModulePath(const TSharedString& name)
{
    const std::string key = MakeIndexKey(name.CStr());
    if (key.find(':') != std::string::npos || key.find('/') != std::string::npos)
        return std::string();
    const TSharedString location = ResolvePath(name, true);
    // Archive entries ("@...") and memory files ("&...") are data, never code.
    if (location.IsEmpty() || location.CStr()[0] == '@' || location.CStr()[0] == '&')
        return std::string();
    // Both paths are made canonical, so symbolic links and ".." are resolved before the
    // comparison; a link in assets that leads to a file elsewhere is refused.
    const std::string path = RealPath(location.CStr());
    const std::string assets = RealPath("assets");
    if (path.empty() || assets.empty())
        return std::string();
    const size_t slash = path.rfind('/');
    // With assets at "/game/assets" (12 characters), "/game/assets/a.vtmod" has its last slash at
    // 12 and passes, while "/game/assets/sub/a.vtmod" has it at 16 and fails.
    if (slash == std::string::npos || path.compare(0, slash, assets) != 0 || slash != assets.size())
        return std::string();
    // The name on disk, not the lower-case index key, must carry the suffix.
    if (!EndsWith(path.substr(slash + 1), VT_MODULE_SUFFIX))
        return std::string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::string();
    return path;
}

TDllGameState::~TDllGameState()
{
    if (m_handler && m_destroy)
        m_destroy(m_handler);
    m_handler = nullptr;
    if (m_module)
        GetSystem().CloseModule(m_module);
    m_module = nullptr;
}

bool TDllGameState::Load(const TSharedString& name)
{
    const std::string path = GetGameStateModulePath(name);
    if (path.empty())
        return false;
    m_module = GetSystem().OpenModule(path);
    if (!m_module)
        return false;
    m_create = reinterpret_cast<vtCreateHandlerFunction>(
        GetSystem().FindModuleSymbol(m_module, VT_CREATE_HANDLER_NAME));
    if (!m_create)
        return false;
    m_destroy = reinterpret_cast<vtDestroyHandlerFunction>(
        GetSystem().FindModuleSymbol(m_module, VT_DESTROY_HANDLER_NAME));
    // Both entry points must be found before m_create runs, so no handler is made that could not
    // be given back.
    if (!m_destroy)
        return false;
    m_handler = m_create();
    // A handler without its table cannot be called; it is handed back at once.
    if (m_handler && !m_handler->table)
    {
        m_destroy(m_handler);
        m_handler = nullptr;
    }
    return m_handler != nullptr;
}

bool TDllGameState::SetState(const char* key, const char* value)
{
    // Table entries are optional: a null one means the write is not taken, and the game state goes
    // on to the next handler.
    if (!m_handler || !m_handler->table->SetState)
        return false;
    return m_handler->table->SetState(m_handler, key, value) != 0;
}

TSharedString TDllGameState::GetState(const char* key, const char* value)
{
    if (!m_handler || !m_handler->table->GetState)
        return TSharedString(value);
    const char* answer = m_handler->table->GetState(m_handler, key, value);
    // A null answer from the module leaves the value as it came in.
    return TSharedString(answer ? answer : value);
}

bool TDllGameState::QueryRestartMode()
{
    return m_handler && m_handler->table->QueryRestartMode &&
           m_handler->table->QueryRestartMode(m_handler) != 0;
}

bool TDllGameState::QueryJumpToMenu()
{
    return m_handler && m_handler->table->QueryJumpToMenu &&
           m_handler->table->QueryJumpToMenu(m_handler) != 0;
}

bool TDllGameState::QueryMuteGame()
{
    return m_handler && m_handler->table->QueryMuteGame && m_handler->table->QueryMuteGame(m_handler) != 0;
}

bool TDllGameState::QueryPaused()
{
    return m_handler && m_handler->table->QueryPaused && m_handler->table->QueryPaused(m_handler) != 0;
}

int InstallGameStateModules()
{
    int loaded = 0;
    TSharedString cursor;
    while (NextFileInFolder(TSharedString(), cursor, false))
    {
        // Cheap test first; GetGameStateModulePath holds the full rule.
        if (std::strstr(cursor.CStr(), VT_MODULE_SUFFIX) == nullptr)
            continue;
        TDllGameState* module = new TDllGameState();
        TGameState* state = nullptr;
        // The game state is asked for only after a successful load, so a folder without loadable
        // modules does not create it. On success AddHandler takes ownership; otherwise the delete
        // below also closes whatever Load had opened.
        if (module->Load(cursor) && (state = TGameState::Get()) != nullptr)
        {
            state->AddHandler(module);
            LogMessage("Loaded game-state module %s", cursor);
            ++loaded;
        }
        else
            delete module;
    }
    return loaded;
}
} // namespace TS50
