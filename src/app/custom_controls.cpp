#include "app/custom_controls.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "app/common.h"
#include "app/gps_control.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------
// The registry's table

const TApplicationControlLoader g_ApplicationControlLoaders[] = {
    {"VDS_Button", VDS_ButtonSDL_ControlLoader},
    {"VDS_Label", VDS_LabelSDL_ControlLoader},
    {"VDS_List", VDS_ListSDL_ControlLoader},
    {"Message", MessageSDL_ControlLoader},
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
// Column renderers of the measurement view

namespace
{

const unsigned SB_COLUMN_MASK = SB_WIDTH - 1;
// Below this many rows the five probes of the empty-trace test do not fit.
const unsigned MIN_ROWS_FOR_EMPTY_TEST = 30;
// Traces in the EM mean plotted for a trace: itself and the two before it.
const unsigned EM_MEAN_TRACES = 3;
const float EM_SCALE = 32767.0f;
// Below this the EM mean counts as 0 and draws the strip's middle row.
const float EM_MIN_MAGNITUDE = 0.0001f;
// log10 of the magnitude that reaches full deflection is 3.92.
const float EM_LOG_SCALE = 0.25510204f;

// NaN ends at the low end, so that it still indexes a table.
float ClampUnit(float fValue)
{
    return fValue > 1.0f ? 1.0f : (fValue >= -1.0f ? fValue : -1.0f);
}

unsigned ColorIndex(float fValue)
{
    return static_cast<unsigned>((ClampUnit(fValue) + 1.0f) * 127.5f);
}

// The 256 pixel values of the colour indices: the palette's, or the greys
// mapped to the display.
template <class T> struct TIndexColors
{
    explicit TIndexColors(const unsigned* pPalette)
    {
        for (unsigned u = 0; u < 256; ++u)
            m_Values[u] = static_cast<T>(pPalette ? pPalette[u] : MapDisplayColor(u * 0x010101));
    }

    T m_Values[256];
};

// A trace of zeros in the five probes holds no data (a gap the recording
// filled); it is drawn as it stands and left out of its neighbours' means.
bool IsEmptyTrace(const float* pSlot, unsigned uRows)
{
    const unsigned uQuarter = (uRows - MIN_ROWS_FOR_EMPTY_TEST) / 4;
    return pSlot[0] == 0.0f && pSlot[20] == 0.0f && pSlot[uQuarter] == 0.0f &&
           pSlot[2 * uQuarter] == 0.0f && pSlot[3 * uQuarter] == 0.0f;
}

// Rows are rendered in blocks that share the window's traces: one cache line
// of a ring slot per trace and block.
const unsigned ROW_BLOCK = 16;

// The sliding background window of a block of rows: traces [m_uTail,
// m_uHead), the sum of each row's samples and how many of the traces are
// empty. Each row's sum is updated on its own, as a running sum.
struct TBackgroundWindow
{
    const float* Samples(unsigned uTrace) const { return m_Ring.GetSlot(uTrace) + m_uRow; }
    bool IsEmpty(unsigned uTrace) const { return m_pEmpty[uTrace & TDataBuffer::SLOT_MASK]; }

    void Add(unsigned uTrace)
    {
        const float* pSamples = Samples(uTrace);
        for (unsigned u = 0; u < m_uRows; ++u)
            m_Sums[u] += pSamples[u];
        m_uEmpty += IsEmpty(uTrace);
    }

    void Remove(unsigned uTrace)
    {
        const float* pSamples = Samples(uTrace);
        for (unsigned u = 0; u < m_uRows; ++u)
            m_Sums[u] -= pSamples[u];
        m_uEmpty -= IsEmpty(uTrace);
    }

    void Open(unsigned uRow, unsigned uRows, unsigned uTail, unsigned uHead)
    {
        m_uRow = uRow;
        m_uRows = uRows;
        std::fill_n(m_Sums, ROW_BLOCK, 0.0f);
        m_uEmpty = 0;
        for (unsigned uTrace = uTail; uTrace < uHead; ++uTrace)
            Add(uTrace);
        m_uTail = uTail;
        m_uHead = uHead;
    }

    // One trace leaves and one enters at most, so that the window stays
    // [max(0, j - b), min(total, j + b + 1)).
    void MoveTo(unsigned uTrace)
    {
        if (uTrace - m_uTail > m_uHalf)
            Remove(m_uTail++);
        if (m_uHead < m_uTotal && m_uHead - uTrace < m_uHalf + 1)
            Add(m_uHead++);
    }

    // The factor of the row sums to subtract from the trace's samples: the
    // reciprocal of the window's non-empty traces; 0 when the trace is
    // empty or no other trace has data.
    float MeanFactor(unsigned uTrace) const
    {
        const unsigned uFull = m_uHead - m_uTail - m_uEmpty;
        return IsEmpty(uTrace) || uFull <= 1 ? 0.0f : g_FloatDivisors[uFull];
    }

    const TDataBuffer& m_Ring;
    const bool* m_pEmpty;
    unsigned m_uHalf;
    unsigned m_uTotal;
    unsigned m_uRow = 0;
    unsigned m_uRows = 0;
    unsigned m_uTail = 0;
    unsigned m_uHead = 0;
    unsigned m_uEmpty = 0;
    float m_Sums[ROW_BLOCK] = {};
};

} // namespace

template <class T>
void UpdateSB_TraceBPP(T* pScreenBuffer, const TDataBuffer& Ring, const TSegment<unsigned>& Traces,
                       unsigned uTotal, unsigned uRows, unsigned uHalfWindow, float fGain,
                       const float* pTimeGain, const unsigned* pPalette)
{
    const unsigned uFirst = Traces.m_First;
    const unsigned uLast = Traces.m_Last;
    if (uLast <= uFirst)
        return;
    assert(uLast - uFirst <= SB_WIDTH && uLast <= uTotal && uRows <= SB_HEIGHT &&
           uHalfWindow <= MAX_BG_HALF_WINDOW);
    const TIndexColors<T> Colors(pPalette);
    const unsigned uWindowFirst = uFirst > uHalfWindow ? uFirst - uHalfWindow : 0;
    const unsigned uWindowEnd = std::min(uTotal, uFirst + uHalfWindow + 1);

    bool Empty[TDataBuffer::SLOTS] = {};
    if (uHalfWindow != 0 && uRows >= MIN_ROWS_FOR_EMPTY_TEST)
        for (unsigned uTrace = uWindowFirst; uTrace < std::min(uTotal, uLast + uHalfWindow);
             ++uTrace)
            Empty[uTrace & TDataBuffer::SLOT_MASK] = IsEmptyTrace(Ring.GetSlot(uTrace), uRows);

    TBackgroundWindow Window{Ring, Empty, uHalfWindow, uTotal};
    for (unsigned uRow = 0; uRow < uRows; uRow += ROW_BLOCK)
    {
        const unsigned uBlock = std::min(ROW_BLOCK, uRows - uRow);
        T* pBlock = pScreenBuffer + static_cast<size_t>(uRow) * SB_WIDTH;
        float Factors[ROW_BLOCK];
        for (unsigned u = 0; u < uBlock; ++u)
            Factors[u] = fGain * pTimeGain[uRow + u];
        if (uHalfWindow != 0)
            Window.Open(uRow, uBlock, uWindowFirst, uWindowEnd);
        for (unsigned uTrace = uFirst; uTrace < uLast; ++uTrace)
        {
            const float* pSamples = Ring.GetSlot(uTrace) + uRow;
            float fMean = 0.0f;
            if (uHalfWindow != 0)
            {
                Window.MoveTo(uTrace);
                fMean = Window.MeanFactor(uTrace);
            }
            T* pPixel = pBlock + (uTrace & SB_COLUMN_MASK);
            for (unsigned u = 0; u < uBlock; ++u, pPixel += SB_WIDTH)
            {
                float fValue = pSamples[u];
                if (fMean != 0.0f)
                    fValue -= Window.m_Sums[u] * fMean;
                *pPixel = Colors.m_Values[ColorIndex(fValue * Factors[u])];
            }
        }
    }
}

namespace
{

// The strip row of a trace's plotted EM value: the mean of the channel over
// the trace and the two before it, log-scaled so that a magnitude of 10^3.92
// reaches the top (negative) or the bottom row. Magnitudes below 1 have a
// negative logarithm and deflect against their sign.
unsigned EM_Row(const TDataBuffer& Ring, unsigned uTrace, unsigned uChannel, float fHalf,
                unsigned uHeight)
{
    const unsigned uCount = std::min(uTrace, EM_MEAN_TRACES - 1) + 1;
    float fSum = 0.0f;
    for (unsigned uT = uTrace + 1 - uCount; uT <= uTrace; ++uT)
    {
        const float* pEM = Ring.GetSlot(uT) + TDataBuffer::EM_OFFSET;
        fSum += pEM[uChannel] - pEM[uChannel + 2];
    }
    const float fMean = fSum * (EM_SCALE * g_FloatDivisors[uCount]);
    float fDeflection = 0.0f;
    if (std::fabs(fMean) >= EM_MIN_MAGNITUDE)
        fDeflection = (fMean > 0 ? 1.0f : -1.0f) * std::log10(std::fabs(fMean)) * EM_LOG_SCALE;
    const unsigned uRow = static_cast<unsigned>(fHalf + ClampUnit(fDeflection) * fHalf);
    return std::min(uRow, uHeight - 1);
}

} // namespace

template <class T>
void UpdateSB_EM_BPP_Conseq(T* pScreenBuffer, const TDataBuffer& Ring,
                            const TSegment<unsigned>& Traces, unsigned uFirstRow, unsigned uHeight,
                            unsigned uBackground, const unsigned* pColors)
{
    const unsigned uFirst = Traces.m_First;
    const unsigned uLast = Traces.m_Last;
    if (uLast <= uFirst || uHeight == 0)
        return;
    assert(uFirst / SB_WIDTH == (uLast - 1) / SB_WIDTH && uFirstRow + uHeight <= SB_HEIGHT);
    T* pStrip =
        pScreenBuffer + static_cast<size_t>(uFirstRow) * SB_WIDTH + (uFirst & SB_COLUMN_MASK);
    const unsigned uWidth = uLast - uFirst;
    for (unsigned uRow = 0; uRow < uHeight; ++uRow)
        std::fill_n(pStrip + static_cast<size_t>(uRow) * SB_WIDTH, uWidth, T(0));

    const float fHalf = static_cast<float>(uHeight) * 0.5f;
    // Channel 0 last: it lies on top where the lines meet.
    for (unsigned uChannel = 2; uChannel-- > 0;)
    {
        const T Color = static_cast<T>(MapDisplayColor(pColors[uChannel]));
        unsigned uPrevious = uFirst > 0 ? EM_Row(Ring, uFirst - 1, uChannel, fHalf, uHeight) : 0;
        for (unsigned uTrace = uFirst; uTrace < uLast; ++uTrace)
        {
            const unsigned uRow = EM_Row(Ring, uTrace, uChannel, fHalf, uHeight);
            // Joined to the previous point, which it does not draw again.
            unsigned uTop = uRow;
            unsigned uBottom = uRow;
            if (uTrace != 0 && uPrevious < uRow)
                uTop = uPrevious + 1;
            else if (uTrace != 0 && uPrevious > uRow)
                uBottom = uPrevious - 1;
            for (unsigned uY = uTop; uY <= uBottom; ++uY)
                pStrip[static_cast<size_t>(uY) * SB_WIDTH + (uTrace - uFirst)] = Color;
            uPrevious = uRow;
        }
    }

    // A line whose display value is 0 disappears in the background.
    const T Background = static_cast<T>(MapDisplayColor(uBackground));
    for (unsigned uRow = 0; uRow < uHeight; ++uRow)
        std::replace(pStrip + static_cast<size_t>(uRow) * SB_WIDTH,
                     pStrip + static_cast<size_t>(uRow) * SB_WIDTH + uWidth, T(0), Background);
}

template <class T>
void UpdateSB_EM_BPP(T* pScreenBuffer, const TDataBuffer& Ring, const TSegment<unsigned>& Traces,
                     unsigned uFirstRow, unsigned uHeight, unsigned uBackground,
                     const unsigned* pColors)
{
    if (Traces.m_Last <= Traces.m_First)
        return;
    assert(Traces.m_Last - Traces.m_First <= SB_WIDTH);
    if (Traces.m_First / SB_WIDTH == (Traces.m_Last - 1) / SB_WIDTH)
    {
        UpdateSB_EM_BPP_Conseq(pScreenBuffer, Ring, Traces, uFirstRow, uHeight, uBackground,
                               pColors);
        return;
    }
    const unsigned uSplit = (Traces.m_First / SB_WIDTH + 1) * SB_WIDTH;
    UpdateSB_EM_BPP_Conseq(pScreenBuffer, Ring, TSegment<unsigned>(Traces.m_First, uSplit),
                           uFirstRow, uHeight, uBackground, pColors);
    UpdateSB_EM_BPP_Conseq(pScreenBuffer, Ring, TSegment<unsigned>(uSplit, Traces.m_Last),
                           uFirstRow, uHeight, uBackground, pColors);
}

// ---------------------------------------------------------------------------
// Screen buffer blitters

namespace
{

// Where a copy of uWidth pixels to display row y from column x starts; checks
// in debug builds that the row lies inside the display.
template <class T> T* DisplayRow(int x, int y, unsigned uWidth)
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    assert(pDisplay && pDisplay->format->BytesPerPixel == sizeof(T) && x >= 0 && y >= 0 &&
           y < pDisplay->h && x + static_cast<int>(uWidth) <= pDisplay->w);
    (void)uWidth;
    return sdl_draw_detail::GetPixelPtr<T>(pDisplay, x, y);
}

template <class T> const T* BufferRow(const T* pScreenBuffer, unsigned uRow, unsigned uColumn)
{
    return pScreenBuffer + static_cast<size_t>(uRow) * SB_WIDTH + (uColumn & SB_COLUMN_MASK);
}

} // namespace

template <class T>
void DrawDataBPP(const T* pScreenBuffer, const TRect<unsigned>& Source,
                 const TPoint<int>& Destination)
{
    const unsigned uWidth = Source.right - Source.left;
    assert(Source.left <= Source.right && (Source.left & SB_COLUMN_MASK) + uWidth <= SB_WIDTH &&
           Source.bottom <= SB_HEIGHT);
    for (unsigned uRow = Source.top; uRow < Source.bottom; ++uRow)
        std::memcpy(DisplayRow<T>(Destination.x,
                                  Destination.y + static_cast<int>(uRow - Source.top), uWidth),
                    BufferRow(pScreenBuffer, uRow, Source.left), uWidth * sizeof(T));
}

template <class T>
void DrawData_ConseqBPP(const T* pScreenBuffer, const TSegment<unsigned>& Run,
                        const TPoint<int>& Destination, int iTop, int iBottom)
{
    const unsigned uWidth = Run.m_Last - Run.m_First;
    assert(Run.m_First / SB_WIDTH == (Run.m_Last - 1) / SB_WIDTH && Destination.y >= iTop &&
           iBottom - iTop <= static_cast<int>(SB_HEIGHT));
    for (int y = Destination.y; y < iBottom; ++y)
        std::memcpy(DisplayRow<T>(Destination.x, y, uWidth),
                    BufferRow(pScreenBuffer, static_cast<unsigned>(y - iTop), Run.m_First),
                    uWidth * sizeof(T));
}

template <class T>
void DrawDataBPP(const T* pScreenBuffer, TSegment<unsigned> Run, const TRect<int>& DataArea,
                 const TRect<int>& Clip, unsigned uOffset, unsigned uTotal)
{
    if (Run.m_Last <= Run.m_First)
        return;
    assert(Run.m_Last - Run.m_First <= SB_WIDTH && DataArea.left <= Clip.left &&
           Clip.right <= DataArea.right && DataArea.top <= Clip.top);
    const unsigned uShownFirst = uOffset + static_cast<unsigned>(Clip.left - DataArea.left);
    const unsigned uShownEnd =
        std::min(uTotal, uOffset + static_cast<unsigned>(Clip.right - DataArea.left));
    Run.m_First = std::max(Run.m_First, uShownFirst);
    Run.m_Last = std::min(Run.m_Last, uShownEnd);
    if (Run.m_Last <= Run.m_First)
        return;
    // Every trace on its own column, also when the run starts inside the clip.
    const TPoint<int> Destination(Clip.left + static_cast<int>(Run.m_First - uShownFirst),
                                  Clip.top);
    if (Run.m_First / SB_WIDTH == (Run.m_Last - 1) / SB_WIDTH)
    {
        DrawData_ConseqBPP(pScreenBuffer, Run, Destination, DataArea.top, Clip.bottom);
        return;
    }
    const unsigned uSplit = (Run.m_First / SB_WIDTH + 1) * SB_WIDTH;
    DrawData_ConseqBPP(pScreenBuffer, TSegment<unsigned>(Run.m_First, uSplit), Destination,
                       DataArea.top, Clip.bottom);
    DrawData_ConseqBPP(
        pScreenBuffer, TSegment<unsigned>(uSplit, Run.m_Last),
        TPoint<int>(Destination.x + static_cast<int>(uSplit - Run.m_First), Destination.y),
        DataArea.top, Clip.bottom);
}

// One instance per pixel type.
#define YRB_SCREEN_BUFFER_FUNCTIONS(T)                                                             \
    template void UpdateSB_TraceBPP<T>(T*, const TDataBuffer&, const TSegment<unsigned>&,          \
                                       unsigned, unsigned, unsigned, float, const float*,          \
                                       const unsigned*);                                           \
    template void UpdateSB_EM_BPP<T>(T*, const TDataBuffer&, const TSegment<unsigned>&, unsigned,  \
                                     unsigned, unsigned, const unsigned*);                         \
    template void UpdateSB_EM_BPP_Conseq<T>(T*, const TDataBuffer&, const TSegment<unsigned>&,     \
                                            unsigned, unsigned, unsigned, const unsigned*);        \
    template void DrawDataBPP<T>(const T*, const TRect<unsigned>&, const TPoint<int>&);            \
    template void DrawDataBPP<T>(const T*, TSegment<unsigned>, const TRect<int>&,                  \
                                 const TRect<int>&, unsigned, unsigned);                           \
    template void DrawData_ConseqBPP<T>(const T*, const TSegment<unsigned>&, const TPoint<int>&,   \
                                        int, int);

YRB_SCREEN_BUFFER_FUNCTIONS(uint8_t)
YRB_SCREEN_BUFFER_FUNCTIONS(uint16_t)
YRB_SCREEN_BUFFER_FUNCTIONS(uint32_t)
