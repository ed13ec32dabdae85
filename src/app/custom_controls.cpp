#include "app/custom_controls.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "app/gps_control.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// The registry's table

const TApplicationControlLoader g_ApplicationControlLoaders[] = {
    {"VDS_Button", VDS_ButtonSDL_ControlLoader},
    {"VDS_Label", VDS_LabelSDL_ControlLoader},
    {"VDS_List", VDS_ListSDL_ControlLoader},
    {"Message", MessageSDL_ControlLoader},
    {"Battery", BatterySDL_ControlLoader},
    {"Slider", SliderSDL_ControlLoader},
    {"GPS", GpsSDL_ControlLoader},
};

const size_t g_nApplicationControlLoaders =
    sizeof g_ApplicationControlLoaders / sizeof g_ApplicationControlLoaders[0];

void RegisterApplicationControlLoaders()
{
    for (size_t szI = 0; szI < g_nApplicationControlLoaders; ++szI)
        g_SDL_DeviceGlobals.RegisterControlLoader(g_ApplicationControlLoaders[szI].m_pszNodeName,
                                                  g_ApplicationControlLoaders[szI].m_pLoader);
}

void UnregisterApplicationControlLoaders()
{
    for (size_t szI = g_nApplicationControlLoaders; szI > 0; --szI)
    {
        const TApplicationControlLoader& Entry = g_ApplicationControlLoaders[szI - 1];
        const TTire<T_SDL_ControlLoader>::TConstIterator Found =
            g_SDL_DeviceGlobals.m_ControlLoaders.Find(Entry.m_pszNodeName);
        if (Found.IsValid() && Found.IsTerminal() && *Found == Entry.m_pLoader)
            g_SDL_DeviceGlobals.UnregisterControlLoader(Entry.m_pszNodeName);
    }
}

// ---------------------------------------------------------------------------
// Presets

const TEnumStringConv<T_VDS_ButtonSize> g_VDS_ButtonSize_StringConv =
    BuildStringConv<T_VDS_ButtonSize>({{VDS_BUTTON_TOOL, "tool"},
                                       {VDS_BUTTON_LONG_TOOL, "long_tool"},
                                       {VDS_BUTTON_SHORT, "short"},
                                       {VDS_BUTTON_SMALL, "small"},
                                       {VDS_BUTTON_MEDIUM, "medium"},
                                       {VDS_BUTTON_BIG, "big"},
                                       {VDS_BUTTON_TEXT, "text"},
                                       {VDS_BUTTON_SHORT_TEXT, "short_text"}});

const TEnumStringConv<T_VDS_LabelSize> g_VDS_LabelSize_StringConv =
    BuildStringConv<T_VDS_LabelSize>({{VDS_LABEL_SMALL, "small"},
                                      {VDS_LABEL_MEDIUM, "medium"},
                                      {VDS_LABEL_AVERAGE, "average"},
                                      {VDS_LABEL_BIG, "big"},
                                      {VDS_LABEL_HUGE, "huge"}});

namespace
{

const TSize<TAlignment> MID_MID(ALIGN_MID, ALIGN_MID);
const TSize<TAlignment> MIN_MID(ALIGN_MIN, ALIGN_MID);
const TSize<TAlignment> MIN_MAX(ALIGN_MIN, ALIGN_MAX);
const TSize<TAlignment> MID_MAX(ALIGN_MID, ALIGN_MAX);
const TSize<TAlignment> MID_MIN(ALIGN_MID, ALIGN_MIN);
const TSize<TAlignment> MIN_MIN(ALIGN_MIN, ALIGN_MIN);
const unsigned NO_FONT = UINT_MAX;

// A button size: its extent (none for the text sizes, which have no images
// either), the font it takes when the node names none, and the caption's
// placement.
struct TButtonPreset
{
    bool m_bImages;
    TSize<int> m_Size;
    unsigned m_uFont;
    unsigned m_uDisabledFont;
    TSize<TAlignment> m_TextAlignment;
    TSize<int> m_TextOffset;
};

// By T_VDS_ButtonSize.
const TButtonPreset BUTTON_PRESETS[] = {
    {true, {115, 40}, FONT_BUTTON_TOOL, NO_FONT, MID_MID, {0, 0}},
    {true, {160, 40}, FONT_BUTTON_LONG_TOOL, NO_FONT, MID_MID, {0, 0}},
    {true, {100, 40}, FONT_BUTTON_SHORT, NO_FONT, MID_MID, {0, 0}},
    {true, {160, 30}, FONT_BUTTON_SMALL, NO_FONT, MID_MID, {0, 0}},
    {true, {200, 40}, FONT_BUTTON_MEDIUM, NO_FONT, MIN_MAX, {8, 8}},
    {true, {300, 40}, FONT_BUTTON_BIG, NO_FONT, MID_MID, {0, 0}},
    {false, {0, 0}, FONT_BUTTON_MEDIUM, FONT_LABEL_MEDIUM, MIN_MAX, {4, 0}},
    {false, {0, 0}, FONT_BUTTON_SHORT, FONT_LABEL_SMALL, MIN_MAX, {2, 0}},
};

struct TLabelPreset
{
    unsigned m_uFont;
    unsigned m_uColor;
    TSize<TAlignment> m_TextAlignment;
    TSize<int> m_TextOffset;
};

// By T_VDS_LabelSize.
const TLabelPreset LABEL_PRESETS[] = {
    {FONT_LABEL_SMALL, COLOR_LABEL_SMALL, MIN_MID, {0, 0}},
    {FONT_LABEL_MEDIUM, COLOR_LABEL_MEDIUM, MIN_MID, {8, 0}},
    {FONT_LABEL_AVERAGE, COLOR_LABEL_AVERAGE, MIN_MAX, {8, 0}},
    {FONT_LABEL_BIG, COLOR_LABEL_BIG, MID_MAX, {0, 0}},
    {FONT_LABEL_HUGE, COLOR_LABEL_HUGE, MID_MIN, {0, 0}},
};

const int LIST_ROW_HEIGHT = 24;
const size_t LIST_TEXTS_EDGE_OFFSET = 6;
const size_t LIST_HEADER_SPACING = 2;
const size_t LIST_MIN_THUMB_HEIGHT = 6;

// A preset's field keeps its value unless the node has the key: a missing key
// reads as the field's current value.
template <class T>
void ReadPlainIfPresent(const TControlNodeReader& Reader, const char* pszKey, T& Field)
{
    if (Reader.Has(pszKey))
        Field = Reader.Plain<T>(pszKey, "");
}

// Through the value tokens.
template <class T>
void ReadValueIfPresent(const TControlNodeReader& Reader, const char* pszKey, T& Field)
{
    if (Reader.Has(pszKey))
        Field = Reader.Value<T>(pszKey);
}

void ReadColorIfPresent(const TControlNodeReader& Reader, const char* pszKey, unsigned& uField)
{
    if (Reader.Has(pszKey))
        uField = Reader.Color(pszKey, "");
}

TRect<int> PlacedRect(const TPoint<int>& TopLeft, const TSize<int>& Size)
{
    return TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + Size.width, TopLeft.y + Size.height);
}

std::unique_ptr<TButtonSDL_Control::TDefinition> NewPresetButton(const TControlNodeReader& Reader,
                                                                 bool bReadEnabled)
{
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition(
        new TButtonSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, bReadEnabled);
    pDefinition->m_BG_Color = Reader.Color("BG_Color", "none");
    return pDefinition;
}

void ApplyButtonPreset(const T_SDL_ResourceStorage& Storage, const TButtonPreset& Preset,
                       TButtonSDL_Control::TDefinition& Definition)
{
    if (Preset.m_bImages)
    {
        Definition.m_pNormalImage = Storage.GetMultiImage(MULTI_IMAGE_BUTTON_NORMAL);
        Definition.m_pPushedImage = Storage.GetMultiImage(MULTI_IMAGE_BUTTON_PUSHED);
        Definition.m_pDisabledImage = Storage.GetMultiImage(MULTI_IMAGE_BUTTON_DISABLED);
    }
    if (!Definition.m_pNormalFont)
        Definition.m_pNormalFont = Storage.GetFont(Preset.m_uFont);
    if (Preset.m_uDisabledFont != NO_FONT && !Definition.m_pDisabledFont)
        Definition.m_pDisabledFont = Storage.GetFont(Preset.m_uDisabledFont);
    Definition.m_TextAlignment = Preset.m_TextAlignment;
    Definition.m_TextOffset = Preset.m_TextOffset;
}

// The text image and the extra image; only a button with images shows them.
void ReadButtonImages(const TControlNodeReader& Reader, TButtonSDL_Control::TDefinition& Definition)
{
    Definition.m_pNormalTextImage = Reader.Image(Reader.Text("TextImageUp", ""));
    if (Definition.m_pNormalTextImage)
    {
        Definition.m_pPushedTextImage = Reader.Image(Reader.Text("TextImageDn", ""));
        Definition.m_pDisabledTextImage = Reader.Image(Reader.Text("TextImageDis", ""));
    }
    Definition.m_pNormalExtraImage = Reader.Image(Reader.Text("ExtraImage", ""));
}

// A text image alone sits centred at the top; beside a caption, at the top left.
void ReadButtonPlacement(const TControlNodeReader& Reader,
                         TButtonSDL_Control::TDefinition& Definition)
{
    const bool bCaption = !Definition.m_Text.IsEmpty();
    Definition.m_TextImageAlignment = bCaption ? MIN_MIN : MID_MIN;
    Definition.m_TextImageOffset = bCaption ? TSize<int>(6, 6) : TSize<int>(0, 4);
    ReadPlainIfPresent(Reader, "TextAlignment", Definition.m_TextAlignment);
    ReadPlainIfPresent(Reader, "TextOffset", Definition.m_TextOffset);
    ReadPlainIfPresent(Reader, "TextImageAlignment", Definition.m_TextImageAlignment);
    // Spelt so in the interface files, unlike the toolkit's "TextImageOffset".
    ReadValueIfPresent(Reader, "TextImageoffset", Definition.m_TextImageOffset);
    ReadPlainIfPresent(Reader, "ExtraImageAlignment", Definition.m_ExtraImageAlignment);
    ReadValueIfPresent(Reader, "ExtraImageOffset", Definition.m_ExtraImageOffset);
}

} // namespace

T_SDL_Control::TDefinition*
VDS_ButtonSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                            const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                            const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition = NewPresetButton(Reader, true);
    const T_VDS_ButtonSize Size = Reader.Value<T_VDS_ButtonSize>("Size");
    const TButtonPreset& Preset = BUTTON_PRESETS[Size];
    pDefinition->m_pNormalFont = Reader.Font(Reader.Text("Font", ""));
    ApplyButtonPreset(Storage, Preset, *pDefinition);
    pDefinition->m_Text = Reader.String(Reader.Text("Text", ""));
    pDefinition->m_NormalTextColor = Storage.GetColor(COLOR_BUTTON_TEXT);
    pDefinition->m_PushedTextColor = Storage.GetColor(COLOR_BUTTON_PUSHED_TEXT);
    pDefinition->m_DisabledTextColor =
        Storage.GetColor(Preset.m_bImages ? COLOR_BUTTON_DISABLED_TEXT : COLOR_BUTTON_TEXT);
    if (pDefinition->m_pNormalImage)
        ReadButtonImages(Reader, *pDefinition);
    ReadButtonPlacement(Reader, *pDefinition);
    if (Preset.m_bImages && !Reader.Has("Rect"))
        pDefinition->m_Rect = PlacedRect(Reader.Value<TPoint<int>>("Coords"), Preset.m_Size);
    else
        pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
VDS_LabelSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                           const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                           const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition = NewPresetButton(Reader, false);
    const TLabelPreset& Preset = LABEL_PRESETS[Reader.Value<T_VDS_LabelSize>("Size")];
    pDefinition->m_pNormalFont = Reader.Font(Reader.Text("Font", ""));
    if (!pDefinition->m_pNormalFont)
        pDefinition->m_pNormalFont = Storage.GetFont(Preset.m_uFont);
    pDefinition->m_NormalTextColor = Storage.GetColor(Preset.m_uColor);
    pDefinition->m_TextAlignment = Preset.m_TextAlignment;
    pDefinition->m_TextOffset = Preset.m_TextOffset;
    ReadColorIfPresent(Reader, "Color", pDefinition->m_NormalTextColor);
    ReadPlainIfPresent(Reader, "Alignment", pDefinition->m_TextAlignment);
    ReadValueIfPresent(Reader, "Offset", pDefinition->m_TextOffset);
    pDefinition->m_Text = Reader.String(Reader.Text("Text", ""));
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
VDS_ListSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TListSDL_Control::TDefinition> pDefinition(new TListSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, true);
    pDefinition->m_pArrowUpImage = Storage.GetImage(IMAGE_LIST_ARROW_UP);
    pDefinition->m_pArrowDnImage = Storage.GetImage(IMAGE_LIST_ARROW_DOWN);
    CheckSDL_ListArrows(*pDefinition);
    pDefinition->m_pHeaderFont = Storage.GetFont(FONT_LIST_HEADER);
    pDefinition->m_pItemFont = Storage.GetFont(FONT_LIST_ITEM);
    pDefinition->m_szHeaderHeight = LIST_ROW_HEIGHT;
    pDefinition->m_szItemHeight = LIST_ROW_HEIGHT;
    pDefinition->m_szTextsEdgeOffset = LIST_TEXTS_EDGE_OFFSET;
    pDefinition->m_szHeaderSpacing = LIST_HEADER_SPACING;
    // Only presence counts, as for the toolkit's list.
    pDefinition->m_bHeader = !Reader.Has("NoHeader");
    pDefinition->m_szNVisibleItems = Reader.Value<unsigned>("NVisibleItems");
    YRB_CHECK(pDefinition->m_szNVisibleItems > 0);
    ReadSDL_ListColumns(Reader, TStructuredInfo::FindNode(Node, "Columns"), *pDefinition);
    pDefinition->m_bExtFocus = !Reader.Has("NoExtFocus");
    pDefinition->m_szMinThumbHeight = LIST_MIN_THUMB_HEIGHT;
    CheckSDL_ListItemArea(*pDefinition);
    pDefinition->m_Rect = PlacedRect(Reader.Value<TPoint<int>>("Coords"), TSize<int>(0, 0));
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// Message control

TMessageSDL_Control::TMessageSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TMessageSDL_ControlOwnDefinition(Definition)
{
}

void TMessageSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    SDL_Surface* pScreen = GetSDL_Screen();
    const TRect<int>& Rect = GetRect();
    const TRect<int> Inner(Rect.left + m_BorderWidth.width, Rect.top + m_BorderWidth.height,
                           Rect.right - m_BorderWidth.width, Rect.bottom - m_BorderWidth.height);
    FillSDL_Image(pScreen, Inner, m_BG_Color, false);
    TRect<int> Border[4];
    const size_t szN = SubtractRect(Rect, Inner, Border);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(pScreen, Border[szI], m_BorderColor, false);
    if (m_pFont && m_pFont->m_pFont)
        DrawClippedAlignedSDL_Text(pScreen, m_pFont->m_pFont, m_Text, Inner, m_TextOffset,
                                   m_TextAlignment, m_TextColor, TSize<int>(0, 0));
    UpdateSDL_Rect(pScreen, Rect, true);
}

void TMessageSDL_Control::SetText(const YString& Text)
{
    m_Text = Text;
    if (!IsVisible())
    {
        TSize<size_t> Size(0, 0);
        if (m_pFont && m_pFont->m_pFont)
            Size = GetSDL_TextSize(m_pFont->m_pFont, m_Text);
        const int iWidth = static_cast<int>(Size.width);
        const int iHeight = static_cast<int>(Size.height);
        // An arithmetic shift: a text wider than the display starts left of it.
        const int iLeft = (static_cast<int>(g_SDL_Consts.m_Resolution.width) - iWidth) >> 1;
        const int iTop = (static_cast<int>(g_SDL_Consts.m_Resolution.height) - iHeight) >> 1;
        TRect<int> Box(iLeft, iTop, iLeft + iWidth, iTop + iHeight);
        SetRect(Box.Grow(TSize<int>(m_BorderWidth.width + m_Margin.width,
                                    m_BorderWidth.height + m_Margin.height)));
    }
    Redraw(false);
}

int TMessageSDL_Control::ShowMessage(const char* pszText, bool bCloseOnPush, bool bWatchButton1,
                                     bool bWatchButton2, unsigned uTimeOut, bool bRestoreFocus)
{
    T_SDL_Interface* const pInterface = GetInterface();
    YRB_CHECK(pInterface);
    static_cast<TTextContainer&>(*this).SetText(pszText);
    m_bCloseOnPush = bCloseOnPush;
    m_bWatchButton1 = bWatchButton1;
    m_bWatchButton2 = bWatchButton2;
    m_qwLastPoll = UINT64_MAX;
    m_iResult = RESULT_NONE;
    if (uTimeOut != INFINITE_TIME_OUT)
        AddTimer(TIME_OUT_TIMER, uTimeOut);
    const T_SDL_ControlIterator Focused = pInterface->m_FocusedControl;
    size_t szRedrawLocks = 0;
    try
    {
        // The notice must show however deep the screen is locked.
        for (; pInterface->m_szRedrawLockCount; ++szRedrawLocks)
            pInterface->UnlockRedraw();
        ShowOverlaid(true);
        m_bRun = true;
        if (WatchesButtons() &&
            !g_ProjectDeviceGlobals.m_CU_Link.GetHF_ButtonsState(nullptr, nullptr))
            End(RESULT_NO_CU);
        RunSDL_MessageLoop(*this, &TMessageSDL_Control::HandleEvent, pInterface->m_Timers,
                           static_cast<T_SDL_InterfaceEventSink&>(*this), m_bRun);
    }
    catch (...)
    {
        FinishRun(Focused, bRestoreFocus, szRedrawLocks);
        throw;
    }
    FinishRun(Focused, bRestoreFocus, szRedrawLocks);
    pInterface->m_pEventSink->OnIdle();
    return m_iResult;
}

void TMessageSDL_Control::FinishRun(T_SDL_ControlIterator Focused, bool bRestoreFocus,
                                    size_t szRedrawLocks)
{
    T_SDL_Interface& Interface = *GetInterface();
    HideOverlaid();
    if (bRestoreFocus)
    {
        // The screen may have removed the control meanwhile.
        T_SDL_ControlIterator Iter = Interface.m_Controls.GetFirst();
        while (Iter.IsValid() && Iter.m_pItem != Focused.m_pItem)
            Iter = Iter.GetNext();
        Interface.SetFocus(Iter, false);
    }
    for (; szRedrawLocks; --szRedrawLocks)
        Interface.LockRedraw();
    RemoveTimer(TIME_OUT_TIMER);
}

unsigned TMessageSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event == YSDL_KNOB_EVENT && uCode == SDL_KNOB_PUSH_DOWN && m_bCloseOnPush)
        End(RESULT_PUSH);
    return 0;
}

void TMessageSDL_Control::OnControlTimer(unsigned uID)
{
    if (uID == TIME_OUT_TIMER)
        End(RESULT_TIME_OUT);
}

void TMessageSDL_Control::OnTimer(unsigned uID)
{
    GetInterface()->m_pEventSink->OnTimer(uID);
}

void TMessageSDL_Control::OnIdle()
{
    GetInterface()->m_pEventSink->OnIdle();
    if (!WatchesButtons())
        return;
    const uint64_t qwNow = g_TimeGlobals.GetMSEC();
    if (m_qwLastPoll != UINT64_MAX && qwNow - m_qwLastPoll < BUTTON_POLL_PERIOD)
        return;
    m_qwLastPoll = qwNow;
    PollButtons();
}

// Button 1 wins when both were pressed since the last poll.
void TMessageSDL_Control::PollButtons()
{
    bool Latched[2] = {false, false};
    if (!g_ProjectDeviceGlobals.m_CU_Link.GetHF_ButtonsState(nullptr, Latched))
        End(RESULT_NO_CU);
    else if (m_bWatchButton1 && Latched[0])
        End(RESULT_BUTTON_1);
    else if (m_bWatchButton2 && Latched[1])
        End(RESULT_BUTTON_2);
}

void TMessageSDL_Control::End(int iResult)
{
    m_iResult = iResult;
    m_bRun = false;
}

T_SDL_Control::TDefinition*
MessageSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                         const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                         const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TMessageSDL_Control::TDefinition> pDefinition(
        new TMessageSDL_Control::TDefinition);
    pDefinition->m_ID = ID_Map[Reader.Text("ID", "")];
    pDefinition->m_bVisible = false;
    pDefinition->m_bEnabled = true;
    pDefinition->m_pFont = Reader.Font(Reader.Text("Font", ""));
    if (!pDefinition->m_pFont)
        pDefinition->m_pFont = Storage.GetFont(FONT_MESSAGE);
    // Of each pair the second key wins when both are there.
    ReadPlainIfPresent(Reader, "Alignment", pDefinition->m_TextAlignment);
    ReadPlainIfPresent(Reader, "TextAlignment", pDefinition->m_TextAlignment);
    ReadValueIfPresent(Reader, "Offset", pDefinition->m_TextOffset);
    ReadValueIfPresent(Reader, "TextOffset", pDefinition->m_TextOffset);
    ReadValueIfPresent(Reader, "BorderWidth", pDefinition->m_BorderWidth);
    ReadValueIfPresent(Reader, "Margin", pDefinition->m_Margin);
    ReadColorIfPresent(Reader, "Color", pDefinition->m_TextColor);
    ReadColorIfPresent(Reader, "TextColor", pDefinition->m_TextColor);
    ReadColorIfPresent(Reader, "BG_Color", pDefinition->m_BG_Color);
    ReadColorIfPresent(Reader, "BorderColor", pDefinition->m_BorderColor);
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// Knob signs

const T_SDL_Image& GetKnobImage(bool bEqualSteps)
{
    unsigned uID = IMAGE_KNOB_UP;
    if (IsSDL_PushKeyHeld())
        uID = bEqualSteps ? IMAGE_KNOB_HELD_EQUAL_STEPS : IMAGE_KNOB_HELD;
    return *g_ProjectDeviceGlobals.m_Resources.GetImage(uID);
}

// ---------------------------------------------------------------------------
// Battery indicator

namespace
{

// The bands' black, over the symbol's light inside.
const unsigned BATTERY_LEVEL_COLOR = 0x000000;

double ClampedLevel(double dLevel)
{
    if (Compare(dLevel, 0.0) < 0)
        return 0;
    return Compare(dLevel, 1.0) > 0 ? 1 : dLevel;
}

} // namespace

void TBatterySDL_Control::OnAttach()
{
    AddTimer(UPDATE_TIMER, static_cast<unsigned>(
                               g_ProjectDeviceGlobals.m_Resources.GetValue(VALUE_STATUS_PERIOD)));
}

void TBatterySDL_Control::OnControlTimer(unsigned uID)
{
    if (uID == UPDATE_TIMER)
        Redraw(false);
}

void TBatterySDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    TProjectDeviceGlobals& Globals = g_ProjectDeviceGlobals;
    double Volts[2];
    {
        TCriticalSectionLocker Locker(Globals.m_BatteryLock);
        const double dFull = Globals.m_Settings.m_dBatteryVoltage;
        for (size_t szI = 0; szI < 2; ++szI)
        {
            Volts[szI] = Globals.m_dBatteryVoltages[szI];
            if (Compare(Volts[szI], EMPTY_VOLTAGE) < 0)
                Volts[szI] = EMPTY_VOLTAGE;
            else if (Compare(Volts[szI], dFull) > 0)
                Volts[szI] = dFull;
        }
    }
    const double dFull = Globals.m_Settings.m_dBatteryVoltage;
    DrawSDL_ControlImage(*this, m_pImage);
    const TRect<int>& Rect = GetRect();
    const double dWidth = Rect.right - Rect.left - 9;
    const int iMid = (Rect.top + Rect.bottom) / 2;
    const int Tops[2] = {Rect.top + 11, iMid};
    const int Bottoms[2] = {iMid, Rect.bottom - 13};
    for (size_t szI = 0; szI < 2; ++szI)
    {
        const double dLevel = ClampedLevel((Volts[szI] - EMPTY_VOLTAGE) / (dFull - EMPTY_VOLTAGE));
        const TRect<int> Band(Rect.left + 5, Tops[szI],
                              Rect.left + 5 + static_cast<int>(dWidth * dLevel), Bottoms[szI]);
        FillSDL_Image(GetSDL_Screen(), Band, BATTERY_LEVEL_COLOR, true);
    }
}

T_SDL_Control::TDefinition*
BatterySDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                         const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                         const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TBatterySDL_Control::TDefinition> pDefinition(
        new TBatterySDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    pDefinition->m_pImage = Storage.GetImage(IMAGE_BATTERY);
    const TPoint<int> Corner = Reader.Value<TPoint<int>>("Coords");
    SDL_Surface* pSurface = pDefinition->m_pImage->m_pSurface;
    pDefinition->m_Rect =
        PlacedRect(Corner, TSize<int>(pSurface ? pSurface->w : 0, pSurface ? pSurface->h : 0));
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// Slider

namespace
{

// The header strip's texts sit a little higher than the others.
const TSize<int> HEADER_TEXT_SHIFT(0, -2);
// The end marks of the range on the bar.
const int END_MARK_WIDTH = 2;

TRect<int> RectFromSDL(const SDL_Rect& Rect)
{
    return TRect<int>(Rect.x, Rect.y, Rect.x + Rect.w, Rect.y + Rect.h);
}

} // namespace

TSliderSDL_Control::TSliderSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TSliderSDL_ControlOwnDefinition(Definition)
{
    const unsigned uEdges = 2 * m_uTextsEdgeOffset;
    m_uLeftMargin = std::max(TextWidth(m_RangeComments.m_First),
                             TextWidth(FormatNumber(m_Range.m_First))) +
                    uEdges;
    m_uRightMargin = std::max(TextWidth(m_RangeComments.m_Last),
                              TextWidth(FormatNumber(m_Range.m_Last))) +
                     uEdges;
    m_uUnitsWidth = TextWidth(m_UnitsHeader);
}

YString TSliderSDL_Control::FormatNumber(double dNumber) const
{
    return YString::Formatted("%.*lf", static_cast<int>(m_uValuePrecision), dNumber);
}

unsigned TSliderSDL_Control::TextWidth(const YString& Text) const
{
    if (!m_pFont || !m_pFont->m_pFont)
        return 0;
    return static_cast<unsigned>(GetSDL_TextSize(m_pFont->m_pFont, Text).width);
}

// Vertically centred; bHeader for the header strip's shift.
void TSliderSDL_Control::DrawText(const YString& Text, const TRect<int>& Rect,
                                  TAlignment Horizontal, unsigned uColor, bool bHeader) const
{
    if (!m_pFont || !m_pFont->m_pFont)
        return;
    const int iEdge = Horizontal == ALIGN_MID ? 0 : static_cast<int>(m_uTextsEdgeOffset);
    DrawClippedAlignedSDL_Text(GetSDL_Screen(), m_pFont->m_pFont, Text, Rect,
                               TSize<int>(iEdge, 0), TSize<TAlignment>(Horizontal, ALIGN_MID),
                               uColor, bHeader ? HEADER_TEXT_SHIFT : TSize<int>(0, 0));
}

TRect<int> TSliderSDL_Control::GetHeadersRect() const
{
    const int iHeight = m_Rect.bottom - m_Rect.top;
    return TRect<int>(m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.top + iHeight / 3);
}

TRect<int> TSliderSDL_Control::GetSliderBG_Rect() const
{
    const int iHeight = m_Rect.bottom - m_Rect.top;
    return TRect<int>(m_Rect.left, m_Rect.top + iHeight / 3, m_Rect.right,
                      m_Rect.top + 2 * (iHeight / 3));
}

TRect<int> TSliderSDL_Control::GetCommentsRect() const
{
    const int iHeight = m_Rect.bottom - m_Rect.top;
    return TRect<int>(m_Rect.left, m_Rect.top + (2 * iHeight) / 3, m_Rect.right, m_Rect.bottom);
}

TRect<int> TSliderSDL_Control::GetSliderRect() const
{
    const TRect<int> Bar = GetSliderBG_Rect();
    const int iWidth = static_cast<int>(m_uSliderWidth);
    const int iStart = m_Rect.left + static_cast<int>(m_uLeftMargin);
    int x = iStart;
    // An empty range has no knob to place.
    if (!IsRangeEmpty())
    {
        const int iTravel = m_Rect.right - static_cast<int>(m_uRightMargin) - iWidth - iStart;
        x = static_cast<int>(iStart + iTravel * (m_dValue - m_Range.m_First) /
                                          (m_Range.m_Last - m_Range.m_First));
    }
    return TRect<int>(x, Bar.top, x + iWidth, Bar.bottom + static_cast<int>(m_uSliderExtent));
}

TRect<int> TSliderSDL_Control::GetValueRect() const
{
    const TRect<int> Headers = GetHeadersRect();
    return TRect<int>((m_Rect.left + m_Rect.right) / 2, Headers.top,
                      m_Rect.right - static_cast<int>(m_uTextsEdgeOffset + m_uUnitsWidth),
                      Headers.bottom);
}

void TSliderSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    DrawHeaders();
    DrawPosText();
    DrawSliderBG_AndLimits();
    DrawSlider();
    DrawRangeCommentsWithBG();
}

void TSliderSDL_Control::DrawHeaders() const
{
    const TRect<int> Headers = GetHeadersRect();
    const int iMid = (m_Rect.left + m_Rect.right) / 2;
    const TRect<int> Left(Headers.left, Headers.top, iMid, Headers.bottom);
    const TRect<int> Right(iMid, Headers.top, Headers.right, Headers.bottom);
    DrawRaisedSDL_Rect(GetSDL_Screen(), Left, nullptr, g_SDL_Consts.m_uHeaderBG_CenterColor, false);
    DrawRaisedSDL_Rect(GetSDL_Screen(), Right, nullptr, g_SDL_Consts.m_uHeaderBG_CenterColor,
                       false);
    DrawText(m_MainHeader, Left, ALIGN_MID, m_HeaderTextColor, true);
    DrawText(m_UnitsHeader, Right, ALIGN_MAX, m_HeaderTextColor, true);
    UpdateSDL_Rect(GetSDL_Screen(), Headers, true);
}

void TSliderSDL_Control::DrawPosText() const
{
    const TRect<int> Headers = GetHeadersRect();
    const TRect<int> Right((m_Rect.left + m_Rect.right) / 2, Headers.top, Headers.right,
                           Headers.bottom);
    const TRect<int> Value = GetValueRect();
    DrawRaisedSDL_Rect(GetSDL_Screen(), Right, &Value, g_SDL_Consts.m_uHeaderBG_CenterColor,
                       false);
    DrawText(FormatNumber(m_dValue), Value, ALIGN_MAX, m_ValueTextColor, true);
    UpdateSDL_Rect(GetSDL_Screen(), Value, true);
}

void TSliderSDL_Control::DrawSliderBG_AndLimits() const
{
    SDL_Surface* pScreen = GetSDL_Screen();
    const TRect<int> Bar = GetSliderBG_Rect();
    if (IsRangeEmpty())
    {
        FillSDL_Image(pScreen, Bar, m_BarColor, true);
        return;
    }
    TRect<int> Pieces[4];
    const size_t szN = SubtractRect(Bar, GetSliderRect(), Pieces);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(pScreen, Pieces[szI], m_BarColor, false);
    DrawText(FormatNumber(m_Range.m_First), Bar, ALIGN_MIN, m_LimitsColor, false);
    DrawText(FormatNumber(m_Range.m_Last), Bar, ALIGN_MAX, m_LimitsColor, false);
    const int iFirstMark = m_Rect.left + static_cast<int>(m_uLeftMargin) - END_MARK_WIDTH;
    const int iLastMark = m_Rect.right - static_cast<int>(m_uRightMargin);
    FillSDL_Image(pScreen, TRect<int>(iFirstMark, Bar.top, iFirstMark + END_MARK_WIDTH, Bar.bottom),
                  m_LimitsColor, false);
    FillSDL_Image(pScreen, TRect<int>(iLastMark, Bar.top, iLastMark + END_MARK_WIDTH, Bar.bottom),
                  m_LimitsColor, false);
    UpdateSDL_Rect(pScreen, Bar, true);
}

void TSliderSDL_Control::DrawSlider() const
{
    if (!IsRangeEmpty())
        FillSDL_Image(GetSDL_Screen(), GetSliderRect(), m_KnobColor, true);
}

void TSliderSDL_Control::EraseSlider() const
{
    if (IsRangeEmpty())
        return;
    const TRect<int> Knob = GetSliderRect();
    TRect<int> OnBar = Knob;
    OnBar &= GetSliderBG_Rect();
    if (OnBar.IsValid())
        FillSDL_Image(GetSDL_Screen(), Knob, m_BarColor, true);
    TRect<int> Below = Knob;
    Below &= GetCommentsRect();
    GetInterface()->DrawBG(Below);
}

void TSliderSDL_Control::DrawRangeCommentsWithBG() const
{
    const T_SDL_Interface& Screen = *GetInterface();
    const TRect<int> Comments = GetCommentsRect();
    if (IsRangeEmpty())
    {
        Screen.DrawBG(Comments);
        DrawText(m_RangeComments.m_First, Comments, ALIGN_MID, m_CommentsColor, false);
    }
    else
    {
        // The knob's lower end stays as it is.
        TRect<int> Pieces[4];
        const size_t szN = SubtractRect(Comments, GetSliderRect(), Pieces);
        for (size_t szI = 0; szI < szN; ++szI)
            Screen.DrawBG(Pieces[szI]);
        DrawText(m_RangeComments.m_First, Comments, ALIGN_MIN, m_CommentsColor, false);
        DrawText(m_RangeComments.m_Last, Comments, ALIGN_MAX, m_CommentsColor, false);
    }
    UpdateSDL_Rect(GetSDL_Screen(), Comments, true);
}

void TSliderSDL_Control::DrawKnob() const
{
    const T_SDL_Image& Image = GetKnobImage(Compare(m_Steps.m_Big, m_Steps.m_Small) == 0);
    SDL_Surface* pImage = Image.m_pSurface;
    if (!pImage || pImage->w == 0 || pImage->h == 0)
        return;
    const TRect<int> H = GetHeadersRect();
    const int x = ((H.bottom - H.top - pImage->h) >> 1) + (H.left + H.right) / 2;
    const int y = (H.top + H.bottom - pImage->h) >> 1;
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    SDL_BlitSurface(pImage, nullptr, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(), RectFromSDL(Target), true);
}

void TSliderSDL_Control::SetMainHeader(const YString& Text)
{
    m_MainHeader = Text;
    if (!CanDraw())
        return;
    DrawHeaders();
    DrawPosText();
}

void TSliderSDL_Control::SetRangeComments(const TSegment<YString>& Comments)
{
    m_RangeComments = Comments;
    if (CanDraw())
        DrawRangeCommentsWithBG();
}

void TSliderSDL_Control::SetValue(double dValue)
{
    const bool bDraw = CanDraw();
    if (bDraw)
        EraseSlider();
    m_dValue = dValue;
    if (!bDraw)
        return;
    DrawSlider();
    DrawPosText();
}

void TSliderSDL_Control::SetRange(const TSegment<double>& Range)
{
    const bool bWasEmpty = IsRangeEmpty();
    const bool bDraw = CanDraw();
    if (bDraw && !bWasEmpty)
        EraseSlider();
    m_Range = Range;
    if (IsRangeEmpty())
    {
        if (!bWasEmpty)
            Redraw(false);
        return;
    }
    m_dValue = std::min(std::max(m_dValue, m_Range.m_First), m_Range.m_Last);
    if (bWasEmpty)
        Redraw(false);
    else if (bDraw)
    {
        DrawSliderBG_AndLimits();
        DrawSlider();
        DrawPosText();
    }
}

void TSliderSDL_Control::OnKNOB(unsigned uCode)
{
    if (uCode != SDL_KNOB_PUSH_DOWN)
        return;
    T_SDL_InterfaceEventSink& Sink = *GetInterface()->m_pEventSink;
    if (!Sink.OnPush(this))
        return;
    EnterEditMode();
    Sink.OnClick(this);
}

void TSliderSDL_Control::EnterEditMode()
{
    if (IsRangeEmpty())
        return;
    DrawPosText();
    DrawKnob();
    m_bEditMode = true;
    m_bRun = true;
    T_SDL_Interface& Screen = *GetInterface();
    RunSDL_MessageLoop(*this, &TSliderSDL_Control::HandleEvent, Screen.m_Timers,
                       *Screen.m_pEventSink, m_bRun);
}

unsigned TSliderSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    switch (uCode)
    {
    case SDL_KNOB_LEFT:
    case SDL_KNOB_PUSHED_LEFT:
        if (m_bEditMode)
            Step(-(IsSDL_PushKeyHeld() ? m_Steps.m_Big : m_Steps.m_Small));
        break;
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_RIGHT:
        if (m_bEditMode)
            Step(IsSDL_PushKeyHeld() ? m_Steps.m_Big : m_Steps.m_Small);
        break;
    case SDL_KNOB_PUSH_DOWN:
        if (m_bEditMode)
        {
            m_bEditMode = false;
            DrawPosText();
        }
        break;
    case SDL_KNOB_PUSH_UP:
        DrawPosText();
        if (m_bEditMode)
            DrawKnob();
        else
            m_bRun = false;
        break;
    default:
        break;
    }
    return 0;
}

void TSliderSDL_Control::Step(double dStep)
{
    double dNew = m_dValue + dStep;
    if (Compare(dNew, m_Range.m_First) < 0)
        dNew = m_Range.m_First;
    else if (Compare(dNew, m_Range.m_Last) > 0)
        dNew = m_Range.m_Last;
    if (Compare(dNew, m_dValue) != 0)
    {
        const bool bDraw = CanDraw();
        if (bDraw)
            EraseSlider();
        m_dValue = dNew;
        if (bDraw)
        {
            DrawSlider();
            DrawPosText();
        }
    }
    DrawKnob();
}

T_SDL_Control::TDefinition*
SliderSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                        const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                        const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TSliderSDL_Control::TDefinition> pDefinition(
        new TSliderSDL_Control::TDefinition);
    TSliderSDL_Control::TDefinition& Definition = *pDefinition;
    Reader.ReadCommon(Definition, true);
    Definition.m_MainHeader = Reader.String(Reader.Text("MainHeader", Definition.m_MainHeader));
    Definition.m_UnitsHeader = Reader.String(Reader.Text("UnitsHeader", Definition.m_UnitsHeader));
    ReadValueIfPresent(Reader, "ValuePrecision", Definition.m_uValuePrecision);
    ReadValueIfPresent(Reader, "Steps", Definition.m_Steps);
    if (!(Sign(Definition.m_Steps.m_Small) > 0 &&
          Compare(Definition.m_Steps.m_Big, Definition.m_Steps.m_Small) >= 0))
        ThrowVerificationFailed("Sign(pDefinition->m_Steps.m_Small) > 0 && "
                                "Compare(pDefinition->m_Steps.m_Big, "
                                "pDefinition->m_Steps.m_Small) >= 0");
    ReadValueIfPresent(Reader, "SliderWidth", Definition.m_uSliderWidth);
    ReadValueIfPresent(Reader, "SliderExtent", Definition.m_uSliderExtent);
    ReadValueIfPresent(Reader, "TextsEdgeOffset", Definition.m_uTextsEdgeOffset);
    ReadValueIfPresent(Reader, "Range", Definition.m_Range);
    if (!Definition.m_Range.IsValid())
        ThrowVerificationFailed("pDefinition->m_Range.IsValid()");
    if (Reader.Has("RangeComments"))
        Definition.m_RangeComments =
            ReadFromString<TSegment<YString>>(Reader.String(Reader.Text("RangeComments", "")));
    Definition.m_pFont = Reader.Font(Reader.Text("Font", "IDF_SLIDER"));
    Definition.m_Rect = Reader.Value<TRect<int>>("Rect");
    Definition.m_bExtFocus = !Reader.Has("NoExtFocus");
    return pDefinition.release();
}
