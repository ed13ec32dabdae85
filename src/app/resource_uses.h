#ifndef YRB_APP_RESOURCE_USES_H
#define YRB_APP_RESOURCE_USES_H

// Every ID the program looks up in the interface resources, with the kind of
// resource it expects there. The numbers are fixed: the interface files that
// come with the unit define them under these numbers. A test loads each
// shipped interface file and checks it against g_ResourceUses, so code that
// starts looking up a new ID adds it to the table in resource_uses.cpp.

#include <climits>
#include <cstddef>

enum TResourceKind : int
{
    RK_VALUE,
    RK_COLOR,
    RK_STRING,
    RK_FONT,
    RK_IMAGE,
    RK_MULTI_IMAGE,
    RK_SCREEN,
    // Controls of the screen definition m_uScreen: any control, one that
    // carries a text, a button.
    RK_CONTROL,
    RK_TEXT_CONTROL,
    RK_BUTTON
};

// Which files must define the ID.
enum TResourceFiles : int
{
    // Every interface file, "pre_interface.conf" included: the start-up
    // (disk check, logo) runs on it before a language is chosen.
    RF_ALL,
    // The language files, read once the configuration has chosen one.
    RF_LANGUAGE
};

struct TResourceUse
{
    TResourceKind m_Kind;
    unsigned m_uID;
    // Controls only, else UINT_MAX.
    unsigned m_uScreen;
    TResourceFiles m_Files;
    // Who looks it up, for the reader of a failed check.
    const char* m_pszUse;
};

extern const TResourceUse g_ResourceUses[];
extern const size_t g_nResourceUses;

// ---------------------------------------------------------------------------
// The IDs by name, for the code that looks them up.

// Presets of the application's controls.
const unsigned FONT_LABEL_SMALL = 1;
const unsigned FONT_LABEL_MEDIUM = 2;
const unsigned FONT_LABEL_AVERAGE = 3;
const unsigned FONT_LABEL_BIG = 4;
const unsigned FONT_LABEL_HUGE = 5;
const unsigned FONT_BUTTON_TOOL = 6;
const unsigned FONT_BUTTON_LONG_TOOL = 7;
const unsigned FONT_BUTTON_SHORT = 8;
const unsigned FONT_BUTTON_SMALL = 9;
const unsigned FONT_BUTTON_MEDIUM = 10;
const unsigned FONT_BUTTON_BIG = 11;
const unsigned FONT_LIST_HEADER = 13;
const unsigned FONT_LIST_ITEM = 14;
const unsigned MULTI_IMAGE_BUTTON_NORMAL = 2;
const unsigned MULTI_IMAGE_BUTTON_PUSHED = 3;
const unsigned MULTI_IMAGE_BUTTON_DISABLED = 4;
const unsigned COLOR_BUTTON_TEXT = 35;
const unsigned COLOR_BUTTON_PUSHED_TEXT = 36;
const unsigned COLOR_BUTTON_DISABLED_TEXT = 37;
const unsigned COLOR_LABEL_SMALL = 42;
const unsigned COLOR_LABEL_MEDIUM = 43;
const unsigned COLOR_LABEL_AVERAGE = 44;
const unsigned COLOR_LABEL_BIG = 45;
const unsigned COLOR_LABEL_HUGE = 46;
const unsigned IMAGE_LIST_ARROW_UP = 18;
const unsigned IMAGE_LIST_ARROW_DOWN = 19;

// The message control's font when its node names none.
const unsigned FONT_MESSAGE = 4;

// Message boxes: the screens and the controls the code addresses in them.
const unsigned SCREEN_MESSAGE = 11;
const unsigned SCREEN_YES_NO_MESSAGE = 12;
const unsigned SCREEN_YES_NO_CANCEL_MESSAGE = 13;
const unsigned SCREEN_CALLBACK_MESSAGE = 14;
const unsigned CONTROL_MESSAGE_CAPTION = 63;
const unsigned CONTROL_MESSAGE_TEXT = 64;
const unsigned CONTROL_OK = 1;
const unsigned CONTROL_CANCEL = 2;
const unsigned CONTROL_YES = 3;
const unsigned CONTROL_NO = 4;

// The logo's background at start-up.
const unsigned SCREEN_LOGO = 26;

// The disk check at start-up.
const unsigned STRING_ERROR_CAPTION = 5;
// The caption of a wait: the disk check, the processing of a 3D grid's data,
// the switch to another language.
const unsigned STRING_PLEASE_WAIT = 86;
const unsigned STRING_CONFIG_DISK_ERASED = 102;
const unsigned STRING_DISK_CHECK = 203;
const unsigned STRING_PROJECT_DISK_ERASED = 204;
// A partition that mke2fs refused at start-up: nothing was erased.
const unsigned STRING_CONFIG_DISK_NOT_FORMATTED = 103;
const unsigned STRING_PROJECT_DISK_NOT_FORMATTED = 205;

// The units text and labels of the rulers.
const unsigned FONT_RULER = 17;

// The system upgrade.
const unsigned STRING_QUESTION_CAPTION = 3;
const unsigned STRING_OLDER_SYSTEM = 47;
const unsigned STRING_UPGRADE_COPYING = 218;
const unsigned STRING_UPGRADE_INSTALLING = 219;

// Display texts.
const unsigned STRING_ON = 40;
const unsigned STRING_OFF = 41;

// Timings in ms: the status thread's periods, the battery read period also
// being the redraw period of the battery and GPS controls.
const unsigned VALUE_STATUS_PERIOD = 1;
const unsigned VALUE_STATUS_TICK = 17;
const unsigned VALUE_POWER_SAVE_PERIOD = 18;
const unsigned VALUE_DIM_IDLE_TIME = 19;
const unsigned VALUE_GPS_PERIOD = 20;

// The GPS status control.
const unsigned IMAGE_GPS_FIX = 87;
const unsigned IMAGE_GPS_NO_FIX = 88;
const unsigned IMAGE_GPS_NO_DATA = 89;

// The start screen and the main screen. Control 232 is in no shipped layout.
const unsigned SCREEN_START = 1;
const unsigned SCREEN_MAIN = 2;
const unsigned CONTROL_VERSION = 98;
const unsigned CONTROL_NO_CU_HINT = 99;
const unsigned CONTROL_NEW_2D = 32;
const unsigned CONTROL_NEW_3D = 33;
const unsigned CONTROL_NEW_CS = 34;
const unsigned CONTROL_FILES = 35;
const unsigned CONTROL_SWITCH_OFF = 36;
const unsigned CONTROL_SYSTEM_CALIBRATION = 184;
const unsigned CONTROL_EXIT = 232;
const unsigned STRING_SWITCH_OFF_QUESTION = 6;

// The battery indicator's symbol.
const unsigned IMAGE_BATTERY = 2;

// The stepped editors (slider, text and value editors, gauges): the ticker
// under what is being edited and the knob sign beside it, by the state of
// the push key.
const unsigned IMAGE_TICKER = 54;
const unsigned IMAGE_KNOB_UP = 55;
const unsigned IMAGE_KNOB_HELD = 56;
const unsigned IMAGE_KNOB_HELD_EQUAL_STEPS = 57;

// Gauge buttons: the slider's bar and the line gauges.
const unsigned VALUE_SLIDER_MARGIN = 6;
const unsigned VALUE_GRID_SPACING = 7;
const unsigned VALUE_MIN_ANGLE = 8;
const unsigned VALUE_MIN_APERTURE = 9;
const unsigned COLOR_SLIDER_EMPTY = 38;
const unsigned COLOR_SLIDER_FILLED = 39;
const unsigned COLOR_GAUGE_BG = 40;
const unsigned COLOR_GAUGE_LINE = 41;
const unsigned IMAGE_SLIDER = 53;
const unsigned IMAGE_GAUGE = 73;
const unsigned IMAGE_SMALL_SLIDER = 83;

// The measurement view: the no-data picture, the scroll bar's ends, the
// scroll mode's indicators (armed, push key held with a fast step larger
// than the plain one, held without), the EM strip's caption.
const unsigned IMAGE_MEAS_VIEW_NO_DATA = 61;
const unsigned IMAGE_MEAS_VIEW_SCROLL_LEFT = 62;
const unsigned IMAGE_MEAS_VIEW_SCROLL_RIGHT = 63;
const unsigned IMAGE_SCROLL_ARMED = 58;
const unsigned IMAGE_SCROLL_FAST = 59;
const unsigned IMAGE_SCROLL_HELD = 60;
const unsigned STRING_EM_CAPTION = 69;

// The trace view: the zero line's label, the EM values' caption, the depth
// caption (tokens "[value]" and "[units]") and the guide lines' labels.
const unsigned STRING_TRACE_ZERO = 63;
const unsigned STRING_TRACE_EM = 64;
const unsigned STRING_TRACE_DEPTH = 65;
const unsigned STRING_GUIDE_1 = 99;
const unsigned STRING_GUIDE_2 = 100;

// The settings of a CS project and of a 3D grid: the screens, the buttons
// that edit a value with the label showing it, the project's name, the
// direction texts (flag 0 and 1), the 3D grid's size-limit notice (tokens
// "[MaxDistance]" and "[Unit]") in its message control, the default grid.
const unsigned SCREEN_3D_SETTINGS = 6;
const unsigned SCREEN_CS_SETTINGS = 9;
const unsigned CONTROL_GRID_WIDTH = 66;
const unsigned CONTROL_GRID_WIDTH_VALUE = 67;
const unsigned CONTROL_GRID_HEIGHT = 68;
const unsigned CONTROL_GRID_HEIGHT_VALUE = 69;
const unsigned CONTROL_LINE_SPACING = 70;
const unsigned CONTROL_LINE_SPACING_VALUE = 71;
const unsigned CONTROL_PROJECT_NAME = 72;
const unsigned CONTROL_GRID_MESSAGE = 102;
const unsigned CONTROL_DEFAULT_GRID = 138;
const unsigned CONTROL_CS_DIRECTION = 218;
const unsigned CONTROL_CS_DIRECTION_VALUE = 219;
const unsigned STRING_CS_DIRECTION_CLEAR = 224;
const unsigned STRING_CS_DIRECTION_SET = 225;
const unsigned STRING_GRID_TOO_LONG = 231;
// The measuring screens: the horizontal ruler's unit in time mode, the
// acquisition-mode label templates, the error reports, the start/stop
// button's texts and images (normal, pushed, disabled from the first), the
// migration wait notice, the report of traces the link lost ([count]) and
// the slider preview delay (ms).
const unsigned STRING_TIME_RULER_UNITS = 18;
const unsigned STRING_ACQ_LABEL_TIME = 25;
const unsigned STRING_ACQ_LABEL_WHEEL = 26;
const unsigned STRING_CU_LINK_LOST = 66;
const unsigned STRING_PROJECT_WRITE_FAILED = 67;
const unsigned STRING_SCREENSHOT_FAILED = 68;
const unsigned STRING_START = 70;
const unsigned STRING_STOP = 71;
const unsigned STRING_STOPPING = 72;
const unsigned STRING_TRACES_LOST = 73;
const unsigned STRING_TRACES_LOST_AT_START = 259;
const unsigned STRING_TRACES_LOST_AT_END = 260;
const unsigned STRING_TRACES_MAY_BE_LOST_AT_START = 262;
const unsigned STRING_MIGRATION_WAIT = 223;
const unsigned IMAGE_START_NORMAL = 23;
const unsigned IMAGE_STOP_NORMAL = 26;
const unsigned VALUE_PREVIEW_DELAY = 4;

// The migration screen: its layout, the refusal of the time acquisition mode,
// the rest of the knob before the overlay moves (ms), and its own controls:
// the overlay's apex column and row and the overlay's switch.
const unsigned SCREEN_MIGRATION = 25;
const unsigned STRING_MIGRATION_TIME_MODE = 213;
const unsigned VALUE_OVERLAY_DELAY = 10;
const unsigned CONTROL_OVERLAY_X = 141;
const unsigned CONTROL_OVERLAY_Y = 142;
const unsigned CONTROL_OVERLAY_SWITCH = 204;

// The live trace of the settings screens: the screens, the trace view, and
// of the general settings and calibration screens the label shown while no
// air signal is known, the message control and the calibration's marker
// texts; the texts after a lost link.
const unsigned SCREEN_GENERAL_SETTINGS = 3;
const unsigned SCREEN_FILTERS_SETTINGS = 16;
const unsigned SCREEN_SYSTEM_CALIBRATION = 24;
const unsigned CONTROL_TRACE_VIEW = 100;
const unsigned CONTROL_NO_AIR_SIGNAL = 101;
const unsigned CONTROL_PREVIEW_MESSAGE = 102;
const unsigned CONTROL_MARKER_1 = 191;
const unsigned CONTROL_MARKER_2 = 193;
const unsigned STRING_LINK_LOST = 49;
const unsigned STRING_LINK_LOST_SAVE_QUESTION = 50;

// The filter settings screen: the antenna's text, the buttons of the values
// and the controls that show them.
const unsigned CONTROL_ANTENNA_TEXT = 38;
const unsigned CONTROL_USE_FIR = 111;
const unsigned CONTROL_USE_FIR_VALUE = 112;
const unsigned CONTROL_FIR_HIGH = 113;
const unsigned CONTROL_FIR_HIGH_VALUE = 114;
const unsigned CONTROL_FIR_LOW = 115;
const unsigned CONTROL_FIR_LOW_VALUE = 116;
const unsigned CONTROL_TG_LIN = 117;
const unsigned CONTROL_TG_LIN_VALUE = 118;
const unsigned CONTROL_TG_EXP = 119;
const unsigned CONTROL_TG_EXP_VALUE = 120;
const unsigned CONTROL_TG_START = 121;
const unsigned CONTROL_TG_START_VALUE = 122;
const unsigned CONTROL_TG_GAIN = 123;
const unsigned CONTROL_TG_GAIN_VALUE = 124;
const unsigned STRING_FIR_UNITS = 75;

// The system calibration screen: the depth text, the buttons that edit a
// value with the labels showing them (the markers' labels are the live
// trace's), the air-signal search and the computation; the save question
// and its third button, the refusal without an air signal and how long it
// shows (ms), the air-signal search's instruction and wait notice.
const unsigned CONTROL_CAL_DEPTH_TEXT = 42;
const unsigned CONTROL_CAL_AIR_SIGNAL = 44;
const unsigned CONTROL_CAL_STACKS = 103;
const unsigned CONTROL_CAL_STACKS_VALUE = 104;
const unsigned CONTROL_CAL_DISTANCE_VALUE = 177;
const unsigned CONTROL_CAL_SIGNAL_POS = 185;
const unsigned CONTROL_CAL_FREQ_STEPS = 186;
const unsigned CONTROL_CAL_FREQ_STEPS_VALUE = 187;
const unsigned CONTROL_CAL_SAMPLES = 188;
const unsigned CONTROL_CAL_SAMPLES_VALUE = 189;
const unsigned CONTROL_CAL_MARKER_1 = 190;
const unsigned CONTROL_CAL_MARKER_2 = 192;
const unsigned CONTROL_CAL_DISTANCE = 194;
const unsigned CONTROL_CAL_SYS_CAL_VALUE = 195;
const unsigned CONTROL_CAL_COMPUTE = 196;
const unsigned STRING_CAL_SAVE_QUESTION = 7;
const unsigned STRING_CAL_SAVE_CANCEL = 9;
const unsigned STRING_CAL_NO_AIR_SIGNAL = 51;
const unsigned STRING_CAL_AIR_SIGNAL_PREPARE = 56;
const unsigned STRING_CAL_AIR_SIGNAL_SEARCH = 58;
const unsigned VALUE_NOTICE_TIME = 2;

// The material type screen (its migration button is the measuring screens'
// CONTROL_MIGRATION): the velocity slider, the restore button, the base of the material buttons (never shown: the buttons are
// made from it), and the selected material button's looks (normal, pushed,
// disabled in that order, as those of every button from 2).
const unsigned SCREEN_MATERIAL_TYPE = 4;
const unsigned CONTROL_VELOCITY_SLIDER = 53;
const unsigned CONTROL_RESTORE = 173;
const unsigned CONTROL_MATERIAL_BASE = 256;
const unsigned MULTI_IMAGE_MATERIAL_SELECTED = 5;
const unsigned MULTI_IMAGE_MATERIAL_SELECTED_PUSHED = 6;
const unsigned MULTI_IMAGE_MATERIAL_SELECTED_DISABLED = 7;
// The 3D screens: the top and the side view, the four borders framing each
// (left, top, right, bottom, from the first), the X and Y coordinate buttons,
// the EM button, and how long the knob rests before a view is computed anew
// (ms).
const unsigned CONTROL_3D_TOP_VIEW = 139;
const unsigned CONTROL_3D_SIDE_VIEW = 140;
const unsigned CONTROL_3D_TOP_VIEW_BORDERS = 149;
const unsigned CONTROL_3D_SIDE_VIEW_BORDERS = 153;
const unsigned CONTROL_3D_X_COORD = 141;
const unsigned CONTROL_3D_Y_COORD = 142;
const unsigned CONTROL_3D_EM = 146;
const unsigned VALUE_3D_REDRAW_DELAY = 21;
// The 3D evaluation settings: its layout; the wait while a grid's data are
// processed (caption and text), the processing's failures (memory, a line
// that cannot be read), which the 3D evaluation shares. A velocity step
// waits for the knob to rest for the measuring screens' preview delay
// (VALUE_PREVIEW_DELAY).
const unsigned SCREEN_3D_EVAL_SETTINGS = 23;
const unsigned STRING_3D_PROCESSING = 87;
const unsigned STRING_3D_NO_MEMORY = 88;
const unsigned STRING_3D_READ_FAILED = 89;
// The 3D evaluation: its layout; the depth, angle, aperture and threshold
// gauge buttons (the coordinate and EM buttons are the 3D screens', contrast
// and time gain the measuring screens' sliders, the leave button their
// exit), the menu, grid settings and full-screen buttons, the menu list and
// the leave list after an acquisition; the leave question's caption and
// text, the menu's rows (evaluation settings, slice images) and the leave
// list's (done, next grid), each list ending with STRING_LIST_CANCEL.
const unsigned SCREEN_3D_EVALUATION = 8;
const unsigned CONTROL_3D_DEPTH = 41;
const unsigned CONTROL_3D_MENU = 57;
const unsigned CONTROL_3D_ANGLE = 143;
const unsigned CONTROL_3D_APERTURE = 144;
const unsigned CONTROL_3D_THRESHOLD = 145;
const unsigned CONTROL_3D_GRID_SETTINGS = 147;
const unsigned CONTROL_3D_FULL_SCREEN = 148;
const unsigned CONTROL_3D_MENU_LIST = 174;
const unsigned CONTROL_3D_LEAVE_LIST = 239;
const unsigned STRING_LEAVE_CAPTION = 2;
const unsigned STRING_3D_LEAVE_QUESTION = 85;
const unsigned STRING_3D_MENU_SETTINGS = 232;
const unsigned STRING_3D_MENU_SLICE_IMAGES = 233;
const unsigned STRING_3D_LEAVE_DONE = 234;
const unsigned STRING_3D_LEAVE_NEXT_GRID = 235;
// The CS project screen: its layout, the button that records the current
// profile again, the label of the profile's distance from the base line's
// start, and the refusal of the time acquisition mode (the migration
// screen's text, which speaks of the survey wheel only).
const unsigned SCREEN_CS_PROJECT = 10;
const unsigned CONTROL_CS_REPEAT_PROFILE = 176;
const unsigned CONTROL_CS_DISTANCE_VALUE = 177;
const unsigned STRING_WHEEL_MODE_REQUIRED = 213;

// The general settings screen: the project type, antenna, material, depth
// range (their texts: CONTROL_ANTENNA_TEXT, CONTROL_CAL_DEPTH_TEXT), the
// air-signal search (CONTROL_CAL_AIR_SIGNAL), acquisition mode, time and
// point interval and wheel, each button with the label showing its value;
// the antenna and wheel lists, the acquisition caption, the filters button;
// the 3D refusal of a wheel too coarse for the grid (tokens
// "[wheeldiameter]" and "[unit]").
const unsigned CONTROL_GS_ANTENNA = 37;
const unsigned CONTROL_GS_MATERIAL = 39;
const unsigned CONTROL_GS_MATERIAL_TEXT = 40;
const unsigned CONTROL_GS_DEPTH = 41;
const unsigned CONTROL_GS_ACQ_MODE = 45;
const unsigned CONTROL_GS_ACQ_MODE_TEXT = 46;
const unsigned CONTROL_GS_TIME_INTERVAL = 47;
const unsigned CONTROL_GS_TIME_INTERVAL_VALUE = 48;
const unsigned CONTROL_GS_POINT_INTERVAL = 49;
const unsigned CONTROL_GS_POINT_INTERVAL_VALUE = 50;
const unsigned CONTROL_GS_WHEEL = 51;
const unsigned CONTROL_GS_WHEEL_TEXT = 52;
const unsigned CONTROL_GS_ANTENNA_LIST = 54;
const unsigned CONTROL_GS_WHEEL_LIST = 55;
const unsigned CONTROL_GS_ACQUISITION_CAPTION = 56;
const unsigned CONTROL_GS_PROJECT_TYPE = 74;
const unsigned CONTROL_GS_PROJECT_TYPE_TEXT = 75;
const unsigned CONTROL_GS_FILTERS = 109;
const unsigned STRING_GS_WHEEL_TOO_COARSE = 254;
// The 2D profile screen: its layout, the screenshot button, the texts shown
// when a stored profile cannot be opened or loaded, and the screenshot's
// time stamp (font and colour).
const unsigned SCREEN_2D_PROJECT = 5;
const unsigned CONTROL_SCREENSHOT = 58;
const unsigned STRING_PROFILE_OPEN_FAILED = 258;
const unsigned STRING_PROFILE_NOT_SHOWN = 212;
const unsigned FONT_TIME_STAMP = 1;
const unsigned COLOR_TIME_STAMP = 42;
// The 3D grid acquisition screen: its layout, the wheel's label, the grid
// view, the previous and the next line; the start/stop button's texts for
// a line to start and for the complete grid's evaluation, with the
// evaluation's text images (normal, pushed, disabled), the line's caption,
// the exit question and the refusal of a short line (token "[perc]").
const unsigned SCREEN_3D_PROJECT = 7;
const unsigned CONTROL_WHEEL_LABEL = 52;
const unsigned CONTROL_GRID_VIEW = 125;
const unsigned CONTROL_PREV_LINE = 128;
const unsigned CONTROL_NEXT_LINE = 129;
const unsigned STRING_START_LINE = 82;
const unsigned STRING_EVALUATE = 79;
const unsigned STRING_LINE_CAPTION = 80;
const unsigned STRING_LEAVE_GRID = 83;
const unsigned STRING_LINE_TOO_SHORT = 84;
const unsigned STRING_LINE_START_LOST = 261;
const unsigned STRING_LINE_START_MAY_BE_LOST = 263;
const unsigned IMAGE_EVALUATE_NORMAL = 70;

// The units screen: each button with the label showing its unit.
const unsigned SCREEN_UNITS = 17;
const unsigned CONTROL_UNITS_SYSTEM = 78;
const unsigned CONTROL_UNITS_SYSTEM_TEXT = 79;
const unsigned CONTROL_UNITS_DEPTH = 130;
const unsigned CONTROL_UNITS_DEPTH_TEXT = 131;
const unsigned CONTROL_UNITS_2D = 132;
const unsigned CONTROL_UNITS_2D_TEXT = 133;
const unsigned CONTROL_UNITS_3D = 134;
const unsigned CONTROL_UNITS_3D_TEXT = 135;
const unsigned CONTROL_UNITS_CS = 136;
const unsigned CONTROL_UNITS_CS_TEXT = 137;

// The wheel calibration (its distance is CONTROL_CAL_DISTANCE with
// CONTROL_CAL_DISTANCE_VALUE): the name with its label, start and stop, the
// result, the switch between pulses per metre and the raw count; the
// start/stop texts, the unit of the result, the failed counter read, the
// refusal of too few pulses (token "[Pulses]").
const unsigned SCREEN_WHEEL_CALIBRATION = 20;
const unsigned CONTROL_WHEEL_NAME = 220;
const unsigned CONTROL_WHEEL_NAME_TEXT = 221;
const unsigned CONTROL_WHEEL_START_STOP = 73;
const unsigned CONTROL_WHEEL_PULSES = 222;
const unsigned CONTROL_WHEEL_COUNT_MODE = 251;
const unsigned STRING_WHEEL_START = 227;
const unsigned STRING_WHEEL_STOP = 228;
const unsigned STRING_PULSES_PER_METRE = 229;
const unsigned STRING_WHEEL_COUNT_FAILED = 242;
const unsigned STRING_TOO_FEW_PULSES = 253;

// The wheel list: the list, its browse, new, calibrate and delete buttons
// and its message control; the delete question, the refusals of a name, the
// failed save, the notices without a selection, for the last wheel and for
// a wheel that may not be changed.
const unsigned SCREEN_WHEELS = 31;
const unsigned CONTROL_WHEEL_LIST = 55;
const unsigned CONTROL_WHEEL_BROWSE = 159;
const unsigned CONTROL_WHEEL_NEW = 248;
const unsigned CONTROL_WHEEL_RECALIBRATE = 249;
const unsigned CONTROL_WHEEL_DELETE = 250;
const unsigned CONTROL_WHEEL_MESSAGE = 102;
const unsigned STRING_DELETE_WHEEL_QUESTION = 48;
const unsigned STRING_WHEEL_NAME_TAKEN = 230;
const unsigned STRING_CFG_SAVE_FAILED = 245;
const unsigned STRING_NO_WHEEL_SELECTED = 246;
const unsigned STRING_LAST_WHEEL = 247;
const unsigned STRING_WHEEL_NOT_EDITABLE = 248;
const unsigned STRING_WHEEL_NAME_EMPTY = 249;

// The file list (its exit is CONTROL_CANCEL): the list, the bar of the
// project disk's used share, the progress notice and the buttons; the
// reports (disk error, a 3D grid or a CS project that does not open), the
// delete question (token "[Count]"), the notice without a selection, the
// export's end (done, failed) and its notice while it copies, the question
// before replacing a project of the same name on the stick or on the unit
// (token "[Name]", third button STRING_CAL_SAVE_CANCEL), the failed import
// and the stick that did not unmount. The image viewer shows on the logo's
// background, its push key caught by a button that draws nothing.
const unsigned SCREEN_FILES = 18;
const unsigned SCREEN_IMAGE_VIEW = SCREEN_LOGO;
const unsigned CONTROL_FILES_LIST = 157;
const unsigned CONTROL_FILES_FREE_SPACE = 158;
const unsigned CONTROL_FILES_MESSAGE = 102;
const unsigned CONTROL_FILES_BROWSE = 159;
const unsigned CONTROL_FILES_MARK = 160;
const unsigned CONTROL_FILES_OPEN = 161;
const unsigned CONTROL_FILES_DELETE = 162;
const unsigned CONTROL_FILES_EXPORT = 163;
const unsigned CONTROL_FILES_IMPORT = 238;
const unsigned STRING_DISK_ERROR = 93;
const unsigned STRING_3D_OPEN_FAILED = 94;
const unsigned STRING_DELETE_FILES_QUESTION = 97;
const unsigned STRING_CS_OPEN_FAILED = 98;
const unsigned STRING_EXPORT_DONE = 210;
const unsigned STRING_NOTHING_SELECTED = 211;
const unsigned STRING_EXPORT_FAILED = 220;
const unsigned STRING_EXPORTING = 221;
const unsigned STRING_REPLACE_EXISTING = 255;
const unsigned STRING_IMPORT_FAILED = 256;
const unsigned STRING_STICK_NOT_RELEASED = 257;

// The GPS status screen (its exit is CONTROL_CANCEL): the fix's position,
// the port's state and the time of the last poll.
const unsigned SCREEN_GPS_STATUS = 29;
const unsigned CONTROL_GPS_POSITION = 240;
const unsigned CONTROL_GPS_CONNECTION = 241;
const unsigned CONTROL_GPS_UPDATE_TIME = 77;

// The system menu: its layout, its buttons each with the label showing its
// value (those that only open a screen or a list have none), the
// maintenance buttons, the page switch, the language and colour-map lists,
// the message control and the battery indicator, which follows the full
// voltage while it is edited; the units of the battery voltage and the
// backlight, the leave question, the lists' cancel row, the filters
// button's two texts, the note on JPEG screenshots, the language list's
// instruction, and the knob's rest before the backlight reaches the CU (ms).
const unsigned SCREEN_SYSTEM_MENU = 15;
const unsigned CONTROL_SM_LANGUAGE = 181;
const unsigned CONTROL_SM_LANGUAGE_TEXT = 182;
const unsigned CONTROL_SM_LANGUAGE_LIST = 183;
const unsigned CONTROL_SM_REMOTE_CONTROL = 179;
const unsigned CONTROL_SM_REMOTE_CONTROL_TEXT = 180;
const unsigned CONTROL_SM_BATTERY = 82;
const unsigned CONTROL_SM_BATTERY_TEXT = 83;
const unsigned CONTROL_SM_POWER_SAVE = 84;
const unsigned CONTROL_SM_POWER_SAVE_TEXT = 85;
const unsigned CONTROL_SM_KILL_SWITCH = 86;
const unsigned CONTROL_SM_KILL_SWITCH_TEXT = 87;
const unsigned CONTROL_SM_FILTERS_BUTTON = 109;
const unsigned CONTROL_SM_FILTERS_BUTTON_TEXT = 110;
const unsigned CONTROL_SM_AUTO_STACK = 105;
const unsigned CONTROL_SM_AUTO_STACK_TEXT = 106;
const unsigned CONTROL_SM_STACKS = 103;
const unsigned CONTROL_SM_STACKS_TEXT = 104;
const unsigned CONTROL_SM_SCREENSHOT_EXT = 126;
const unsigned CONTROL_SM_SCREENSHOT_EXT_TEXT = 127;
const unsigned CONTROL_SM_DATE_TIME = 76;
const unsigned CONTROL_SM_DATE_TIME_TEXT = 77;
const unsigned CONTROL_SM_MISSED_TRACES = 90;
const unsigned CONTROL_SM_MISSED_TRACES_TEXT = 91;
const unsigned CONTROL_SM_SIGNAL_SEARCH = 92;
const unsigned CONTROL_SM_SIGNAL_SEARCH_TEXT = 93;
const unsigned CONTROL_SM_FORMAT_DISK = 94;
const unsigned CONTROL_SM_UPGRADE = 95;
const unsigned CONTROL_SM_RESTORE_PREDEFINED = 96;
const unsigned CONTROL_SM_RESTORE_FACTORY = 97;
const unsigned CONTROL_SM_MESSAGE = 102;
const unsigned CONTROL_SM_BATTERY_INDICATOR = 107;
const unsigned CONTROL_SM_UNITS = 78;
const unsigned CONTROL_SM_BACKLIGHT = 202;
const unsigned CONTROL_SM_BACKLIGHT_TEXT = 203;
const unsigned CONTROL_SM_WHEELS = 51;
const unsigned CONTROL_SM_GPS = 62;
const unsigned CONTROL_SM_COLORMAP = 235;
const unsigned CONTROL_SM_COLORMAP_TEXT = 236;
const unsigned CONTROL_SM_COLORMAP_LIST = 237;
const unsigned CONTROL_SM_BEEPER = 252;
const unsigned CONTROL_SM_BEEPER_TEXT = 253;
const unsigned CONTROL_SM_PAGE = 201;
const unsigned STRING_VOLTS = 22;
const unsigned STRING_SM_SAVE_QUESTION = 39;
const unsigned STRING_LIST_CANCEL = 53;
const unsigned STRING_FILTERS_BUTTON_SHOWN = 76;
const unsigned STRING_FILTERS_BUTTON_HIDDEN = 77;
const unsigned STRING_JPEG_NOTE = 78;
const unsigned STRING_PERCENT = 101;
const unsigned STRING_CHOOSE_LANGUAGE = 236;
const unsigned VALUE_BACKLIGHT_DELAY = 4;
// Its maintenance: the notice while a new language loads (STRING_PLEASE_WAIT),
// the upgrade's failures that have a text of their own (no
// stick, neither system nor settings on it, its system damaged), the
// question before formatting the project disk, a restore of the settings
// done or failed, the upgrade done and the notice while the unit restarts,
// the settings of a stick taken or, damaged, replaced by the factory ones.
const unsigned STRING_NO_USB_STICK = 206;
const unsigned STRING_NO_SYSTEM_ON_STICK = 207;
const unsigned STRING_STICK_SYSTEM_DAMAGED = 208;
const unsigned STRING_FORMAT_QUESTION = 209;
const unsigned STRING_SETTINGS_RESTORED = 214;
const unsigned STRING_RESTORE_FAILED = 215;
const unsigned STRING_UPGRADE_DONE = 217;
const unsigned STRING_RESTARTING = 226;
const unsigned STRING_STICK_SETTINGS_TAKEN = 251;
const unsigned STRING_STICK_SETTINGS_DAMAGED = 252;

// The 3D full-screen view: its layout, the circle's switch and radius
// buttons (the depth button has the evaluation's name), the top view's annotation while a screenshot is
// taken (the project name is CONTROL_PROJECT_NAME; three labels keep their
// definition's texts), the failed screenshot.
const unsigned SCREEN_3D_FULL_SCREEN = 22;
const unsigned CONTROL_FS_CIRCLE = 211;
const unsigned CONTROL_FS_RADIUS = 212;
const unsigned CONTROL_FS_TIME = 208;
const unsigned CONTROL_FS_DEPTH_LABEL = 42;
const unsigned CONTROL_FS_X_LABEL = 215;
const unsigned CONTROL_FS_Y_LABEL = 217;
const unsigned CONTROL_FS_CAPTION = 210;
const unsigned CONTROL_FS_X_CAPTION = 214;
const unsigned CONTROL_FS_Y_CAPTION = 216;
const unsigned STRING_3D_SCREENSHOT_FAILED = 95;

// The depth-slice image series: its layout, the start depth, end depth,
// interval and aperture buttons (the aperture button has the evaluation's
// name) each with the label showing its value, the
// number of pictures, the series' start, the controls hidden with the rest
// while a series is saved (the last series' folder is CONTROL_PROJECT_NAME);
// the caption of the depth in each picture, written in the small label font
// in its own colours.
const unsigned SCREEN_3D_SLICE_IMAGES = 28;
const unsigned CONTROL_SI_FROM = 225;
const unsigned CONTROL_SI_FROM_VALUE = 227;
const unsigned CONTROL_SI_TO = 226;
const unsigned CONTROL_SI_TO_VALUE = 228;
const unsigned CONTROL_SI_INTERVAL = 194;
const unsigned CONTROL_SI_INTERVAL_VALUE = 177;
const unsigned CONTROL_SI_APERTURE_VALUE = 234;
const unsigned CONTROL_SI_COUNT = 230;
const unsigned CONTROL_SI_SAVE = 229;
const unsigned CONTROL_SI_TITLE = 107;
const unsigned CONTROL_SI_PREVIEW_CAPTION = 224;
const unsigned CONTROL_SI_HINT = 231;
const unsigned CONTROL_SI_FOLDER_CAPTION = 233;
const unsigned STRING_SLICE_DEPTH = 250;
const unsigned FONT_SLICE_DEPTH = 1;
const unsigned COLOR_SLICE_DEPTH_TEXT = 1;
const unsigned COLOR_SLICE_DEPTH_BG = 11;

#endif
