#include "YRB_YTL/array.h"

#include <benchmark/benchmark.h>

namespace
{

// Appending one element at a time relies on the doubling capacity to stay
// amortised constant.
void BM_ArrayAddOneByOne(benchmark::State& State)
{
    const int iN = static_cast<int>(State.range(0));
    for (auto _ : State)
    {
        TArray<int, true> Ints;
        for (int iI = 0; iI < iN; ++iI)
            Ints.Add(1) = iI;
        benchmark::DoNotOptimize(Ints.GetDataPtr());
    }
    State.SetItemsProcessed(State.iterations() * iN);
}
BENCHMARK(BM_ArrayAddOneByOne)->Range(8, 1 << 16);

// Push and pop as the stacks do: popping with DelNoFix keeps the capacity, so
// after the first round no reallocation happens.
void BM_ArrayStackPushPop(benchmark::State& State)
{
    const int iDepth = static_cast<int>(State.range(0));
    TArray<int, true> Stack;
    for (auto _ : State)
    {
        for (int iI = 0; iI < iDepth; ++iI)
            Stack.Add(1) = iI;
        while (Stack.GetN())
        {
            benchmark::DoNotOptimize(Stack[Stack.GetLast()]);
            Stack.DelNoFix(Stack.GetLast(), Stack.GetN());
        }
    }
    State.SetItemsProcessed(State.iterations() * iDepth);
}
BENCHMARK(BM_ArrayStackPushPop)->Range(8, 1 << 12);

} // namespace
