// Handles on Lua values that native code keeps, valid across the coroutines of one state.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"

#include "lua.h"

#include <memory>

namespace TS50
{
class TMessage;

// Marks a state as the main state of its Lua universe, so that handles made on any of its coroutines
// keep to the main state (a coroutine may be collected while native code still holds its values).
void LuaRegisterMainState(lua_State* L);
// The registered main state of L's universe, or L itself when none was registered.
lua_State* LuaMainState(lua_State* L);

// The name under which the message code registers the metatable of its message userdata; such a
// userdata's block begins with the TMessage pointer.
constexpr const char* kLuaMessageMetatable = "vtMessageMetatable";

// A native hold on one Lua value: the value sits in the registry under a light userdata of the handle's
// own address, one entry per handle, and stays alive until the handle is destroyed.
class TLuaObjectWrapper
{
public:
    // Takes the value on top of L's stack (it is popped).
    explicit TLuaObjectWrapper(lua_State* L);
    virtual ~TLuaObjectWrapper();
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

    // Pushes the value onto the main state, or onto another thread of the same universe.
    void Push() const;
    void Push(lua_State* onto) const;
    lua_State* GetLuaState() const { return m_state; }

protected:
    // A second registry entry, under this handle's address, for the same value.
    TLuaObjectWrapper(const TLuaObjectWrapper& other);

    lua_State* m_state;
};

// A handle of a function (commands, button actions).
class TLuaFunction : public TLuaObjectWrapper
{
public:
    explicit TLuaFunction(lua_State* L) : TLuaObjectWrapper(L) {}
    TLuaFunction(const TLuaFunction& other) = default;
};

// A handle of a table with typed readers. Every reader leaves the stack at the height it found; a value
// that is not a table reads as an empty table.
class TLuaTable : public TLuaObjectWrapper
{
public:
    explicit TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}
    TLuaTable(const TLuaTable& other) : TLuaObjectWrapper(other) {}

    // The # length.
    int GetLength() const;
    // Push t[key] (metamethods take part) and answer true when it is not nil; else nothing is left.
    bool PushField(const char* key) const;
    bool PushFieldAt(double key) const;

    TSharedString GetString(const char* key, const TSharedString& defaultValue) const;
    TSharedString GetStringAt(int index, const TSharedString& defaultValue) const;
    // Non-numbers read as 0; only a missing (nil) field gives the default.
    double GetNumber(const char* key, double defaultValue) const;
    double GetNumberAt(int index, double defaultValue) const;
    bool GetBool(const char* key, bool defaultValue) const;
    // The element as a table handle of the caller's, or null when it is not a table.
    std::unique_ptr<TLuaTable> GetTableAt(int index) const;
    // Elements 1 to 4 of the element's table, each defaulting to the default colour's component.
    TColor GetColorAt(int index, const TColor& defaultColor) const;
    // One step of iteration. The key handle given (null at the start) is destroyed; answers the next value
    // and puts its key in the argument, or answers null and puts null there at the end.
    TLuaObjectWrapper* Next(TLuaObjectWrapper*& key) const;
    // The message held by the value when it is a message userdata, else null.
    TMessage* GetMessage() const;

    // Hands this handle to the pending list of the script named by the state's "_SCRIPT", which
    // destroys it at its next safe point. Without such a script the handle is destroyed at once.
    void ReleaseLater();

private:
    bool PushFieldValue(lua_State* L, int keyIndex) const;
};
} // namespace TS50
