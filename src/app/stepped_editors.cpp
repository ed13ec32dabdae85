/*
 * Lets the operator change a number, a date and time or a gauge's value on a button by turning and
 * pushing the knob. An editing call checks the control, shows the start value and runs a message
 * loop, whose knob events go to the editor's HandleEvent until a push clears the run flag; the
 * edited value is then returned. The text editors rewrite the caption and mark the part being
 * edited. The graphic ones redraw a picture on the button, which one of the Prepare functions must
 * have put there first. Numbers are also passed to ReportEditedValue as they are shown.
 */
#include "app/stepped_editors.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/debug.h"
#include "app/common.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "stepped_editors";
const int FLOAT_LABEL_LINE = 143;
const int FLOAT_FONT_LINE = 144;
const int LIST_VALUE_LINE = 311;
const int DT_LABEL_LINE = 1008;
const int DT_FONT_LINE = 1009;

// The years the unit's clock can be set to.
const TSegment<unsigned> DT_YEARS(1900, 2100);

const double TOLERANCE = 1e-8;

// The integer part of a value a hair below a whole number is that number.
double IntegerPart(double dValue)
{
    // Repeated decimal steps can leave 2.9999999999 where 3 is meant, which a plain floor would
    // turn into 2. Negative values go down, not toward zero: -0.5 gives -1.
    return std::floor(dValue + TOLERANCE);
}

// The month must be 1 ... 12.
unsigned GetMonthDays(unsigned uYear, unsigned uMonth)
{
    return TDateTime::ms_MonthDays[TDateTime::IsLeapYear(uYear)][uMonth - 1];
}

const T_SDL_Image& GetEditorImage(unsigned uID)
{
    return *g_ProjectDeviceGlobals.m_Resources.GetImage(uID);
}

// Measures with the button's font without testing it, so the button must have come through
// TakeEditedButton, which rejects one that has no font.
int TextWidth(const TButtonSDL_Control& Label, const YString& Text)
{
    return static_cast<int>(GetSDL_TextSize(Label.GetFont()->m_pFont, Text).width);
}

// Where the caption of that width starts in the button.
int GetTextStart(const TButtonSDL_Control& Label, int iTextWidth)
{
    // Must agree with where the button draws its caption, because the ticker's place is counted
    // from this start.
    const TRect<int>& Rect = Label.GetRect();
    const int iOffset = Label.GetTextOffset().width;
    switch (Label.GetTextAlignment().width)
    {
    case ALIGN_MIN:
        return Rect.left + iOffset;
    case ALIGN_MAX:
        return Rect.right - iOffset - iTextWidth;
    default:
        // A centred caption takes no offset into account: 40 pixels wide in a button from 100 to
        // 200, it starts at (100 + 200 - 40) / 2 = 130.
        return (Rect.left + Rect.right - iTextWidth) / 2;
    }
}

// Zero for a missing surface.
TSize<int> SizeOf(const T_SDL_Image& Image)
{
    return Image.m_pSurface ? TSize<int>(Image.m_pSurface->w, Image.m_pSurface->h)
                            : TSize<int>(0, 0);
}

// Blits the image with its top left corner there and updates its area; an
// empty image draws nothing.
void DrawImage(const T_SDL_Image& Image, int x, int y)
{
    const TSize<int> Size = SizeOf(Image);
    if (Size.width == 0 || Size.height == 0)
        return;
    // A blit takes only the position from its target rectangle and the size from the source, so an
    // empty rectangle at (x, y) will do. The blit writes the clipped result back into it, hence
    // the local variable.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    SDL_BlitSurface(Image.m_pSurface, nullptr, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(), TRect<int>(x, y, x + Size.width, y + Size.height), true);
}

// The ticker centred under the span [iSpanStart, iSpanEnd) of the caption's
// pixels, on the button's bottom edge, and the knob-state image 2 pixels
// right of it, both clipped to the button.
void DrawTickerImages(const TButtonSDL_Control& Label, const T_SDL_Image& Ticker, int iSpanStart,
                      int iSpanEnd, unsigned uKnobImage)
{
    const T_SDL_Image& Knob = GetEditorImage(uKnobImage);
    const TRect<int>& Rect = Label.GetRect();
    const TSize<int> TickerSize = SizeOf(Ticker);
    // The span is measured from the start of the caption, so the caption's place on the screen is
    // added. With the caption starting at 130, a span of 0 to 30 and a ticker 10 pixels wide, x is
    // 130 + (30 - 10) / 2 = 140 and the knob image starts at 152.
    const int iTextStart = GetTextStart(Label, TextWidth(Label, Label.GetText()));
    const int x = iTextStart + (iSpanStart + iSpanEnd - TickerSize.width) / 2;
    T_SDL_Clipper Clipper(GetSDL_Screen(), Rect);
    DrawImage(Ticker, x, Rect.bottom - TickerSize.height);
    DrawImage(Knob, x + TickerSize.width + 2, Rect.bottom - SizeOf(Knob).height);
}

// Blocks until the editor's HandleEvent clears the flag behind bRun. The loop is handed the timers
// and the event sink of the button's interface, so a button that belongs to no interface fails the
// check.
template <class TEditor> void RunEditorLoop(TEditor& Editor, TButtonSDL_Control& Label, bool& bRun)
{
    T_SDL_Interface* const pInterface = Label.GetInterface();
    YRB_CHECK(pInterface);
    RunSDL_MessageLoop(Editor, &TEditor::HandleEvent, pInterface->m_Timers,
                       *pInterface->m_pEventSink, bRun);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared by the editors and the button processors

TButtonSDL_Control& TakeEditedButton(T_SDL_Control* pControl, const char* pszSourceName,
                                     int iLabelLine, int iFontLine)
{
    // The cast gives null for a null control as well as for one that is no button, so both end in
    // the first failure. The line numbers are passed in so that each caller's messages name its
    // own place.
    TButtonSDL_Control* const pLabel = dynamic_cast<TButtonSDL_Control*>(pControl);
    if (!pLabel)
        ThrowVerificationFailedAt("m_pLabel", pszSourceName, iLabelLine);
    if (!pLabel->GetFont())
        ThrowVerificationFailedAt("m_pLabel->GetFont()", pszSourceName, iFontLine);
    return *pLabel;
}

// The caller says whether its big and small steps are the same, which picks between the two held
// images; it makes no difference while the knob is up.
unsigned GetKnobStateImage(bool bEqualSteps)
{
    if (!IsSDL_PushKeyHeld())
        return IMAGE_KNOB_UP;
    return bEqualSteps ? IMAGE_KNOB_HELD_EQUAL_STEPS : IMAGE_KNOB_HELD;
}

// ---------------------------------------------------------------------------
// Texts of edited values

YString GetEditedValueFormat(unsigned uDecimals, const char* pszUnits)
{
    YString Format;
    // The doubled percent sign survives this pass as a single one, so 2 decimals give "%.2lf", and
    // the units "m" then make it "%.2lf m".
    Format.Format("%%.%ulf", uDecimals);
    if (!pszUnits)
        return Format;
    // The units text stands as it is: a '%' of it is no conversion.
    Format += ' ';
    for (const char* p = pszUnits; *p; ++p)
    {
        Format += *p;
        // Units of "%" become "%%" in the format and print as a single sign, so 45 without
        // decimals reads "45 %".
        if (*p == '%')
            Format += '%';
    }
    return Format;
}

// Shows the magnitude only: -1.5 with one decimal becomes "1.5", and a tiny negative that rounds
// to "-0.00" loses its sign too. The edited value keeps its sign, so it must not be read back from
// the caption.
YString FormatEditedValue(const YString& Format, double dValue)
{
    YString Text;
    Text.Format(Format, dValue);
    if (Text.GetLength() && Text[0] == '-')
        Text.SetMid(1, YRB_NPOS);
    return Text;
}

// Clamps for the text only and leaves DT alone: a stored 2023-02-31 reads 2023-02-28. The day
// stays as it is when the month is outside 1 to 12, since no month length can be looked up then.
// The fixed field widths produce the character positions that DT_FIELD_LOOKS relies on.
YString FormatEditedDT(const TDateTime& DT)
{
    // ClampToSegmentBounds changes its argument in place besides returning it, so the getter's
    // result first goes into a temporary.
    const unsigned uYear = ClampToSegmentBounds<unsigned>(make_temp(DT.GetYear()), DT_YEARS);
    unsigned uDay = DT.GetDay();
    if (DT.GetMonth() >= 1 && DT.GetMonth() <= 12)
        uDay = std::min(std::max(uDay, 1u), GetMonthDays(uYear, DT.GetMonth()));
    return YString::Formatted("%.4u-%.2u-%.2u  %.2u:%.2u:%.2u", uYear, DT.GetMonth(), uDay,
                              DT.GetHour(), DT.GetMinute(), DT.GetSecond());
}

void WriteEditedFloat(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                      const char* pszUnits)
{
    pControl->SetText(FormatEditedValue(GetEditedValueFormat(uDecimals, pszUnits), dValue));
}

void WriteEditedInteger(T_SDL_Control* pControl, unsigned uValue, const char* pszUnits)
{
    // A double holds every 32-bit unsigned value exactly, so nothing is lost on the way through
    // the float form.
    WriteEditedFloat(pControl, uValue, 0, pszUnits);
}

void WriteEditedDT(T_SDL_Control* pControl, const TDateTime& DT)
{
    pControl->SetText(FormatEditedDT(DT));
}

// ---------------------------------------------------------------------------
// The float value editor

double EditFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                      const TSegment<double>& Range, const TFracSteps& Steps, const char* pszUnits)
{
    // No value list and a fixed step of 0 select the two-stage mode: the whole part first, then
    // the fraction.
    TFloatValueEditor Editor;
    return Editor.Run(pControl, dValue, uDecimals, Range, Steps, pszUnits, nullptr, 0, 0);
}

// Runs the float editor without decimals; the zero fraction steps make the first push end the
// edit.
unsigned EditIntegerValue(T_SDL_Control* pControl, unsigned uValue, const TSegment<unsigned>& Range,
                          const TSteps<unsigned>& Steps, const char* pszUnits)
{
    const double dValue =
        EditFloatValue(pControl, uValue, 0, TSegment<double>(Range.m_First, Range.m_Last),
                       TFracSteps{Steps, {0, 0}}, pszUnits);
    // Casting a negative double straight to unsigned is undefined; the way through int64_t is
    // defined for it.
    return static_cast<unsigned>(static_cast<int64_t>(dValue));
}

double EditFixedFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                           const TSegment<double>& Range, const TSteps<unsigned>& Steps,
                           const double& dStep, const char* pszUnits)
{
    TFloatValueEditor Editor;
    return Editor.Run(pControl, dValue, uDecimals, Range, TFracSteps{Steps, {0, 0}}, pszUnits,
                      nullptr, 0, dStep);
}

double EditFixedSetFloatValue(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                              const TSteps<unsigned>& Steps, const double* pValues,
                              unsigned szValues, const char* pszUnits)
{
    TFloatValueEditor Editor;
    // The segment from 1 to 0 only fills the parameter, because with a list Run does not store the
    // range. The steps count places in the list.
    return Editor.Run(pControl, dValue, uDecimals, TSegment<double>(1, 0),
                      TFracSteps{Steps, {0, 0}}, pszUnits, pValues, szValues, 0);
}

// A list takes precedence over the fixed step, and the fixed step over the two stages. The control
// is checked before the first caption change, so a failure leaves the button as it was. The
// caption is set before DrawTicker, which measures the ticker's place from it.
double TFloatValueEditor::Run(T_SDL_Control* pControl, double dValue, unsigned uDecimals,
                              const TSegment<double>& Range, const TFracSteps& Steps,
                              const char* pszUnits, const double* pValues, unsigned szValues,
                              const double& dStep)
{
    m_pValues = pValues;
    m_szValues = pValues ? szValues : 0;
    m_dStep = pValues ? 0 : dStep;
    m_dValue = dValue;
    m_Format = GetEditedValueFormat(uDecimals, pszUnits);
    m_pTickerImage = &GetEditorImage(IMAGE_TICKER);
    m_pLabel = &TakeEditedButton(pControl, SOURCE_NAME, FLOAT_LABEL_LINE, FLOAT_FONT_LINE);
    m_Steps = Steps;
    if (!m_pValues)
    {
        m_Range = Range;
        // The whole parts of the ends, which the first stage tests against: a range of 0.5 to 3.7
        // gives 0 to 3.
        m_IntRange = TSegment<double>(IntegerPart(Range.m_First), IntegerPart(Range.m_Last));
        // Without decimals a fraction stage would change digits that are not shown; zero steps let
        // EndsAtFirstPush skip it.
        if (uDecimals == 0)
            m_Steps.m_Frac = TSteps<double>{0, 0};
        ClampToSegmentBounds(m_dValue, m_Range);
    }
    SetText(m_dValue);
    m_szStage = ChooseStartStage(uDecimals);
    m_bRun = true;
    DrawTicker();
    RunEditorLoop(*this, *m_pLabel, m_bRun);
    if (!m_pValues)
        ClampToSegmentBounds(m_dValue, m_Range);
    SetText(m_dValue);
    // Paints the button over the ticker and knob images, which were blitted straight onto the
    // screen.
    m_pLabel->Redraw(false);
    return m_dValue;
}

// An integer part that can only reach the last value, itself whole, leaves
// nothing to edit but the fraction.
unsigned TFloatValueEditor::ChooseStartStage(unsigned uDecimals) const
{
    if (m_pValues || uDecimals == 0)
        return 0;
    const double dIntSpan = m_IntRange.m_Last - m_IntRange.m_First;
    // A range such as 0.2 to 0.8 has a single whole part, so there is none to choose.
    if (Compare(dIntSpan, 0.0) == 0)
        return 1;
    // For 0 to 1 the fraction steps can reach the 1 by themselves, so editing starts at the
    // fraction. For 0.5 to 1.5 the last value is not whole, and the whole part is edited first.
    if (Compare(dIntSpan, 1.0) == 0 && Compare(m_Range.m_Last, IntegerPart(m_Range.m_Last)) == 0)
        return 1;
    return 0;
}

// Exactly 0: a fraction step within the tolerance of 0 still moves.
bool TFloatValueEditor::EndsAtFirstPush() const
{
    return m_pValues || m_Steps.m_Frac.m_Small == 0;
}

unsigned TFloatValueEditor::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    switch (uCode)
    {
    case SDL_KNOB_PUSH_DOWN:
        OnPush();
        break;
    case SDL_KNOB_PUSH_UP:
        // The knob image changes from held to released, so the button is first painted over the
        // old one.
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_LEFT:
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_LEFT:
    case SDL_KNOB_PUSHED_RIGHT:
    {
        const bool bIncrease = uCode == SDL_KNOB_RIGHT || uCode == SDL_KNOB_PUSHED_RIGHT;
        // A turn is big by its own event code or because the push key is down when the event is
        // handled.
        const bool bBig =
            uCode == SDL_KNOB_PUSHED_LEFT || uCode == SDL_KNOB_PUSHED_RIGHT || IsSDL_PushKeyHeld();
        // A turn refused at the end of the range changes nothing, so nothing is redrawn or
        // reported.
        if (Turn(bIncrease, bBig))
        {
            SetText(m_dValue);
            DrawTicker();
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// A push in the fraction stage ends the edit. Before that, a push moves on to the fraction, or
// ends the edit as well when a list is used or the small fraction step is 0. For 12.50 in two
// stages, the first push leads from the 12 to the decimals and the second finishes.
void TFloatValueEditor::OnPush()
{
    if (IsFractionStage())
    {
        m_bRun = false;
        return;
    }
    if (!m_pValues)
        ClampToSegmentBounds(m_dValue, m_Range);
    SetText(m_dValue);
    m_pLabel->Redraw(false);
    if (EndsAtFirstPush())
    {
        m_bRun = false;
        return;
    }
    m_szStage = 1;
    DrawTicker();
}

// Tries the modes in a fixed order: list, fixed step, whole part, fraction. The fixed step must
// come before the stage test, because ChooseStartStage can begin at the fraction stage for a
// narrow range, where a fixed-step edit has only zero fraction steps.
bool TFloatValueEditor::Turn(bool bIncrease, bool bBig)
{
    const TSteps<unsigned>& IntSteps = m_Steps.m_Int;
    const unsigned uIntStep = bBig ? IntSteps.m_Big : IntSteps.m_Small;
    if (m_pValues)
        return StepListPosition(bIncrease, uIntStep);
    if (m_dStep > 0)
        return StepWithin(bIncrease, uIntStep * m_dStep, m_Range.m_First, m_Range.m_Last, m_dValue);
    // The whole part is tested but the full value moves, so the fraction survives until the range
    // cuts it. In 0.5 to 3.7, 1.2 goes up to 2.2 and 3.2 and stops there, as its whole part is the
    // last one; 2.9 goes to 3.9 and is cut to 3.7.
    if (!IsFractionStage())
        return StepWithin(bIncrease, uIntStep, m_IntRange.m_First, m_IntRange.m_Last,
                          IntegerPart(m_dValue));
    const TSteps<double>& FracSteps = m_Steps.m_Frac;
    return StepWithin(bIncrease, bBig ? FracSteps.m_Big : FracSteps.m_Small, m_Range.m_First,
                      m_Range.m_Last, m_dValue);
}

// The current value, as the mode measures it, must be inside [dLow, dHigh]
// to move toward that end; the value then moves by the step and is clamped
// into the range.
bool TFloatValueEditor::StepWithin(bool bIncrease, double dStep, double dLow, double dHigh,
                                   double dCurrent)
{
    // Compare allows a tolerance, so a value that rounding left a hair short of the end counts as
    // being there and gets no further tiny move.
    if (bIncrease ? Compare(dCurrent, dHigh) >= 0 : Compare(dCurrent, dLow) <= 0)
        return false;
    m_dValue += bIncrease ? dStep : -dStep;
    // Clamps to the full range, not to dLow and dHigh: in the first stage these are whole parts,
    // and a last value of 3.7 would be cut to 3.
    ClampToSegmentBounds(m_dValue, m_Range);
    return true;
}

// Looks the value up anew on each turn instead of keeping a position, so the start value must be
// in the list; otherwise a turn throws. The values must also differ: in 1, 2, 2, 3 a single step
// up from 2 reaches the second 2, and the next search stops at the first one again.
bool TFloatValueEditor::StepListPosition(bool bIncrease, unsigned uStep)
{
    if (m_szValues == 0)
        ThrowFailureCondition(SOURCE_NAME, LIST_VALUE_LINE);
    // Without this, a turn down at the first entry would move by 0 places and still be redrawn and
    // reported.
    if (!bIncrease && Compare(m_dValue, m_pValues[0]) == 0)
        return false;
    unsigned szPos = 0;
    while (szPos < m_szValues && Compare(m_pValues[szPos], m_dValue) != 0)
        ++szPos;
    if (szPos == m_szValues)
        ThrowFailureCondition(SOURCE_NAME, LIST_VALUE_LINE);
    const unsigned szLast = m_szValues - 1;
    if (bIncrease && szPos == szLast)
        return false;
    // Bounded by the places left, which also keeps the unsigned position from wrapping: in a list
    // with places 0 to 4, a step of 10 from place 2 ends at 4 upwards and at 0 downwards.
    szPos = bIncrease ? szPos + std::min(uStep, szLast - szPos) : szPos - std::min(uStep, szPos);
    m_dValue = m_pValues[szPos];
    return true;
}

// Keeps the caption and the reported value together. The report gets the value with its sign and
// full precision, while the caption shows the formatted magnitude.
void TFloatValueEditor::SetText(double dValue)
{
    m_pLabel->SetText(FormatEditedValue(m_Format, dValue));
    ReportEditedValue(dValue);
}

// Without a fraction to edit the ticker marks the first number of the text,
// else the integer digits or the fraction digits by the stage.
void TFloatValueEditor::MeasureTickerSpan(int& iStart, int& iEnd) const
{
    const YString Text = m_pLabel->GetText();
    const size_t szLength = Text.GetLength();
    // The cast matters for bytes above 127, which a signed char would hand to isdigit as negative
    // numbers.
    const auto IsDigit = [&Text](size_t szI)
    { return isdigit(static_cast<unsigned char>(Text[szI])) != 0; };
    iStart = iEnd = 0;
    if (EndsAtFirstPush())
    {
        // The span runs from the start of the caption to the end of its first group of digits, so
        // "12 m" gives the width of "12".
        size_t szEnd = 0;
        while (szEnd < szLength && !IsDigit(szEnd))
            ++szEnd;
        while (szEnd < szLength && IsDigit(szEnd))
            ++szEnd;
        if (!IsFractionStage())
            iEnd = TextWidth(*m_pLabel, Text.Left(szEnd));
        return;
    }
    // Without a point the whole text counts as the integer part. In "12.50 m" the point is at 2,
    // so the first stage spans the "12" and the second the "50" from character 3 up to the space,
    // leaving out the units.
    const size_t szPoint = std::min(Text.Find('.'), szLength);
    if (!IsFractionStage())
    {
        iEnd = TextWidth(*m_pLabel, Text.Left(szPoint));
        return;
    }
    size_t szFractionEnd = std::min(szPoint + 1, szLength);
    while (szFractionEnd < szLength && IsDigit(szFractionEnd))
        ++szFractionEnd;
    iStart = TextWidth(*m_pLabel, Text.Left(szPoint + 1));
    iEnd = TextWidth(*m_pLabel, Text.Left(szFractionEnd));
}

void TFloatValueEditor::DrawTicker()
{
    int iStart = 0, iEnd = 0;
    MeasureTickerSpan(iStart, iEnd);
    // Compares the steps of the current stage, since holding the knob may matter for the whole
    // part and not for the fraction, or the other way round.
    const bool bEqualSteps = IsFractionStage()
                                 ? Compare(m_Steps.m_Frac.m_Big, m_Steps.m_Frac.m_Small) == 0
                                 : m_Steps.m_Int.m_Big == m_Steps.m_Int.m_Small;
    DrawTickerImages(*m_pLabel, *m_pTickerImage, iStart, iEnd, GetKnobStateImage(bEqualSteps));
}

// ---------------------------------------------------------------------------
// The date-time editor

namespace
{

// The order is that of the date-time constructor's arguments, of the text and of DT_FIELD_LOOKS,
// and a push moves on to the next value. A field can only be added or moved in all of these places
// together.
enum TDT_Field : unsigned
{
    DT_YEAR,
    DT_MONTH,
    DT_DAY,
    DT_HOUR,
    DT_MINUTE,
    DT_SECOND,
    // The number of fields, used as the size of the tables.
    DT_FIELDS
};

// How a field is stepped and where it stands in the text of FormatEditedDT. Counting from 0 in
// "2024-02-29  13:05:09", the hour takes characters 12 and 13, because two spaces follow the day.
struct TDT_FieldLook
{
    // The step while the knob is held; otherwise a turn moves by 1.
    unsigned m_uBigStep;
    // The characters of the field in the text.
    unsigned m_uFirst;
    // One past the field's last character.
    unsigned m_uEnd;
};

// The month moves by one either way, so its held look says so.
const TDT_FieldLook DT_FIELD_LOOKS[DT_FIELDS] = {{10, 0, 4},  {1, 5, 7},    {10, 8, 10},
                                                 {6, 12, 14}, {10, 15, 17}, {10, 18, 20}};

// The field's range for the date-time as stored; its month must be valid.
TSegment<unsigned> GetFieldRange(const TDateTime& DT, unsigned szField)
{
    switch (szField)
    {
    case DT_YEAR:
        return DT_YEARS;
    case DT_MONTH:
        return TSegment<unsigned>(1, 12);
    case DT_DAY:
        // Depends on the year and month of the date: February has 29 days in 2024 and 28 in 2023.
        return TSegment<unsigned>(1, GetMonthDays(DT.GetYear(), DT.GetMonth()));
    case DT_HOUR:
        return TSegment<unsigned>(0, 23);
    default:
        return TSegment<unsigned>(0, 59);
    }
}

unsigned GetField(const TDateTime& DT, unsigned szField)
{
    const unsigned Fields[DT_FIELDS] = {DT.GetYear(), DT.GetMonth(),  DT.GetDay(),
                                        DT.GetHour(), DT.GetMinute(), DT.GetSecond()};
    return Fields[szField];
}

// Rebuilds the date from its six fields with one replaced. The others are passed on unchanged,
// even if the day no longer fits the new month; ClampStored settles that later.
TDateTime WithField(const TDateTime& DT, unsigned szField, unsigned uValue)
{
    unsigned Fields[DT_FIELDS] = {DT.GetYear(), DT.GetMonth(),  DT.GetDay(),
                                  DT.GetHour(), DT.GetMinute(), DT.GetSecond()};
    Fields[szField] = uValue;
    return TDateTime(Fields[0], Fields[1], Fields[2], Fields[3], Fields[4], Fields[5]);
}

} // namespace

TDateTime EditDT(T_SDL_Control* pControl, const TDateTime& DT)
{
    T_DT_Editor Editor;
    return Editor.Run(pControl, DT);
}

// Editing starts at the year and takes six pushes, one for each field. The stored date is brought
// into range before it is first shown, because GetFieldRange needs a valid month.
TDateTime T_DT_Editor::Run(T_SDL_Control* pControl, const TDateTime& DT)
{
    m_DT = DT;
    m_pTickerImage = &GetEditorImage(IMAGE_TICKER);
    m_pLabel = &TakeEditedButton(pControl, SOURCE_NAME, DT_LABEL_LINE, DT_FONT_LINE);
    ClampStored();
    Show();
    m_szField = DT_YEAR;
    m_bRun = true;
    DrawTicker();
    RunEditorLoop(*this, *m_pLabel, m_bRun);
    ClampStored();
    Show();
    m_pLabel->Redraw(false);
    return m_DT;
}

// The month is clamped too, so that its length can always be looked up.
void T_DT_Editor::ClampStored()
{
    // Year and month come first, since the day's range is looked up from them: 2150-13-40 becomes
    // 2100-13-40, then 2100-12-40 and finally 2100-12-31. Hour, minute and second are left alone.
    for (unsigned szField : {DT_YEAR, DT_MONTH, DT_DAY})
        m_DT = WithField(m_DT, szField,
                         ClampToSegmentBounds<unsigned>(make_temp(GetField(m_DT, szField)),
                                                        GetFieldRange(m_DT, szField)));
}

void T_DT_Editor::Show()
{
    m_pLabel->SetText(FormatEditedDT(m_DT));
}

unsigned T_DT_Editor::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    switch (uCode)
    {
    case SDL_KNOB_PUSH_DOWN:
        if (m_szField == DT_SECOND)
        {
            m_bRun = false;
            break;
        }
        // Until this push, a month turned past a shorter one keeps its day: from 2023-01-31 the
        // text reads 2023-02-28 and then 2023-03-31. The push stores the day that is shown. The
        // caption needs no new text, since FormatEditedDT had already clamped it.
        ClampStored();
        ++m_szField;
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_PUSH_UP:
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_LEFT:
    case SDL_KNOB_PUSHED_LEFT:
        Turn(false);
        break;
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_RIGHT:
        Turn(true);
        break;
    default:
        break;
    }
    return 0;
}

// The step follows the push key alone. A stored day above a shorter month
// counts as at its end.
void T_DT_Editor::Turn(bool bIncrease)
{
    const unsigned uStep = IsSDL_PushKeyHeld() ? DT_FIELD_LOOKS[m_szField].m_uBigStep : 1;
    const TSegment<unsigned> Range = GetFieldRange(m_DT, m_szField);
    const unsigned uValue = GetField(m_DT, m_szField);
    if (bIncrease ? uValue >= Range.m_Last : uValue <= Range.m_First)
        return;
    // The subtraction stops at 0, so the unsigned value cannot wrap, and the clamp then lifts it
    // to the field's start: day 5 less a step of 10 gives 0 and then 1. Upwards, minute 55 plus 10
    // is cut from 65 to 59; nothing carries over into the hour.
    unsigned uNew = bIncrease ? uValue + uStep : uValue - std::min(uStep, uValue);
    m_DT = WithField(m_DT, m_szField, ClampToSegmentBounds(uNew, Range));
    Show();
    DrawTicker();
}

void T_DT_Editor::DrawTicker()
{
    const TDT_FieldLook& Look = DT_FIELD_LOOKS[m_szField];
    const YString Text = m_pLabel->GetText();
    DrawTickerImages(*m_pLabel, *m_pTickerImage, TextWidth(*m_pLabel, Text.Left(Look.m_uFirst)),
                     TextWidth(*m_pLabel, Text.Left(Look.m_uEnd)),
                     GetKnobStateImage(Look.m_uBigStep == 1));
}

namespace
{

// Where the located verification failures say they come from.
const int BUTTON_EXPECTED_LINE = 88;
const int GRID_SPACING_LINE = 231;
const int SLIDER_EXTRA_IMAGE_LINE = 517;

const unsigned DASH = 2;
const unsigned GAP = 2;
// Below this a range holds one value only.
const double EMPTY_RANGE = 1e-8;

// A value at a bound, within the tolerance, stays as it is.
double ClampIntoRange(double dValue, const TSegment<double>& Range)
{
    if (Compare(dValue, Range.m_First) < 0)
        return Range.m_First;
    if (Compare(dValue, Range.m_Last) > 0)
        return Range.m_Last;
    return dValue;
}

// A reversed range counts as empty too, as its span is negative. The pictures that divide by the
// span rely on this test.
bool IsEmptyRange(const TSegment<double>& Range)
{
    return Range.m_Last - Range.m_First < EMPTY_RANGE;
}

int RoundToInt(double dValue)
{
    return static_cast<int>(Round(dValue));
}

// Halves go away from zero, so that a turned picture stays symmetric.
int RoundAwayFromZero(double dValue)
{
    // Sines and cosines leave traces such as 6e-17 where 0 is meant.
    if (std::fabs(dValue) < 1e-8)
        return 0;
    // Rounds the magnitude and puts the sign back, so opposite inputs give opposite results.
    return dValue > 0 ? RoundToInt(dValue) : -RoundToInt(-dValue);
}

// Lengths of lines in a gauge area too small for them.
unsigned Length(int iLength)
{
    // A negative length cast straight to unsigned would become a line of billions of pixels.
    return static_cast<unsigned>(std::max(iLength, 0));
}

TButtonSDL_Control& ButtonOf(T_SDL_Control* pControl)
{
    TButtonSDL_Control* pButton = dynamic_cast<TButtonSDL_Control*>(pControl);
    // The literal counts as true, so the check rests on the pointer, which is null for a null
    // control too.
    YRB_CHECK_AT("Button control expected" && pButton, SOURCE_NAME, BUTTON_EXPECTED_LINE);
    return *pButton;
}

SDL_Surface* ExtraImageSurface(const TButtonSDL_Control& Button)
{
    // Follows the button's normal extra image without a test, so callers first make sure that the
    // button has one.
    return Button.GetNormalExtraImage()->m_pSurface;
}

// ---------------------------------------------------------------------------
// Line gauges

template <class T> TRect<int> FindGaugeArea(SDL_Surface* pSurface)
{
    // Whatever is not in the key colour belongs to the gauge. RenderGauge draws its frame on the
    // edge of the box found here, so the next call finds the same box as long as the line colour
    // differs from the key.
    const T Key = static_cast<T>(pSurface->format->colorkey);
    // Starts inside out, so the first differing pixel sets all four sides. A picture in the key
    // colour alone leaves left above right, which RenderGauge takes as no area.
    TRect<int> Area(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < pSurface->h; ++y)
    {
        const T* pRow = sdl_draw_detail::GetPixelPtr<T>(pSurface, 0, y);
        for (int x = 0; x < pSurface->w; ++x)
        {
            if (pRow[x] == Key)
                continue;
            Area.left = std::min(Area.left, x);
            Area.top = std::min(Area.top, y);
            // Right and bottom are exclusive: differing pixels in columns 3 to 20 give 3 and 21.
            Area.right = std::max(Area.right, x + 1);
            Area.bottom = std::max(Area.bottom, y + 1);
        }
    }
    return Area;
}

// The empty gauge, then, unless the range is empty, the marker that
// DrawMarker (area, clamped value, line colour) draws on the locked surface,
// which cannot leave the gauge area. The clamped value is reported even when
// there is no gauge area to draw in.
template <class TDrawMarker>
void RenderGauge(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range,
                 bool bEmptyRange, TDrawMarker DrawMarker)
{
    const double dShown = ClampIntoRange(dValue, Range);
    const TRect<int> Area = GetStepButtonImageDimensions(pSurface);
    if (Area.left < Area.right)
    {
        const unsigned uLine = Resources().GetColor(COLOR_GAUGE_LINE);
        // Wipes the previous marker; the outermost pixels are left to the frame.
        FillSDL_Image(pSurface,
                      TRect<int>(Area.left + 1, Area.top + 1, Area.right - 1, Area.bottom - 1),
                      Resources().GetColor(COLOR_GAUGE_BG), false);
        FrameSDL_Image(pSurface, Area, uLine, false);
        if (!bEmptyRange)
        {
            // Locked before the clip narrows: locking a keyed picture that a
            // blit has run-length encoded restores only the clip rectangle's
            // key pixels, and the gauge area would grow over the rest.
            const T_SDL_SurfaceLocker Locker(pSurface);
            const T_SDL_Clipper Clipper(pSurface, Area);
            DrawMarker(Area, dShown, uLine);
        }
        UpdateSDL_Rect(pSurface, Area, true);
    }
    ReportEditedValue(dShown);
}

// The gauges whose picture divides by the range's end.
bool HasNoPositiveEnd(const TSegment<double>& Range)
{
    // These pictures scale by value / end, so an end at or below 0, as in -5 to 0, leaves only the
    // empty gauge.
    return IsEmptyRange(Range) || Compare(Range.m_Last, 0.0) <= 0;
}

// Draws a base line, a level line and a stem with an arrowhead between them. The height follows
// the magnitude: in an area 45 pixels high with an end of 100, the value 50 gives e = trunc(40 *
// 50 / 100) = 20, and 100 gives 40, which puts the level line at the area's top + 2. A magnitude
// above the end, possible in a range like -200 to 100, runs out of the area and is cut by
// RenderGauge's clip.
void DrawThresholdMarker(SDL_Surface* pSurface, const TRect<int>& Area, double dValue, double dLast,
                         unsigned uColor)
{
    const int iWidth = Area.GetWidth() - 4;
    const int x0 = Area.left + 2;
    const int xc = (Area.left + Area.right) / 2;
    const int yb = Area.bottom - 3;
    DrawSDL_HLineNoLock(pSurface, IPOINT(x0, yb), Length(iWidth), uColor);
    const int e = static_cast<int>(std::trunc((Area.GetHeight() - 5) * std::fabs(dValue) / dLast));
    const int yl = yb - e;
    DrawSDL_HLineNoLock(pSurface, IPOINT(x0 + iWidth / 4, yl), Length(iWidth / 2 + 2), uColor);
    DrawSDL_VLineNoLock(pSurface, IPOINT(xc, yl), Length(e + 1), uColor);
    // A stem of 3 pixels or fewer has no room for an arrowhead. Above that, the arms end at least
    // two pixels short of the line at the other end of the stem.
    if (e + 1 <= 3)
        return;
    const int a = std::min(iWidth / 4, e - 2);
    // Upwards from the level line for a negative threshold.
    const int yTip = dValue < 0 ? yl : yb;
    const int yEnd = dValue < 0 ? yl + a : yb - a;
    DrawSDL_LineNoLock(pSurface, IPOINT(xc, yTip), IPOINT(xc - a, yEnd), uColor);
    DrawSDL_LineNoLock(pSurface, IPOINT(xc, yTip), IPOINT(xc + a, yEnd), uColor);
}

// Draws two dashed rows at a distance g around the middle, or a single row for the value 1. In an
// area from row 0 to 44 with an end of 10, the value 10 gives g = 10 * (20 - 1) / 10 = 19, unless
// the minimum is larger, and the rows 22 - 19 = 3 and 22 + 19 - 1 = 40.
void DrawApertureMarker(SDL_Surface* pSurface, const TRect<int>& Area, double dValue, double dLast,
                        unsigned uColor)
{
    const int ym = ((Area.top + 2) + (Area.bottom - 2)) / 2;
    int g = 0;
    const bool bOneLine = Compare(dValue, 1.0) == 0;
    if (!bOneLine)
    {
        g = RoundToInt(dValue * ((Area.GetHeight() - 4) / 2 - 1) / dLast);
        // A small value would round to 0 and put the upper row below the lower one, so the
        // resources give a least distance.
        g = std::max(g, static_cast<int>(Resources().GetValue(VALUE_MIN_APERTURE)));
    }
    for (const int iRow : {ym - g, bOneLine ? ym : ym + g - 1})
        DrawSDL_DashedHLineNoLock(pSurface, IPOINT(Area.left + 2, iRow),
                                  Length(Area.GetWidth() - 4), DASH, GAP, uColor, false);
}

// One family of parallel grid lines: the half line (dx, dy) through the
// centre, moved by k times the step (sx, sy).
void DrawGridFamily(SDL_Surface* pSurface, const IPOINT& Centre, int dx, int dy, int sx, int sy,
                    int k, unsigned uColor)
{
    // dy counts upwards while screen rows count downwards, so it is subtracted at one end and
    // added at the other. The step (sx, sy) already follows the screen's directions.
    DrawSDL_AA_LineNoLock(pSurface, IPOINT(Centre.x + dx + k * sx, Centre.y - dy + k * sy),
                          IPOINT(Centre.x - dx + k * sx, Centre.y + dy + k * sy), uColor);
}

// Draws a square grid turned by the angle: two families of parallel lines at right angles, spread
// from the centre of the area in multiples of the spacing. At 0 degrees with a spacing of 10, the
// first family is horizontal and moves 10 rows a step, the second is vertical and moves 10
// columns.
void DrawAngleMarker(SDL_Surface* pSurface, const TRect<int>& Area, double dValue, unsigned uColor)
{
    const double dMinAngle = Resources().GetValue(VALUE_MIN_ANGLE);
    const double dGridSpacing = Resources().GetValue(VALUE_GRID_SPACING);
    // Below one pixel the grid would never end.
    YRB_CHECK_AT(dGridSpacing >= 1, SOURCE_NAME, GRID_SPACING_LINE);
    double dDegrees = 0;
    // An angle below the least one from the resources is drawn at that least angle with its sign
    // kept; 0 itself stays straight.
    if (std::fabs(dValue) >= 1e-8)
        dDegrees = std::copysign(std::max(std::fabs(dValue), dMinAngle), dValue);
    const double dRadians = dDegrees * g_PI / 180;
    // Half the diagonal: a line reaching that far both ways from the centre spans the area at any
    // angle. For 40 by 30 pixels it is 25.
    const double h = 0.5 * std::sqrt(double(Area.GetWidth()) * Area.GetWidth() +
                                     double(Area.GetHeight()) * Area.GetHeight());
    const double c = std::cos(dRadians);
    const double s = std::sin(dRadians);
    const IPOINT Centre((Area.left + Area.right) / 2, (Area.top + Area.bottom) / 2);
    const int ax = RoundAwayFromZero(c * h);
    const int ay = RoundAwayFromZero(s * h);
    // The second direction is the first turned by 90 degrees, (-s, c) for (c, s), so its vertical
    // part is ax again.
    const int bx = RoundAwayFromZero(-s * h);
    const int by = ax;
    // The shifts are at right angles to their lines, with the vertical part negated for rows that
    // count downwards. They are rounded once and then multiplied by k, so neighbouring lines stay
    // evenly spaced.
    const int u1 = RoundAwayFromZero(-s * dGridSpacing);
    const int u2 = -RoundAwayFromZero(c * dGridSpacing);
    const int w1 = RoundAwayFromZero(-c * dGridSpacing);
    const int w2 = -RoundAwayFromZero(-s * dGridSpacing);
    // The lines reach beyond the area; this narrower clip keeps them off the frame and the pixel
    // next to it.
    const T_SDL_Clipper Clipper(
        pSurface, TRect<int>(Area.left + 2, Area.top + 2, Area.right - 2, Area.bottom - 2));
    // Lines further from the centre than half the diagonal miss the area. With h = 25 and a
    // spacing of 10, k runs from 0 to 2, since 30 is above 27.
    for (int k = 0; Compare(k * dGridSpacing, h + 2) <= 0; ++k)
        for (const int iK : {k, -k})
        {
            if (k == 0 && iK < 0)
                continue;
            DrawGridFamily(pSurface, Centre, ax, ay, u1, u2, iK, uColor);
            DrawGridFamily(pSurface, Centre, bx, by, w1, w2, iK, uColor);
        }
}

// ---------------------------------------------------------------------------
// Preparing a gauge button

struct TButtonLook
{
    // In these pairs the width is the horizontal alignment and the height the vertical one.
    TSize<TAlignment> m_TextImageAlignment;
    TSize<TAlignment> m_ExtraImageAlignment;
    TSize<int> m_ExtraImageOffset;
    // The caption at the left, centred vertically, for a value's name.
    bool m_bCaptionLeft;
};

const TSize<int> TEXT_IMAGE_OFFSET(6, 6);
// A caption at the left keeps clear of the face's edge.
const TSize<int> LEFT_CAPTION_OFFSET(8, 0);

// The line gauges: the text image at the top right, the gauge at the left.
const TButtonLook GAUGE_LOOK = {TSize<TAlignment>(ALIGN_MAX, ALIGN_MIN),
                                TSize<TAlignment>(ALIGN_MIN, ALIGN_MID),
                                {4, 0},
                                false};
// The slider: the text image at the top left, the bar at the top right.
const TButtonLook SLIDER_LOOK = {TSize<TAlignment>(ALIGN_MIN, ALIGN_MIN),
                                 TSize<TAlignment>(ALIGN_MAX, ALIGN_MIN),
                                 {13, 7},
                                 true};

// Fails on a control that is no button before anything changes. Each look
// setter redraws the button when its value changed, so the order is kept.
template <class TTraits>
void PrepareGaugeButton(T_SDL_Control* pControl, T_SDL_Image& Image, unsigned uBaseImage,
                        const TButtonLook& Look, double dValue, const TSegment<double>& Range)
{
    TButtonSDL_Control& Button = ButtonOf(pControl);
    Image = *Resources().GetImage(uBaseImage);
    // Drawn before the button is given the image, so the redraw that follows already shows the
    // value. RenderImage reports the value as well, so preparing a button causes a report too.
    TTraits::RenderImage(Image.m_pSurface, dValue, Range);
    Button.SetExtraImages(&Image, nullptr, nullptr, nullptr);
    Button.Redraw(false);
    Button.SetTextImageAlignment(Look.m_TextImageAlignment);
    Button.SetTextImageOffset(TEXT_IMAGE_OFFSET);
    Button.SetExtraImageAlignment(Look.m_ExtraImageAlignment);
    Button.SetExtraImageOffset(Look.m_ExtraImageOffset);
    // The line gauges leave the caption's alignment and offset as the button had them.
    if (!Look.m_bCaptionLeft)
        return;
    Button.SetTextAlignment(TSize<TAlignment>(ALIGN_MIN, ALIGN_MID));
    Button.SetTextOffset(LEFT_CAPTION_OFFSET);
}

// ---------------------------------------------------------------------------
// The slider

int GetSliderSplit(double dValue, const TSegment<double>& Range, int iWidth, int iMargin)
{
    // The first value gives an empty bar, not one filled up to the margin. An empty range is
    // treated the same way, which keeps it from the division below.
    if (IsEmptyRange(Range) || Compare(dValue, Range.m_First) == 0)
        return 0;
    // Above the first value the margin is filled, and the rest of the width is shared out by the
    // value. With a width of 110, a margin of 10 and a range of 0 to 100, the value 50 gives 10 +
    // 50 = 60 and 100 gives 110. The 1e-8 keeps a quotient just below a whole number from losing a
    // pixel.
    const double dSplit = iMargin + std::floor((dValue - Range.m_First) * (iWidth - iMargin) /
                                                   (Range.m_Last - Range.m_First) +
                                               1e-8);
    // Limited while still a double, so a value far outside the range cannot overflow the cast.
    return static_cast<int>(std::min(std::max(dSplit, 0.0), double(iWidth)));
}

// ---------------------------------------------------------------------------
// The graphic button processor

template <class TTraits> class TGenericButtonProcessor
{
public:
    // Blocks until a push ends the edit and returns the value within Range. TTraits supplies the
    // picture (RenderImage), the turning direction (LEFT_TURN_INCREASES) and the place of the knob
    // image (KNOB_AT_LEFT_EDGE); the rest is common to the gauges.
    double Run(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
               const TSteps<double>& Steps);
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    void DrawKnob() const;

private:
    void Step(bool bIncrease, bool bBig);
    SDL_Surface* GaugeSurface() const { return ExtraImageSurface(*m_pButton); }

    // Null until Run has checked the control; the other methods use it without a test.
    TButtonSDL_Control* m_pButton = nullptr;
    TSegment<double> m_Range{0, 0};
    TSteps<double> m_Steps{0, 0};
    // Kept within m_Range from the start of Run.
    double m_dValue = 0;
    bool m_bRun = false;
};

template <class TTraits>
double TGenericButtonProcessor<TTraits>::Run(T_SDL_Control* pControl, double dValue,
                                             const TSegment<double>& Range,
                                             const TSteps<double>& Steps)
{
    m_pButton = dynamic_cast<TButtonSDL_Control*>(pControl);
    YRB_CHECK("Button control expected" && m_pButton);
    // The gauge must already be on the button, put there by a Prepare function with the same
    // traits, since the processor redraws that picture in place.
    YRB_CHECK(m_pButton->IsExtraImageButton());
    YRB_CHECK(m_pButton->GetInterface());
    m_Range = Range;
    m_dValue = ClampIntoRange(dValue, Range);
    m_Steps = Steps;
    TTraits::RenderImage(GaugeSurface(), dValue, m_Range);
    m_pButton->DrawExtraImage();
    // Comes after the gauge, because the knob image lies on top of it.
    DrawKnob();
    m_bRun = true;
    T_SDL_Interface& Interface = *m_pButton->GetInterface();
    RunSDL_MessageLoop(*this, &TGenericButtonProcessor::HandleEvent, Interface.m_Timers,
                       *Interface.m_pEventSink, m_bRun);
    return m_dValue;
}

template <class TTraits>
unsigned TGenericButtonProcessor<TTraits>::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    // When set, a left turn raises the value and a right turn lowers it, for plain and pushed
    // turns alike.
    const bool bLeftIncreases = TTraits::LEFT_TURN_INCREASES;
    switch (uCode)
    {
    case SDL_KNOB_PUSH_DOWN:
        // There are no stages here, so one push ends the edit. The redraw paints the button over
        // the knob image.
        m_pButton->Redraw(false);
        m_bRun = false;
        break;
    case SDL_KNOB_PUSH_UP:
        // A push ends the loop, so a release seen here belongs to a press made before it started.
        // The redraw removes the held knob image before the released one is drawn.
        m_pButton->Redraw(false);
        m_pButton->DrawExtraImage();
        DrawKnob();
        break;
    case SDL_KNOB_LEFT:
        Step(bLeftIncreases, IsSDL_PushKeyHeld());
        break;
    case SDL_KNOB_RIGHT:
        Step(!bLeftIncreases, IsSDL_PushKeyHeld());
        break;
    case SDL_KNOB_PUSHED_LEFT:
        Step(bLeftIncreases, true);
        break;
    case SDL_KNOB_PUSHED_RIGHT:
        Step(!bLeftIncreases, true);
        break;
    default:
        break;
    }
    return 0;
}

// A turn at the bound it moves towards draws and reports nothing. The knob
// image survives a redraw of the gauge alone, so it is drawn again only when
// the screen's preview asked for a full redraw of the button.
template <class TTraits> void TGenericButtonProcessor<TTraits>::Step(bool bIncrease, bool bBig)
{
    if (bIncrease ? Compare(m_dValue, m_Range.m_Last) >= 0
                  : Compare(m_dValue, m_Range.m_First) <= 0)
        return;
    const double dStep = bBig ? m_Steps.m_Big : m_Steps.m_Small;
    // The last step is shortened at the bound: 9.5 plus 1 in a range of 0 to 10 gives 10.
    m_dValue = ClampIntoRange(bIncrease ? m_dValue + dStep : m_dValue - dStep, m_Range);
    bool bRedrawn = false;
    {
        // Rendering reports the value, and that report may lead to a redraw request for this
        // button. The lock holds the redraw back until the block ends, so the pending state must
        // be read inside the block.
        const T_SDL_RedrawLocker<T_SDL_Control> Locker(*m_pButton);
        TTraits::RenderImage(GaugeSurface(), m_dValue, m_Range);
        bRedrawn = m_pButton->IsRedrawPending();
    }
    if (bRedrawn)
        DrawKnob();
    else
        m_pButton->DrawExtraImage();
}

// Bottom-aligned with the gauge; a knob image wider than the gauge starts at
// the gauge's corner rather than left of it.
template <class TTraits> void TGenericButtonProcessor<TTraits>::DrawKnob() const
{
    const TPoint<int> Corner = m_pButton->GetExtraImageCoords();
    const SDL_Surface* pGauge = GaugeSurface();
    const unsigned uImage = GetKnobStateImage(Compare(m_Steps.m_Big, m_Steps.m_Small) == 0);
    SDL_Surface* pKnob = Resources().GetImage(uImage)->m_pSurface;
    if (!pKnob || pKnob->w == 0 || pKnob->h == 0)
        return;
    int x = Corner.x;
    // Centres the knob image under the gauge's width: a gauge of 60 pixels and an image of 20 put
    // it 20 pixels in.
    if (!TTraits::KNOB_AT_LEFT_EDGE)
        x += std::max(0, (pGauge->w - pKnob->w) / 2);
    const int y = Corner.y + pGauge->h - pKnob->h;
    SDL_Surface* pScreen = GetSDL_Screen();
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    SDL_BlitSurface(pKnob, nullptr, pScreen, &Target);
    UpdateSDL_Rect(pScreen, TRect<int>(x, y, x + pKnob->w, y + pKnob->h), true);
}

template <class TTraits>
double Process(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
               const TSteps<double>& Steps)
{
    // A fresh processor for each edit, so no state carries over from one button to the next.
    TGenericButtonProcessor<TTraits> Processor;
    return Processor.Run(pControl, dValue, Range, Steps);
}

} // namespace

// ---------------------------------------------------------------------------
// Line gauges

TRect<int> GetStepButtonImageDimensions(SDL_Surface* pSurface)
{
    TRect<int> Area;
    // The function is called with a value of the surface's pixel type, of which only the type is
    // used. The lock covers the direct reading of the pixels.
    sdl_draw_detail::SwitchOnPixelType(pSurface,
                                       "Unsupported color depth for coord image rendering.",
                                       [&](auto Pixel)
                                       {
                                           const T_SDL_SurfaceLocker Locker(pSurface);
                                           Area = FindGaugeArea<decltype(Pixel)>(pSurface);
                                       });
    return Area;
}

// Maps the first value to row bottom - 3 and the last to top + 2, so larger values lie higher. In
// an area 45 pixels high with a range of 0 to 10, 2.5 gives p = 2.5 * 40 / 10 = 10 and row bottom
// - 13.
void TYCoordButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                               const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, IsEmptyRange(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                {
                    const int p = RoundToInt((v - Range.m_First) * (Area.GetHeight() - 5) /
                                             (Range.m_Last - Range.m_First));
                    DrawSDL_DashedHLineNoLock(pSurface, IPOINT(Area.left + 2, Area.bottom - 3 - p),
                                              Length(Area.GetWidth() - 4), DASH, GAP, uColor,
                                              false);
                });
}

// Maps the range to the columns from left + 2 to right - 3. In an area 65 pixels wide with a range
// of 0 to 30, 15 gives p = 15 * 60 / 30 = 30 and column left + 32.
void TXCoordButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                               const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, IsEmptyRange(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                {
                    const int p = RoundToInt((v - Range.m_First) * (Area.GetWidth() - 5) /
                                             (Range.m_Last - Range.m_First));
                    DrawSDL_DashedVLineNoLock(pSurface, IPOINT(Area.left + 2 + p, Area.top + 2),
                                              Length(Area.GetHeight() - 4), DASH, GAP, uColor,
                                              true);
                });
}

// Draws a surface line with a side hanging from each end and the depth as a dashed row between
// them. The depth is scaled from 0, not from the first value of the range: in an area 47 pixels
// high with an end of 8, 2 gives p = 40 * 2 / 8 = 10 and row top + 14.
void TDepthButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                              const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, HasNoPositiveEnd(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                {
                    DrawSDL_HLineNoLock(pSurface, IPOINT(Area.left + 2, Area.top + 2),
                                        Length(Area.GetWidth() - 4), uColor);
                    for (const int x : {Area.left + 2, Area.right - 3})
                        DrawSDL_VLineNoLock(pSurface, IPOINT(x, Area.top + 3),
                                            Length(Area.GetHeight() - 5), uColor);
                    // A range reaching below 0 keeps its negative depths on the surface line.
                    const int iDepth = Area.GetHeight() - 7;
                    const int p = std::max(0, RoundToInt(iDepth * v / Range.m_Last));
                    DrawSDL_DashedHLineNoLock(pSurface, IPOINT(Area.left + 4, Area.top + 4 + p),
                                              Length(Area.GetWidth() - 8), DASH, GAP, uColor,
                                              false);
                });
}

// Only the end of the range scales the marker; the first value serves for the clamp and the
// empty-range test.
void TThresholdButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                                  const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, HasNoPositiveEnd(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                { DrawThresholdMarker(pSurface, Area, v, Range.m_Last, uColor); });
}

void TApertureButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                                 const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, HasNoPositiveEnd(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                { DrawApertureMarker(pSurface, Area, v, Range.m_Last, uColor); });
}

// The range clamps the angle and decides whether a marker is drawn. The grid shows the angle
// itself in degrees, not its place in the range.
void TAngleButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                              const TSegment<double>& Range)
{
    RenderGauge(pSurface, dValue, Range, IsEmptyRange(Range),
                [&](const TRect<int>& Area, double v, unsigned uColor)
                { DrawAngleMarker(pSurface, Area, v, uColor); });
}

// The Prepare functions of the line gauges differ only in their traits. A button prepared here
// belongs with ProcessYCoordButton, which draws the same marker.
void PrepareYCoordButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range)
{
    PrepareGaugeButton<TYCoordButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                     dValue, Range);
}

void PrepareXCoordButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range)
{
    PrepareGaugeButton<TXCoordButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                     dValue, Range);
}

void PrepareDepthButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                        const TSegment<double>& Range)
{
    PrepareGaugeButton<TDepthButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                    dValue, Range);
}

void PrepareThresholdButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                            const TSegment<double>& Range)
{
    PrepareGaugeButton<TThresholdButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                        dValue, Range);
}

void PrepareApertureButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                           const TSegment<double>& Range)
{
    PrepareGaugeButton<TApertureButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                       dValue, Range);
}

void PrepareAngleButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                        const TSegment<double>& Range)
{
    PrepareGaugeButton<TAngleButtonProcessorTraits>(pControl, Image, IMAGE_GAUGE, GAUGE_LOOK,
                                                    dValue, Range);
}

// ---------------------------------------------------------------------------
// The slider

template <class T>
void RenderSliderButtonImageBPP(SDL_Surface* pSurface, double dValue, const TSegment<double>& Range)
{
    // Clamped first, so a value below the range shows as an empty bar.
    const int iSplit = GetSliderSplit(ClampIntoRange(dValue, Range), Range, pSurface->w,
                                      static_cast<int>(Resources().GetValue(VALUE_SLIDER_MARGIN)));
    // Raw pixel values: an alpha channel of the format is not part of them.
    const T Empty =
        static_cast<T>(MapSDL_Color(pSurface, Resources().GetColor(COLOR_SLIDER_EMPTY)) & 0xFFFFFF);
    const T Filled = static_cast<T>(
        MapSDL_Color(pSurface, Resources().GetColor(COLOR_SLIDER_FILLED)) & 0xFFFFFF);
    {
        const T_SDL_SurfaceLocker Locker(pSurface);
        for (int y = 0; y < pSurface->h; ++y)
        {
            T* pRow = sdl_draw_detail::GetPixelPtr<T>(pSurface, 0, y);
            // Only pixels already in one of the two bar colours are recoloured, so the rest of the
            // picture stays and the bar may have any outline. The result uses the same two
            // colours, so the picture can be rendered again and again.
            for (int x = 0; x < pSurface->w; ++x)
                if (pRow[x] == Empty || pRow[x] == Filled)
                    pRow[x] = x < iSplit ? Filled : Empty;
        }
    }
    UpdateSDL_Rect(pSurface, GetSDL_ClipRect(pSurface), true);
}

// The template's body stands in this source file, so these instantiations provide it to callers
// elsewhere, for pixels of 1, 2 and 4 bytes.
template void RenderSliderButtonImageBPP<uint8_t>(SDL_Surface*, double, const TSegment<double>&);
template void RenderSliderButtonImageBPP<uint16_t>(SDL_Surface*, double, const TSegment<double>&);
template void RenderSliderButtonImageBPP<uint32_t>(SDL_Surface*, double, const TSegment<double>&);

void TSliderButtonProcessorTraits::RenderImage(SDL_Surface* pSurface, double dValue,
                                               const TSegment<double>& Range)
{
    sdl_draw_detail::SwitchOnPixelType(
        pSurface, "Unsupported color depth for slider button image rendering.",
        [&](auto Pixel) { RenderSliderButtonImageBPP<decltype(Pixel)>(pSurface, dValue, Range); });
    ReportEditedValue(dValue);
}

void PrepareSliderButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                         const TSegment<double>& Range)
{
    PrepareGaugeButton<TSliderButtonProcessorTraits>(pControl, Image, IMAGE_SLIDER, SLIDER_LOOK,
                                                     dValue, Range);
}

// Differs from PrepareSliderButton only in the base picture; the look and the margin are shared.
void PrepareSmallSliderButton(T_SDL_Control* pControl, T_SDL_Image& Image, double dValue,
                              const TSegment<double>& Range)
{
    PrepareGaugeButton<TSliderButtonProcessorTraits>(pControl, Image, IMAGE_SMALL_SLIDER,
                                                     SLIDER_LOOK, dValue, Range);
}

// Shows a value without an edit: the picture is recoloured and drawn and the value reported, while
// the caption is not touched. The button must already carry its slider picture, and one without an
// extra image fails the check.
void UpdateSliderButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range)
{
    TButtonSDL_Control* pButton = &ButtonOf(pControl);
    YRB_CHECK_AT(pButton->IsExtraImageButton(), SOURCE_NAME, SLIDER_EXTRA_IMAGE_LINE);
    TSliderButtonProcessorTraits::RenderImage(ExtraImageSurface(*pButton), dValue, Range);
    pButton->DrawExtraImage();
}

// ---------------------------------------------------------------------------
// The graphic button processor

double ProcessThresholdButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                              const TSteps<double>& Steps)
{
    // Needs a button set up by PrepareThresholdButton, as the marker is drawn into its picture;
    // the functions below pair up with their Prepare functions in the same way.
    return Process<TThresholdButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

double ProcessApertureButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                             const TSteps<double>& Steps)
{
    return Process<TApertureButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

double ProcessDepthButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps)
{
    return Process<TDepthButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

double ProcessYCoordButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps)
{
    return Process<TYCoordButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

double ProcessXCoordButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps)
{
    return Process<TXCoordButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

double ProcessAngleButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                          const TSteps<double>& Steps)
{
    return Process<TAngleButtonProcessorTraits>(pControl, dValue, Range, Steps);
}

// Serves the large and the small slider alike, since the bar is found by its colours and scaled to
// the width of the picture.
double ProcessSliderButton(T_SDL_Control* pControl, double dValue, const TSegment<double>& Range,
                           const TSteps<double>& Steps)
{
    return Process<TSliderButtonProcessorTraits>(pControl, dValue, Range, Steps);
}
