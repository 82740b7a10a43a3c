// The optional collation module that orders texts for the player's language.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>

namespace TS50
{
// The module's single entry: a three-way comparison of two NUL-terminated UTF-8 texts.
using TCollateEntry = int (*)(const char* a, const char* b);

// The module file and its export. The module is optional; it is looked for only in the program folder
// and its "assets" subfolder, by absolute path.
constexpr const char* kCollateModuleName = "vtlocale.so";
constexpr const char* kCollateEntryName = "vtCollate";

// Holds a loaded collation module and calls its comparison entry.
class TDllCollateHandler
{
public:
    // module: a handle from the system's OpenModule (owned; may be null for an entry that lives in the
    // program).
    TDllCollateHandler(void* module, TCollateEntry entry);
    TDllCollateHandler(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;
    virtual ~TDllCollateHandler();

    // Loads the module from the program folder (the folder of the running program), or none.
    static std::unique_ptr<TDllCollateHandler> Load();
    // Loads programFolder + "vtlocale.so", else programFolder + "assets/vtlocale.so". The folder must be
    // absolute and end in "/"; anything else loads nothing.
    static std::unique_ptr<TDllCollateHandler> Load(const char* programFolder);

    int Compare(const char* a, const char* b) const;

    bool HoldsModule() const { return m_module != nullptr; }

private:
    struct TModule
    {
        void* handle = nullptr;
    };
    std::unique_ptr<TModule> m_module;
    TCollateEntry m_entry = nullptr;
};

// The folder of the running program, ending in "/" (empty when the system does not tell).
TSharedString GetProgramFolder();

// The process-wide handler CompareText uses: loaded on the first call, kept for the process's life;
// null when there is no module.
TDllCollateHandler* GetCollateHandler();

// Replaces the process-wide handler (tests only) and answers the previous one.
std::unique_ptr<TDllCollateHandler> ReplaceCollateHandler(std::unique_ptr<TDllCollateHandler> handler);
} // namespace TS50
