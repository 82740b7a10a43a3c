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
} // namespace
