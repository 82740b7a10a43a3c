// The optional collation module, loaded from the program folder through the system services.
#include "core/base/collation.h"

#include "core/base/system.h"

#include <atomic>
#include <climits>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace TS50
{
// The handle is wrapped only when it is not null, so an entry that lives in the program leaves
// m_module empty and the destructor has nothing to close.
TDllCollateHandler::TDllCollateHandler(void* module, TCollateEntry entry) : m_entry(entry)
{
    if (module)
    {
        m_module = std::make_unique<TModule>();
        m_module->handle = module;
    }
}

// The handle moves with the unique_ptr, so only the new object closes it.
TDllCollateHandler::TDllCollateHandler(TDllCollateHandler&& other) noexcept
    : m_module(std::move(other.m_module)), m_entry(other.m_entry)
{
    // A raw pointer is not cleared by copying. Left set, it would let the moved-from object call
    // into a module it no longer keeps open.
    other.m_entry = nullptr;
}

TDllCollateHandler::~TDllCollateHandler()
{
    if (m_module && m_module->handle)
        GetSystem().CloseModule(m_module->handle);
}

// Without an entry every pair compares as equal.
int TDllCollateHandler::Compare(const char* a, const char* b) const
{
    return m_entry ? m_entry(a, b) : 0;
}

std::unique_ptr<TDllCollateHandler> TDllCollateHandler::Load()
{
    const TSharedString folder = GetProgramFolder();
    return Load(folder.CStr());
}

std::unique_ptr<TDllCollateHandler> TDllCollateHandler::Load(const char* programFolder)
{
    // Only an absolute folder: a relative one would let the current folder decide what code runs.
    if (!programFolder || programFolder[0] != '/')
        return nullptr;
    std::string folder(programFolder);
    if (folder.back() != '/')
        return nullptr;
    ISystem& system = GetSystem();
    // The program folder wins over "assets/". The second place is tried only when the first does
    // not open, not when the module found there lacks the entry.
    void* module = system.OpenModule(folder + kCollateModuleName);
    if (!module)
        module = system.OpenModule(folder + "assets/" + kCollateModuleName);
    if (!module)
        return nullptr;
    auto entry = reinterpret_cast<TCollateEntry>(system.FindModuleSymbol(module, kCollateEntryName));
    if (!entry)
    {
        // No handler owns the handle yet, so it must be closed here.
        system.CloseModule(module);
        return nullptr;
    }
    return std::make_unique<TDllCollateHandler>(module, entry);
}

TSharedString GetProgramFolder()
{
    std::error_code error;
    // With an error_code the call reports failure through it instead of throwing.
    const std::string text = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || text.empty())
        return TSharedString();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return TSharedString();
    // The slash is kept because Load refuses a folder without it: "/opt/game/run" gives
    // "/opt/game/".
    return TSharedString(text.c_str(), static_cast<int>(slash + 1));
}

namespace
{
// Never freed: comparisons may still run in static destructors at process exit.
std::atomic<TDllCollateHandler*> gHandler{nullptr};
std::once_flag gLoadOnce;

// A failed load stores null and is not tried again, since call_once has then completed.
void LoadProcessHandler()
{
    gHandler.store(TDllCollateHandler::Load().release(), std::memory_order_release);
}
} // namespace

TDllCollateHandler* GetCollateHandler()
{
    std::call_once(gLoadOnce, LoadProcessHandler);
    return gHandler.load(std::memory_order_acquire);
}

std::unique_ptr<TDllCollateHandler> ReplaceCollateHandler(std::unique_ptr<TDllCollateHandler> handler)
{
    // Loading first keeps a later GetCollateHandler from running the load and overwriting the
    // replacement.
    std::call_once(gLoadOnce, LoadProcessHandler);
    // Ownership of the old handler goes to the caller, so pointers taken earlier from
    // GetCollateHandler last only as long as the returned object.
    return std::unique_ptr<TDllCollateHandler>(
        gHandler.exchange(handler.release(), std::memory_order_acq_rel));
}
} // namespace TS50
