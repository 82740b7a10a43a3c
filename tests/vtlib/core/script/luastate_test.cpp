#include "core/script/luastate.h"

#include "core/script/luabind.h"
#include "core/script/script.h"
#include "scripttestsupport.h"

using namespace TS50;

namespace
{
class LuaStateTest : public TScriptTestBase
{
protected:
    TScript script;
};

int Answer()
{
    return 42;
}

// A cleared global is missing altogether, where a released binding still answers as a do-nothing
// function; a null state is left alone.
TEST_F(LuaStateTest, ClearedGlobalIsNil)
{
    lua_State* L = script.GetState();
    BindLuaGlobal(L, "Answer", &Answer);
    BindLuaGlobal(L, "Kept", &Answer);
    ClearLuaGlobal(L, "Answer");
    ClearLuaGlobal(nullptr, "Kept");
    ASSERT_EQ(script.DoLuaString("gAnswer = type(Answer); gKept = Kept()"), 0);
    EXPECT_EQ(Global(L, "gAnswer"), "nil");
    EXPECT_EQ(Global(L, "gKept"), "42");
}

// The math library is there only once asked for.
TEST_F(LuaStateTest, MathLibraryOpensOnRequest)
{
    lua_State* L = script.GetState();
    ASSERT_EQ(script.DoLuaString("gBefore = type(math)"), 0);
    OpenLuaMathLibrary(L);
    OpenLuaMathLibrary(nullptr);
    ASSERT_EQ(script.DoLuaString("gAfter = math.floor(2.5)"), 0);
    EXPECT_EQ(Global(L, "gBefore"), "nil");
    EXPECT_EQ(Global(L, "gAfter"), "2");
}

// A string global reaches the script as the text itself, an empty text as "" and never nil, and is set as
// an assignment would be, so a guarded globals table sees it.
TEST_F(LuaStateTest, StringGlobalIsSetAsAnAssignment)
{
    lua_State* L = script.GetState();
    ASSERT_EQ(script.DoLuaString("gSeen = ''; setmetatable(_G, {__newindex = function(t, k, v) "
                                 "gSeen = gSeen .. k; rawset(t, k, v) end})"),
              0);
    SetLuaGlobalString(L, "gName", TSharedString("it's ]] here"));
    SetLuaGlobalString(L, "gEmpty", TSharedString());
    SetLuaGlobalString(nullptr, "gMissing", TSharedString("x"));
    ASSERT_EQ(script.DoLuaString("setmetatable(_G, nil); gEmptyType = type(gEmpty); gMissingType = "
                                 "type(gMissing)"),
              0);
    EXPECT_EQ(Global(L, "gName"), "it's ]] here");
    EXPECT_EQ(Global(L, "gEmptyType"), "string");
    EXPECT_EQ(Global(L, "gMissingType"), "nil");
    EXPECT_EQ(Global(L, "gSeen"), "gNamegEmpty");
}

// A string function answers its text however the text reads as Lua, and a later one replaces it.
TEST_F(LuaStateTest, StringFunctionAnswersItsTextNeverRunningIt)
{
    lua_State* L = script.GetState();
    SetLuaGlobalStringFunction(L, "GetName", TSharedString("first"));
    ASSERT_EQ(script.DoLuaString("gFirst = GetName()"), 0);
    SetLuaGlobalStringFunction(L, "GetName", TSharedString("') gHacked = true --"));
    SetLuaGlobalStringFunction(L, "GetEmpty", TSharedString());
    SetLuaGlobalStringFunction(nullptr, "GetMissing", TSharedString("x"));
    ASSERT_EQ(script.DoLuaString("gSecond = GetName(); gHackedType = type(gHacked); gEmptyType = "
                                 "type(GetEmpty()); gMissingType = type(GetMissing)"),
              0);
    EXPECT_EQ(Global(L, "gFirst"), "first");
    EXPECT_EQ(Global(L, "gSecond"), "') gHacked = true --");
    EXPECT_EQ(Global(L, "gHackedType"), "nil");
    EXPECT_EQ(Global(L, "gEmptyType"), "string");
    EXPECT_EQ(Global(L, "gMissingType"), "nil");
}
} // namespace
