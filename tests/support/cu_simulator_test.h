#ifndef TESTS_SUPPORT_CU_SIMULATOR_TEST_H
#define TESTS_SUPPORT_CU_SIMULATOR_TEST_H

// For test folders on the bench (linking yrb_sim) whose tests need the CU
// simulator on the far end of the cable: a fresh simulator for each test,
// which must end cleanly.

#include "sim/cu_simulator.h"
#include "support/bench_test.h"
#include "support/hang_limit.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// How many commands of the code a journal of the simulator holds.
inline size_t CountCommands(const std::vector<TCuJournalEntry>& Journal, unsigned short wCode)
{
    return static_cast<size_t>(std::count_if(Journal.begin(), Journal.end(),
                                             [wCode](const TCuJournalEntry& Entry)
                                             { return Entry.wCode == wCode; }));
}

// How the journal's command was answered, for a test's message: "its
// answer left N ms after it came", or "no answer left so far".
inline std::string AnswerTold(const TCuJournalEntry& Entry)
{
    if (!Entry.ullAnswered)
        return "no answer left so far";
    return "its answer left " +
           std::to_string(static_cast<long long>(Entry.ullAnswered - Entry.ullArrived) / 1000) +
           " ms after it came";
}

// The journal's commands, a line each, for a test's message: code,
// sub-code and parameters, when each came (milliseconds after the first)
// and how it was answered (AnswerTold).
inline std::string JournalLines(const std::vector<TCuJournalEntry>& Journal)
{
    std::string Lines;
    for (const TCuJournalEntry& Entry : Journal)
    {
        Lines += "\n  " + std::to_string(Entry.wCode) + "/" + std::to_string(Entry.wSub);
        for (const unsigned uParameter : Entry.P)
            Lines += " " + std::to_string(uParameter);
        Lines += " came at " +
                 std::to_string(static_cast<long long>(Entry.ullArrived - Journal[0].ullArrived) /
                                1000) +
                 " ms, " + AnswerTold(Entry);
    }
    return Lines;
}

// Turns the wheel at the speed (pulses a second) through the pulses of
// uTraces traces of a stream that started while it stood, and stands it
// there: the recording's length then does not depend on how late the test
// sees the traces arrive.
inline void WalkTraces(TCuSimulator& Sim, unsigned uTraces, unsigned uSpeed)
{
    const unsigned long ulPulses = (uTraces - 1) * std::stoul(Sim.Request("get interval"));
    Sim.Request("wheel-speed " + std::to_string(uSpeed) + " " + std::to_string(ulPulses));
}

class TCuSimulatorTest : public TOnBenchTest
{
protected:
    void SetUp() override
    {
        TOnBenchTest::SetUp();
        if (!HasFatalFailure())
            m_pSim.reset(new TCuSimulator("cu0", "eth0", SimulatorOptions()));
    }

    // Further options of cu_sim, for a fixture that starts it otherwise.
    virtual std::vector<std::string> SimulatorOptions() const { return {}; }

    void TearDown() override
    {
        if (m_pSim)
        {
            EXPECT_EQ(0, m_pSim->Stop()) << "the CU simulator did not end cleanly";
        }
        m_pSim.reset();
        TOnBenchTest::TearDown();
    }

    TCuSimulator& Sim() { return *m_pSim; }

    // The command the simulator received last (an empty entry before any).
    TCuJournalEntry LastCommand()
    {
        const std::vector<TCuJournalEntry> Journal = Sim().Journal();
        return Journal.empty() ? TCuJournalEntry() : Journal.back();
    }

    // How many commands of the code the simulator received so far.
    size_t CommandCount(unsigned short wCode) { return CountCommands(Sim().Journal(), wCode); }

private:
    std::unique_ptr<TCuSimulator> m_pSim;
};

#endif
