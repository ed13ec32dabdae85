#ifndef TESTS_SUPPORT_LOSSY_CABLE_H
#define TESTS_SUPPORT_LOSSY_CABLE_H

// A cable that loses frames, as the CU simulator loses them, for
// recordings that must store every trace the CU sent either as sent or as
// a zero trace, and count every one they lost. The simulated CU packs its
// traces four to a packet, so that a packet holds several traces and spans
// several frames, and makes each trace's samples from its number, so that
// a stored trace can be checked against the trace sent under its number.

#include "app/cu_link.h"

#include "sim/cu_simulator.h"
#include "support/cu_simulator_test.h"
#include "support/link_mtu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TCableLoss
{
    const char* m_pszName;
    // The simulator's loss line; empty for a cable that loses nothing.
    const char* m_pszLose;
    // The MTU of both ends of the link and the CU's largest frame; 0 leaves
    // the bench's.
    int m_iMtu;
    unsigned m_uMaxFrame;
    // Where in the run the loss strikes: amid its traces, at its start (the
    // run's first packet, whose traces leave no gap, or a packet of no data
    // ahead of it) or at its stop (the packet before it, and with it the
    // stream's last position or not; or only the stop's answer, which the
    // CU sends once it stopped).
    enum TWhere
    {
        AMID,
        AT_START,
        AT_START_NO_DATA,
        AT_STOP,
        AT_STOP_WITH_POSITION,
        AT_STOP_ANSWER
    } m_Where = AMID;
};

// Four traces of 512 samples make a packet of three frames of up to 1514
// bytes; the losses amid the traces strike every seventh packet they fit,
// the first well after the stream's first packet.
inline const std::vector<TCableLoss>& CableLosses()
{
    static const std::vector<TCableLoss> Losses = {
        {"a middle frame", "lose frame 2 every 7", 0, 0},
        {"a last frame", "lose frame last every 7", 0, 0},
        {"a first frame", "lose frame 1 every 7", 0, 0},
        {"a packet spliced to the next", "lose splice 1 every 7", 0, 0},
        {"a whole packet", "lose packet every 7", 0, 0},
        {"every 13th data frame", "lose data-frame every 13", 0, 0},
        {"frames longer than 1514 bytes on a link of MTU 9000", "", 9000, 3000},
        {"the run's first packet", "lose packet once", 0, 0, TCableLoss::AT_START},
        {"the packet before the stop", "lose before-stop", 0, 0, TCableLoss::AT_STOP},
        {"the packet before the stop and the last position", "lose at-stop", 0, 0,
         TCableLoss::AT_STOP_WITH_POSITION},
        {"a packet of no data before the first trace", "fault jump-data 1", 0, 0,
         TCableLoss::AT_START_NO_DATA},
        {"the stop's answer", "next 13 lost", 0, 0, TCableLoss::AT_STOP_ANSWER},
    };
    return Losses;
}

// Sample i of trace uNumber as the simulator makes it ("stream samples
// numbered"): 1 + (257 x number + 7 x i) mod 32000, never zero.
inline int16_t NumberedSample(uint32_t uNumber, size_t i)
{
    return static_cast<int16_t>(1 + (257 * uint64_t(uNumber) + 7 * uint64_t(i)) % 32000);
}

inline std::vector<int16_t> NumberedTrace(uint32_t uNumber, size_t szSamples)
{
    std::vector<int16_t> Samples(szSamples);
    for (size_t i = 0; i < szSamples; ++i)
        Samples[i] = NumberedSample(uNumber, i);
    return Samples;
}

inline bool IsZeroTrace(const std::vector<int16_t>& Trace)
{
    for (const int16_t nSample : Trace)
        if (nSample)
            return false;
    return true;
}

// What a stored trace that is not the trace sent under uNumber holds: a
// trace sent under a number near it, or the start of one and the end of
// another, as when two packets were spliced into one.
inline std::string NumberedHolding(const std::vector<int16_t>& Trace, uint32_t uNumber)
{
    const auto NumberOf = [&](size_t i)
    {
        for (uint32_t n = uNumber > 1000 ? uNumber - 1000 : 0; n < uNumber + 1000; ++n)
            if (NumberedSample(n, i) == Trace[i])
                return std::to_string(n);
        return std::string("?");
    };
    const std::string First = NumberOf(0), Last = NumberOf(Trace.size() - 1);
    if (First == Last && First != "?" && Trace == NumberedTrace(std::stoul(First), Trace.size()))
        return "trace " + First;
    return "samples of trace " + First + " then of trace " + Last;
}

// The number the first stored trace was sent under, looked for up to
// uLast; uLast + 1 when it is none of them.
inline uint32_t FirstStoredNumber(const std::vector<std::vector<int16_t>>& Stored, uint32_t uLast)
{
    uint32_t uNumber = 0;
    while (uNumber <= uLast && !Stored.empty() &&
           Stored[0] != NumberedTrace(uNumber, Stored[0].size()))
        ++uNumber;
    return uNumber;
}

// Each stored trace i holds the trace sent under number uFirst + i x
// uStep, or is a zero trace; how many are zero traces. A trace that is
// neither is named with what it holds.
inline unsigned long ExpectNumberedOrZero(const std::vector<std::vector<int16_t>>& Stored,
                                          uint32_t uFirst, uint32_t uStep)
{
    unsigned long ulZeros = 0;
    std::string Wrong;
    for (size_t i = 0; i < Stored.size(); ++i)
    {
        const uint32_t uNumber = uFirst + static_cast<uint32_t>(i) * uStep;
        if (IsZeroTrace(Stored[i]))
            ++ulZeros;
        else if (Stored[i] != NumberedTrace(uNumber, Stored[i].size()))
            Wrong += "\n  trace " + std::to_string(i) + " (number " + std::to_string(uNumber) +
                     ") holds " + NumberedHolding(Stored[i], uNumber);
    }
    EXPECT_EQ("", Wrong) << "stored traces that are neither the trace sent nor zeros";
    return ulZeros;
}

// What a run over the cable must report, from the traces it stored of the
// ulSent the CU sent, numbered uStep apart from 0: each stored trace is
// checked to be the trace sent under its number, counted from the first
// stored one, or a zero trace, and the zero traces are lost. Only a loss of
// the run's first packet leaves the first stored not the first sent. A loss
// before the first trace is told as one that took traces where the run's
// numbers tell where its traces start (bByTime: the time's ticks), else as
// one that may have. A run that stores what comes up to its stop
// (bToTheStop: not a grid line, which ends once full) lost the traces sent
// after its last stored one: counted from the stream's last position, or
// told where that was lost with them; by wheel told as well, as a wheel may
// have turned on and back while they were lost. A lost answer to the stop
// takes no trace, but is told as a loss that may have taken some: the gap
// ahead of the answer that came may as well have been the stream's last
// data.
inline T_CU_Link::TLosses ExpectedLosses(const TCableLoss& Loss,
                                         const std::vector<std::vector<int16_t>>& Stored,
                                         unsigned long ulSent, uint32_t uStep, bool bToTheStop,
                                         bool bByTime)
{
    const uint32_t uFirst = FirstStoredNumber(Stored, static_cast<uint32_t>(ulSent * uStep));
    EXPECT_EQ(Loss.m_Where == TCableLoss::AT_START, uFirst != 0) << "traces moved";
    T_CU_Link::TLosses Expected;
    Expected.m_ulTraces = ExpectNumberedOrZero(Stored, uFirst, uStep);
    const bool bBeforeFirst =
        Loss.m_Where == TCableLoss::AT_START || Loss.m_Where == TCableLoss::AT_START_NO_DATA;
    Expected.m_bBeforeFirst = bByTime && uFirst != 0;
    Expected.m_bMayBeforeFirst = !bByTime && bBeforeFirst;
    if (!bToTheStop)
        return Expected;
    const bool bPositionLost = Loss.m_Where == TCableLoss::AT_STOP_WITH_POSITION;
    const unsigned long ulAfterLast = ulSent - uFirst / uStep - Stored.size();
    Expected.m_ulAfterLast = bPositionLost ? 0 : ulAfterLast;
    Expected.m_ulTraces += Expected.m_ulAfterLast;
    Expected.m_bAfterLastUncounted = bPositionLost || Loss.m_Where == TCableLoss::AT_STOP_ANSWER ||
                                     (!bByTime && Loss.m_Where == TCableLoss::AT_STOP);
    return Expected;
}

// The cable of a loss while it lives: the link's MTU and the CU's largest
// frame, its packed and numbered stream, and the loss once started. A link
// opened before reads the MTU it had then: the test opens it again.
class TLossyCable
{
public:
    TLossyCable(TCuSimulator& Sim, const TCableLoss& Loss) : m_Sim(Sim), m_Loss(Loss)
    {
        if (Loss.m_iMtu)
            m_pMtu = std::make_unique<TLinkMtu>(Loss.m_iMtu);
        if (Loss.m_uMaxFrame)
            Sim.Request("max-frame " + std::to_string(Loss.m_uMaxFrame));
        Sim.Request("stream pack 4");
        Sim.Request("stream samples numbered");
    }
    // A simulator that no longer answers fails the test, not the program.
    ~TLossyCable()
    {
        try
        {
            for (const char* pszLine :
                 {"lose off", "max-frame 1514", "stream pack 1", "stream samples radar"})
                m_Sim.Request(pszLine);
        }
        catch (const std::exception& Failure)
        {
            ADD_FAILURE() << Failure.what();
        }
    }
    TLossyCable(const TLossyCable&) = delete;
    TLossyCable& operator=(const TLossyCable&) = delete;

    // Both ends of the link took the MTU.
    bool IsReady() const { return !m_pMtu || m_pMtu->IsSet(); }

    // From the next data frame on, or at the next stop.
    void StartLosing()
    {
        m_szStopsBefore = Stops();
        if (*m_Loss.m_pszLose)
            m_Sim.Request(m_Loss.m_pszLose);
    }
    // Now, unless the loss waits for the stop.
    void StopLosing()
    {
        if (!StrikesAtStop())
            m_Sim.Request("lose off");
    }
    bool StrikesAtStop() const
    {
        return m_Loss.m_Where == TCableLoss::AT_STOP ||
               m_Loss.m_Where == TCableLoss::AT_STOP_WITH_POSITION ||
               m_Loss.m_Where == TCableLoss::AT_STOP_ANSWER;
    }
    // The loss struck already or waits for the stop, or loses nothing.
    bool HasLostOrWaits() { return StrikesAtStop() || HasLost(); }
    // Since the loss started, the cable lost a frame, the stop went out
    // again after its answer was lost, or the stream's first packet came
    // after the gap ahead of it; or the cable loses nothing.
    bool HasLost()
    {
        switch (m_Loss.m_Where)
        {
        case TCableLoss::AT_STOP_ANSWER:
            return Stops() >= m_szStopsBefore + 2;
        case TCableLoss::AT_START_NO_DATA:
            return m_Sim.Request("get traces") != "0";
        default:
            return !*m_Loss.m_pszLose || m_Sim.Request("get lost-frames") != "0";
        }
    }
    bool Loses() const { return *m_Loss.m_pszLose != 0; }

private:
    size_t Stops() { return CountCommands(m_Sim.Journal(), 13); }

    TCuSimulator& m_Sim;
    const TCableLoss& m_Loss;
    std::unique_ptr<TLinkMtu> m_pMtu;
    size_t m_szStopsBefore = 0;
};

#endif
