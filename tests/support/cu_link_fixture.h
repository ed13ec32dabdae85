#ifndef TESTS_SUPPORT_CU_LINK_FIXTURE_H
#define TESTS_SUPPORT_CU_LINK_FIXTURE_H

// For tests of the device globals' CU link against the CU simulator: the
// link opened on the bench's cable for each test and closed after it, and
// the commands the simulated CU received, as text.

#include "app/cu_link.h"
#include "app/project_device_globals.h"

#include "support/cu_simulator_test.h"
#include "support/live_settings.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

typedef std::vector<std::string> TFrames;

inline T_CU_Link& Link()
{
    return g_ProjectDeviceGlobals.m_CU_Link;
}

inline void SetMeasuring(bool bMeasuring)
{
    TCriticalSectionLocker Locker(Link().m_StateLock);
    Link().m_bMeasuring = bMeasuring;
}

inline bool IsMeasuring()
{
    TCriticalSectionLocker Locker(Link().m_StateLock);
    return Link().m_bMeasuring;
}

inline long MsSince(std::chrono::steady_clock::time_point Start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - Start)
                                 .count());
}

// The link opened again on the bench's cable, its capture fitted to the
// link as it is now.
inline void ReopenLink()
{
    Link().Release();
    EXPECT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
}

// The stops a link sends again while the CU holds back the first (the next
// stop held) go unheard, and the stream runs on: the held stop's answer,
// once released, ends the run.
inline void IgnoreStopRepeats(TCuSimulator& Sim)
{
    for (unsigned i = 0; i < CU_STOP_REPEATS; ++i)
        Sim.Request("next 13 silent");
}

// After a case: the CU streams no more. A stream the unit gave up, or one
// whose stops were scripted unheard, is stopped here, the stop sent again
// until the CU took one, so that no stream runs on into the next case; what
// the CU still sent is dropped.
inline testing::AssertionResult StopTheStream(TCuSimulator& Sim)
{
    Sim.Request("forget 13");
    const bool bStopped = Eventually(
        [&]
        {
            if (Sim.Request("get streaming") == "0")
                return true;
            Link().SendCommand(13, 0);
            return false;
        });
    Link().Purge(100);
    if (bStopped)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the stream runs on:" << JournalLines(Sim.Journal());
}

// The live trace's radar: the link opened on the bench's cable, the
// simulator set up by the requests, the link connected and the journal
// cleared, so a test counts only what its screen asks. False when the link
// does not open or connect.
inline bool ConnectToRadar(TCuSimulator& Sim, const std::vector<std::string>& SetUp)
{
    if (!ErrorTextOf([] { Link().Allocate("eth0"); }).empty())
        return false;
    for (const std::string& Request : SetUp)
        Sim.Request(Request);
    if (!Link().zrConnect(false))
        return false;
    Sim.Request("clear-journal");
    return true;
}

class TCuLinkOnBenchTest : public TCuSimulatorTest
{
protected:
    void SetUp() override
    {
        TCuSimulatorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        Link().m_bBeepEnabled = true;
        g_ProjectDeviceGlobals.m_Settings.m_BacklightingValue = 100;
    }

    void TearDown() override
    {
        SetMeasuring(false);
        Link().Release();
        ResetLiveSettings();
        TCuSimulatorTest::TearDown();
    }

    // Each command the CU received since the journal was last read here, as
    // "code/sub p1 p2 p3 p4 p5"; every one of them well formed.
    TFrames Frames() { return Texts(Sim().TakeJournal()); }

    // Those commands as Frames gives them.
    static TFrames Texts(const std::vector<TCuJournalEntry>& Journal)
    {
        TFrames Texts;
        for (const TCuJournalEntry& Entry : Journal)
        {
            std::string Text = std::to_string(Entry.wCode) + "/" + std::to_string(Entry.wSub);
            for (const unsigned uParameter : Entry.P)
                Text += " " + std::to_string(uParameter);
            Texts.push_back(Text);
            EXPECT_TRUE(Entry.bWellFormed) << Text;
        }
        return Texts;
    }

    // The codes of those commands.
    std::vector<unsigned> Codes()
    {
        std::vector<unsigned> Codes;
        for (const TCuJournalEntry& Entry : Sim().TakeJournal())
            Codes.push_back(Entry.wCode);
        return Codes;
    }

    std::string Get(const std::string& Name) { return Sim().Request("get " + Name); }
};

#endif
