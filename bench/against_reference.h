#ifndef BENCH_AGAINST_REFERENCE_H
#define BENCH_AGAINST_REFERENCE_H

// Times the unit's form of a computation against its plain reference form in
// the same run. Each row's time is ours; its counters give ours and the
// reference per call in microseconds, the speed-up (reference / ours, the
// goal is the "goal" counter). A result that is not the reference's fails
// the row and the run (bench_main.cpp); a time never does.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>

namespace bench
{

typedef std::chrono::steady_clock TClock;

inline double Seconds(TClock::time_point From, TClock::time_point To)
{
    return std::chrono::duration<double>(To - From).count();
}

// Runs ours and the reference once per iteration; the iteration's time is
// ours alone, so the row needs UseManualTime().
template <class TOurs, class TReference>
void AgainstReference(benchmark::State& State, double dGoal, TOurs Ours, TReference Reference)
{
    double dOurs = 0;
    double dReference = 0;
    for (auto _ : State)
    {
        const TClock::time_point Start = TClock::now();
        Ours();
        const TClock::time_point Middle = TClock::now();
        Reference();
        const TClock::time_point End = TClock::now();
        State.SetIterationTime(Seconds(Start, Middle));
        dOurs += Seconds(Start, Middle);
        dReference += Seconds(Middle, End);
    }
    const double dRuns = double(State.iterations());
    State.counters["ours_us"] = dOurs / dRuns * 1e6;
    State.counters["reference_us"] = dReference / dRuns * 1e6;
    State.counters["speedup"] = dReference / dOurs;
    State.counters["goal"] = dGoal;
}

// Rows of this run whose result differed from their reference.
inline std::atomic<unsigned> g_uDifferingRows{0};

// A row whose result is not its reference's ends in an error that says
// how, and the run ends with a failure status.
inline void RequireReferenceResult(benchmark::State& State, bool bSame, const std::string& How)
{
    if (bSame)
        return;
    ++g_uDifferingRows;
    State.SkipWithError(("the result differs from its reference: " + How).c_str());
}

} // namespace bench

#endif
