/*
 * Tracks which absolute trace numbers a ring of 2048 slots holds, as a half-open window beside one
 * block of floats. A caller moves the window by appending a trace or requesting a range, then
 * fills the slots of the numbers it gets back; no trace is loaded here. The window therefore names
 * traces before their data has arrived. The block must be allocated before it is cleared or
 * filled.
 */
#include "app/data_buffer.h"

#include "YRB_YTL/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

typedef TSegment<unsigned> TTraces;

bool IsEmpty(const TTraces& Traces)
{
    return Traces.m_First == Traces.m_Last;
}

// Nothing in common; a request that only touches the window overlaps it.
bool AreApart(const TTraces& Request, const TTraces& Window)
{
    return Request.m_Last < Window.m_First || Request.m_First > Window.m_Last;
}

// The first 2048 traces from a start, the last 2048 up to an end; 64-bit, so
// that no end of the number range wraps.
unsigned RingEndFrom(unsigned uFirst, unsigned uLimit)
{
    return static_cast<unsigned>(std::min<uint64_t>(uint64_t(uFirst) + TDataBuffer::SLOTS, uLimit));
}

unsigned RingStartBefore(unsigned uLast, unsigned uLimit)
{
    // Signed, as the difference can fall below zero: an end of 100 gives -1948, and the limit
    // wins.
    return static_cast<unsigned>(
        std::max<int64_t>(int64_t(uLast) - TDataBuffer::SLOTS, int64_t(uLimit)));
}

} // namespace

void TDataBuffer::Allocate()
{
    Release();
    m_pData = new (std::nothrow) float[BLOCK_FLOATS];
    YRB_CHECK("Insufficient memory for data buffer" && m_pData);
    m_Window = TTraces(0, 0);
}

void TDataBuffer::Release()
{
    delete[] m_pData;
    m_pData = nullptr;
}

void TDataBuffer::ClearData()
{
    std::memset(m_pData, 0, RING_FLOATS * sizeof(float));
    m_Window = TTraces(0, 0);
}

unsigned TDataBuffer::AddTrace()
{
    ++m_Window.m_Last;
    // A full window [0, 2048) becomes [1, 2049): trace 2048 takes slot 0, which trace 0 gives up.
    if (m_Window.m_Last - m_Window.m_First > SLOTS)
        ++m_Window.m_First;
    return m_Window.m_Last - 1;
}

unsigned TDataBuffer::EnsureRangeIsCovered(const TTraces& Request, TTraces* pOut)
{
    TTraces& Window = m_Window;
    if (IsEmpty(Request))
        return 0;
    if (IsEmpty(Window) || AreApart(Request, Window))
    {
        pOut[0] = Window = Request;
        return 1;
    }
    const bool bInFront = Request.m_First < Window.m_First;
    const bool bBehind = Request.m_Last > Window.m_Last;
    if (bInFront && bBehind)
    {
        // The old window's ends are read before it moves: [100, 200) under a request of [50, 300)
        // yields [50, 100) and [200, 300).
        pOut[0] = TTraces(Request.m_First, Window.m_First);
        pOut[1] = TTraces(Window.m_Last, Request.m_Last);
        Window = Request;
        return 2;
    }
    if (bInFront)
    {
        pOut[0] = TTraces(Request.m_First, Window.m_First);
        // For window [1000, 3000) and request [500, 1500) the new window is [500, 2548), since
        // trace 2548 would need slot 500 again.
        Window = TTraces(Request.m_First, RingEndFrom(Request.m_First, Window.m_Last));
        return 1;
    }
    if (bBehind)
    {
        pOut[0] = TTraces(Window.m_Last, Request.m_Last);
        Window = TTraces(RingStartBefore(Request.m_Last, Window.m_First), Request.m_Last);
        return 1;
    }
    return 0;
}

// Unlike EnsureRangeIsCovered, a request reaching past one side shrinks the window to the request;
// one inside it leaves the window alone.
unsigned TDataBuffer::EnsureRangeIsCoveredComplete(const TTraces& Request, TTraces* pOut)
{
    TTraces& Window = m_Window;
    if (IsEmpty(Request))
        return 0;
    const bool bInFront = Request.m_First < Window.m_First;
    const bool bBehind = Request.m_Last > Window.m_Last;
    if (IsEmpty(Window) || AreApart(Request, Window) || (bInFront && bBehind))
        pOut[0] = Window = Request;
    else if (bInFront)
        pOut[0] = Window = TTraces(Request.m_First, RingEndFrom(Request.m_First, Request.m_Last));
    else if (bBehind)
        pOut[0] = Window =
            TTraces(RingStartBefore(Request.m_Last, Request.m_First), Request.m_Last);
    else
        pOut[0] = Request;
    return 1;
}
