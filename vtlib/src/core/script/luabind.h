// Binding native methods as Lua globals: argument conversions and the call wrappers.
#pragma once

#include "core/base/sharedstring.h"
#include "core/script/luaobjectwrapper.h"

#include "lauxlib.h"
#include "lua.h"

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace TS50
{
// Argument conversions: the value at a stack index of a bound call.
// The text form (lua_tolstring); nil and values without one give the empty text.
TSharedString LuaArgString(lua_State* L, int index);
// False for nil and false, true otherwise.
bool LuaArgBool(lua_State* L, int index);
// The number truncated toward zero (non-numbers are 0).
int LuaArgInt(lua_State* L, int index);
// The number truncated to 64 bits, of which the low 32 are kept: unsigned values up to 4294967295 survive.
unsigned LuaToInt(lua_State* L, int index);
float LuaToFloat(lua_State* L, int index);
// A handle of the table at the index, owned by the script and destroyed at its next safe point. A value
// that is not a table is a Lua error of the calling script.
TLuaTable* LuaToTable(lua_State* L, int index);
// The binding record of the running bound call (its closure's upvalue 1).
void* LuaBoundObject(lua_State* L);

// Result conversions.
void LuaPushString(lua_State* L, const TSharedString& text); // an empty text without storage pushes nil
void LuaPushInt(lua_State* L, int value);
void LuaPushUnsigned(lua_State* L, unsigned value);
void LuaPushFloat(lua_State* L, float value);
void LuaPushBool(lua_State* L, bool value);

// Restores a state's stack height when it goes out of scope.
class LuaStackGuard
{
public:
    explicit LuaStackGuard(lua_State* L) : m_state(L), m_top(lua_gettop(L)) {}
    ~LuaStackGuard() { lua_settop(m_state, m_top); }
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    lua_State* m_state;
    int m_top;
};

// How a parameter type of a bound operation is read from Lua. Other modules add their own types by
// specialising this template (the message code does so for its message pointer result).
template <typename T, typename = void> struct TLuaArg;
template <> struct TLuaArg<TSharedString>
{
    static TSharedString Get(lua_State* L, int i) { return LuaArgString(L, i); }
};
template <> struct TLuaArg<bool>
{
    static bool Get(lua_State* L, int i) { return LuaArgBool(L, i); }
};
template <> struct TLuaArg<int>
{
    static int Get(lua_State* L, int i) { return LuaArgInt(L, i); }
};
template <> struct TLuaArg<unsigned>
{
    static unsigned Get(lua_State* L, int i) { return LuaToInt(L, i); }
};
template <> struct TLuaArg<float>
{
    static float Get(lua_State* L, int i) { return LuaToFloat(L, i); }
};
template <> struct TLuaArg<TLuaTable*>
{
    static TLuaTable* Get(lua_State* L, int i) { return LuaToTable(L, i); }
};

// How a result type is pushed; answers the number of values pushed.
template <typename T, typename = void> struct TLuaResult;
template <> struct TLuaResult<TSharedString>
{
    static int Push(lua_State* L, const TSharedString& v) { return LuaPushString(L, v), 1; }
};
template <> struct TLuaResult<bool>
{
    static int Push(lua_State* L, bool v) { return LuaPushBool(L, v), 1; }
};
template <> struct TLuaResult<int>
{
    static int Push(lua_State* L, int v) { return LuaPushInt(L, v), 1; }
};
template <> struct TLuaResult<unsigned>
{
    static int Push(lua_State* L, unsigned v) { return LuaPushUnsigned(L, v), 1; }
};
template <> struct TLuaResult<float>
{
    static int Push(lua_State* L, float v) { return LuaPushFloat(L, v), 1; }
};

// The record a bound global's closure carries as its one upvalue (a full userdata).
struct TLuaBindingHeader
{
    // The object the operation is called on; null for a free function, and null once the object is gone.
    void* object;
    // Tells a member binding whose object is gone from a free one.
    bool member;
};

namespace detail
{
template <typename T> using TPlain = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename TRecord> TRecord* NewBindingRecord(lua_State* L, const TRecord& record);
void FinishBinding(lua_State* L, const char* name, void* object, lua_CFunction adapter);

// Runs the operation and pushes its result; an exception of the operation becomes a Lua error of the
// calling script (raised after the exception is gone, so no native frame is skipped mid-unwind).
template <typename TCall> int RunBound(lua_State* L, TCall&& call)
{
    std::string failure;
    try
    {
        return call();
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    return luaL_error(L, "%s", failure.c_str());
}

template <typename... TArgs, size_t... I>
std::tuple<TPlain<TArgs>...> ReadArgs([[maybe_unused]] lua_State* L, std::index_sequence<I...>)
{
    (void)L; // unread when there are no arguments
    // Braced initialisation reads the arguments in order, 1 upward.
    static_cast<void>(L); // an operation without arguments reads none
    return std::tuple<TPlain<TArgs>...>{TLuaArg<TPlain<TArgs>>::Get(L, static_cast<int>(I) + 1)...};
}

template <typename TResult, typename TInvoke> int InvokeAndPush(lua_State* L, TInvoke&& invoke)
{
    if constexpr (std::is_void_v<TResult>)
    {
        invoke();
        return 0;
    }
    else
    {
        return TLuaResult<TPlain<TResult>>::Push(L, invoke());
    }
}

// One adapter per signature: member operations.
template <typename TObject, typename TResult, typename... TArgs> struct TMemberBinding
{
    TLuaBindingHeader header;
    TResult (TObject::*method)(TArgs...);

    static int Adapter(lua_State* L)
    {
        auto* record = static_cast<TMemberBinding*>(LuaBoundObject(L));
        if (!record || !record->header.object)
        {
            lua_pushnil(L);
            return 1;
        }
        auto args = ReadArgs<TArgs...>(L, std::index_sequence_for<TArgs...>());
        return RunBound(L,
                        [&]()
                        {
                            auto* object = static_cast<TObject*>(record->header.object);
                            return InvokeAndPush<TResult>(
                                L,
                                [&]() -> TResult {
                                    return std::apply(
                                        [&](auto&... a) { return (object->*record->method)(a...); }, args);
                                });
                        });
    }
};

// One adapter per signature: free functions.
template <typename TResult, typename... TArgs> struct TFreeBinding
{
    TLuaBindingHeader header;
    TResult (*function)(TArgs...);

    static int Adapter(lua_State* L)
    {
        auto* record = static_cast<TFreeBinding*>(LuaBoundObject(L));
        auto args = ReadArgs<TArgs...>(L, std::index_sequence_for<TArgs...>());
        return RunBound(
            L,
            [&]()
            {
                return InvokeAndPush<TResult>(
                    L,
                    [&]() -> TResult
                    { return std::apply([&](auto&... a) { return record->function(a...); }, args); });
            });
    }
};

// The raw-state adapters: the operation reads its own arguments and answers its result count.
template <typename TObject> struct TRawMemberBinding
{
    TLuaBindingHeader header;
    int (TObject::*method)(lua_State*);

    static int Adapter(lua_State* L)
    {
        auto* record = static_cast<TRawMemberBinding*>(LuaBoundObject(L));
        if (!record || !record->header.object)
        {
            lua_pushnil(L);
            return 1;
        }
        return RunBound(L,
                        [&]() { return (static_cast<TObject*>(record->header.object)->*record->method)(L); });
    }
};

struct TRawFreeBinding
{
    TLuaBindingHeader header;
    int (*function)(lua_State*);

    static int Adapter(lua_State* L)
    {
        auto* record = static_cast<TRawFreeBinding*>(LuaBoundObject(L));
        return RunBound(L, [&]() { return record->function(L); });
    }
};

// Allocates the record as a full userdata (pushed) and copies it in.
void* NewBindingBlock(lua_State* L, size_t size);
template <typename TRecord> TRecord* NewBindingRecord(lua_State* L, const TRecord& record)
{
    static_assert(std::is_trivially_copyable_v<TRecord>, "binding records live in Lua memory");
    void* block = NewBindingBlock(L, sizeof(TRecord));
    return new (block) TRecord(record);
}
} // namespace detail

// Binds an engine operation as the Lua global name in L's globals (shared by a state and its
// coroutines). A later binding of the same name replaces the earlier one. A member binding lasts until
// ReleaseLuaBindings(object): afterwards the global (while it still holds this binding) does nothing and
// answers nil, and so does any copy a script kept of it.
template <typename TObject, typename TResult, typename... TArgs>
void BindLuaGlobal(lua_State* L, const char* name, TObject* object, TResult (TObject::*method)(TArgs...))
{
    using TRecord = detail::TMemberBinding<TObject, TResult, TArgs...>;
    detail::NewBindingRecord(L, TRecord{{object, true}, method});
    detail::FinishBinding(L, name, object, &TRecord::Adapter);
}

template <typename TObject>
void BindLuaGlobal(lua_State* L, const char* name, TObject* object, int (TObject::*method)(lua_State*))
{
    using TRecord = detail::TRawMemberBinding<TObject>;
    detail::NewBindingRecord(L, TRecord{{object, true}, method});
    detail::FinishBinding(L, name, object, &TRecord::Adapter);
}

template <typename TResult, typename... TArgs>
void BindLuaGlobal(lua_State* L, const char* name, TResult (*function)(TArgs...))
{
    using TRecord = detail::TFreeBinding<TResult, TArgs...>;
    detail::NewBindingRecord(L, TRecord{{nullptr, false}, function});
    detail::FinishBinding(L, name, nullptr, &TRecord::Adapter);
}

inline void BindLuaGlobal(lua_State* L, const char* name, int (*function)(lua_State*))
{
    detail::NewBindingRecord(L, detail::TRawFreeBinding{{nullptr, false}, function});
    detail::FinishBinding(L, name, nullptr, &detail::TRawFreeBinding::Adapter);
}

// Called by an object that was bound (usually from its destructor): every binding of the object, in
// every state, stops reaching it, and each global that still holds such a binding is rebound to a
// function that does nothing and answers nil.
void ReleaseLuaBindings(const void* object);
} // namespace TS50
