// The measurement view's column renderers and the screen-buffer copies at 8,
// 16 and 32 bits per pixel: radargram columns against a reference that sums
// every background window anew, the EM strip by its rows, and the copies by
// the display's pixels at a pitch other than the buffer's.

#include "app/custom_controls.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "app/common.h"
#include "app/data_buffer.h"
#include "app/project_device_globals.h"

#include "support/app_screen_fixture.h"
#include "support/column_references.h"
#include "support/surface_map.h"
#include "support/test_toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{

template <class T> struct TPixelDepth;
template <> struct TPixelDepth<uint8_t>
{
    static constexpr unsigned BPP = 8;
};
template <> struct TPixelDepth<uint16_t>
{
    static constexpr unsigned BPP = 16;
};
template <> struct TPixelDepth<uint32_t>
{
    static constexpr unsigned BPP = 32;
};

// Stands for pixels no renderer touched.
template <class T> constexpr T SENTINEL = static_cast<T>(0xA5A5A5A5u);
const size_t SB_PIXELS = static_cast<size_t>(SB_WIDTH) * SB_HEIGHT;

// The toolkit on the dummy display at the pixel type's depth, a screen
// buffer of that type and a trace ring. The display is 320 x 240, so its
// pitch is not the buffer's.
template <class T> class TScreenBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Toolkit.Start(TSize<unsigned>(320, 240), TPixelDepth<T>::BPP);
        ASSERT_EQ(sizeof(T), GetSDL_Screen()->format->BytesPerPixel);
        m_Buffer.assign(SB_PIXELS, SENTINEL<T>);
        m_Ring.Allocate();
        m_Ring.ClearData();
    }

    void TearDown() override
    {
        m_Ring.Release();
        m_Toolkit.Stop();
    }

    T Pixel(unsigned uRow, unsigned uColumn) const
    {
        return m_Buffer[static_cast<size_t>(uRow) * SB_WIDTH + uColumn];
    }

    // Sixty-fourths, so that every window sum is exact in single precision
    // whatever order it is taken in.
    void FillTraces(unsigned uFirst, unsigned uLast)
    {
        for (unsigned t = uFirst; t < uLast; ++t)
            for (unsigned i = 0; i < TDataBuffer::SLOT_SIZE; ++i)
                m_Ring.GetSlot(t)[i] = static_cast<float>(int((t * 7 + i * 13) % 33) - 16) / 64;
    }

    std::vector<T> m_Buffer;
    TDataBuffer m_Ring;
    TTestToolkit m_Toolkit;
};

using TPixelTypes = testing::Types<uint8_t, uint16_t, uint32_t>;
TYPED_TEST_SUITE(TScreenBufferTest, TPixelTypes);

// ---------------------------------------------------------------------------
// Radargram columns

struct TTraceCase
{
    const char* m_pszName;
    unsigned m_uFirst;
    unsigned m_uLast;
    unsigned m_uTotal;
    unsigned m_uRows;
    unsigned m_uHalf;
    // Traces of zeros at the five probes (whole ones when m_bWholeEmpty).
    std::vector<unsigned> m_Empty;
    bool m_bWholeEmpty;
    bool m_bPalette;
};

const TTraceCase TRACE_CASES[] = {
    {"no background removal", 40, 90, 200, 64, 0, {50}, true, false},
    {"window inside the profile", 100, 300, 400, 64, 8, {}, false, true},
    {"window cut at trace 0", 0, 60, 300, 48, 20, {}, false, false},
    {"window cut at the total", 240, 300, 300, 48, 20, {}, false, false},
    {"empty traces leave the divisor", 100, 160, 200, 64, 6, {110, 111, 130}, false, false},
    {"only one trace with data", 10, 20, 40, 40, 3, {10, 11, 12, 14, 15, 16}, true, false},
    {"run across column 1023 and slot 2047", 2000, 2100, 2100, 32, 5, {2047, 2048}, true, false},
    {"too few rows to tell empty traces", 0, 40, 40, 20, 3, {5}, true, false},
};

TYPED_TEST(TScreenBufferTest, ColumnsMatchTheWindowsSummedAnew)
{
    for (const TTraceCase& Case : TRACE_CASES)
    {
        SCOPED_TRACE(Case.m_pszName);
        this->m_Buffer.assign(SB_PIXELS, SENTINEL<TypeParam>);
        this->FillTraces(0, Case.m_uTotal);
        const unsigned q = (Case.m_uRows - 30) / 4;
        for (unsigned t : Case.m_Empty)
        {
            float* pSlot = this->m_Ring.GetSlot(t);
            if (Case.m_bWholeEmpty)
                std::fill_n(pSlot, TDataBuffer::SLOT_SIZE, 0.0f);
            else
                for (unsigned uSample : {0u, 20u, q, 2 * q, 3 * q})
                    pSlot[uSample] = 0.0f;
        }
        std::vector<float> TimeGain(Case.m_uRows);
        for (unsigned i = 0; i < Case.m_uRows; ++i)
            TimeGain[i] = 1.0f + static_cast<float>(i) / 32;
        std::vector<unsigned> Palette(256);
        for (unsigned c = 0; c < 256; ++c)
            Palette[c] = 255 - c;
        const unsigned* pPalette = Case.m_bPalette ? Palette.data() : nullptr;

        UpdateSB_TraceBPP(this->m_Buffer.data(), this->m_Ring,
                          TSegment<unsigned>(Case.m_uFirst, Case.m_uLast), Case.m_uTotal,
                          Case.m_uRows, Case.m_uHalf, 2.0f, TimeGain.data(), pPalette);

        std::vector<TypeParam> Expected(SB_PIXELS, SENTINEL<TypeParam>);
        reference::RenderTraces(Expected.data(), this->m_Ring, Case.m_uFirst, Case.m_uLast,
                                Case.m_uTotal, Case.m_uRows, Case.m_uHalf, 2.0f, TimeGain.data(),
                                pPalette, GetSDL_Screen()->format);
        size_t szWrong = 0;
        for (size_t sz = 0; sz < SB_PIXELS; ++sz)
            szWrong += this->m_Buffer[sz] != Expected[sz];
        EXPECT_EQ(0u, szWrong);
    }
}

TYPED_TEST(TScreenBufferTest, EmptyTracesAreDrawnAsTheyStand)
{
    // Trace 11 is zero at the probes only; its neighbours all hold 0.5.
    const unsigned uRows = 34;
    for (unsigned t = 0; t < 20; ++t)
        for (unsigned i = 0; i < uRows; ++i)
            this->m_Ring.GetSlot(t)[i] = 0.5f;
    for (unsigned uSample : {0u, 20u, 1u, 2u, 3u})
        this->m_Ring.GetSlot(11)[uSample] = 0.0f;
    std::vector<float> TimeGain(uRows, 1.0f);
    std::vector<unsigned> Identity(256);
    for (unsigned c = 0; c < 256; ++c)
        Identity[c] = c;

    UpdateSB_TraceBPP(this->m_Buffer.data(), this->m_Ring, TSegment<unsigned>(8, 14), 20, uRows, 2,
                      1.0f, TimeGain.data(), Identity.data());

    // Row 5: trace 11 keeps 0.5 (index 191); the others lose the mean of
    // their non-empty neighbours, which is 0.5 itself although the sum holds
    // trace 11's 0.5 as well.
    EXPECT_EQ(191u, this->Pixel(5, 11));
    // 0.5 - (5 x 0.5) / 4 = -0.125: index 111.
    EXPECT_EQ(111u, this->Pixel(5, 10));
    // Row 0, where trace 11 holds 0: 0.5 - (4 x 0.5) / 4 = 0.
    EXPECT_EQ(127u, this->Pixel(0, 12));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(5, 14));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(uRows, 11));
}

TYPED_TEST(TScreenBufferTest, ValuesMapToTheEndsAndTheMiddleOfThePalette)
{
    const struct
    {
        float m_fValue;
        unsigned m_uIndex;
    } Cases[] = {{-1.0f, 0}, {0.0f, 127}, {1.0f, 255}, {-7.0f, 0}, {3.5f, 255}, {0.5f, 191}};
    std::vector<unsigned> Identity(256);
    for (unsigned c = 0; c < 256; ++c)
        Identity[c] = c;
    const float fTimeGain = 1.0f;
    for (unsigned t = 0; t < std::size(Cases); ++t)
        this->m_Ring.GetSlot(t)[0] = Cases[t].m_fValue;

    UpdateSB_TraceBPP(this->m_Buffer.data(), this->m_Ring, TSegment<unsigned>(0, std::size(Cases)),
                      std::size(Cases), 1, 0, 1.0f, &fTimeGain, Identity.data());

    for (unsigned t = 0; t < std::size(Cases); ++t)
        EXPECT_EQ(Cases[t].m_uIndex, this->Pixel(0, t)) << Cases[t].m_fValue;
}

TYPED_TEST(TScreenBufferTest, WithoutPaletteIndicesAreGreys)
{
    const float fTimeGain = 1.0f;
    this->m_Ring.GetSlot(3)[0] = 1.0f;
    this->m_Ring.GetSlot(4)[0] = -1.0f;

    UpdateSB_TraceBPP(this->m_Buffer.data(), this->m_Ring, TSegment<unsigned>(3, 5), 5, 1, 0, 1.0f,
                      &fTimeGain, nullptr);

    EXPECT_EQ(static_cast<TypeParam>(MapDisplayColor(0xFFFFFF)), this->Pixel(0, 3));
    EXPECT_EQ(static_cast<TypeParam>(MapDisplayColor(0x000000)), this->Pixel(0, 4));
}

// ---------------------------------------------------------------------------
// EM strip

const unsigned STRIP_TOP = 100;
const unsigned STRIP_HEIGHT = 64;
const unsigned BACKGROUND = 0xFFFFFF;
const unsigned EM_COLORS[2] = {0x0000FF, 0x00FF00};

template <class T> class TEM_StripTest : public TScreenBufferTest<T>
{
protected:
    // Channel c of trace t reads m / 32767 - 0: the plotted mean is m.
    void SetEM(unsigned t, unsigned uChannel, float fMean)
    {
        float* pEM = this->m_Ring.GetSlot(t) + TDataBuffer::EM_OFFSET;
        pEM[uChannel] = fMean / 32767;
        pEM[uChannel + 2] = 0.0f;
    }

    void SetEM(unsigned uFirst, unsigned uLast, unsigned uChannel, float fMean)
    {
        for (unsigned t = uFirst; t < uLast; ++t)
            SetEM(t, uChannel, fMean);
    }

    void Draw(unsigned uFirst, unsigned uLast, const unsigned* pColors = EM_COLORS)
    {
        UpdateSB_EM_BPP(this->m_Buffer.data(), this->m_Ring, TSegment<unsigned>(uFirst, uLast),
                        STRIP_TOP, STRIP_HEIGHT, BACKGROUND, pColors);
    }

    // A column of the strip, top down: '.' background, '0' and '1' the
    // channels' colours, '#' anything else.
    std::string Column(unsigned uColumn) const
    {
        const T Background = static_cast<T>(MapDisplayColor(BACKGROUND));
        const T Colors[2] = {static_cast<T>(MapDisplayColor(EM_COLORS[0])),
                             static_cast<T>(MapDisplayColor(EM_COLORS[1]))};
        std::string Text;
        for (unsigned uRow = STRIP_TOP; uRow < STRIP_TOP + STRIP_HEIGHT; ++uRow)
        {
            const T Pixel = this->Pixel(uRow, uColumn);
            Text += Pixel == Background  ? '.'
                    : Pixel == Colors[0] ? '0'
                    : Pixel == Colors[1] ? '1'
                                         : '#';
        }
        return Text;
    }

    // The rows of a column in the channel's colour, as "first-last".
    std::string Rows(unsigned uColumn, char cChannel) const
    {
        const std::string Text = Column(uColumn);
        const size_t szFirst = Text.find(cChannel);
        if (szFirst == std::string::npos)
            return "none";
        return std::to_string(szFirst) + "-" + std::to_string(Text.rfind(cChannel));
    }
};

TYPED_TEST_SUITE(TEM_StripTest, TPixelTypes);

TYPED_TEST(TEM_StripTest, MeansDeflectByTheirLogarithm)
{
    // Half is 32: y = trunc(32 + 32 f), f = log10|m| / 3.92 with m's sign.
    const struct
    {
        float m_fMean;
        unsigned m_uRow;
    } Cases[] = {
        {0.0f, 32},
        {0.00005f, 32},
        {100.0f, 48},
        {-100.0f, 15},
        // Below 1 the logarithm is negative: against the value's own sign.
        {0.5f, 29},
        {-0.5f, 34},
        // Full deflection and beyond: the top row, or the bottom one, h - 1.
        {-8400.0f, 0},
        {1e5f, 63},
        {-1e6f, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_fMean);
        this->SetEM(0, 8, 0, Case.m_fMean);
        this->SetEM(0, 8, 1, Case.m_fMean);
        this->Draw(5, 8);
        // Channel 0 drawn last, over channel 1.
        const std::string Row = std::to_string(Case.m_uRow);
        EXPECT_EQ(Row + "-" + Row, this->Rows(6, '0'));
        EXPECT_EQ("none", this->Rows(6, '1'));
    }
}

TYPED_TEST(TEM_StripTest, PointsJoinThePreviousOne)
{
    // Channel 0 at 0 (row 32) up to trace 4, then far positive; channel 1
    // at 100 (row 48) throughout.
    this->SetEM(0, 5, 0, 0.0f);
    this->SetEM(5, 10, 0, 1e5f);
    this->SetEM(0, 10, 1, 100.0f);

    this->Draw(0, 10);

    // The profile's first trace is a single pixel, and so is a point level
    // with the previous one.
    EXPECT_EQ("32-32", this->Rows(0, '0'));
    EXPECT_EQ("32-32", this->Rows(1, '0'));
    EXPECT_EQ("48-48", this->Rows(1, '1'));
    // Trace 5 means (0, 0, 1e5): the bottom row, joined from row 33 on.
    EXPECT_EQ("33-63", this->Rows(5, '0'));
    EXPECT_EQ("63-63", this->Rows(6, '0'));
    // Where the lines cross channel 0 lies on top.
    EXPECT_EQ('0', this->Column(5)[48]);
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP, 10));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP - 1, 5));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP + STRIP_HEIGHT, 5));
}

TYPED_TEST(TEM_StripTest, ALaterRunJoinsThePointOfTheTracesBeforeIt)
{
    this->SetEM(0, 5, 0, 0.0f);
    this->SetEM(5, 10, 0, 1e5f);
    this->SetEM(0, 10, 1, 100.0f);

    // Traces 2 to 4 put the previous point on row 32.
    this->Draw(5, 7);

    EXPECT_EQ("33-63", this->Rows(5, '0'));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP, 4));
}

TYPED_TEST(TEM_StripTest, RunsSplitWhereTheColumnsWrap)
{
    // Channel 0 top row, channel 1 bottom row: every column is "0...1".
    const std::string Full = "0" + std::string(STRIP_HEIGHT - 2, '.') + "1";
    this->SetEM(900, 2100, 0, -1e5f);
    this->SetEM(900, 2100, 1, 1e5f);

    this->Draw(1000, 1030);
    for (unsigned uColumn : {1000u, 1023u, 0u, 5u})
        EXPECT_EQ(Full, this->Column(uColumn)) << uColumn;
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP, 6));
    EXPECT_EQ(SENTINEL<TypeParam>, this->Pixel(STRIP_TOP, 999));

    // 1024 traces from a multiple of 1024 fill every column in one piece.
    this->Draw(1024, 2048);
    for (unsigned uColumn : {0u, 6u, 999u, 1023u})
        EXPECT_EQ(Full, this->Column(uColumn)) << uColumn;
}

TYPED_TEST(TEM_StripTest, ALineOfDisplayValueZeroTurnsIntoBackground)
{
    this->SetEM(0, 5, 0, 0.0f);
    this->SetEM(0, 5, 1, 0.0f);
    const unsigned Colors[2] = {0x000000, 0x00FF00};

    this->Draw(0, 5, Colors);

    EXPECT_EQ(std::string(STRIP_HEIGHT, '.'), this->Column(2));
}

// ---------------------------------------------------------------------------
// Copies to the display

template <class T> class TBlitTest : public TScreenBufferTest<T>
{
protected:
    void SetUp() override
    {
        TScreenBufferTest<T>::SetUp();
        // Distinct in every pixel type's low bits along a row.
        for (unsigned uRow = 0; uRow < SB_HEIGHT; ++uRow)
            for (unsigned uColumn = 0; uColumn < SB_WIDTH; ++uColumn)
                this->m_Buffer[static_cast<size_t>(uRow) * SB_WIDTH + uColumn] =
                    Pattern(uRow, uColumn);
        SDL_FillRect(GetSDL_Screen(), nullptr, 0);
    }

    static T Pattern(unsigned uRow, unsigned uColumn)
    {
        return static_cast<T>(1 + (uColumn + uRow * 7) % 251 + (uRow % 5) * 0x100 + uRow * 0x10000);
    }

    // Display row y from column x on.
    std::vector<T> Shown(int x, int y, size_t szCount) const
    {
        std::vector<T> Pixels;
        for (size_t sz = 0; sz < szCount; ++sz)
            Pixels.push_back(
                static_cast<T>(ReadRawPixel(GetSDL_Screen(), x + static_cast<int>(sz), y)));
        return Pixels;
    }

    // What a display row shows of buffer row uRow: its columns, -1 for blank.
    static std::vector<T> Expected(unsigned uRow, const std::vector<int>& Columns)
    {
        std::vector<T> Pixels;
        for (int iColumn : Columns)
            Pixels.push_back(iColumn < 0 ? T(0) : Pattern(uRow, static_cast<unsigned>(iColumn)));
        return Pixels;
    }

    void ExpectRow(int x, int y, unsigned uRow, const std::vector<int>& Columns) const
    {
        EXPECT_EQ(Expected(uRow, Columns), Shown(x, y, Columns.size())) << "display row " << y;
    }

    void DrawRun(unsigned uFirst, unsigned uLast, const TRect<int>& Clip, unsigned uTotal)
    {
        DrawDataBPP(this->m_Buffer.data(), TSegment<unsigned>(uFirst, uLast), DATA_AREA, Clip,
                    OFFSET, uTotal);
    }

    // The data area shows trace 990 at its left edge.
    static inline const TRect<int> DATA_AREA{10, 20, 310, 120};
    static const unsigned OFFSET = 990;
};

TYPED_TEST_SUITE(TBlitTest, TPixelTypes);

std::vector<int> Columns(int iFirst, int iCount)
{
    std::vector<int> Result;
    for (int i = 0; i < iCount; ++i)
        Result.push_back(iFirst + i);
    return Result;
}

std::vector<int> Blank(int iCount)
{
    return std::vector<int>(static_cast<size_t>(iCount), -1);
}

std::vector<int> operator+(std::vector<int> A, const std::vector<int>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TYPED_TEST(TBlitTest, ARunAcrossColumn1023IsCopiedInTwoPieces)
{
    this->DrawRun(1000, 1030, this->DATA_AREA, 2000);

    // Trace 1000 sits 10 columns into the data area; display rows 20 on
    // show buffer rows 0 on.
    for (int y : {20, 21, 119})
        this->ExpectRow(19, y, static_cast<unsigned>(y - 20),
                        Blank(1) + Columns(1000, 24) + Columns(0, 6) + Blank(1));
    this->ExpectRow(19, 19, 0, Blank(32));
    this->ExpectRow(19, 120, 100, Blank(32));
}

TYPED_TEST(TBlitTest, OnlyTracesInsideTheClipAndBeforeTheTotalAreCopied)
{
    const TRect<int> Clip(40, 30, 80, 50); // traces 1020 to 1059, rows 30 to 49
    const struct
    {
        unsigned m_uTotal;
        std::vector<int> m_Columns;
    } Cases[] = {
        {2000, Blank(1) + Columns(1020, 4) + Columns(0, 36) + Blank(1)},
        // Traces from the total on stay as the caller leaves them.
        {1030, Blank(1) + Columns(1020, 4) + Columns(0, 6) + Blank(31)},
        // A clip right of the last trace draws nothing.
        {1020, Blank(42)},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_uTotal);
        SDL_FillRect(GetSDL_Screen(), nullptr, 0);
        this->DrawRun(1000, 1100, Clip, Case.m_uTotal);
        this->ExpectRow(39, 30, 10, Case.m_Columns);
        this->ExpectRow(39, 49, 29, Case.m_Columns);
        this->ExpectRow(39, 29, 9, Blank(42));
        this->ExpectRow(39, 50, 30, Blank(42));
    }
}

TYPED_TEST(TBlitTest, ARunStartingInsideTheClipKeepsItsColumns)
{
    this->DrawRun(1005, 1010, this->DATA_AREA, 2000);

    // Trace 1005 belongs 15 columns into the data area, not at its edge.
    this->ExpectRow(24, 20, 0, Blank(1) + Columns(1005, 5) + Blank(1));
    this->ExpectRow(9, 20, 0, Blank(16));
}

TYPED_TEST(TBlitTest, RectanglesAreCopiedRowByRow)
{
    DrawDataBPP(this->m_Buffer.data(), TRect<unsigned>(1000, 5, 1024, 9), TPoint<int>(3, 4));

    for (int y = 4; y < 8; ++y)
        this->ExpectRow(2, y, static_cast<unsigned>(y + 1),
                        Blank(1) + Columns(1000, 24) + Blank(1));
    this->ExpectRow(2, 8, 9, Blank(26));

    // Nothing for no rows.
    DrawDataBPP(this->m_Buffer.data(), TRect<unsigned>(0, 5, 10, 5), TPoint<int>(100, 100));
    DrawData_ConseqBPP(this->m_Buffer.data(), TSegment<unsigned>(0, 10), TPoint<int>(100, 150), 0,
                       150);
    this->ExpectRow(99, 100, 0, Blank(12));
    this->ExpectRow(99, 150, 150, Blank(12));
}

TYPED_TEST(TBlitTest, DebugBuildsStopCopiesOutsideTheBuffer)
{
    EXPECT_DEATH(
        DrawDataBPP(this->m_Buffer.data(), TRect<unsigned>(1000, 0, 1030, 2), TPoint<int>(0, 0)),
        "");
    EXPECT_DEATH(
        DrawDataBPP(this->m_Buffer.data(), TRect<unsigned>(0, 510, 10, 513), TPoint<int>(0, 0)),
        "");
}

// ---------------------------------------------------------------------------
// The views' forms, on the device globals' buffer and ring

using DeviceScreenBufferTest = TAppScreenTest<>;

TEST_F(DeviceScreenBufferTest, TheViewsFormsDrawFromTheDeviceGlobalsRingToTheDisplay)
{
    TDataBuffer& Ring = g_ProjectDeviceGlobals.m_DataBuffer;
    Ring.ClearData();
    for (unsigned i = 0; i < 4; ++i)
        Ring.GetSlot(5)[i] = 1.0f;
    const float TimeGain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const unsigned Colors[2] = {0x0000FF, 0x00FF00};
    const TRect<int> DataArea(100, 50, 110, 62);

    UpdateSB_TraceBPP<uint32_t>(TSegment<unsigned>(0, 10), 10, 4, 0, 1.0f, TimeGain, nullptr);
    UpdateSB_EM_BPP<uint32_t>(TSegment<unsigned>(0, 10), 4, 8, 0xFFFFFF, Colors);
    DrawDataBPP<uint32_t>(TSegment<unsigned>(0, 10), DataArea, DataArea, 0, 10);
    DrawDataBPP<uint32_t>(TRect<unsigned>(5, 0, 6, 1), TPoint<int>(200, 200));

    EXPECT_TRUE(HasPixel(105, 50, 0xFFFFFF));
    EXPECT_TRUE(HasPixel(104, 53, 0x7F7F7F));
    // The EM strip under the four rows: channel 0 on the middle row of 8.
    EXPECT_TRUE(HasPixel(104, 58, 0x0000FF));
    EXPECT_TRUE(HasPixel(104, 57, 0xFFFFFF));
    EXPECT_TRUE(HasPixel(200, 200, 0xFFFFFF));
}

} // namespace
