#ifndef YRB_APP_DATA_BUFFER_H
#define YRB_APP_DATA_BUFFER_H

#include "YRB_YTL/basic_bitypes.h"

// The display trace ring: the processed traces of the profile being shown,
// which the recording screens fill and the measurement view draws. Trace t
// lives in slot t & 2047; within a slot, floats 0 to rows - 1 hold the
// filtered and resampled trace and floats 508 to 511 its four EM values.
// The window says which absolute trace numbers the ring holds.
//
// The ring has no lock of its own: its users hold the recursive mutex of the
// screen that owns the recording. The 3D evaluation screens use the whole
// block as a scratch image of 512-float rows while no recording screen is
// open.
class TDataBuffer
{
public:
    static const unsigned SLOTS = 2048;
    static const unsigned SLOT_SIZE = 512;
    static const unsigned SLOT_MASK = SLOTS - 1;
    // Where a slot's four EM values begin.
    static const unsigned EM_OFFSET = 508;
    // 16 MiB of floats; the ring is the first quarter.
    static const unsigned BLOCK_FLOATS = 4194304;
    static const unsigned RING_FLOATS = SLOTS * SLOT_SIZE;

    TDataBuffer() = default;
    ~TDataBuffer() { Release(); }

    TDataBuffer(const TDataBuffer&) = delete;
    TDataBuffer& operator=(const TDataBuffer&) = delete;

    // The block, not cleared; the window becomes [0, 0). Without memory it
    // fails as a verification error.
    void Allocate();
    void Release();
    // Zeroes the ring (not the rest of the block) and empties the window.
    void ClearData();

    // Appends one trace number to the window and returns it; beyond 2048
    // traces the oldest leaves. The caller fills its slot.
    unsigned AddTrace();

    // Moves the window over the request and writes to pOut (room for two)
    // the parts of it that the caller must load into their slots; returns
    // their number. Traces the ring already holds are not named again.
    unsigned EnsureRangeIsCovered(const TSegment<unsigned>& Request, TSegment<unsigned>* pOut);
    // The same when every trace of the request must be processed anew: one
    // segment, the whole request (clipped to 2048 traces where the window
    // moves to one side), or none for an empty request.
    unsigned EnsureRangeIsCoveredComplete(const TSegment<unsigned>& Request,
                                          TSegment<unsigned>* pOut);

    // The slot of an absolute trace number.
    float* GetSlot(unsigned uTrace) { return m_pData + (uTrace & SLOT_MASK) * SLOT_SIZE; }
    const float* GetSlot(unsigned uTrace) const
    {
        return m_pData + (uTrace & SLOT_MASK) * SLOT_SIZE;
    }

    float* m_pData = nullptr;
    TSegment<unsigned> m_Window;
};

#endif
