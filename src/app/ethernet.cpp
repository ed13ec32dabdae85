#include "app/ethernet.h"

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/exceptions.h"

#include <net/if.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

const unsigned char g_BroadcastMAC[ETH_ADDRESS_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

namespace
{

const char* const INTERFACE_NAME = "eth0";
// A frame is the interface's MTU and the Ethernet header ahead of it (its
// checksum is not captured). The longest one is that of the largest MTU
// there is; the receiver keeps a copy of it.
const int ETHERNET_HEADER_BYTES = 14;
const int LONGEST_FRAME = 65535 + ETHERNET_HEADER_BYTES;
// The capture's snapshot is the interface's largest frame, and never less
// than that of the standard MTU.
const int LEAST_SNAPSHOT = 1500 + ETHERNET_HEADER_BYTES;
// The capture's buffer holds a stall of the receiver this long at the
// unit's fastest interval: a trace every 10 ticks of 1/1024 s, each in a
// frame of its own.
const long long STALL_SECONDS = 10;
const long long FASTEST_FRAMES_PER_SECOND = (1024 + 9) / 10;
// Each frame takes a slot of the buffer: the snapshot and the kernel's
// header of the frame, in blocks of powers of two.
const int SLOT_HEADER_BYTES = 128;
// libpcap's own buffer, when none is asked for: the capture asks no less.
const int DEFAULT_CAPTURE_BUFFER_BYTES = 2 * 1024 * 1024;
const unsigned SEND_PAUSE_MS = 5;

// Frame layout. Frames from the CU: packet number, kind, code and counter
// after the EtherType, the payload, and a trailer at the very end (pad
// count, last-frame flag, frame number). Commands: counter, code, sub-code
// and five parameters, then zeros and the same trailer.
const unsigned OFFSET_SOURCE = 6;
const unsigned OFFSET_TYPE = 12;
const unsigned OFFSET_PACKET = 14;
const unsigned OFFSET_KIND = 16;
const unsigned OFFSET_CODE = 17;
const unsigned OFFSET_COUNTER = 18;
const unsigned OFFSET_PAYLOAD = 20;
const unsigned OFFSET_COMMAND_CODE = 16;
const unsigned OFFSET_COMMAND_SUB = 18;
const unsigned OFFSET_PARAMETERS = 20;
const unsigned PARAMETER_COUNT = 5;
const unsigned TRAILER_SIZE = 4;
const unsigned FRAME_OVERHEAD = OFFSET_PAYLOAD + TRAILER_SIZE;
// Shorter frames of their kind would put the trailer over the fields.
const unsigned MIN_ANSWER_FRAME = OFFSET_PAYLOAD + ETH_ANSWER_PAYLOAD + TRAILER_SIZE;
const unsigned MIN_ERROR_FRAME = OFFSET_PAYLOAD + 4 + TRAILER_SIZE;

// Where the receiver lost data: positions of the data ring, each marked at
// the commit position, where the lost data would have gone, and taken by
// the reader with the span it consumes. The commit position only moves on
// around the ring and never passes the read position, so the marks lie in
// the order they were set from the read position on, and a loss marked
// where the last mark lies joins that mark. At most one mark per position
// of the ring is pending: the queue never fills, and the receiver never
// allocates. Without a loss, the reader's take costs nothing. A queued
// mark's offset is its ring position.
class TLossQueue
{
public:
    void Mark(unsigned uPosition, TLossMark Loss)
    {
        if (m_uCount)
        {
            TLossMark& Last = m_Marks[Slot(m_uCount - 1)];
            // One place, one loss: shown on a reply only where each loss in
            // it was, as a reply explains no data lost within a packet, and
            // all of it ahead of the last reply, whose counter it keeps.
            if (Last.m_uOffset == uPosition)
            {
                Last.m_bOnReply = Last.m_bOnReply && Loss.m_bOnReply;
                Last.m_wReplyCounter = Loss.m_wReplyCounter;
                return;
            }
        }
        Loss.m_uOffset = uPosition;
        m_Marks[Slot(m_uCount)] = Loss;
        ++m_uCount;
    }

    // Takes the marks that lie in the uWords words from uBegin on, into
    // *pTaken when given, as offsets from uBegin; whether there were any.
    bool Take(unsigned uBegin, unsigned uWords, TLossMarks* pTaken)
    {
        bool bTaken = false;
        while (m_uCount)
        {
            TLossMark Mark = m_Marks[m_uFirst];
            Mark.m_uOffset = DataRingWords(uBegin, Mark.m_uOffset);
            if (Mark.m_uOffset >= uWords)
                break;
            if (pTaken)
                pTaken->Add(Mark);
            m_uFirst = Slot(1);
            --m_uCount;
            bTaken = true;
        }
        return bTaken;
    }

    void Clear() { m_uFirst = m_uCount = 0; }

private:
    unsigned Slot(unsigned i) const { return (m_uFirst + i) % ETH_DATA_RING_WORDS; }

    TLossMark m_Marks[ETH_DATA_RING_WORDS] = {};
    unsigned m_uFirst = 0;
    unsigned m_uCount = 0;
};

// Answer ring entries share the answer area's layout, error ring entries the
// error area's.
typedef VD_Ethernet::TAnswer TAnswerEntry;
typedef VD_Ethernet::TErrorReport TErrorEntry;

// The capture and the frames. The handle changes only under eth_mtx4; the
// receiver reads it without a lock, as it runs only while the handle is open.
pcap_t* handle = nullptr;
pcap_pkthdr header;
unsigned char frame[LONGEST_FRAME];
unsigned char out_fr[ETH_COMMAND_FRAME_SIZE];

std::atomic<bool> eth_listening(false);
void* eth_Thread = nullptr;

// Data ring (its condition: the reader made room, or a frame kept from it
// must no longer wait), answer ring, error ring, command frame template
// (with the CU's address and its learning), transaction. Never two ring
// locks at once; the transaction lock comes before any other.
TConditionVariable eth_ring;
TCriticalSection& eth_mtx1 = eth_ring.GetSection();
TCriticalSection eth_mtx2(true);
TCriticalSection eth_mtx3(true);
TCriticalSection eth_mtx4(true);
TCriticalSection eth_mtx5(true);

// Data ring positions: read, commit (end of the last complete packet) and
// write (the packet being received).
unsigned buf_beg = 0;
unsigned buf_end = 0;
unsigned m_buf_end = 0;
int buf_over = 0;
// While set (a measurement runs), a data frame that finds the ring full
// waits for the reader to make room instead of dropping its packet.
bool data_kept = false;
// The words after the commit position are a packet whose last frame came.
bool packet_ended = false;
TLossQueue loss_marks;
// When the last data frame of the CU reached the unit, when the receiver
// last found the capture empty, and when the last frame it filed reached
// the unit, on the steady clock; and whether its last look failed.
std::atomic<std::chrono::steady_clock::rep> data_arrival{0};
std::atomic<std::chrono::steady_clock::rep> capture_empty{0};
std::atomic<std::chrono::steady_clock::rep> frame_filed{0};
std::atomic<bool> capture_failed{false};
// The data's deadline, while one is set, and where the data that arrived
// at or after it begin, once such data came.
bool data_deadline_set = false;
std::chrono::steady_clock::time_point data_deadline;
bool data_deadline_cut = false;
unsigned data_cut_at = 0;

TAnswerEntry crb[ETH_RING_ENTRIES];
unsigned crb1 = 0;
unsigned crb2 = 0;
int crb_over = 0;

TErrorEntry erb[ETH_RING_ENTRIES];
unsigned erb1 = 0;
unsigned erb2 = 0;
int erb_over = 0;

// The receiver's sequence state, the last frame's trailer, and whether the
// packet's data is still taken.
bool f_pkt = true;
unsigned short prev_pn = 0;
unsigned short prev_fn = 0;
bool prev_lf = true;
unsigned char refuse = 0;
unsigned char last_frame = 0;
unsigned short frame_num = 0;
bool accept_packet = true;

// Capture status (1 the last read timed out, 2 read error or no handle) and
// the last sequence error (3 to 6).
std::atomic<int> rec_error_1(0);
std::atomic<int> rec_error_2(0);

// The CU's address, under eth_mtx4. Until it is known every source counts
// as the CU; afterwards frames from any other source are dropped unread,
// since any host on the cable could send them. Each search (a command with
// code ETH_CODE_FIND_CU) opens learning: only the answer that carries that
// command's counter and the search code as its first word tells the CU's
// address, and it passes even from another source, so a replaced CU is
// found at the next connect.
bool cu_known = false;
unsigned char cu_address[ETH_ADDRESS_SIZE];
bool learning = false;
unsigned short learn_counter = 0;

const int CAPTURE_TIMED_OUT = 1;
const int CAPTURE_FAILED = 2;
const int SEQUENCE_PACKET_JUMP = 3;
const int SEQUENCE_FRAME_JUMP = 4;
const int SEQUENCE_UNFINISHED_PACKET = 5;
const int SEQUENCE_FRAME_AFTER_LAST = 6;

unsigned short ReadWord(const unsigned char* p)
{
    return static_cast<unsigned short>(p[0] << 8 | p[1]);
}

void WriteWord(unsigned char* p, unsigned short wValue)
{
    p[0] = static_cast<unsigned char>(wValue >> 8);
    p[1] = static_cast<unsigned char>(wValue);
}

void WriteLong(unsigned char* p, unsigned uValue)
{
    WriteWord(p, static_cast<unsigned short>(uValue >> 16));
    WriteWord(p + 2, static_cast<unsigned short>(uValue));
}

unsigned NextIndex(unsigned uIndex, unsigned uSize)
{
    return uIndex + 1 == uSize ? 0 : uIndex + 1;
}

// A full ring keeps its unread entries: the entry just written stays
// unreadable, and the next one overwrites it.
template <class TEntry>
void AddToRing(TCriticalSection& Lock, TEntry* pRing, unsigned& uRead, unsigned& uWrite,
               int& iOverflows, const TEntry& Entry)
{
    TCriticalSectionLocker Locker(Lock);
    pRing[uWrite] = Entry;
    const unsigned uNext = NextIndex(uWrite, ETH_RING_ENTRIES);
    if (uNext == uRead)
        ++iOverflows;
    else
        uWrite = uNext;
}

// The write index is read under the lock, where the receiver thread moves it.
template <class TEntry>
int TakeFromRing(TCriticalSection& Lock, const TEntry* pRing, unsigned& uRead,
                 const unsigned& uWrite, TEntry& Area)
{
    TCriticalSectionLocker Locker(Lock);
    if (uRead == uWrite)
        return 1;
    Area = pRing[uRead];
    uRead = NextIndex(uRead, ETH_RING_ENTRIES);
    return 0;
}

template <class TEntry>
void EmptyRing(TCriticalSection& Lock, TEntry* pRing, unsigned& uRead, unsigned& uWrite,
               int& iOverflows)
{
    TCriticalSectionLocker Locker(Lock);
    memset(pRing, 0, sizeof(TEntry) * ETH_RING_ENTRIES);
    uRead = uWrite = 0;
    iOverflows = 0;
}

int ReadCount(int& iCount, TCriticalSection& Lock)
{
    TCriticalSectionLocker Locker(Lock);
    return iCount;
}

// One request about the interface; false when it cannot be asked.
bool AskInterface(unsigned long ulRequest, ifreq& Request)
{
    const int iSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (iSocket < 0)
        return false;
    memset(&Request, 0, sizeof Request);
    strncpy(Request.ifr_name, INTERFACE_NAME, IFNAMSIZ - 1);
    const bool bAnswered = ioctl(iSocket, ulRequest, &Request) == 0;
    close(iSocket);
    return bAnswered;
}

bool ReadOwnAddress(unsigned char* pAddress)
{
    ifreq Request;
    if (!AskInterface(SIOCGIFHWADDR, Request))
        return false;
    memcpy(pAddress, Request.ifr_hwaddr.sa_data, ETH_ADDRESS_SIZE);
    return true;
}

// The protocol sets no limit on a frame's length: the CU may send frames
// as long as the interface carries, and a frame cut short loses its
// trailer.
int CaptureSnapshot()
{
    ifreq Request;
    const int iMTU = AskInterface(SIOCGIFMTU, Request) ? Request.ifr_mtu : 0;
    return std::clamp(iMTU + ETHERNET_HEADER_BYTES, LEAST_SNAPSHOT, LONGEST_FRAME);
}

int SlotBytes(int iSnapshot)
{
    int iSlot = 1;
    while (iSlot < iSnapshot + SLOT_HEADER_BYTES)
        iSlot *= 2;
    return iSlot;
}

// The buffer asked for the standard snapshot holds the stall and more; a
// larger snapshot asks for a buffer as much larger as the stall needs.
int CaptureBufferBytes(int iSnapshot)
{
    const long long llStall = STALL_SECONDS * FASTEST_FRAMES_PER_SECOND * SlotBytes(iSnapshot);
    const long long llAsked = g_iCaptureBufferBytes;
    if (llStall <= ETH_CAPTURE_BUFFER_BYTES)
        return static_cast<int>(llAsked);
    return static_cast<int>(
        std::min<long long>(INT_MAX, llAsked * llStall / ETH_CAPTURE_BUFFER_BYTES));
}

// Every frame on the interface, promiscuous, unfiltered, each handed on as
// it comes (immediate mode) in a slot of the buffer of its own, the size of
// the snapshot. Buffered in blocks instead, the capture gave up a block at
// every read time-out that held a frame or two, and used up its buffer in
// a stall of little more than a second; so the buffer holds tens of
// seconds of the unit's fastest recording and seconds of the CU's finest
// interval. The capture's own read time-out does not end a read on a
// silent cable (and a capture does not see its own frames, the wake-up at
// close included), so the capture does not block: the receiver waits on
// its descriptor for the read time-out itself.
pcap_t* OpenCapture(int iSnapshot, int iBufferBytes)
{
    char Error[PCAP_ERRBUF_SIZE];
    pcap_t* pHandle = pcap_create(INTERFACE_NAME, Error);
    if (!pHandle)
        return nullptr;
    bool (*pRefused)(int) = g_pCaptureBufferRefused;
    if (pcap_set_snaplen(pHandle, iSnapshot) != 0 || pcap_set_promisc(pHandle, 1) != 0 ||
        pcap_set_timeout(pHandle, static_cast<int>(ETH_READ_TIME_OUT_MS)) != 0 ||
        pcap_set_immediate_mode(pHandle, 1) != 0 ||
        pcap_set_buffer_size(pHandle, iBufferBytes) != 0 ||
        (pRefused && pRefused(iBufferBytes)) || pcap_activate(pHandle) < 0 ||
        pcap_setnonblock(pHandle, 1, Error) != 0 || pcap_get_selectable_fd(pHandle) < 0)
    {
        pcap_close(pHandle);
        return nullptr;
    }
    return pHandle;
}

// A buffer the kernel refuses (a locked-memory limit) is halved until it is
// granted, down to libpcap's default; a smaller one than asked is printed.
pcap_t* OpenCaptureWithBuffer()
{
    const int iSnapshot = CaptureSnapshot();
    const int iAsked = CaptureBufferBytes(iSnapshot);
    for (int iBytes = iAsked;; iBytes /= 2)
    {
        if (pcap_t* pHandle = OpenCapture(iSnapshot, iBytes))
        {
            if (iBytes < iAsked)
                printf("CU link capture buffer: %d of %d bytes\n", iBytes, iAsked);
            return pHandle;
        }
        if (iBytes / 2 < DEFAULT_CAPTURE_BUFFER_BYTES)
            return nullptr;
    }
}

// ---- The receiver ----

bool IsSearchAnswerLocked(const unsigned char* pFrame)
{
    return learning && pFrame[OFFSET_KIND] == ETH_KIND_ANSWER &&
           ReadWord(pFrame + OFFSET_COUNTER) == learn_counter &&
           ReadWord(pFrame + OFFSET_PAYLOAD) == ETH_CODE_FIND_CU;
}

bool IsForUnit(const unsigned char* pFrame)
{
    TCriticalSectionLocker Locker(eth_mtx4);
    return memcmp(pFrame, out_fr + OFFSET_SOURCE, ETH_ADDRESS_SIZE) == 0 &&
           ReadWord(pFrame + OFFSET_TYPE) == ETH_TYPE_CU;
}

// Whether the frame holds everything its kind is read for. The pad count
// matters only on a packet's last data frame.
bool IsWhole(const unsigned char* pFrame, unsigned szLength)
{
    if (szLength < FRAME_OVERHEAD)
        return false;
    const unsigned char cKind = pFrame[OFFSET_KIND];
    if (cKind == ETH_KIND_ANSWER)
        return szLength >= MIN_ANSWER_FRAME;
    if (cKind == ETH_KIND_ERROR)
        return szLength >= MIN_ERROR_FRAME;
    const unsigned char* pTrailer = pFrame + szLength - TRAILER_SIZE;
    return cKind != ETH_KIND_DATA || !pTrailer[1] || pTrailer[0] <= szLength - FRAME_OVERHEAD;
}

bool IsFromCU(const unsigned char* pFrame)
{
    TCriticalSectionLocker Locker(eth_mtx4);
    return !cu_known || memcmp(pFrame + OFFSET_SOURCE, cu_address, ETH_ADDRESS_SIZE) == 0 ||
           IsSearchAnswerLocked(pFrame);
}

void LearnCU(const unsigned char* pFrame)
{
    TCriticalSectionLocker Locker(eth_mtx4);
    if (!IsSearchAnswerLocked(pFrame))
        return;
    memcpy(cu_address, pFrame + OFFSET_SOURCE, ETH_ADDRESS_SIZE);
    memcpy(out_fr, cu_address, ETH_ADDRESS_SIZE);
    cu_known = true;
    learning = false;
}

// A loss within a packet unless said otherwise.
void MarkLossLocked(const TLossMark& Loss = TLossMark())
{
    loss_marks.Mark(buf_end, Loss);
}

void MarkLoss(const TLossMark& Loss = TLossMark())
{
    TCriticalSectionLocker Locker(eth_mtx1);
    MarkLossLocked(Loss);
}

// What a failed read had to give came after everything the receiver took
// whole: a packet whose last frame came is committed ahead of the mark,
// where the run's end finds it after the last data. Marked where the
// committed data end, the loss would lie inside that packet once a give-up
// commits it, and nothing after the last trace would tell it.
void MarkReadLoss()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    if (packet_ended)
    {
        buf_end = m_buf_end;
        packet_ended = false;
    }
    MarkLossLocked();
}

// Each sequence error lost a frame or a packet on the way, the frames the
// capture had no room for among them; it is marked after whatever it
// leaves committed.
void NoteSequenceError(int iError, const TLossMark& Loss = TLossMark())
{
    rec_error_2 = iError;
    MarkLoss(Loss);
}

// The packets missing ahead of the frame's packet, whose number jumped; a
// reply's first frame tells the command it answers.
TLossMark PacketJump()
{
    TLossMark Loss;
    const unsigned char cKind = frame[OFFSET_KIND];
    Loss.m_bOnReply = frame_num == 1 && (cKind == ETH_KIND_ANSWER || cKind == ETH_KIND_ERROR);
    Loss.m_wReplyCounter = ReadWord(frame + OFFSET_COUNTER);
    return Loss;
}

void DiscardUncommitted()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    m_buf_end = buf_end;
    packet_ended = false;
}

void CommitPacket()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    buf_end = m_buf_end;
    packet_ended = false;
}

// The words received of the packet go, and so do the rest of its frames.
void DropPacket()
{
    DiscardUncommitted();
    accept_packet = false;
}

// A packet's first frame ends the packet before it: committed when its last
// frame came, else discarded.
void BeginPacket(unsigned short wPacket)
{
    if (f_pkt)
    {
        prev_pn = wPacket;
        DiscardUncommitted();
        f_pkt = false;
    }
    else
    {
        if (prev_lf)
            CommitPacket();
        else
        {
            NoteSequenceError(SEQUENCE_UNFINISHED_PACKET);
            DiscardUncommitted();
        }
        ++prev_pn;
    }
    prev_fn = 1;
    accept_packet = true;
}

// A frame that is not its packet's first must go on with the packet being
// received. After a packet that ended with its last frame, it belongs to a
// packet whose first frame was lost: the packet before it is whole and
// kept, the stray one refused. With another packet number, the packets in
// between lost frames too, and those that came can line up with the frame
// numbers expected (one kept its first frames, the next lost as many):
// both are dropped, never spliced into one.
void FollowSequence(unsigned short wPacket)
{
    if (frame_num == 1)
        BeginPacket(wPacket);
    else
    {
        if (prev_lf)
        {
            CommitPacket();
            NoteSequenceError(SEQUENCE_FRAME_AFTER_LAST);
            accept_packet = false;
        }
        else if (wPacket != prev_pn)
            DropPacket();
        ++prev_fn;
    }
    if (wPacket != prev_pn)
    {
        NoteSequenceError(SEQUENCE_PACKET_JUMP, PacketJump());
        prev_pn = wPacket;
    }
    if (prev_fn != frame_num)
    {
        NoteSequenceError(SEQUENCE_FRAME_JUMP);
        DropPacket();
    }
    prev_lf = last_frame != 0;
}

// A frame the capture cut short has lost its trailer: where it stands in
// its packet is unknown. The packet before it is kept when it had ended,
// else dropped, and what follows of the cut frame's packet is refused,
// until the next packet's first frame.
void FileCutFrame(unsigned short wPacket)
{
    if (prev_lf)
        CommitPacket();
    else
        DiscardUncommitted();
    MarkLoss();
    accept_packet = false;
    prev_lf = true;
    prev_pn = wPacket;
}

// While data are kept, a frame waits until the reader has made room for
// it, unless the reader could never make enough (nothing committed is left
// to read) or the receiver stops. With eth_mtx1 held.
void WaitForRoom(unsigned szWords)
{
    while (data_kept && eth_listening && buf_beg != buf_end &&
           (buf_beg + ETH_DATA_RING_WORDS - m_buf_end - 1) % ETH_DATA_RING_WORDS < szWords)
        eth_ring.Wait(INFINITE);
}

// A packet that does not fit is dropped whole; the rest of its frames are
// refused. A packet's last frame ends it whole.
void AppendData(unsigned short* pRing, const unsigned char* pWords, unsigned szWords,
                bool bLastFrame)
{
    TCriticalSectionLocker Locker(eth_mtx1);
    WaitForRoom(szWords);
    for (unsigned i = 0; i < szWords; ++i)
    {
        memcpy(pRing + m_buf_end, pWords + 2 * i, 2);
        m_buf_end = NextIndex(m_buf_end, ETH_DATA_RING_WORDS);
        if (m_buf_end == buf_beg)
        {
            ++buf_over;
            m_buf_end = buf_end;
            packet_ended = false;
            MarkLossLocked();
            accept_packet = false;
            return;
        }
    }
    packet_ended = bLastFrame;
}

void FileByKind(unsigned short* pRing, unsigned szLength)
{
    const unsigned char* pPayload = frame + OFFSET_PAYLOAD;
    const unsigned short wCounter = ReadWord(frame + OFFSET_COUNTER);
    switch (frame[OFFSET_KIND])
    {
    case ETH_KIND_ANSWER:
        add_ans(frame[OFFSET_CODE], wCounter, pPayload);
        LearnCU(frame);
        break;
    case ETH_KIND_ERROR:
        add_err(frame[OFFSET_CODE], wCounter, ReadWord(pPayload), ReadWord(pPayload + 2));
        break;
    case ETH_KIND_DATA:
        if (accept_packet)
        {
            const unsigned szBytes = szLength - FRAME_OVERHEAD - (last_frame ? refuse : 0);
            AppendData(pRing, pPayload, szBytes / 2, last_frame != 0);
        }
        break;
    default:
        break;
    }
}

// The capture stamps a frame by the system clock as it comes: on the
// steady clock, the frame is as much older than now.
std::chrono::steady_clock::time_point ArrivalOf(const timeval& Stamp)
{
    using namespace std::chrono;
    const system_clock::time_point Captured(seconds(Stamp.tv_sec) + microseconds(Stamp.tv_usec));
    const auto Age = std::max(system_clock::now() - Captured, system_clock::duration::zero());
    return steady_clock::now() - duration_cast<steady_clock::duration>(Age);
}

// A data frame of the CU that arrived at or after the deadline begins
// what is no run's: the packet it belongs to, which begins where the
// committed data end once the frame took its place in the sequence, and
// everything after it. A frame the receiver does not trust changes
// nothing.
void NoteDataDeadline(std::chrono::steady_clock::time_point Arrived)
{
    if (frame[OFFSET_KIND] != ETH_KIND_DATA)
        return;
    TCriticalSectionLocker Locker(eth_mtx1);
    if (!data_deadline_set || data_deadline_cut || Arrived < data_deadline)
        return;
    data_deadline_cut = true;
    data_cut_at = buf_end;
}

// A capture found empty when the wait began holds nothing that reached
// the unit before then: it has all been filed. One that failed, or none at
// all, holds nothing the receiver could ever file: a run waiting for it to
// be found empty would wait for ever. What a failed read had to give is
// lost, and marked so.
void CaptureFailed(std::chrono::steady_clock::time_point Looked)
{
    capture_failed = true;
    capture_empty = Looked.time_since_epoch().count();
    rec_error_1 = CAPTURE_FAILED;
    SleepRealTime(ETH_READ_ERROR_PAUSE_MS);
}

void ReadOneFrame(unsigned short* pRing)
{
    if (!handle)
    {
        CaptureFailed(std::chrono::steady_clock::now());
        return;
    }
    if (void (*pWait)() = g_pBeforeCaptureWait)
        pWait();
    const std::chrono::steady_clock::time_point Looked = std::chrono::steady_clock::now();
    pollfd Wait = {pcap_get_selectable_fd(handle), POLLIN, 0};
    pcap_pkthdr* pHeader = nullptr;
    const unsigned char* pData = nullptr;
    const int iRead = poll(&Wait, 1, static_cast<int>(ETH_READ_TIME_OUT_MS)) > 0
                          ? g_pReadCapture.load()(handle, &pHeader, &pData)
                          : 0;
    if (iRead < 0)
    {
        MarkReadLoss();
        CaptureFailed(Looked);
        return;
    }
    capture_failed = false;
    if (iRead == 0)
    {
        rec_error_1 = CAPTURE_TIMED_OUT;
        capture_empty = Looked.time_since_epoch().count();
        return;
    }
    const std::chrono::steady_clock::time_point Arrived = ArrivalOf(pHeader->ts);
    eth_FileFrame(pRing, pData, pHeader->caplen, pHeader->len, Arrived);
    frame_filed = Arrived.time_since_epoch().count();
}

} // namespace

VD_Ethernet g_Ethernet;
std::atomic<void (*)()> g_pBeforeCaptureWait{nullptr};
std::atomic<int (*)(pcap*, pcap_pkthdr**, const unsigned char**)> g_pReadCapture{pcap_next_ex};
std::atomic<int> g_iCaptureBufferBytes{ETH_CAPTURE_BUFFER_BYTES};
std::atomic<bool (*)(int iBytes)> g_pCaptureBufferRefused{nullptr};

unsigned DataRingWords(unsigned uFrom, unsigned uTo)
{
    return (uTo + ETH_DATA_RING_WORDS - uFrom) % ETH_DATA_RING_WORDS;
}

unsigned short inv_short(unsigned short wValue)
{
    return static_cast<unsigned short>(wValue << 8 | wValue >> 8);
}

unsigned int inv_long(unsigned int uValue)
{
    return static_cast<unsigned>(inv_short(static_cast<unsigned short>(uValue))) << 16 |
           inv_short(static_cast<unsigned short>(uValue >> 16));
}

VD_Ethernet::VD_Ethernet() : m_DataRing(), m_Answer(), m_Error(), m_wCounter(1)
{
    memcpy(out_fr, g_BroadcastMAC, ETH_ADDRESS_SIZE);
    WriteWord(out_fr + OFFSET_TYPE, ETH_TYPE_CU);
    unsigned char* pTrailer = out_fr + ETH_COMMAND_FRAME_SIZE - TRAILER_SIZE;
    pTrailer[0] = 0;
    pTrailer[1] = 1;
    WriteWord(pTrailer + 2, 1);
}

VD_Ethernet::~VD_Ethernet()
{
    eth_Close();
}

int VD_Ethernet::eth_Init()
{
    {
        TCriticalSectionLocker Locker(eth_mtx4);
        if (handle)
            return -7;
    }
    unsigned char OwnAddress[ETH_ADDRESS_SIZE];
    if (!ReadOwnAddress(OwnAddress))
        return -1;
    eth_SetOwnAddress(OwnAddress);
    pcap_t* pHandle = OpenCaptureWithBuffer();
    if (!pHandle)
        return -3;
    {
        TCriticalSectionLocker Locker(eth_mtx4);
        handle = pHandle;
    }
    keep_data(false);
    if (eth_Thread)
        return 0;
    init_buffers();
    eth_listening = true;
    try
    {
        eth_Thread = StartThread(eth_Collect, m_DataRing);
    }
    catch (const T_YRB_Exception&)
    {
        GetErrorText() = "";
        eth_listening = false;
        eth_Close();
        return -3;
    }
    return 0;
}

void VD_Ethernet::eth_Close()
{
    if (eth_Thread)
    {
        eth_listening = false;
        {
            TCriticalSectionLocker Locker(eth_mtx1);
            eth_ring.Broadcast();
        }
        vd_inject(ETH_CODE_WAKE_UP, 0);
        WaitForSingleObject(eth_Thread, INFINITE);
        delete static_cast<TSyncObject*>(eth_Thread);
        eth_Thread = nullptr;
        printf("eth destructor: thread is down\n");
    }
    // A run that never ended keeps no data for the next opening.
    keep_data(false);
    TCriticalSectionLocker Locker(eth_mtx4);
    if (handle)
        pcap_close(handle);
    handle = nullptr;
    memcpy(out_fr, g_BroadcastMAC, ETH_ADDRESS_SIZE);
    cu_known = false;
    learning = false;
}

int VD_Ethernet::vd_inject(unsigned short wCode, unsigned short wSub, unsigned p1, unsigned p2,
                           unsigned p3, unsigned p4, unsigned p5)
{
    unsigned short wCounter = 0;
    const unsigned Parameters[PARAMETER_COUNT] = {p1, p2, p3, p4, p5};
    return Inject(wCode, wSub, Parameters, wCounter);
}

int VD_Ethernet::Inject(unsigned short wCode, unsigned short wSub, const unsigned* pParameters,
                        unsigned short& wCounter)
{
    TCriticalSectionLocker Locker(eth_mtx4);
    if (!handle)
        return -3;
    wCounter = ++m_wCounter;
    if (wCode == ETH_CODE_FIND_CU)
    {
        memcpy(out_fr, g_BroadcastMAC, ETH_ADDRESS_SIZE);
        learning = true;
        learn_counter = wCounter;
    }
    WriteWord(out_fr + OFFSET_PACKET, wCounter);
    WriteWord(out_fr + OFFSET_COMMAND_CODE, wCode);
    WriteWord(out_fr + OFFSET_COMMAND_SUB, wSub);
    for (unsigned i = 0; i < PARAMETER_COUNT; ++i)
        WriteLong(out_fr + OFFSET_PARAMETERS + 4 * i, pParameters[i]);
    SleepRealTime(SEND_PAUSE_MS);
    return pcap_sendpacket(handle, out_fr, ETH_COMMAND_FRAME_SIZE) == 0 ? 0 : -2;
}

int VD_Ethernet::cmd_inject(unsigned short wCode, unsigned short wSub, unsigned p1, unsigned p2,
                            unsigned p3, unsigned p4, unsigned p5, unsigned uTimeOut,
                            TAnswer* pAnswer)
{
    TCriticalSectionLocker Locker(eth_mtx5);
    unsigned short wCounter = 0;
    const unsigned Parameters[PARAMETER_COUNT] = {p1, p2, p3, p4, p5};
    const int iSent = Inject(wCode, wSub, Parameters, wCounter);
    if (iSent < 0)
        return iSent - 100;
    TAnswer Answer;
    return AwaitAnswer(wCounter, uTimeOut, pAnswer ? *pAnswer : Answer);
}

// An answer with another counter is late or foreign: it is dropped and the
// wait starts over. The polls count the CU's time to answer; a receiver
// held up meanwhile (a loaded unit) may not yet have filed an answer that
// came in that time, so the transaction times out only once the receiver
// has filed what reached the unit by the last poll, or cannot (its reads
// fail), or has not looked for so long that it hangs. Whether it has is
// judged before the answers are taken: one it filed meanwhile is found.
int VD_Ethernet::AwaitAnswer(unsigned short wCounter, unsigned uTimeOut, TAnswer& Answer)
{
    using std::chrono::steady_clock;
    unsigned uPolls = 0;
    steady_clock::time_point TimedOut;
    for (;;)
    {
        const bool bOver =
            uPolls > uTimeOut &&
            (filed_through(TimedOut) ||
             steady_clock::now() - TimedOut >= std::chrono::milliseconds(ETH_RECEIVER_HANG_MS));
        if (TakeAnswer(Answer) != 0)
        {
            if (bOver)
                return 1;
            SleepRealTime(ETH_ANSWER_POLL_MS);
            if (uPolls <= uTimeOut && ++uPolls > uTimeOut)
                TimedOut = steady_clock::now();
        }
        else if (Answer.m_wCounter != wCounter)
            uPolls = 0;
        else
            return TakeErrorReports(wCounter);
    }
}

int VD_Ethernet::TakeAnswer(TAnswer& Answer)
{
    TCriticalSectionLocker Locker(eth_mtx2);
    if (read_answ() != 0)
        return 1;
    Answer = m_Answer;
    return 0;
}

int VD_Ethernet::TakeErrorReports(unsigned short wCounter)
{
    while (read_err() == 0)
    {
        if (m_Error.m_Words[1] == wCounter)
            return 200 + m_Error.m_Words[3];
    }
    return 0;
}

TCriticalSection& VD_Ethernet::GetTransactionLock()
{
    return eth_mtx5;
}

int VD_Ethernet::cmd_inject_nw(unsigned short wCode, unsigned short wSub, unsigned p1, unsigned p2,
                               unsigned p3, unsigned p4, unsigned p5, unsigned short* pCounter)
{
    TCriticalSectionLocker Locker(eth_mtx5);
    unsigned short wCounter = 0;
    const unsigned Parameters[PARAMETER_COUNT] = {p1, p2, p3, p4, p5};
    const int iSent = Inject(wCode, wSub, Parameters, wCounter);
    if (pCounter && iSent == 0)
        *pCounter = wCounter;
    return iSent;
}

int VD_Ethernet::syscal_inject(unsigned short wCode, unsigned short wSub, double dValue,
                               unsigned p3)
{
    unsigned Halves[2];
    static_assert(sizeof Halves == sizeof dValue, "a double is two parameters");
    memcpy(Halves, &dValue, sizeof Halves);
    return cmd_inject(wCode, wSub, inv_long(Halves[0]), inv_long(Halves[1]), p3);
}

// The answer another thread's transaction waits for (a hand-grip button
// read, say) must not be thrown away with the rest: emptying waits until no
// transaction is pending.
void VD_Ethernet::init_buffers()
{
    TCriticalSectionLocker Transaction(eth_mtx5);
    eth_EmptyDataRingAt(0);
    EmptyRing(eth_mtx2, crb, crb1, crb2, crb_over);
    EmptyRing(eth_mtx3, erb, erb1, erb2, erb_over);
}

int VD_Ethernet::read_answ()
{
    return TakeFromRing(eth_mtx2, crb, crb1, crb2, m_Answer);
}

int VD_Ethernet::read_err()
{
    return TakeFromRing(eth_mtx3, erb, erb1, erb2, m_Error);
}

// The reader never passes the deadline's cut: it lies between the read
// and the commit position.
bool VD_Ethernet::data_come(unsigned& uBegin, unsigned& uEnd)
{
    TCriticalSectionLocker Locker(eth_mtx1);
    const unsigned uCommitted = data_deadline_cut ? data_cut_at : buf_end;
    if (buf_beg == uCommitted)
        return false;
    uBegin = buf_beg;
    uEnd = uCommitted;
    return true;
}

void VD_Ethernet::set_data_deadline(std::chrono::steady_clock::time_point Deadline)
{
    TCriticalSectionLocker Locker(eth_mtx1);
    data_deadline_set = true;
    data_deadline = Deadline;
    data_deadline_cut = false;
}

void VD_Ethernet::end_data_deadline()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    data_deadline_set = false;
    data_deadline_cut = false;
}

bool VD_Ethernet::data_deadline_passed()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    return data_deadline_cut;
}

// Data past the deadline's cut are no run's: nothing of them is told.
void VD_Ethernet::data_given_up()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    if (m_buf_end == buf_end)
        return;
    if (packet_ended)
    {
        buf_end = m_buf_end;
        packet_ended = false;
    }
    else if (!data_deadline_cut)
        MarkLossLocked();
}

void VD_Ethernet::set_buf_beg(unsigned uPosition, TLossMarks* pLosses)
{
    if (pLosses)
        pLosses->Clear();
    TCriticalSectionLocker Locker(eth_mtx1);
    loss_marks.Take(buf_beg, DataRingWords(buf_beg, uPosition), pLosses);
    buf_beg = uPosition;
    eth_ring.Broadcast();
}

std::vector<TLossMark>::const_iterator TLossMarks::FirstFrom(unsigned uFrom) const
{
    return std::lower_bound(m_Marks.begin(), m_Marks.end(), uFrom,
                            [](const TLossMark& Mark, unsigned uOffset)
                            { return Mark.m_uOffset < uOffset; });
}

bool VD_Ethernet::loss_after_data(TLossMarks* pLosses)
{
    if (pLosses)
        pLosses->Clear();
    TCriticalSectionLocker Locker(eth_mtx1);
    return loss_marks.Take(buf_beg, 1, pLosses);
}

std::chrono::steady_clock::time_point VD_Ethernet::data_arrived() const
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(data_arrival));
}

std::chrono::steady_clock::time_point VD_Ethernet::capture_emptied() const
{
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(capture_empty));
}

bool VD_Ethernet::filed_through(std::chrono::steady_clock::time_point Moment) const
{
    const std::chrono::steady_clock::rep Since = Moment.time_since_epoch().count();
    return capture_failed || capture_empty >= Since || frame_filed >= Since;
}

bool VD_Ethernet::capture_failing() const
{
    return capture_failed;
}

void VD_Ethernet::keep_data(bool bKeep)
{
    TCriticalSectionLocker Locker(eth_mtx1);
    data_kept = bKeep;
    eth_ring.Broadcast();
}

// An element starts with its byte length n (big-endian) and occupies
// 1 + n / 2 words. A length below 2 or odd is no element: the walk would
// stand still or lose the word grid.
int VD_Ethernet::ElementWords(unsigned uPosition) const
{
    const short nLength = static_cast<short>(
        ReadWord(reinterpret_cast<const unsigned char*>(m_DataRing + uPosition)));
    if (nLength < 2 || (nLength & 1))
        return -1;
    return 1 + nLength / 2;
}

int VD_Ethernet::get_element()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    if (buf_beg == buf_end)
        return -1;
    const int iWords = ElementWords(buf_beg);
    if (iWords < 0)
        return -4;
    const unsigned uAfter = buf_beg + static_cast<unsigned>(iWords);
    if (uAfter > ETH_DATA_RING_WORDS)
    {
        if (buf_beg < buf_end || buf_end < uAfter - ETH_DATA_RING_WORDS)
            return -2;
    }
    else if (buf_beg < buf_end && buf_end < uAfter)
        return -3;
    return static_cast<int>(buf_beg);
}

bool VD_Ethernet::next_element()
{
    TCriticalSectionLocker Locker(eth_mtx1);
    const int iWords = ElementWords(buf_beg);
    if (iWords < 0)
        return false;
    const unsigned uPassed =
        std::min(static_cast<unsigned>(iWords), DataRingWords(buf_beg, buf_end));
    loss_marks.Take(buf_beg, uPassed, nullptr);
    buf_beg = (buf_beg + uPassed) % ETH_DATA_RING_WORDS;
    eth_ring.Broadcast();
    return uPassed == static_cast<unsigned>(iWords);
}

int VD_Ethernet::check_error(int iType)
{
    switch (iType)
    {
    case 1:
        return 10 * rec_error_1.exchange(0) + rec_error_2.exchange(0);
    case 2:
        return ReadCount(buf_over, eth_mtx1);
    case 3:
        return ReadCount(crb_over, eth_mtx2);
    case 4:
        return ReadCount(erb_over, eth_mtx3);
    case 5:
    {
        TCriticalSectionLocker Locker(eth_mtx1);
        const int iOverflows = buf_over;
        buf_over = 0;
        return 10 * rec_error_1.exchange(0) + rec_error_2.exchange(0) + 100 * iOverflows;
    }
    default:
        return iType;
    }
}

void* eth_Collect(void* pDataRing)
{
    TOuterBlockGuard Guard;
    try
    {
        unsigned short* pRing = static_cast<unsigned short*>(pDataRing);
        eth_BeginCollect();
        while (eth_listening)
            ReadOneFrame(pRing);
    }
    catch (...)
    {
        HandleOuterBlockException();
    }
    return nullptr;
}

void eth_BeginCollect()
{
    f_pkt = true;
    prev_lf = true;
    prev_fn = 0;
    accept_packet = true;
    rec_error_1 = 0;
    rec_error_2 = 0;
    capture_failed = false;
}

void eth_FileFrame(unsigned short* pDataRing, const unsigned char* pFrame,
                   unsigned szCapturedLength, unsigned szWireLength,
                   std::chrono::steady_clock::time_point Arrived)
{
    const unsigned szLength =
        szCapturedLength < sizeof frame ? szCapturedLength : static_cast<unsigned>(sizeof frame);
    if (szLength)
        memcpy(frame, pFrame, szLength);
    header.caplen = szLength;
    header.len = szWireLength;
    if (szLength < FRAME_OVERHEAD || !IsForUnit(frame) || !IsFromCU(frame))
        return;
    if (frame[OFFSET_KIND] == ETH_KIND_DATA)
        data_arrival = Arrived.time_since_epoch().count();
    const unsigned short wPacket = ReadWord(frame + OFFSET_PACKET);
    if (szLength < szWireLength)
    {
        FileCutFrame(wPacket);
        NoteDataDeadline(Arrived);
        return;
    }
    if (!IsWhole(frame, szLength))
        return;
    const unsigned char* pTrailer = frame + szLength - TRAILER_SIZE;
    refuse = pTrailer[0];
    last_frame = pTrailer[1];
    frame_num = ReadWord(pTrailer + 2);
    FollowSequence(wPacket);
    NoteDataDeadline(Arrived);
    FileByKind(pDataRing, szLength);
}

void eth_EmptyDataRingAt(unsigned uPosition)
{
    TCriticalSectionLocker Locker(eth_mtx1);
    buf_beg = buf_end = m_buf_end = uPosition % ETH_DATA_RING_WORDS;
    packet_ended = false;
    buf_over = 0;
    loss_marks.Clear();
    data_deadline_set = false;
    data_deadline_cut = false;
    eth_ring.Broadcast();
}

void eth_SetOwnAddress(const unsigned char* pAddress)
{
    TCriticalSectionLocker Locker(eth_mtx4);
    memcpy(out_fr + OFFSET_SOURCE, pAddress, ETH_ADDRESS_SIZE);
}

void print_frame()
{
    printf("Jacked a packet with length of [%d]\n", static_cast<int>(header.len));
    printf("refuse %d; lf=%d; fn=%d\n", refuse, last_frame, frame_num);
    for (unsigned i = 0; i < header.caplen; ++i)
    {
        printf("%2X ", frame[i]);
        if (i % 16 == 15)
            printf("\n");
    }
}

// Only the receiver moves the commit position, and the transaction lock
// keeps the ring from being emptied while a command waits for its answer.
void add_ans(unsigned short wCode, unsigned short wCounter, const unsigned char* pPayload)
{
    TAnswerEntry Entry;
    Entry.m_wCode = wCode;
    Entry.m_wCounter = wCounter;
    memcpy(Entry.m_Payload, pPayload, ETH_ANSWER_PAYLOAD);
    {
        TCriticalSectionLocker Locker(eth_mtx1);
        Entry.m_uDataEnd = buf_end;
    }
    AddToRing(eth_mtx2, crb, crb1, crb2, crb_over, Entry);
}

void add_err(unsigned short w0, unsigned short w1, unsigned short w2, unsigned short w3)
{
    const TErrorEntry Entry = {{w0, w1, w2, w3}};
    AddToRing(eth_mtx3, erb, erb1, erb2, erb_over, Entry);
}
