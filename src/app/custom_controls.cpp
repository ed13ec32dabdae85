/*
 * Turns interface nodes into control definitions and draws and runs the controls: preset buttons,
 * labels and lists, a modal notice, a scrolling view of many traces, a view of one trace, a
 * battery, a slider, a survey grid and a picture with lines and a circle. A table pairs node names
 * with loaders, which hand a new definition to the caller. The scrolling view loads traces into a
 * ring, renders them into a screen buffer whose column is the trace number modulo its width, then
 * copies columns to the display. Notice, slider and scrolling view run nested message loops.
 */
#include "app/custom_controls.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"
#include "YRB_YTL/tokens.h"
#include "app/common.h"
#include "app/gps_control.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/ruler.h"
#include "app/stepped_editors.h"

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
    {"Battery", BatterySDL_ControlLoader},
    {"Slider", SliderSDL_ControlLoader},
    {"TraceView", TraceViewSDL_ControlLoader},
    {"MeasView", MeasViewSDL_ControlLoader},
    {"GridView", GridViewSDL_ControlLoader},
    {"DataView", DataViewSDL_ControlLoader},
    {"GPS", GpsSDL_ControlLoader},
};

// Counted from the table itself, so a new row is registered and unregistered without a second
// number to keep in step.
const size_t g_nApplicationControlLoaders =
    sizeof g_ApplicationControlLoaders / sizeof g_ApplicationControlLoaders[0];

void RegisterApplicationControlLoaders()
{
    for (size_t szI = 0; szI < g_nApplicationControlLoaders; ++szI)
        g_SDL_DeviceGlobals.RegisterControlLoader(g_ApplicationControlLoaders[szI].m_pszNodeName,
                                                  g_ApplicationControlLoaders[szI].m_pLoader);
}

// Walks the table backwards and removes a name only while it still maps to the loader listed here.
// A name that was not registered, or that has since been given another loader, stays as it is.
void UnregisterApplicationControlLoaders()
{
    // The index runs one ahead of the row it names: szI is unsigned, so a loop down to and
    // including 0 could not test for a value below 0.
    for (size_t szI = g_nApplicationControlLoaders; szI > 0; --szI)
    {
        const TApplicationControlLoader& Entry = g_ApplicationControlLoaders[szI - 1];
        const TTire<T_SDL_ControlLoader>::TConstIterator Found =
            g_SDL_DeviceGlobals.m_ControlLoaders.Find(Entry.m_pszNodeName);
        // The dereference comes last, after the iterator is known to be valid and to stand on an
        // entry. Swapped, the comparison could read a value that is not there.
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

// A new size needs a name here and a row in LABEL_PRESETS at the enumerator's index, since the
// label loader indexes that table with the value it reads.
const TEnumStringConv<T_VDS_LabelSize> g_VDS_LabelSize_StringConv =
    BuildStringConv<T_VDS_LabelSize>({{VDS_LABEL_SMALL, "small"},
                                      {VDS_LABEL_MEDIUM, "medium"},
                                      {VDS_LABEL_AVERAGE, "average"},
                                      {VDS_LABEL_BIG, "big"},
                                      {VDS_LABEL_HUGE, "huge"}});

namespace
{

// Named horizontal first, then vertical: MID_MIN is centred at the top, MIN_MIN is the top left
// corner, MIN_MAX the bottom left.
const TSize<TAlignment> MID_MID(ALIGN_MID, ALIGN_MID);
const TSize<TAlignment> MIN_MID(ALIGN_MIN, ALIGN_MID);
const TSize<TAlignment> MIN_MAX(ALIGN_MIN, ALIGN_MAX);
const TSize<TAlignment> MID_MAX(ALIGN_MID, ALIGN_MAX);
const TSize<TAlignment> MID_MIN(ALIGN_MID, ALIGN_MIN);
const TSize<TAlignment> MIN_MIN(ALIGN_MIN, ALIGN_MIN);
// Stands for "no font of its own" in a preset's disabled column. ApplyButtonPreset tests for it
// before it asks the storage for a font.
const unsigned NO_FONT = UINT_MAX;

// A button size: its extent (none for the text sizes, which have no images
// either), the font it takes when the node names none, and the caption's
// placement.
struct TButtonPreset
{
    // Decides more than the pictures: the button loader also takes the disabled text colour and
    // the way the rectangle is found from it. Without images m_Size is not used and the node's
    // Rect gives the extent.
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
    {true, {168, 30}, FONT_BUTTON_SMALL, NO_FONT, MID_MID, {0, 0}},
    {true, {200, 40}, FONT_BUTTON_MEDIUM, NO_FONT, MIN_MAX, {8, 8}},
    {true, {300, 40}, FONT_BUTTON_BIG, NO_FONT, MID_MID, {0, 0}},
    {false, {0, 0}, FONT_BUTTON_MEDIUM, FONT_LABEL_MEDIUM, MIN_MAX, {4, 0}},
    {false, {0, 0}, FONT_BUTTON_SHORT, FONT_LABEL_SMALL, MIN_MAX, {2, 0}},
};

// The label's counterpart of TButtonPreset. The loader stores these values first and then lets the
// node's Color, Alignment and Offset replace them one by one; the font works the other way round
// and is taken from here only when the node yields none.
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

// One height for the header and for the items, so a list's rows are equally high throughout.
const int LIST_ROW_HEIGHT = 24;
const size_t LIST_TEXTS_EDGE_OFFSET = 6;
const size_t LIST_HEADER_SPACING = 2;
const size_t LIST_MIN_THUMB_HEIGHT = 6;

// A preset's field keeps its value unless the node has the key: a missing key
// reads as the field's current value.
template <class T>
void ReadPlainIfPresent(const TControlNodeReader& Reader, const char* pszKey, T& Field)
{
    // The empty default is not reached, because the key is known to be there; without the test it
    // would stand in for a missing key and the preset's value would be lost.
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

// Right and bottom lie one past the last pixel, as in the other rectangles here, so right minus
// left is the width.
TRect<int> PlacedRect(const TPoint<int>& TopLeft, const TSize<int>& Size)
{
    return TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + Size.width, TopLeft.y + Size.height);
}

// The common start of the button and the label loader. The definition sits in a unique_ptr until
// the loader releases it, so a later read that throws frees it. The background is "none" unless
// the node names a colour.
std::unique_ptr<TButtonSDL_Control::TDefinition> NewPresetButton(const TControlNodeReader& Reader,
                                                                 bool bReadEnabled)
{
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition(
        new TButtonSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, bReadEnabled);
    pDefinition->m_BG_Color = Reader.Color("BG_Color", "none");
    return pDefinition;
}

// Has a fixed place in the loader. It comes after the node's font is read, because a font already
// set is kept, and before ReadButtonPlacement, because it overwrites the text's alignment and
// offset, which the node may then replace.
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
    // Only the two text sizes name a disabled font. For the image sizes nothing is set here and
    // the disabled state shows by image and text colour.
    if (Preset.m_uDisabledFont != NO_FONT && !Definition.m_pDisabledFont)
        Definition.m_pDisabledFont = Storage.GetFont(Preset.m_uDisabledFont);
    Definition.m_TextAlignment = Preset.m_TextAlignment;
    Definition.m_TextOffset = Preset.m_TextOffset;
}

// The text image and the extra image; only a button with images shows them.
void ReadButtonImages(const TControlNodeReader& Reader, TButtonSDL_Control::TDefinition& Definition)
{
    Definition.m_pNormalTextImage = Reader.Image(Reader.Text("TextImageUp", ""));
    // Without a normal text image the node's pushed and disabled ones are not even looked at; the
    // extra image below is independent of them.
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
    // Relies on m_Text being read already. If this ran before the loader stores the caption, every
    // button would count as captionless and its text image would go to the top centre instead of
    // the top left.
    const bool bCaption = !Definition.m_Text.IsEmpty();
    Definition.m_TextImageAlignment = bCaption ? MIN_MIN : MID_MIN;
    Definition.m_TextImageOffset = bCaption ? TSize<int>(6, 6) : TSize<int>(0, 4);
    // From here on the node's keys replace the defaults set above and by the preset. The
    // alignments and TextOffset are read as plain text, the two image offsets through the value
    // tokens.
    ReadPlainIfPresent(Reader, "TextAlignment", Definition.m_TextAlignment);
    ReadPlainIfPresent(Reader, "TextOffset", Definition.m_TextOffset);
    ReadPlainIfPresent(Reader, "TextImageAlignment", Definition.m_TextImageAlignment);
    // Spelt so in the interface files, unlike the toolkit's "TextImageOffset".
    ReadValueIfPresent(Reader, "TextImageoffset", Definition.m_TextImageOffset);
    ReadPlainIfPresent(Reader, "ExtraImageAlignment", Definition.m_ExtraImageAlignment);
    ReadValueIfPresent(Reader, "ExtraImageOffset", Definition.m_ExtraImageOffset);
}

} // namespace

// The order of the steps carries meaning: the node's font before the preset, which fills only a
// missing one; the preset before the placement, which overrides it; the caption before the
// placement, which depends on it. Ownership of the result passes to the caller.
T_SDL_Control::TDefinition*
VDS_ButtonSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                            const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                            const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition = NewPresetButton(Reader, true);
    const T_VDS_ButtonSize Size = Reader.Value<T_VDS_ButtonSize>("Size");
    // A reference into the table by the enumerator's value, so the rows of BUTTON_PRESETS have to
    // stand in the order of T_VDS_ButtonSize.
    const TButtonPreset& Preset = BUTTON_PRESETS[Size];
    pDefinition->m_pNormalFont = Reader.Font(Reader.Text("Font", ""));
    ApplyButtonPreset(Storage, Preset, *pDefinition);
    pDefinition->m_Text = Reader.String(Reader.Text("Text", ""));
    pDefinition->m_NormalTextColor = Storage.GetColor(COLOR_BUTTON_TEXT);
    pDefinition->m_PushedTextColor = Storage.GetColor(COLOR_BUTTON_PUSHED_TEXT);
    // A text size keeps the normal colour when disabled, since its preset switches to another font
    // instead.
    pDefinition->m_DisabledTextColor =
        Storage.GetColor(Preset.m_bImages ? COLOR_BUTTON_DISABLED_TEXT : COLOR_BUTTON_TEXT);
    if (pDefinition->m_pNormalImage)
        ReadButtonImages(Reader, *pDefinition);
    ReadButtonPlacement(Reader, *pDefinition);
    // An explicit Rect wins over the preset's size. Without one a "tool" button at Coords (10; 20)
    // gets its 115 x 40 pixels and so the rectangle (10, 20, 125, 60). The text sizes have no
    // extent to fall back on, hence their Rect is read in either case.
    if (Preset.m_bImages && !Reader.Has("Rect"))
        pDefinition->m_Rect = PlacedRect(Reader.Value<TPoint<int>>("Coords"), Preset.m_Size);
    else
        pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    return pDefinition.release();
}

// A label is a button definition without images, so it is drawn by the same control type. It
// passes false for the enabled flag where the button passes true.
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
    // The node's keys come after the preset's values are stored. Moved above them, these reads
    // would be overwritten and the keys would have no effect.
    ReadColorIfPresent(Reader, "Color", pDefinition->m_NormalTextColor);
    ReadPlainIfPresent(Reader, "Alignment", pDefinition->m_TextAlignment);
    ReadValueIfPresent(Reader, "Offset", pDefinition->m_TextOffset);
    pDefinition->m_Text = Reader.String(Reader.Text("Text", ""));
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    return pDefinition.release();
}

// The look is fixed: images, fonts and spacings come from the storage and the constants above. The
// node contributes the columns, the number of visible rows, the corner and the two switches
// NoHeader and NoExtFocus, which count by being present, whatever their value.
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
    // A list without a visible row is refused here, while the node is being read, rather than when
    // it is first drawn.
    YRB_CHECK(pDefinition->m_szNVisibleItems > 0);
    ReadSDL_ListColumns(Reader, TStructuredInfo::FindNode(Node, "Columns"), *pDefinition);
    pDefinition->m_bExtFocus = !Reader.Has("NoExtFocus");
    pDefinition->m_szMinThumbHeight = LIST_MIN_THUMB_HEIGHT;
    CheckSDL_ListItemArea(*pDefinition);
    // The node gives the top left corner alone, so the rectangle is stored with no width and no
    // height.
    pDefinition->m_Rect = PlacedRect(Reader.Value<TPoint<int>>("Coords"), TSize<int>(0, 0));
    return pDefinition.release();
}

// Switches a finished button between the plain and the selected set of images and redraws it. The
// images come from the global resources, as no storage is passed in.
void SetButtonLook(TButtonSDL_Control& Button, bool bActive)
{
    const T_SDL_ResourceStorage& Storage = g_ProjectDeviceGlobals.m_Resources;
    const unsigned uNormal = bActive ? MULTI_IMAGE_MATERIAL_SELECTED : MULTI_IMAGE_BUTTON_NORMAL;
    // Counts on the image numbers standing in the order normal, pushed, disabled for both sets. An
    // enumerator inserted between them would shift the pictures without a compile error.
    Button.SetImages(Storage.GetMultiImage(uNormal), Storage.GetMultiImage(uNormal + 1),
                     Storage.GetMultiImage(uNormal + 2), nullptr);
    Button.Redraw(false);
}

// ---------------------------------------------------------------------------
// Message control

// What a notice leaves free at either side of the display.
const int MESSAGE_DISPLAY_EDGE = 8;

TMessageSDL_Control::TMessageSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TMessageSDL_ControlOwnDefinition(Definition)
{
}

// Paints the inside, then the frame as what is left of the rectangle around it, so no pixel is
// filled twice. The fills pass false and leave the display to the one update at the end. A change
// of focus alone does not alter the notice.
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
    // Without a usable font the notice still shows as an empty framed box.
    if (m_pFont && m_pFont->m_pFont)
        DrawClippedAlignedSDL_Text(pScreen, m_pFont->m_pFont, m_Text, Inner, m_TextOffset,
                                   m_TextAlignment, m_TextColor, TSize<int>(0, 0));
    UpdateSDL_Rect(pScreen, Rect, true);
}

// A notice is as wide as its longest line, but no wider than the display
// with its frame and a little room at either side: longer lines wrap.
void TMessageSDL_Control::SetText(const YString& Text)
{
    m_Text = Text;
    if (m_pFont && m_pFont->m_pFont)
    {
        // A notice that is already showing keeps its rectangle, so a new text wraps to the present
        // width. A hidden one may use the display less 8 pixels at either side: 784 of 800. The
        // frame and the margin are then taken off on both sides to get the room for the text.
        const int iRoom = IsVisible() ? GetRect().GetWidth()
                                      : static_cast<int>(g_SDL_Consts.m_Resolution.width) -
                                            2 * MESSAGE_DISPLAY_EDGE;
        m_Text = WrapSDL_Text(m_pFont->m_pFont, Text,
                              iRoom - 2 * (m_BorderWidth.width + m_Margin.width));
    }
    // Size and place follow the text only while the notice is hidden; a visible one is just
    // redrawn with the new text.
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
        // The text's box is centred first and then grown by border and margin on all sides, which
        // keeps it centred. A 200 x 40 text on an 800 x 600 display gives (300, 280, 500, 320);
        // with a border of 2 and a margin of 10 it becomes (288, 268, 512, 332).
        SetRect(Box.Grow(TSize<int>(m_BorderWidth.width + m_Margin.width,
                                    m_BorderWidth.height + m_Margin.height)));
    }
    Redraw(false);
}

// Shows the notice and stays in a nested message loop until End drops m_bRun; the result says what
// ended it. Meanwhile the screen's timers and idle work go on through OnTimer and OnIdle. The
// notice ends by a push, a watched button, the time-out or a lost link, and apart from the
// time-out these count only when the caller asked for them.
int TMessageSDL_Control::ShowMessage(const char* pszText, bool bCloseOnPush, bool bWatchButton1,
                                     bool bWatchButton2, unsigned uTimeOut, bool bRestoreFocus)
{
    T_SDL_Interface* const pInterface = GetInterface();
    YRB_CHECK(pInterface);
    // Has to come before ShowOverlaid, because SetText fits and centres the box only while the
    // notice is hidden.
    static_cast<TTextContainer&>(*this).SetText(pszText);
    m_bCloseOnPush = bCloseOnPush;
    m_bWatchButton1 = bWatchButton1;
    m_bWatchButton2 = bWatchButton2;
    // Marks "not polled yet", so the first idle call polls the buttons at once instead of waiting
    // for a full period.
    m_qwLastPoll = UINT64_MAX;
    m_iResult = RESULT_NONE;
    if (uTimeOut != INFINITE_TIME_OUT)
        AddTimer(TIME_OUT_TIMER, uTimeOut);
    // Remembered before the notice is shown, so that FinishRun can give the focus back to the
    // control that had it.
    const T_SDL_ControlIterator Focused = pInterface->m_FocusedControl;
    // Counts the unlocks, so that FinishRun takes exactly as many locks again. It is declared
    // outside the try block because the count is also needed when one of the steps throws halfway.
    size_t szRedrawLocks = 0;
    try
    {
        // The notice must show however deep the screen is locked.
        for (; pInterface->m_szRedrawLockCount; ++szRedrawLocks)
            pInterface->UnlockRedraw();
        ShowOverlaid(true);
        // Set before the link is probed. The other way round it would overwrite the false that End
        // stores when the probe fails, and the loop would start without a link.
        m_bRun = true;
        if (WatchesButtons() &&
            !g_ProjectDeviceGlobals.m_CU_Link.GetHF_ButtonsState(nullptr, nullptr))
            End(RESULT_NO_CU);
        RunSDL_MessageLoop(*this, &TMessageSDL_Control::HandleEvent, pInterface->m_Timers,
                           static_cast<T_SDL_InterfaceEventSink&>(*this), m_bRun);
    }
    catch (...)
    {
        // The same clean-up as on the normal path, so an exception from the loop does not leave
        // the notice on the screen or the redraw locks missing.
        FinishRun(Focused, bRestoreFocus, szRedrawLocks);
        throw;
    }
    FinishRun(Focused, bRestoreFocus, szRedrawLocks);
    pInterface->m_pEventSink->OnIdle();
    return m_iResult;
}

// Undoes what ShowMessage set up. Hiding and refocusing come before the redraw locks are taken
// back, so that both can still draw. The timer is removed in any case, also when no time-out was
// asked for and none was added.
void TMessageSDL_Control::FinishRun(T_SDL_ControlIterator Focused, bool bRestoreFocus,
                                    size_t szRedrawLocks)
{
    T_SDL_Interface& Interface = *GetInterface();
    HideOverlaid();
    if (bRestoreFocus)
    {
        // The screen may have removed the control meanwhile.
        T_SDL_ControlIterator Iter = Interface.m_Controls.GetFirst();
        // The remembered iterator is not used directly; its item is looked up among the present
        // controls by address. When the control is gone the loop ends on an invalid iterator, and
        // SetFocus receives that one.
        while (Iter.IsValid() && Iter.m_pItem != Focused.m_pItem)
            Iter = Iter.GetNext();
        Interface.SetFocus(Iter, false);
    }
    for (; szRedrawLocks; --szRedrawLocks)
        Interface.LockRedraw();
    RemoveTimer(TIME_OUT_TIMER);
}

// The press closes the notice, not the release, and only when the caller asked for it. Other
// events have no effect here.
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

// The nested loop takes the place of the screen's own, so timers that are not the notice's are
// handed to the screen's sink. Without this they would stand still while a notice shows.
void TMessageSDL_Control::OnTimer(unsigned uID)
{
    GetInterface()->m_pEventSink->OnTimer(uID);
}

// The screen's idle work runs on each call, while the buttons are asked at most once per
// BUTTON_POLL_PERIOD milliseconds.
void TMessageSDL_Control::OnIdle()
{
    GetInterface()->m_pEventSink->OnIdle();
    if (!WatchesButtons())
        return;
    const uint64_t qwNow = g_TimeGlobals.GetMSEC();
    if (m_qwLastPoll != UINT64_MAX && qwNow - m_qwLastPoll < BUTTON_POLL_PERIOD)
        return;
    // Stored before the poll, so the period is counted from the start of one poll to the start of
    // the next, however long the link takes to answer.
    m_qwLastPoll = qwNow;
    PollButtons();
}

// Button 1 wins when both were pressed since the last poll.
void TMessageSDL_Control::PollButtons()
{
    bool Latched[2] = {false, false};
    // A failed query counts as a lost link and ends the notice with its own result. A latched
    // press of a button that is not watched is dropped without ending anything.
    if (!g_ProjectDeviceGlobals.m_CU_Link.GetHF_ButtonsState(nullptr, Latched))
        End(RESULT_NO_CU);
    else if (m_bWatchButton1 && Latched[0])
        End(RESULT_BUTTON_1);
    else if (m_bWatchButton2 && Latched[1])
        End(RESULT_BUTTON_2);
}

// Only records the reason and lowers the flag; the loop stops when it next looks at m_bRun. Code
// after a call of End still runs, and a second call before the loop stops would replace the first
// result.
void TMessageSDL_Control::End(int iResult)
{
    m_iResult = iResult;
    m_bRun = false;
}

// Does not use ReadCommon and reads no Rect: a notice starts hidden and enabled, and its rectangle
// is worked out from the text by SetText. Colours, border and margin keep the definition's own
// defaults where the node has no key.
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

// Takes the place of a modulo, which holds only while SB_WIDTH is a power of two. Trace SB_WIDTH +
// 5 then lands on column 5, the same as trace 5.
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
    // Both comparisons are false for NaN, which leads to the last branch and -1. With std::clamp a
    // NaN would pass through and the conversion to an index would be undefined.
    return fValue > 1.0f ? 1.0f : (fValue >= -1.0f ? fValue : -1.0f);
}

// Maps -1 to 0, 0 to 127 (127.5 cut off) and 1 to 255, so the result stays within the 256 entries
// of TIndexColors.
unsigned ColorIndex(float fValue)
{
    return static_cast<unsigned>((ClampUnit(fValue) + 1.0f) * 127.5f);
}

// The 256 pixel values of the colour indices: the palette's, or the greys
// mapped to the display.
template <class T> struct TIndexColors
{
    // Multiplying by 0x010101 copies the grey level into all three colour bytes: 0x80 becomes
    // 0x808080. A palette's entries are stored as they are, so they must already be display
    // values. Filling the table once per rendering leaves the pixel loop with a plain lookup.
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
    // Needs at least 30 rows, or the unsigned subtraction wraps. With 430 rows the quarter is 100
    // and the probes are rows 0, 20, 100, 200 and 300; with exactly 30 it is 0 and only rows 0 and
    // 20 are looked at.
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
    // Shifted to the current block's first row, so the loops below can count from 0.
    const float* Samples(unsigned uTrace) const { return m_Ring.GetSlot(uTrace) + m_uRow; }
    // The flags are kept per ring slot, not per trace. That is unambiguous as long as the traces
    // in use span no more than the ring's slots.
    bool IsEmpty(unsigned uTrace) const { return m_pEmpty[uTrace & TDataBuffer::SLOT_MASK]; }

    // The samples of an empty trace go into the sums like the others; what leaves it out of the
    // mean is the count m_uEmpty, by which MeanFactor lowers the divisor.
    void Add(unsigned uTrace)
    {
        const float* pSamples = Samples(uTrace);
        for (unsigned u = 0; u < m_uRows; ++u)
            m_Sums[u] += pSamples[u];
        m_uEmpty += IsEmpty(uTrace);
    }

    // Must take off exactly what Add put on, so the ring's contents may not change while a
    // rendering runs.
    void Remove(unsigned uTrace)
    {
        const float* pSamples = Samples(uTrace);
        for (unsigned u = 0; u < m_uRows; ++u)
            m_Sums[u] -= pSamples[u];
        m_uEmpty -= IsEmpty(uTrace);
    }

    // Starts a block with fresh sums. The rounding that Add and Remove gather along the traces
    // therefore ends with the block and is not carried into the next 16 rows.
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
        // With b = 2 and 100 traces the window of trace 5 is [3, 8). Moving to 6 gives 6 - 3 = 3 >
        // 2, so trace 3 leaves; 8 - 6 = 2 < 3, so trace 8 enters, and the window is [4, 9). For
        // the trace the window was opened at neither test holds. The calls must go up one trace at
        // a time.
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
        // The count includes the trace itself, so a value of 1 means it is alone. Its mean would
        // then be the trace, and subtracting that would blank it; the 0 returned below leaves it
        // unchanged.
        const unsigned uFull = m_uHead - m_uTail - m_uEmpty;
        return IsEmpty(uTrace) || uFull <= 1 ? 0.0f : g_FloatDivisors[uFull];
    }

    // The first four members are given in this order by the braces in UpdateSB_TraceBPP, so a
    // member added among them changes what those values mean. The others start from their defaults
    // and are set by Open.
    const TDataBuffer& m_Ring;
    const bool* m_pEmpty;
    // The b of the bounds in MoveTo: a window that touches neither end of the data holds 2b + 1
    // traces.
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

// Each sample less its row's background mean, times gain and time gain, is clamped to -1..1 and
// looked up as a colour. Trace n goes to column n modulo SB_WIDTH, so no more than SB_WIDTH traces
// may be given, or two would share a column. The ring must also hold the traces within uHalfWindow
// on either side, because the means read them.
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
    // The window of the first trace, cut to the data there is. For trace 20 and a half window of 5
    // it is [15, 26); for trace 2 it is [0, 8).
    const unsigned uWindowFirst = uFirst > uHalfWindow ? uFirst - uHalfWindow : 0;
    const unsigned uWindowEnd = std::min(uTotal, uFirst + uHalfWindow + 1);

    bool Empty[TDataBuffer::SLOTS] = {};
    // Covers each trace some window can reach: the last one drawn is uLast - 1, whose window ends
    // at uLast + uHalfWindow. With too few rows for the probes the flags stay false, and the
    // traces count as full ones.
    if (uHalfWindow != 0 && uRows >= MIN_ROWS_FOR_EMPTY_TEST)
        for (unsigned uTrace = uWindowFirst; uTrace < std::min(uTotal, uLast + uHalfWindow);
             ++uTrace)
            Empty[uTrace & TDataBuffer::SLOT_MASK] = IsEmptyTrace(Ring.GetSlot(uTrace), uRows);

    TBackgroundWindow Window{Ring, Empty, uHalfWindow, uTotal};
    for (unsigned uRow = 0; uRow < uRows; uRow += ROW_BLOCK)
    {
        // The last block may be shorter: 40 rows are handled as 16, 16 and 8.
        const unsigned uBlock = std::min(ROW_BLOCK, uRows - uRow);
        T* pBlock = pScreenBuffer + static_cast<size_t>(uRow) * SB_WIDTH;
        float Factors[ROW_BLOCK];
        // Gain and time gain depend on the row alone, so they are multiplied once per block and
        // not once per pixel.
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
                // Called for empty traces as well. The window moves by one trace per call, and a
                // skipped call would leave it lagging behind for the rest of the block.
                Window.MoveTo(uTrace);
                fMean = Window.MeanFactor(uTrace);
            }
            // A trace is a column of the buffer, so the next row's pixel lies SB_WIDTH further on.
            T* pPixel = pBlock + (uTrace & SB_COLUMN_MASK);
            for (unsigned u = 0; u < uBlock; ++u, pPixel += SB_WIDTH)
            {
                float fValue = pSamples[u];
                // The factor is 0 without a background window, for an empty trace and for one
                // without full neighbours; the sample is then plotted as it is. Otherwise the sum
                // times the reciprocal is the mean of that row.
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
    // The first traces have fewer predecessors: trace 0 averages 1 value, trace 1 averages 2, and
    // from trace 2 on it is 3. The loop below then starts at uTrace + 1 - uCount, which is 8 for
    // trace 10, and cannot go below 0.
    const unsigned uCount = std::min(uTrace, EM_MEAN_TRACES - 1) + 1;
    float fSum = 0.0f;
    for (unsigned uT = uTrace + 1 - uCount; uT <= uTrace; ++uT)
    {
        const float* pEM = Ring.GetSlot(uT) + TDataBuffer::EM_OFFSET;
        // The plotted quantity is a difference: channel 0 uses values 0 and 2 of the slot, channel
        // 1 uses 1 and 3.
        fSum += pEM[uChannel] - pEM[uChannel + 2];
    }
    const float fMean = fSum * (EM_SCALE * g_FloatDivisors[uCount]);
    float fDeflection = 0.0f;
    // The test also keeps a mean of 0 away from the logarithm, which would give minus infinity.
    if (std::fabs(fMean) >= EM_MIN_MAGNITUDE)
        fDeflection = (fMean > 0 ? 1.0f : -1.0f) * std::log10(std::fabs(fMean)) * EM_LOG_SCALE;
    // With a strip of 40 rows a mean of 100 gives 2 x 0.2551 = 0.51 and so row 20 + 10.2, cut to
    // 30; a mean of -100 gives row 9. Full deflection comes out as 40, one past the strip, and is
    // brought back to 39 below.
    const unsigned uRow = static_cast<unsigned>(fHalf + ClampUnit(fDeflection) * fHalf);
    return std::min(uRow, uHeight - 1);
}

} // namespace

// Handles traces whose columns lie side by side in the buffer, which the assert states as one
// quotient by SB_WIDTH. The strip is cleared to 0, the two lines are drawn, and the pixels that
// are still 0 get the background at the end. The caller splits runs that wrap.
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
        // The line comes in from the trace before the run, so a strip drawn piece by piece has no
        // gaps at the seams. The ring must therefore hold that trace and the ones its mean reads.
        // Trace 0 has no predecessor; the 0 stored for it is not used, as the tests below leave it
        // out.
        unsigned uPrevious = uFirst > 0 ? EM_Row(Ring, uFirst - 1, uChannel, fHalf, uHeight) : 0;
        for (unsigned uTrace = uFirst; uTrace < uLast; ++uTrace)
        {
            const unsigned uRow = EM_Row(Ring, uTrace, uChannel, fHalf, uHeight);
            // Joined to the previous point, which it does not draw again.
            unsigned uTop = uRow;
            unsigned uBottom = uRow;
            // Coming from row 10 to row 14 the column covers 11 to 14, from 14 to 10 it covers 10
            // to 13, and with equal rows it is the single row. Steep steps thus stay connected
            // without filling the previous point's row a second time.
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

// Splits a run at the place where the buffer's columns start again at 0. At most SB_WIDTH traces
// are allowed, so there can be one such place and two parts suffice.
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
    // The first trace number that maps to column 0 again. For traces SB_WIDTH - 3 to SB_WIDTH + 5
    // it is SB_WIDTH: three traces go to the last columns and five to the first ones.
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

// Only the start column is wrapped. A copy that begins here must end within the row, or it would
// run on into the next one; the callers assert this or split their runs.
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

// iTop is the display row that shows buffer row 0, while Destination.y is where the copy starts.
// With iTop at 40 and a destination at 50 the first row copied is buffer row 10, so a clipped part
// shows the same picture as a full one.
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

// Copies that part of a run of traces which falls into the clip. It reads the buffer as it stands,
// so the run has to be rendered before.
template <class T>
void DrawDataBPP(const T* pScreenBuffer, TSegment<unsigned> Run, const TRect<int>& DataArea,
                 const TRect<int>& Clip, unsigned uOffset, unsigned uTotal)
{
    if (Run.m_Last <= Run.m_First)
        return;
    assert(Run.m_Last - Run.m_First <= SB_WIDTH && DataArea.left <= Clip.left &&
           Clip.right <= DataArea.right && DataArea.top <= Clip.top);
    // With uOffset 100, the area starting at 20 and a clip from 50 to 80, the clip shows traces
    // 130 to 160. A run of 140 to 200 is cut to 140 to 160 and starts at display column 50 + 10 =
    // 60.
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
    // The second part starts at column 0 of the buffer and goes directly beside the first: if
    // three traces came before the wrap, it is placed three columns further right.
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

// The templates are defined in this source, so other sources can link only the pixel types listed
// here: one, two and four bytes. SwitchOnPixelType picks among them at run time.
YRB_SCREEN_BUFFER_FUNCTIONS(uint8_t)
YRB_SCREEN_BUFFER_FUNCTIONS(uint16_t)
YRB_SCREEN_BUFFER_FUNCTIONS(uint32_t)

// ---------------------------------------------------------------------------
// The measurement view

namespace
{

const char* const UNSUPPORTED_MEAS_VIEW_DEPTH =
    "Unsupported color depth for measurement view SDL control rendering.";

// Lets the layout functions do their sums without asking for a missing image each time.
TSize<int> ImageSize(const T_SDL_Image* pImage)
{
    return pImage ? TSize<int>(pImage->m_pSurface->w, pImage->m_pSurface->h) : TSize<int>();
}

// The image's top-left corner at Corner, updated on the display.
void BlitImage(const T_SDL_Image& Image, const TPoint<int>& Corner)
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    // The rectangle is empty on purpose: SDL takes only the position from the target of a blit and
    // the size from the source.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(Corner.x, Corner.y, Corner.x, Corner.y));
    SDL_BlitSurface(Image.m_pSurface, nullptr, pDisplay, &Target);
    UpdateSDL_Rect(pDisplay,
                   TRect<int>(Corner.x, Corner.y, Corner.x + Image.m_pSurface->w,
                              Corner.y + Image.m_pSurface->h),
                   true);
}

// Rect less the cursor's columns and less the zero band; either may be
// invalid for none. At most four pieces, since both span Rect's other way.
size_t CutOutCursorAndBand(const TRect<int>& Rect, const TRect<int>& Cursor, const TRect<int>& Band,
                           TRect<int> (&Pieces)[4])
{
    // The cursor spans the height, so taking it out leaves at most a left and a right piece; the
    // band spans the width and splits each into an upper and a lower one. For (0, 0, 100, 50), a
    // cursor at 40 to 42 and a band at 20 to 22 that makes four pieces, of 40 and 58 columns,
    // above and below the band.
    TRect<int> Columns[4];
    const size_t szColumns = SubtractRect(Rect, Cursor, Columns);
    size_t szN = 0;
    for (size_t szC = 0; szC < szColumns; ++szC)
    {
        TRect<int> Rows[4];
        const size_t szRows = SubtractRect(Columns[szC], Band, Rows);
        for (size_t szR = 0; szR < szRows && szN < 4; ++szR)
            Pieces[szN++] = Rows[szR];
    }
    return szN;
}

} // namespace

// Copied from the toolkit's constants when a definition is made, so those must have their values
// by then. The loader reads no colours, and a view made through it keeps these.
TMeasViewSDL_ControlOwnDefinition::TMeasViewSDL_ControlOwnDefinition()
    : m_ScrollColor(g_SDL_Consts.m_uHeaderBG_ScrollColor),
      m_ScrollFocusColor(g_SDL_Consts.m_uHeaderBG_ScrollColor),
      m_ThumbColor(g_SDL_Consts.m_uHeaderBG_ScrollColor)
{
}

TMeasViewSDL_Control::TMeasViewSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TMeasViewSDL_ControlOwnDefinition(Definition)
{
    // Strictly less, so that at least one row is left for the traces when the strip is shown.
    // GetTraceRows subtracts the two as unsigned numbers and relies on this.
    YRB_CHECK(m_szEM_Height < GetDataHeight());
    // The visible area is rendered into one screen buffer. A wider one would have two visible
    // traces on the same column, a higher one would need rows the buffer does not have.
    YRB_CHECK((ISIZE)GetDataRect() <= ISIZE(SB_WIDTH, SB_HEIGHT));
    // One factor for each row of the data area, the strip's rows included, so the array stays long
    // enough when the strip is switched off. With 1 in each row only the common gain acts until
    // other values are stored.
    std::fill_n(m_TimeGain.SetN(GetDataHeight(), true), GetDataHeight(), 1.0f);
}

// The scroll strip is as high as the left image plus a frame pixel above and below: with the
// bottom at 400 and an image of 18 rows it starts at 380.
int TMeasViewSDL_Control::GetScrollStripTop() const
{
    return m_Rect.bottom - ImageSize(m_pLeftScrollImage).height - 2;
}

// What the rulers at the left, top and right and the scroll strip at the bottom leave free. A view
// of (0, 0, 640, 400) with rulers of 20 and a strip from 380 has its data at (20, 20, 620, 380).
TRect<int> TMeasViewSDL_Control::GetDataRect() const
{
    const int iRuler = static_cast<int>(m_szRulerSize);
    return TRect<int>(m_Rect.left + iRuler, m_Rect.top + iRuler, m_Rect.right - iRuler,
                      GetScrollStripTop());
}

unsigned TMeasViewSDL_Control::GetDataHeight() const
{
    return static_cast<unsigned>(std::max(0, GetDataRect().GetHeight()));
}

// The strip lies at the bottom of the data area and takes its rows from the traces, so switching
// it changes how many rows are rendered and loaded.
unsigned TMeasViewSDL_Control::GetTraceRows() const
{
    return GetDataHeight() - (m_bShowEM ? m_szEM_Height : 0);
}

// The room between the two image cells, each being its image's width plus 2.
TRect<int> TMeasViewSDL_Control::GetScrollTrack() const
{
    return TRect<int>(m_Rect.left + ImageSize(m_pLeftScrollImage).width + 2, GetScrollStripTop(),
                      m_Rect.right - ImageSize(m_pRightScrollImage).width - 2, m_Rect.bottom);
}

unsigned TMeasViewSDL_Control::GetVisibleEnd() const
{
    if (!HasData())
        return m_szDataOffset;
    // Added in 64 bits, so a large offset does not wrap to a small end. Offset 500 and 600 columns
    // with 800 traces give 800. Without data the offset itself is returned, which makes the
    // visible run empty.
    const uint64_t qwEnd = static_cast<uint64_t>(m_szDataOffset) +
                           static_cast<unsigned>(std::max(0, GetDataRect().GetWidth()));
    return static_cast<unsigned>(std::min<uint64_t>(m_szTotalData, qwEnd));
}

// The cursor may stand beyond the last trace. The scroll range then reaches as far as the cursor,
// so that it can be brought into view.
unsigned TMeasViewSDL_Control::GetExtent() const
{
    if (m_szCurPos != NONE && m_szCurPos > m_szTotalData)
        return m_szCurPos;
    return m_szTotalData;
}

// Asks the owner to provide the visible traces and up to LOAD_MARGIN more on either side, cut to
// the data there is. The neighbours matter because the background means and the strip's values
// read traces beside the ones drawn. Without a callback or with nothing visible there is nothing
// to do, which counts as success.
bool TMeasViewSDL_Control::Load(int iDirection) const
{
    const unsigned uEnd = GetVisibleEnd();
    if (!m_pLoaderCallback || m_szDataOffset >= uEnd)
        return true;
    const unsigned uFirst = m_szDataOffset > LOAD_MARGIN ? m_szDataOffset - LOAD_MARGIN : 0;
    const unsigned uLast =
        static_cast<unsigned>(std::min<uint64_t>(m_szTotalData, uint64_t(uEnd) + LOAD_MARGIN));
    return m_pLoaderCallback(TSegment<unsigned>(uFirst, uLast), GetTraceRows(), m_bShowEM,
                             iDirection, m_pLoaderParam);
}

void TMeasViewSDL_Control::CallRedrawCallback() const
{
    if (m_pRedrawCallback)
        m_pRedrawCallback(m_pRedrawParam);
}

// Changes the number of traces and renders and draws only the columns that this affects. False
// means that loading failed: nothing has been rendered or drawn then, but the new count is already
// stored, as Load needs it to work out its segment.
bool TMeasViewSDL_Control::SetTotalData(unsigned uTotal, bool bNewTraces)
{
    const unsigned uWidth = static_cast<unsigned>(GetDataRect().GetWidth());
    const unsigned uCount = m_szTotalData;
    const unsigned uHalf = m_szBG_HalfWindow;
    TSegment<unsigned> Redraw;
    bool bLoad = true;
    if (!HasData())
        Redraw = TSegment<unsigned>(0, uWidth);
    else if (uTotal > uCount)
    {
        // The background windows of the last traces now reach the new ones.
        const unsigned uFirst =
            bNewTraces && uHalf != 0 ? (uCount > uHalf ? uCount - uHalf : 0) : uCount;
        // Growing from 100 to 120 traces with a half window of 10 redraws from 90 on: the window
        // of trace 90 is the first that includes trace 100. When the caller says the traces are
        // not new ones, or without a background window, it starts at 100.
        Redraw = TSegment<unsigned>(uFirst, uTotal);
    }
    else if (uTotal < uCount)
    {
        // The segment goes up to the old count, so that the columns of the dropped traces are
        // painted as empty. It starts half a window early, because the means of the last remaining
        // traces lose some neighbours. Nothing has to be loaded, as the remaining traces were
        // there before.
        Redraw = TSegment<unsigned>(uTotal > uHalf ? uTotal - uHalf : 0, uCount);
        bLoad = false;
    }
    else
        return true;
    m_szTotalData = uTotal;
    if (bLoad && !Load(0))
        return false;
    UpdateSB(Redraw);
    if (CanDraw())
    {
        DrawData(Redraw);
        DrawMiddleScroll();
    }
    return true;
}

// Scrolls to a new first trace. It loads, renders what has come into view and then copies the
// whole area, since the traces that were visible before now stand on other display columns.
bool TMeasViewSDL_Control::SetDataOffset(unsigned uOffset)
{
    const unsigned uOld = m_szDataOffset;
    if (uOffset == uOld)
        return true;
    // Stored before Load, which derives the segment to fetch from it; on failure it is put back.
    m_szDataOffset = uOffset;
    if (!Load(uOffset > uOld ? 1 : -1))
    {
        // The columns and the ruler still show the old offset's traces.
        m_szDataOffset = uOld;
        return false;
    }
    if (uOffset < GetVisibleEnd())
    {
        const unsigned uWidth = static_cast<unsigned>(GetDataRect().GetWidth());
        const TSegment<unsigned> Visible(uOffset, uOffset + uWidth);
        // The columns of traces that stay visible are still valid.
        TSegment<unsigned> Newly[2];
        // Going from 100 to 150 with 600 columns, only traces 700 to 750 are rendered; going back,
        // only 100 to 150. A jump of more than a width renders all 600. With m_bWholeRedraw the
        // comma expression stores the full segment and yields a count of 1.
        const size_t szN =
            m_bWholeRedraw
                ? (Newly[0] = Visible, 1)
                : SubtractSegment(Visible, TSegment<unsigned>(uOld, uOld + uWidth), Newly);
        for (size_t szI = 0; szI < szN; ++szI)
            UpdateSB(Newly[szI]);
    }
    if (CanDraw())
    {
        DrawXRuler();
        DrawData();
        DrawMiddleScroll();
    }
    return true;
}

void TMeasViewSDL_Control::SetCurPos(unsigned uPos)
{
    const unsigned uOld = m_szCurPos;
    if (uPos == uOld)
        return;
    // Stored before anything is drawn. DrawTarget takes the cursor from this member, so drawing
    // the old columns now restores the traces under it. The cursor is two columns wide, hence the
    // segments of two.
    m_szCurPos = uPos;
    if (!CanDraw())
        return;
    if (uOld != NONE)
        DrawData(TSegment<unsigned>(uOld, uOld + 2));
    if (uPos != NONE)
        DrawData(TSegment<unsigned>(uPos, uPos + 2));
}

// Resets the numbers only; the buffer keeps its pixels, which HasData then hides. DrawData shows
// the no-data picture, and the horizontal ruler is drawn again because the offset went back to 0.
void TMeasViewSDL_Control::Clear()
{
    if (!HasData())
        return;
    m_szDataOffset = 0;
    m_szCurPos = NONE;
    m_szTotalData = NONE;
    if (CanDraw())
    {
        DrawXRuler();
        DrawData();
        DrawMiddleScroll();
    }
}

// For when the buffer's contents have been lost or overwritten: loads and renders the visible part
// anew. Giving the full range is no waste, as UpdateSB and DrawData cut it to what is visible.
bool TMeasViewSDL_Control::RestoreBuffers()
{
    if (!HasData())
        return true;
    if (!Load(0))
        return false;
    UpdateSB(TSegment<unsigned>(0, m_szTotalData));
    if (CanDraw())
        DrawData(TSegment<unsigned>(0, m_szTotalData));
    return true;
}

void TMeasViewSDL_Control::UpdateSB(TSegment<unsigned> Traces)
{
    // Only visible traces are rendered. This also protects the renderer's limit of SB_WIDTH
    // traces, since the data area is no wider than the buffer. The segment is changed in place by
    // the intersection.
    if (!IntersectSegment(Traces, TSegment<unsigned>(m_szDataOffset, GetVisibleEnd())))
        return;
    // A wider window than the renderer's divisors reach would read past them.
    YRB_CHECK(m_szBG_HalfWindow <= MAX_BG_HALF_WINDOW);
    const unsigned uRows = GetTraceRows();
    // The lambda is called with a value of the display's pixel type; the value itself is unused,
    // and only its type selects the instance.
    sdl_draw_detail::SwitchOnPixelType(
        GetSDL_Screen(), UNSUPPORTED_MEAS_VIEW_DEPTH,
        [&](auto Pixel)
        {
            using T = decltype(Pixel);
            UpdateSB_TraceBPP<T>(Traces, m_szTotalData, uRows, m_szBG_HalfWindow,
                                 static_cast<float>(m_dGain), &m_TimeGain[0], m_pPalette);
            // The strip shares the buffer with the traces and starts at the row just below them,
            // uRows.
            if (m_bShowEM)
                UpdateSB_EM_BPP<T>(Traces, uRows, m_szEM_Height, m_EM_BG_Color, m_EM_LineColors);
        });
}

void TMeasViewSDL_Control::DrawData() const
{
    if (HasData())
    {
        const unsigned uWidth = static_cast<unsigned>(GetDataRect().GetWidth());
        DrawData(TSegment<unsigned>(m_szDataOffset, m_szDataOffset + uWidth));
        return;
    }
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Data = GetDataRect();
    TRect<int> Picture;
    if (m_pNoDataImage)
    {
        const TSize<int> Size = ImageSize(m_pNoDataImage);
        // The picture stands at the top left of the area. A larger one is cut to the area, and the
        // clipper is needed because BlitImage copies the image in full. Without a picture the
        // rectangle stays as made, and the whole area is filled.
        Picture = TRect<int>(Data.left, Data.top, Data.left + Size.width, Data.top + Size.height);
        Picture &= Data;
        if (Picture.IsValid())
        {
            T_SDL_Clipper Clipper(pDisplay, Picture);
            BlitImage(*m_pNoDataImage, Picture.GetTopLeft());
        }
    }
    TRect<int> Uncovered[4];
    const size_t szN = SubtractRect(Data, Picture, Uncovered);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(pDisplay, Uncovered[szI], m_NoDataBG_Color, true);
    CallRedrawCallback();
}

void TMeasViewSDL_Control::DrawData(const TSegment<unsigned>& Traces) const
{
    // Without data the area shows the no-data picture.
    if (!HasData() || !Traces.IsValid())
        return;
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Data = GetDataRect();
    // Traces far off the area must not wrap into it.
    const auto Column = [&](unsigned uTrace)
    {
        // Worked out in 64 bits and capped at the right edge. With the area at 20 and the offset
        // at 100, trace 110 stands at column 30. Traces before the offset are raised to it by the
        // callers below, so they come out at the left edge.
        const int64_t qwX = static_cast<int64_t>(Data.left) + uTrace - m_szDataOffset;
        return static_cast<int>(std::min<int64_t>(qwX, Data.right));
    };
    TRect<int> Target(Column(std::max(Traces.m_First, m_szDataOffset)), Data.top,
                      Column(std::max(Traces.m_Last, m_szDataOffset)), Data.bottom);
    Target &= Data;
    // The rows are copied to the display with memcpy, which does not heed SDL's clip rectangle, so
    // it has to be applied here by hand.
    Target &= GetSDL_ClipRect(pDisplay);
    if (!Target.IsValid())
        return;
    DrawTarget(Target);
    UpdateSDL_Rect(pDisplay, Target, true);
    CallRedrawCallback();
}

// Paints a part of the data area in pieces that do not overlap: the traces from the buffer without
// the cursor and the zero line, then the zero line without the cursor, then the cursor, and last
// the columns beyond the data. The caller has cut Target to the area and to the clip, and does the
// display update.
void TMeasViewSDL_Control::DrawTarget(const TRect<int>& Target) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Data = GetDataRect();
    const int iTraceBottom = Data.top + static_cast<int>(GetTraceRows());
    TRect<int> Cursor;
    if (m_szCurPos != NONE)
    {
        const int64_t qwX = static_cast<int64_t>(Data.left) + m_szCurPos - m_szDataOffset;
        // A cursor half outside still counts: on the trace just before the offset its second
        // column is the first of the area. The rectangle may thus begin one column left of the
        // area, which is why the columns are tested one by one when drawn.
        if (qwX + 2 > Data.left && qwX < Data.right)
            Cursor =
                TRect<int>(static_cast<int>(qwX), Data.top, static_cast<int>(qwX) + 2, Data.bottom);
    }
    TRect<int> ZeroBand;
    if (m_ZeroRow != -1)
    {
        // The line covers row m_ZeroRow and the one above. With m_ZeroRow at 0 the upper row falls
        // outside and is cut off below, and a negative row leaves no band. The cut at iTraceBottom
        // keeps the line out of the strip.
        ZeroBand =
            TRect<int>(Data.left, Data.top + m_ZeroRow - 1, Data.right, Data.top + m_ZeroRow + 1);
        ZeroBand &= TRect<int>(Data.left, Data.top, Data.right, iTraceBottom);
    }
    sdl_draw_detail::SwitchOnPixelType(
        pDisplay, UNSUPPORTED_MEAS_VIEW_DEPTH,
        [&](auto Pixel)
        {
            using T = decltype(Pixel);
            T_SDL_SurfaceLocker Locker(pDisplay);
            TRect<int> Pieces[4];
            const size_t szN = CutOutCursorAndBand(Target, Cursor, ZeroBand, Pieces);
            for (size_t szI = 0; szI < szN; ++szI)
            {
                const TRect<int>& Piece = Pieces[szI];
                // Turns a display column back into a trace number: the inverse of the column
                // computed in DrawData.
                const unsigned uFirst =
                    m_szDataOffset + static_cast<unsigned>(Piece.left - Data.left);
                DrawDataBPP<T>(
                    TSegment<unsigned>(uFirst, uFirst + static_cast<unsigned>(Piece.GetWidth())),
                    Data, Piece, m_szDataOffset, m_szTotalData);
            }
            TRect<int> BandPieces[4];
            TRect<int> Band = ZeroBand;
            Band &= Target;
            const size_t szBand = SubtractRect(Band, Cursor, BandPieces);
            for (size_t szI = 0; szI < szBand; ++szI)
                for (int y = BandPieces[szI].top; y < BandPieces[szI].bottom; ++y)
                    DrawSDL_HLineNoLock(pDisplay, IPOINT(BandPieces[szI].left, y),
                                        static_cast<unsigned>(BandPieces[szI].GetWidth()),
                                        m_ZeroLineColor);
            for (int i = 0; i < 2 && Cursor.IsValid(); ++i)
            {
                const int x = Cursor.left + i;
                if (x >= Target.left && x < Target.right)
                    DrawSDL_VLineNoLock(pDisplay, IPOINT(x, Target.top),
                                        static_cast<unsigned>(Target.GetHeight()),
                                        m_CursorColors[i]);
            }
        });
    // Runs after the lambda has given up its surface lock, since it paints through FillSDL_Image,
    // while the pieces above write into the pixels directly.
    DrawEmptyEnd(Target, Cursor, ZeroBand);
}

void TMeasViewSDL_Control::DrawEmptyEnd(const TRect<int>& Target, const TRect<int>& Cursor,
                                        const TRect<int>& ZeroBand) const
{
    const TRect<int> Data = GetDataRect();
    // The display column after the last trace: with the area at 20, 130 traces and offset 100 it
    // is 50. An offset beyond the data gives a column left of the area, which is raised to its
    // edge below, so the whole area counts as empty.
    const int64_t qwEnd = static_cast<int64_t>(Data.left) + m_szTotalData - m_szDataOffset;
    if (qwEnd >= Data.right)
        return;
    const int iEnd = static_cast<int>(std::max<int64_t>(qwEnd, Data.left));
    const int iTraceBottom = Data.top + static_cast<int>(GetTraceRows());
    const struct
    {
        TRect<int> m_Rect;
        TRect<int> m_Band;
        unsigned m_uColor;
    } Parts[] = {
        {TRect<int>(iEnd, Data.top, Data.right, iTraceBottom), ZeroBand, m_EmptyBG_Color},
        {TRect<int>(iEnd, iTraceBottom, Data.right, Data.bottom), TRect<int>(), m_EM_BG_Color},
    };
    for (const auto& Part : Parts)
    {
        TRect<int> Rect = Part.m_Rect;
        Rect &= Target;
        TRect<int> Pieces[4];
        // Cursor and zero line were drawn over the empty columns too, so they are left out of the
        // fill here or it would wipe them. The strip part has no zero line and passes an invalid
        // rectangle.
        const size_t szN = CutOutCursorAndBand(Rect, Cursor, Part.m_Band, Pieces);
        for (size_t szI = 0; szI < szN; ++szI)
            FillSDL_Image(GetSDL_Screen(), Pieces[szI], Part.m_uColor, false);
    }
}

void TMeasViewSDL_Control::DrawXRuler() const
{
    const TRect<int> Data = GetDataRect();
    const unsigned uWidth = static_cast<unsigned>(Data.GetWidth());
    // From the position of the first column to one past the last. Origin 0, step 0.05, offset 100
    // and 600 columns give 5 to 35. The conversion to double keeps offset plus width from wrapping
    // as an unsigned sum.
    const TSegment<double> Range(m_dXOrigin + m_dXStep * m_szDataOffset,
                                 m_dXOrigin + m_dXStep * (double(m_szDataOffset) + uWidth));
    DrawRuler(GetSDL_Screen(), TPoint<int>(Data.left, m_Rect.top),
              TSize<unsigned>(uWidth, m_szRulerSize), TSize<int>(1, 0), Range, m_XUnits,
              m_RulerBG_Color, m_RulerTickColor, m_RulerTextColor, true, 0.0, 0.0);
}

void TMeasViewSDL_Control::DrawYRulers() const
{
    const int iRows = static_cast<int>(GetTraceRows());
    const int iRuler = static_cast<int>(m_szRulerSize);
    int iZero = m_ZeroRow;
    TSegment<double> Range = m_YRange;
    // The ruler starts at the first row, at the depth that row stands for.
    if (iZero < 0)
    {
        // For a zero level above the area. With iZero -20, 180 rows and a range of 0 to 10, the
        // 200 rows from the zero level on share the range, so the first visible row stands for 20
        // x 10 / 200 = 1. The ruler then runs from 1 to 10 over the visible rows.
        Range.m_First = -iZero * (Range.m_Last - Range.m_First) / (iRows - iZero);
        iZero = 0;
    }
    else
        iZero = std::min(iZero, iRows);
    const struct
    {
        int m_x;
        int m_iDirection;
    } Columns[] = {{m_Rect.left, 1}, {m_Rect.right - iRuler, -1}};
    for (const auto& Column : Columns)
    {
        // Fills the corner above the ruler together with the rows before the zero level, so the
        // column is bare down to where the ruler starts.
        FillSDL_Image(
            GetSDL_Screen(),
            TRect<int>(Column.m_x, m_Rect.top, Column.m_x + iRuler, m_Rect.top + iRuler + iZero),
            m_RulerBG_Color, true);
        if (iZero < iRows)
            DrawRuler(GetSDL_Screen(), TPoint<int>(Column.m_x, m_Rect.top + iRuler + iZero),
                      TSize<unsigned>(m_szRulerSize, static_cast<unsigned>(iRows - iZero)),
                      TSize<int>(0, Column.m_iDirection), Range, m_YUnits, m_RulerBG_Color,
                      m_RulerTickColor, m_RulerTextColor, m_bLinearDepth, m_dSeparation,
                      m_dDepthSpan);
        if (m_bShowEM)
            DrawEM_Caption(Column.m_x);
    }
}

// Written lying down into the scratch image, then turned up beside the strip.
void TMeasViewSDL_Control::DrawEM_Caption(int x) const
{
    const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
    const YString& Caption = Resources.GetString(STRING_EM_CAPTION);
    const T_SGE_Font* pFont = Resources.GetFont(FONT_LABEL_SMALL);
    const TRect<int> Strip(0, 0, static_cast<int>(m_szEM_Height), static_cast<int>(m_szRulerSize));
    // Width and height are exchanged against the place on the display, because the caption is
    // turned after it has been written.
    SDL_Surface* pImage =
        g_ProjectDeviceGlobals.GetTempRulerImage(TSize<unsigned>(m_szEM_Height, m_szRulerSize));
    T_SDL_TextRelay Texts(pImage);
    FillSDL_Image(pImage, Strip, m_RulerBG_Color, false);
    DrawClippedAlignedSDL_Text(pImage, pFont->m_pFont, Caption, Strip, TSize<int>(0, 0),
                               TSize<TAlignment>(ALIGN_MID, ALIGN_MID), m_EM_TextColor,
                               TSize<int>(0, 0));
    // The strip is the lowest part of the data area, and the data area ends where the scroll strip
    // begins.
    const TPoint<int> Place(x, GetScrollStripTop() - static_cast<int>(m_szEM_Height));
    RotateSDL_Image(pImage, Strip, GetSDL_Screen(), Place, true);
    Texts.Relay(Strip, GetSDL_Screen(), Place, true);
}

// Each cell is 2 pixels larger than its image both ways, which leaves a raised frame of one pixel
// around it. The right cell takes its height from its own image, so the two line up at the bottom.
void TMeasViewSDL_Control::DrawFixedScrollElements() const
{
    const TSize<int> Left = ImageSize(m_pLeftScrollImage);
    const TSize<int> Right = ImageSize(m_pRightScrollImage);
    const struct
    {
        TRect<int> m_Cell;
        const T_SDL_Image* m_pImage;
    } Cells[] = {
        {TRect<int>(m_Rect.left, GetScrollStripTop(), m_Rect.left + Left.width + 2, m_Rect.bottom),
         m_pLeftScrollImage},
        {TRect<int>(m_Rect.right - Right.width - 2, m_Rect.bottom - Right.height - 2, m_Rect.right,
                    m_Rect.bottom),
         m_pRightScrollImage},
    };
    for (const auto& Cell : Cells)
    {
        DrawRaisedSDL_Rect(GetSDL_Screen(), Cell.m_Cell, nullptr, UINT_MAX, true);
        if (Cell.m_pImage)
            BlitImage(*Cell.m_pImage, TPoint<int>(Cell.m_Cell.left + 1, Cell.m_Cell.top + 1));
    }
}

// Draws the thumb, the track on both sides of it and, in scroll mode, the sign on top, followed by
// a single update. Without data the thumb fills the track. The products are formed in 64 bits, as
// track length times offset can exceed an int.
void TMeasViewSDL_Control::DrawMiddleScroll() const
{
    const TRect<int> Track = GetScrollTrack();
    if (!Track.IsValid())
        return;
    const int64_t qwLength = Track.GetWidth();
    TRect<int> Thumb = Track;
    if (HasData())
    {
        const int64_t qwWidth = GetDataRect().GetWidth();
        const int64_t qwExtent = GetExtent();
        const int64_t qwOffset = m_szDataOffset;
        // The view may be scrolled past the end, so the length shown is at least offset plus
        // width. With a track of 560, 600 columns and 2400 traces the thumb is 560 x 600 / 2400 =
        // 140, then held between the minimum size and the track.
        const int64_t qwReach = std::max(qwExtent, qwOffset + qwWidth);
        int64_t qwThumb = qwReach > 0 ? qwLength * qwWidth / qwReach : qwLength;
        qwThumb = std::min<int64_t>(std::max<int64_t>(qwThumb, m_szMinThumbSize), qwLength);
        // The free 420 pixels are shared out by the offset: 900 of the largest regular offset 1800
        // gives 210, and 1800 puts the thumb at the right end. Beyond that the offset divides by
        // itself, so the thumb stays at the end instead of leaving the track.
        const int64_t qwAt = qwOffset == 0 ? 0
                                           : (qwLength - qwThumb) * qwOffset /
                                                 std::max(qwExtent - qwWidth, qwOffset);
        Thumb.left = Track.left + static_cast<int>(qwAt);
        Thumb.right = Thumb.left + static_cast<int>(qwThumb);
    }
    const bool bFocused = IsFocused();
    const TRect<int> Pieces[] = {TRect<int>(Track.left, Track.top, Thumb.left, Track.bottom),
                                 TRect<int>(Thumb.right, Track.top, Track.right, Track.bottom)};
    for (const TRect<int>& Piece : Pieces)
        if (Piece.IsValid())
            DrawSunkenSDL_Rect(GetSDL_Screen(), Piece, &Track,
                               bFocused ? m_ScrollFocusColor : m_ScrollColor, false);
    DrawRaisedSDL_Rect(GetSDL_Screen(), Thumb, &Track, bFocused ? m_ThumbFocusColor : m_ThumbColor,
                       false);
    if (m_bScrollLoop && m_bScrollArmed)
        DrawScrollIndicator(Thumb);
    UpdateSDL_Rect(GetSDL_Screen(), Track, true);
}

void TMeasViewSDL_Control::DrawScrollIndicator(const TRect<int>& Thumb) const
{
    unsigned uImage = IMAGE_SCROLL_ARMED;
    // The fast sign appears only when the fast step is really larger than the normal one; on short
    // data both are equal and the sign for the held key is shown.
    if (IsSDL_PushKeyHeld())
        uImage = GetFastScrollStep() > m_szScrollStep ? IMAGE_SCROLL_FAST : IMAGE_SCROLL_HELD;
    SDL_Surface* pImage = g_ProjectDeviceGlobals.m_Resources.GetImage(uImage)->m_pSurface;
    SDL_Rect Target = ToSDL_Rect(TRect<int>(0, 0, 0, 0));
    Target.x = static_cast<Sint16>((Thumb.left + Thumb.right - pImage->w) / 2);
    Target.y = static_cast<Sint16>(m_Rect.bottom - 2 - pImage->h);
    SDL_BlitSurface(pImage, nullptr, GetSDL_Screen(), &Target);
}

// The largest offset scrolling may reach. The margin lets the view go a little past the end: 2400
// traces, a margin of 100 and 600 columns give 1900. Data that fits into the view gives 0, so
// there is nothing to scroll.
unsigned TMeasViewSDL_Control::GetScrollRange() const
{
    const uint64_t qwEnd = static_cast<uint64_t>(GetExtent()) + m_szScrollMargin;
    const uint64_t qwWidth = static_cast<uint64_t>(std::max(0, GetDataRect().GetWidth()));
    return qwEnd > qwWidth ? static_cast<unsigned>(qwEnd - qwWidth) : 0;
}

unsigned TMeasViewSDL_Control::GetFastScrollStep() const
{
    const unsigned uRange = GetScrollRange();
    // A division rounded up, written without adding the divisor first, which could wrap. A range
    // of 1901 with a divisor of 100 gives 20, so the whole range is crossed in no more than 100
    // fast steps. The divisor must not be 0, and the result is never below the normal step.
    const unsigned uStep =
        uRange / m_szFastScrollDivisor + (uRange % m_szFastScrollDivisor != 0 ? 1 : 0);
    return std::max(m_szScrollStep, uStep);
}

// Gives the pixel relative to the data area's corner, not to the display. With the positions 5 to
// 35 on 600 columns, 8 lands on 3 x 600 / 30 = 60. The step and the vertical range must not be 0,
// as both end up in a divisor.
void TMeasViewSDL_Control::GetTransPosition(const TPoint<double>& Physical,
                                            TPoint<int>& Pixel) const
{
    const double dWidth = GetDataRect().GetWidth();
    const double dStart = m_dXOrigin + m_dXStep * m_szDataOffset;
    const double dEnd = m_dXOrigin + m_dXStep * (m_szDataOffset + dWidth);
    Pixel.x = static_cast<int>((Physical.x - dStart) * dWidth / (dEnd - dStart));
    Pixel.y = static_cast<int>((Physical.y - m_YRange.m_First) * GetDataHeight() /
                               (m_YRange.m_Last - m_YRange.m_First));
}

// The focus shows only in the colours of the scroll track, so a focus change redraws nothing else.
// The scroll mode uses this too, calling Redraw(true) to bring its sign up to date.
void TMeasViewSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (!bFocusOnly)
    {
        DrawXRuler();
        DrawYRulers();
        DrawData();
        DrawFixedScrollElements();
    }
    DrawMiddleScroll();
}

// The owner may refuse the push in OnPush. Otherwise the scroll mode runs to its end inside this
// call, and OnClick is reported only after it.
void TMeasViewSDL_Control::OnKNOB(unsigned uCode)
{
    if (uCode != SDL_KNOB_PUSH_DOWN || !HasData())
        return;
    T_SDL_InterfaceEventSink& Sink = *GetInterface()->m_pEventSink;
    if (!Sink.OnPush(this))
        return;
    EnterScrollMode();
    Sink.OnClick(this);
}

void TMeasViewSDL_Control::EnterScrollMode()
{
    T_SDL_Interface& Screen = *GetInterface();
    // Both flags are set before the first redraw, so the sign appears, and cleared before the last
    // one, so it goes away. m_bScrollLoop keeps the loop running, while m_bScrollArmed says
    // whether turning scrolls.
    m_bScrollArmed = true;
    m_bScrollLoop = true;
    Redraw(true);
    RunSDL_MessageLoop(*this, &TMeasViewSDL_Control::HandleEvent, Screen.m_Timers,
                       *Screen.m_pEventSink, m_bScrollLoop);
    m_bScrollArmed = false;
    m_bScrollLoop = false;
    Redraw(true);
}

// The mode is entered by one push and left by the next. The release of the first push finds the
// mode armed and merely redraws the sign; the second press disarms it, and its release ends the
// loop. Waiting for the release keeps it from reaching the screen as an event of its own.
unsigned TMeasViewSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    // Looked up for each event, so pressing the key while turning switches to the fast step at
    // once.
    const unsigned uStep = IsSDL_PushKeyHeld() ? GetFastScrollStep() : m_szScrollStep;
    switch (uCode)
    {
    case SDL_KNOB_PUSH_DOWN:
        if (m_bScrollArmed)
        {
            m_bScrollArmed = false;
            Redraw(true);
        }
        break;
    case SDL_KNOB_PUSH_UP:
        // The release of the press that started the mode keeps it.
        if (m_bScrollArmed)
            Redraw(true);
        else
            m_bScrollLoop = false;
        break;
    case SDL_KNOB_LEFT:
    case SDL_KNOB_PUSHED_LEFT:
        // The comparison comes before the subtraction, because the offset is unsigned and would
        // wrap below 0.
        if (m_bScrollArmed && m_szDataOffset > 0)
            ScrollTo(m_szDataOffset > uStep ? m_szDataOffset - uStep : 0);
        break;
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_RIGHT:
        // The sum is formed in 64 bits and capped at the range. A view that already stands at the
        // range or beyond it does not move, so turning right cannot pull it back.
        if (m_bScrollArmed && m_szDataOffset < GetScrollRange())
            ScrollTo(static_cast<unsigned>(
                std::min<uint64_t>(uint64_t(m_szDataOffset) + uStep, GetScrollRange())));
        break;
    default:
        break;
    }
    return 0;
}

// Traces that cannot be loaded end the scroll mode; the owner's loader has
// told the owner, which reports it.
void TMeasViewSDL_Control::ScrollTo(unsigned uOffset)
{
    if (!SetDataOffset(uOffset))
        m_bScrollLoop = false;
}

// Enabled is read here with the default "false", so a view takes no part in the input unless its
// node says so. The finer checks, that strip and buffer suit the area, are left to the control's
// constructor.
T_SDL_Control::TDefinition*
MeasViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TMeasViewSDL_Control::TDefinition> pDefinition(
        new TMeasViewSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    pDefinition->m_bEnabled = Reader.Plain<bool>("Enabled", "false");
    pDefinition->m_szRulerSize = Reader.Value<unsigned>("RulerSize", "20");
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    pDefinition->m_pNoDataImage = Storage.GetImage(IMAGE_MEAS_VIEW_NO_DATA);
    pDefinition->m_pLeftScrollImage = Storage.GetImage(IMAGE_MEAS_VIEW_SCROLL_LEFT);
    pDefinition->m_pRightScrollImage = Storage.GetImage(IMAGE_MEAS_VIEW_SCROLL_RIGHT);
    YRB_CHECK(pDefinition->m_Rect.IsFlatValid());
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// The trace view

namespace
{

const char* const UNSUPPORTED_STRIDE_DEPTH =
    "Unsupported surface color depth for trace stride rendering.";
// A normalised trace peaks here, leaving the curve room inside the area.
const float NORMALIZED_PEAK = 0.8f;
// A depth range below this counts as not set, and OnDraw leaves out the depth caption and its
// ruler.
const double DEPTH_RANGE_EPSILON = 1e-8;
const float EM_VALUE_EPSILON = 0.0001f;
// Rows from a marker line to the top of a caption set below it: past the
// line's two rows, with two to spare.
const int LINE_CAPTION_BELOW = 4;
// Rows between the lines of the depth caption, and below its last line.
const int DEPTH_CAPTION_GAP = 4;

_sge_TTFont* ViewFont()
{
    return g_ProjectDeviceGlobals.m_Resources.GetFont(FONT_LABEL_SMALL)->m_pFont;
}

int FontHeight(_sge_TTFont* pFont)
{
    return static_cast<int>(GetSDL_TextSize(pFont, "0").height);
}

// Scales the samples so that the largest magnitude becomes 0.8. Samples from -0.5 to 0.25 have a
// peak of 0.5, so the factor is 1.6 and they end at -0.8 and 0.4. A trace of zeros is left alone,
// as the factor would divide by 0.
void Normalize(float* pSamples, unsigned nSamples)
{
    if (nSamples == 0)
        return;
    const auto [pMin, pMax] = std::minmax_element(pSamples, pSamples + nSamples);
    const float fPeak = std::max(*pMax, -*pMin);
    if (fPeak == 0.0f)
        return;
    const float fFactor = NORMALIZED_PEAK / fPeak;
    for (unsigned u = 0; u < nSamples; ++u)
        pSamples[u] *= fFactor;
}

// Draws each sample as one row of a single grey across the width. The pixels are written directly,
// so the clip rectangle is applied by hand; the sums are formed in 64 bits so that a large width
// or count does not overflow.
template <class T>
void DrawTraceStrideBPP(SDL_Surface* pSurface, const TPoint<int>& Origin, unsigned uWidth,
                        const float* pSamples, unsigned uCount)
{
    const TRect<int> Clip = GetSDL_ClipRect(pSurface);
    const int iLeft = std::max(Origin.x, Clip.left);
    const int iRight =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(Origin.x) + uWidth, Clip.right));
    const int iTop = std::max(Origin.y, Clip.top);
    const int iBottom =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(Origin.y) + uCount, Clip.bottom));
    for (int y = iTop; y < iBottom; ++y)
    {
        // Indexed from the unclipped origin: rows cut off at the top skip their samples instead of
        // shifting the trace.
        const float fSample = std::clamp(pSamples[y - Origin.y], -1.0f, 1.0f);
        const unsigned uGrey = static_cast<unsigned>((fSample + 1.0f) * 127.5f);
        const T Pixel = static_cast<T>(MapSDL_Color(pSurface, uGrey * 0x010101));
        T* pRow = sdl_draw_detail::GetPixelPtr<T>(pSurface, 0, y);
        // When the clip lies beside the stride, iRight is less than iLeft; the maximum makes that
        // an empty range rather than a reversed one.
        std::fill(pRow + iLeft, pRow + std::max(iLeft, iRight), Pixel);
    }
}

} // namespace

// Neither locks the surface nor updates the display. The caller does both, as DrawBackground does,
// and pSamples must hold uCount values.
void DrawTraceStride(SDL_Surface* pSurface, const TPoint<int>& Origin, unsigned uWidth,
                     const float* pSamples, unsigned uCount)
{
    if (uWidth == 0 || uCount == 0)
        return;
    sdl_draw_detail::SwitchOnPixelType(pSurface, UNSUPPORTED_STRIDE_DEPTH,
                                       [&](auto Pixel)
                                       {
                                           using T = decltype(Pixel);
                                           DrawTraceStrideBPP<T>(pSurface, Origin, uWidth, pSamples,
                                                                 uCount);
                                       });
}

// Gives "+0.250" for 0.25 and "- 0.250" for -0.25. A magnitude below 0.0001 gets no sign, because
// it prints as "0.000" and a sign before that would mislead.
YString FormatEM_Value(float fValue)
{
    const float fMagnitude = std::fabs(fValue);
    const char* pszSign = fMagnitude < EM_VALUE_EPSILON ? "" : (fValue >= 0 ? "+" : "- ");
    return YString::Formatted("%s%.3f", pszSign, static_cast<double>(fMagnitude));
}

TTraceViewSDL_Control::TTraceViewSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TTraceViewSDL_ControlOwnDefinition(Definition)
{
    const YString Widest = YString::Formatted("%s%.3f", "+", 0.999);
    // Measured once from a sample text, as DrawEM_Block sizes its value boxes by it on each
    // drawing. The resources must be loaded before such a control is made, since the font comes
    // from them.
    m_szValueTextWidth = static_cast<unsigned>(GetSDL_TextSize(ViewFont(), Widest).width);
}

// One sample takes one row: samples that do not fit the height are left out at the bottom, and a
// short trace leaves rows free.
unsigned TTraceViewSDL_Control::GetShownRows() const
{
    return static_cast<unsigned>(
        std::min<int64_t>(static_cast<int64_t>(m_Trace.GetN()), GetRows()));
}

unsigned TTraceViewSDL_Control::GetRows() const
{
    return static_cast<unsigned>(
        std::max(m_Rect.GetHeight() - 2 * static_cast<int>(m_szEdgeOffset), 0));
}

// The area ends with the samples, not with the control. A control of (0, 0, 200, 300) with a ruler
// of 20 and an edge of 8 has 284 rows: 500 samples give (20, 8, 192, 292), 100 samples end at row
// 108.
TRect<int> TTraceViewSDL_Control::GetTraceArea() const
{
    const int iEdge = static_cast<int>(m_szEdgeOffset);
    const int iTop = m_Rect.top + iEdge;
    return TRect<int>(m_Rect.left + static_cast<int>(m_szRulerSize), iTop, m_Rect.right - iEdge,
                      iTop + static_cast<int>(GetShownRows()));
}

// Keeps a copy, so the caller's samples may go away afterwards and are not changed by the scaling.
// An empty trace is allowed; the tests avoid taking the address of an element that does not exist.
void TTraceViewSDL_Control::SetTraceData(const float* pSamples, unsigned nSamples, int iZeroRow,
                                         bool bNormalize)
{
    m_Trace.SetN(nSamples, true);
    if (nSamples != 0)
        std::copy(pSamples, pSamples + nSamples, &m_Trace[0]);
    if (bNormalize)
        Normalize(nSamples ? &m_Trace[0] : nullptr, nSamples);
    m_nZeroRow = iZeroRow;
    Redraw(false);
}

// Null takes the values away and redraws only if there were any. Otherwise four values are copied
// from the pointer, in the order in which DrawEM_Block places them.
void TTraceViewSDL_Control::SetEM_Data(const float* pValues)
{
    if (!pValues)
    {
        if (!m_bEM_Data)
            return;
        m_bEM_Data = false;
        Redraw(false);
        return;
    }
    std::copy(pValues, pValues + 4, m_EM_Values);
    m_bEM_Data = true;
    Redraw(false);
}

// Holds the row to the last one shown; while there is no trace it is stored as given. A value of
// uWhich other than 1 means the second line. Nothing is redrawn here.
void TTraceViewSDL_Control::SetGuideRow(unsigned uWhich, unsigned uRow)
{
    const unsigned uShown = GetShownRows();
    if (uShown != 0)
        uRow = std::min(uRow, uShown - 1);
    (uWhich == 1 ? m_nGuideRow1 : m_nGuideRow2) = static_cast<int>(uRow);
}

void TTraceViewSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    const TRect<int> Area = GetTraceArea();
    const bool bSamples = Area.GetHeight() > 0;
    const bool bStrides = bSamples && m_bDrawColor;
    DrawBackground(Area, bStrides);
    if (bSamples && (m_bDrawColor || m_bDrawCurve))
        DrawMarkerLines(Area);
    if (bSamples && m_bDrawCurve)
        DrawCurve(Area, bStrides);
    if (bSamples && m_bShowGuideLines)
        DrawGuideLines(Area);
    // The block at the bottom is drawn before the depth caption, because it returns how high it
    // reaches; the caption's last line then goes above that, or above the edge when there is no
    // block.
    const int iCaptionBottom =
        m_bEM_Data ? DrawEM_Block(Area) : m_Rect.bottom - static_cast<int>(m_szEdgeOffset);
    if (m_dDepthRange >= DEPTH_RANGE_EPSILON)
        DrawDepth(Area, iCaptionBottom, bStrides);
    TRect<int> Shown = m_Rect;
    Shown &= GetSDL_ClipRect(GetSDL_Screen());
    UpdateSDL_Rect(GetSDL_Screen(), Shown, true);
}

// The fills wait for the update of the whole control.
void TTraceViewSDL_Control::DrawBackground(const TRect<int>& Area, bool bStrides) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    if (!bStrides)
    {
        FillSDL_Image(pDisplay, m_Rect, m_PlainBG_Color, false);
        return;
    }
    {
        // The lock is confined to this block, so it has ended before the fills around the area
        // begin.
        T_SDL_SurfaceLocker Locker(pDisplay);
        DrawTraceStride(pDisplay, Area.GetTopLeft(), static_cast<unsigned>(Area.GetWidth()),
                        &m_Trace[0], static_cast<unsigned>(Area.GetHeight()));
    }
    TRect<int> Around[4];
    const size_t szN = SubtractRect(m_Rect, Area, Around);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(pDisplay, Around[szI], m_StridesBG_Color, false);
}

// Draws rows y and y + 1 and updates them itself. An area narrower than nothing, when the margins
// exceed the width, counts as width 0.
void TTraceViewSDL_Control::DrawLinePair(int y, unsigned uColor) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Area = GetTraceArea();
    const unsigned uWidth = static_cast<unsigned>(std::max(0, Area.GetWidth()));
    {
        T_SDL_SurfaceLocker Locker(pDisplay);
        DrawSDL_HLineNoLock(pDisplay, IPOINT(Area.left, y), uWidth, uColor);
        DrawSDL_HLineNoLock(pDisplay, IPOINT(Area.left, y + 1), uWidth, uColor);
    }
    UpdateSDL_Rect(pDisplay, TRect<int>(Area.left, y, Area.right, y + 2), true);
}

// A line's caption stands just above it; a line too near the top of the
// trace for that gets its caption just below, where it is not cut.
void TTraceViewSDL_Control::DrawLineCaption(const TRect<int>& Area, const char* pszCaption, int y,
                                            unsigned uColor) const
{
    // The caption is measured first at its normal place. With the area at 8 and a line at 12 the
    // origin is 10; if the ink would start at 1, above the area, the origin moves by 12 + 4 - 1 =
    // 15, and the ink then starts at 16, four rows below the line.
    TPoint<int> Origin(Area.left + 2, y - 2);
    const TRect<int> Ink = GetSDL_TextInkRect(ViewFont(), pszCaption, Origin);
    if (Ink.IsValid() && Ink.top < Area.top)
        Origin.y += y + LINE_CAPTION_BELOW - Ink.top;
    DrawSDL_SingleLineText(GetSDL_Screen(), ViewFont(), pszCaption, Origin, uColor);
}

void TTraceViewSDL_Control::DrawMarkerLines(const TRect<int>& Area) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const T_SDL_Clipper Clipper(pDisplay, Area);
    const int iRows = Area.GetHeight();
    // A zero level outside the shown rows gets neither line nor caption; with a short trace that
    // also applies to rows below its last sample.
    if (m_bShowZeroLine && m_nZeroRow >= 0 && m_nZeroRow < iRows)
    {
        DrawLinePair(Area.top + m_nZeroRow, m_MarkerColor);
        DrawLineCaption(Area, g_ProjectDeviceGlobals.m_Resources.GetString(STRING_TRACE_ZERO),
                        Area.top + m_nZeroRow, m_MarkerColor);
    }
    if (m_nHighlightRow >= 0 && m_nHighlightRow < iRows)
        DrawLinePair(Area.top + m_nHighlightRow, m_HighlightColor);
}

// Two rows thick: each step is drawn from its row and from the row below.
void TTraceViewSDL_Control::DrawCurve(const TRect<int>& Area, bool bStrides) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const T_SDL_Clipper Clipper(pDisplay, Area);
    const T_SDL_SurfaceLocker Locker(pDisplay);
    // A sample of 0 lies in the middle and 1 at half the width to the right. For an area from 20
    // to 192 the centre is 106 and the half 86, so 0.8 falls on 106 + 68 = 174.
    const int iHalf = Area.GetWidth() / 2;
    const int iCentre = (Area.left + Area.right) / 2;
    const unsigned uColor = bStrides ? m_StridesCurveColor : m_PlainCurveColor;
    const auto Column = [&](unsigned uSample)
    { return iCentre + static_cast<int>(iHalf * static_cast<double>(m_Trace[uSample])); };
    // Each step joins a sample with the next one, so the last sample only ends a step, and a trace
    // of one row draws none.
    for (int i = 0; i + 1 < Area.GetHeight(); ++i)
    {
        const int xa = Column(static_cast<unsigned>(i));
        const int xb = Column(static_cast<unsigned>(i + 1));
        DrawSDL_AA_LineNoLock(pDisplay, TPoint<int>(xa, Area.top + i),
                              TPoint<int>(xb, Area.top + i + 1), uColor);
        DrawSDL_AA_LineNoLock(pDisplay, TPoint<int>(xa, Area.top + i + 1),
                              TPoint<int>(xb, Area.top + i + 2), uColor);
    }
}

void TTraceViewSDL_Control::DrawGuideLines(const TRect<int>& Area) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const T_SDL_Clipper Clipper(pDisplay, Area);
    const struct
    {
        int m_iRow;
        unsigned m_uString;
    } Guides[] = {{m_nGuideRow1, STRING_GUIDE_1}, {m_nGuideRow2, STRING_GUIDE_2}};
    for (const auto& Guide : Guides)
    {
        const int y = Area.top + Guide.m_iRow;
        {
            // Locked for the line alone: the lock ends with the braces, before the update and the
            // caption that follow.
            T_SDL_SurfaceLocker Locker(pDisplay);
            DrawSDL_DashedHLineNoLock(pDisplay, IPOINT(Area.left, y),
                                      static_cast<unsigned>(Area.GetWidth()), m_szDashLength,
                                      m_szGapLength, m_MarkerColor, true);
        }
        UpdateSDL_Rect(pDisplay, TRect<int>(Area.left, y, Area.right, y + 1), true);
        DrawLineCaption(Area, g_ProjectDeviceGlobals.m_Resources.GetString(Guide.m_uString), y,
                        m_MarkerColor);
    }
}

// Draws a line pair, the caption above it and four values below: 0 and 1 in the upper corners, 2
// and 3 in the lower ones. Returns the row the block reaches up to, so that the depth caption can
// be set above it.
int TTraceViewSDL_Control::DrawEM_Block(const TRect<int>& Area) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    _sge_TTFont* pFont = ViewFont();
    const int iFontHeight = FontHeight(pFont);
    const int xA = Area.left;
    const int xB = Area.right;
    const int yB = m_Rect.bottom - static_cast<int>(m_szEdgeOffset);
    // Room for two lines of text and 8 pixels more: with the bottom at 292 and a font of 12 the
    // line pair stands at 292 - 24 - 8 = 260.
    const int yL = yB - 2 * iFontHeight - 8;
    DrawLinePair(yL, m_EM_Color);
    const YString& Caption = g_ProjectDeviceGlobals.m_Resources.GetString(STRING_TRACE_EM);
    const int iWidth = static_cast<int>(GetSDL_TextSize(pFont, Caption).width);
    const TPoint<int> CaptionOrigin((xA + xB - iWidth) / 2, yL - 2);
    DrawSDL_SingleLineText(pDisplay, pFont, Caption, CaptionOrigin, m_EM_Color);
    // The text's width plus the 4 pixels of offset on each side. The values are set flush right in
    // their boxes, so their decimals stand below each other.
    const int iBox = static_cast<int>(m_szValueTextWidth) + 8;
    const TRect<int> Left(xA, yL, xA + iBox, yB);
    const TRect<int> Right(xB - iBox, yL, xB, yB);
    const struct
    {
        const TRect<int>& m_Box;
        TAlignment m_Vertical;
    } Places[4] = {{Left, ALIGN_MIN}, {Right, ALIGN_MIN}, {Left, ALIGN_MAX}, {Right, ALIGN_MAX}};
    for (unsigned u = 0; u < 4; ++u)
        DrawClippedAlignedSDL_Text(
            pDisplay, pFont, FormatEM_Value(m_EM_Values[u]), Places[u].m_Box, TSize<int>(4, 4),
            TSize<TAlignment>(ALIGN_MAX, Places[u].m_Vertical), m_EM_Color, TSize<int>(0, 0));
    const TRect<int> CaptionInk = GetSDL_TextInkRect(pFont, Caption, CaptionOrigin);
    // The ink's top is used, not the font's line height, which would push the depth caption up
    // further than needed. A caption without ink leaves the line pair as the highest part.
    return CaptionInk.IsValid() ? CaptionInk.top : yL;
}

void TTraceViewSDL_Control::DrawDepth(const TRect<int>& Area, int iCaptionBottom,
                                      bool bStrides) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    _sge_TTFont* pFont = ViewFont();
    const TSettings& Settings = g_ProjectDeviceGlobals.m_Settings;
    TTokens Tokens;
    // The range and its unit are put into the resource text in place of the two tokens, so wording
    // and order stay with the resource.
    Tokens.Add("[value]", YString::Formatted("%.2lf", m_dDepthRange));
    Tokens.Add("[units]", GetUnitDesc(Settings.GetUnits(), Settings.GetSmallDepthUnits()));
    // A caption too wide for the trace breaks between its words instead of
    // being cut at both sides.
    DrawDepthCaption(
        WrapSDL_Text(
            pFont, Tokens.Process(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_TRACE_DEPTH)),
            Area.GetWidth()),
        Area, iCaptionBottom);

    // From the zero row, or the first row when it lies above, to the last.
    const int iRows = m_Rect.GetHeight() - 2 * static_cast<int>(m_szEdgeOffset);
    // The ruler starts with 0 at the zero level and covers the control's rows, also those below a
    // short trace. With 284 rows and the level at 30 it is 254 long. A level above the first row
    // is treated as the first row.
    const int iStart = std::max(m_nZeroRow, 0);
    if (iStart >= iRows)
        return;
    const unsigned uBackground = bStrides ? m_StridesBG_Color : m_PlainBG_Color;
    const unsigned uLine = bStrides ? m_StridesRulerLineColor : m_PlainCurveColor;
    const unsigned uText = bStrides ? m_StridesRulerTextColor : m_PlainCurveColor;
    DrawRuler(pDisplay, TPoint<int>(m_Rect.left, Area.top + iStart),
              TSize<unsigned>(m_szRulerSize, static_cast<unsigned>(iRows - iStart)),
              TSize<int>(0, 1), TSegment<double>(0.0, m_dDepthRange), m_RulerUnits, uBackground,
              uLine, uText, false, m_dRulerParam, m_dRulerSpan);
}

// The caption lies over the deepest rows of the trace, where an echo may
// show: its lines, centred on the trace, stand one above the other by their
// ink, not the font's much taller line, the last just above iBottom, so that
// they hide no more of the trace than they must.
void TTraceViewSDL_Control::DrawDepthCaption(const YString& Caption, const TRect<int>& Area,
                                             int iBottom) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    _sge_TTFont* pFont = ViewFont();
    const T_SDL_Clipper Clipper(pDisplay, TRect<int>(Area.left, m_Rect.top, Area.right, iBottom));
    // Goes through the lines from last to first, because each is placed above the one before. For
    // "Depth" and "5 m" joined by a break at 5, the first round takes characters 6 to 8 and sets
    // the end to 5; the second finds no break, takes the rest and sets the end to 0.
    for (size_t szEnd = Caption.GetLength(); szEnd != 0;)
    {
        const size_t szBreak = Caption.FindRev('\n', szEnd - 1);
        const size_t szStart = szBreak == YRB_NPOS ? 0 : szBreak + 1;
        const YString Line = Caption.Mid(szStart, szEnd - szStart);
        szEnd = szBreak == YRB_NPOS ? 0 : szBreak;
        // Measured from the origin (0, 0), the ink's rectangle says how far the visible part lies
        // from the text's origin. The place is computed from it, so the ink is centred and not the
        // nominal text box.
        const TRect<int> Ink = GetSDL_TextInkRect(pFont, Line, TPoint<int>(0, 0));
        if (!Ink.IsValid())
            continue;
        iBottom -= DEPTH_CAPTION_GAP;
        const TPoint<int> Origin((Area.left + Area.right - Ink.GetWidth()) / 2 - Ink.left,
                                 iBottom - Ink.bottom);
        DrawSDL_SingleLineText(pDisplay, pFont, Line, Origin, m_DepthTextColor);
        // The next line's room ends at this one's ink. With the bottom at 250 the ink ends at 246;
        // if it is 9 rows high, the next line ends at 237 - 4 = 233. A line without ink was
        // skipped above and takes no room.
        iBottom = Origin.y + Ink.top;
    }
}

// The two drawing switches take their defaults from the definition, put into words because Plain
// expects its default as text. The checks at the end make sure that the edge offsets leave at
// least one row and one column of the rectangle.
T_SDL_Control::TDefinition*
TraceViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                           const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                           const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TTraceViewSDL_Control::TDefinition> pDefinition(
        new TTraceViewSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    pDefinition->m_bDrawColor =
        Reader.Plain<bool>("DrawColor", pDefinition->m_bDrawColor ? "true" : "false");
    pDefinition->m_bDrawCurve =
        Reader.Plain<bool>("DrawCurve", pDefinition->m_bDrawCurve ? "true" : "false");
    pDefinition->m_szEdgeOffset = Reader.Value<unsigned>("EdgeOffset", "8");
    pDefinition->m_szRulerSize = Reader.Value<unsigned>("RulerSize", "20");
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    YRB_CHECK(pDefinition->m_Rect.IsFlatValid());
    // The messages keep the fixed wording of these two conditions.
    if (!((int)pDefinition->m_szEdgeOffset * 2 < pDefinition->m_Rect.GetWidth()))
        ThrowVerificationFailed(
            "(int)pDefinition->m_szEdgeOffset * 2 < pDefinition->m_Rect.GetWidth ()");
    if (!((int)pDefinition->m_szEdgeOffset * 2 < pDefinition->m_Rect.GetHeight()))
        ThrowVerificationFailed(
            "(int)pDefinition->m_szEdgeOffset * 2 < pDefinition->m_Rect.GetHeight()");
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// Knob signs

const T_SDL_Image& GetKnobImage(bool bEqualSteps)
{
    return *g_ProjectDeviceGlobals.m_Resources.GetImage(GetKnobStateImage(bEqualSteps));
}

// ---------------------------------------------------------------------------
// Battery indicator

namespace
{

// The bands' black, over the symbol's light inside.
const unsigned BATTERY_LEVEL_COLOR = 0x000000;

// The voltages are already limited before this; it still catches a ratio that rounding has moved
// just outside 0 to 1, so the band cannot grow past its frame.
double ClampedLevel(double dLevel)
{
    if (Compare(dLevel, 0.0) < 0)
        return 0;
    return Compare(dLevel, 1.0) > 0 ? 1 : dLevel;
}

} // namespace

// The indicator repaints itself at this period, so new voltages appear without the code that
// measures them having to know about the control.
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
        // The two voltages are copied and limited under the lock, so they belong together, and the
        // lock is free again before the slower drawing starts.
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
    // The band starts 5 pixels from the left and, when full, ends 4 from the right, hence 9. With
    // a control 60 wide a full band has 51 pixels and one at level 0.5 has 25.
    const double dWidth = Rect.right - Rect.left - 9;
    const int iMid = (Rect.top + Rect.bottom) / 2;
    const int Tops[2] = {Rect.top + 11, iMid};
    const int Bottoms[2] = {iMid, Rect.bottom - 13};
    for (size_t szI = 0; szI < 2; ++szI)
    {
        // 0 at EMPTY_VOLTAGE and 1 at the full voltage from the settings: with 10 and 12 volts as
        // the limits, 11 volts give 0.5. The full voltage has to differ from EMPTY_VOLTAGE, as
        // their difference is the divisor.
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
    // The control is as large as its image; an image without a surface gives an empty rectangle at
    // the corner.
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

// SDL stores a width and height, TRect the edges, with right and bottom one past the last pixel.
TRect<int> RectFromSDL(const SDL_Rect& Rect)
{
    return TRect<int>(Rect.x, Rect.y, Rect.x + Rect.w, Rect.y + Rect.h);
}

} // namespace

// The margins at the ends of the bar hold the wider of the limit's number and its comment. They
// are worked out once from the definition, and SetRange and SetRangeComments keep them; the units'
// width alone is renewed, by SetUnitsHeader.
TSliderSDL_Control::TSliderSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TSliderSDL_ControlOwnDefinition(Definition)
{
    const unsigned uEdges = 2 * m_uTextsEdgeOffset;
    m_uLeftMargin =
        std::max(TextWidth(m_RangeComments.m_First), TextWidth(FormatNumber(m_Range.m_First))) +
        uEdges;
    m_uRightMargin =
        std::max(TextWidth(m_RangeComments.m_Last), TextWidth(FormatNumber(m_Range.m_Last))) +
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
    // The offset keeps texts away from the side they are aligned to. A centred text needs none and
    // would be pushed off the middle by it.
    const int iEdge = Horizontal == ALIGN_MID ? 0 : static_cast<int>(m_uTextsEdgeOffset);
    DrawClippedAlignedSDL_Text(GetSDL_Screen(), m_pFont->m_pFont, Text, Rect, TSize<int>(iEdge, 0),
                               TSize<TAlignment>(Horizontal, ALIGN_MID), uColor,
                               bHeader ? HEADER_TEXT_SHIFT : TSize<int>(0, 0));
}

// The control consists of three strips one below the other: with a height of 90 the headers take
// rows 0 to 30, the bar 30 to 60 and the comments 60 to 90.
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

// The knob travels between the margins less its own width. For 0 to 300 with margins of 40 and a
// knob of 10 it starts at 40 and has 210 to go, so the middle of the range puts it at 145. It
// reaches below the bar by m_uSliderExtent, into the comments' strip.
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

// The right half of the header strip less the units' text and its edge offset, so the number
// stands directly left of the units.
TRect<int> TSliderSDL_Control::GetValueRect() const
{
    const TRect<int> Headers = GetHeadersRect();
    return TRect<int>((m_Rect.left + m_Rect.right) / 2, Headers.top,
                      m_Rect.right - static_cast<int>(m_uTextsEdgeOffset + m_uUnitsWidth),
                      Headers.bottom);
}

// The headers come before the number, because DrawHeaders fills the right cell in full. Bar and
// comments leave the knob's rectangle out, so the knob may be drawn between them.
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

// Paints the number's part of the cell afresh and writes the value. That also removes the sign
// drawn by DrawKnob, which lies in the same part; code that wants to keep the sign calls DrawKnob
// afterwards.
void TSliderSDL_Control::DrawPosText() const
{
    const TRect<int> Headers = GetHeadersRect();
    const TRect<int> Right((m_Rect.left + m_Rect.right) / 2, Headers.top, Headers.right,
                           Headers.bottom);
    const TRect<int> Value = GetValueRect();
    DrawRaisedSDL_Rect(GetSDL_Screen(), Right, &Value, g_SDL_Consts.m_uHeaderBG_CenterColor, false);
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
    // The knob's place is left out of the fill, so drawing the bar again does not wipe a knob that
    // is already there.
    const size_t szN = SubtractRect(Bar, GetSliderRect(), Pieces);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(pScreen, Pieces[szI], m_BarColor, false);
    DrawText(FormatNumber(m_Range.m_First), Bar, ALIGN_MIN, m_LimitsColor, false);
    DrawText(FormatNumber(m_Range.m_Last), Bar, ALIGN_MAX, m_LimitsColor, false);
    // The marks stand just outside the knob's travel. With margins of 40 on a width of 300 they
    // cover 38 to 40 and 260 to 262, while the knob goes from 40 to 250 and ends at 260, so it
    // touches the marks but does not cover them.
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

// Must run before the value or the range changes, because the knob's place is derived from both.
// The knob is covered with the bar's colour, and the part that hangs into the comments' strip then
// gets the screen's background back.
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
    // Without a range the strip shows a single text in the middle, the first of the two comments.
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
    // Puts the sign as far from the middle as from the top: a header of 30 rows and an image of 20
    // leave 5 pixels above it, and the sign starts 5 pixels right of the centre line.
    const int x = ((H.bottom - H.top - pImage->h) >> 1) + (H.left + H.right) / 2;
    const int y = (H.top + H.bottom - pImage->h) >> 1;
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    // SDL writes the rectangle it really painted back into the target, size included, so the
    // update below covers exactly that, also when the blit was clipped.
    SDL_BlitSurface(pImage, nullptr, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(), RectFromSDL(Target), true);
}

// DrawHeaders repaints both cells, the number's included, so the number has to be written again
// after it.
void TSliderSDL_Control::SetMainHeader(const YString& Text)
{
    m_MainHeader = Text;
    if (!CanDraw())
        return;
    DrawHeaders();
    DrawPosText();
}

void TSliderSDL_Control::SetUnitsHeader(const YString& Text)
{
    if (Text == m_UnitsHeader)
        return;
    m_UnitsHeader = Text;
    // The width of the units decides where the number ends, so it is renewed before the drawing
    // calls that use it.
    m_uUnitsWidth = TextWidth(m_UnitsHeader);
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

// Takes the value as given, without holding it to the range as Step and SetRange do, so the caller
// has to pass one within it. The old knob is erased while m_dValue still says where it is.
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

// The old knob is erased with the old range, then the value is brought into the new one. When the
// range becomes empty or stops being empty, the bar and the comments change their layout and the
// whole control is redrawn; otherwise bar, knob and number suffice.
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

// The owner may refuse the push. Otherwise the editing runs to its end inside this call and
// OnClick follows it. With an empty range the edit mode returns at once, and OnClick is still
// sent.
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

// Runs a nested loop until the value is accepted. The value changes as the knob is turned, so
// there is nothing to take over at the end, and no earlier value is kept to go back to.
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

// One push starts the editing and the next one ends it. The first release finds m_bEditMode set
// and only renews the sign. The second press clears m_bEditMode, which makes turning ineffective
// and removes the sign; its release clears m_bRun and the loop stops.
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

// Moves the value and holds it to the range: 9.5 plus a step of 1 in a range of 0 to 10 becomes
// 10. At the limit nothing changes and nothing but the sign is drawn.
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
    // DrawPosText has wiped the sign along with the old number, so it is drawn again after each
    // step.
    DrawKnob();
}

// Keys that are missing leave the definition's own defaults in place. Values that depend on each
// other are checked directly after they are read.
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
    // The small step must be positive and the big one at least as large. Otherwise turning would
    // not move the value, would move it the wrong way, or a held key would slow it down.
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
    // The node's text first passes through the string tokens, and the result is then parsed as a
    // pair of texts for the two ends.
    if (Reader.Has("RangeComments"))
        Definition.m_RangeComments =
            ReadFromString<TSegment<YString>>(Reader.String(Reader.Text("RangeComments", "")));
    Definition.m_pFont = Reader.Font(Reader.Text("Font", "IDF_SLIDER"));
    Definition.m_Rect = Reader.Value<TRect<int>>("Rect");
    Definition.m_bExtFocus = !Reader.Has("NoExtFocus");
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// Shared by the grid view and the data view

namespace
{

// Screen coordinates stay well inside int, however far off a value lies or
// however small the span an owner set.
const double FAR_OFF_PIXELS = double(1 << 24);

// trunc(dValue x dPixels / dSpan), toward zero.
int PixelOffset(double dValue, double dPixels, double dSpan)
{
    // For example 2.5 x 600 / 10 = 150. A far value or a tiny span can exceed what an int holds,
    // and converting that would be undefined, hence the limits below.
    const double dOffset = dValue * dPixels / dSpan;
    // Written with a negation so that NaN, which fails each comparison, is caught here as well and
    // ends at the lower limit instead of reaching the conversion.
    if (!(dOffset > -FAR_OFF_PIXELS))
        return -static_cast<int>(FAR_OFF_PIXELS);
    if (!(dOffset < FAR_OFF_PIXELS))
        return static_cast<int>(FAR_OFF_PIXELS);
    return static_cast<int>(dOffset);
}

// The range stretched so that its last value falls on the last of iPixels
// pixels rather than one past it; as it is without pixels.
TSegment<double> WidenedRange(const TSegment<double>& Range, int iPixels)
{
    // For 0 to 10 on 100 pixels the result is 0 to 10.1: the value 10 then falls on 10 x 100 /
    // 10.1 = 99, the last pixel, where the plain range would give 100. Without pixels there is
    // nothing to divide by.
    if (iPixels <= 0)
        return Range;
    return TSegment<double>(Range.m_First, Range.m_First + (Range.m_Last - Range.m_First) *
                                                               (iPixels + 1) / iPixels);
}

double Span(const TSegment<double>& Range)
{
    return Range.m_Last - Range.m_First;
}

TSegment<double> Reversed(const TSegment<double>& Range)
{
    return TSegment<double>(Range.m_Last, Range.m_First);
}

// iLow wins over iHigh when they cross.
int KeepWithin(int i, int iLow, int iHigh)
{
    return std::max(iLow, std::min(i, iHigh));
}

} // namespace

// ---------------------------------------------------------------------------
// The grid view

TGridViewSDL_Control::TGridViewSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TGridViewSDL_ControlOwnDefinition(Definition),
      m_XRulerRange(WidenedRange(m_XRange, GetGridRect().GetWidth())),
      m_YRulerRange(WidenedRange(m_YRange, GetGridRect().GetHeight()))
{
}

TRect<int> TGridViewSDL_Control::GetGridRect() const
{
    // Works on a copy, since Shrink changes the rectangle it is called on. The constructor already
    // uses this in its initialisers, which is possible because m_Rect and the ruler size belong to
    // base classes that are complete by then.
    TRect<int> Grid = m_Rect;
    return Grid.Shrink(static_cast<int>(m_szRulerSize));
}

// A zero spacing would never leave the grid's loops.
void TGridViewSDL_Control::SetXAxis(const TSegment<double>& Range, double dSpacing,
                                    const YString& Units)
{
    YRB_CHECK(Sign(dSpacing) > 0);
    m_XRange = Range;
    m_dXSpacing = dSpacing;
    m_XUnits = Units;
    // The widened range is derived from the range and the grid's width and has to follow each
    // change of the range, as the columns are computed from it.
    m_XRulerRange = WidenedRange(Range, GetGridRect().GetWidth());
    Redraw(false);
}

void TGridViewSDL_Control::SetYAxis(const TSegment<double>& Range, double dSpacing,
                                    const YString& Units)
{
    YRB_CHECK(Sign(dSpacing) > 0);
    m_YRange = Range;
    m_dYSpacing = dSpacing;
    m_YUnits = Units;
    m_YRulerRange = WidenedRange(Range, GetGridRect().GetHeight());
    Redraw(false);
}

// dX is a distance from the left edge, as for grid lines at multiples of the spacing. ExtentColumn
// takes a position on the axis instead and subtracts the range's first value before it comes here.
int TGridViewSDL_Control::LineColumn(double dX) const
{
    const TRect<int> Grid = GetGridRect();
    return Grid.left + PixelOffset(dX, Grid.GetWidth(), Span(m_XRulerRange));
}

// Rows count downwards while Y grows upwards. With the grid's bottom at 120, a height of 100 and a
// widened span of 10.1, distance 0 is row 119 and distance 10 is row 20, the top one.
int TGridViewSDL_Control::LineRow(double dY) const
{
    const TRect<int> Grid = GetGridRect();
    return Grid.bottom - 1 - PixelOffset(dY, Grid.GetHeight(), Span(m_YRulerRange));
}

int TGridViewSDL_Control::ExtentColumn(double dX) const
{
    return LineColumn(dX - m_XRulerRange.m_First);
}

int TGridViewSDL_Control::ExtentRow(double dY) const
{
    return LineRow(dY - m_YRulerRange.m_First);
}

namespace
{

// The lines of a finished direction: one at each end of the extent.
unsigned CountLines(const TSegment<double>& Range, double dSpacing)
{
    // Rounds the number of spacings to the nearest whole one and adds the line at 0: a span of 10
    // with spacing 1 gives 11 lines, with 0.3 it gives 33 + 1. The small addend lets a ratio that
    // should end in exactly one half round up in spite of rounding errors.
    const double dLines = std::floor(Span(Range) / dSpacing + 0.5 + 1e-8) + 1;
    return dLines > 0 ? static_cast<unsigned>(std::min(dLines, double(UINT32_MAX))) : 0;
}

} // namespace

// Called while the survey goes on. An advance along the current line draws just the new piece; a
// new line, another stage or a step back needs the whole area, since something already painted has
// to go.
void TGridViewSDL_Control::SetState(TGridViewStage Stage, unsigned uPath, double dPosition)
{
    const bool bSameLine = Stage == m_Stage && uPath == m_szPath;
    const int iAdvance = Compare(dPosition, m_dPosition);
    if (bSameLine && iAdvance == 0)
        return;
    // A message lies over the paths with a translucent background, so while one is shown the new
    // piece cannot simply be painted and the area is drawn afresh.
    if (bSameLine && (Stage == GVS_PARALLEL_Y || Stage == GVS_PARALLEL_X) && m_Text.IsEmpty() &&
        iAdvance > 0)
    {
        const TSegment<double> Piece(m_dPosition, dPosition);
        // Paths are numbered from 1 here, with 0 for none yet, while the drawing functions count
        // from 0.
        if (uPath > 0 && CanDraw())
        {
            if (Stage == GVS_PARALLEL_Y)
                DrawVPath(uPath - 1, Piece);
            else
                DrawHPath(uPath - 1, Piece);
        }
        m_dPosition = dPosition;
        return;
    }
    m_Stage = Stage;
    m_szPath = uPath;
    m_dPosition = dPosition;
    DrawGridArea();
}

void TGridViewSDL_Control::SetMessage(const YString& Text)
{
    if (Text == m_Text)
        return;
    // The first message can be laid over what is there. A changed or removed one needs the whole
    // area, since the translucent box and the old text cannot be taken off again.
    const bool bFirst = m_Text.IsEmpty();
    m_Text = Text;
    if (bFirst)
    {
        if (CanDraw())
            DrawText();
        return;
    }
    DrawGridArea();
}

// The same as OnDraw but without the rulers, which do not depend on the state of the survey. The
// background comes first and the message last, because each step paints over the ones before.
void TGridViewSDL_Control::DrawGridArea() const
{
    if (!CanDraw())
        return;
    DrawBG();
    DrawGrid();
    DrawArrow();
    DrawPaths();
    DrawText();
}

// Shrinks the grid so that one unit is equally long along X and Y, and centres it in the old
// place. A grid of 400 x 200 for spans of 10 by 10 becomes 200 x 200, moved right by 100. The
// ruler's width is then added again on all sides.
void TGridViewSDL_Control::Resize()
{
    const TRect<int> Grid = GetGridRect();
    const double dWidth = Grid.GetWidth();
    const double dHeight = Grid.GetHeight();
    const double dx = Span(m_XRulerRange);
    const double dy = Span(m_YRulerRange);
    double dNewWidth = dWidth;
    double dNewHeight = dHeight;
    // Decides which side is too long for the ratio of the spans, without dividing; a span of 0
    // then gives that side no length.
    if (dHeight * dx >= dWidth * dy)
        dNewHeight = dx != 0 ? dWidth * dy / dx : 0;
    else
        dNewWidth = dy != 0 ? dHeight * dx / dy : 0;
    const double dLeft = Grid.left + (dWidth - dNewWidth) / 2;
    const double dTop = Grid.top + (dHeight - dNewHeight) / 2;
    const int iRuler = static_cast<int>(m_szRulerSize);
    SetRect(TRect<int>(static_cast<int>(dLeft) - iRuler, static_cast<int>(dTop) - iRuler,
                       static_cast<int>(dLeft + dNewWidth) + iRuler,
                       static_cast<int>(dTop + dNewHeight) + iRuler));
}

void TGridViewSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    DrawBG();
    DrawRulers();
    DrawGrid();
    DrawArrow();
    DrawPaths();
    DrawText();
}

void TGridViewSDL_Control::DrawBG() const
{
    FillSDL_Image(GetSDL_Screen(), GetGridRect(), m_BG_Color, true);
}

void TGridViewSDL_Control::DrawRulers() const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Grid = GetGridRect();
    const int iRuler = static_cast<int>(m_szRulerSize);
    // A control that its rulers fill completely has no grid, and only the corners are painted.
    if (Grid.IsValid())
    {
        const TSize<unsigned> Across(static_cast<unsigned>(Grid.GetWidth()), m_szRulerSize);
        const TSize<unsigned> Down(m_szRulerSize, static_cast<unsigned>(Grid.GetHeight()));
        // Y grows upwards: the rulers' tops show the last value.
        const TSegment<double> YValues = Reversed(m_YRulerRange);
        const struct
        {
            TPoint<int> m_Origin;
            const TSize<unsigned>& m_Size;
            TSize<int> m_Direction;
            const TSegment<double>& m_Values;
            const YString& m_Units;
        } Rulers[] = {
            {TPoint<int>(Grid.left, m_Rect.top), Across, TSize<int>(1, 0), m_XRulerRange, m_XUnits},
            {TPoint<int>(Grid.left, Grid.bottom), Across, TSize<int>(-1, 0), m_XRulerRange,
             m_XUnits},
            {TPoint<int>(m_Rect.left, Grid.top), Down, TSize<int>(0, 1), YValues, m_YUnits},
            {TPoint<int>(Grid.right, Grid.top), Down, TSize<int>(0, -1), YValues, m_YUnits},
        };
        for (const auto& Ruler : Rulers)
            DrawRuler(pDisplay, Ruler.m_Origin, Ruler.m_Size, Ruler.m_Direction, Ruler.m_Values,
                      Ruler.m_Units, m_BG_Color, m_RulerColor, m_RulerColor, true, 0.0, 0.0);
    }
    const TPoint<int> Corners[] = {
        TPoint<int>(m_Rect.left, m_Rect.top), TPoint<int>(Grid.right, m_Rect.top),
        TPoint<int>(m_Rect.left, Grid.bottom), TPoint<int>(Grid.right, Grid.bottom)};
    for (const TPoint<int>& Corner : Corners)
        FillSDL_Image(pDisplay,
                      TRect<int>(Corner.x, Corner.y, Corner.x + iRuler, Corner.y + iRuler),
                      m_BG_Color, true);
}

void TGridViewSDL_Control::DrawGrid() const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Grid = GetGridRect();
    if (!Grid.IsValid())
        return;
    {
        const T_SDL_SurfaceLocker Locker(pDisplay);
        // Lines from value 0 on while they lie within the extent; those
        // beyond the grid area's far edge would not show.
        if (m_Stage == GVS_NOT_STARTED || m_Stage == GVS_PARALLEL_Y)
            for (unsigned u = 0; Compare(u * m_dXSpacing, m_XRange.m_Last) <= 0; ++u)
            {
                const int x = LineColumn(u * m_dXSpacing);
                if (x >= Grid.right)
                    break;
                DrawSDL_DashedVLineNoLock(pDisplay, IPOINT(x, Grid.top),
                                          static_cast<unsigned>(Grid.GetHeight()), m_szDashSize,
                                          m_szDashGap, m_GridColor, true);
            }
        // Before the start both sets of lines show, while a direction is measured only its own,
        // and when the survey is done neither, because DrawPaths then draws the lines themselves.
        if (m_Stage == GVS_NOT_STARTED || m_Stage == GVS_PARALLEL_X)
            for (unsigned u = 0; Compare(u * m_dYSpacing, m_YRange.m_Last) <= 0; ++u)
            {
                const int y = LineRow(u * m_dYSpacing);
                if (y < Grid.top)
                    break;
                DrawSDL_DashedHLineNoLock(pDisplay, IPOINT(Grid.left, y),
                                          static_cast<unsigned>(Grid.GetWidth()), m_szDashSize,
                                          m_szDashGap, m_GridColor, false);
            }
    }
    UpdateSDL_Rect(pDisplay, Grid, true);
}

// A triangle standing on the edge where the current line starts, pointing
// along it: up from the bottom for lines along Y, right from the left edge
// for lines along X. Before the survey it marks the first line along Y.
void TGridViewSDL_Control::DrawArrow() const
{
    // Path numbers start at 1, so line uPath - 1 is the one marked. A length of 0 returns below,
    // before the half width would divide by it.
    const unsigned uPath = m_Stage == GVS_NOT_STARTED ? 1 : m_szPath;
    const int iLength = static_cast<int>(m_szArrowLength);
    if (m_Stage == GVS_DONE || uPath == 0 || iLength == 0)
        return;
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Grid = GetGridRect();
    const T_SDL_Clipper Clipper(pDisplay, Grid);
    const bool bAlongX = m_Stage == GVS_PARALLEL_X;
    const int iAt =
        bAlongX ? LineRow((uPath - 1) * m_dYSpacing) : LineColumn((uPath - 1) * m_dXSpacing);
    // Narrows from the base to one pixel: with length 10 and width 8 it is 9 x 5 / 10 = 4 at the
    // edge, which makes 9 pixels across, and 0 at the tip.
    const auto HalfWidth = [&](int i)
    { return (iLength - i - 1) * (static_cast<int>(m_szArrowWidth) / 2 + 1) / iLength; };
    {
        const T_SDL_SurfaceLocker Locker(pDisplay);
        for (int i = 0; i < iLength; ++i)
        {
            const int iHalf = HalfWidth(i);
            const unsigned uWidth = static_cast<unsigned>(2 * iHalf + 1);
            if (bAlongX)
                DrawSDL_VLineNoLock(pDisplay, IPOINT(Grid.left + i, iAt - iHalf), uWidth,
                                    m_ArrowColor);
            else
                DrawSDL_HLineNoLock(pDisplay, IPOINT(iAt - iHalf, Grid.bottom - 1 - i), uWidth,
                                    m_ArrowColor);
        }
    }
    const int iHalf = HalfWidth(0);
    const TRect<int> Box =
        bAlongX ? TRect<int>(Grid.left, iAt - iHalf, Grid.left + iLength, iAt + iHalf + 1)
                : TRect<int>(iAt - iHalf, Grid.bottom - iLength, iAt + iHalf + 1, Grid.bottom);
    UpdateSDL_Rect(pDisplay, Box, true);
}

// While a direction is measured its finished lines and the current one so
// far; at the end every line of both.
void TGridViewSDL_Control::DrawPaths() const
{
    switch (m_Stage)
    {
    case GVS_PARALLEL_Y:
        for (unsigned u = 0; u + 1 < m_szPath; ++u)
            DrawVPath(u, m_YRange);
        if (m_szPath > 0)
            DrawVPath(m_szPath - 1, TSegment<double>(m_YRange.m_First, m_dPosition));
        break;
    case GVS_PARALLEL_X:
        for (unsigned u = 0; u + 1 < m_szPath; ++u)
            DrawHPath(u, m_XRange);
        if (m_szPath > 0)
            DrawHPath(m_szPath - 1, TSegment<double>(m_XRange.m_First, m_dPosition));
        break;
    case GVS_DONE:
        for (unsigned u = 0, n = CountLines(m_XRange, m_dXSpacing); u < n; ++u)
            DrawVPath(u, m_YRange);
        for (unsigned u = 0, n = CountLines(m_YRange, m_dYSpacing); u < n; ++u)
            DrawHPath(u, m_XRange);
        break;
    default:
        break;
    }
}

// uPath counts from 0 and Extent is given in values of the Y axis. The bar is kept inside the grid
// with its full width, so the line at the very edge does not lose half of it. A piece of no length
// draws nothing.
void TGridViewSDL_Control::DrawVPath(unsigned uPath, const TSegment<double>& Extent) const
{
    if (Compare(Extent.m_First, Extent.m_Last) == 0)
        return;
    const TRect<int> Grid = GetGridRect();
    const int iWidth = static_cast<int>(m_szPathWidth);
    const int x =
        KeepWithin(LineColumn(uPath * m_dXSpacing) - iWidth / 2, Grid.left, Grid.right - iWidth);
    const int yA = KeepWithin(ExtentRow(Extent.m_Last), Grid.top, Grid.bottom - 1);
    const int yB = KeepWithin(ExtentRow(Extent.m_First), Grid.top, Grid.bottom - 1);
    // The rows of both ends are included, hence the 1 added at the bottom; consecutive pieces
    // share a row, which leaves no gap between them.
    TRect<int> Bar(x, std::min(yA, yB), x + iWidth, std::max(yA, yB) + 1);
    Bar &= Grid;
    FillSDL_Image(GetSDL_Screen(), Bar, m_PathColor, true);
}

void TGridViewSDL_Control::DrawHPath(unsigned uPath, const TSegment<double>& Extent) const
{
    if (Compare(Extent.m_First, Extent.m_Last) == 0)
        return;
    const TRect<int> Grid = GetGridRect();
    const int iHeight = static_cast<int>(m_szPathWidth);
    const int y =
        KeepWithin(LineRow(uPath * m_dYSpacing) - iHeight / 2, Grid.top, Grid.bottom - iHeight);
    const int xA = KeepWithin(ExtentColumn(Extent.m_First), Grid.left, Grid.right - 1);
    const int xB = KeepWithin(ExtentColumn(Extent.m_Last), Grid.left, Grid.right - 1);
    TRect<int> Bar(std::min(xA, xB), y, std::max(xA, xB) + 1, y + iHeight);
    Bar &= Grid;
    FillSDL_Image(GetSDL_Screen(), Bar, m_PathColor, true);
}

void TGridViewSDL_Control::DrawText() const
{
    if (m_Text.IsEmpty())
        return;
    SDL_Surface* pDisplay = GetSDL_Screen();
    const T_SDL_Clipper Clipper(pDisplay, m_Rect);
    const int iWidth = static_cast<int>(m_szTextWidth);
    const int iHeight = static_cast<int>(m_szTextHeight);
    const int x = (m_Rect.left + m_Rect.right - iWidth) / 2;
    const int y = (m_Rect.top + m_Rect.bottom - iHeight) / 2;
    const TRect<int> Box(x, y, x + iWidth, y + iHeight);
    // The box is blended with what lies below, so painting it twice on the same ground would make
    // it denser. The callers therefore draw it once on a fresh area or on one without a message.
    BlendFillSDL_Image(pDisplay, Box, m_TextBG_Color, m_dTextBG_Opacity, false);
    if (m_pFont)
        DrawClippedAlignedSDL_Text(pDisplay, m_pFont->m_pFont, m_Text, Box, TSize<int>(0, 0),
                                   MID_MID, m_TextColor, TSize<int>(0, 0));
    UpdateSDL_Rect(pDisplay, Box, true);
}

// The rectangle is all the geometry a node gives. The axes come later through SetXAxis and
// SetYAxis, which also require a positive spacing.
T_SDL_Control::TDefinition*
GridViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TGridViewSDL_Control::TDefinition> pDefinition(
        new TGridViewSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    pDefinition->m_bEnabled = Reader.Plain<bool>("Enabled", "false");
    pDefinition->m_pFont = Reader.Font(Reader.Text("Font", "[IDF_BIG_LABEL]"));
    pDefinition->m_szRulerSize = Reader.Value<unsigned>("RulerSize", "20");
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    YRB_CHECK(pDefinition->m_Rect.IsFlatValid());
    ReadColorIfPresent(Reader, "TextColor", pDefinition->m_TextColor);
    ReadColorIfPresent(Reader, "TextBG_Color", pDefinition->m_TextBG_Color);
    return pDefinition.release();
}

// ---------------------------------------------------------------------------
// The data view

namespace
{

const char* const UNSUPPORTED_DATA_VIEW_DEPTH = "Unsupported color depth for data view rendering.";

} // namespace

// Takes the lines off the picture and holds back their drawing while it lives, so several lines
// can be moved with one redraw. Under the lock SetLine and HideLine change the stored values only;
// locks may be nested.
TDataViewSDL_Control::TLinesUpdateLock::TLinesUpdateLock(TDataViewSDL_Control& View)
    : m_View(View), m_iUncaught(std::uncaught_exceptions())
{
    if (m_View.CanDraw())
        m_View.EraseLines();
    ++m_View.m_szLinesLockCount;
}

// Unwinding leaves the lines erased rather than drawing on.
TDataViewSDL_Control::TLinesUpdateLock::~TLinesUpdateLock() noexcept(false)
{
    // The count goes down first and in any case, also during unwinding; otherwise the view would
    // stay locked. More exceptions in flight than at construction mean that this one is unwinding.
    // The destructor is noexcept(false), because DrawLines may throw.
    if (--m_View.m_szLinesLockCount == 0 && std::uncaught_exceptions() <= m_iUncaught &&
        m_View.CanDraw())
        m_View.DrawLines();
}

TDataViewSDL_Control::TDataViewSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TDataViewSDL_ControlOwnDefinition(Definition)
{
    // Goes through the setters, so that the visible ranges are derived from the start and a
    // rectangle without room between its rulers is refused.
    SetHorzRange(TSegment<double>(0.0, 10.0), false, "");
    SetVertRange(TSegment<double>(0.0, 10.0), false, "", true, 0.0, 0.0, 0.0);
}

TRect<int> TDataViewSDL_Control::GetInnerRect() const
{
    const int iRuler = static_cast<int>(m_szRulerSize);
    return TRect<int>(m_Rect.left + (m_Rulers.left ? iRuler : 0),
                      m_Rect.top + (m_Rulers.top ? iRuler : 0),
                      m_Rect.right - (m_Rulers.right ? iRuler : 0),
                      m_Rect.bottom - (m_Rulers.bottom ? iRuler : 0));
}

bool TDataViewSDL_Control::HasDataRect() const
{
    return m_DataRect.right > m_DataRect.left && m_DataRect.bottom > m_DataRect.top;
}

// Every use of the picture passes here, so a rectangle beyond the screen
// buffer is refused before anything is read from it.
TRect<int> TDataViewSDL_Control::GetDataImageRect() const
{
    const TRect<int> Inner = GetInnerRect();
    // The rectangle is empty but stands at the inner area's corner, so functions that compute
    // columns from it still have a defined origin.
    if (!HasDataRect())
        return TRect<int>(Inner.left, Inner.top, Inner.left, Inner.top);
    YRB_CHECK(m_DataRect.right <= SB_WIDTH && m_DataRect.bottom <= SB_HEIGHT);
    return TRect<int>(Inner.left, Inner.top,
                      Inner.left + static_cast<int>(m_DataRect.right - m_DataRect.left),
                      Inner.top + static_cast<int>(m_DataRect.bottom - m_DataRect.top));
}

// Both visible ranges divide by the inner area's extent.
void TDataViewSDL_Control::SetHorzRange(const TSegment<double>& Range, bool bFlip,
                                        const YString& Units)
{
    YRB_CHECK(GetInnerRect().IsValid());
    m_HorzRange = Range;
    m_bHorzFlip = bFlip;
    // Stretched by one pixel's worth, so that the last value of the range falls on the last column
    // of the inner area and not one past it.
    m_HorzVisibleRange = WidenedRange(Range, GetInnerRect().GetWidth());
    m_HorzUnits = Units;
    Redraw(false);
}

void TDataViewSDL_Control::SetVertRange(const TSegment<double>& Range, bool bFlip,
                                        const YString& Units, bool bLinearRuler, double dRulerParam,
                                        double dRulerSpan, double dZeroFraction)
{
    YRB_CHECK(GetInnerRect().IsValid());
    m_VertRange = Range;
    m_bVertFlip = bFlip;
    m_VertVisibleRange = WidenedRange(Range, GetInnerRect().GetHeight());
    m_VertUnits = Units;
    m_bLinearVertRuler = bLinearRuler;
    m_dRulerParam = dRulerParam;
    m_dRulerSpan = dRulerSpan;
    m_dZeroFraction = dZeroFraction;
    Redraw(false);
}

// Lines added here start hidden, with colour 0; existing ones keep their values, and a smaller
// number drops the last ones. Nothing is drawn.
void TDataViewSDL_Control::SetNLines(bool bHorz, size_t szN)
{
    TArray<double, true>& Values = Lines(bHorz);
    TArray<unsigned, true>& Colors = LineColors(bHorz);
    const size_t szOld = Values.GetN();
    Values.SetN(szN, true);
    Colors.SetN(szN, true);
    for (size_t szI = szOld; szI < szN; ++szI)
    {
        Values[szI] = HiddenValue(bHorz);
        Colors[szI] = 0;
    }
}

TArray<double, true>& TDataViewSDL_Control::Lines(bool bHorz)
{
    return bHorz ? m_HorzLines : m_VertLines;
}

const TArray<double, true>& TDataViewSDL_Control::Lines(bool bHorz) const
{
    return bHorz ? m_HorzLines : m_VertLines;
}

TArray<unsigned, true>& TDataViewSDL_Control::LineColors(bool bHorz)
{
    return bHorz ? m_HorzLineColors : m_VertLineColors;
}

const TArray<unsigned, true>& TDataViewSDL_Control::LineColors(bool bHorz) const
{
    return bHorz ? m_HorzLineColors : m_VertLineColors;
}

// A horizontal line stands at a value of the vertical axis.
const TSegment<double>& TDataViewSDL_Control::LineAxis(bool bHorz) const
{
    return bHorz ? m_VertVisibleRange : m_HorzVisibleRange;
}

// A line is hidden by its value: one less than the first visible value fails IsLineInRange. There
// is no separate flag, so the value belongs to the range in force when the line was hidden.
double TDataViewSDL_Control::HiddenValue(bool bHorz) const
{
    return LineAxis(bHorz).m_First - 1;
}

bool TDataViewSDL_Control::IsLineInRange(bool bHorz, double dValue) const
{
    return HitsSegmentBounds(dValue, LineAxis(bHorz));
}

void TDataViewSDL_Control::CheckLine(bool bHorz, size_t szI) const
{
    if (bHorz)
        YRB_CHECK(szI < m_HorzLines.GetN());
    else
        YRB_CHECK(szI < m_VertLines.GetN());
}

// For an image of 100 columns from 20 on and a visible range of 0 to 10.1, the value 5 is 49
// columns in: column 69, or 120 - 1 - 49 = 70 when the axis is flipped.
int TDataViewSDL_Control::ValueColumn(double dValue) const
{
    const TRect<int> Image = GetDataImageRect();
    const int m = PixelOffset(dValue - m_HorzVisibleRange.m_First, Image.GetWidth(),
                              Span(m_HorzVisibleRange));
    return m_bHorzFlip ? Image.right - 1 - m : Image.left + m;
}

int TDataViewSDL_Control::ValueRow(double dValue) const
{
    const TRect<int> Image = GetDataImageRect();
    const int m = PixelOffset(dValue - m_VertVisibleRange.m_First, Image.GetHeight(),
                              Span(m_VertVisibleRange));
    return m_bVertFlip ? Image.bottom - 1 - m : Image.top + m;
}

// One pixel thick and as long as the picture. Drawing and restoring both take the place from here,
// so what is restored is exactly what was covered.
TRect<int> TDataViewSDL_Control::LineRect(bool bHorz, double dValue) const
{
    const TRect<int> Image = GetDataImageRect();
    if (bHorz)
    {
        const int y = ValueRow(dValue);
        return TRect<int>(Image.left, y, Image.right, y + 1);
    }
    const int x = ValueColumn(dValue);
    return TRect<int>(x, Image.top, x + 1, Image.bottom);
}

// The conditions for touching the lines on the display: a picture to restore from, no update lock
// and a visible control. When they fail the setters still store their values.
bool TDataViewSDL_Control::MayDrawLines() const
{
    return HasDataRect() && m_szLinesLockCount == 0 && CanDraw();
}

// The picture covers the inner area, so circle and lines are drawn after it, the lines on top.
void TDataViewSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    DrawRulers();
    DrawData(GetInnerRect());
    DrawCircle();
    DrawLines();
}

void TDataViewSDL_Control::DrawRulers() const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Inner = GetInnerRect();
    const int iRuler = static_cast<int>(m_szRulerSize);
    const unsigned uWidth = static_cast<unsigned>(std::max(0, Inner.GetWidth()));
    const TSegment<double> Horz = m_bHorzFlip ? Reversed(m_HorzVisibleRange) : m_HorzVisibleRange;
    const struct
    {
        bool m_bOn;
        int y;
        int m_iDirection;
    } HorzRulers[] = {{m_Rulers.top, Inner.top - iRuler, 1}, {m_Rulers.bottom, Inner.bottom, -1}};
    for (const auto& Ruler : HorzRulers)
        if (Ruler.m_bOn && uWidth > 0)
            DrawRuler(pDisplay, TPoint<int>(Inner.left, Ruler.y),
                      TSize<unsigned>(uWidth, m_szRulerSize), TSize<int>(Ruler.m_iDirection, 0),
                      Horz, m_HorzUnits, m_BG_Color, m_FG_Color, m_FG_Color, true, 0.0, 0.0);

    // A depth ruler starts where the ground is; above it the column is bare.
    const int iOffset =
        m_bLinearVertRuler ? 0 : PixelOffset(m_dZeroFraction, Inner.GetHeight(), 1.0);
    // The ground's share of the height goes off the ruler: a fraction of 0.1 of 400 rows leaves a
    // ruler of 360, starting 40 rows down. A linear ruler uses the full height.
    const int iLength = Inner.GetHeight() - iOffset;
    const TSegment<double> Vert = m_bVertFlip ? Reversed(m_VertVisibleRange) : m_VertVisibleRange;
    const struct
    {
        bool m_bOn;
        int m_xBand;
        int m_xRuler;
        int m_iDirection;
    } VertRulers[] = {{m_Rulers.left, m_Rect.left, Inner.left - iRuler, 1},
                      {m_Rulers.right, m_Rect.right - iRuler, Inner.right, -1}};
    for (const auto& Ruler : VertRulers)
    {
        if (!Ruler.m_bOn)
            continue;
        // The bare part reaches from the control's top over the corner down to where the ruler
        // starts, so no old pixels remain above it.
        if (iOffset > 0)
            FillSDL_Image(pDisplay,
                          TRect<int>(Ruler.m_xBand, m_Rect.top, Ruler.m_xBand + iRuler,
                                     m_Rect.top + iRuler + iOffset),
                          m_BG_Color, true);
        if (iLength > 0)
            DrawRuler(pDisplay, TPoint<int>(Ruler.m_xRuler, Inner.top + iOffset),
                      TSize<unsigned>(m_szRulerSize, static_cast<unsigned>(iLength)),
                      TSize<int>(0, Ruler.m_iDirection), Vert, m_VertUnits, m_BG_Color, m_FG_Color,
                      m_FG_Color, m_bLinearVertRuler, m_dRulerParam, m_dRulerSpan);
    }

    const struct
    {
        bool m_bOn;
        int x;
        int y;
    } Corners[] = {
        {m_Rulers.left && m_Rulers.top, m_Rect.left, m_Rect.top},
        {m_Rulers.right && m_Rulers.top, m_Rect.right - iRuler, m_Rect.top},
        {m_Rulers.left && m_Rulers.bottom, m_Rect.left, m_Rect.bottom - iRuler},
        {m_Rulers.right && m_Rulers.bottom, m_Rect.right - iRuler, m_Rect.bottom - iRuler},
    };
    // A corner exists only where two rulers meet; otherwise that place belongs to a ruler or to
    // the inner area.
    for (const auto& Corner : Corners)
        if (Corner.m_bOn)
            FillSDL_Image(pDisplay,
                          TRect<int>(Corner.x, Corner.y, Corner.x + iRuler, Corner.y + iRuler),
                          m_BG_Color, true);
}

// Paints a part of the inner area from the screen buffer, or in the background colour where the
// picture does not reach. It is also the eraser for lines and circle, since it restores what they
// covered.
void TDataViewSDL_Control::DrawData(TRect<int> Rect) const
{
    SDL_Surface* pDisplay = GetSDL_Screen();
    const TRect<int> Inner = GetInnerRect();
    const T_SDL_Clipper Clipper(pDisplay, Inner);
    if (!HasDataRect())
    {
        FillSDL_Image(pDisplay, Rect, m_BG_Color, true);
        return;
    }
    const TRect<int> Image = GetDataImageRect();
    TRect<int> Around[4];
    const size_t szAround = SubtractRect(Rect, Image, Around);
    for (size_t szI = 0; szI < szAround; ++szI)
        FillSDL_Image(pDisplay, Around[szI], m_BG_Color, true);
    Rect &= Image;
    // Applied by hand, because the copy below writes rows directly and does not follow SDL's clip
    // rectangle.
    Rect &= GetSDL_ClipRect(pDisplay);
    if (!Rect.IsValid())
        return;
    // Translates from the display to the buffer: with the picture's part starting at buffer column
    // 50 and the inner area at 20, display column 30 comes from column 60.
    const TRect<unsigned> Source(m_DataRect.left + static_cast<unsigned>(Rect.left - Inner.left),
                                 m_DataRect.top + static_cast<unsigned>(Rect.top - Inner.top),
                                 m_DataRect.left + static_cast<unsigned>(Rect.right - Inner.left),
                                 m_DataRect.top + static_cast<unsigned>(Rect.bottom - Inner.top));
    sdl_draw_detail::SwitchOnPixelType(pDisplay, UNSUPPORTED_DATA_VIEW_DEPTH,
                                       [&](auto Pixel)
                                       {
                                           using T = decltype(Pixel);
                                           const T_SDL_SurfaceLocker Locker(pDisplay);
                                           DrawDataBPP<T>(Source, Rect.GetTopLeft());
                                       });
    UpdateSDL_Rect(pDisplay, Rect, true);
}

void TDataViewSDL_Control::DrawLine(bool bHorz, size_t szI) const
{
    CheckLine(bHorz, szI);
    // Under an update lock nothing is drawn; the end of the last lock draws the lines together.
    if (m_szLinesLockCount != 0)
        return;
    SDL_Surface* pDisplay = GetSDL_Screen();
    // Only where DrawData can restore what the line covers: a line at the
    // visible range's end lies one past the picture, on the ruler when the
    // picture fills the inner area.
    const T_SDL_Clipper Clipper(pDisplay, GetInnerRect());
    const TRect<int> Rect = LineRect(bHorz, Lines(bHorz)[szI]);
    const unsigned uColor = LineColors(bHorz)[szI];
    {
        const T_SDL_SurfaceLocker Locker(pDisplay);
        // The dashes start at the axis's first value.
        if (bHorz)
            DrawSDL_DashedHLineNoLock(pDisplay, Rect.GetTopLeft(),
                                      static_cast<unsigned>(Rect.GetWidth()), m_szDashLength,
                                      m_szGapLength, uColor, m_bHorzFlip);
        else
            DrawSDL_DashedVLineNoLock(pDisplay, Rect.GetTopLeft(),
                                      static_cast<unsigned>(Rect.GetHeight()), m_szDashLength,
                                      m_szGapLength, uColor, m_bVertFlip);
    }
    UpdateSDL_Rect(pDisplay, Rect, true);
}

void TDataViewSDL_Control::DrawHorzLine(size_t szI) const
{
    DrawLine(true, szI);
}

void TDataViewSDL_Control::DrawVertLine(size_t szI) const
{
    DrawLine(false, szI);
}

void TDataViewSDL_Control::DrawLines() const
{
    if (!HasDataRect() || m_szLinesLockCount != 0)
        return;
    // Vertical lines first, so that the horizontal ones lie on top where they cross; within a
    // direction the higher index covers the lower one.
    for (const bool bHorz : {false, true})
        for (size_t szI = 0; szI < Lines(bHorz).GetN(); ++szI)
            if (IsLineInRange(bHorz, Lines(bHorz)[szI]))
                DrawLine(bHorz, szI);
}

void TDataViewSDL_Control::EraseLines() const
{
    if (!HasDataRect())
        return;
    for (const bool bHorz : {false, true})
        for (size_t szI = 0; szI < Lines(bHorz).GetN(); ++szI)
            if (IsLineInRange(bHorz, Lines(bHorz)[szI]))
                DrawData(LineRect(bHorz, Lines(bHorz)[szI]));
}

// Moves a line or changes its colour with as little drawing as possible. A new colour at the same
// place is painted over the old one; a moved line has its old place restored from the picture
// first.
void TDataViewSDL_Control::SetLine(bool bHorz, size_t szI, double dValue, unsigned uColor)
{
    CheckLine(bHorz, szI);
    double& dOld = Lines(bHorz)[szI];
    unsigned& uOldColor = LineColors(bHorz)[szI];
    if (Compare(dOld, dValue) == 0)
    {
        if (uOldColor == uColor)
            return;
        uOldColor = uColor;
        if (MayDrawLines() && IsLineInRange(bHorz, dValue))
            DrawLine(bHorz, szI);
        return;
    }
    const bool bDraw = MayDrawLines();
    // Restoring the old row or column may cut lines that cross it.
    const bool bErase = bDraw && IsLineInRange(bHorz, dOld);
    if (bErase)
        DrawData(LineRect(bHorz, dOld));
    // dOld refers to the stored value itself, so it may change only after the old place has been
    // restored. Restoring can cut other lines, and therefore all of them are drawn again below; if
    // the old line was hidden, the new one alone is enough.
    dOld = dValue;
    uOldColor = uColor;
    if (bErase)
        DrawLines();
    else if (bDraw && IsLineInRange(bHorz, dValue))
        DrawLine(bHorz, szI);
}

// Does nothing for a line that is already out of range. The place is restored before the value
// changes, and the remaining lines are drawn again because the erased strip may have cut them.
void TDataViewSDL_Control::HideLine(bool bHorz, size_t szI)
{
    CheckLine(bHorz, szI);
    double& dValue = Lines(bHorz)[szI];
    if (!IsLineInRange(bHorz, dValue))
        return;
    const bool bDraw = MayDrawLines();
    if (bDraw)
        DrawData(LineRect(bHorz, dValue));
    dValue = HiddenValue(bHorz);
    if (bDraw)
        DrawLines();
}

void TDataViewSDL_Control::SetHorzLine(size_t szI, double dValue, unsigned uColor)
{
    SetLine(true, szI, dValue, uColor);
}

void TDataViewSDL_Control::SetVertLine(size_t szI, double dValue, unsigned uColor)
{
    SetLine(false, szI, dValue, uColor);
}

void TDataViewSDL_Control::HideHorzLine(size_t szI)
{
    HideLine(true, szI);
}

void TDataViewSDL_Control::HideVertLine(size_t szI)
{
    HideLine(false, szI);
}

TPoint<int> TDataViewSDL_Control::GetCirclePoint() const
{
    return TPoint<int>(ValueColumn(m_dCircleX), ValueRow(m_dCircleY));
}

// Measured on the horizontal axis for both directions, so the outline is round in pixels even if
// the axes have different scales. A radius of 2 on 100 columns for a span of 10.1 is 19 pixels.
int TDataViewSDL_Control::GetCircleRadius() const
{
    return PixelOffset(m_dCircleRadius, GetDataImageRect().GetWidth(), Span(m_HorzVisibleRange));
}

void TDataViewSDL_Control::DrawCircle() const
{
    if (!m_bCircleShown || !HasDataRect())
        return;
    SDL_Surface* pDisplay = GetSDL_Screen();
    const T_SDL_Clipper Clipper(pDisplay, GetDataImageRect());
    const TPoint<int> Centre = GetCirclePoint();
    const int iRadius = GetCircleRadius();
    {
        const T_SDL_SurfaceLocker Locker(pDisplay);
        DrawSDL_CircleNoLock(pDisplay, Centre, iRadius, m_CircleColor);
    }
    // The outline's blocks reach a pixel beyond the radius.
    const int iReach = std::abs(iRadius) + 2;
    const TRect<int> Clip = GetSDL_ClipRect(pDisplay);
    // Centre and radius come from PixelOffset, whose results stay within 16777216 either way, so
    // these sums cannot overflow an int. The box is then cut to the clip, since only that part was
    // painted.
    TRect<int> Box(std::max(Centre.x - iReach, 0), std::max(Centre.y - iReach, 0),
                   std::min(Centre.x + iReach, Clip.right),
                   std::min(Centre.y + iReach, Clip.bottom));
    Box &= Clip;
    if (Box.IsValid())
        UpdateSDL_Rect(pDisplay, Box, true);
}

// Unlike the lines, the circle does not wait for an update lock.
bool TDataViewSDL_Control::MayDrawCircle() const
{
    return HasDataRect() && CanDraw();
}

// Restores the whole picture, which removes a circle drawn earlier, and then draws the new one.
// The values are stored in any case, so a view that cannot draw yet shows the circle at its next
// full drawing.
void TDataViewSDL_Control::SetCircle(double dX, double dY, double dRadius, unsigned uColor)
{
    if (MayDrawCircle())
        DrawData(GetDataImageRect());
    m_dCircleX = dX;
    m_dCircleY = dY;
    m_CircleColor = uColor;
    m_dCircleRadius = dRadius;
    m_bCircleShown = true;
    if (MayDrawCircle())
        DrawCircle();
}

// Brings back the circle with the values last given to SetCircle.
void TDataViewSDL_Control::ShowCircle()
{
    m_bCircleShown = true;
    if (!MayDrawCircle())
        return;
    DrawData(GetDataImageRect());
    DrawCircle();
}

void TDataViewSDL_Control::HideCircle()
{
    if (MayDrawCircle())
        DrawData(GetDataImageRect());
    m_bCircleShown = false;
}

// The four rulers are on unless the node says otherwise, and the view is not enabled by default.
// Ranges, lines, circle and the picture's part of the buffer are not read from the node.
T_SDL_Control::TDefinition*
DataViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TDataViewSDL_Control::TDefinition> pDefinition(
        new TDataViewSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    pDefinition->m_bEnabled = Reader.Plain<bool>("Enabled", "false");
    pDefinition->m_Rulers = Reader.Value<TRect<bool>>("Rulers", "[true;true - true;true)");
    pDefinition->m_szRulerSize = Reader.Value<unsigned>("RulerSize", "20");
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    YRB_CHECK(pDefinition->m_Rect.IsFlatValid());
    return pDefinition.release();
}
