// What the animals' Lua globals share: a text answer that reaches the scripts as a string, never nil.
#pragma once

#include "core/base/sharedstring.h"

// An empty text without storage reaches Lua as nil; the globals answer "" instead.
inline TS50::TSharedString AnimalLuaText(const TS50::TSharedString& text)
{
    return text.Data() ? text : TS50::TSharedString("");
}
