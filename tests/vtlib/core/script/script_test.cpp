#include "core/script/script.h"

#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/base/tasklist.h"
#include "core/script/scriptcode.h"
#include "scripttestsupport.h"

#include "lauxlib.h"

#include <set>

using namespace TS50;

namespace
{
class ScriptTest : public TScriptTestBase
{
};

std::set<std::string> GlobalNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX))
    {
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

TEST_F(ScriptTest, NewStateHasExactlyTheEngineGlobalsAndLibraries)
{
    TScript script;
    lua_State* L = script.GetState();
    const std::set<std::string> expected = {
        // base (with coroutine), package, table, string
        "_G", "_VERSION", "assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable",
        "ipairs", "load", "loadfile", "loadstring", "next", "pairs", "pcall", "print", "rawequal", "rawget",
        "rawset", "select", "setfenv", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
        "newproxy", "coroutine", "module", "require", "package", "table", "string",
        // the engine's own
        "_SCRIPT", "_ALERT", "DebugOut", "toparams", "_Internal_DumpEntry", "_Internal_DumpTable",
        "Dumptable", "GetClosure"};
    EXPECT_EQ(GlobalNames(L), expected);

    lua_getglobal(L, "_SCRIPT");
    EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), &script);
    lua_pop(L, 1);
    EXPECT_EQ(script.GetSearchPath(), "?.lua;scripts/?.lua;../?.lua;../../?.lua");
    ASSERT_EQ(script.DoLuaString("gPath = package.path"), 0);
    EXPECT_EQ(Global(L, "gPath"), "?.lua;scripts/?.lua;../?.lua;../../?.lua");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, BuiltInChunksBehaveAsWritten)
{
    TScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(script.DoLuaString("gOut = ''; DebugOut = function(s) gOut = gOut .. s end; "
                                 "Dumptable({ a = 1 }); "
                                 "local c1 = GetClosure(function(a, b) return a + b end, 1, 2); "
                                 "gFirst = c1(); "
                                 "local c2 = GetClosure(function(a, b) return a * b end, 3, 4); "
                                 "gShared = c1(); "
                                 "gParams = select('#', toparams({1, 2, 3}))"),
              0);
    EXPECT_EQ(Global(L, "gOut"), "Dump Table: \n  a -> 1\n");
    EXPECT_EQ(Global(L, "gFirst"), "3");
    // The argument list lives in one global, so every closure sees the latest call's arguments.
    EXPECT_EQ(Global(L, "gShared"), "7");
    EXPECT_EQ(Global(L, "gParams"), "3");
    // The built-in DebugOut produces nothing and answers nothing.
    TScript quiet;
    EXPECT_EQ(quiet.DoLuaString("gResult = select('#', DebugOut('x'))"), 0);
    EXPECT_EQ(Global(quiet.GetState(), "gResult"), "0");
}

TEST_F(ScriptTest, StringRunLeavesTheStackAndReportsErrorsOnce)
{
    TScript script;
    lua_State* L = script.GetState();
    lua_pushinteger(L, 7); // something of the caller's that must survive
    EXPECT_EQ(script.DoLuaString("gValue = 5"), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(Global(L, "gValue"), "5");

    // A runtime error: one line from the handler, nothing else; the nil error value stays on top.
    EXPECT_NE(script.DoLuaString("local t = nil; t.x = 1"), 0);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 1);
    std::string log = ReadLog();
    EXPECT_EQ(Count(log, "Lua error: "), 1);
    EXPECT_EQ(Count(log, "DoLuaString"), 0);

    // A syntax error: the message names the phase and reaches the scripts' LuaErrorMessage.
    ASSERT_EQ(script.DoLuaString("function LuaErrorMessage(m) gReported = m end"), 0);
    EXPECT_NE(script.DoLuaString("x = = 1"), 0);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 1);
    log = ReadLog();
    EXPECT_EQ(Count(log, "DoLuaString Lua Error: [string \"x = = 1\"]:1:"), 1) << log;
    EXPECT_EQ(Count(log, "\n\twhen parsing x = = 1"), 1) << log;
    EXPECT_EQ(Global(L, "gReported").find("Lua Error: "), 0u);
    EXPECT_NE(Global(L, "gReported").find("\n\twhen parsing"), std::string::npos);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

// A built-in library runs under its own chunk name; one that fails to compile or run is dropped without a
// word, and either way the caller's stack is as it was.
TEST_F(ScriptTest, LibraryRunsSilentlyAndLeavesTheStack)
{
    TScript script;
    lua_State* L = script.GetState();
    lua_pushinteger(L, 7); // something of the caller's that must survive
    script.RunLibrary("function Fail() error('boom') end; return 1, 2, 3", "mylibrary");
    EXPECT_EQ(lua_gettop(L), 1);
    script.RunLibrary("gBroken = 1; x = = 1", "broken");
    EXPECT_EQ(lua_gettop(L), 1);
    script.RunLibrary("gHalf = 1; local t = nil; t.x = 1", "half");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(ReadLog().find("rror"), std::string::npos);

    ASSERT_EQ(script.DoLuaString("gMessage = select(2, pcall(Fail))"), 0);
    EXPECT_EQ(Global(L, "gMessage"), "[string \"mylibrary\"]:1: boom");
    EXPECT_EQ(Global(L, "gBroken"), "<nil>");
    EXPECT_EQ(Global(L, "gHalf"), "1");
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

TEST_F(ScriptTest, ErrorsInsideTheErrorHooksAreCaught)
{
    TScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(script.DoLuaString("function LuaErrorMessage(m) error('hook broke') end"), 0);
    EXPECT_NE(script.DoLuaString("x = = 1"), 0);
    // The failing hook reports through the handler and goes no further.
    EXPECT_EQ(Count(ReadLog(), "hook broke"), 1);

    ASSERT_EQ(script.DoLuaString("_ALERT = function(m) error('alert broke') end"), 0);
    EXPECT_NE(script.DoLuaString("error('first')"), 0);
    ASSERT_EQ(script.DoLuaString("_ALERT = 42"), 0);
    EXPECT_NE(script.DoLuaString("error('second')"), 0);
    lua_settop(L, 0);
    EXPECT_EQ(script.DoLuaString("gAlive = true"), 0);
    EXPECT_EQ(Global(L, "gAlive"), "true");
}

TEST_F(ScriptTest, ReturnedFunctionRunsAsCoroutineUntilItFinishes)
{
    TTaskList tasks;
    auto* script = new TScript;
    tasks.Add(script);
    EXPECT_FALSE(script->IsScheduled());
    ASSERT_EQ(script->DoLuaString("gStep = 0; return function() gStep = 1; coroutine.yield(); gStep = 2 end"),
              0);
    lua_State* main = script->GetState();
    ASSERT_NE(script->GetThread(), nullptr);
    EXPECT_TRUE(script->GetThread()->IsThread());
    EXPECT_TRUE(script->IsSuspended());
    EXPECT_TRUE(script->IsScheduled());
    EXPECT_NE(main, nullptr);

    // The coroutine started at once; the next task-list pass finishes it and unschedules the script.
    lua_State* L = script->GetState();
    EXPECT_EQ(Global(L, "gStep"), "1");
    tasks.Run(0);
    EXPECT_EQ(Global(script->GetState(), "gStep"), "2");
    EXPECT_EQ(script->GetThread(), nullptr);
    EXPECT_FALSE(script->IsScheduled());
    EXPECT_FALSE(script->IsSuspended());
    EXPECT_TRUE(tasks.Contains(script));
    tasks.Run(0);
    EXPECT_EQ(lua_gettop(script->GetState()), 0);
}

TEST_F(ScriptTest, CoroutineErrorIsLoggedAndEndsIt)
{
    TScript script;
    ASSERT_EQ(script.DoLuaString("return function() coroutine.yield(); error('late failure') end"), 0);
    ASSERT_TRUE(script.IsSuspended());
    EXPECT_TRUE(script.Animate());
    EXPECT_EQ(Count(ReadLog(), "lua_resume ERROR: "), 1);
    EXPECT_NE(ReadLog().find("late failure"), std::string::npos);
    EXPECT_EQ(script.GetThread(), nullptr);
    EXPECT_FALSE(script.IsScheduled());
}

// Takes or refuses the functions offered while the coroutine waits.
class TInjectingScript : public TScript
{
public:
    bool InjectFunction() override
    {
        ++offered;
        lua_State* L = GetState();
        offeredFunction = lua_isfunction(L, -1);
        if (!take)
            return TScript::InjectFunction();
        lua_setglobal(L, "gInjected");
        return true;
    }
    bool take = false;
    int offered = 0;
    bool offeredFunction = false;
};

TEST_F(ScriptTest, CallIntoWaitingCoroutineIsOfferedAsClosure)
{
    TInjectingScript script;
    ASSERT_EQ(script.DoLuaString("function Add(a, b) gSum = a + b; return gSum end; "
                                 "return function() coroutine.yield() end"),
              0);
    ASSERT_TRUE(script.IsSuspended());
    lua_State* L = script.GetState();

    // Refused: the closure runs at once, on the waiting state.
    lua_getglobal(L, "Add");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    const int before = lua_gettop(L) - 3;
    EXPECT_EQ(script.RunFunction(2, 1), 0);
    EXPECT_EQ(script.offered, 1);
    EXPECT_TRUE(script.offeredFunction);
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_settop(L, before);
    EXPECT_EQ(Global(L, "gSum"), "5");

    // Taken: nothing runs now; the closure calls Add with the arguments later.
    script.take = true;
    lua_getglobal(L, "Add");
    lua_pushnumber(L, 10);
    lua_pushnumber(L, 20);
    EXPECT_EQ(script.RunFunction(2, 0), 0);
    EXPECT_EQ(lua_gettop(L), before);
    EXPECT_EQ(Global(L, "gSum"), "5");
    lua_getglobal(L, "gInjected");
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(Global(L, "gSum"), "30");
    script.take = false;

    // Asking for several results goes straight to the waiting state, without an offer.
    lua_getglobal(L, "Add");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 1);
    EXPECT_EQ(script.RunFunction(2, 2), 0);
    EXPECT_EQ(script.offered, 2);
    lua_settop(L, before);
}

// Hands an offered closure straight back to the waiting coroutine as the value of its yield, as an owner
// that runs commands inside its coroutine does.
class TResumingScript : public TScript
{
public:
    bool InjectFunction() override
    {
        Resume(1);
        return true;
    }
};

TEST_F(ScriptTest, CallTakenIntoTheCoroutineLeavesItsStackAsTheResumeLeftIt)
{
    struct TCase
    {
        const char* body;
        bool waitsAgain;
    };
    const TCase cases[] = {
        {"local f = coroutine.yield(1); f(); coroutine.yield(2, 3); gDone = true", true},
        {"local f = coroutine.yield(1); f()", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.body);
        TResumingScript script;
        const std::string code =
            std::string("function Mark(v) gMark = v end; return function() ") + c.body + " end";
        ASSERT_EQ(script.DoLuaString(code.c_str()), 0);
        ASSERT_TRUE(script.IsSuspended());
        lua_State* L = script.GetState();
        ASSERT_EQ(lua_gettop(L), 1);

        lua_getglobal(L, "Mark");
        lua_pushstring(L, "ran");
        EXPECT_EQ(script.RunFunction(1, 0), 0);
        EXPECT_EQ(Global(L, "gMark"), "ran");
        EXPECT_EQ(script.IsSuspended(), c.waitsAgain);
        if (c.waitsAgain)
        {
            // The values of the second yield are still there, untouched.
            ASSERT_EQ(lua_gettop(L), 2);
            EXPECT_EQ(lua_tointeger(L, 1), 2);
            EXPECT_EQ(lua_tointeger(L, 2), 3);
        }
        else
        {
            EXPECT_EQ(lua_gettop(L), 0);
        }

        // The script carries on normally: the next step finishes or drops the coroutine.
        EXPECT_TRUE(script.Animate());
        EXPECT_EQ(script.GetThread(), nullptr);
        EXPECT_EQ(Global(script.GetState(), "gDone"), c.waitsAgain ? "true" : "<nil>");
        EXPECT_EQ(lua_gettop(script.GetState()), 0);
    }
}

TEST_F(ScriptTest, FinishedCoroutineWithLeftoverValuesIsEmptiedNotResumed)
{
    TScript script;
    ASSERT_EQ(script.DoLuaString("return function() coroutine.yield() end"), 0);
    TLuaThread* thread = script.GetThread();
    ASSERT_NE(thread, nullptr);
    lua_State* co = thread->GetState();
    // Finish it, then leave values on its stack that are not a function to start.
    ASSERT_EQ(lua_resume(co, 0), 0);
    lua_settop(co, 0);
    lua_pushnumber(co, 7);
    lua_pushstring(co, "leftover");
    lua_pushnumber(co, 8);
    EXPECT_EQ(script.Resume(1), 0);
    EXPECT_EQ(lua_gettop(co), 0);
    EXPECT_EQ(Count(ReadLog(), "lua_resume ERROR"), 0);
}

TEST_F(ScriptTest, FailedCallWithSeveralResultsIsLogged)
{
    TScript script;
    lua_State* L = script.GetState();
    luaL_loadstring(L, "error('x')");
    EXPECT_EQ(script.RunFunction(0, 3), LUA_ERRRUN);
    EXPECT_EQ(Count(ReadLog(), "TScript::RunFunction failure. Too many return results? (3, FAILURE CODE 2)"),
              1);
}

TEST_F(ScriptTest, ScriptFilesLoadThroughTheFileLayer)
{
    AddFile("scripts/good.lua", "#!shebang line is skipped\ngRan = (gRan or 0) + 1\n");
    AddFile("scripts/broken.lua", "gRan = = 2\n");
    AddFile("scripts/fails.lua", "gBefore = true; error('at run time')\n");
    AddFile("scripts/mod.lua", "return { value = 41 + 1 }\n");
    AddFile("scripts/helper.lua", "return 'helped', ...\n");
    TScript script;
    lua_State* L = script.GetState();

    EXPECT_FALSE(script.RunScript(TSharedString("scripts/missing.lua")));
    EXPECT_FALSE(script.RunScript(TSharedString("")));
    EXPECT_EQ(ReadLog(), "");

    EXPECT_TRUE(script.RunScript(TSharedString("scripts/good.lua")));
    EXPECT_EQ(Global(L, "gRan"), "1");
    EXPECT_TRUE(script.RunScript(TSharedString("SCRIPTS/GOOD.LUA")));
    EXPECT_EQ(Global(L, "gRan"), "2");

    // A compile error goes to the handler; a runtime error also names the script and the code.
    EXPECT_FALSE(script.RunScript(TSharedString("scripts/broken.lua")));
    EXPECT_EQ(Count(ReadLog(), "Lua error: scripts/broken.lua:1:"), 1) << ReadLog();
    EXPECT_FALSE(script.RunScript(TSharedString("scripts/fails.lua")));
    EXPECT_EQ(Count(ReadLog(), "Failed to run script scripts/fails.lua: 2"), 1) << ReadLog();
    EXPECT_EQ(Global(L, "gBefore"), "true");
    EXPECT_EQ(lua_gettop(L), 0);

    // require, dofile and loadfile read virtual names too.
    ASSERT_EQ(script.DoLuaString("gMod = require('mod').value; "
                                 "gDo = dofile('scripts/helper.lua'); "
                                 "local f, e = loadfile('scripts/none.lua'); gMissing = e; "
                                 "gRequireFails = not pcall(require, 'nothing_here')"),
              0);
    EXPECT_EQ(Global(L, "gMod"), "42");
    EXPECT_EQ(Global(L, "gDo"), "helped");
    EXPECT_EQ(Global(L, "gMissing"), "cannot open scripts/none.lua");
    EXPECT_EQ(Global(L, "gRequireFails"), "true");
}

TEST_F(ScriptTest, NativeCodeAndPrecompiledChunksAreOutOfReach)
{
    std::string binary = "\033Lua";
    binary += std::string(40, '\x01');
    AddFile("scripts/binary.lua", binary);
    AddFile("scripts/shebangbinary.lua", "#!x\n" + binary);
    TScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(script.DoLuaString(
                  "local dumped = string.dump(function() return 1 end); "
                  "local f, e = loadstring(dumped, 'dumped'); gString = tostring(f) .. ' ' .. e; "
                  "local given = false; "
                  "f, e = load(function() if given then return nil end given = true return dumped end); "
                  "gLoad = tostring(f) .. ' ' .. e; "
                  "gFile = select(2, loadfile('scripts/binary.lua')); "
                  "gShebang = loadfile('scripts/shebangbinary.lua') == nil; "
                  "gDo = not pcall(dofile, 'scripts/binary.lua'); "
                  "gLoadlib = type(package.loadlib); gCpath = package.cpath; gLoaders = #package.loaders; "
                  "gRequire = select(2, pcall(require, 'socket.core')); "
                  "gText = loadstring('return 6 * 7')(); "
                  "local parts = {'return ', '\"pieces\"'}; local n = 0; "
                  "gPieces = load(function() n = n + 1 return parts[n] end)()"),
              0);
    EXPECT_EQ(Global(L, "gString"), "nil dumped: precompiled chunks are not loaded");
    EXPECT_EQ(Global(L, "gLoad"), "nil =(load): precompiled chunks are not loaded");
    EXPECT_EQ(Global(L, "gFile"), "@scripts/binary.lua: precompiled chunks are not loaded");
    EXPECT_EQ(Global(L, "gShebang"), "true"); // behind a first line it is no chunk at all
    EXPECT_EQ(Global(L, "gDo"), "true");
    EXPECT_EQ(Global(L, "gLoadlib"), "nil");
    EXPECT_EQ(Global(L, "gCpath"), "");
    EXPECT_EQ(Global(L, "gLoaders"), "2");
    EXPECT_EQ(Global(L, "gRequire").find(".so"), std::string::npos) << Global(L, "gRequire");
    EXPECT_EQ(Global(L, "gText"), "42");
    EXPECT_EQ(Global(L, "gPieces"), "pieces");
}

namespace
{
// Passes allocations on until the budget is spent, then refuses every growth.
struct TBudget
{
    lua_Alloc inner;
    void* innerData;
    size_t left;
};

void* BudgetAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto* budget = static_cast<TBudget*>(data);
    if (newSize > oldSize)
    {
        if (newSize - oldSize > budget->left)
            return nullptr;
        budget->left -= newSize - oldSize;
    }
    return budget->inner(budget->innerData, block, oldSize, newSize);
}
} // namespace

TEST_F(ScriptTest, ScriptThatRunsOutOfMemorySaysSo)
{
    AddFile("scripts/hungry.lua", "local t = {} for i = 1, 1e7 do t[i] = tostring(i) end\n");
    TScript script;
    lua_State* L = script.GetState();
    TBudget budget;
    budget.inner = lua_getallocf(L, &budget.innerData);
    budget.left = 4 << 20;
    lua_setallocf(L, BudgetAlloc, &budget);
    EXPECT_FALSE(script.RunScript(TSharedString("scripts/hungry.lua")));
    lua_setallocf(L, budget.inner, budget.innerData);
    EXPECT_EQ(Count(ReadLog(), "Failed to run script scripts/hungry.lua: 4 (the script ran out of memory)"),
              1)
        << ReadLog();
}

TEST_F(ScriptTest, ScriptCodeIsCompiledOnceWhileHeldAndStripped)
{
    AddFile("scripts/code.lua", "local function f() error('boom') end\nf()\n");
    AddFile("scripts/bad.lua", "local = 1\n");
    TSharedString error;
    TScriptCodePtr first = LoadScriptCode(TSharedString("scripts/code.lua"), TSharedString(), error);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetLoadState(), 1);
    EXPECT_EQ(first->GetClassName(), "TScriptCode");
    EXPECT_TRUE(first->IsKindOf(&TScriptCode::ClassId));
    EXPECT_TRUE(first->IsKindOf(&TAsset::ClassId));
    EXPECT_EQ(LoadScriptCode(TSharedString("scripts/code.lua"), TSharedString(), error), first);

    // Stripped code runs, but carries no source names or line numbers.
    TScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(luaL_loadbuffer(L, first->GetBytes(), first->GetByteCount(), "code"), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    const std::string message = lua_tostring(L, -1);
    EXPECT_NE(message.find("boom"), std::string::npos);
    EXPECT_EQ(message.find("code.lua:1"), std::string::npos) << message;
    lua_pop(L, 1);

    EXPECT_FALSE(LoadScriptCode(TSharedString("scripts/bad.lua"), TSharedString(), error));
    EXPECT_NE(std::string(error.CStr()).find("scripts/bad.lua:1:"), std::string::npos);
    EXPECT_FALSE(LoadScriptCode(TSharedString(""), TSharedString(), error));

    // The cache holds no reference of its own: with the last holder gone the file is compiled anew.
    std::weak_ptr<TScriptCode> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(LoadScriptCode(TSharedString("scripts/code.lua"), TSharedString(), error));
}

TEST_F(ScriptTest, AssetManagerHandsLuaFilesToTheScriptCodeCache)
{
    AddFile("scripts/tool.lua", "gTool = 1\n");
    RegisterScriptCodeAssetFactory();
    TAssetManager manager;
    TAssetPtr asset = manager.LoadAsset("scripts/tool.lua", false, true);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->IsKindOf(&TScriptCode::ClassId));
    TSharedString error;
    EXPECT_EQ(LoadScriptCode(TSharedString("scripts/tool.lua"), TSharedString(), error), asset);
    manager.ShutdownLoader();
}

TEST_F(ScriptTest, PopReadersConvertAndPop)
{
    TScript script;
    lua_State* L = script.GetState();
    lua_pushstring(L, "12.5");
    EXPECT_DOUBLE_EQ(script.PopNumber(), 12.5);
    lua_pushstring(L, "twelve");
    EXPECT_DOUBLE_EQ(script.PopNumber(), 0.0);
    lua_pushnumber(L, 3);
    EXPECT_EQ(script.PopString(), "3");
    ASSERT_EQ(script.DoLuaString("return {0.25, 0.5, 0.75}", -1, 1), 0);
    const TColor color = script.PopColor();
    EXPECT_FLOAT_EQ(color.r, 0.25f);
    EXPECT_FLOAT_EQ(color.b, 0.75f);
    EXPECT_FLOAT_EQ(color.a, 0.0f);
    script.SetGlobalString("gName", TSharedString("it's"));
    EXPECT_EQ(Global(L, "gName"), "it's");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, SearchPathReachesPackagePathQuoted)
{
    TScript script;
    script.SetSearchPath(TSharedString("x/?.lua;it's/?.lua"));
    ASSERT_EQ(script.DoLuaString("gPath = package.path"), 0);
    EXPECT_EQ(Global(script.GetState(), "gPath"), "x/?.lua;it's/?.lua");
}
} // namespace

TEST_F(ScriptTest, FailedStatementsNeverLogTheSubmissionPassword)
{
    TScript script;
    EXPECT_NE(script.DoLuaString("gAccountEdit='acc'; gPassEdit='se\\'cr3t'; gRemember=true; = broken"), 0);
    EXPECT_NE(script.DoLuaString("gPassEdit='longsecretthatthechunknamecutsoffsomewherelongsecretlongsecret"),
              0);
    const std::string log = ReadLog();
    EXPECT_EQ(Count(log, "DoLuaString"), 2) << log;
    EXPECT_EQ(log.find("cr3t"), std::string::npos) << log;
    EXPECT_EQ(log.find("longsecret"), std::string::npos) << log;
    EXPECT_NE(log.find("gPassEdit='***'; gRemember=true;"), std::string::npos) << log;
    EXPECT_NE(log.find("gAccountEdit='acc'"), std::string::npos) << log;
}
