#ifndef YRB_APP_ETHERNET_H
#define YRB_APP_ETHERNET_H

// The unit's end of the CU link: raw Ethernet frames of their own EtherType
// on "eth0". Commands go out as fixed 104-byte frames; a receiver thread
// files every frame the CU sends into one of three rings (answers, error
// reports, measurement data), and a transaction sends a command and waits
// for the answer that echoes its counter. Every multi-byte field on the wire
// is big-endian. The only user is the CU link; nothing here throws.

#include "YRB_YTL/critical_section.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

const unsigned ETH_ADDRESS_SIZE = 6;
const unsigned short ETH_TYPE_CU = 0x5555;
const unsigned ETH_COMMAND_FRAME_SIZE = 104;
// The command that finds the CU: always broadcast, and its answer tells the
// CU's address.
const unsigned short ETH_CODE_FIND_CU = 0xFFFF;
// The command sent at close only so that a frame passes the capture.
const unsigned short ETH_CODE_WAKE_UP = 1111;

// Kinds of the frames from the CU.
const unsigned char ETH_KIND_ANSWER = 1;
const unsigned char ETH_KIND_DATA = 2;
const unsigned char ETH_KIND_ERROR = 3;

// The fuzz build's ring is smaller (CMakeLists.txt).
#ifdef YRB_FUZZ_DATA_RING_WORDS
const unsigned ETH_DATA_RING_WORDS = YRB_FUZZ_DATA_RING_WORDS;
#else
const unsigned ETH_DATA_RING_WORDS = 256000;
#endif
// An answer and an error ring each have this many entries, of which one
// always stays free.
const unsigned ETH_RING_ENTRIES = 100;
const unsigned ETH_ANSWER_PAYLOAD = 24;

// Polls of ETH_ANSWER_POLL_MS that a transaction waits for its answer,
// unless it names its own wait.
const unsigned ETH_DEFAULT_TIME_OUT = 100;
const unsigned ETH_ANSWER_POLL_MS = 8;

// The receiver waits this long on a silent capture before it looks again,
// and pauses this long after a read of the capture failed: a receiver that
// is not held up looks at the capture at least every ETH_LONGEST_LOOK_MS.
const unsigned ETH_READ_TIME_OUT_MS = 10;
const unsigned ETH_READ_ERROR_PAUSE_MS = 500;
const unsigned ETH_LONGEST_LOOK_MS = ETH_READ_ERROR_PAUSE_MS + ETH_READ_TIME_OUT_MS;
// A receiver that has not looked at the capture for this long after a wait
// for it began is taken to hang, not to be late: the wait ends.
const unsigned ETH_RECEIVER_HANG_MS = 10000;

// A loss the receiver marked in the data ring, and what showed it. A packet
// whose number jumped shows packets missing from the CU's numbering ahead
// of it; when it is a reply (an answer or an error report), what was lost
// lies before the CU's reply to that command. A loss within a packet (a
// frame lost or cut, a packet without room in the ring) is one of data.
// Losses marked at one place add up: shown on a reply only where each was,
// the last one's counter kept.
struct TLossMark
{
    // From the start of the span that the reader consumed.
    unsigned m_uOffset = 0;
    bool m_bOnReply = false;
    unsigned short m_wReplyCounter = 0;
};

// The losses in a span of the data ring that the reader consumed: a packet
// or frame the receiver dropped where the word at the offset was to be
// written, so the data from there on does not follow on from the data
// before it. Ascending offsets, each once.
class TLossMarks
{
public:
    // No mark in the span.
    bool Empty() const { return m_Marks.empty(); }
    // A mark at a word offset in [uFrom, uTo) that Counts takes.
    template <class TCounts> bool AnyIn(unsigned uFrom, unsigned uTo, TCounts Counts) const
    {
        for (auto It = FirstFrom(uFrom); It != m_Marks.end() && It->m_uOffset < uTo; ++It)
            if (Counts(*It))
                return true;
        return false;
    }
    bool AnyIn(unsigned uFrom, unsigned uTo) const
    {
        return AnyIn(uFrom, uTo, [](const TLossMark&) { return true; });
    }

    std::vector<TLossMark>::const_iterator begin() const { return m_Marks.begin(); }
    std::vector<TLossMark>::const_iterator end() const { return m_Marks.end(); }

    void Clear() { m_Marks.clear(); }
    // Beyond every offset held.
    void Add(const TLossMark& Mark) { m_Marks.push_back(Mark); }

private:
    std::vector<TLossMark>::const_iterator FirstFrom(unsigned uFrom) const;

    std::vector<TLossMark> m_Marks;
};

// The words of the data ring from one position up to another, around its
// end: the committed span [uFrom, uTo) of data_come holds that many.
unsigned DataRingWords(unsigned uFrom, unsigned uTo);

// Byte swaps of a 16- and a 32-bit value; each converts in both directions.
unsigned short inv_short(unsigned short wValue);
unsigned int inv_long(unsigned int uValue);

extern const unsigned char g_BroadcastMAC[ETH_ADDRESS_SIZE];

class VD_Ethernet
{
public:
    struct TAnswer
    {
        unsigned short m_wCode;
        unsigned short m_wCounter;
        unsigned char m_Payload[ETH_ANSWER_PAYLOAD];
        // Where the committed data of the data ring ended when the answer
        // was filed: the data before it reached the unit ahead of the
        // answer.
        unsigned m_uDataEnd;
    };

    // An error report: the code byte, the counter of the command it belongs
    // to, a word the link does not read, and the CU's error code.
    struct TErrorReport
    {
        unsigned short m_Words[4];
    };

    VD_Ethernet();
    virtual ~VD_Ethernet();

    VD_Ethernet(const VD_Ethernet&) = delete;
    VD_Ethernet& operator=(const VD_Ethernet&) = delete;

    // 0 done (also when the receiver already runs), -7 already open, -1 the
    // own address of "eth0" not found, -3 the capture (or its receiver) did
    // not start.
    int eth_Init();
    // Stops the receiver and closes the capture. Closed, the transport
    // forgets the CU's address: opened again, it finds the CU anew.
    void eth_Close();

    // One command frame: 0 sent, -2 the send failed, -3 not open (the
    // counter stays as it was).
    int vd_inject(unsigned short wCode, unsigned short wSub, unsigned p1 = 0, unsigned p2 = 0,
                  unsigned p3 = 0, unsigned p4 = 0, unsigned p5 = 0);
    // The transaction, waiting uTimeOut polls for the answer: 0 answered, 1
    // no answer within the time-out (once the receiver has filed what
    // reached the unit by then, or cannot), 200 + e the CU reported error e
    // for this command, -102 the send failed, -103 not open. After 0 the answer
    // area holds the answer, and so does *pAnswer when given. Callers on
    // several threads read *pAnswer: it is filled before the transaction
    // ends, while the next transaction may replace the area at any time.
    int cmd_inject(unsigned short wCode, unsigned short wSub, unsigned p1 = 0, unsigned p2 = 0,
                   unsigned p3 = 0, unsigned p4 = 0, unsigned p5 = 0,
                   unsigned uTimeOut = ETH_DEFAULT_TIME_OUT, TAnswer* pAnswer = nullptr);
    // Sends under the transaction lock without waiting; vd_inject's result.
    // When it went out, the counter the frame carried goes to *pCounter
    // (when given).
    int cmd_inject_nw(unsigned short wCode, unsigned short wSub, unsigned p1 = 0, unsigned p2 = 0,
                      unsigned p3 = 0, unsigned p4 = 0, unsigned p5 = 0,
                      unsigned short* pCounter = nullptr);
    // A transaction whose parameters 1 and 2 carry the double's eight bytes
    // in the host's (little-endian) order on the wire.
    int syscal_inject(unsigned short wCode, unsigned short wSub, double dValue, unsigned p3);

    // Empties the data, answer and error rings and their overflow counts,
    // once no other thread's transaction is pending.
    void init_buffers();
    // 0 when the oldest answer (error report) moved into the answer (error)
    // area, 1 when its ring is empty.
    int read_answ();
    int read_err();
    // False when no data is committed; else the committed span [begin, end)
    // of the data ring, which may wrap past its end. Once a data frame that
    // arrived at or after the data's deadline was filed, the span ends
    // where that frame's packet begins.
    bool data_come(unsigned& uBegin, unsigned& uEnd);
    // Data that reach the unit from then on are no run's: the first data
    // frame that arrives at or after the deadline and everything after it
    // stay out of what data_come gives. Emptying the data ring ends the
    // deadline, and so does end_data_deadline.
    void set_data_deadline(std::chrono::steady_clock::time_point Deadline);
    void end_data_deadline();
    // Whether a data frame that arrived at or after the deadline was filed.
    bool data_deadline_passed();
    // The CU was given up, so no packet follows the last one that came to
    // commit it: a data packet whose last frame came is whole and
    // committed; the words of one whose last frame never came stay out of
    // the committed span, marked lost where the committed data end (unless
    // they lie past the deadline's cut).
    void data_given_up();
    // The reader consumed everything before this position, which lies in
    // the committed span or at its end. The loss marks of the span it
    // consumed are taken with it: into *pLosses when given (and only
    // those), as offsets from the old read position.
    void set_buf_beg(unsigned uPosition, TLossMarks* pLosses = nullptr);
    // Whether a loss was marked where the reader stands, right after the
    // last data it consumed, whatever was committed after it: as when the
    // packets between the last data and an answer were lost, or those
    // between the data handed on and the data past the deadline. The mark
    // is taken, into *pLosses when given (at offset 0).
    bool loss_after_data(TLossMarks* pLosses = nullptr);
    // While kept (a measurement runs), a data frame that finds the data ring
    // full waits in the capture until the reader has made room, instead of
    // dropping its packet. Not kept, the ring drops a packet that does not
    // fit, and a waiting frame goes on. Closing and opening end the keeping.
    void keep_data(bool bKeep);
    // When the last data frame of the CU reached the unit: one that waited
    // in the capture while the receiver could not read came before it was
    // filed. The steady clock's start before the first.
    std::chrono::steady_clock::time_point data_arrived() const;
    // When the receiver last found the capture empty: every frame that
    // reached the unit before then has been filed. A look at a capture that
    // failed, or at none, counts as one that found it empty: it holds
    // nothing the receiver could file. The steady clock's start before the
    // first.
    std::chrono::steady_clock::time_point capture_emptied() const;
    // Whether every frame that reached the unit before the moment has been
    // filed: the receiver found the capture empty after it, or filed a
    // frame that reached the unit after it. So too when the receiver's last
    // look at the capture failed: it can file nothing until a read
    // succeeds again.
    bool filed_through(std::chrono::steady_clock::time_point Moment) const;
    // The receiver's last look at the capture failed, or found none.
    bool capture_failing() const;
    // The element at the read position: its position when it is complete,
    // -1 when the ring is empty, -2 or -3 when it is not yet complete, -4
    // when its length is below 2 or odd.
    int get_element();
    // Moves the read position past that element; false when the committed
    // data ends first or the element's length is below 2 or odd.
    bool next_element();
    // Diagnostics: 1 gives 10 x capture status + sequence error and clears
    // both; 2, 3 and 4 the overflows of the data, answer and error rings; 5
    // the first read-out plus 100 x the data ring's overflows, clearing all
    // three. Any other type comes back unchanged.
    int check_error(int iType);

    // The lock of the transactions: while a thread holds it, no other
    // thread's command goes out, so a look at the link's state and the
    // command sent upon it form one step.
    static TCriticalSection& GetTransactionLock();

    const unsigned short* GetDataRing() const { return m_DataRing; }
    unsigned short* GetDataRing() { return m_DataRing; }
    const TAnswer& GetAnswer() const { return m_Answer; }
    const TErrorReport& GetErrorReport() const { return m_Error; }
    // The counter the last command frame carried.
    unsigned short GetCounter() const { return m_wCounter; }

private:
    int Inject(unsigned short wCode, unsigned short wSub, const unsigned* pParameters,
               unsigned short& wCounter);
    int AwaitAnswer(unsigned short wCounter, unsigned uTimeOut, TAnswer& Answer);
    // The oldest answer into the answer area and into Answer; 1 when none.
    int TakeAnswer(TAnswer& Answer);
    int TakeErrorReports(unsigned short wCounter);
    // The words the element at the position occupies, -1 when it has no
    // valid length.
    int ElementWords(unsigned uPosition) const;

    // Measurement words exactly as received, each still big-endian.
    unsigned short m_DataRing[ETH_DATA_RING_WORDS];
    TAnswer m_Answer;
    TErrorReport m_Error;
    unsigned short m_wCounter;
};

// The one transport of the program.
extern VD_Ethernet g_Ethernet;

// The receiver thread; its argument is the data ring.
void* eth_Collect(void* pDataRing);

// The kernel's buffer of the capture, for frames of the standard MTU.
// Frames that come while the receiver does not read (a loaded unit) wait
// there, each in a slot of 2 KB: at the unit's fastest interval about
// 160 s of traces, at the CU's finest about 16 s. A capture of larger
// frames takes larger slots, and its buffer grows so that it still holds
// at least 10 s of the unit's fastest interval. A kernel that refuses it
// gets halved ones, down to libpcap's default of 2 MB.
const int ETH_CAPTURE_BUFFER_BYTES = 32 * 1024 * 1024;
// The capture buffer eth_Init asks for frames of the standard MTU, and
// grows as larger frames need: ETH_CAPTURE_BUFFER_BYTES in the program.
// Tests make it small, so that the capture drops frames.
extern std::atomic<int> g_iCaptureBufferBytes;
// Asked before a capture is activated with a buffer of that many bytes:
// true refuses the buffer, as a locked-memory limit would. Null in the
// program.
extern std::atomic<bool (*)(int iBytes)> g_pCaptureBufferRefused;

// The receiver's read of the capture: pcap_next_ex in the program. Tests
// put a read that fails in its place, as a capture whose interface went
// away fails.
struct pcap;
struct pcap_pkthdr;
extern std::atomic<int (*)(pcap* pHandle, pcap_pkthdr** ppHeader, const unsigned char** ppData)>
    g_pReadCapture;

// Called by the receiver before each wait on the capture; null in the
// program. Tests hold the receiver there, as a busy unit may, while the CU
// goes on sending; they set it while the receiver runs.
extern std::atomic<void (*)()> g_pBeforeCaptureWait;

// The receiver's state as each start of eth_Collect sets it: no packet seen
// yet, no status, data accepted.
void eth_BeginCollect();

// Empties the data ring, its positions at uPosition: init_buffers sets them
// to 0, and fuzzing starts them near the ring's end, where a long run's
// data and loss marks wrap around it.
void eth_EmptyDataRingAt(unsigned uPosition);

// What the receiver does with one captured frame of szCapturedLength bytes,
// szWireLength on the cable, filing data into the given ring. A frame it
// cannot trust changes nothing: one not addressed to the unit, of another
// EtherType, too short for its kind, a last data frame whose pad count
// exceeds its payload, or one from another source once the CU is known
// (except the CU's answer to an outstanding search, which is how a
// replaced CU is found). A frame of the CU that the capture cut short is a
// loss. Arrived is when the frame reached the unit: the capture stamps the
// frames the receiver reads.
void eth_FileFrame(
    unsigned short* pDataRing, const unsigned char* pFrame, unsigned szCapturedLength,
    unsigned szWireLength,
    std::chrono::steady_clock::time_point Arrived = std::chrono::steady_clock::now());

// The unit's own address; eth_Init sets it from "eth0".
void eth_SetOwnAddress(const unsigned char* pAddress);

// Debug dump of the last frame the receiver handled, on standard output.
void print_frame();

// Filing into the answer and error rings (the receiver's): a full ring keeps
// its unread entries and counts what it drops.
void add_ans(unsigned short wCode, unsigned short wCounter, const unsigned char* pPayload);
void add_err(unsigned short w0, unsigned short w1, unsigned short w2, unsigned short w3);

#endif
