// The CU link's receiver and reader on a recorded stream: the frames a CU
// sends for traces of 512 samples (each with its EM values and time
// position), four traces a packet over three frames, filed by the receiver
// into the data ring and handed on by the link's reader as a run does. The
// frames are made by the CU simulator's framer, which shares nothing with
// the unit's code. Each row hands its stream on twice: with a batch after
// every frame, as a unit that keeps up with the CU reads, and with a batch
// after every ten frames, as a loaded one does; a row loses every N-th frame
// of the wire (none for 0).
//
// The row's time is a pass with a batch per frame; its counters give both
// passes in ns a frame, their ratio and the ratio's goal (at most): the
// reader's cost of a batch must not depend on how often it reads. The
// traces the link reports lost must be those of the packets the wire broke,
// and every other trace must be handed on: a count that differs fails the
// row and the run (bench_main.cpp); a time never does.

#include "app/cu_link.h"
#include "app/ethernet.h"
#include "sim/cu_sim/cu_frames.h"

#include "against_reference.h"
#include "support/link_replay.h"
#include "support/meas_elements.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const unsigned TRACE_SAMPLES = 512;
const unsigned TRACES_A_PACKET = 4;
const unsigned PACKETS = 1000;
const double GOAL_RATIO = 1.5;
const cusim::TMac UNIT = {0x02, 0, 0, 0, 0, 0x01};
const cusim::TMac CU = {0x02, 0, 0, 0, 0, 0x02};

struct TRecording
{
    std::vector<TBytes> Frames;
    unsigned long ulSent = 0;
    // The traces of the packets that lost a frame on the wire: the
    // receiver drops such a packet whole.
    unsigned long ulBroken = 0;
};

// Traces numbered from 1 at the finest interval. The first and the last
// packet reach the unit whole: a loss before the run's first trace or
// after its last one is told otherwise than by a count. The stop's answer
// follows the last packet, and commits it.
TRecording Record(unsigned uLoseEvery)
{
    cusim::TFramer Framer(CU);
    cusim::TWireLoss Wire;
    if (uLoseEvery)
        Wire.Set({cusim::TLossPattern::DATA_FRAME, 0, uLoseEvery});
    TRecording Recording;
    for (unsigned uPacket = 0; uPacket < PACKETS; ++uPacket)
    {
        cusim::TPacket Packet;
        Packet.cKind = cusim::KIND_DATA;
        for (unsigned i = 0; i < TRACES_A_PACKET; ++i)
        {
            const unsigned uTrace = static_cast<unsigned>(++Recording.ulSent);
            const TBytes Group = Join({Trace(uTrace, TRACE_SAMPLES), EM(), TimePosition(uTrace)});
            Packet.Payload.insert(Packet.Payload.end(), Group.begin(), Group.end());
        }
        std::vector<TBytes> Frames = Framer.Frames(Packet, UNIT);
        const size_t szSent = Frames.size();
        // Each packet holds traces, so none is the stream's keep-alive.
        if (uPacket > 0 && uPacket + 1 < PACKETS)
            Wire.Apply(Frames, false);
        if (Frames.size() < szSent)
            Recording.ulBroken += TRACES_A_PACKET;
        Recording.Frames.insert(Recording.Frames.end(), Frames.begin(), Frames.end());
    }
    cusim::TPacket Answer;
    Answer.Payload.assign(cusim::ANSWER_PAYLOAD, 0);
    for (const TBytes& Frame : Framer.Frames(Answer, UNIT))
        Recording.Frames.push_back(Frame);
    return Recording;
}

bool CountTraces(T_CU_Link::TMeasElemEnum& Enum, long, void* pUser)
{
    unsigned long& ulTraces = *static_cast<unsigned long*>(pUser);
    for (; Enum.m_Kind > T_CU_Link::MEK_ERROR; ++Enum)
        if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
            ++ulTraces;
    return true;
}

struct TPass
{
    double dSeconds = 0;
    bool bRunGoesOn = true;
    unsigned long ulHandedOn = 0;
    unsigned long ulLost = 0;
};

// The recording through the receiver, and through a fresh link's reader
// after every uFramesABatch frames and after the last; only the stream is
// timed.
TPass HandOnRecording(const TRecording& Recording, size_t szFramesABatch)
{
    const auto pLink = std::make_unique<T_CU_Link>();
    T_CU_Link::TMeasSettings Settings = {};
    Settings.m_MeasMode = AM_TIME;
    Settings.m_szInterval = 1;
    TLinkReplay::Begin(*pLink, Settings, 0);
    g_Ethernet.init_buffers();
    eth_BeginCollect();
    TPass Pass;
    const size_t szFrames = Recording.Frames.size();
    const bench::TClock::time_point Start = bench::TClock::now();
    for (size_t i = 0; i < szFrames && Pass.bRunGoesOn; ++i)
    {
        const TBytes& Frame = Recording.Frames[i];
        const unsigned szLength = static_cast<unsigned>(Frame.size());
        eth_FileFrame(g_Ethernet.GetDataRing(), Frame.data(), szLength, szLength);
        if ((i + 1) % szFramesABatch == 0 || i + 1 == szFrames)
            Pass.bRunGoesOn = TLinkReplay::HandOn(*pLink, Settings, CountTraces, &Pass.ulHandedOn);
    }
    Pass.dSeconds = bench::Seconds(Start, bench::TClock::now());
    Pass.ulLost = pLink->GetLostTraces();
    return Pass;
}

bool CountsHold(benchmark::State& State, const TRecording& Recording, const TPass& Pass,
                const char* pszBatches)
{
    const bool bHold = Pass.bRunGoesOn && Pass.ulLost == Recording.ulBroken &&
                       Pass.ulHandedOn + Recording.ulBroken == Recording.ulSent;
    bench::RequireReferenceResult(
        State, bHold,
        std::string(pszBatches) + ": " + std::to_string(Pass.ulHandedOn) + " traces handed on, " +
            std::to_string(Pass.ulLost) + " lost, of " + std::to_string(Recording.ulSent) +
            " sent and " + std::to_string(Recording.ulBroken) + " in broken packets" +
            (Pass.bRunGoesOn ? "" : ", the run ended"));
    return bHold;
}

void BM_ReceiverAndReader(benchmark::State& State)
{
    eth_SetOwnAddress(UNIT.data());
    const TRecording Recording = Record(static_cast<unsigned>(State.range(0)));
    const double dFrames = double(Recording.Frames.size());
    double dPerFrame = 0;
    double dPerTen = 0;
    unsigned long ulLost = 0;
    for (auto _ : State)
    {
        const TPass EachFrame = HandOnRecording(Recording, 1);
        const TPass EachTen = HandOnRecording(Recording, 10);
        if (!CountsHold(State, Recording, EachFrame, "a batch per frame") ||
            !CountsHold(State, Recording, EachTen, "a batch per ten frames"))
            return;
        State.SetIterationTime(EachFrame.dSeconds);
        dPerFrame += EachFrame.dSeconds;
        dPerTen += EachTen.dSeconds;
        ulLost = EachFrame.ulLost;
    }
    const double dRuns = double(State.iterations());
    State.counters["per_frame_ns"] = dPerFrame / dRuns / dFrames * 1e9;
    State.counters["per_ten_ns"] = dPerTen / dRuns / dFrames * 1e9;
    State.counters["ratio"] = dPerFrame / dPerTen;
    State.counters["goal_ratio"] = GOAL_RATIO;
    State.counters["lost"] = double(ulLost);
}
BENCHMARK(BM_ReceiverAndReader)
    ->ArgName("lose_every")
    ->Arg(0)
    ->Arg(13)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
