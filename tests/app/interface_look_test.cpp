// The look of every screen the unit has so far, from each interface file
// that comes with it, on the display as the shipped "sdlsettings.conf" sets it
// up: the message boxes with the file's own texts, the logo on its
// background, the start screen, the main menu and the settings screens. Each picture is saved as
// "interface_look_*.png" in the working folder (the build tree under CTest) for a person to look
// at; its pixels show that the focus band frames the focused button alone and that every text
// stands out clearly from what lies under it, uncut.

#include "app/3d_project_settings_screen.h"
#include "app/common.h"
#include "app/cs_project_setting_screen.h"
#include "app/helpers.h"
#include "app/material_type_screen.h"
#include "app/message_screens.h"
#include "app/system_calibration_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "app/2d_project_screen.h"
#include "app/3d_project_screen.h"
#include "app/3d_screen_furniture.h"
#include "app/common.h"
#include "app/cu_link.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/box_looks.h"
#include "support/settings_screen_fixture.h"
#include "support/text_gaps.h"
#include "support/text_look.h"
#include "support/texts_fit.h"
#include "support/ytl_text.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Outdoor legibility: the focus band reaches 3:1 against the screen's
// background (texts against what lies under them: MIN_TEXT_CONTRAST).
const double MIN_BAND_CONTRAST = 3.0;
// The message control's border.
const int NOTICE_BORDER = 8;
// The hidden sequence that closes a box, and the box's result for it.
const unsigned CLOSE_ID = 9;
const int CLOSE_RESULT = 9 + 128;

struct TLanguageFile
{
    const char* pszFile;
    const char* pszTag;
    const char* pszThirdButton; // the text the program gives the third button
};

const TLanguageFile LANGUAGE_FILES[] = {
    {"pre_interface.conf", "start", "Later"},
    {"interface.conf", "en", "Later"},
    {"interface_de.conf", "de", "Sp\xE4ter"},
};

// A message box as a screen shows it, and the button that has the focus.
struct TBox
{
    const char* pszName;
    unsigned uScreen;
    unsigned uCaption;
    unsigned uText;
    unsigned uFocus; // UINT_MAX: none
};

const TBox BOXES[] = {
    {"message", SCREEN_MESSAGE, STRING_ERROR_CAPTION, STRING_PROJECT_DISK_ERASED, CONTROL_OK},
    {"yes_no", SCREEN_YES_NO_MESSAGE, STRING_PLEASE_WAIT, STRING_CONFIG_DISK_ERASED, CONTROL_NO},
    {"yes_no_cancel", SCREEN_YES_NO_CANCEL_MESSAGE, STRING_PLEASE_WAIT, STRING_CONFIG_DISK_ERASED,
     CONTROL_CANCEL},
    {"callback", SCREEN_CALLBACK_MESSAGE, STRING_PLEASE_WAIT, STRING_DISK_CHECK, UINT_MAX},
};

// The screens the running unit shows beyond the boxes, in the language files
// only: each with the control that the program shows only at times shown.
struct TScreenLook
{
    const char* pszName;
    unsigned uScreen;
    unsigned uShown;
    unsigned uFocus; // UINT_MAX: none
};

const TScreenLook SCREENS[] = {
    {"start", SCREEN_START, CONTROL_NO_CU_HINT, UINT_MAX},
    {"main", SCREEN_MAIN, CONTROL_SYSTEM_CALIBRATION, CONTROL_NEW_2D},
};

// ---------------------------------------------------------------------------
// Texts that fit

// Of the texts, the position of the one widest in the font.
size_t WidestOf(_sge_TTFont* pFont, const std::vector<YString>& Texts)
{
    size_t szWidest = 0;
    size_t szWidestWidth = 0;
    for (size_t szI = 0; szI < Texts.size(); ++szI)
    {
        const size_t szWidth = GetSDL_TextSize(pFont, Texts[szI]).width;
        if (szWidth > szWidestWidth)
        {
            szWidest = szI;
            szWidestWidth = szWidth;
        }
    }
    return szWidest;
}

// The loaded file's string; empty where the file holds none (the start-up
// file holds few).
YString HeldString(unsigned uID)
{
    YString Held;
    ErrorTextOf([&] { Held = g_ProjectDeviceGlobals.m_Resources.GetString(uID); });
    return Held;
}

// Of the strings, the one widest in the font.
template <class TStrings> unsigned WidestString(_sge_TTFont* pFont, const TStrings& Strings)
{
    const std::vector<unsigned> IDs(std::begin(Strings), std::end(Strings));
    std::vector<YString> Texts;
    for (const unsigned uID : IDs)
        Texts.push_back(HeldString(uID));
    return IDs[WidestOf(pFont, Texts)];
}

_sge_TTFont* FontOf(const T_SDL_Control* pControl)
{
    return dynamic_cast<const TButtonSDL_Control&>(*pControl).GetFont()->m_pFont;
}

// Of the strings a button may show, the widest in its font.
unsigned Widest(const T_SDL_Control* pControl, std::initializer_list<unsigned> Strings)
{
    return WidestString(FontOf(pControl), Strings);
}

// Of the texts a button may show, the widest in its font.
YString WidestText(const T_SDL_Control* pControl, const std::vector<YString>& Texts)
{
    return Texts[WidestOf(FontOf(pControl), Texts)];
}

// A notice shown over the screen with the text, its texts checked (inside
// its border, which clips them) and its frame on the display; then gone.
void CheckNoticeTexts(T_SDL_Control& Notice, const YString& Text)
{
    Notice.SetText(Text);
    Notice.ShowOverlaid(false);
    CheckControlTexts(Notice);
    EXPECT_TRUE(Inside(Notice.GetRect(), WholeDisplay()))
        << "notice " << Notice.GetID() << " at " << RectText(Notice.GetRect())
        << " leaves the display";
    Notice.HideOverlaid();
}

// A text of a list's column within the column's width, clear of its edges
// by the offset.
void ExpectInColumn(const T_SGE_Font* pFont, const YString& Cell, size_t szWidth, size_t szOffset)
{
    EXPECT_LE(GetSDL_TextSize(pFont->m_pFont, Cell).width + 2 * szOffset, szWidth)
        << "\"" << Text(Cell) << "\"";
}

// Each title and cell of the list within its column, and the list on the
// display with the scroll strip it shows once its rows outnumber its window:
// the arrows between a line at either side, right of the columns.
void CheckListColumns(const TListSDL_Control& List, const TListSDL_Control::TDefinition& Definition)
{
    SCOPED_TRACE("list " + std::to_string(Definition.m_ID));
    TRect<int> Reach = List.GetRect();
    Reach.right = Reach.left;
    for (size_t szColumn = 0; szColumn < Definition.m_Columns.GetN(); ++szColumn)
    {
        const TListSDL_Control::TDefinition::TColumn& Column = Definition.m_Columns[szColumn];
        Reach.right += static_cast<int>(Column.m_szWidth);
        ExpectInColumn(Definition.m_pHeaderFont, Column.m_Title, Column.m_szWidth,
                       Definition.m_szTextsEdgeOffset);
        for (size_t szRow = 0; szRow < List.GetItemCount(); ++szRow)
            ExpectInColumn(Definition.m_pItemFont, List.GetItem(szRow, szColumn), Column.m_szWidth,
                           Column.m_szEdgeOffset);
    }
    Reach.right += Definition.m_pArrowUpImage->m_pSurface->w + 2;
    EXPECT_TRUE(Inside(Reach, WholeDisplay()))
        << "the list with its scroll strip at " << RectText(Reach) << " leaves the display";
}

// The lists a screen's definition holds.
std::vector<const TListSDL_Control::TDefinition*> ListsOf(const T_SDL_InterfaceDefinition& Layout)
{
    std::vector<const TListSDL_Control::TDefinition*> Lists;
    for (auto Iter = Layout.m_ControlDefinitions.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if (const auto* pDefinition =
                dynamic_cast<const TListSDL_Control::TDefinition*>(Iter->Get()))
            Lists.push_back(pDefinition);
    return Lists;
}

// Every list of the screen laid out from the definition.
void CheckEveryList(T_SDL_Interface& Screen, const T_SDL_InterfaceDefinition& Layout)
{
    for (const TListSDL_Control::TDefinition* pDefinition : ListsOf(Layout))
        CheckListColumns(dynamic_cast<const TListSDL_Control&>(*Screen[pDefinition->m_ID]),
                         *pDefinition);
}

// The air-signal search's instruction with its longest unit.
YString LongestAirSignalInstruction()
{
    YString Longest;
    for (const TUnits Units : {UNITS_SI, UNITS_IMP})
        for (const bool bSmall : {false, true})
        {
            TTokens Tokens;
            Tokens.Add("[units]", GetLongUnitDescLC(Units, bSmall));
            const YString Text = Tokens.Process(
                g_ProjectDeviceGlobals.m_Resources.GetString(STRING_CAL_AIR_SIGNAL_PREPARE));
            if (Text.GetLength() > Longest.GetLength())
                Longest = Text;
        }
    return Longest;
}

// The live trace with the longest texts it draws: the deepest depth range
// in the small unit, its ruler, the guide lines and the EM values at their
// widest, or no EM block, which antennas without EM values show.
void SetLongTraceView(T_SDL_Control& Control, bool bEM_Block = true)
{
    auto& View = dynamic_cast<TTraceViewSDL_Control&>(Control);
    const std::vector<float> Trace(View.GetRect().GetHeight(), 0.5f);
    View.SetTraceData(Trace.data(), static_cast<unsigned>(Trace.size()), 10, false);
    const float EM[4] = {-1, -1, -1, -1};
    View.SetEM_Data(bEM_Block ? EM : nullptr);
    View.m_dDepthRange = 9999.99;
    View.m_dRulerSpan = 9999.99;
    View.m_RulerUnits = YString("[") + GetUnitDesc(UNITS_SI, true) + "]";
    View.m_bShowGuideLines = true;
    View.SetGuideRow(1, 100);
    View.SetGuideRow(2, 200);
}

// The captions and texts the program shows in its boxes; a file that does
// not hold one has it empty.
const std::vector<unsigned> BOX_CAPTIONS = {STRING_ERROR_CAPTION, STRING_PLEASE_WAIT,
                                            STRING_QUESTION_CAPTION};
const std::vector<unsigned> BOX_TEXTS = {
    STRING_PROJECT_DISK_ERASED,    STRING_CONFIG_DISK_ERASED, STRING_DISK_CHECK,
    STRING_PROJECT_DISK_NOT_FORMATTED, STRING_CONFIG_DISK_NOT_FORMATTED,
    STRING_SWITCH_OFF_QUESTION,    STRING_LINK_LOST,          STRING_LINK_LOST_SAVE_QUESTION,
    STRING_CAL_SAVE_QUESTION,      STRING_SM_SAVE_QUESTION,   STRING_DELETE_WHEEL_QUESTION,
    STRING_WHEEL_NAME_TAKEN,       STRING_WHEEL_NAME_EMPTY,   STRING_CFG_SAVE_FAILED,
    STRING_NO_WHEEL_SELECTED,      STRING_LAST_WHEEL,         STRING_WHEEL_NOT_EDITABLE,
    STRING_WHEEL_COUNT_FAILED,     STRING_TOO_FEW_PULSES,     STRING_3D_PROCESSING,
    STRING_3D_NO_MEMORY,           STRING_3D_READ_FAILED,     STRING_LEAVE_GRID,
    STRING_OLDER_SYSTEM,           STRING_NO_USB_STICK,       STRING_NO_SYSTEM_ON_STICK,
    STRING_STICK_SYSTEM_DAMAGED,   STRING_FORMAT_QUESTION,    STRING_SETTINGS_RESTORED,
    STRING_RESTORE_FAILED,         STRING_UPGRADE_DONE,       STRING_STICK_SETTINGS_TAKEN,
    STRING_STICK_SETTINGS_DAMAGED, STRING_DISK_ERROR,         STRING_3D_OPEN_FAILED,
    STRING_DELETE_FILES_QUESTION,  STRING_CS_OPEN_FAILED,     STRING_EXPORT_DONE,
    STRING_NOTHING_SELECTED,       STRING_EXPORT_FAILED,      STRING_REPLACE_EXISTING,
    STRING_IMPORT_FAILED,          STRING_STICK_NOT_RELEASED, STRING_TRACES_LOST,
    STRING_PROJECT_WRITE_FAILED,   STRING_SCREENSHOT_FAILED,  STRING_3D_SCREENSHOT_FAILED,
    STRING_PROFILE_OPEN_FAILED,    STRING_PROFILE_NOT_SHOWN,  STRING_TRACES_LOST_AT_START,
    STRING_TRACES_LOST_AT_END,     STRING_LINE_START_LOST,    STRING_TRACES_MAY_BE_LOST_AT_START,
    STRING_LINE_START_MAY_BE_LOST};

// The widest of the strings in the boxes' font (a string the file does not
// hold counts as empty: the start-up file's table ends early).
const char* WidestBoxString(const std::vector<unsigned>& Strings)
{
    const T_SDL_ResourceStorage& Resources = g_ProjectDeviceGlobals.m_Resources;
    return Resources.GetString(
        WidestString(Resources.GetFont(FONT_LABEL_MEDIUM)->m_pFont, Strings));
}

// ---------------------------------------------------------------------------
// The longest values the program writes into each screen

typedef std::function<void(T_SDL_Interface&)> TFill;

const char* String(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

// The widest depth range text: the longest depth name with the deepest
// range of the 250 MHz antenna in each unit (39.3 m in air).
YString LongestDepthDesc()
{
    YString Longest;
    const struct
    {
        TUnits Units;
        bool bSmall;
        double dDepth;
    } Depths[] = {{UNITS_SI, true, 3932.2},
                  {UNITS_SI, false, 39.32},
                  {UNITS_IMP, true, 1548.1},
                  {UNITS_IMP, false, 129.01}};
    for (const TDepth Depth : {DEPTH_SHALLOW, DEPTH_MEDIUM, DEPTH_DEEP})
        for (const auto& In : Depths)
        {
            const YString Text = GetDepthValueDesc(Depth, In.dDepth, In.Units, In.bSmall);
            if (Text.GetLength() > Longest.GetLength())
                Longest = Text;
        }
    return Longest;
}

void FillStart(T_SDL_Interface& Screen)
{
    Screen[CONTROL_NO_CU_HINT]->Show(true);
    Screen.SetControlText(CONTROL_VERSION, GetVersionString(true));
}

void FillMain(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_VERSION, GetVersionString(true));
}

// The widest caption and text any box shows, the third button's text.
void FillBox(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_MESSAGE_CAPTION, WidestBoxString(BOX_CAPTIONS));
    Screen.SetControlText(CONTROL_MESSAGE_TEXT, WidestBoxString(BOX_TEXTS));
    if (Screen.FindControl(CONTROL_CANCEL).IsValid() && Screen.FindControl(CONTROL_YES).IsValid())
        Screen.SetControlText(CONTROL_CANCEL, WidestBoxString({STRING_CAL_SAVE_CANCEL}));
}

// The radargram's rulers with their longest labels and units: a profile
// thousands of units long, the deepest depth range in the small unit.
void SetLongRulers(TMeasViewSDL_Control& View)
{
    View.m_XUnits = YString("[") + GetUnitDesc(UNITS_IMP, false) + "]";
    View.m_dXOrigin = 9990;
    View.m_dXStep = 0.01;
    View.m_YUnits = YString("[") + GetUnitDesc(UNITS_SI, true) + "]";
    View.m_YRange = TSegment<double>(0, 9999);
    View.m_bLinearDepth = true;
}

// The antenna, material and free-space labels with their longest texts.
void FillStatusLabels(T_SDL_Interface& Screen)
{
    TMaterial Material;
    Material.m_Name = "User-defined";
    Screen[CONTROL_ANTENNA_LABEL]->SetText(YString("2000 MHz, ") + LongestDepthDesc());
    Screen[CONTROL_MATERIAL_LABEL]->SetText(Material.GetDesc(984.3, UNITS_IMP));
    Screen[CONTROL_FREE_SPACE_LABEL]->SetText("100%");
}

// The labels every measuring screen with a radargram fills, with their
// longest texts, the start/stop button with the widest of its texts and its
// mark.
void FillMeasuringScreen(T_SDL_Interface& Screen)
{
    FillStatusLabels(Screen);
    Screen[CONTROL_ACQ_MODE_LABEL]->SetText(GetAcqModeDesc(AM_WHEEL) + " Standard wheel: 0.033 " +
                                            GetUnitDesc(UNITS_IMP, false));
    SetLongRulers(dynamic_cast<TMeasViewSDL_Control&>(*Screen[CONTROL_MEAS_VIEW]));
    SetStartStopLook(
        *StartStopButton(Screen),
        Widest(Screen[CONTROL_START_STOP], {STRING_START, STRING_STOP, STRING_STOPPING}),
        IMAGE_STOP_NORMAL);
}

void FillMigration(T_SDL_Interface& Screen)
{
    FillMeasuringScreen(Screen);
    for (const unsigned uSwitch : {CONTROL_MIGRATION, CONTROL_OVERLAY_SWITCH})
        Screen[uSwitch]->SetText(Screen[uSwitch]->GetText() + GetOnOffString(false));
}

// The longest project name, distance and direction, the repeat and marker
// buttons enabled as while a profile records (a disabled button's text may
// fade).
void FillCS_Project(T_SDL_Interface& Screen)
{
    FillMeasuringScreen(Screen);
    Screen[CONTROL_PROJECT_NAME]->SetText("ZEP_9999");
    Screen[CONTROL_CS_DISTANCE_VALUE]->SetText(YString("3280.84 ") + GetUnitDesc(UNITS_IMP, false));
    Screen[CONTROL_CS_DIRECTION_VALUE]->SetText(String(Widest(
        Screen[CONTROL_CS_DIRECTION_VALUE], {STRING_CS_DIRECTION_CLEAR, STRING_CS_DIRECTION_SET})));
    Screen[CONTROL_CS_REPEAT_PROFILE]->Enable(true);
    Screen[CONTROL_MARKER]->Enable(true);
}

// The longest name the screen shows: a CS profile's, which the file list
// opens on it, of a project with a hundred profiles and more.
void Fill2D_Profile(T_SDL_Interface& Screen)
{
    FillMeasuringScreen(Screen);
    Screen[CONTROL_PROJECT_NAME]->SetText("ZEP_9999_P999");
    Screen[CONTROL_MIGRATION]->SetText(Screen[CONTROL_MIGRATION]->GetText() +
                                       GetOnOffString(false));
}

// The line caption at its widest: the largest grid in inches.
YString LongestLineCaption()
{
    return YString(String(STRING_LINE_CAPTION)) + " " + 399.9;
}

// The longest project name, grid lengths and wheel name; the start/stop
// button with the widest of its texts; the grid view with the widest ruler
// labels, of the largest grid in inches, and the widest line caption.
void Fill3D_Project(T_SDL_Interface& Screen)
{
    FillStatusLabels(Screen);
    Screen[CONTROL_PROJECT_NAME]->SetText("3D_9999");
    for (const unsigned uID :
         {CONTROL_GRID_WIDTH_VALUE, CONTROL_GRID_HEIGHT_VALUE, CONTROL_LINE_SPACING_VALUE})
        Screen[uID]->SetText(YString("400.0 ") + GetUnitDesc(UNITS_IMP, true));
    Screen[CONTROL_WHEEL_LABEL]->SetText("Standard wheel");
    SetStartStopLook(*StartStopButton(Screen),
                     Widest(Screen[CONTROL_START_STOP], {STRING_START, STRING_STOP, STRING_STOPPING,
                                                         STRING_START_LINE, STRING_EVALUATE}),
                     IMAGE_EVALUATE_NORMAL);
    auto& View = dynamic_cast<TGridViewSDL_Control&>(*Screen[CONTROL_GRID_VIEW]);
    const YString Inches = YString("[") + GetUnitDesc(UNITS_IMP, true) + "]";
    View.SetXAxis(TSegment<double>(0, 400), 2, YString("X ") + Inches);
    View.SetYAxis(TSegment<double>(0, 400), 2, YString("Y ") + Inches);
    View.SetMessage(LongestLineCaption());
}

void FillFiltersSettings(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_ANTENNA_TEXT, YString("2000 MHz, ") + LongestDepthDesc());
    Screen.SetControlText(CONTROL_USE_FIR_VALUE, GetOnOffString(false));
    const char* pszUnits = String(STRING_FIR_UNITS);
    WriteEditedInteger(Screen[CONTROL_FIR_HIGH_VALUE], 50, pszUnits);
    WriteEditedInteger(Screen[CONTROL_FIR_LOW_VALUE], 20, pszUnits);
    for (const unsigned uID : {CONTROL_TG_LIN_VALUE, CONTROL_TG_EXP_VALUE, CONTROL_TG_START_VALUE})
        WriteEditedInteger(Screen[uID], 3000, nullptr);
    WriteEditedInteger(Screen[CONTROL_TG_GAIN_VALUE], 255, nullptr);
    SetLongTraceView(*Screen[CONTROL_TRACE_VIEW]);
}

// A CS project in wheel mode, the filters button shown, an antenna without
// EM values; the lists open only while choosing.
void FillGeneralSettings(T_SDL_Interface& Screen)
{
    for (const unsigned uID :
         {CONTROL_GS_TIME_INTERVAL, CONTROL_GS_TIME_INTERVAL_VALUE, CONTROL_NO_AIR_SIGNAL})
        Screen[uID]->Show(false);
    Screen.SetControlText(CONTROL_GS_PROJECT_TYPE_TEXT, GetProjectTypeDesc(PT_ZEP));
    Screen.SetControlText(CONTROL_ANTENNA_TEXT, "2000 MHz");
    Screen.SetControlText(CONTROL_CAL_DEPTH_TEXT, LongestDepthDesc());
    Screen.SetControlText(CONTROL_GS_MATERIAL_TEXT, "User-defined (0.984 ft/us)");
    Screen.SetControlText(CONTROL_GS_ACQ_MODE_TEXT, GetAcqModeDesc(AM_WHEEL));
    WriteEditedFloat(Screen[CONTROL_GS_POINT_INTERVAL_VALUE], 100.0, 1,
                     GetUnitDesc(UNITS_SI, true));
    Screen.SetControlText(CONTROL_GS_WHEEL_TEXT, "Standard wheel");
    SetLongTraceView(*Screen[CONTROL_TRACE_VIEW], false);
}

// The live trace stands where the notice of a missing air signal would.
void FillSystemCalibration(T_SDL_Interface& Screen)
{
    Screen[CONTROL_NO_AIR_SIGNAL]->Show(false);
}

// The system menu's values at their longest on the page shown by
// bSecondPage (which the page switch, focused, has shown).
void FillSystemMenuPage(T_SDL_Interface& Screen, bool bSecondPage)
{
    const std::vector<unsigned> Pages[2] = {
        {CONTROL_SM_LANGUAGE, CONTROL_SM_LANGUAGE_TEXT, CONTROL_SM_REMOTE_CONTROL,
         CONTROL_SM_REMOTE_CONTROL_TEXT, CONTROL_SM_BATTERY, CONTROL_SM_BATTERY_TEXT,
         CONTROL_SM_POWER_SAVE, CONTROL_SM_POWER_SAVE_TEXT, CONTROL_SM_KILL_SWITCH,
         CONTROL_SM_KILL_SWITCH_TEXT, CONTROL_SM_FILTERS_BUTTON, CONTROL_SM_FILTERS_BUTTON_TEXT,
         CONTROL_SM_AUTO_STACK, CONTROL_SM_AUTO_STACK_TEXT, CONTROL_SM_STACKS,
         CONTROL_SM_STACKS_TEXT, CONTROL_SM_SCREENSHOT_EXT, CONTROL_SM_SCREENSHOT_EXT_TEXT},
        {CONTROL_SM_UNITS, CONTROL_SM_BACKLIGHT, CONTROL_SM_BACKLIGHT_TEXT, CONTROL_SM_WHEELS,
         CONTROL_SM_GPS, CONTROL_SM_COLORMAP, CONTROL_SM_COLORMAP_TEXT, CONTROL_SM_BEEPER,
         CONTROL_SM_BEEPER_TEXT}};
    for (int iPage = 0; iPage < 2; ++iPage)
        for (const unsigned uID : Pages[iPage])
            Screen[uID]->Show(iPage == static_cast<int>(bSecondPage));
    for (const unsigned uID :
         {CONTROL_SM_REMOTE_CONTROL_TEXT, CONTROL_SM_POWER_SAVE_TEXT, CONTROL_SM_KILL_SWITCH_TEXT,
          CONTROL_SM_AUTO_STACK_TEXT, CONTROL_SM_MISSED_TRACES_TEXT, CONTROL_SM_BEEPER_TEXT})
        Screen.SetControlText(uID, String(Widest(Screen[uID], {STRING_ON, STRING_OFF})));
    Screen.SetControlText(CONTROL_SM_LANGUAGE_TEXT, "Deutsch");
    WriteEditedFloat(Screen[CONTROL_SM_BATTERY_TEXT], 18, 0, String(STRING_VOLTS));
    Screen.SetControlText(
        CONTROL_SM_FILTERS_BUTTON_TEXT,
        String(Widest(Screen[CONTROL_SM_FILTERS_BUTTON_TEXT],
                      {STRING_FILTERS_BUTTON_SHOWN, STRING_FILTERS_BUTTON_HIDDEN})));
    // The texts of the signal-search modes, maximum and threshold.
    Screen.SetControlText(CONTROL_SM_SIGNAL_SEARCH_TEXT,
                          String(Widest(Screen[CONTROL_SM_SIGNAL_SEARCH_TEXT], {42, 43})));
    Screen.SetControlText(CONTROL_SM_STACKS_TEXT, "512");
    Screen.SetControlText(CONTROL_SM_SCREENSHOT_EXT_TEXT, "JPG");
    WriteEditedDT(Screen[CONTROL_SM_DATE_TIME_TEXT], TDateTime(2099, 12, 31, 23, 59, 59));
    WriteEditedInteger(Screen[CONTROL_SM_BACKLIGHT_TEXT], 100, String(STRING_PERCENT));
    Screen.SetControlText(CONTROL_SM_COLORMAP_TEXT, "Blue-white-red");
    Screen.SetControlText(CONTROL_SM_PAGE, bSecondPage ? "Go Back ..." : "Next Menu...");
    if (bSecondPage)
        Screen.SetFocus(Screen.GetControl(CONTROL_SM_PAGE), false);
}

void FillSystemMenu(T_SDL_Interface& Screen)
{
    FillSystemMenuPage(Screen, false);
}

// The migration switch in the wider of its states, the velocity with the
// most digits the screen writes: three whole ones and eight decimals (an
// imperial velocity).
void Fill3D_EvalSettings(T_SDL_Interface& Screen)
{
    T_SDL_Control* pSwitch = Screen[CONTROL_MIGRATION];
    pSwitch->SetText(pSwitch->GetText() + String(Widest(pSwitch, {STRING_ON, STRING_OFF})));
    UpdateButtonText(Screen[CONTROL_MIGRATION_VELOCITY], "984.12345678");
}

// The largest values the 3D evaluation's buttons show: a position of a
// long grid and a deep slice with every decimal, the most negative angle and
// threshold, the widest aperture; both lists with their rows.
void Fill3D_Evaluation(T_SDL_Interface& Screen)
{
    UpdateButtonText(Screen[CONTROL_3D_X_COORD], "100.000");
    UpdateButtonText(Screen[CONTROL_3D_Y_COORD], "100.000");
    UpdateButtonText(Screen[CONTROL_3D_DEPTH], "20.000");
    UpdateButtonText(Screen[CONTROL_3D_ANGLE], FormatSignedAngle(-45));
    UpdateButtonText(Screen[CONTROL_3D_APERTURE], "101");
    UpdateButtonText(Screen[CONTROL_3D_THRESHOLD], "-128");
    const struct
    {
        unsigned m_uList;
        unsigned m_uFirstRow;
    } Lists[] = {{CONTROL_3D_MENU_LIST, STRING_3D_MENU_SETTINGS},
                 {CONTROL_3D_LEAVE_LIST, STRING_3D_LEAVE_DONE}};
    for (const auto& List : Lists)
    {
        auto& Control = dynamic_cast<TListSDL_Control&>(*Screen[List.m_uList]);
        for (const unsigned uRow : {List.m_uFirstRow, List.m_uFirstRow + 1, STRING_LIST_CANCEL})
            Control.SetItem(Control.AddItem(false), 0, String(uRow));
    }
}

// The 3D full-screen view with its longest values: positions and depths of
// five digits, the largest circle in inches, and the screenshot's
// annotation shown with a full date and time.
void Fill3D_FullScreen(T_SDL_Interface& Screen)
{
    UpdateButtonText(Screen[CONTROL_3D_X_COORD], "9999.9");
    UpdateButtonText(Screen[CONTROL_3D_Y_COORD], "9999.9");
    UpdateButtonText(Screen[CONTROL_3D_DEPTH], "3932.2");
    T_SDL_Control* pRadius = Screen[CONTROL_FS_RADIUS];
    pRadius->SetText(pRadius->GetText() + " " + GetUnitDesc(UNITS_IMP, true));
    UpdateButtonText(pRadius, "9999");
    T_SDL_Control* pCircle = Screen[CONTROL_FS_CIRCLE];
    const YString Circle = pCircle->GetText();
    pCircle->SetText(Circle.Left(Circle.Find(':') + 2) +
                     String(Widest(pCircle, {STRING_ON, STRING_OFF})));
    Screen.SetControlText(CONTROL_PROJECT_NAME, "3D_9999");
    Screen.SetControlText(CONTROL_FS_TIME, "2099-12-31 23:59:59");
    Screen.SetControlText(CONTROL_FS_DEPTH_LABEL, "3932.2 cm");
    Screen.SetControlText(CONTROL_FS_X_LABEL, "9999.9 cm");
    Screen.SetControlText(CONTROL_FS_Y_LABEL, "9999.9 cm");
    for (const unsigned uID :
         {CONTROL_PROJECT_NAME, CONTROL_FS_TIME, CONTROL_FS_CAPTION, CONTROL_FS_DEPTH_LABEL,
          CONTROL_FS_X_CAPTION, CONTROL_FS_X_LABEL, CONTROL_FS_Y_CAPTION, CONTROL_FS_Y_LABEL})
        Screen[uID]->Show(true);
}

// The depth-slice series with its longest values: depths of five digits in
// centimetres and a negative one in feet, the largest aperture, three digits
// of pictures and a third series folder of a long project name.
void Fill3D_SliceImages(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_SI_FROM_VALUE, "-9.999 ft");
    Screen.SetControlText(CONTROL_SI_TO_VALUE, "3932.2 cm");
    Screen.SetControlText(CONTROL_SI_INTERVAL_VALUE, "3932.2 cm");
    Screen.SetControlText(CONTROL_SI_APERTURE_VALUE, "11");
    UpdateButtonText(Screen[CONTROL_SI_COUNT], "999");
    Screen.SetControlText(CONTROL_PROJECT_NAME, "3D_9999_S999");
}

// The longest names of the unit systems and of their units.
void FillUnits(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_UNITS_SYSTEM_TEXT,
                          WidestText(Screen[CONTROL_UNITS_SYSTEM_TEXT],
                                     {GetUnitsDesc(UNITS_SI), GetUnitsDesc(UNITS_IMP)}));
    std::vector<YString> Units;
    for (const TUnits System : {UNITS_SI, UNITS_IMP})
        for (const bool bSmall : {false, true})
            Units.push_back(GetLongUnitDesc(System, bSmall));
    for (const unsigned uID : {CONTROL_UNITS_DEPTH_TEXT, CONTROL_UNITS_2D_TEXT,
                               CONTROL_UNITS_3D_TEXT, CONTROL_UNITS_CS_TEXT})
        Screen.SetControlText(uID, WidestText(Screen[uID], Units));
}

// The most pulses per metre the wheel calibration shows: the largest count
// over the shortest distance it measures, 0.15 ft.
double MostPulsesPerMetre()
{
    return 2147483648.0 / (g_WCLineLimits[UNITS_IMP][false].m_First *
                           g_UnitsConv[UNITS_IMP][false][UNITS_SI][false]);
}

// A wheel name of twenty of the widest letter, the longest distance, the
// most pulses per metre and the switch of the count shown.
void FillWheelCalibration(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_WHEEL_NAME_TEXT, YString('W', 20));
    Screen.SetControlText(
        CONTROL_WHEEL_START_STOP,
        String(Widest(Screen[CONTROL_WHEEL_START_STOP], {STRING_WHEEL_START, STRING_WHEEL_STOP})));
    WriteEditedFloat(Screen[CONTROL_CAL_DISTANCE_VALUE], 400.0, 1, GetUnitDesc(UNITS_IMP, true));
    WriteEditedFloat(Screen[CONTROL_WHEEL_PULSES], MostPulsesPerMetre(), 2,
                     String(STRING_PULSES_PER_METRE));
    Screen[CONTROL_WHEEL_COUNT_MODE]->SetText("ticks/meter");
    Screen[CONTROL_WHEEL_COUNT_MODE]->Show(true);
}

// Wheels of the longest name and of ten million pulses per metre, far more
// than any wheel has, in either direction; more of them than the list shows
// at once, so that it scrolls.
void FillWheels(T_SDL_Interface& Screen)
{
    auto& List = dynamic_cast<TListSDL_Control&>(*Screen[CONTROL_WHEEL_LIST]);
    size_t szWindow = 0;
    for (const TListSDL_Control::TDefinition* pDefinition :
         ListsOf(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_WHEELS)))
        if (pDefinition->m_ID == CONTROL_WHEEL_LIST)
            szWindow = pDefinition->m_szNVisibleItems;
    for (size_t szRow = 0; szRow <= szWindow; ++szRow)
    {
        List.AddItem(false);
        List.SetItem(szRow, 0, YString('W', 20));
        List.SetItem(szRow, 1, "9999999.99");
        List.SetItem(szRow, 2, szRow % 2 ? "-" : "+");
    }
}

// A full window of the longest names the unit gives its files (a
// depth-slice picture), the longest type and the largest size.
void FillFiles(T_SDL_Interface& Screen)
{
    auto& List = dynamic_cast<TListSDL_Control&>(*Screen[CONTROL_FILES_LIST]);
    size_t szWindow = 0;
    for (const TListSDL_Control::TDefinition* pDefinition :
         ListsOf(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILES)))
        if (pDefinition->m_ID == CONTROL_FILES_LIST)
            szWindow = pDefinition->m_szNVisibleItems;
    for (size_t szRow = 0; szRow <= szWindow; ++szRow)
    {
        List.AddItem(false);
        List.SetItem(szRow, 0, "3D_0001_S001_001");
        List.SetItem(szRow, 1, "ZEP");
        List.SetItem(szRow, 2, "4095 MB");
    }
}

// The longest position a receiver gives, state and time.
void FillGPSStatus(T_SDL_Interface& Screen)
{
    Screen.SetControlText(CONTROL_GPS_POSITION, "90.0000000000S/180.0000000000W");
    Screen.SetControlText(CONTROL_GPS_CONNECTION, "Disconnected");
    WriteEditedDT(Screen[CONTROL_GPS_UPDATE_TIME], TDateTime(2099, 12, 31, 23, 59, 59));
}

// By screen: a screen added to the unit adds its longest values here.
// Screens without an entry show their definitions' own texts.
const std::map<unsigned, TFill>& LongValues()
{
    static const std::map<unsigned, TFill> Values = {
        {SCREEN_START, FillStart},
        {SCREEN_MAIN, FillMain},
        {SCREEN_MESSAGE, FillBox},
        {SCREEN_YES_NO_MESSAGE, FillBox},
        {SCREEN_YES_NO_CANCEL_MESSAGE, FillBox},
        {SCREEN_CALLBACK_MESSAGE, FillBox},
        {SCREEN_2D_PROJECT, Fill2D_Profile},
        {SCREEN_CS_PROJECT, FillCS_Project},
        {SCREEN_3D_PROJECT, Fill3D_Project},
        {SCREEN_MIGRATION, FillMigration},
        {SCREEN_FILTERS_SETTINGS, FillFiltersSettings},
        {SCREEN_GENERAL_SETTINGS, FillGeneralSettings},
        {SCREEN_SYSTEM_CALIBRATION, FillSystemCalibration},
        {SCREEN_SYSTEM_MENU, FillSystemMenu},
        {SCREEN_3D_EVAL_SETTINGS, Fill3D_EvalSettings},
        {SCREEN_3D_EVALUATION, Fill3D_Evaluation},
        {SCREEN_3D_FULL_SCREEN, Fill3D_FullScreen},
        {SCREEN_3D_SLICE_IMAGES, Fill3D_SliceImages},
        {SCREEN_UNITS, FillUnits},
        {SCREEN_WHEEL_CALIBRATION, FillWheelCalibration},
        {SCREEN_WHEELS, FillWheels},
        {SCREEN_GPS_STATUS, FillGPSStatus},
        {SCREEN_FILES, FillFiles},
    };
    return Values;
}

// The wheel list's notice of a configuration it could not save.
void ShowWheelListNotice(T_SDL_Interface& Screen)
{
    CheckNoticeTexts(*Screen[CONTROL_WHEEL_MESSAGE],
                     YString(String(STRING_ERROR_CAPTION)) + "\n" + String(STRING_CFG_SAVE_FAILED));
}

// The file list's notices while it copies: to the stick, and from it with
// the largest count.
void ShowFilesNotices(T_SDL_Interface& Screen)
{
    CheckNoticeTexts(*Screen[CONTROL_FILES_MESSAGE], String(STRING_EXPORTING));
    CheckNoticeTexts(*Screen[CONTROL_FILES_MESSAGE], "Download files to monitor: 9999/9999");
}

// By screen: its notices, each shown over it with its longest text while
// it runs (CheckNoticeTexts).
const std::map<unsigned, TFill>& LongNotices()
{
    static const std::map<unsigned, TFill> Notices = {
        {SCREEN_WHEELS, ShowWheelListNotice},
        {SCREEN_FILES, ShowFilesNotices},
    };
    return Notices;
}

// Screens whose program moves their controls from where the definition
// puts them: they are checked as their screens lay them out
// (CheckMaterialTypeScreen).
const std::set<unsigned> LAID_OUT_BY_THEIR_SCREENS = {SCREEN_MATERIAL_TYPE};

// What a data view's rulers run over, and their units texts.
struct TViewRulers
{
    double m_dHorz;
    const char* m_pszHorzAxis;
    TUnits m_HorzUnits;
    bool m_bSmallHorz;
    double m_dVert;
    const char* m_pszVertAxis;
    TUnits m_VertUnits;
    bool m_bSmallVert;
};

// The data views' rulers with their longest labels and units (positions and
// depths of thousands, the longest axis titles, the depth in the small
// unit); and those of a metre's grid in centimetres, over its side and over
// the depth of the bench's field, whose last labels (80, 400) stand at the
// units.
const TViewRulers VIEW_RULERS[] = {
    {9999, "Y ", UNITS_IMP, false, 9999, "", UNITS_SI, true},
    {100, "X ", UNITS_SI, true, 100, "Y ", UNITS_SI, true},
    {100, "X ", UNITS_SI, true, 475.94, "", UNITS_SI, true},
};

void SetLongDataView(TDataViewSDL_Control& View, const TViewRulers& Rulers)
{
    View.SetHorzRange(TSegment<double>(0, Rulers.m_dHorz), false,
                      YString(Rulers.m_pszHorzAxis) + "[" +
                          GetUnitDesc(Rulers.m_HorzUnits, Rulers.m_bSmallHorz) + "]");
    View.SetVertRange(TSegment<double>(0, Rulers.m_dVert), false,
                      YString(Rulers.m_pszVertAxis) + "[" +
                          GetUnitDesc(Rulers.m_VertUnits, Rulers.m_bSmallVert) + "]",
                      true, 0, 0, 0);
}

bool HasDataView(T_SDL_Interface& Screen)
{
    for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
        if (dynamic_cast<TDataViewSDL_Control*>(Iter->Get()))
            return true;
    return false;
}

// The views of traces with their longest rulers and captions, the data
// views' rulers as given.
void SetLongViews(T_SDL_Interface& Screen, const TViewRulers& Rulers = VIEW_RULERS[0])
{
    for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
    {
        T_SDL_Control* pControl = Iter->Get();
        if (auto* pView = dynamic_cast<TMeasViewSDL_Control*>(pControl))
            SetLongRulers(*pView);
        else if (dynamic_cast<TTraceViewSDL_Control*>(pControl))
            SetLongTraceView(*pControl);
        else if (auto* pData = dynamic_cast<TDataViewSDL_Control*>(pControl))
            SetLongDataView(*pData, Rulers);
    }
}

// The screens a resource file defines, by their numbers.
std::vector<unsigned> DefinedScreens(const std::string& Path)
{
    TStructuredInfo Info;
    Info.Load(Path.c_str());
    const TInfoNodeConstIterator Root = Info.GetRootNode();
    T_SDL_ResourceID_Map Map;
    Map.Parse(GetFilePath(Path.c_str()) + Root->GetParameterValue("ResourceID_Header"));
    std::vector<unsigned> Screens;
    const TInfoNodeConstIterator Defs = TStructuredInfo::GetNode(Root, "InterfaceDefs");
    for (TInfoNodeConstIterator Screen = Defs.GetFirstChild(); Screen.IsValid();
         Screen = Screen.GetNextSibling())
        Screens.push_back(Map[Screen->m_Name]);
    return Screens;
}

// Grabs the display on its first pass and ends.
class TGrabbedMaterialScreen : public TMaterialTypeScreen
{
public:
    explicit TGrabbedMaterialScreen(const TSettings& Settings) : TMaterialTypeScreen(Settings, true)
    {
    }

    void OnIdle() override
    {
        GrabSDL_Surface(Display(), m_Picture);
        CheckTextsFit(m_Interface);
        m_Interface.Deactivate(0);
    }

    TImage m_Picture;
};

// The calibration screen as it opens, grabbed on its first pass.
class TGrabbedCalibrationScreen : public TSystemCalibrationScreen
{
public:
    using TSystemCalibrationScreen::TSystemCalibrationScreen;

    void OnIdle() override
    {
        GrabSDL_Surface(Display(), m_Picture);
        CheckTextsFit(m_Interface);
        CheckNoticeTexts(*m_Preview.m_pMessage, LongestAirSignalInstruction());
        m_Interface.Deactivate(0);
    }

    TImage m_Picture;
};

// Each slider's caption clear of the face's edge and of the bar's picture.
template <class TIDs>
void ExpectClearSliderCaptions(const TImage& Picture, T_SDL_Interface& Screen, const TIDs& Sliders)
{
    for (const unsigned uSlider : Sliders)
    {
        const TRect<int> Face = TRect<int>(Screen[uSlider]->GetRect()).Shrink(BUTTON_EDGE);
        const int xBar =
            dynamic_cast<TButtonSDL_Control*>(Screen[uSlider])->GetExtraImageCoords().x;
        ExpectClearText(Picture, TRect<int>(Face.left, Face.top, xBar, Face.bottom),
                        "slider caption");
    }
}

// Centred across the display, as a text of the whole width stands.
void ExpectCentred(const TImage& Picture, const TRect<int>& Region)
{
    const TRect<int> Bounds = InkOf(Picture, Region).m_Bounds;
    const int iWidth = static_cast<int>(Picture.GetSize().width);
    EXPECT_LE(std::abs(Bounds.left + Bounds.right - iWidth), 4) << RectText(Bounds);
}

std::string PictureName(const char* pszTag, const char* pszScreen, const TImage& Picture)
{
    return std::string("interface_look_") + pszTag + "_" + pszScreen + "_" +
           std::to_string(Picture.GetSize().width) + "x" +
           std::to_string(Picture.GetSize().height) + ".png";
}

// The unit's display from the shipped display settings.
class InterfaceLook : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TStructuredInfo Settings;
        ASSERT_EQ("", ErrorTextOf(
                          [&]
                          {
                              Settings.Load(
                                  (std::string(YRB_DATA_FOLDER) + "sdlsettings.conf").c_str());
                              g_SDL_Consts.Load(
                                  TStructuredInfo::GetNode(Settings.GetRootNode(), "SDL_Settings"));
                          }));
        m_Resolution = g_SDL_Consts.m_Resolution;
        m_uBPP = g_SDL_Consts.m_uBPP;
        SetResolution();
        TAppScreenTest<>::SetUp();
    }

    // A fixture that shows the screens at another display size sets it here.
    virtual void SetResolution() {}

    // The box, run above no parent and closed by a hidden key sequence, which
    // leaves its look as it is: the display keeps its picture.
    void ShowBox(const TBox& Box, const char* pszThirdButton, TImage& Picture)
    {
        const T_SDL_InterfacePassword Close =
            Password(CLOSE_ID, {SDL_KNOB_PUSHED_LEFT, SDL_KNOB_PUSHED_LEFT});
        Step(
            [&]
            {
                const char* pszCaption = String(Box.uCaption);
                const char* pszText = String(Box.uText);
                PushKeys({SDLK_DOWN, SDLK_DOWN});
                int iResult = 0;
                if (Box.uScreen == SCREEN_MESSAGE)
                    iResult = ShowMessage(pszCaption, pszText, nullptr, &Close);
                else if (Box.uScreen == SCREEN_YES_NO_MESSAGE)
                    iResult =
                        ShowYesNoMessage(pszCaption, pszText, nullptr, Box.uFocus, &Close, nullptr);
                else if (Box.uScreen == SCREEN_YES_NO_CANCEL_MESSAGE)
                    iResult = ShowYesNoCancelMessage(pszCaption, pszText, pszThirdButton, nullptr,
                                                     Box.uFocus, &Close);
                else
                    iResult = ShowCallbackMessage(
                        pszCaption, pszText, nullptr, [](void*) { return 0; }, nullptr, &Close);
                EXPECT_EQ(iResult, CLOSE_RESULT);
                GrabSDL_Surface(Display(), Picture);
            });
        Run();
    }

    static void CheckBox(const TBox& Box, const TImage& Picture)
    {
        T_SDL_Interface Layout;
        Layout.Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Box.uScreen));
        const TRect<int> Caption = Layout[CONTROL_MESSAGE_CAPTION]->GetRect();
        const TRect<int> Text = Layout[CONTROL_MESSAGE_TEXT]->GetRect();
        ExpectClearText(Picture, Caption, "caption");
        ExpectClearText(Picture, Text, "text");
        ExpectCentred(Picture, Caption);
        ExpectCentred(Picture, Text);
        for (const unsigned uButton : {CONTROL_OK, CONTROL_CANCEL, CONTROL_YES, CONTROL_NO})
            if (Layout.FindControl(uButton).IsValid())
            {
                TRect<int> Face = Layout[uButton]->GetRect();
                ExpectClearText(Picture, Face.Shrink(BUTTON_EDGE), "button");
            }
        const uint32_t uScreenBG = InkOf(Picture, Caption).m_uBackground;
        CheckFocusBand(Picture, uScreenBG,
                       Box.uFocus == UINT_MAX ? TRect<int>() : Layout[Box.uFocus]->GetRect());
    }

    // The band around the focused button (an empty rectangle for none), in a
    // colour nothing else on the display has.
    static void CheckFocusBand(const TImage& Picture, uint32_t uScreenBG, const TRect<int>& Button)
    {
        const TSize<unsigned>& Size = g_SDL_Consts.m_DefaultInterfaceExtFocusSize;
        const uint32_t uSet = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
        // The display's own form of the set colour, 0x00BBGGRR.
        Uint8 Channels[3];
        SDL_GetRGB(SDL_MapRGB(Display()->format, uSet & 0xFF, (uSet >> 8) & 0xFF, uSet >> 16),
                   Display()->format, &Channels[0], &Channels[1], &Channels[2]);
        const uint32_t uBand =
            uint32_t{Channels[0]} << 16 | uint32_t{Channels[1]} << 8 | Channels[2];
        size_t szBandPixels = 0;
        for (unsigned y = 0; y < Picture.GetSize().height; ++y)
            for (unsigned x = 0; x < Picture.GetSize().width; ++x)
                szBandPixels += RGB(Picture, static_cast<int>(x), static_cast<int>(y)) == uBand;
        if (!Button.IsValid())
        {
            EXPECT_EQ(szBandPixels, 0u);
            return;
        }
        TRect<int> Band = Button;
        Band.Grow(TSize<int>(static_cast<int>(Size.width), static_cast<int>(Size.height)));
        EXPECT_EQ(szBandPixels, Area(Band) - Area(Button));
        for (const TPoint<int>& Corner :
             {TPoint<int>(Band.left, Band.top), TPoint<int>(Band.right - 1, Band.bottom - 1)})
            EXPECT_EQ(RGB(Picture, Corner.x, Corner.y), uBand);
        EXPECT_GE(Contrast(uBand, uScreenBG), MIN_BAND_CONTRAST);
    }

    // A screen of the file as the unit shows it while running: each text
    // clear and uncut, the full-width ones centred, the band around the
    // focused button alone.
    void CheckScreen(const TScreenLook& Look, const char* pszTag)
    {
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Look.uScreen));
        (*m_pScreen)[Look.uShown]->Show(true);
        m_pScreen->SetControlText(CONTROL_VERSION, GetVersionString(true));
        TImage Picture;
        Step(
            [&]
            {
                GrabSDL_Surface(Display(), Picture);
                CheckTextsFit(*m_pScreen);
            });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(pszTag, Look.pszName, Picture).c_str());
        const int iWidth = static_cast<int>(Picture.GetSize().width);
        for (T_SDL_ControlIterator Iter = m_pScreen->m_Controls.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
        {
            const TRect<int> Rect = (*Iter)->GetRect();
            if (Rect.GetWidth() == iWidth)
            {
                ExpectClearText(Picture, Rect, "label");
                ExpectCentred(Picture, Rect);
            }
            else
            {
                ExpectClearText(Picture, TRect<int>(Rect).Shrink(BUTTON_EDGE), "button");
            }
        }
        CheckFocusBand(Picture, RGB(Picture, 0, 0),
                       Look.uFocus == UINT_MAX ? TRect<int>()
                                               : (*m_pScreen)[Look.uFocus]->GetRect());
    }

    void CheckEveryScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            for (const TScreenLook& Look : SCREENS)
            {
                SCOPED_TRACE(Look.pszName);
                CheckScreen(Look, File.pszTag);
            }
        }
    }

    // Every control shown with its text clear and uncut, the full-width ones
    // centred, and the band around the focused control alone.
    static void CheckShownControls(T_SDL_Interface& Interface, const TImage& Picture)
    {
        const int iWidth = static_cast<int>(Picture.GetSize().width);
        for (T_SDL_ControlIterator Iter = Interface.m_Controls.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
        {
            if (!(*Iter)->IsVisible())
                continue;
            const TRect<int> Rect = (*Iter)->GetRect();
            if (Rect.GetWidth() == iWidth)
            {
                ExpectClearText(Picture, Rect, "label");
                ExpectCentred(Picture, Rect);
            }
            else
            {
                ExpectClearText(Picture, TRect<int>(Rect).Shrink(BUTTON_EDGE), "control");
            }
        }
        CheckFocusBand(Picture, RGB(Picture, 0, 0), (*Interface.m_FocusedControl)->GetRect());
    }

    // A screen of the program as it opens, run once and grabbed.
    template <class TScreen> static void Grab(TScreen& Screen, TImage& Picture)
    {
        Screen.Run({[&]
                    {
                        GrabSDL_Surface(Display(), Picture);
                        CheckTextsFit(Screen.m_Interface);
                    }},
                   0);
        ASSERT_TRUE(Picture.HasPixels());
    }

    // The CS and 3D grid settings as they open for a new project, the label of
    // the focused value highlighted, and the 3D grid's notice of the longest
    // limit text.
    void CheckSettingsScreens()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            TProject Project;
            Project.m_Settings = TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, "ZEP_0001",
                                                     PT_ZEP, 1.5, false, 0, 0);
            TScriptedScreen<T_CS_ProjectSettingScreen> CS(Project, false);
            TImage Picture;
            Grab(CS, Picture);
            Picture.SaveAsPNG(PictureName(File.pszTag, "cs_settings", Picture).c_str());
            CheckShownControls(CS.m_Interface, Picture);

            TScriptedScreen<T_3D_ProjectSettingsScreen> Grid("3D_0001");
            Grab(Grid, Picture);
            Picture.SaveAsPNG(PictureName(File.pszTag, "3d_settings", Picture).c_str());
            CheckShownControls(Grid.m_Interface, Picture);

            TTokens Tokens;
            Tokens.Add("[MaxDistance]", "1000.0");
            Tokens.Add("[Unit]", GetLongUnitDesc(UNITS_SI, true));
            T_SDL_Control* pNotice = Grid.m_Interface[CONTROL_GRID_MESSAGE];
            pNotice->SetText(Tokens.Process(String(STRING_GRID_TOO_LONG)));
            Grid.Run({[&]
                      {
                          pNotice->ShowOverlaid(false);
                          GrabSDL_Surface(Display(), Picture);
                          pNotice->HideOverlaid();
                      }},
                     0);
            Picture.SaveAsPNG(PictureName(File.pszTag, "3d_settings_notice", Picture).c_str());
            const TRect<int> Notice = pNotice->GetRect();
            EXPECT_EQ(RectText(TRect<int>(Notice) &= WholeDisplay()), RectText(Notice));
            // Inside its border, which its definition makes 8 pixels wide.
            ExpectClearText(Picture, TRect<int>(Notice).Shrink(NOTICE_BORDER + 1), "notice");
        }
    }

    // The view without data shows its no-data picture at the top left of the
    // data area on the view's fill: the picture's ground is the fill, and its
    // marks stand out of it as a text does.
    static void CheckNoDataPicture(const TMeasViewSDL_Control& View, const TImage& Picture)
    {
        const TRect<int> Data = View.GetDataRect();
        const SDL_Surface* pNoData =
            g_ProjectDeviceGlobals.m_Resources.GetImage(IMAGE_MEAS_VIEW_NO_DATA)->m_pSurface;
        const TRect<int> Place(Data.left, Data.top, Data.left + pNoData->w, Data.top + pNoData->h);
        const TInk Ink = InkOf(Picture, Place);
        EXPECT_EQ(RGB(Picture, Data.right - 1, Data.bottom - 1), Ink.m_uBackground);
        EXPECT_GE(Ink.m_dContrast, MIN_TEXT_CONTRAST);
        EXPECT_TRUE(Inside(Place, Data)) << RectText(Place);
    }

    // A measuring screen while it waits for the first run, its labels with
    // long texts of the language (SetTexts): each text clear and inside its
    // control, a slider's caption clear of its bar, the band around
    // start/stop alone.
    struct TMeasScreenLook
    {
        const char* pszName;
        unsigned uScreen;
        std::function<void(T_SDL_Interface&)> SetTexts;
        std::vector<unsigned> Labels;
        std::vector<unsigned> Buttons;
        std::vector<unsigned> Sliders;
    };

    void CheckMeasuringScreen(const TMeasScreenLook& Look, const char* pszTag)
    {
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(Look.uScreen));
        T_SDL_Interface& Screen = *m_pScreen;
        Look.SetTexts(Screen);
        std::vector<T_SDL_Image> Images(Look.Sliders.size());
        TImage Picture;
        Step(
            [&]
            {
                for (size_t i = 0; i < Images.size(); ++i)
                    PrepareSliderButton(Screen[Look.Sliders[i]], Images[i], 40,
                                        TSegment<double>(0, 80));
                GrabSDL_Surface(Display(), Picture);
                CheckTextsFit(Screen);
            });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(pszTag, Look.pszName, Picture).c_str());
        for (const unsigned uLabel : Look.Labels)
        {
            // A label's text may start at its left edge; its right edge cuts.
            TRect<int> Rect = Screen[uLabel]->GetRect();
            --Rect.left;
            ExpectClearText(Picture, Rect, "label");
        }
        for (const unsigned uButton : Look.Buttons)
            ExpectClearText(Picture, TRect<int>(Screen[uButton]->GetRect()).Shrink(BUTTON_EDGE),
                            "button");
        ExpectClearSliderCaptions(Picture, Screen, Look.Sliders);
        CheckNoDataPicture(dynamic_cast<TMeasViewSDL_Control&>(*Screen[CONTROL_MEAS_VIEW]),
                           Picture);
        CheckFocusBand(Picture, RGB(Picture, 0, Picture.GetSize().height - 1),
                       Screen[CONTROL_START_STOP]->GetRect());
    }

    void CheckMigrationScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "migration",
            SCREEN_MIGRATION,
            FillMigration,
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL},
            {CONTROL_START_STOP, CONTROL_OVERLAY_SWITCH, CONTROL_OVERLAY_X, CONTROL_OVERLAY_Y,
             CONTROL_MEAS_EXIT, CONTROL_MIGRATION},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN, CONTROL_MIGRATION_VELOCITY}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // The CS project screen with the longest project name, distance and
    // direction it shows.
    void CheckCS_ProjectScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "cs_project",
            SCREEN_CS_PROJECT,
            FillCS_Project,
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL, CONTROL_PROJECT_NAME, CONTROL_CS_DISTANCE_VALUE,
             CONTROL_CS_DIRECTION_VALUE},
            {CONTROL_START_STOP, CONTROL_CS_REPEAT_PROFILE, CONTROL_MARKER, CONTROL_MEAS_EXIT},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // The 2D profile screen with its project's name, and the migration and
    // velocity controls of the wheel mode.
    void Check2D_ProfileScreen(const char* pszTag)
    {
        const TMeasScreenLook Look = {
            "2d_profile",
            SCREEN_2D_PROJECT,
            Fill2D_Profile,
            {CONTROL_ANTENNA_LABEL, CONTROL_MATERIAL_LABEL, CONTROL_ACQ_MODE_LABEL,
             CONTROL_FREE_SPACE_LABEL, CONTROL_PROJECT_NAME},
            {CONTROL_START_STOP, CONTROL_MARKER, CONTROL_SCREENSHOT, CONTROL_MEAS_EXIT,
             CONTROL_MIGRATION},
            {CONTROL_DELMEAN, CONTROL_CONTRAST, CONTROL_TIME_GAIN, CONTROL_MIGRATION_VELOCITY}};
        CheckMeasuringScreen(Look, pszTag);
    }

    // The 3D grid acquisition screen with the longest values it shows, in
    // each stage of a survey: the grid view's stage, line, recorded length
    // and caption, the start/stop button's text and mark of the stage, every
    // text clear and uncut, the caption inside the view's message box, the
    // band around start/stop alone; and the notice of a short line.
    void Check3D_ProjectScreen(const char* pszTag)
    {
        const struct
        {
            const char* pszName;
            TGridViewStage Stage;
            unsigned uLine;
            double dPosition;
            bool bCaption;
            unsigned uText;
            unsigned uImage;
        } Stages[] = {
            {"3d_project_stage1", GVS_NOT_STARTED, 0, 0, false, STRING_START, IMAGE_START_NORMAL},
            {"3d_project_stage2", GVS_PARALLEL_Y, 3, 150, false, STRING_STOP, IMAGE_STOP_NORMAL},
            {"3d_project_stage3", GVS_PARALLEL_X, 2, 400, true, STRING_START_LINE,
             IMAGE_START_NORMAL},
            {"3d_project_stage4", GVS_DONE, 0, 0, false, STRING_EVALUATE, IMAGE_EVALUATE_NORMAL},
        };
        const TGridViewSDL_ControlOwnDefinition BoxSize;
        for (const auto& Stage : Stages)
        {
            SCOPED_TRACE(Stage.pszName);
            FreshScreen(SCREEN_3D_PROJECT);
            T_SDL_Interface& Screen = *m_pScreen;
            Fill3D_Project(Screen);
            auto& View = dynamic_cast<TGridViewSDL_Control&>(*Screen[CONTROL_GRID_VIEW]);
            View.Resize();
            View.SetState(Stage.Stage, Stage.uLine, Stage.dPosition);
            View.SetMessage(Stage.bCaption ? LongestLineCaption() : YString());
            SetStartStopLook(*StartStopButton(Screen), Stage.uText, Stage.uImage);
            TImage Picture;
            Step(
                [&]
                {
                    GrabSDL_Surface(Display(), Picture);
                    CheckTextsFit(Screen);
                    if (Stage.bCaption)
                    {
                        const TRect<int> Rect = View.GetRect();
                        const int x = (Rect.left + Rect.right - int(BoxSize.m_szTextWidth)) / 2;
                        const int y = (Rect.top + Rect.bottom - int(BoxSize.m_szTextHeight)) / 2;
                        const TRect<int> Box(x, y, x + int(BoxSize.m_szTextWidth),
                                             y + int(BoxSize.m_szTextHeight));
                        // Grid lines show through the box: the text stands out of
                        // its ground.
                        EXPECT_GE(InkOf(Picture, Box).m_dContrast, MIN_TEXT_CONTRAST);
                    }
                    TTokens Tokens;
                    Tokens.Add("[perc]", "97");
                    CheckNoticeTexts(*Screen[CONTROL_MEAS_MESSAGE],
                                     Tokens.Process(String(STRING_LINE_TOO_SHORT)));
                });
            Run();
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(pszTag, Stage.pszName, Picture).c_str());
            ExpectClearText(Picture,
                            TRect<int>(Screen[CONTROL_START_STOP]->GetRect()).Shrink(BUTTON_EDGE),
                            "start/stop");
            CheckFocusBand(Picture, RGB(Picture, 0, Picture.GetSize().height - 1),
                           Screen[CONTROL_START_STOP]->GetRect());
        }
    }

    void CheckEvery3D_ProjectScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { Check3D_ProjectScreen(pszTag); });
    }

    // Check in each language of the unit.
    void CheckEveryLanguage(const std::function<void(const char*)>& Check)
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            Check(File.pszTag);
        }
    }

    void CheckEveryMigrationScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { CheckMigrationScreen(pszTag); });
    }

    void CheckEveryCS_ProjectScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { CheckCS_ProjectScreen(pszTag); });
    }

    void CheckEvery2D_ProfileScreen()
    {
        CheckEveryLanguage([this](const char* pszTag) { Check2D_ProfileScreen(pszTag); });
    }

    // The filter settings screen with the longest values it shows, the band
    // filter's controls shown: every text clear and uncut, the band around
    // the first button. The trace view is the live trace's and holds none.
    void CheckFiltersSettingsScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            FreshScreen(SCREEN_FILTERS_SETTINGS);
            T_SDL_Interface& Screen = *m_pScreen;
            FillFiltersSettings(Screen);
            TImage Picture;
            Step(
                [&]
                {
                    GrabSDL_Surface(Display(), Picture);
                    CheckTextsFit(Screen);
                });
            Run();
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "filters", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
                 Iter = Iter.GetNext())
                if ((*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0), Screen[CONTROL_USE_FIR]->GetRect());
        }
    }

    // The general settings screen of a 2D profile in wheel mode with long
    // values, the filters button shown: every text clear and uncut, the band
    // around OK. The lists open only while choosing, the trace view is the
    // live trace's and holds none.
    void CheckGeneralSettingsScreen()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            FreshScreen(SCREEN_GENERAL_SETTINGS);
            T_SDL_Interface& Screen = *m_pScreen;
            FillGeneralSettings(Screen);
            TImage Picture;
            Step(
                [&]
                {
                    GrabSDL_Surface(Display(), Picture);
                    CheckTextsFit(Screen);
                    CheckNoticeTexts(*Screen[CONTROL_PREVIEW_MESSAGE],
                                     LongestAirSignalInstruction());
                });
            Run();
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "general", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
                 Iter = Iter.GetNext())
                if ((*Iter)->IsVisible() && (*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0), Screen[CONTROL_OK]->GetRect());
        }
    }

    // The material type screen as it opens on the shipped configuration: a
    // button for each of its materials, the current one focused, and the
    // slider's header.
    void CheckMaterialTypeScreen()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
            ASSERT_TRUE(
                g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
            TGrabbedMaterialScreen Screen(g_ProjectDeviceGlobals.m_Settings);
            EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
            const TImage& Picture = Screen.m_Picture;
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "material", Picture).c_str());
            for (T_SDL_ControlIterator Iter = Screen.m_Interface.m_Controls.GetFirst();
                 Iter.IsValid(); Iter = Iter.GetNext())
                if ((*Iter)->GetID() != CONTROL_VELOCITY_SLIDER)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            ExpectClearText(
                Picture, TRect<int>(Screen.m_pVelocitySlider->GetHeadersRect()).Shrink(BUTTON_EDGE),
                "slider");
            CheckFocusBand(Picture, RGB(Picture, 0, 0),
                           (*Screen.m_Interface.m_FocusedControl)->GetRect());
        }
    }

    // The system calibration as it opens on the shipped configuration with a
    // calibrated CU and no air signal known, the antenna at one frequency
    // step, which gives the longest frequency: the values beside their
    // buttons, the notice in place of the live trace, the band around the
    // first button.
    void CheckSystemCalibrationScreen()
    {
        const std::string DataFolder = YRB_DATA_FOLDER;
        {
            T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
            TCriticalSectionLocker Locker(Link.m_StateLock);
            Link.m_dSysCal = 4e-6;
        }
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
            ASSERT_TRUE(
                g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
            const TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
            const_cast<TAntenna*>(Live.m_pAntenna)->m_FreqSteps[Live.m_Depth] = 1;
            TGrabbedCalibrationScreen Screen(Live);
            EXPECT_EQ(0, Screen.m_Interface.Activate(Screen, nullptr));
            const TImage& Picture = Screen.m_Picture;
            ASSERT_TRUE(Picture.HasPixels());
            Picture.SaveAsPNG(PictureName(File.pszTag, "calibration", Picture).c_str());
            EXPECT_TRUE(Screen.m_Interface[CONTROL_NO_AIR_SIGNAL]->IsVisible());
            for (T_SDL_ControlIterator Iter = Screen.m_Interface.m_Controls.GetFirst();
                 Iter.IsValid(); Iter = Iter.GetNext())
                if ((*Iter)->IsVisible() && (*Iter)->GetID() != CONTROL_TRACE_VIEW)
                    ExpectClearText(Picture, TRect<int>((*Iter)->GetRect()).Shrink(BUTTON_EDGE),
                                    "control");
            CheckFocusBand(Picture, RGB(Picture, 0, 0),
                           Screen.m_Interface[CONTROL_CAL_STACKS]->GetRect());
        }
    }

    // The 3D evaluation settings with the longest values it shows, its side
    // view framed and with its longest rulers, the sliders' gauges drawn:
    // every text clear and uncut, each slider's caption clear of its bar,
    // the band around OK.
    void Check3D_EvalSettingsScreen()
    {
        CheckEveryLanguage(
            [this](const char* pszTag)
            {
                FreshScreen(SCREEN_3D_EVAL_SETTINGS);
                T_SDL_Interface& Screen = *m_pScreen;
                Fill3D_EvalSettings(Screen);
                SetLongViews(Screen);
                const unsigned B = CONTROL_3D_SIDE_VIEW_BORDERS;
                PlaceBorders(Screen, CONTROL_3D_SIDE_VIEW, B, B + 1, B + 2, B + 3);
                const unsigned Sliders[] = {CONTROL_MIGRATION_VELOCITY, CONTROL_DELMEAN,
                                            CONTROL_CONTRAST};
                T_SDL_Image Images[3];
                TImage Picture;
                Step(
                    [&]
                    {
                        for (size_t i = 0; i < 3; ++i)
                            PrepareSliderButton(Screen[Sliders[i]], Images[i], 40,
                                                TSegment<double>(0, 80));
                        GrabSDL_Surface(Display(), Picture);
                        CheckTextsFit(Screen);
                    });
                Run();
                ASSERT_TRUE(Picture.HasPixels());
                Picture.SaveAsPNG(PictureName(pszTag, "3d_eval_settings", Picture).c_str());
                for (const unsigned uButton : {CONTROL_MIGRATION, CONTROL_OK, CONTROL_CANCEL})
                    ExpectClearText(Picture,
                                    TRect<int>(Screen[uButton]->GetRect()).Shrink(BUTTON_EDGE),
                                    "button");
                ExpectClearSliderCaptions(Picture, Screen, Sliders);
                CheckFocusBand(Picture, RGB(Picture, 0, Picture.GetSize().height - 1),
                               Screen[CONTROL_OK]->GetRect());
            });
    }

    // The 3D evaluation with the largest values it shows, both views framed
    // and with their longest rulers, the gauges and sliders drawn: every text
    // clear and uncut, each gauge's value clear of its gauge and each
    // slider's caption clear of its bar, the band around the first button.
    void Check3D_EvaluationScreen()
    {
        CheckEveryLanguage(
            [this](const char* pszTag)
            {
                FreshScreen(SCREEN_3D_EVALUATION);
                T_SDL_Interface& Screen = *m_pScreen;
                Fill3D_Evaluation(Screen);
                SetLongViews(Screen);
                const unsigned T = CONTROL_3D_TOP_VIEW_BORDERS;
                const unsigned B = CONTROL_3D_SIDE_VIEW_BORDERS;
                PlaceBorders(Screen, CONTROL_3D_TOP_VIEW, T, T + 1, T + 2, T + 3);
                PlaceBorders(Screen, CONTROL_3D_SIDE_VIEW, B, B + 1, B + 2, B + 3);
                const unsigned Gauges[] = {CONTROL_3D_X_COORD,  CONTROL_3D_Y_COORD,
                                           CONTROL_3D_DEPTH,    CONTROL_3D_ANGLE,
                                           CONTROL_3D_APERTURE, CONTROL_3D_THRESHOLD};
                const unsigned Sliders[] = {CONTROL_CONTRAST, CONTROL_TIME_GAIN};
                T_SDL_Image Images[8];
                TImage Picture;
                Step(
                    [&]
                    {
                        PrepareXCoordButton(Screen[Gauges[0]], Images[0], 5,
                                            TSegment<double>(0, 10));
                        PrepareYCoordButton(Screen[Gauges[1]], Images[1], 5,
                                            TSegment<double>(0, 10));
                        PrepareDepthButton(Screen[Gauges[2]], Images[2], 5,
                                           TSegment<double>(0, 10));
                        PrepareAngleButton(Screen[Gauges[3]], Images[3], -45, ANGLE_RANGE);
                        PrepareApertureButton(Screen[Gauges[4]], Images[4], 101, APERTURE_RANGE);
                        PrepareThresholdButton(Screen[Gauges[5]], Images[5], -128, THRESHOLD_RANGE);
                        PrepareSliderButton(Screen[Sliders[0]], Images[6], 40, CONTRAST_RANGE);
                        PrepareSliderButton(Screen[Sliders[1]], Images[7], 128, TIME_GAIN_RANGE);
                        GrabSDL_Surface(Display(), Picture);
                        CheckTextsFit(Screen);
                    });
                Run();
                ASSERT_TRUE(Picture.HasPixels());
                Picture.SaveAsPNG(PictureName(pszTag, "3d_evaluation", Picture).c_str());
                for (const unsigned uButton :
                     {CONTROL_3D_EM, CONTROL_3D_FULL_SCREEN, CONTROL_3D_GRID_SETTINGS,
                      CONTROL_3D_MENU, CONTROL_MEAS_EXIT})
                    ExpectClearText(Picture,
                                    TRect<int>(Screen[uButton]->GetRect()).Shrink(BUTTON_EDGE),
                                    "button");
                for (size_t i = 0; i < std::size(Gauges); ++i)
                {
                    const auto* pButton = dynamic_cast<TButtonSDL_Control*>(Screen[Gauges[i]]);
                    const TRect<int> Face = TRect<int>(pButton->GetRect()).Shrink(BUTTON_EDGE);
                    const int xGauge = pButton->GetExtraImageCoords().x + Images[i].m_pSurface->w;
                    ExpectClearText(Picture, TRect<int>(xGauge, Face.top, Face.right, Face.bottom),
                                    "gauge value");
                }
                ExpectClearSliderCaptions(Picture, Screen, Sliders);
                CheckFocusBand(Picture, RGB(Picture, 0, Picture.GetSize().height - 1),
                               Screen[CONTROL_3D_X_COORD]->GetRect());
            });
    }

    // The 3D full-screen view with the largest values it shows, its view
    // framed and with a metre's grid on its rulers, its gauges drawn: every
    // text clear and uncut, each value clear of its gauge, the band around
    // the circle switch.
    void Check3D_FullScreen()
    {
        CheckEveryLanguage(
            [this](const char* pszTag)
            {
                FreshScreen(SCREEN_3D_FULL_SCREEN);
                T_SDL_Interface& Screen = *m_pScreen;
                Fill3D_FullScreen(Screen);
                SetLongViews(Screen, VIEW_RULERS[1]);
                const unsigned T = CONTROL_3D_TOP_VIEW_BORDERS;
                PlaceBorders(Screen, CONTROL_3D_TOP_VIEW, T, T + 1, T + 2, T + 3);
                T_SDL_Image Images[3];
                TImage Picture;
                Step(
                    [&]
                    {
                        PrepareXCoordButton(Screen[CONTROL_3D_X_COORD], Images[0], 5,
                                            TSegment<double>(0, 10));
                        PrepareYCoordButton(Screen[CONTROL_3D_Y_COORD], Images[1], 5,
                                            TSegment<double>(0, 10));
                        PrepareDepthButton(Screen[CONTROL_3D_DEPTH], Images[2], 5,
                                           TSegment<double>(0, 10));
                        GrabSDL_Surface(Display(), Picture);
                        CheckTextsFit(Screen);
                    });
                Run();
                ASSERT_TRUE(Picture.HasPixels());
                Picture.SaveAsPNG(PictureName(pszTag, "3d_full_screen", Picture).c_str());
                CheckFocusBand(Picture, RGB(Picture, Picture.GetSize().width - 1, 0),
                               Screen[CONTROL_FS_CIRCLE]->GetRect());
            });
    }

    // A new screen of the definition, with a sink of its own.
    void FreshScreen(unsigned uScreen)
    {
        m_pSink.reset();
        m_pScreen = std::make_unique<T_SDL_Interface>();
        m_pSink = std::make_unique<TScriptedSinkBase>(*m_pScreen);
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(uScreen));
    }

    // Every screen each interface file defines, laid out from its definition
    // with the longest values the program writes into it (LongValues) and
    // its views' longest rulers and captions: every text fits, also of the
    // notices shown over it (LongNotices), and every list's texts fit their
    // columns.
    void CheckEveryScreenDefinition()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            std::vector<unsigned> Screens;
            ASSERT_EQ("", ErrorTextOf(
                              [&] {
                                  Screens =
                                      DefinedScreens(std::string(YRB_DATA_FOLDER) + File.pszFile);
                              }));
            for (const unsigned uScreen : Screens)
            {
                if (LAID_OUT_BY_THEIR_SCREENS.count(uScreen))
                    continue;
                SCOPED_TRACE("screen " + std::to_string(uScreen));
                for (const TViewRulers& Rulers : VIEW_RULERS)
                {
                    FreshScreen(uScreen);
                    if (&Rulers != VIEW_RULERS && !HasDataView(*m_pScreen))
                        break;
                    SCOPED_TRACE("data view rulers " + std::to_string(&Rulers - VIEW_RULERS));
                    CheckScreenDefinition(uScreen, Rulers);
                }
            }
        }
    }

    // A screen fresh from its definition, its views with the rulers given:
    // see CheckEveryScreenDefinition.
    void CheckScreenDefinition(unsigned uScreen, const TViewRulers& Rulers)
    {
        SetLongViews(*m_pScreen, Rulers);
        const auto Fill = LongValues().find(uScreen);
        if (Fill != LongValues().end())
            Fill->second(*m_pScreen);
        const auto Notices = LongNotices().find(uScreen);
        Step(
            [&]
            {
                CheckTextsFit(*m_pScreen);
                if (Notices != LongNotices().end())
                    Notices->second(*m_pScreen);
            });
        Run();
        CheckEveryList(*m_pScreen, g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(uScreen));
    }

    // The system menu's second page and its notices; its first page is one
    // of every screen's definitions.
    void CheckSystemMenu()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            FreshScreen(SCREEN_SYSTEM_MENU);
            FillSystemMenuPage(*m_pScreen, true);
            TImage Picture;
            Step(
                [&]
                {
                    CheckTextsFit(*m_pScreen);
                    T_SDL_Control& Notice = *(*m_pScreen)[CONTROL_SM_MESSAGE];
                    for (const unsigned uText :
                         {STRING_JPEG_NOTE, STRING_CHOOSE_LANGUAGE, STRING_PLEASE_WAIT,
                          STRING_UPGRADE_COPYING, STRING_UPGRADE_INSTALLING, STRING_RESTARTING})
                        CheckNoticeTexts(Notice, String(uText));
                    // The program's own, in every language.
                    CheckNoticeTexts(Notice, "Formating project disk ...");
                    GrabSDL_Surface(Display(), Picture);
                });
            Run();
            Picture.SaveAsPNG(PictureName(File.pszTag, "system_menu_2", Picture).c_str());
        }
    }

    // A failure to write files as each language file's box shows it: the
    // write-failure text, then the failure's lines, each wider than the
    // display, the first with an error code, which the box leaves out; the
    // texts fit, broken at blanks, the message stands clear, and the whole
    // text is printed.
    void CheckFileErrorBoxes()
    {
        const std::string Picture = "\"/mnt/hda1/3D_0001_S001/3D_0001_001.bmp\"";
        const std::string Failure =
            "Error writing file " + Picture + " (error code: 0x0000001C - No space left on "
            "device).\nVerification \"HitsSegmentBounds(szFreqSteps, SZSEGMENT(1, 0xFFFF))\" "
            "failed at: project , 1234";
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            if (File.pszFile == std::string("pre_interface.conf"))
                continue;
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            const TBoxLooks Looks(String(STRING_ERROR_CAPTION));
            Step(
                [&]
                {
                    PushKeys({SDLK_RETURN});
                    ShowFileError(nullptr, STRING_PROJECT_WRITE_FAILED, Failure.c_str());
                });
            testing::internal::CaptureStdout();
            Run();
            const std::string Printed = testing::internal::GetCapturedStdout();
            ASSERT_EQ(1u, Looks.m_Boxes.size());
            const TBoxLooks::TBox& Box = Looks.m_Boxes[0];
            Box.m_Picture.SaveAsPNG(PictureName(File.pszTag, "file_error", Box.m_Picture).c_str());
            Looks.Check();
            ExpectFileErrorBox(Box, STRING_PROJECT_WRITE_FAILED, Picture + ".");
            EXPECT_NE(std::string::npos, Printed.find(Failure)) << Printed;
        }
    }

    void CheckEveryBox()
    {
        for (const TLanguageFile& File : LANGUAGE_FILES)
        {
            SCOPED_TRACE(File.pszFile);
            ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
            for (const TBox& Box : BOXES)
            {
                SCOPED_TRACE(Box.pszName);
                TImage Picture;
                ShowBox(Box, File.pszThirdButton, Picture);
                ASSERT_TRUE(Picture.HasPixels());
                Picture.SaveAsPNG(PictureName(File.pszTag, Box.pszName, Picture).c_str());
                CheckBox(Box, Picture);
            }
        }
    }
};

// What a picture changes of another inside a region: the bounds of the
// changed pixels and the contrast of the strongest one against the region's
// background in the other picture.
TInk ChangesOf(const TImage& Picture, const TImage& Before, const TRect<int>& Region)
{
    TInk Ink;
    Ink.m_uBackground = MostCommonColor(Before, Region);
    for (int y = Region.top; y < Region.bottom; ++y)
        for (int x = Region.left; x < Region.right; ++x)
        {
            const uint32_t uColor = RGB(Picture, x, y);
            if (uColor == RGB(Before, x, y))
                continue;
            Ink.m_dContrast = std::max(Ink.m_dContrast, Contrast(uColor, Ink.m_uBackground));
            if (!Ink.m_Bounds.IsValid())
                Ink.m_Bounds = TRect<int>(x, y, x + 1, y + 1);
            Ink.m_Bounds.left = std::min(Ink.m_Bounds.left, x);
            Ink.m_Bounds.right = std::max(Ink.m_Bounds.right, x + 1);
            Ink.m_Bounds.bottom = y + 1;
        }
    return Ink;
}

// A value edited on the focused button of a message box: the ticker and the
// knob sign stand on the button's bottom edge, inside it, stand out of its
// face, keep the band's colour to the band alone, and leave the value's
// text clear.
TEST_F(InterfaceLook, AValueEditorMarksItsDigitsOnTheButton)
{
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        // The start-up file has no editors.
        if (std::string(File.pszFile) == "pre_interface.conf")
            continue;
        SCOPED_TRACE(File.pszFile);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_MESSAGE));
        TImage Editing, After;
        TRect<int> Face;
        // The first step runs the edit; the second, inside it, takes the
        // picture and pushes, which ends it.
        Step(
            [&]
            {
                T_SDL_Control* pButton = (*m_pScreen)[CONTROL_OK];
                Face = pButton->GetRect();
                EditFloatValue(pButton, 12.5, 1, {0, 100}, {{10, 1}, {0, 0}}, "m");
                GrabSDL_Surface(Display(), After);
            });
        Step(
            [&]
            {
                GrabSDL_Surface(Display(), Editing);
                PushKeys({SDLK_RETURN});
            });
        Run();
        ASSERT_TRUE(Editing.HasPixels() && After.HasPixels());
        Editing.SaveAsPNG(PictureName(File.pszTag, "value_editor", Editing).c_str());
        ExpectClearText(Editing, TRect<int>(Face).Shrink(BUTTON_EDGE), "value");
        const TInk Marks = ChangesOf(Editing, After, WholeDisplay());
        EXPECT_EQ(RectText(TRect<int>(Marks.m_Bounds) &= Face), RectText(Marks.m_Bounds));
        EXPECT_EQ(Marks.m_Bounds.bottom, Face.bottom);
        EXPECT_GE(Marks.m_dContrast, MIN_BAND_CONTRAST);
        CheckFocusBand(Editing, RGB(Editing, 0, 0), Face);
    }
}

// A label that tells of a button's value or state stands on the button's
// row, where it is read with it: the general settings' values, and the
// notice of a missing air signal beside the button that searches for one.
TEST_F(InterfaceLook, EachValueLabelStandsOnItsButtonsRow)
{
    const struct
    {
        unsigned uButton;
        unsigned uLabel;
    } ROWS[] = {
        {CONTROL_GS_ANTENNA, CONTROL_ANTENNA_TEXT},
        {CONTROL_GS_DEPTH, CONTROL_CAL_DEPTH_TEXT},
        {CONTROL_GS_MATERIAL, CONTROL_GS_MATERIAL_TEXT},
        {CONTROL_CAL_AIR_SIGNAL, CONTROL_NO_AIR_SIGNAL},
        {CONTROL_GS_ACQ_MODE, CONTROL_GS_ACQ_MODE_TEXT},
        {CONTROL_GS_POINT_INTERVAL, CONTROL_GS_POINT_INTERVAL_VALUE},
        {CONTROL_GS_WHEEL, CONTROL_GS_WHEEL_TEXT},
    };
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        if (File.pszFile == std::string("pre_interface.conf"))
            continue;
        SCOPED_TRACE(File.pszFile);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        m_pScreen->Setup(
            g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_GENERAL_SETTINGS));
        for (const auto& Row : ROWS)
        {
            const TRect<int> Button = (*m_pScreen)[Row.uButton]->GetRect();
            const TRect<int> Label = (*m_pScreen)[Row.uLabel]->GetRect();
            const int yMiddle = (Label.top + Label.bottom) / 2;
            EXPECT_TRUE(yMiddle >= Button.top && yMiddle < Button.bottom)
                << "label " << Row.uLabel << " at " << RectText(Label) << " is off the row of "
                << Row.uButton << " at " << RectText(Button);
        }
    }
}

// The same screens on the larger display the unit can be set to.
class InterfaceLookLarge : public InterfaceLook
{
protected:
    void SetResolution() override { m_Resolution = TSize<unsigned>(800, 600); }
};

TEST_F(InterfaceLook, MessageBoxesFrameTheFocusedButtonAndShowTheirTextsClearly)
{
    CheckEveryBox();
}

TEST_F(InterfaceLookLarge, MessageBoxesKeepTheirLookOnTheLargerDisplay)
{
    CheckEveryBox();
}

TEST_F(InterfaceLook, AFileErrorBoxBreaksItsLinesToFitTheDisplay)
{
    CheckFileErrorBoxes();
}

TEST_F(InterfaceLook, TheStartScreenAndTheMainMenuShowTheirTextsClearly)
{
    CheckEveryScreen();
}

TEST_F(InterfaceLookLarge, TheStartScreenAndTheMainMenuKeepTheirLookOnTheLargerDisplay)
{
    CheckEveryScreen();
}

TEST_F(InterfaceLook, TheSettingsScreensShowTheirValuesClearly)
{
    CheckSettingsScreens();
}

TEST_F(InterfaceLookLarge, TheSettingsScreensKeepTheirLookOnTheLargerDisplay)
{
    CheckSettingsScreens();
}

TEST_F(InterfaceLook, TheMigrationScreenShowsItsTextsClearly)
{
    CheckEveryMigrationScreen();
}

TEST_F(InterfaceLookLarge, TheMigrationScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEveryMigrationScreen();
}

TEST_F(InterfaceLook, The2D_ProfileScreenShowsItsTextsClearly)
{
    CheckEvery2D_ProfileScreen();
}

TEST_F(InterfaceLookLarge, The2D_ProfileScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEvery2D_ProfileScreen();
}

TEST_F(InterfaceLook, TheCS_ProjectScreenShowsItsTextsClearly)
{
    CheckEveryCS_ProjectScreen();
}

TEST_F(InterfaceLookLarge, TheCS_ProjectScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEveryCS_ProjectScreen();
}

TEST_F(InterfaceLook, The3D_ProjectScreenShowsEveryStageClearly)
{
    CheckEvery3D_ProjectScreen();
}

TEST_F(InterfaceLookLarge, The3D_ProjectScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckEvery3D_ProjectScreen();
}

TEST_F(InterfaceLook, TheFilterSettingsScreenShowsItsTextsClearly)
{
    CheckFiltersSettingsScreen();
}

TEST_F(InterfaceLookLarge, TheFilterSettingsScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckFiltersSettingsScreen();
}

TEST_F(InterfaceLook, TheGeneralSettingsScreenShowsItsTextsClearly)
{
    CheckGeneralSettingsScreen();
}

TEST_F(InterfaceLookLarge, TheGeneralSettingsScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckGeneralSettingsScreen();
}

// The logo as start-up shows it: centred on the logo screen's background.
TEST_F(InterfaceLook, TheMaterialTypeScreenShowsItsTextsClearly)
{
    CheckMaterialTypeScreen();
}

TEST_F(InterfaceLookLarge, TheMaterialTypeScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckMaterialTypeScreen();
}

TEST_F(InterfaceLook, TheSystemCalibrationScreenShowsItsTextsClearly)
{
    CheckSystemCalibrationScreen();
}

TEST_F(InterfaceLookLarge, TheSystemCalibrationScreenKeepsItsLookOnTheLargerDisplay)
{
    CheckSystemCalibrationScreen();
}

TEST_F(InterfaceLook, The3D_EvalSettingsScreenShowsItsTextsClearly)
{
    Check3D_EvalSettingsScreen();
}

TEST_F(InterfaceLookLarge, The3D_EvalSettingsScreenKeepsItsLookOnTheLargerDisplay)
{
    Check3D_EvalSettingsScreen();
}

TEST_F(InterfaceLook, The3D_EvaluationScreenShowsItsTextsClearly)
{
    Check3D_EvaluationScreen();
}

TEST_F(InterfaceLookLarge, The3D_EvaluationScreenKeepsItsLookOnTheLargerDisplay)
{
    Check3D_EvaluationScreen();
}

TEST_F(InterfaceLook, The3D_FullScreenShowsItsTextsClearly)
{
    Check3D_FullScreen();
}

TEST_F(InterfaceLookLarge, The3D_FullScreenKeepsItsLookOnTheLargerDisplay)
{
    Check3D_FullScreen();
}

TEST_F(InterfaceLook, EveryScreenHoldsItsLongestTextsWhole)
{
    CheckEveryScreenDefinition();
}

TEST_F(InterfaceLookLarge, EveryScreenHoldsItsLongestTextsWholeOnTheLargerDisplay)
{
    CheckEveryScreenDefinition();
}

TEST_F(InterfaceLook, TheSystemMenusSecondPageShowsItsTextsClearly)
{
    CheckSystemMenu();
}

TEST_F(InterfaceLookLarge, TheSystemMenusSecondPageKeepsItsLookOnTheLargerDisplay)
{
    CheckSystemMenu();
}

TEST_F(InterfaceLook, TheLogoFitsTheDisplayAndStandsOutOfItsBackground)
{
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        SCOPED_TRACE(File.pszFile);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        m_pScreen->Setup(g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_LOGO));
        TImage Picture;
        TRect<int> Place;
        Step(
            [&]
            {
                T_SDL_Image Logo((std::string(YRB_DATA_FOLDER) + "images/logo.bmp").c_str());
                SDL_Rect Target{static_cast<Sint16>((Display()->w - Logo.m_pSurface->w) / 2),
                                static_cast<Sint16>((Display()->h - Logo.m_pSurface->h) / 2), 0, 0};
                Place = TRect<int>(Target.x, Target.y, Target.x + Logo.m_pSurface->w,
                                   Target.y + Logo.m_pSurface->h);
                SDL_BlitSurface(Logo.m_pSurface, nullptr, Display(), &Target);
                GrabSDL_Surface(Display(), Picture);
            });
        Run();
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(File.pszTag, "logo", Picture).c_str());
        EXPECT_GT(Place.left, 0);
        EXPECT_GT(Place.top, 0);
        const TInk Ink = InkOf(Picture, Place);
        EXPECT_EQ(Ink.m_uBackground, RGB(Picture, 0, 0));
        EXPECT_GE(Ink.m_dContrast, MIN_TEXT_CONTRAST);
    }
}

// Gauge buttons as the measuring and 3D screens show them, from each language
// file (the start-up shows none): a slider half filled and a threshold gauge
// on button faces. Their marks stand out of their ground, they keep inside
// their buttons, and none of their colours is the focus band's.
TEST_F(InterfaceLook, GaugeButtonsShowTheirValuesClearly)
{
    const double MIN_MARK_CONTRAST = 3.0;
    const TRect<int> SliderRect(40, 40, 240, 80);
    const TRect<int> GaugeRect(40, 100, 155, 140);
    for (const TLanguageFile& File : LANGUAGE_FILES)
    {
        if (std::string(File.pszTag) == "start")
            continue;
        SCOPED_TRACE(File.pszFile);
        m_pSink.reset();
        m_pScreen = std::make_unique<T_SDL_Interface>();
        m_pSink = std::make_unique<TScriptedSinkBase>(*m_pScreen);
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(File.pszFile); }));
        TButtonSDL_Control::TDefinition Face;
        Face.m_pNormalImage =
            g_ProjectDeviceGlobals.m_Resources.GetMultiImage(MULTI_IMAGE_BUTTON_NORMAL);
        Face.m_ID = 1;
        Face.m_Rect = SliderRect;
        TButtonSDL_Control* pSlider = Add<TButtonSDL_Control>(Face);
        Face.m_ID = 2;
        Face.m_Rect = GaugeRect;
        TButtonSDL_Control* pGauge = Add<TButtonSDL_Control>(Face);
        T_SDL_Image SliderImage, GaugeImage;
        TImage Picture;
        Step(
            [&]
            {
                PrepareSliderButton(pSlider, SliderImage, 40, TSegment<double>(0, 80));
                PrepareThresholdButton(pGauge, GaugeImage, 64, TSegment<double>(-128, 128));
                GrabSDL_Surface(Display(), Picture);
            });
        ASSERT_EQ("", ErrorTextOf([&] { Run(); }));
        ASSERT_TRUE(Picture.HasPixels());
        Picture.SaveAsPNG(PictureName(File.pszTag, "gauges", Picture).c_str());

        const TPoint<int> Bar = pSlider->GetExtraImageCoords();
        const TSize<int> BarSize(SliderImage.m_pSurface->w, SliderImage.m_pSurface->h);
        const int yMiddle = Bar.y + BarSize.height / 2;
        EXPECT_GE(Contrast(RGB(Picture, Bar.x + 1, yMiddle),
                           RGB(Picture, Bar.x + BarSize.width - 2, yMiddle)),
                  MIN_MARK_CONTRAST);
        const TPoint<int> Gauge = pGauge->GetExtraImageCoords();
        const TRect<int> Area = GetStepButtonImageDimensions(GaugeImage.m_pSurface);
        // The outline against the ground just inside it, above the level line.
        EXPECT_GE(Contrast(RGB(Picture, Gauge.x + Area.left, Gauge.y + Area.top),
                           RGB(Picture, Gauge.x + Area.left + 2, Gauge.y + Area.top + 2)),
                  MIN_MARK_CONTRAST);

        const TRect<int> Pictures[] = {
            TRect<int>(Bar.x, Bar.y, Bar.x + BarSize.width, Bar.y + BarSize.height),
            TRect<int>(Gauge.x, Gauge.y, Gauge.x + GaugeImage.m_pSurface->w,
                       Gauge.y + GaugeImage.m_pSurface->h)};
        const TRect<int> Buttons[] = {SliderRect, GaugeRect};
        const uint32_t uBand = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
        // The display's own form of the band colour, as the picture holds it.
        Uint8 Channels[3];
        SDL_GetRGB(SDL_MapRGB(Display()->format, uBand & 0xFF, (uBand >> 8) & 0xFF, uBand >> 16),
                   Display()->format, &Channels[0], &Channels[1], &Channels[2]);
        const uint32_t uBandRGB =
            uint32_t{Channels[0]} << 16 | uint32_t{Channels[1]} << 8 | Channels[2];
        for (size_t szI = 0; szI < 2; ++szI)
        {
            const TRect<int>& Shown = Pictures[szI];
            EXPECT_TRUE(Shown.left >= Buttons[szI].left && Shown.right <= Buttons[szI].right &&
                        Shown.top >= Buttons[szI].top && Shown.bottom <= Buttons[szI].bottom)
                << RectText(Shown);
            for (int y = Shown.top; y < Shown.bottom; ++y)
                for (int x = Shown.left; x < Shown.right; ++x)
                    EXPECT_NE(RGB(Picture, x, y), uBandRGB) << x << ", " << y;
        }
    }
}

} // namespace
