/*
 * Checks a ring of trace slots and the half-open window [first, last) of trace numbers it holds.
 * One group of tests works on the memory: allocation, clearing, release, and the slot a trace
 * lands in. The other feeds tables of window and request pairs through a shared checker, which
 * compares the segments to load and the window left afterwards. The last test ties the buffer's
 * lifetime to that of the device globals.
 */
#include "app/data_buffer.h"

#include "app/project_device_globals.h"

#include "YRB_YTL/globals.h"

#include "support/test_toolkit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

typedef TSegment<unsigned> TTraces;

// One table row: the window before the call, the range asked for, the segments to load in the
// order they are reported, and the window afterwards.
struct TWindowCase
{
    TTraces m_Window;
    TTraces m_Request;
    std::vector<TTraces> m_Loads;
    TTraces m_NewWindow;
};

std::vector<TTraces> Covered(TDataBuffer& Buffer, const TTraces& Request, bool bComplete)
{
    // Room for two segments, since a request that sticks out on both sides of the window leaves
    // one gap in front and one behind. Just the first n entries are read.
    TTraces Out[2];
    const unsigned n = bComplete ? Buffer.EnsureRangeIsCoveredComplete(Request, Out)
                                 : Buffer.EnsureRangeIsCovered(Request, Out);
    return std::vector<TTraces>(Out, Out + n);
}

// Each case gets a fresh buffer that is never allocated, so the tables exercise the window
// arithmetic without any sample memory.
void ExpectCases(const std::vector<TWindowCase>& Cases, bool bComplete)
{
    for (const TWindowCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "window [" << Case.m_Window.m_First << ", " << Case.m_Window.m_Last
                     << "), request [" << Case.m_Request.m_First << ", " << Case.m_Request.m_Last
                     << ")");
        TDataBuffer Buffer;
        Buffer.m_Window = Case.m_Window;
        const std::vector<TTraces> Loads = Covered(Buffer, Case.m_Request, bComplete);
        // Guards the indexing below. A failure here leaves this helper, so the remaining cases of
        // the table are not run.
        ASSERT_EQ(Loads.size(), Case.m_Loads.size());
        for (size_t i = 0; i < Loads.size(); ++i)
        {
            EXPECT_EQ(Loads[i].m_First, Case.m_Loads[i].m_First);
            EXPECT_EQ(Loads[i].m_Last, Case.m_Loads[i].m_Last);
        }
        EXPECT_EQ(Buffer.m_Window.m_First, Case.m_NewWindow.m_First);
        EXPECT_EQ(Buffer.m_Window.m_Last, Case.m_NewWindow.m_Last);
    }
}

TEST(DataBufferTest, AllocateClearAndRelease)
{
    TDataBuffer Buffer;
    EXPECT_EQ(Buffer.m_pData, nullptr);
    // First above last marks a buffer without memory; Allocate turns it into the empty window [0,
    // 0).
    EXPECT_EQ(Buffer.m_Window.m_First, 1u);
    EXPECT_EQ(Buffer.m_Window.m_Last, 0u);
    Buffer.Allocate();
    ASSERT_NE(Buffer.m_pData, nullptr);
    EXPECT_EQ(Buffer.m_Window.m_First, 0u);
    EXPECT_EQ(Buffer.m_Window.m_Last, 0u);
    // The whole 16 MiB is there; clearing touches only the ring.
    Buffer.m_pData[TDataBuffer::RING_FLOATS - 1] = 1;
    // The first float past the ring, which catches a clear that runs one element too far.
    Buffer.m_pData[TDataBuffer::RING_FLOATS] = 2;
    Buffer.m_pData[TDataBuffer::BLOCK_FLOATS - 1] = 3;
    // A window that isn't empty, so that the reset to [0, 0) by ClearData shows.
    Buffer.m_Window = TTraces(5, 9);
    Buffer.ClearData();
    EXPECT_EQ(Buffer.m_pData[0], 0.0f);
    EXPECT_EQ(Buffer.m_pData[TDataBuffer::RING_FLOATS - 1], 0.0f);
    EXPECT_EQ(Buffer.m_pData[TDataBuffer::RING_FLOATS], 2.0f);
    EXPECT_EQ(Buffer.m_pData[TDataBuffer::BLOCK_FLOATS - 1], 3.0f);
    EXPECT_EQ(Buffer.m_Window.m_First, 0u);
    EXPECT_EQ(Buffer.m_Window.m_Last, 0u);
    Buffer.Release();
    EXPECT_EQ(Buffer.m_pData, nullptr);
    // A second release must be harmless, with the pointer already null.
    Buffer.Release();
}

TEST(DataBufferTest, AddTraceKeepsTheLast2048)
{
    TDataBuffer Buffer;
    Buffer.Allocate();
    // 2049 traces, one more than the ring holds, so the last one pushes trace 0 out and the window
    // becomes [1, 2049).
    for (unsigned t = 0; t <= 2048; ++t)
        ASSERT_EQ(Buffer.AddTrace(), t);
    EXPECT_EQ(Buffer.m_Window.m_First, 1u);
    EXPECT_EQ(Buffer.m_Window.m_Last, 2049u);
    // Trace 2048 took the slot of the dropped trace 0.
    EXPECT_EQ(Buffer.GetSlot(2048), Buffer.GetSlot(0));
    EXPECT_EQ(Buffer.GetSlot(2048), Buffer.m_pData);
    // Slots lie 512 floats apart, and 2047 is the last before the numbering wraps.
    EXPECT_EQ(Buffer.GetSlot(2047), Buffer.m_pData + 2047 * 512);
}

// The window stays one contiguous run: an overlapping or touching request extends it and loads
// just the gaps, while one further off replaces it. So [10, 99) drops [100, 300), because trace 99
// would be missing between them.
TEST(DataBufferTest, EnsureRangeIsCovered)
{
    const TTraces W(100, 300);
    ExpectCases(
        {
            // Sticking out in front, behind, on both sides.
            {W, {50, 200}, {{50, 100}}, {50, 300}},
            {W, {250, 400}, {{300, 400}}, {100, 400}},
            {W, {50, 400}, {{50, 100}, {300, 400}}, {50, 400}},
            // Inside: nothing to load.
            {W, {120, 200}, {}, W},
            {W, {100, 300}, {}, W},
            // Apart, touching, empty.
            {W, {400, 500}, {{400, 500}}, {400, 500}},
            {W, {10, 99}, {{10, 99}}, {10, 99}},
            {W, {300, 350}, {{300, 350}}, {100, 350}},
            {W, {60, 100}, {{60, 100}}, {60, 300}},
            {W, {200, 200}, {}, W},
            {{0, 0}, {10, 20}, {{10, 20}}, {10, 20}},
            // Traces beyond the ring's 2048 leave at the far end.
            {{0, 2048}, {2048, 2100}, {{2048, 2100}}, {52, 2100}},
            {{1000, 3000}, {500, 1500}, {{500, 1000}}, {500, 2548}},
            {{4000, 6000}, {3500, 4500}, {{3500, 4000}}, {3500, 5548}},
        },
        false);
}

// Here the whole request is loaded again, even the part already held. A request inside the window
// leaves the window as it is; one that sticks out becomes the new window, cut to 2048 traces at
// the far end: [500, 3000) reaching past [0, 1000) keeps 3000 - 2048 = 952 onwards.
TEST(DataBufferTest, EnsureRangeIsCoveredComplete)
{
    const TTraces W(100, 300);
    ExpectCases(
        {
            {W, {120, 200}, {{120, 200}}, W},
            {W, {50, 200}, {{50, 200}}, {50, 200}},
            {W, {250, 400}, {{250, 400}}, {250, 400}},
            {W, {50, 400}, {{50, 400}}, {50, 400}},
            {W, {400, 500}, {{400, 500}}, {400, 500}},
            {W, {200, 200}, {}, W},
            {{0, 0}, {10, 20}, {{10, 20}}, {10, 20}},
            // At most 2048 traces where the window moves to one side.
            {{3000, 4000}, {0, 3500}, {{0, 2048}}, {0, 2048}},
            {{0, 1000}, {500, 3000}, {{952, 3000}}, {952, 3000}},
        },
        true);
}

// The device globals allocate the one ring of the run when they start and
// free it when they stop.
TEST(DataBufferTest, OwnedByTheDeviceGlobals)
{
    TTestToolkit Toolkit;
    Toolkit.Start(TSize<unsigned>(64, 48), 32);
    {
        TGlobalsInitializer Globals(g_ProjectDeviceGlobals);
        ASSERT_NE(g_ProjectDeviceGlobals.m_DataBuffer.m_pData, nullptr);
        EXPECT_EQ(g_ProjectDeviceGlobals.m_DataBuffer.m_Window.m_Last, 0u);
    }
    EXPECT_EQ(g_ProjectDeviceGlobals.m_DataBuffer.m_pData, nullptr);
    Toolkit.Stop();
}

} // namespace
