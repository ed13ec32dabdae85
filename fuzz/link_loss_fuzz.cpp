// libFuzzer target for the CU link's loss accounting: the fuzzer's frames
// go through the receiver into a data ring whose positions start near its
// end, so that data and loss marks cross it, and the link hands on what
// was committed as a run does, to a callback that follows the trace
// numbers and positions, and counts the run's losses at its end.
//
// The input: a byte that chooses the run (bit 0 wheel, bit 1 a reversed
// wheel, the rest the interval), a byte that chooses where in the ring it
// starts, then records of one operation byte, a 16-bit big-endian length
// and that many bytes. Operation 0 files the bytes as a frame addressed to
// the unit (with bit 2 set, as a frame the capture cut short), 1 hands on
// the committed data, 2 notes a stop the run sent with the counter of the
// record's first two bytes. The run's end hands on what is left, and
// counts.
//
// Nothing may crash; no data is handed on twice (each element lies further
// on in the stream than the one before); the traces counted lost are never
// more than the numbers missing between the traces handed on, and after
// the last up to a position that came after it.

#include "app/cu_link.h"
#include "app/ethernet.h"

#include "fuzz_records.h"
#include "support/link_replay.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

typedef T_CU_Link::TMeasElemEnum TEnum;

const unsigned START_STEP_WORDS = 8;

void Check(bool bHolds)
{
    if (!bHolds)
        abort();
}

T_CU_Link& Link()
{
    static T_CU_Link* pLink = new T_CU_Link;
    return *pLink;
}

// The numbers of traces a whole interval apart after dwLast and below
// dwNext, where dwNext lies ahead.
unsigned long Between(uint32_t dwLast, uint32_t dwNext, unsigned uInterval)
{
    const uint32_t dwStep = dwNext - dwLast;
    return dwStep && dwStep < 0x80000000u ? (dwStep - 1) / uInterval : 0;
}

// What the callback saw of the run.
struct TSeenRun
{
    unsigned uInterval = 1;
    T_CU_Link::TMeasElemKind PositionKind = T_CU_Link::MEK_TIME_POSITION;
    int iSign = 1;
    // Bytes of the stream the reader consumed before the batch, and where
    // in the stream the last element handed on began.
    uint64_t ullBase = 0;
    bool bAny = false;
    uint64_t ullLastElement = 0;
    bool bTrace = false;
    uint32_t dwLastTrace = 0;
    unsigned long ulBetween = 0;
    // Up to the furthest position after the last trace.
    unsigned long ulAfterLast = 0;
};

void SeeElement(TSeenRun& Run, const TEnum& Enum, size_t szOffset)
{
    const uint64_t ullAt = Run.ullBase + szOffset;
    Check(!Run.bAny || ullAt > Run.ullLastElement);
    Run.bAny = true;
    Run.ullLastElement = ullAt;
    if (Enum.m_Kind == T_CU_Link::MEK_TRACE)
    {
        if (Run.bTrace)
            Run.ulBetween += Between(Run.dwLastTrace, Enum.m_dwTraceNumber, Run.uInterval);
        Run.bTrace = true;
        Run.dwLastTrace = Enum.m_dwTraceNumber;
        Run.ulAfterLast = 0;
    }
    else if (Enum.m_Kind == Run.PositionKind && Run.bTrace)
    {
        const uint32_t dwPosition = static_cast<uint32_t>(Enum.m_lPosition * Run.iSign);
        Run.ulAfterLast =
            std::max(Run.ulAfterLast, Between(Run.dwLastTrace, dwPosition + 1, Run.uInterval));
    }
}

bool SeeBatch(TEnum& Enum, long, void* pUser)
{
    TSeenRun& Run = *static_cast<TSeenRun*>(pUser);
    const unsigned char* pBuffer = reinterpret_cast<const unsigned char*>(Link().m_MeasBuffer);
    for (const unsigned char* pAt = pBuffer; Enum.m_Kind > T_CU_Link::MEK_ERROR;
         pAt = Enum.m_pData, ++Enum)
        SeeElement(Run, Enum, static_cast<size_t>(pAt - pBuffer));
    return true;
}

// Every batch committed so far; false once the run would end.
bool HandOn(const T_CU_Link::TMeasSettings& Settings, TSeenRun& Run)
{
    unsigned uBegin = 0, uEnd = 0;
    while (g_Ethernet.data_come(uBegin, uEnd))
    {
        const bool bGoesOn =
            TLinkReplay::HandOnBatch(Link(), Settings, SeeBatch, &Run, uBegin, uEnd);
        unsigned uNext = uEnd, uStillEnd = 0;
        g_Ethernet.data_come(uNext, uStillEnd);
        Run.ullBase += 2 * uint64_t(DataRingWords(uBegin, uNext));
        if (!bGoesOn)
            return false;
    }
    return true;
}

T_CU_Link::TMeasSettings RunSettings(uint8_t cChoice, TSeenRun& Run)
{
    T_CU_Link::TMeasSettings Settings = {};
    Settings.m_MeasMode = cChoice & 1 ? AM_WHEEL : AM_TIME;
    Settings.m_iDirection = cChoice & 2 ? -1 : 1;
    Settings.m_szInterval = 1 + (cChoice >> 2) % 8;
    Run.uInterval = Settings.m_szInterval;
    if (Settings.m_MeasMode == AM_WHEEL)
    {
        Run.PositionKind = T_CU_Link::MEK_WHEEL_POSITION;
        Run.iSign = Settings.m_iDirection;
    }
    return Settings;
}

void CheckLosses(const TSeenRun& Run)
{
    const T_CU_Link::TLosses Losses = Link().GetLosses();
    Check(Losses.m_ulTraces <= Run.ulBetween + Run.ulAfterLast);
    Check(Losses.m_ulAfterLast <= Run.ulAfterLast && Losses.m_ulAfterLast <= Losses.m_ulTraces);
    Check(!(Losses.m_bBeforeFirst && Losses.m_bMayBeforeFirst));
    Check(Run.bTrace || !Losses.m_ulTraces);
}

// The run as the input chooses it, and whether it goes on.
struct TFuzzRun
{
    T_CU_Link::TMeasSettings Settings;
    TSeenRun Seen;
    bool bGoesOn = true;
};

bool Operate(TFuzzRun& Run, uint8_t cOperation, std::vector<uint8_t>& Record)
{
    switch (cOperation % 3)
    {
    case 0:
        FileFrameToUnit(Record, (cOperation & 4) != 0);
        break;
    case 1:
        Run.bGoesOn = HandOn(Run.Settings, Run.Seen);
        break;
    default:
        if (Record.size() >= 2)
            TLinkReplay::StopSent(Link(), static_cast<unsigned short>(Record[0] << 8 | Record[1]));
        break;
    }
    return Run.bGoesOn;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t szSize)
{
    if (szSize < 2)
        return 0;
    eth_SetOwnAddress(FUZZ_UNIT);
    TFuzzRun Run;
    Run.Settings = RunSettings(pData[0], Run.Seen);
    g_Ethernet.init_buffers();
    eth_EmptyDataRingAt(ETH_DATA_RING_WORDS - 1 - START_STEP_WORDS * pData[1]);
    eth_BeginCollect();
    TLinkReplay::Begin(Link(), Run.Settings, 0);
    ForEachRecord(pData, szSize, 2,
                  [&Run](uint8_t cOperation, std::vector<uint8_t>& Record)
                  { return Operate(Run, cOperation, Record); });
    if (Run.bGoesOn)
        HandOn(Run.Settings, Run.Seen);
    TLinkReplay::End(Link());
    CheckLosses(Run.Seen);
    return 0;
}
