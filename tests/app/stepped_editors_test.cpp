// The value editors driven by the knob through their own nested loops: the
// float value editor in its three modes, the date-time editor, and the label
// writers that show the same texts outside an edit.

#include "app/stepped_editors.h"

#include "YRB_YTL/debug.h"

#include "support/knob_edit_fixture.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Reports = std::vector<double>;

// The values reported, each within a hair of the expected one.
void ExpectReports(const Reports& Got, const Reports& Want)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t szI = 0; szI < Got.size(); ++szI)
        EXPECT_NEAR(Got[szI], Want[szI], 1e-9) << "report " << szI;
}

// Where the ticker's left edge lies when it is centred under the caption's
// pixels [iFrom, iTo) of a caption starting at iTextStart.
int TickerLeft(int iTextStart, int iFrom, int iTo)
{
    return iTextStart + (iFrom + iTo - TICKER_SIZE.width) / 2;
}

// The caption's start in a left-aligned button.
const int LEFT_TEXT_START = EDITED_RECT.left + 4;

// ---------------------------------------------------------------------------
// Label writers

struct TFloatTextCase
{
    double dValue;
    unsigned uDecimals;
    const char* pszUnits;
    const char* pszText;
};

struct TDT_TextCase
{
    TDateTime DT;
    const char* pszText;
};

class LabelWriters : public TKnobEditTest
{
};

TEST_F(LabelWriters, WriteValuesInTheEditorsForm)
{
    TButtonSDL_Control* pLabel = AddButton();
    const TFloatTextCase FloatCases[] = {
        {-0.004, 2, nullptr, "0.00"},
        {1.5, 1, "m", "1.5 m"},
        {1.5, 1, "", "1.5 "},
        {-5, 0, nullptr, "5"},
        {3.14159, 2, "cm", "3.14 cm"},
        {97, 0, nullptr, "97"},
        // A units text is shown as it stands, never read as a format.
        {70, 0, "%", "70 %"},
        {1.5, 1, "%s %d%%", "1.5 %s %d%%"},
    };
    for (const TFloatTextCase& Case : FloatCases)
    {
        WriteEditedFloat(pLabel, Case.dValue, Case.uDecimals, Case.pszUnits);
        EXPECT_EQ(Text(pLabel->GetText()), Case.pszText) << Case.dValue;
    }
    WriteEditedInteger(pLabel, 0, nullptr);
    EXPECT_EQ(Text(pLabel->GetText()), "0");
    WriteEditedInteger(pLabel, 42, "cm");
    EXPECT_EQ(Text(pLabel->GetText()), "42 cm");

    const TDT_TextCase DT_Cases[] = {
        {TDateTime(2024, 2, 31, 10, 5, 0), "2024-02-29  10:05:00"},
        {TDateTime(2100, 2, 29, 0, 0, 0), "2100-02-28  00:00:00"},
        {TDateTime(2000, 2, 30, 0, 0, 0), "2000-02-29  00:00:00"},
        {TDateTime(2023, 4, 0, 23, 59, 59), "2023-04-01  23:59:59"},
        {TDateTime(1850, 2, 29, 1, 2, 3), "1900-02-28  01:02:03"},
        {TDateTime(2300, 12, 31, 0, 0, 0), "2100-12-31  00:00:00"},
        // A month outside the calendar has no length: the day stands.
        {TDateTime(2023, 0, 0, 0, 0, 0), "2023-00-00  00:00:00"},
        {TDateTime(2023, 13, 45, 0, 0, 0), "2023-13-45  00:00:00"},
    };
    for (const TDT_TextCase& Case : DT_Cases)
    {
        WriteEditedDT(pLabel, Case.DT);
        EXPECT_EQ(Text(pLabel->GetText()), Case.pszText);
    }
}

TEST_F(LabelWriters, NeedAControlThatCarriesText)
{
    T_SDL_Control* pControl = Add<TTestControl>(TestControlDefinition(2, TRect<int>(0, 0, 8, 8)));
    const std::string Error = ErrorOf([&] { WriteEditedFloat(pControl, 1, 0, nullptr); });
    EXPECT_EQ(Error, ErrorOf([&] { WriteEditedDT(pControl, TDateTime(2024, 1, 1)); }));
    EXPECT_NE(Error, "");
}

// ---------------------------------------------------------------------------
// The float value editor

using FloatValueEditor = TKnobEditTest;

// [0.2, 1.0] leaves the integer part nothing to do: the edit starts in the
// fraction and its first push ends it. [0.2, 10.0] starts in the integer
// part, whose push reports and goes on to the fraction.
TEST_F(FloatValueEditor, StartsInTheFractionWhenTheIntegerPartCannotMove)
{
    AddButton();
    const TFracSteps Steps{{1, 1}, {0.1, 0.01}};
    double dResult = 0;
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 0.5, 2, {0.2, 1.0}, Steps, "m");
        },
        {[&]
         {
             EXPECT_EQ(ButtonText(), "0.50 m");
             EXPECT_EQ(Ticker().left, TickerLeft(LEFT_TEXT_START, Width("0."), Width("0.50")));
             TurnRight()();
         },
         [&]
         {
             EXPECT_EQ(ButtonText(), "0.51 m");
             PressPush()();
         }});
    EXPECT_DOUBLE_EQ(dResult, 0.51);
    ExpectReports(m_Reports, {0.5, 0.51, 0.51});
    EXPECT_EQ(RectText(Ticker()), RectText(TRect<int>())) << "the final redraw removes it";

    m_Reports.clear();
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 0.5, 2, {0.2, 10.0}, Steps, "m");
        },
        {[&]
         {
             const TRect<int> Shown = Ticker();
             EXPECT_EQ(Shown.left, TickerLeft(LEFT_TEXT_START, 0, Width("0")));
             EXPECT_EQ(Shown.bottom, EDITED_RECT.bottom);
             EXPECT_EQ(Shown.GetHeight(), TICKER_SIZE.height);
             TurnRight()();
         },
         [&]
         {
             EXPECT_EQ(ButtonText(), "1.50 m");
             PressPush()();
         },
         [&]
         {
             EXPECT_EQ(Ticker().left, TickerLeft(LEFT_TEXT_START, Width("1."), Width("1.50")));
             ReleasePush()();
         },
         TurnRight(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 1.51);
    ExpectReports(m_Reports, {0.5, 1.5, 1.5, 1.51, 1.51});
}

// The integer stage moves while the integer part is inside the integer parts
// of the range; the fraction stays and the range clamps.
TEST_F(FloatValueEditor, IntegerStageKeepsTheFractionAndStopsAtTheIntegerParts)
{
    AddButton();
    const TFracSteps Steps{{1, 1}, {0.1, 0.1}};
    double dResult = 0;
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 1.5, 1, {0.5, 10}, Steps, nullptr);
        },
        {TurnLeft(), TurnLeft(), PressPush(), ReleasePush(), TurnLeft(), TurnRight(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 0.6);
    // The second left turn and the fraction's left turn at 0.5 change and report nothing.
    ExpectReports(m_Reports, {1.5, 0.5, 0.5, 0.6, 0.6});

    m_Reports.clear();
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 9.5, 1, {0.5, 10}, Steps, nullptr);
        },
        {TurnRight(), TurnRight(), PressPush(), ReleasePush(), TurnRight(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 10);
    ExpectReports(m_Reports, {9.5, 10, 10, 10});
}

// The fraction moves the whole value and carries into the integer part.
TEST_F(FloatValueEditor, FractionStepsCarryIntoTheIntegerPart)
{
    AddButton();
    double dResult = 0;
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 1.95, 2, {0, 5}, {{1, 1}, {0.5, 0.1}}, "m");
        },
        {PressPush(), ReleasePush(), TurnRight(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 2.05);
    EXPECT_EQ(ButtonText(), "2.05 m");
}

TEST_F(FloatValueEditor, ClampsTheStartValueBeforeShowingAndReportingIt)
{
    AddButton();
    double dResult = 0;
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 20, 0, {0, 10}, {{1, 1}, {0, 0}}, nullptr);
        },
        {[&]
         {
             EXPECT_EQ(ButtonText(), "10");
             PressPush()();
         }});
    EXPECT_DOUBLE_EQ(dResult, 10);
    ExpectReports(m_Reports, {10, 10, 10});
}

// Whole multiples of the step from the start, not snapped to them. The push
// that opened the edit is still held at first.
TEST_F(FloatValueEditor, FixedStepsMoveFromTheStartValueUpToTheRange)
{
    AddButton();
    double dResult = 0;
    g_HeldKeys.insert(SDLK_RETURN);
    RunEdit(
        [&] {
            dResult = EditFixedFloatValue(m_pButton, 2.991, 3, {0, 3.3}, {10, 1}, 0.005, "V");
        },
        {TurnRight(),
         [&]
         {
             EXPECT_EQ(ButtonText(), "3.041 V");
             ReleasePush()();
         },
         TurnRight(),
         [&]
         {
             EXPECT_EQ(ButtonText(), "3.046 V");
             // Without a fraction stage the first run of digits is marked.
             EXPECT_EQ(Ticker().left, TickerLeft(LEFT_TEXT_START, 0, Width("3")));
             g_HeldKeys.insert(SDLK_RETURN);
             TurnRight()();
         },
         TurnRight(), TurnRight(), TurnRight(), TurnRight(), TurnRight(),
         [&]
         {
             EXPECT_EQ(ButtonText(), "3.300 V");
             TurnRight()();
         },
         [&]
         {
             g_HeldKeys.clear();
             PressPush()();
         }});
    EXPECT_DOUBLE_EQ(dResult, 3.3);
    ExpectReports(m_Reports,
                  {2.991, 3.041, 3.046, 3.096, 3.146, 3.196, 3.246, 3.296, 3.3, 3.3, 3.3});
}

// The steps count list positions; the ends of the list stop the turns.
TEST_F(FloatValueEditor, ListModeWalksThePositions)
{
    AddButton();
    const double Values[] = {1, 2, 5, 10};
    double dResult = 0;
    g_HeldKeys.insert(SDLK_RETURN);
    RunEdit(
        [&] {
            dResult = EditFixedSetFloatValue(m_pButton, 2, 0, {2, 1}, Values, 4, "x");
        },
        {TurnRight(), TurnRight(), TurnLeft(), ReleasePush(), TurnLeft(), TurnLeft(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 1);
    ExpectReports(m_Reports, {2, 10, 2, 1, 1, 1});
}

TEST_F(FloatValueEditor, ListModeFailsOnAValueOutsideTheListOrAnEmptyList)
{
    AddButton();
    const double Values[] = {1, 2, 5, 10};
    std::string Error;
    RunEdit(
        [&]
        {
            Error = ErrorTextOf(
                [&] {
                    EditFixedSetFloatValue(m_pButton, 3, 0, {1, 1}, Values, 4, nullptr);
                });
        },
        {TurnRight()});
    EXPECT_EQ(Error, "Failure condition at: stepped_editors , 311");
    EXPECT_EQ(ButtonText(), "3") << "the button keeps its last text";
    RunEdit(
        [&]
        {
            Error = ErrorTextOf(
                [&] {
                    EditFixedSetFloatValue(m_pButton, 3, 0, {1, 1}, Values, 0, nullptr);
                });
        },
        {TurnLeft()});
    EXPECT_EQ(Error, "Failure condition at: stepped_editors , 311");
}

// A negative value or zero shows without its sign; the report keeps it.
TEST_F(FloatValueEditor, ShowsValuesWithoutTheirSign)
{
    AddButton();
    RunEdit(
        [&] {
            EditFloatValue(m_pButton, -0.001, 2, {-1, 1}, {{1, 1}, {0.1, 0.01}}, "m");
        },
        {[&]
         {
             EXPECT_EQ(ButtonText(), "0.00 m");
             PressPush()();
         },
         ReleasePush(), PressPush()});
    RunEdit(
        [&] {
            EditFloatValue(m_pButton, -5, 0, {-10, 10}, {{1, 1}, {0, 0}}, nullptr);
        },
        {[&]
         {
             EXPECT_EQ(ButtonText(), "5");
             PressPush()();
         }});
    EXPECT_DOUBLE_EQ(m_Reports.back(), -5);
}

TEST_F(FloatValueEditor, IntegerValuesAndStepsComeBackWhole)
{
    AddButton();
    unsigned uResult = 0;
    RunEdit(
        [&] {
            uResult = EditIntegerValue(m_pButton, 5, {0, 100}, {5, 1}, "cm");
        },
        {TurnRight(), TurnRight(),
         [&]
         {
             EXPECT_EQ(ButtonText(), "7 cm");
             PressPush()();
         }});
    EXPECT_EQ(uResult, 7u);
    ExpectReports(m_Reports, {5, 6, 7, 7, 7});
    const TSteps<unsigned> Steps = TO_SZ(TSteps<double>{10.9, 1.2});
    EXPECT_EQ(Steps.m_Big, 10u);
    EXPECT_EQ(Steps.m_Small, 1u);
}

// The push that opened the edit is still held: big steps and the held look
// until it is released; steps of one size show the held look of one step.
TEST_F(FloatValueEditor, TheHeldPushKeyChoosesTheBigStepAndTheKnobLook)
{
    AddButton();
    const auto EditWithSteps = [&](unsigned uBig)
    {
        m_Reports.clear();
        g_HeldKeys.insert(SDLK_RETURN);
        RunEdit(
            [&] {
                EditIntegerValue(m_pButton, 20, {0, 100}, {uBig, 1}, nullptr);
            },
            {TurnRight(),
             [&]
             {
                 EXPECT_EQ(KnobColor(), uBig == 1 ? KNOB_HELD_EQUAL_COLOR : KNOB_HELD_COLOR);
                 const TRect<int> Knob = BoundsOf(KnobColor(), EDITED_RECT);
                 EXPECT_EQ(Knob.left, Ticker().right + 2);
                 EXPECT_EQ(Knob.bottom, EDITED_RECT.bottom);
                 ReleasePush()();
             },
             [&]
             {
                 EXPECT_EQ(KnobColor(), KNOB_UP_COLOR);
                 TurnRight()();
             },
             PressPush()});
        return m_Reports;
    };
    ExpectReports(EditWithSteps(10), {20, 30, 31, 31, 31});
    ExpectReports(EditWithSteps(1), {20, 21, 22, 22, 22});
}

TEST_F(FloatValueEditor, WorksWithoutACallback)
{
    AddButton();
    InstallCallback(nullptr, nullptr);
    double dResult = 0;
    RunEdit(
        [&] {
            dResult = EditFloatValue(m_pButton, 3, 0, {0, 10}, {{1, 1}, {0, 0}}, nullptr);
        },
        {TurnLeft(), PressPush()});
    EXPECT_DOUBLE_EQ(dResult, 2);
    EXPECT_TRUE(m_Reports.empty());
}

// A centred or right-aligned caption takes the ticker along.
TEST_F(FloatValueEditor, TheTickerFollowsTheCaptionsAlignment)
{
    for (TAlignment Alignment : {ALIGN_MID, ALIGN_MAX})
    {
        if (m_pButton)
            m_pScreen->RemoveControl(m_pScreen->GetControl(1));
        AddButton(Alignment);
        RunEdit(
            [&] {
                EditIntegerValue(m_pButton, 42, {0, 100}, {1, 1}, "cm");
            },
            {[&]
             {
                 const int iWidth = Width("42 cm");
                 const int iStart = Alignment == ALIGN_MID
                                        ? (EDITED_RECT.left + EDITED_RECT.right - iWidth) / 2
                                        : EDITED_RECT.right - 4 - iWidth;
                 EXPECT_EQ(Ticker().left, TickerLeft(iStart, 0, Width("42")));
                 PressPush()();
             }});
    }
}

TEST_F(FloatValueEditor, NeedsAButtonWithAFont)
{
    T_SDL_Control* pOther = Add<TTestControl>(TestControlDefinition(2, TRect<int>(0, 0, 8, 8)));
    const TFracSteps Steps{{1, 1}, {0, 0}};
    EXPECT_EQ(ErrorOf(
                  [&] {
                      EditFloatValue(nullptr, 1, 0, {0, 2}, Steps, nullptr);
                  }),
              "Verification \"m_pLabel\" failed at: stepped_editors , 143");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      EditFloatValue(pOther, 1, 0, {0, 2}, Steps, nullptr);
                  }),
              "Verification \"m_pLabel\" failed at: stepped_editors , 143");
    AddButton(ALIGN_MIN, false);
    EXPECT_EQ(ErrorOf(
                  [&] {
                      EditFloatValue(m_pButton, 1, 0, {0, 2}, Steps, nullptr);
                  }),
              "Verification \"m_pLabel->GetFont()\" failed at: stepped_editors , 144");
}

// ---------------------------------------------------------------------------
// The date-time editor

using DateTimeEditor = TKnobEditTest;

std::string DT_Text(const TDateTime& DT)
{
    return std::string(YString::Formatted("%.4u-%.2u-%.2u  %.2u:%.2u:%.2u", DT.GetYear(),
                                          DT.GetMonth(), DT.GetDay(), DT.GetHour(), DT.GetMinute(),
                                          DT.GetSecond()));
}

using Script = std::deque<std::function<void()>>;

// Pushes on by that many fields, each push released.
Script Pushes(unsigned nPushes)
{
    Script Steps;
    for (unsigned u = 0; u < nPushes; ++u)
    {
        Steps.push_back(PressPush());
        Steps.push_back(ReleasePush());
    }
    return Steps;
}

// Pushes on from the field through the seconds, whose push ends the edit.
Script PushesToTheEnd(unsigned szField)
{
    Script Steps = Pushes(5 - szField);
    Steps.push_back(PressPush());
    return Steps;
}

TEST_F(DateTimeEditor, ClampsTheStoredDateBeforeTheFirstShow)
{
    AddButton();
    struct TCase
    {
        TDateTime Start;
        TDateTime Result;
    };
    // Month 0 and 13 become valid months, so that the month length exists.
    const TCase Cases[] = {
        {TDateTime(1850, 2, 29, 0, 0, 0), TDateTime(1900, 2, 28, 0, 0, 0)},
        {TDateTime(2100, 2, 29, 0, 0, 0), TDateTime(2100, 2, 28, 0, 0, 0)},
        {TDateTime(2000, 2, 29, 0, 0, 0), TDateTime(2000, 2, 29, 0, 0, 0)},
        {TDateTime(2024, 2, 30, 0, 0, 0), TDateTime(2024, 2, 29, 0, 0, 0)},
        {TDateTime(2023, 0, 31, 1, 2, 3), TDateTime(2023, 1, 31, 1, 2, 3)},
        {TDateTime(2023, 13, 45, 1, 2, 3), TDateTime(2023, 12, 31, 1, 2, 3)},
        {TDateTime(2300, 6, 0, 23, 59, 59), TDateTime(2100, 6, 1, 23, 59, 59)},
    };
    for (const TCase& Case : Cases)
    {
        TDateTime Result;
        Script Steps = PushesToTheEnd(0);
        Steps.push_front([&] { EXPECT_EQ(ButtonText(), DT_Text(Case.Result)); });
        RunEdit([&] { Result = EditDT(m_pButton, Case.Start); }, std::move(Steps));
        EXPECT_EQ(DT_Text(Result), DT_Text(Case.Result));
        EXPECT_TRUE(Result.IsValid());
    }
    EXPECT_TRUE(m_Reports.empty()) << "the date-time editor reports nothing";
}

// One or two turns on a field, with the push key held or up: the text after
// each turn (null: no second turn) and the date-time returned.
struct TFieldCase
{
    TDateTime Start;
    unsigned uField;
    bool bHeld;
    bool bRight;
    const char* pszAfterFirst;
    const char* pszAfterSecond;
    const char* pszResult;
};

// The characters of each field in the text.
const unsigned FIELD_CHARS[6][2] = {{0, 4}, {5, 7}, {8, 10}, {12, 14}, {15, 17}, {18, 20}};

TEST_F(DateTimeEditor, FieldsMoveByTheirStepsWithinTheirRanges)
{
    AddButton();
    const TFieldCase Cases[] = {
        {TDateTime(2095, 3, 1), 0, true, true, "2100-03-01  00:00:00", "2100-03-01  00:00:00",
         "2100-03-01  00:00:00"},
        {TDateTime(1905, 3, 1), 0, true, false, "1900-03-01  00:00:00", "1900-03-01  00:00:00",
         "1900-03-01  00:00:00"},
        {TDateTime(2099, 3, 1), 0, false, true, "2100-03-01  00:00:00", "2100-03-01  00:00:00",
         "2100-03-01  00:00:00"},
        // The leap day of a year that has none shows and stores the 28th.
        {TDateTime(2096, 2, 29), 0, true, true, "2100-02-28  00:00:00", nullptr,
         "2100-02-28  00:00:00"},
        // The month moves by one, held or not.
        {TDateTime(2023, 10, 15), 1, true, true, "2023-11-15  00:00:00", "2023-12-15  00:00:00",
         "2023-12-15  00:00:00"},
        {TDateTime(2023, 12, 15), 1, false, true, "2023-12-15  00:00:00", nullptr,
         "2023-12-15  00:00:00"},
        {TDateTime(2023, 1, 1), 1, false, false, "2023-01-01  00:00:00", nullptr,
         "2023-01-01  00:00:00"},
        // The shown day follows the month at once, the stored one at the push.
        {TDateTime(2023, 1, 31), 1, false, true, "2023-02-28  00:00:00", "2023-03-31  00:00:00",
         "2023-03-31  00:00:00"},
        {TDateTime(2023, 1, 31), 1, false, true, "2023-02-28  00:00:00", nullptr,
         "2023-02-28  00:00:00"},
        {TDateTime(2023, 4, 25), 2, true, true, "2023-04-30  00:00:00", "2023-04-30  00:00:00",
         "2023-04-30  00:00:00"},
        {TDateTime(2023, 4, 5), 2, true, false, "2023-04-01  00:00:00", "2023-04-01  00:00:00",
         "2023-04-01  00:00:00"},
        {TDateTime(2023, 4, 5, 4), 3, true, false, "2023-04-05  00:00:00", "2023-04-05  00:00:00",
         "2023-04-05  00:00:00"},
        {TDateTime(2023, 4, 5, 20), 3, true, true, "2023-04-05  23:00:00", "2023-04-05  23:00:00",
         "2023-04-05  23:00:00"},
        {TDateTime(2023, 4, 5, 20, 55), 4, true, true, "2023-04-05  20:59:00", nullptr,
         "2023-04-05  20:59:00"},
        {TDateTime(2023, 4, 5, 20, 5, 5), 5, false, false, "2023-04-05  20:05:04",
         "2023-04-05  20:05:03", "2023-04-05  20:05:03"},
        {TDateTime(2023, 4, 5, 20, 5, 5), 5, true, false, "2023-04-05  20:05:00",
         "2023-04-05  20:05:00", "2023-04-05  20:05:00"},
    };
    for (const TFieldCase& Case : Cases)
    {
        SCOPED_TRACE(DT_Text(Case.Start) + " field " + std::to_string(Case.uField));
        // The push that ended the last edit is never released.
        g_HeldKeys.clear();
        const unsigned uKnob = !Case.bHeld        ? KNOB_UP_COLOR
                               : Case.uField == 1 ? KNOB_HELD_EQUAL_COLOR
                                                  : KNOB_HELD_COLOR;
        const auto Turn = Case.bRight ? TurnRight() : TurnLeft();
        Script Steps = Pushes(Case.uField);
        Steps.push_back(
            [&, Turn]
            {
                if (Case.bHeld)
                    g_HeldKeys.insert(SDLK_RETURN);
                Turn();
            });
        Steps.push_back(
            [&, Turn]
            {
                const std::string Shown = ButtonText();
                EXPECT_EQ(Shown, Case.pszAfterFirst);
                const unsigned* pChars = FIELD_CHARS[Case.uField];
                EXPECT_EQ(Ticker().left,
                          TickerLeft(LEFT_TEXT_START, Width(Shown.substr(0, pChars[0])),
                                     Width(Shown.substr(0, pChars[1]))));
                EXPECT_EQ(KnobColor(), uKnob);
                if (Case.pszAfterSecond)
                    Turn();
            });
        Steps.push_back(
            [&]
            {
                if (Case.pszAfterSecond)
                {
                    EXPECT_EQ(ButtonText(), Case.pszAfterSecond);
                }
                g_HeldKeys.clear();
            });
        for (std::function<void()>& Step : PushesToTheEnd(Case.uField))
            Steps.push_back(std::move(Step));
        TDateTime Result;
        RunEdit([&] { Result = EditDT(m_pButton, Case.Start); }, std::move(Steps));
        EXPECT_EQ(DT_Text(Result), Case.pszResult);
    }
}

// The push that opened the edit is still held: the year moves by ten until
// its release redraws the knob up.
TEST_F(DateTimeEditor, TheOpeningPushMovesByTheBigStepUntilReleased)
{
    AddButton();
    TDateTime Result;
    g_HeldKeys.insert(SDLK_RETURN);
    Script Steps = {[&]
                    {
                        EXPECT_EQ(KnobColor(), KNOB_HELD_COLOR);
                        TurnRight()();
                    },
                    ReleasePush(),
                    [&]
                    {
                        EXPECT_EQ(KnobColor(), KNOB_UP_COLOR);
                        TurnRight()();
                    }};
    for (std::function<void()>& Step : PushesToTheEnd(0))
        Steps.push_back(std::move(Step));
    RunEdit([&] { Result = EditDT(m_pButton, TDateTime(2020, 5, 6, 7, 8, 9)); }, std::move(Steps));
    EXPECT_EQ(DT_Text(Result), "2031-05-06  07:08:09");
}

TEST_F(DateTimeEditor, NeedsAButtonWithAFont)
{
    EXPECT_EQ(ErrorOf([&] { EditDT(nullptr, TDateTime(2024, 1, 1)); }),
              "Verification \"m_pLabel\" failed at: stepped_editors , 1008");
    AddButton(ALIGN_MIN, false);
    EXPECT_EQ(ErrorOf([&] { EditDT(m_pButton, TDateTime(2024, 1, 1)); }),
              "Verification \"m_pLabel->GetFont()\" failed at: stepped_editors , 1009");
}

} // namespace
