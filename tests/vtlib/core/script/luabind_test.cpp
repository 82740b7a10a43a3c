/*
 * Tests the bridge between C++ and Lua: handles that keep Lua values alive, conversions of
 * arguments and results, and C++ operations bound as Lua globals. Most tests run a short chunk
 * through a TScript, let it store its results in globals, and then read those from C++. TWidget
 * records what the bound calls receive. Many tests force a garbage collection, because the rules
 * on lifetime show only when Lua really collects, and several compare the stack height to show
 * that nothing is left behind.
 */
#include "core/script/luabind.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/luaquote.h"
#include "core/script/script.h"
#include "scripttestsupport.h"

#include "lauxlib.h"

#include <stdexcept>
#include <string>

using namespace TS50;

namespace
{
class LuaBindTest : public TScriptTestBase
{
protected:
    // The value of a Lua expression, as a new table handle.
    TLuaTable* Table(const char* expression)
    {
        // The chunk returns one value, which the new handle takes from the top of the stack. The
        // caller owns the handle. The value need not be a table, which some tests use on purpose.
        const std::string code = std::string("return ") + expression;
        EXPECT_EQ(script.DoLuaString(code.c_str(), -1, 1), 0);
        return new TLuaTable(script.GetState());
    }
    TScript script;
};

TEST_F(LuaBindTest, HandlesKeepValuesAndCopiesAreIndependent)
{
    lua_State* L = script.GetState();
    std::unique_ptr<TLuaTable> table(Table("{ name = 'box', size = 'big', 10, 20, [3] = { 1, 0.5 } }"));
    // No Lua variable refers to the table, so from here on the handle alone keeps it from being
    // collected.
    ASSERT_EQ(script.DoLuaString("collectgarbage()"), 0);
    auto copy = std::make_unique<TLuaTable>(*table);
    // The original goes before the next collection, so the copy survives only if it holds a
    // reference of its own.
    table.reset();
    ASSERT_EQ(script.DoLuaString("collectgarbage()"), 0);

    // The readers below push values while they work; the height must be the same afterwards, or
    // long-running scripts would fill the stack.
    const int top = lua_gettop(L);
    EXPECT_EQ(copy->GetString("name", "none"), "box");
    EXPECT_EQ(copy->GetString("missing", "none"), "none");
    EXPECT_EQ(copy->GetNumber("size", 7), 0.0); // a text that is no number reads 0, not the default
    EXPECT_EQ(copy->GetNumber("missing", 7), 7.0);
    EXPECT_EQ(copy->GetNumberAt(2, 0), 20.0);
    EXPECT_EQ(copy->GetStringAt(1, ""), "10");
    // Lua's idea of truth applies: any value but nil and false is true, so the text 'box' is too.
    EXPECT_TRUE(copy->GetBool("name", false));
    EXPECT_TRUE(copy->GetBool("missing", true));
    EXPECT_EQ(copy->GetLength(), 3);
    // Entry 3 is { 1, 0.5 }, giving red and green; the two missing parts come out as 0 and 1, as
    // in the default.
    const TColor color = copy->GetColorAt(3, TColor(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
    // Entry 1 is a number and not a table, so the whole default comes back.
    EXPECT_FLOAT_EQ(copy->GetColorAt(1, TColor(0.1f, 0, 0, 1)).r, 0.1f);
    EXPECT_EQ(copy->GetTableAt(1), nullptr);
    auto inner = copy->GetTableAt(3);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetLength(), 2);
    EXPECT_EQ(lua_gettop(L), top);

    // Iteration visits every pair once and cleans up after itself.
    int pairs = 0;
    TLuaObjectWrapper* key = nullptr;
    // Next moves the key on by itself and sets it back to null at the end; each value it returns
    // belongs to the caller and is deleted here.
    while (TLuaObjectWrapper* value = copy->Next(key))
    {
        ++pairs;
        delete value;
    }
    // Two named fields and three numbered ones.
    EXPECT_EQ(pairs, 5);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaBindTest, ReadersSurviveFailingMetatablesAndNonTables)
{
    lua_State* L = script.GetState();
    // Reading any missing field of this table raises a Lua error. The reader has to catch it, log
    // it and return the default, since no protected Lua call surrounds it here.
    std::unique_ptr<TLuaTable> trap(
        Table("setmetatable({}, { __index = function(t, k) error('no ' .. k) end })"));
    std::unique_ptr<TLuaTable> proxy(Table("setmetatable({}, { __index = { width = 64 } })"));
    std::unique_ptr<TLuaTable> number(Table("12"));
    const int top = lua_gettop(L);
    EXPECT_EQ(trap->GetString("label", "fallback"), "fallback");
    EXPECT_NE(ReadLog().find("Lua error: "), std::string::npos);
    // The field is not in the table itself, so the reader has to follow __index to find 64.
    EXPECT_EQ(proxy->GetNumber("width", 0), 64.0);
    EXPECT_EQ(number->GetString("x", "d"), "d");
    EXPECT_EQ(number->GetLength(), 0);
    TLuaObjectWrapper* key = nullptr;
    EXPECT_EQ(number->Next(key), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaBindTest, ArgumentConversionsTruncateAndKeepUnsignedValues)
{
    lua_State* L = script.GetState();
    struct Case
    {
        const char* value;
        int asInt;
        unsigned asUnsigned;
    };
    // Fractions are cut towards zero. -2.9 becomes -2, which as unsigned is 4294967296 - 2.
    // 4294967295 does not fit an int and stops at 2147483647, but the unsigned reader keeps it. A
    // numeric text converts, nil and tables read 0.
    const Case cases[] = {
        {"2.9", 2, 2},
        {"-2.9", -2, 4294967294u},
        {"4294967295", 2147483647, 4294967295u},
        {"'17'", 17, 17},
        {"nil", 0, 0},
        {"{}", 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::string code = std::string("return ") + c.value;
        ASSERT_EQ(script.DoLuaString(code.c_str(), -1, 1), 0);
        EXPECT_EQ(LuaArgInt(L, -1), c.asInt) << c.value;
        // Despite its name this reader gives an unsigned value.
        EXPECT_EQ(LuaToInt(L, -1), c.asUnsigned) << c.value;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    EXPECT_EQ(LuaArgString(L, -1), "");
    EXPECT_FALSE(LuaArgBool(L, -1));
    lua_pushnumber(L, 0);
    // Zero is true in Lua, unlike in C++.
    EXPECT_TRUE(LuaArgBool(L, -1));
    lua_settop(L, 0);
    LuaPushString(L, TSharedString());
    // An empty text reaches Lua as nil and not as ''.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    {
        // The guard puts the stack height back at the end of the block, so the two numbers need no
        // pop.
        LuaStackGuard guard(L);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// An engine object with operations of several signatures.
class TWidget
{
public:
    void SetPosition(const TSharedString& name, int x, int y)
    {
        lastName = name;
        lastX = x;
        lastY = y;
    }
    TSharedString GetLabel(const TSharedString& name) { return name + "!"; }
    bool SetVisible(const TSharedString&, bool on) { return visible = on; }
    // Too large for a signed int, so a detour through one would show in the result.
    unsigned GetTimer() { return 4000000000u; }
    float Half(float value) { return value / 2; }
    void PostCreate(TLuaTable* table, const TSharedString& text)
    {
        // Keeps the bare pointer without owning it; the binding decides how long the handle lives.
        seen = table;
        seenName = table->GetString("name", "");
        seenText = text;
        // Runs Lua from within a bound call, then reads the table again, to show that the inner
        // run leaves the outer call's arguments alone.
        if (nested)
            nested->DoLuaString("gNested = true");
        seenAfterNested = table->GetString("name", "");
    }
    // An operation that takes the Lua state works on the raw stack and returns the number of its
    // results. On entry the height is the number of arguments, so Pair(1, 2, 3) gives 3 and
    // "second".
    int Pair(lua_State* L)
    {
        lua_pushnumber(L, lua_gettop(L));
        lua_pushstring(L, "second");
        return 2;
    }
    void Throw() { throw std::runtime_error("widget broke"); }

    TSharedString lastName;
    int lastX = 0, lastY = 0;
    bool visible = false;
    TLuaTable* seen = nullptr;
    TSharedString seenName, seenText, seenAfterNested;
    TScript* nested = nullptr;
};

bool IsEnabledFlag(const TSharedString& key)
{
    return key == "on";
}

TEST_F(LuaBindTest, BoundGlobalsConvertArgumentsAndResults)
{
    lua_State* L = script.GetState();
    TWidget widget;
    BindLuaGlobal(L, "SetPosition", &widget, &TWidget::SetPosition);
    BindLuaGlobal(L, "GetLabel", &widget, &TWidget::GetLabel);
    BindLuaGlobal(L, "SetWindowVisible", &widget, &TWidget::SetVisible);
    BindLuaGlobal(L, "GetTimer", &widget, &TWidget::GetTimer);
    BindLuaGlobal(L, "Half", &widget, &TWidget::Half);
    BindLuaGlobal(L, "Pair", &widget, &TWidget::Pair);
    BindLuaGlobal(L, "IsEnabled", &IsEnabledFlag);
    // select('#', ...) counts the results, so an operation returning void has to leave none. 12.7
    // arrives as 12 and '-3' as -3; IsEnabled(5) compares the text "5" with "on" and gives false.
    ASSERT_EQ(
        script.DoLuaString("gNone = select('#', SetPosition('ok', 12.7, '-3')); gLabel = GetLabel('hi'); "
                           "gVisible = SetWindowVisible('w', 1); gTimer = GetTimer(); gHalf = Half(3); "
                           "gCount, gSecond = Pair(1, 2, 3); gOn = IsEnabled('on'); gOff = IsEnabled(5)"),
        0);
    EXPECT_EQ(widget.lastName, "ok");
    EXPECT_EQ(widget.lastX, 12);
    EXPECT_EQ(widget.lastY, -3);
    EXPECT_EQ(Global(L, "gLabel"), "hi!");
    EXPECT_EQ(Global(L, "gVisible"), "true");
    EXPECT_EQ(Global(L, "gTimer"), "4000000000");
    EXPECT_EQ(Global(L, "gHalf"), "1.5");
    EXPECT_EQ(Global(L, "gCount"), "3");
    EXPECT_EQ(Global(L, "gSecond"), "second");
    EXPECT_EQ(Global(L, "gOn"), "true");
    EXPECT_EQ(Global(L, "gOff"), "false");
    EXPECT_EQ(Global(L, "gNone"), "0");

    // A later binding of the same name replaces the earlier one.
    TWidget other;
    BindLuaGlobal(L, "SetPosition", &other, &TWidget::SetPosition);
    ASSERT_EQ(script.DoLuaString("SetPosition('other', 1, 2)"), 0);
    EXPECT_EQ(other.lastName, "other");
    EXPECT_EQ(widget.lastName, "ok");
}

TEST_F(LuaBindTest, NonTableArgumentsReadEmptyAndFailingOperationsAreLuaErrors)
{
    lua_State* L = script.GetState();
    TWidget widget;
    BindLuaGlobal(L, "PostCreate", &widget, &TWidget::PostCreate);
    BindLuaGlobal(L, "Throw", &widget, &TWidget::Throw);
    // A value that is not a table reads as a table without fields, not as a Lua error.
    for (const char* call : {"PostCreate('not a table', 'x')", "PostCreate(42, 'y')", "PostCreate(nil, 'z')"})
    {
        // Reset for each call, so a pointer that is set again proves the operation really ran.
        widget.seen = nullptr;
        EXPECT_EQ(script.DoLuaString(call), 0) << call;
        EXPECT_NE(widget.seen, nullptr);
        EXPECT_EQ(widget.seenName, "");
        // The handle is still valid after the statement, because it is held until the next
        // outermost call.
        EXPECT_EQ(widget.seen->GetLength(), 0);
    }
    EXPECT_NE(script.DoLuaString("Throw()"), 0);
    // pcall returns false and the message; select takes the second, which has to be the
    // exception's own text.
    ASSERT_EQ(script.DoLuaString("gCaught = select(2, pcall(Throw))"), 0);
    EXPECT_EQ(Global(L, "gCaught"), "widget broke");
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("PostCreate"), std::string::npos) << log;
    EXPECT_NE(log.find("widget broke"), std::string::npos);
}

TEST_F(LuaBindTest, TableArgumentsLiveUntilTheNextOutermostCall)
{
    lua_State* L = script.GetState();
    TWidget widget;
    widget.nested = &script; // a bound call that runs Lua itself must not lose its own arguments
    BindLuaGlobal(L, "PostCreate", &widget, &TWidget::PostCreate);
    // A table with weak keys does not keep t alive. After t = nil and a collection within the same
    // statement, the entry remains only if the handle made for PostCreate still holds the table.
    ASSERT_EQ(
        script.DoLuaString("gWeak = setmetatable({}, { __mode = 'k' }); "
                           "local t = { name = 'dlg' }; gWeak[t] = true; PostCreate(t, 'text'); t = nil; "
                           "collectgarbage(); gAlive = next(gWeak) ~= nil"),
        0);
    EXPECT_EQ(widget.seenName, "dlg");
    EXPECT_EQ(widget.seenAfterNested, "dlg");
    EXPECT_EQ(widget.seenText, "text");
    EXPECT_EQ(Global(L, "gNested"), "true");
    EXPECT_EQ(Global(L, "gAlive"), "true"); // held by the pending handle during the statement
    // This run is the next outermost call, which lets the pending handle go, so the collection can
    // now take the table.
    ASSERT_EQ(script.DoLuaString("collectgarbage(); gAlive = next(gWeak) ~= nil"), 0);
    EXPECT_EQ(Global(L, "gAlive"), "false");
}

TEST_F(LuaBindTest, GlobalOfDestroyedObjectDoesNothing)
{
    lua_State* L = script.GetState();
    auto widget = std::make_unique<TWidget>();
    BindLuaGlobal(L, "GetLabel", widget.get(), &TWidget::GetLabel);
    BindLuaGlobal(L, "Pair", widget.get(), &TWidget::Pair);
    // gKept is a second reference to the same function. Clearing the global alone would not reach
    // it, so the release has to disarm the function itself.
    ASSERT_EQ(script.DoLuaString("gKept = GetLabel; gBefore = GetLabel('a')"), 0);
    EXPECT_EQ(Global(L, "gBefore"), "a!");
    // Must come before the object is destroyed, since a call through a binding would otherwise
    // reach a dead object.
    ReleaseLuaBindings(widget.get());
    widget.reset();
    // Pair normally returns two values; after the release it returns a single one.
    ASSERT_EQ(script.DoLuaString("gAfter = GetLabel('a'); gKeptAfter = gKept('a'); "
                                 "gPair = select('#', Pair()); gSame = (gKept == GetLabel)"),
              0);
    EXPECT_EQ(Global(L, "gAfter"), "<nil>");
    EXPECT_EQ(Global(L, "gKeptAfter"), "<nil>");
    EXPECT_EQ(Global(L, "gPair"), "1");
    EXPECT_EQ(Global(L, "gSame"), "false"); // the global was rebound

    // A global already taken over by another object stays with it.
    TWidget first, second;
    BindLuaGlobal(L, "GetLabel", &first, &TWidget::GetLabel);
    BindLuaGlobal(L, "GetLabel", &second, &TWidget::GetLabel);
    // Releasing the first object must look at who owns the global now, or it would take the second
    // object's binding away.
    ReleaseLuaBindings(&first);
    ASSERT_EQ(script.DoLuaString("gLabel = GetLabel('b')"), 0);
    EXPECT_EQ(Global(L, "gLabel"), "b!");
}

// Releasing an object whose globals were bound again: the Lua calls of the release may collect the
// bindings the new ones replaced, and every global still ends up doing nothing.
TEST_F(LuaBindTest, ReleasingAnObjectWhileItsOldBindingsAreCollectedReachesEveryGlobal)
{
    lua_State* L = script.GetState();
    TWidget widget;
    constexpr int kNames = 64;
    // Three rounds over 64 names make 192 bindings, of which the first 128 are replaced and free
    // to be collected.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kNames; ++i)
            BindLuaGlobal(L, ("Label" + std::to_string(i)).c_str(), &widget, &TWidget::GetLabel);
    // A collection step at every allocation, so the release's own calls collect the replaced bindings.
    lua_gc(L, LUA_GCSETPAUSE, 0);
    lua_gc(L, LUA_GCSETSTEPMUL, 1000000);
    ReleaseLuaBindings(&widget);
    // Back to Lua's usual values before the full collection and the calls below.
    lua_gc(L, LUA_GCSETPAUSE, 200);
    lua_gc(L, LUA_GCSETSTEPMUL, 200);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Builds one statement that calls all 64 globals and joins the results. tostring is needed
    // because Lua can't join nil to a text; a binding still alive would add "x!" instead of "nil".
    std::string code = "gLabels = ''";
    for (int i = 0; i < kNames; ++i)
        code += " .. tostring(Label" + std::to_string(i) + "('x'))";
    ASSERT_EQ(script.DoLuaString(code.c_str()), 0);
    std::string nils;
    for (int i = 0; i < kNames; ++i)
        nils += "nil";
    EXPECT_EQ(Global(L, "gLabels"), nils);
}

TEST_F(LuaBindTest, HandlesMadeInCoroutinesOutliveThem)
{
    lua_State* L = script.GetState();
    std::unique_ptr<TLuaFunction> action;
    // The chunk returns a function, which the script runs as a coroutine; it sets gAction and then
    // stops at the yield.
    ASSERT_EQ(script.DoLuaString("return function() gAction = function() gClicked = true end; "
                                 "coroutine.yield() end"),
              0);
    ASSERT_TRUE(script.IsSuspended());
    // While the script is suspended, GetState gives the coroutine's state and not the main one, so
    // the handle is made from a state that is about to go.
    lua_State* co = script.GetState();
    lua_getglobal(co, "gAction");
    action = std::make_unique<TLuaFunction>(co);
    script.Animate(); // the coroutine finishes and goes
    ASSERT_EQ(script.GetThread(), nullptr);
    // With the global cleared, the handle alone keeps the function alive.
    ASSERT_EQ(script.DoLuaString("gAction = nil; collectgarbage()"), 0);
    // Pushed on the main state, although the handle was made on the coroutine's.
    action->Push(L);
    EXPECT_EQ(script.RunFunction(0, 0), 0);
    EXPECT_EQ(Global(L, "gClicked"), "true");
}

TEST(LuaQuoteTest, QuotedTextsStayOneLiteral)
{
    struct Case
    {
        std::string text;
        const char* quoted;
    };
    // Control characters without a short form become three digits, so a digit that follows is not
    // read as part of the number: byte 1 before "2" gives \0012, read as \001 and then 2. A text
    // holding a zero byte needs its length given, or it would end there.
    const Case cases[] = {
        {"plain", "'plain'"},
        {"it's \"x\"", "'it\\'s \\\"x\\\"'"},
        {"a\\b\nc\r\t", "'a\\\\b\\nc\\r\\t'"},
        {std::string("n\0"
                     "1",
                     3),
         "'n\\0001'"},
        {"\x01"
         "2",
         "'\\0012'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaQuote(c.text.data(), static_cast<int>(c.text.size())), c.quoted);

    // Whatever the text, the statement assigns exactly it.
    TScript script;
    const std::string hostile = std::string("'); os = nil --]] \\\n\0\x7f"
                                            "end",
                                            20);
    const TSharedString statement =
        TSharedString("gText = ") + LuaQuote(hostile.data(), static_cast<int>(hostile.size()));
    ASSERT_EQ(script.DoLuaString(statement.CStr()), 0);
    lua_getglobal(script.GetState(), "gText");
    size_t length = 0;
    // The length comes from Lua along with the text, so the comparison does not stop at a zero
    // byte.
    const char* text = lua_tolstring(script.GetState(), -1, &length);
    EXPECT_EQ(std::string(text, length), hostile);
}
} // namespace
