// A bound engine call from Lua (binding record, adapter, argument and result conversion) against a bare
// native function doing the same work; the ratio of the two is the binding's overhead.
#include "core/script/luabind.h"
#include "core/script/script.h"

#include <benchmark/benchmark.h>

using namespace TS50;

namespace
{
class TCounter
{
public:
    int Add(int step, int extra) { return total += step + extra; }
    int total = 0;
};

TCounter gBareCounter;

int BareAdd(lua_State* L)
{
    const int step = static_cast<int>(lua_tonumber(L, 1));
    const int extra = static_cast<int>(lua_tonumber(L, 2));
    lua_pushnumber(L, gBareCounter.total += step + extra);
    return 1;
}

const char kLoop[] = "function gLoop(n) local f = Add; for i = 1, n do f(i, 1) end end";

void RunLoop(benchmark::State& state, TScript& script)
{
    lua_State* L = script.GetState();
    if (script.DoLuaString(kLoop) != 0)
        state.SkipWithError("loop did not compile");
    const int calls = 1000;
    for (auto _ : state)
    {
        lua_getglobal(L, "gLoop");
        lua_pushnumber(L, calls);
        if (lua_pcall(L, 1, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

void BM_BoundMemberCall(benchmark::State& state)
{
    TScript script;
    TCounter counter;
    BindLuaGlobal(script.GetState(), "Add", &counter, &TCounter::Add);
    RunLoop(state, script);
    benchmark::DoNotOptimize(counter.total);
}
BENCHMARK(BM_BoundMemberCall);

void BM_BareCFunction(benchmark::State& state)
{
    TScript script;
    lua_register(script.GetState(), "Add", BareAdd);
    RunLoop(state, script);
    benchmark::DoNotOptimize(gBareCounter.total);
}
BENCHMARK(BM_BareCFunction);
} // namespace
