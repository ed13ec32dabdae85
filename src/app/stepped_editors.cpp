#include "app/stepped_editors.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "app/project_device_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

int TextWidth(const TButtonSDL_Control& Label, const YString& Text)
{
    return static_cast<int>(GetSDL_TextSize(Label.GetFont()->m_pFont, Text).width);
}

// Where the caption of that width starts in the button.
int GetTextStart(const TButtonSDL_Control& Label, int iTextWidth)
{
    const TRect<int>& Rect = Label.GetRect();
    const int iOffset = Label.GetTextOffset().width;
    switch (Label.GetTextAlignment().width)
    {
    case ALIGN_MIN:
        return Rect.left + iOffset;
    case ALIGN_MAX:
        return Rect.right - iOffset - iTextWidth;
    default:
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
    const int iTextStart = GetTextStart(Label, TextWidth(Label, Label.GetText()));
    const int x = iTextStart + (iSpanStart + iSpanEnd - TickerSize.width) / 2;
    T_SDL_Clipper Clipper(GetSDL_Screen(), Rect);
    DrawImage(Ticker, x, Rect.bottom - TickerSize.height);
    DrawImage(Knob, x + TickerSize.width + 2, Rect.bottom - SizeOf(Knob).height);
}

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
    TButtonSDL_Control* const pLabel = dynamic_cast<TButtonSDL_Control*>(pControl);
    if (!pLabel)
        ThrowVerificationFailedAt("m_pLabel", pszSourceName, iLabelLine);
    if (!pLabel->GetFont())
        ThrowVerificationFailedAt("m_pLabel->GetFont()", pszSourceName, iFontLine);
    return *pLabel;
}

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
    Format.Format("%%.%ulf", uDecimals);
    if (pszUnits)
        Format += YString(" ") + pszUnits;
    return Format;
}

YString FormatEditedValue(const YString& Format, double dValue)
{
    YString Text;
    Text.Format(Format, dValue);
    if (Text.GetLength() && Text[0] == '-')
        Text.SetMid(1, YRB_NPOS);
    return Text;
}

YString FormatEditedDT(const TDateTime& DT)
{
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
    TFloatValueEditor Editor;
    return Editor.Run(pControl, dValue, uDecimals, Range, Steps, pszUnits, nullptr, 0, 0);
}

unsigned EditIntegerValue(T_SDL_Control* pControl, unsigned uValue, const TSegment<unsigned>& Range,
                          const TSteps<unsigned>& Steps, const char* pszUnits)
{
    const double dValue =
        EditFloatValue(pControl, uValue, 0, TSegment<double>(Range.m_First, Range.m_Last),
                       TFracSteps{Steps, {0, 0}}, pszUnits);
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
    return Editor.Run(pControl, dValue, uDecimals, TSegment<double>(1, 0),
                      TFracSteps{Steps, {0, 0}}, pszUnits, pValues, szValues, 0);
}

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
        m_IntRange = TSegment<double>(IntegerPart(Range.m_First), IntegerPart(Range.m_Last));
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
    if (Compare(dIntSpan, 0.0) == 0)
        return 1;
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
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_LEFT:
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_LEFT:
    case SDL_KNOB_PUSHED_RIGHT:
    {
        const bool bIncrease = uCode == SDL_KNOB_RIGHT || uCode == SDL_KNOB_PUSHED_RIGHT;
        const bool bBig =
            uCode == SDL_KNOB_PUSHED_LEFT || uCode == SDL_KNOB_PUSHED_RIGHT || IsSDL_PushKeyHeld();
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

bool TFloatValueEditor::Turn(bool bIncrease, bool bBig)
{
    const TSteps<unsigned>& IntSteps = m_Steps.m_Int;
    const unsigned uIntStep = bBig ? IntSteps.m_Big : IntSteps.m_Small;
    if (m_pValues)
        return StepListPosition(bIncrease, uIntStep);
    if (m_dStep > 0)
        return StepWithin(bIncrease, uIntStep * m_dStep, m_Range.m_First, m_Range.m_Last, m_dValue);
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
    if (bIncrease ? Compare(dCurrent, dHigh) >= 0 : Compare(dCurrent, dLow) <= 0)
        return false;
    m_dValue += bIncrease ? dStep : -dStep;
    ClampToSegmentBounds(m_dValue, m_Range);
    return true;
}

bool TFloatValueEditor::StepListPosition(bool bIncrease, unsigned uStep)
{
    if (m_szValues == 0)
        ThrowFailureCondition(SOURCE_NAME, LIST_VALUE_LINE);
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
    szPos = bIncrease ? szPos + std::min(uStep, szLast - szPos) : szPos - std::min(uStep, szPos);
    m_dValue = m_pValues[szPos];
    return true;
}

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
    const auto IsDigit = [&Text](size_t szI)
    { return isdigit(static_cast<unsigned char>(Text[szI])) != 0; };
    iStart = iEnd = 0;
    if (EndsAtFirstPush())
    {
        size_t szEnd = 0;
        while (szEnd < szLength && !IsDigit(szEnd))
            ++szEnd;
        while (szEnd < szLength && IsDigit(szEnd))
            ++szEnd;
        if (!IsFractionStage())
            iEnd = TextWidth(*m_pLabel, Text.Left(szEnd));
        return;
    }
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
    const bool bEqualSteps = IsFractionStage()
                                 ? Compare(m_Steps.m_Frac.m_Big, m_Steps.m_Frac.m_Small) == 0
                                 : m_Steps.m_Int.m_Big == m_Steps.m_Int.m_Small;
    DrawTickerImages(*m_pLabel, *m_pTickerImage, iStart, iEnd, GetKnobStateImage(bEqualSteps));
}

// ---------------------------------------------------------------------------
// The date-time editor

namespace
{

enum TDT_Field : unsigned
{
    DT_YEAR,
    DT_MONTH,
    DT_DAY,
    DT_HOUR,
    DT_MINUTE,
    DT_SECOND,
    DT_FIELDS
};

struct TDT_FieldLook
{
    unsigned m_uBigStep;
    // The characters of the field in the text.
    unsigned m_uFirst;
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
