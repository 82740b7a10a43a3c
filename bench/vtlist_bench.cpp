// The cost of walking the engine list through its virtual, heap-allocated iterators, against walking the
// standard container it wraps.
#include "core/base/vtlist.h"

#include <benchmark/benchmark.h>

#include <list>

using namespace TS50;

static void BM_VtLinkListWalk(benchmark::State& state)
{
    TVtLinkList<int> list;
    for (int i = 0; i < state.range(0); ++i)
        list.PushBack(i);
    for (auto _ : state)
    {
        long sum = 0;
        // The iterators are made anew in each pass, so their set-up is part of the time. It weighs
        // more on 64 elements than on 1024.
        TVtList<int>::Iterator it, end;
        list.Begin(it.Out());
        list.End(end.Out());
        for (; it != end; ++it)
            sum += *it;
        benchmark::DoNotOptimize(sum);
    }
    // Counting elements rather than passes makes the two list lengths comparable as items per
    // second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VtLinkListWalk)->Arg(64)->Arg(1024);

// The baseline: the same values and the same sum, but the container's own iterators, which the
// compiler can inline.
static void BM_StdListWalk(benchmark::State& state)
{
    std::list<int> list;
    for (int i = 0; i < state.range(0); ++i)
        list.push_back(i);
    for (auto _ : state)
    {
        long sum = 0;
        for (int v : list)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdListWalk)->Arg(64)->Arg(1024);

// Walks through the same TVtList iterator type as the linked list, so the loop is identical and
// the difference lies in the list behind it.
static void BM_VtVectorListWalk(benchmark::State& state)
{
    TVtVectorList<int> list;
    for (int i = 0; i < state.range(0); ++i)
        list.PushBack(i);
    for (auto _ : state)
    {
        long sum = 0;
        TVtList<int>::Iterator it, end;
        list.Begin(it.Out());
        list.End(end.Out());
        for (; it != end; ++it)
            sum += *it;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VtVectorListWalk)->Arg(64)->Arg(1024);
