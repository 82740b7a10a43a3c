// A compiled script file as an asset: its bytecode without debug information.
#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"

#include <memory>

namespace TS50
{
// A compiled script file: the Lua 5.1 bytecode of its main function, debug information stripped, so
// that a file in use is compiled once. It is made loaded (load state 1).
class TScriptCode : public TAsset
{
public:
    TScriptCode(const TSharedString& name, const TSharedString& chunk, int byteCount);

    static void ClassId();
    TSharedString GetClassName() const override { return "TScriptCode"; }
    bool IsKindOf(TClassId id) const override { return id == &TScriptCode::ClassId || TAsset::IsKindOf(id); }

    const TSharedString& GetName() const { return m_name; }
    const char* GetBytes() const { return m_chunk.CStr(); }
    int GetByteCount() const { return m_byteCount; }

private:
    TSharedString m_name;
    TSharedString m_chunk; // exactly m_byteCount bytes (with NULs) and a terminator
    int m_byteCount;
};

using TScriptCodePtr = std::shared_ptr<TScriptCode>;

// The compiled code of a script file, from the cache while some holder keeps it, else compiled now
// (read through the file layer) and cached. Null for an empty name or when the file does not compile; the
// error text then receives the Lua message, and the next request tries again.
TScriptCodePtr LoadScriptCode(const TSharedString& name, const TSharedString& searchPath,
                              TSharedString& errorText);

// Hands every asset name that resolves to a ".lua" file to LoadScriptCode.
void RegisterScriptCodeAssetFactory();
} // namespace TS50
