// The benchmark program's start: the rows as Google Benchmark runs them,
// then a failure status when a row's result differed from its reference
// (against_reference.h). Rows skipped for want of the simulated unit do not
// fail the run, and no time does.

#include "against_reference.h"

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const unsigned uDiffering = bench::g_uDifferingRows;
    if (uDiffering)
        fprintf(stderr, "%u row(s) differ from their reference\n", uDiffering);
    return uDiffering ? 1 : 0;
}
