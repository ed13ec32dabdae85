// The measurement stream's elements as bytes: the enumerator's kinds,
// payloads, ends and errors, and where a batch is cut out of the data ring.

#include "app/cu_link.h"

#include "support/meas_elements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

typedef T_CU_Link::TMeasElemEnum TEnum;

// Bytes must not be empty, since pop_back on an empty vector is undefined. It arrives by value, so
// the caller's element stays whole.
TBytes WithoutLast(TBytes Bytes)
{
    Bytes.pop_back();
    return Bytes;
}

// Each known type decoded, and each way an element of a known type is
// skipped: a flag, a payload of the wrong length. Skipped elements are
// consumed all the same.
TEST(MeasElemEnum, KindsAndPayloads)
{
    struct TCase
    {
        const char* pszName;
        TBytes Bytes;
        T_CU_Link::TMeasElemKind Kind;
    };
    // An element is two length bytes, a type byte, a flag byte and the payload. Payload lengths
    // must match the type exactly: a battery takes 2 bytes, so 4 make it MEK_OTHER. A trace needs
    // its 4-byte number and then whole 2-byte samples, so {0, 0, 0, 9, 1} is skipped for the
    // single byte left after the number.
    const TCase Cases[] = {
        {"trace of no samples", Element('f', Words({0x1234, 0x5678})), T_CU_Link::MEK_TRACE},
        {"trace of three samples", Element('f', Words({0, 9, 1, 0xFFFF, 0x8000})),
         T_CU_Link::MEK_TRACE},
        {"trace with an odd payload", Element('f', {0, 0, 0, 9, 1}), T_CU_Link::MEK_OTHER},
        {"trace without a whole number", Element('f', {0, 0}), T_CU_Link::MEK_OTHER},
        {"trace with a flag", Element('f', Words({0, 1}), 1), T_CU_Link::MEK_OTHER},
        {"EM", Element('\\', Words({1, 0xFFFF, 0x7FFF, 0x8000})), T_CU_Link::MEK_EM},
        {"EM of three values", Element('\\', Words({1, 2, 3})), T_CU_Link::MEK_OTHER},
        {"wheel position", Element(':', Words({0xFFFF, 0xFFFE})), T_CU_Link::MEK_WHEEL_POSITION},
        {"time position", Element(';', Words({1, 2})), T_CU_Link::MEK_TIME_POSITION},
        {"buttons", Element(']', Words({0x0009})), T_CU_Link::MEK_BUTTONS},
        {"buttons with a flag", Element(']', Words({0x000F}), 1), T_CU_Link::MEK_OTHER},
        {"value", Element('@', Words({0xBEEF})), T_CU_Link::MEK_VALUE},
        {"battery", Element('M', Words({402})), T_CU_Link::MEK_BATTERY},
        {"battery of four bytes", Element('M', Words({402, 0})), T_CU_Link::MEK_OTHER},
        {"unknown type", Element('x', Words({1})), T_CU_Link::MEK_OTHER},
        {"no payload", Element('M', {}), T_CU_Link::MEK_OTHER},
    };
    for (const TCase& Case : Cases)
    {
        // The time position behind each case is a landmark: reading 77 from it shows that the
        // element before was consumed by exactly its own length, even when it was skipped.
        const TBytes Bytes = Join({Case.Bytes, TimePosition(77)});
        TEnum Enum(Bytes.data(), Bytes.size());
        // A new enumerator stands before the first element, so one ++ is needed before any decoded
        // member is read.
        EXPECT_EQ(T_CU_Link::MEK_OTHER, Enum.m_Kind) << Case.pszName << ": before the first ++";
        ++Enum;
        EXPECT_EQ(Case.Kind, Enum.m_Kind) << Case.pszName;
        // After a ++ that decodes or skips an element, m_pData already points past it, at the next
        // one.
        EXPECT_EQ(Bytes.data() + Case.Bytes.size(), Enum.m_pData) << Case.pszName;
        ++Enum;
        EXPECT_EQ(T_CU_Link::MEK_TIME_POSITION, Enum.m_Kind) << Case.pszName;
        EXPECT_EQ(77, Enum.m_lPosition) << Case.pszName;
        EXPECT_EQ(T_CU_Link::MEK_END, (++Enum).m_Kind) << Case.pszName;
    }
}

// One pass over a single buffer, with ++ inside the kind checks, so the order of the blocks below
// must follow the order of the elements here. Most kind checks are ASSERTs because the values read
// after them are meaningful for that kind only.
TEST(MeasElemEnum, DecodedValues)
{
    const TBytes Bytes = Join({
        Element('f', Words({0x1234, 0x5678, 1, 0xFFFF, 0x8000})),
        Element('\\', Words({1, 0xFFFF, 0x7FFF, 0x8000})),
        Element(':', Words({0xFFFF, 0xFFFE})),
        Element(']', Words({0x0009})),
        Element('@', Words({0xBEEF})),
        Element('M', Words({402})),
        Element('M', Words({0})),
    });
    TEnum Enum(Bytes.data(), Bytes.size());
    ASSERT_EQ(T_CU_Link::MEK_TRACE, (++Enum).m_Kind);
    // The high word comes first: 0x1234, 0x5678 gives 0x12345678.
    EXPECT_EQ(0x12345678u, Enum.m_dwTraceNumber);
    // Five payload words are 10 bytes; 4 go to the trace number and the other 6 make three
    // samples.
    ASSERT_EQ(3u, Enum.m_szSampleCount);
    // The offset 8 is the 4 header bytes plus the 4 bytes of the trace number.
    EXPECT_EQ(Bytes.data() + 8, Enum.m_pSamples) << "samples stay in the buffer, big-endian";
    EXPECT_EQ(1, Enum.GetSample(0));
    EXPECT_EQ(-1, Enum.GetSample(1));
    EXPECT_EQ(-32768, Enum.GetSample(2));
    // The sevens are a mark: entries that CopySamples must not touch still hold 7 afterwards.
    short Copied[5] = {7, 7, 7, 7, 7};
    Enum.CopySamples(Copied, 5);
    EXPECT_EQ((std::vector<short>{1, -1, -32768, 7, 7}), std::vector<short>(Copied, Copied + 5))
        << "no more than the trace has";
    // Here the requested count is the smaller one: one of three samples is copied, so Copied[4]
    // keeps its 7.
    Enum.CopySamples(Copied + 3, 1);
    EXPECT_EQ(1, Copied[3]);
    EXPECT_EQ(7, Copied[4]);

    ASSERT_EQ(T_CU_Link::MEK_EM, (++Enum).m_Kind);
    EXPECT_EQ((std::vector<short>{1, -1, 32767, -32768}),
              std::vector<short>(Enum.m_EM, Enum.m_EM + 4));
    ASSERT_EQ(T_CU_Link::MEK_WHEEL_POSITION, (++Enum).m_Kind);
    // Both words form one signed 32-bit number: 0xFFFF, 0xFFFE is 0xFFFFFFFE, which is -2.
    EXPECT_EQ(-2, Enum.m_lPosition);
    ASSERT_EQ(T_CU_Link::MEK_BUTTONS, (++Enum).m_Kind);
    // 0x0009 has two bits set, 0 and 3, and exactly two of the four flags come out true.
    EXPECT_TRUE(Enum.m_bPressed[0] && !Enum.m_bPressed[1] && !Enum.m_bLatched[0] &&
                Enum.m_bLatched[1]);
    ASSERT_EQ(T_CU_Link::MEK_VALUE, (++Enum).m_Kind);
    // Unlike trace and EM samples, this word stays unsigned although its top bit is set.
    EXPECT_EQ(0xBEEF, Enum.m_wValue);
    ASSERT_EQ(T_CU_Link::MEK_BATTERY, (++Enum).m_Kind);
    EXPECT_EQ(10.0, Enum.m_dVoltage);
    ASSERT_EQ(T_CU_Link::MEK_BATTERY, (++Enum).m_Kind);
    EXPECT_EQ(T_CU_Link::DecodeBatteryVoltage(511), Enum.m_dVoltage) << "0 counts as 511";
    EXPECT_EQ(T_CU_Link::MEK_END, (++Enum).m_Kind);
    EXPECT_EQ(T_CU_Link::MEK_END, (++Enum).m_Kind) << "and stays there";
}

// A truncated or impossible element ends the walk where it stands.
TEST(MeasElemEnum, ErrorsStopWhereTheyAre)
{
    struct TCase
    {
        const char* pszName;
        TBytes Bytes;
    };
    // The length does not count its own two bytes. A battery element is 6 bytes long with length
    // 4; claiming 6 would need 8 bytes, so it runs past the end. Lengths 0 and 1 cannot even cover
    // the type and flag bytes.
    const TCase Cases[] = {
        {"one byte", {0}},
        {"length 0", Element('M', {}, 0, 0)},
        {"length 1", Element('M', {9}, 0, 1)},
        {"runs past the end", Element('M', Words({402}), 0, 6)},
        {"cut inside", WithoutLast(Trace(5, 4))},
        {"length only", {0, 2}},
    };
    for (const TCase& Case : Cases)
    {
        // The valid EM in front puts the error at byte 12, so a position reset to the start of the
        // buffer would show.
        const TBytes Bytes = Join({EM(), Case.Bytes});
        TEnum Enum(Bytes.data(), Bytes.size());
        ASSERT_EQ(T_CU_Link::MEK_EM, (++Enum).m_Kind) << Case.pszName;
        EXPECT_EQ(T_CU_Link::MEK_ERROR, (++Enum).m_Kind) << Case.pszName;
        EXPECT_EQ(Bytes.data() + EM().size(), Enum.m_pData) << Case.pszName;
        // m_szLeft counts from the start of the bad element, its length bytes included.
        EXPECT_EQ(Case.Bytes.size(), Enum.m_szLeft) << Case.pszName;
    }
    TEnum Empty(nullptr, 0);
    EXPECT_EQ(T_CU_Link::MEK_END, (++Empty).m_Kind);
}

// The data ring as the transport keeps it: words as received.
class MeasBatch : public testing::Test
{
protected:
    MeasBatch() : m_Ring(ETH_DATA_RING_WORDS, 0) {}

    // Puts the bytes into the ring from the word position on, wrapping at
    // its end; the position after them.
    unsigned Put(unsigned uAt, const TBytes& Bytes)
    {
        unsigned char* pRing = reinterpret_cast<unsigned char*>(m_Ring.data());
        const size_t szRingBytes = 2 * size_t(ETH_DATA_RING_WORDS);
        for (size_t i = 0; i < Bytes.size(); ++i)
            pRing[(2 * size_t(uAt) + i) % szRingBytes] = Bytes[i];
        // The modulo makes an end exactly at the ring's last word come back as position 0.
        return static_cast<unsigned>((uAt + Bytes.size() / 2) % ETH_DATA_RING_WORDS);
    }

    // uLimit and the result are counts of words from uBegin; uBegin and uEnd are positions in the
    // ring.
    unsigned Cut(unsigned uBegin, unsigned uEnd, unsigned uLimit)
    {
        return T_CU_Link::MeasBatchWords(m_Ring.data(), uBegin, uEnd, uLimit);
    }

    std::vector<unsigned short> m_Ring;
};

// Traces of 4 samples are 8 words, EM elements 6, time positions 4.
TEST_F(MeasBatch, CutsFallBetweenWholeElements)
{
    const TBytes Stream = Join({Trace(0, 4), EM(), TimePosition(0), Trace(1, 4), EM(),
                                TimePosition(1), Trace(2, 4), TimePosition(2), EM()});
    const TBytes NoEM = Join({Trace(0, 4), TimePosition(0), Trace(1, 4), Trace(2, 4)});
    struct TCase
    {
        const char* pszName;
        const TBytes& Bytes;
        unsigned uLimit;
        unsigned uWords;
    };
    // Stream has boundaries at words 8, 14, 18, 26, 32, 36, 44, 48 and 54. With limit 50, the last
    // trace (36 to 44) and its position (to 48) would fit, but its EM ends at 54, so the cut goes
    // back to 36. In NoEM the trace at 12 is followed by another trace at 20, so limit 21 may cut
    // right after it.
    const TCase Cases[] = {
        {"all within the limit", Stream, 100000, 54},
        {"the limit on a boundary", Stream, 18, 18},
        {"inside a position", Stream, 17, 14},
        {"inside a trace", Stream, 20, 18},
        {"between a trace and its EM", Stream, 26, 18},
        {"between a trace, its position and its EM", Stream, 50, 36},
        {"the EM inside the limit", Stream, 54, 54},
        {"traces without EM are cut after themselves", NoEM, 13, 12},
        {"and after the position", NoEM, 19, 12},
        {"a trace whose EM is not in view", NoEM, 21, 20},
        {"nothing fits", Stream, 7, 0},
        {"a trace and its EM do not fit", Stream, 13, 0},
    };
    for (const TCase& Case : Cases)
    {
        const unsigned uEnd = Put(0, Case.Bytes);
        EXPECT_EQ(Case.uWords, Cut(0, uEnd, Case.uLimit)) << Case.pszName;
    }
}

// An element that passes the commit position, or has no valid length, is
// left where it is: it starts the next batch, where nothing whole is before
// it. Elements of odd length are walked; cuts fall only between words.
TEST_F(MeasBatch, BrokenElementsStayInTheRing)
{
    const TBytes Head = Join({Trace(0, 4), EM()});
    struct TCase
    {
        const char* pszName;
        TBytes Tail;
        unsigned uWords;
        unsigned uWordsAfterHead;
    };
    // An element with one payload byte takes 5 bytes. Two of them and a time position make 18
    // bytes, 9 words, so 14 + 9 = 23. With one, the position ends at byte 13, inside a word, and
    // the cut stays at 14.
    const TCase Cases[] = {
        {"runs past the commit position", Element('M', Words({402}), 0, 8), 14, 0},
        {"length 0", Element('M', Words({402}), 0, 0), 14, 0},
        {"odd lengths", Join({Element('x', {1}), Element('y', {2}), TimePosition(0)}), 23, 9},
        {"odd length, then a stray byte", Join({Element('x', {1}), TimePosition(0), {0}}), 14, 0},
    };
    for (const TCase& Case : Cases)
    {
        const unsigned uEnd = Put(0, Join({Head, Case.Tail}));
        EXPECT_EQ(Case.uWords, Cut(0, uEnd, 100000)) << Case.pszName;
        // Word 14 is where Head ends, so this is the next batch, starting at the tail itself.
        EXPECT_EQ(Case.uWordsAfterHead, Cut(14, uEnd, 100000)) << Case.pszName;
    }
}

TEST_F(MeasBatch, ElementsWrapAtTheRingsEnd)
{
    const TBytes Stream = Join({Trace(0, 4), EM(), Trace(1, 4), EM()});
    // The stream is 28 words long, so the ring's end falls after each of its words in turn; at 28
    // it fits exactly and uEnd is 0.
    for (unsigned uBack = 1; uBack <= 28; ++uBack)
    {
        const unsigned uBegin = ETH_DATA_RING_WORDS - uBack;
        const unsigned uEnd = Put(uBegin, Stream);
        EXPECT_EQ(28u, Cut(uBegin, uEnd, 100000)) << uBack;
        // Limit 27 is one word short of the second EM, so its trace is held back too and only the
        // first pair, 8 + 6 words, remains.
        EXPECT_EQ(14u, Cut(uBegin, uEnd, 27)) << uBack;
    }
}

} // namespace
