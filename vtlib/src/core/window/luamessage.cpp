// Messages that carry Lua values between scripts and windows.
#include "core/window/luamessage.h"

namespace TS50
{
// Lets a message held as a Lua value pass as a TMessage. The constructor hands the state to a
// TLuaMessage, then copies type, text and target from the message inside, if there is one.
// ReadWrapped fetches that message again whenever GetWrapped is called. PushMessage makes the kind
// of value ReadWrapped accepts: a userdata holding one message pointer, marked by the metatable
// stored in the registry under kMessageMetatableKey.
TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L)
    : TMessage(kMsgGeneric, TSharedString(), nullptr), m_lua(new TLuaMessage(L))
{
    // For a Lua value that holds no message, such as a table, the wrapper stays a kMsgGeneric
    // message with no target.
    if (TMessage* wrapped = ReadWrapped())
    {
        SetType(wrapped->GetType());
        SetText(wrapped->GetText());
        SetTarget(wrapped->GetTarget());
    }
}

// Erasing the registry entry lets Lua collect its message.
TLuaMessageWrapper::~TLuaMessageWrapper() = default;

TClassId TLuaMessageWrapper::ClassId()
{
    return MakeClassId(&TLuaMessageWrapper::ClassId);
}

const char* TLuaMessageWrapper::GetClassName() const
{
    return "TLuaMessageWrapper";
}

bool TLuaMessageWrapper::IsKindOf(TClassId id) const
{
    return id == ClassId() || TMessage::IsKindOf(id);
}

// The result is never null: when the Lua value holds no message, the wrapper stands for itself.
// The pointer is read afresh on each call and not kept.
TMessage* TLuaMessageWrapper::GetWrapped()
{
    TMessage* wrapped = ReadWrapped();
    return wrapped ? wrapped : this;
}

TMessage* TLuaMessageWrapper::ReadWrapped() const
{
    lua_State* L = m_lua->GetLuaState();
    if (!L)
        return nullptr;
    // Three slots are needed at most: the value, its own metatable and the registered one.
    lua_checkstack(L, 3);
    // The stack height is noted here and put back at the end, since the checks below leave a
    // differing number of values depending on where they stop.
    const int top = lua_gettop(L);
    m_lua->Push(L);
    TMessage* message = nullptr;
    // Only a userdata with the message metatable holds a message pointer.
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(TMessage*) && lua_getmetatable(L, -1))
    {
        // The stack now holds the userdata at -3, its metatable at -2 and the registered one at
        // -1. Comparing the two tables by identity keeps a userdata of another kind from being
        // read as a message pointer.
        lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);
        if (lua_rawequal(L, -1, -2))
            message = *static_cast<TMessage**>(lua_touserdata(L, -3));
    }
    lua_settop(L, top);
    return message;
}

// Leaves exactly one new value on the stack, whether or not the metatable is found.
void PushMessage(lua_State* L, TMessage* message)
{
    lua_checkstack(L, 2);
    // The block holds only the pointer, so the message itself is not copied into Lua.
    auto** block = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
    *block = message;
    // If the registry has no such table, the value found is popped and the userdata stays
    // unmarked; ReadWrapped then finds no message in it.
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}
} // namespace TS50
