// Typed access to a window's style table during its initialisation.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"

#include <memory>

namespace TS50
{
class TLuaFunction;
class TLuaTable;
class TScript;

// Typed access to a window's style table during its initialisation. A key the table lacks is looked up in
// the dialog library's current default style ("gCurrentDefaultStyle") and then along that style's chain of
// "parent" tables; the style table's own "parent" is not followed. Every getter leaves the Lua stack as it
// found it.
class TWindowStyle
{
public:
    // The table stays the caller's.
    explicit TWindowStyle(TLuaTable* table);
    virtual ~TWindowStyle() = default;

    double GetNumber(const char* key, double defaultValue) const;
    int GetInt(const char* key, int defaultValue) const;
    TSharedString GetString(const char* key, const TSharedString& defaultValue) const;
    TColor GetColor(const char* key, const TColor& defaultValue) const;
    bool GetBool(const char* key, bool defaultValue) const;
    // Handles of the caller's, or null when the key is not found.
    std::unique_ptr<TLuaTable> GetTable(const char* key) const;
    std::unique_ptr<TLuaFunction> GetFunction(const char* key) const;

    TLuaTable* GetStyleTable() const { return m_table; }

private:
    // Pushes the value of the key onto the script's current state and answers true, or pushes nothing and
    // answers false when it is not found.
    bool PushValue(const char* key) const;
    TScript* GetScript() const;

    TLuaTable* m_table;
};
} // namespace TS50
