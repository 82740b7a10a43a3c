/*
 * Checks how a window style reads its values: from the style's own table, then from the default
 * style and its chain of parents, and last from the fallback passed in. Each test calls MakeStyle
 * first, which builds the defaults and wraps a Lua value, and then reads keys through the typed
 * getters. Several checks compare the Lua stack height before and after, as the getters must leave
 * it unchanged.
 */
#include "core/window/windowstyle.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "vtlib/core/script/scripttestsupport.h"

using namespace TS50;

namespace
{
class WindowStyleTest : public TScriptTestBase
{
protected:
    // A style on the table of the expression, with two default styles chained by "parent".
    void MakeStyle(const char* expression)
    {
        // Gives a chain of two: gCurrentDefaultStyle holds the colour and its parent gBase holds
        // the font and width, so a lookup of font has to take both steps.
        ASSERT_EQ(script.DoLuaString("gBase = { font = 'serif', w = 100 }; "
                                     "gCurrentDefaultStyle = { parent = gBase, color = { 1, 0.5, 0.25 } }"),
                  0);
        const std::string code = std::string("return ") + expression;
        // Asks for one result, which stays on the stack for TLuaTable to pick up on the next line.
        ASSERT_EQ(script.DoLuaString(code.c_str(), -1, 1), 0);
        table = std::make_unique<TLuaTable>(script.GetState());
        style = std::make_unique<TWindowStyle>(table.get());
    }
    // The order matters: members are destroyed in reverse, so the style goes before the table it
    // points to, and the table before the script whose Lua state it refers to.
    TScript script;
    std::unique_ptr<TLuaTable> table;
    std::unique_ptr<TWindowStyle> style;
};

TEST_F(WindowStyleTest, KeysFallBackToTheDefaultStyleChainOnly)
{
    MakeStyle("{ x = 80010.7, name = 'ok', parent = { own = 'hidden' } }");
    lua_State* L = script.GetState();
    const int top = lua_gettop(L);
    // The fraction is cut off, not rounded: 80010.7 would otherwise give 80011.
    EXPECT_EQ(style->GetInt("x", 0), 80010);
    EXPECT_EQ(style->GetString("name", ""), "ok");
    EXPECT_EQ(style->GetString("font", "none"), "serif"); // the default style's parent
    EXPECT_EQ(style->GetInt("w", 0), 100);
    EXPECT_EQ(style->GetString("own", "none"), "none"); // the table's own parent is not followed
    EXPECT_EQ(style->GetNumber("missing", 2.5), 2.5);
    const TColor color = style->GetColor("color", TColor(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    // The colour has three components, so alpha becomes 0 and is not filled in from the fallback's
    // 1. The fallback counts only when the whole key is missing, as in the next lookup.
    EXPECT_FLOAT_EQ(color.a, 0.0f);
    const TColor fallback = style->GetColor("nothing", TColor(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(fallback.a, 1.0f);
    auto parent = style->GetTable("parent");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetString("own", ""), "hidden");
    EXPECT_EQ(style->GetTable("absent"), nullptr);
    EXPECT_EQ(style->GetFunction("absent"), nullptr);
    EXPECT_EQ(lua_gettop(L), top);

    // The default style is read at each call.
    ASSERT_EQ(script.DoLuaString("gCurrentDefaultStyle = { font = 'mono' }"), 0);
    EXPECT_EQ(style->GetString("font", ""), "mono");
    ASSERT_EQ(script.DoLuaString("gCurrentDefaultStyle = nil"), 0);
    EXPECT_EQ(style->GetString("font", "none"), "none");
    // A default chain that loops back on itself ends.
    ASSERT_EQ(script.DoLuaString("local a = {}; a.parent = a; gCurrentDefaultStyle = a"), 0);
    EXPECT_EQ(style->GetString("font", "none"), "none");
}

// Numbers are true unless zero. A string or a function reads as false even with a fallback of
// true, and is logged; the fallback serves only a missing key. So '1' is false as a boolean,
// although GetNumber converts it to 1.
TEST_F(WindowStyleTest, BooleansFromNumbersStringsAndOddTypes)
{
    MakeStyle("{ zero = 0, two = 2, one = '1', yes = true, no = false, f = function() gCalled = 1 end }");
    lua_State* L = script.GetState();
    const int top = lua_gettop(L);
    struct Case
    {
        const char* key;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {{"zero", true, false}, {"two", false, true},    {"yes", false, true},
                          {"no", true, false},   {"missing", true, true}, {"one", true, false},
                          {"f", true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(style->GetBool(c.key, c.fallback), c.expected) << c.key;
    EXPECT_EQ(style->GetNumber("one", 0), 1.0);
    EXPECT_EQ(lua_gettop(L), top);
    const std::string log = ReadLog();
    EXPECT_EQ(Count(log, "PopBool used on lua string 1"), 1) << log;
    // Type 6 is Lua's number for a function, here the value of key f.
    EXPECT_EQ(Count(log, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 6)"), 1)
        << log;

    auto function = style->GetFunction("f");
    ASSERT_NE(function, nullptr);
    function->Push(L);
    EXPECT_EQ(script.RunFunction(0, 0), 0);
    EXPECT_EQ(Global(L, "gCalled"), "1");
}

TEST_F(WindowStyleTest, NonTableStyleReadsGlobals)
{
    // With a string in place of a table, keys are looked up among the globals, which is why label
    // is found although it was set after the style was made. The default chain still follows, so
    // font comes from gBase.
    MakeStyle("'not a table'");
    ASSERT_EQ(script.DoLuaString("label = 'from global'"), 0);
    EXPECT_EQ(style->GetString("label", ""), "from global");
    EXPECT_EQ(style->GetString("font", ""), "serif");
}
} // namespace
