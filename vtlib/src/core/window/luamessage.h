// Messages that carry Lua values between scripts and windows.
#pragma once

#include "core/script/luaobjectwrapper.h"
#include "core/window/message.h"

#include <memory>

namespace TS50
{
// The registry key of the metatable that message userdata carry (the window script creates it).
constexpr const char* kMessageMetatableKey = "vtMessageMetatable";

// Keeps one Lua-side message alive in the registry while native code carries it.
class TLuaMessage : public TLuaObjectWrapper
{
public:
    // Takes the value on top of L's stack.
    explicit TLuaMessage(lua_State* L) : TLuaObjectWrapper(L) {}
    ~TLuaMessage() override = default;
};

// A message made in Lua, carried through the window system. Its fields are copies of the Lua-side
// message's; the Lua side stays owned by Lua.
class TLuaMessageWrapper : public TMessage
{
public:
    // Takes the message userdata on top of L's stack (popped). A value that is not a message userdata
    // gives a generic message with empty text and no target that wraps nothing.
    explicit TLuaMessageWrapper(lua_State* L);
    ~TLuaMessageWrapper() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    // The Lua-side message, or this one when it wraps none.
    TMessage* GetWrapped() override;

    static TClassId ClassId();

private:
    TMessage* ReadWrapped() const;

    std::unique_ptr<TLuaMessage> m_lua;
};

// Pushes a full userdata holding the message pointer, with the message metatable from the registry.
void PushMessage(lua_State* L, TMessage* message);
} // namespace TS50
