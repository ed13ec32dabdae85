/*
 * Pins the unit tables, the unit texts and the enumeration texts to literal expected values, so a
 * changed cell, a reordered enumeration or a reworded error makes a test fail. The precision,
 * limit and step tests list rows that pair the real table with its expected cells, then walk both
 * by unit system and small-unit flag; system 0 is SI, 1 is imperial, and flag 1 selects cm or in.
 * The enumeration texts go through one helper that writes each value, reads it back and tries near
 * misses. Error cases compare the whole message.
 */
#include "app/comdefs.h"

#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Start of the message a failed check gives; the unit text cases append the failed expression, a
// closing quote and a full stop.
const std::string VERIFICATION = "Verification failed: \"";

// The four cells of a [system][small] table, in the order m, cm, ft, in.
template <class T> struct TCells
{
    // Four plain members let a flat brace list fill the cells in this order; T may itself be a
    // struct filled by braces, or another TCells.
    T m, cm, ft, in;

    // The reference points into this object, so the object must outlive its use.
    const T& At(int iUnits, int iSmall) const
    {
        // The addresses let two indices pick a member without copying it: At(0, 1) gives cm, At(1,
        // 0) gives ft. Both indices must be 0 or 1.
        const T* Cells[2][2] = {{&m, &cm}, {&ft, &in}};
        return *Cells[iUnits][iSmall];
    }
};

// Besides labelling failures, these are the expected results of ToString in the unit text test, so
// they must match it exactly.
const char* const UNIT_NAMES[2][2] = {{"m", "cm"}, {"ft", "in"}};

TEST(UnitsTest, ConversionTableHoldsTheExactFactors)
{
    // The outer cell is the unit converted from, the inner one the unit converted to: the first
    // value of the third row says that 1 ft is 0.3048 m.
    const TCells<TCells<double>> Expected = {{1.0, 100.0, 3.280839895013123, 39.370078740157474},
                                             {0.01, 1.0, 0.03280839895013123, 0.39370078740157477},
                                             {0.3048, 30.48, 1.0, 12.0},
                                             {0.0254, 2.54, 0.08333333333333333, 1.0}};
    // One counter from 0 to 3 carries both indices: 3 gives system 3 / 2 = 1 and flag 3 % 2 = 1,
    // which is inches. EXPECT_EQ compares doubles without a tolerance, so the last digits count.
    for (int iFrom = 0; iFrom < 4; ++iFrom)
        for (int iTo = 0; iTo < 4; ++iTo)
            EXPECT_EQ(g_UnitsConv[iFrom / 2][iFrom % 2][iTo / 2][iTo % 2],
                      Expected.At(iFrom / 2, iFrom % 2).At(iTo / 2, iTo % 2))
                << UNIT_NAMES[iFrom / 2][iFrom % 2] << " to " << UNIT_NAMES[iTo / 2][iTo % 2];
    // The metre-to-inch factor is the product, not the double nearest 1/0.0254.
    EXPECT_EQ(g_UnitsConv[UNITS_SI][false][UNITS_IMP][true], 3.280839895013123 * 12);
    // Guards the difference itself: a table cell computed by dividing directly would differ from
    // the product in its last digits.
    EXPECT_NE(g_UnitsConv[UNITS_SI][false][UNITS_IMP][true], 1 / 0.0254);
}

TEST(UnitsTest, PrecisionTables)
{
    struct TCase
    {
        const char* pszName;
        // A reference to an array binds only to a table of exactly two by two cells, so a table of
        // another shape stops the build instead of being read wrongly.
        const size_t (&Table)[2][2];
        TCells<size_t> Expected;
    };
    // The values are numbers of decimals in the order m, cm, ft, in: a depth has 3 in metres, 1 in
    // centimetres, 2 in feet and 1 in inches.
    const TCase Cases[] = {
        {"depth", g_DepthPrecision, {3, 1, 2, 1}},
        {"3D coordinates", g_3D_CoordsPrecision, {3, 1, 2, 1}},
        {"3D radius", g_3D_RadiusPrecision, {3, 0, 2, 0}},
        {"point interval", g_PointIntervalPrecision, {3, 1, 3, 1}},
        {"3D lengths", g_3D_LengthsPrecision, {2, 0, 2, 1}},
        {"CS lengths", g_CS_LengthsPrecision, {2, 0, 2, 1}},
        {"wheel calibration lengths", g_WCLengthsPrecision, {2, 0, 2, 1}},
    };
    for (const TCase& Case : Cases)
        for (int iUnits = 0; iUnits < 2; ++iUnits)
            for (int iSmall = 0; iSmall < 2; ++iSmall)
                EXPECT_EQ(Case.Table[iUnits][iSmall], Case.Expected.At(iUnits, iSmall))
                    << Case.pszName << " in " << UNIT_NAMES[iUnits][iSmall];
}

TEST(UnitsTest, LimitTables)
{
    using TRange = TSegment<double>;
    struct TCase
    {
        const char* pszName;
        const TRange (&Table)[2][2];
        TCells<TRange> Expected;
    };
    // Each cell is stated on its own because the limits are rounded per unit, not converted: the
    // point interval ends at 1.0 m, which is about 3.28 ft, while the feet cell holds 3.3.
    const TCase Cases[] = {
        {"point interval",
         g_PointIntervalLimits,
         {{0.004, 1.0}, {0.4, 100.0}, {0.015, 3.3}, {0.2, 40.0}}},
        {"grid size", g_GridSizeLimits, {{0.2, 10.0}, {20.0, 1000.0}, {0.656, 33.0}, {8.0, 400.0}}},
        {"line spacing",
         g_LineSpacingLimits,
         {{0.05, 10.0}, {5.0, 1000.0}, {0.15, 33.0}, {2.0, 400.0}}},
        {"CS line spacing",
         g_CSLineSpacingLimits,
         {{0.05, 50.0}, {5.0, 1000.0}, {0.15, 33.0}, {2.0, 400.0}}},
        {"wheel calibration line",
         g_WCLineLimits,
         {{0.05, 50.0}, {5.0, 1000.0}, {0.15, 33.0}, {2.0, 400.0}}},
    };
    for (const TCase& Case : Cases)
        for (int iUnits = 0; iUnits < 2; ++iUnits)
            for (int iSmall = 0; iSmall < 2; ++iSmall)
            {
                const TRange& Range = Case.Table[iUnits][iSmall];
                const TRange& Expected = Case.Expected.At(iUnits, iSmall);
                EXPECT_EQ(Range.m_First, Expected.m_First)
                    << Case.pszName << " in " << UNIT_NAMES[iUnits][iSmall];
                EXPECT_EQ(Range.m_Last, Expected.m_Last)
                    << Case.pszName << " in " << UNIT_NAMES[iUnits][iSmall];
            }
}

// Where the precision is 0 the cell has no fraction steps; in inches grid
// sizes and line spacings keep one decimal and fraction steps of 0.1.
TEST(UnitsTest, StepTables)
{
    struct TCase
    {
        const char* pszName;
        const TFracSteps (&Table)[2][2];
        TCells<TFracSteps> Expected;
    };
    // The first pair of a cell is the big and small step of the integer part, the second pair
    // those of the fraction: the depth interval in metres steps by 1 and 1, then by 0.02 and
    // 0.001.
    const TCase Cases[] = {
        {"depth interval",
         g_DepthIntervalSteps,
         {{{1, 1}, {0.02, 0.001}},
          {{10, 1}, {0.1, 0.1}},
          {{1, 1}, {0.1, 0.01}},
          {{10, 1}, {0.1, 0.1}}}},
        {"point interval",
         g_PointIntervalSteps,
         {{{1, 1}, {0.02, 0.001}},
          {{10, 1}, {0.1, 0.1}},
          {{1, 1}, {0.1, 0.005}},
          {{10, 1}, {0.1, 0.1}}}},
        {"grid size",
         g_GridSizeSteps,
         {{{10, 1}, {0.1, 0.01}},
          {{100, 1}, {0, 0}},
          {{10, 1}, {0.1, 0.01}},
          {{100, 1}, {0.1, 0.1}}}},
        {"line spacing",
         g_LineSpacingSteps,
         {{{1, 1}, {0.1, 0.01}}, {{20, 1}, {0, 0}}, {{10, 1}, {0.1, 0.01}}, {{10, 1}, {0.1, 0.1}}}},
        {"wheel calibration line",
         g_WCLineSpacingSteps,
         {{{1, 1}, {0.1, 0.01}}, {{20, 1}, {0, 0}}, {{10, 1}, {0.1, 0.01}}, {{10, 1}, {0.1, 0.1}}}},
    };
    for (const TCase& Case : Cases)
        for (int iUnits = 0; iUnits < 2; ++iUnits)
            for (int iSmall = 0; iSmall < 2; ++iSmall)
            {
                const TFracSteps& Steps = Case.Table[iUnits][iSmall];
                const TFracSteps& Expected = Case.Expected.At(iUnits, iSmall);
                const std::string Where =
                    std::string(Case.pszName) + " in " + UNIT_NAMES[iUnits][iSmall];
                EXPECT_EQ(Steps.m_Int.m_Big, Expected.m_Int.m_Big) << Where;
                EXPECT_EQ(Steps.m_Int.m_Small, Expected.m_Int.m_Small) << Where;
                EXPECT_EQ(Steps.m_Frac.m_Big, Expected.m_Frac.m_Big) << Where;
                EXPECT_EQ(Steps.m_Frac.m_Small, Expected.m_Frac.m_Small) << Where;
            }
}

TEST(UnitsTest, FloatDivisorsAreReciprocalsWithOneForZero)
{
    // Entry 0 holds 1 rather than an infinite reciprocal, so multiplying by it leaves a value
    // unchanged. The expected values are divided as floats, because a double quotient could differ
    // from the stored float.
    EXPECT_EQ(g_FloatDivisors[0], 1.0f);
    EXPECT_EQ(g_FloatDivisors[1], 1.0f);
    EXPECT_EQ(g_FloatDivisors[3], 1.0f / 3.0f);
    EXPECT_EQ(g_FloatDivisors[255], 1.0f / 255.0f);
}

// Reading a text back needs the unit system as well: the result only tells small units from large
// ones, and a text of the other system is an error, not a false.
TEST(UnitsTest, UnitTextsReadBackOnlyInTheirOwnSystem)
{
    for (int iUnits = 0; iUnits < 2; ++iUnits)
        for (bool bSmall : {false, true})
        {
            const TUnits Units = static_cast<TUnits>(iUnits);
            const char* pszText = ToString(Units, bSmall);
            EXPECT_STREQ(pszText, UNIT_NAMES[iUnits][bSmall]);
            EXPECT_EQ(AreSmallUnits(pszText, Units), bSmall) << pszText;
        }
    struct TCase
    {
        const char* pszText;
        TUnits Units;
        std::string Error;
    };
    // Two errors are told apart. A known unit under the wrong system fails on the system it
    // belongs to, so "cm" with UNITS_IMP names UNITS_SI. An unknown text gives the other message;
    // matching is exact, so "M", "m " with its blank and the empty text all count as unknown.
    const TCase Cases[] = {
        {"cm", UNITS_IMP, "\"Invalid units specification\" && Units == UNITS_SI"},
        {"m", UNITS_IMP, "\"Invalid units specification\" && Units == UNITS_SI"},
        {"in", UNITS_SI, "\"Invalid units specification\" && Units == UNITS_IMP"},
        {"ft", UNITS_SI, "\"Invalid units specification\" && Units == UNITS_IMP"},
        {"M", UNITS_SI, "!\"Invalid units specification.\""},
        {"m ", UNITS_SI, "!\"Invalid units specification.\""},
        {"", UNITS_IMP, "!\"Invalid units specification.\""},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ErrorOf([&] { AreSmallUnits(Case.pszText, Case.Units); }),
                  VERIFICATION + Case.Error + "\".")
            << "\"" << Case.pszText << "\"";
}

// The value 2 is the first one past the two systems.
TEST(UnitsTest, UnknownUnitSystemHasNoText)
{
    EXPECT_EQ(ErrorOf([] { ToString(static_cast<TUnits>(2), false); }),
              "Failure condition at: app/comdefs , 212");
}

// Each table writes its texts and reads them back, exactly: no other case,
// no blanks inside.
template <class T>
void ExpectTable(const TEnumStringConv<T>& Table, const std::vector<std::string>& Texts)
{
    // The assertion keeps the loop within the table. It leaves only this helper, so the calling
    // test goes on with its next table.
    ASSERT_EQ(Table.GetN(), Texts.size());
    for (size_t i = 0; i < Texts.size(); ++i)
    {
        // The position in the list is taken as the enumeration's value, so the values must run
        // from 0 without gaps and the texts must follow their order.
        const T Value = static_cast<T>(i);
        EXPECT_EQ(Text(Table.Write(Value)), Texts[i]);
        // The reader is chosen by the type alone, not by the table passed in. A blank before and a
        // tab after the text are accepted.
        EXPECT_EQ(ReadFromString<T>((" " + Texts[i] + "\t").c_str()), Value) << Texts[i];
        // Both conversions are copied into strings within their own statements, while the
        // temporaries they come from still exist.
        const std::string Lower = YString(Texts[i].c_str()).GetLower().operator const char*();
        const std::string Upper = YString(Texts[i].c_str()).GetUpper().operator const char*();
        for (const std::string& Other : {Lower, Upper, Texts[i] + "x"})
        {
            // Some texts equal their own lower or upper case and would be read without an error:
            // for "2400" only "2400x" remains as a near miss, for "2D" both "2d" and "2Dx".
            if (Other == Texts[i])
                continue;
            EXPECT_EQ(ErrorOf([&] { ReadFromString<T>(Other.c_str()); }),
                      "Invalid format: \"" + Other + "\".");
        }
    }
}

// Each list must hold every value of its enumeration in order; a new value needs its text at the
// matching position, or the size check or a later text fails.
TEST(EnumerationsTest, FixedTextTables)
{
    ExpectTable(g_Units_StringConv, {"SI", "Imp"});
    ExpectTable(g_ProjectType_StringConv, {"2D", "3D", "ZEP"});
    ExpectTable(g_AcqMode_StringConv, {"Time", "Wheel"});
    ExpectTable(g_Depth_StringConv, {"Shallow", "Medium", "Deep"});
    ExpectTable(g_SignalSearchMode_StringConv, {"MAX", "Threshold"});
    ExpectTable(g_BaudRate_StringConv,
                {"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    ExpectTable(g_ScreenshotExt_StringConv, {"PNG", "BMP", "TGA", "TIFF", "JPEG"});
}

TEST(EnumerationsTest, BaudRateTextAndScreenshotExtensions)
{
    EXPECT_EQ(Text(GetBaudRateDesc(BR_115200)), "115200");
    // These are not the table's texts in lower case: "TIFF" gives "tif" and "JPEG" gives "jpg".
    const char* const Extensions[] = {"png", "bmp", "tga", "tif", "jpg"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(GetScreenshotFileExt(static_cast<TScreenshotExt>(i)), Extensions[i]);
    EXPECT_EQ(ErrorOf([] { GetScreenshotFileExt(static_cast<TScreenshotExt>(5)); }),
              "Failure condition at: app/comdefs , 301");
    // The baud rates have seven texts, so 7 is the first value without one. The failure is
    // reported from the string conversion, not from app/comdefs as for the extensions.
    EXPECT_EQ(ErrorOf([] { GetBaudRateDesc(static_cast<TBaudRate>(7)); }),
              "Failure condition at: YRB_YTL/string_conv , 80");
}

} // namespace
