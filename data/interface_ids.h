// Resource IDs of the interface resource files: "pre_interface.conf", read at
// start-up, and each language's file ("interface.conf" for English,
// "interface_de.conf" for German). All of them share these numbers.
//
// Every resource table is sized to the highest ID of its section, so the IDs
// of each section stay dense and low: one high ID costs a slot for every
// number below it, and for screens a whole empty screen definition per slot.
// IDs run from 0 to 16383. The program looks many of them up by number
// (src/app/resource_uses.h lists which, and a test checks every shipped file
// against that list), so a number, once given, is never moved.
// Only the guard, "#define NAME VALUE" lines and a final "#endif"; VALUE is
// decimal digits, brackets and blanks. Line comments only.

#ifndef INTERFACE_IDS_H
#define INTERFACE_IDS_H

// Values
#define V_STATUS_PERIOD 1
#define V_STATUS_TICK 17
#define V_POWER_SAVE_PERIOD 18
#define V_DIM_IDLE_TIME 19
#define V_GPS_PERIOD 20
#define V_SLIDER_MARGIN 6
#define V_GRID_SPACING 7
#define V_MIN_ANGLE 8
#define V_MIN_APERTURE 9
// The measuring screens: the rest of the knob before a slider's preview; the
// system menu: before the backlight being turned reaches the CU; the 3D
// evaluation settings: before the side view follows a velocity, ms.
#define V_PREVIEW_DELAY 4
// The migration screen: the rest of the knob before the overlay moves, ms.
#define V_OVERLAY_DELAY 10

// The system calibration: how long its refusal notice stays, ms.
#define V_NOTICE_TIME 2
// The 3D screens: the rest of the knob before a view is computed anew, ms.
#define V_3D_REDRAW_DELAY 21
// Colors
// The background of the message boxes.
#define COL_MESSAGE_BG 2
#define COL_BUTTON_TEXT 35
#define COL_BUTTON_PUSHED_TEXT 36
#define COL_BUTTON_DISABLED_TEXT 37
#define COL_LABEL_SMALL 42
#define COL_LABEL_MEDIUM 43
#define COL_LABEL_AVERAGE 44
#define COL_LABEL_BIG 45
#define COL_LABEL_HUGE 46
#define COL_SLIDER_EMPTY 38
#define COL_SLIDER_FILLED 39
#define COL_GAUGE_BG 40
#define COL_GAUGE_LINE 41

// Strings
// The program folder, which font and image entries are named through.
#define STR_DATA 0
#define STR_QUESTION 3
#define STR_SWITCH_OFF_QUESTION 6
#define STR_ERROR 5
#define STR_UNIT_M 10
#define STR_UNIT_M_LONG 11
#define STR_UNIT_CM 12
#define STR_UNIT_CM_LONG 13
#define STR_UNIT_FT 14
#define STR_UNIT_FT_LONG 15
#define STR_UNIT_IN 16
#define STR_UNIT_IN_LONG 17
#define STR_UNITS_SI 23
#define STR_UNITS_IMP 24
#define STR_DEPTH_SHALLOW 29
#define STR_DEPTH_MEDIUM 30
#define STR_DEPTH_DEEP 31
#define STR_ACQ_TIME 32
#define STR_ACQ_WHEEL 33
#define STR_PROJECT_2D 34
#define STR_PROJECT_3D 35
#define STR_PROJECT_CS 36
#define STR_MATERIAL 37
#define STR_ON 40
#define STR_OFF 41
#define STR_SEARCH_MAX 42
#define STR_SEARCH_THRESHOLD 43
#define STR_OLDER_SYSTEM 47
#define STR_UNIT_M_LC 59
#define STR_UNIT_CM_LC 60
#define STR_UNIT_FT_LC 61
#define STR_UNIT_IN_LC 62
// The caption of a wait: the disk check at start-up, the processing of a 3D
// grid's data.
#define STR_PLEASE_WAIT 86
#define STR_PROJECT_2D_SHORT 90
#define STR_PROJECT_3D_SHORT 91
#define STR_PROJECT_CS_SHORT 92
#define STR_CONFIG_DISK_ERASED 102
#define STR_DISK_CHECK 203
#define STR_PROJECT_DISK_ERASED 204
#define STR_CONFIG_DISK_NOT_FORMATTED 103
#define STR_PROJECT_DISK_NOT_FORMATTED 205
#define STR_UPGRADE_COPYING 218
#define STR_UPGRADE_INSTALLING 219
#define STR_EM_STRIP 69
#define STR_TRACE_ZERO 63
#define STR_TRACE_EM 64
#define STR_TRACE_DEPTH 65
#define STR_GUIDE_1 99
#define STR_GUIDE_2 100
// The CS project settings' direction texts (flag clear, set) and the 3D grid
// settings' size-limit notice.
#define STR_CS_DIRECTION_CLEAR 224
#define STR_CS_DIRECTION_SET 225
#define STR_GRID_TOO_LONG 231
// The measuring screens: the distance ruler's unit in time mode, the
// acquisition-mode labels, the error reports, the start/stop button and the
// migration notice.
#define STR_TIME_RULER_UNITS 18
#define STR_ACQ_LABEL_TIME 25
#define STR_ACQ_LABEL_WHEEL 26
#define STR_CU_LINK_LOST 66
#define STR_PROJECT_WRITE_FAILED 67
#define STR_SCREENSHOT_FAILED 68
#define STR_START 70
#define STR_STOP 71
#define STR_STOPPING 72
// The measuring screens: the traces the link lost in a recording.
#define STR_TRACES_LOST 73
#define STR_MIGRATION_WAIT 223
// The migration and the CS project screen refuse the time acquisition mode.
#define STR_MIGRATION_TIME_MODE 213
// The live trace after a lost link (notice, save question) and the unit of
// the band filter's windows.
#define STR_LINK_LOST 49
#define STR_LINK_LOST_SAVE 50
#define STR_FIR_UNITS 75

// The system calibration: the save question when leaving with changes and
// its third button, the refusal without an air signal, the air-signal
// search's instruction (token "[units]") and its wait notice.
#define STR_CAL_SAVE_QUESTION 7
#define STR_CAL_SAVE_BACK 9
#define STR_CAL_NO_AIR_SIGNAL 51
#define STR_CAL_AIR_SIGNAL_PREPARE 56
#define STR_CAL_AIR_SIGNAL_SEARCH 58
// Fonts
#define FONT_LABEL_SMALL 1
#define FONT_LABEL_MEDIUM 2
#define FONT_LABEL_AVERAGE 3
#define FONT_LABEL_BIG 4
#define FONT_LABEL_HUGE 5
#define FONT_BUTTON_TOOL 6
#define FONT_BUTTON_LONG_TOOL 7
#define FONT_BUTTON_SHORT 8
#define FONT_BUTTON_SMALL 9
#define FONT_BUTTON_MEDIUM 10
#define FONT_BUTTON_BIG 11
#define FONT_LIST_HEADER 13
#define FONT_LIST_ITEM 14
// The fonts the slider's and the grid view's loaders take when a node names
// none: they look these names up, not numbers. Fonts of their own, so that
// no number of the section stands for two names.
#define IDF_SLIDER 12
#define IDF_BIG_LABEL 15
#define FONT_RULER 17
#define FONT_VALUE 16

// Images
#define IMG_LIST_UP 18
#define IMG_LIST_DOWN 19
#define IMG_GPS_FIX 87
#define IMG_GPS_NO_FIX 88
#define IMG_GPS_NO_DATA 89
// The battery symbol under the battery indicator's level bands.
#define IMG_BATTERY 2
// The stepped editors' ticker and knob signs (push key up, held, held with
// equal big and small steps).
#define IMG_TICKER 54
#define IMG_KNOB 55
#define IMG_KNOB_HELD 56
#define IMG_KNOB_HELD_EVEN 57
#define IMG_SCROLL_ARMED 58
#define IMG_SCROLL_FAST 59
#define IMG_SCROLL_HELD 60
#define IMG_MEAS_NO_DATA 61
#define IMG_SCROLL_LEFT 62
#define IMG_SCROLL_RIGHT 63
#define IMG_SLIDER 53
#define IMG_GAUGE 73
#define IMG_SLIDER_SMALL 83
// The start/stop button's text images: start and stop, each normal, pushed
// and disabled.
#define IMG_START 23
#define IMG_START_PUSHED 24
#define IMG_START_DISABLED 25
#define IMG_STOP 26
#define IMG_STOP_PUSHED 27
#define IMG_STOP_DISABLED 28

// MultiImages
#define MIMG_BUTTON 2
#define MIMG_BUTTON_PUSHED 3
#define MIMG_BUTTON_DISABLED 4

// InterfaceDefs
#define SCR_START 1
#define SCR_MAIN 2
#define SCR_MESSAGE 11
#define SCR_YES_NO_MESSAGE 12
#define SCR_YES_NO_CANCEL_MESSAGE 13
#define SCR_CALLBACK_MESSAGE 14
#define SCR_LOGO 26
#define SCR_3D_SETTINGS 6
#define SCR_CS_SETTINGS 9
#define SCR_MIGRATION 25
#define SCR_FILTERS_SETTINGS 16

// Controls, by the role the program gives them.
#define CTL_OK 1
#define CTL_CANCEL 2
#define CTL_YES 3
#define CTL_NO 4
#define CTL_CAPTION 63
#define CTL_TEXT 64
#define CTL_NEW_2D 32
#define CTL_NEW_3D 33
#define CTL_NEW_CS 34
#define CTL_FILES 35
#define CTL_SWITCH_OFF 36
#define CTL_VERSION 98
#define CTL_NO_CU_HINT 99
#define CTL_SYSTEM_CALIBRATION 184
// The CS project and 3D grid settings: each value's button and the label
// showing it, the project's name, the 3D grid's notice and default grid.
#define CTL_GRID_WIDTH 66
#define CTL_GRID_WIDTH_VALUE 67
#define CTL_GRID_HEIGHT 68
#define CTL_GRID_HEIGHT_VALUE 69
#define CTL_LINE_SPACING 70
#define CTL_LINE_SPACING_VALUE 71
#define CTL_PROJECT_NAME 72
#define CTL_GRID_MESSAGE 102
#define CTL_DEFAULT_GRID 138
#define CTL_CS_DIRECTION 218
#define CTL_CS_DIRECTION_VALUE 219
// The measuring screens: the labels of antenna, material, acquisition mode
// and free space, the display filter sliders, start/stop, the migration
// notice, the radargram, migration and velocity, the next profile; the
// migration screen's overlay: apex column and row and its switch.
#define CTL_ANTENNA 38
#define CTL_MATERIAL 40
#define CTL_ACQ_MODE 46
#define CTL_FREE_SPACE 65
#define CTL_DELMEAN 59
#define CTL_CONTRAST 60
#define CTL_TIME_GAIN 61
#define CTL_START_STOP 73
#define CTL_MEAS_MESSAGE 102
#define CTL_MEAS_VIEW 108
#define CTL_MIGRATION 164
#define CTL_VELOCITY 165
#define CTL_NEW_PROFILE 198
#define CTL_OVERLAY_X 141
#define CTL_OVERLAY_Y 142
#define CTL_OVERLAY 204
// The filter settings screen: the antenna's text, the trace view, and each
// value's button followed by the control that shows it.
#define CTL_ANTENNA_TEXT 38
#define CTL_TRACE_VIEW 100
#define CTL_USE_FIR 111
#define CTL_USE_FIR_VALUE 112
#define CTL_FIR_HIGH 113
#define CTL_FIR_HIGH_VALUE 114
#define CTL_FIR_LOW 115
#define CTL_FIR_LOW_VALUE 116
#define CTL_TG_LIN 117
#define CTL_TG_LIN_VALUE 118
#define CTL_TG_EXP 119
#define CTL_TG_EXP_VALUE 120
#define CTL_TG_START 121
#define CTL_TG_START_VALUE 122
#define CTL_TG_GAIN 123
#define CTL_TG_GAIN_VALUE 124

// The system calibration: its layout and controls (the antenna's name is
// CTL_ANTENNA_TEXT, the live trace CTL_TRACE_VIEW).
#define SCR_SYSTEM_CALIBRATION 24
#define CTL_CAL_DEPTH_TEXT 42
#define CTL_CAL_AIR_SIGNAL 44
#define CTL_NO_AIR_SIGNAL 101
#define CTL_PREVIEW_MESSAGE 102
#define CTL_CAL_STACKS 103
#define CTL_CAL_STACKS_VALUE 104
#define CTL_CAL_DISTANCE_VALUE 177
#define CTL_CAL_SIGNAL_POS 185
#define CTL_CAL_FREQ_STEPS 186
#define CTL_CAL_FREQ_STEPS_VALUE 187
#define CTL_CAL_SAMPLES 188
#define CTL_CAL_SAMPLES_VALUE 189
#define CTL_CAL_MARKER_1 190
#define CTL_MARKER_1 191
#define CTL_CAL_MARKER_2 192
#define CTL_MARKER_2 193
#define CTL_CAL_DISTANCE 194
#define CTL_CAL_SYS_CAL_VALUE 195
#define CTL_CAL_COMPUTE 196

// The material type screen: the material buttons are made from the base
// button 256 at one offset each (256 + i for material i, up to ten), the
// velocity slider stands four offsets beyond its place in the layout; the
// selected material button's looks.
#define SCR_MATERIAL_TYPE 4
#define CTL_VELOCITY_SLIDER 53
#define CTL_RESTORE 173
#define CTL_MATERIAL_BASE 256
#define MIMG_MATERIAL_SELECTED 5
#define MIMG_MATERIAL_SELECTED_PUSHED 6
#define MIMG_MATERIAL_SELECTED_DISABLED 7

// The CS project screen: its layout, the repeat of the current profile, the
// profile's distance from the base line's start and the marker button (its
// direction label is CTL_CS_DIRECTION_VALUE, its project name
// CTL_PROJECT_NAME).
#define SCR_CS_PROJECT 10
#define CTL_CS_REPEAT 176
#define CTL_CS_DISTANCE 177
#define CTL_CS_MARKER 223

// The general settings: its layout, the buttons with the labels showing
// their values (antenna, depth and material texts, the air-signal search,
// the acquisition mode's label are the ones above), the antenna and wheel
// lists, the acquisition caption, the filters button; the refusal of a wheel
// too coarse for a 3D grid (tokens "[wheeldiameter]" and "[unit]").
#define SCR_GENERAL_SETTINGS 3
#define CTL_GS_ANTENNA 37
#define CTL_GS_MATERIAL 39
#define CTL_GS_DEPTH 41
#define CTL_GS_ACQ_MODE 45
#define CTL_GS_TIME_INTERVAL 47
#define CTL_GS_TIME_INTERVAL_VALUE 48
#define CTL_GS_POINT_INTERVAL 49
#define CTL_GS_POINT_INTERVAL_VALUE 50
#define CTL_GS_WHEEL 51
#define CTL_GS_WHEEL_TEXT 52
#define CTL_GS_ANTENNA_LIST 54
#define CTL_GS_WHEEL_LIST 55
#define CTL_GS_ACQUISITION 56
#define CTL_GS_PROJECT_TYPE 74
#define CTL_GS_PROJECT_TYPE_TEXT 75
#define CTL_GS_FILTERS 109
#define STR_GS_WHEEL_TOO_COARSE 254

// The 2D profile screen: its buttons for the screenshot and the marker, and
// the text shown when a stored profile cannot be loaded into its view.
#define SCR_2D_PROJECT 5
#define CTL_SCREENSHOT 58
#define CTL_MARKER 223
#define STR_PROFILE_NOT_SHOWN 212
#define STR_PROFILE_OPEN_FAILED 258
#define STR_TRACES_LOST_AT_START 259
#define STR_TRACES_LOST_AT_END 260
#define STR_LINE_START_LOST 261
#define STR_TRACES_MAY_BE_LOST_AT_START 262
#define STR_LINE_START_MAY_BE_LOST 263

// The units screen: each button followed by the label showing its unit.
#define SCR_UNITS 17
#define CTL_UNITS_SYSTEM 78
#define CTL_UNITS_SYSTEM_TEXT 79
#define CTL_UNITS_DEPTH 130
#define CTL_UNITS_DEPTH_TEXT 131
#define CTL_UNITS_2D 132
#define CTL_UNITS_2D_TEXT 133
#define CTL_UNITS_3D 134
#define CTL_UNITS_3D_TEXT 135
#define CTL_UNITS_CS 136
#define CTL_UNITS_CS_TEXT 137

// The wheel calibration: the name's button and label, the result and its
// switch (the distance is CTL_CAL_DISTANCE with CTL_CAL_DISTANCE_VALUE,
// start and stop CTL_START_STOP); the start and stop texts, the result's
// unit, the failed counter read and the refusal of too few pulses (token
// "[Pulses]").
#define SCR_WHEEL_CALIBRATION 20
#define CTL_WHEEL_NAME 220
#define CTL_WHEEL_NAME_TEXT 221
#define CTL_WHEEL_PULSES 222
#define CTL_WHEEL_COUNT_MODE 251
#define STR_WHEEL_START 227
#define STR_WHEEL_STOP 228
#define STR_PULSES_PER_METRE 229
#define STR_WHEEL_COUNT_FAILED 242
#define STR_TOO_FEW_PULSES 253

// The wheel list: the list, its buttons and message control; the delete
// question, the refused names, the failed save and the notices.
#define SCR_WHEELS 31
#define CTL_WHEEL_LIST 55
#define CTL_WHEEL_BROWSE 159
#define CTL_WHEEL_NEW 248
#define CTL_WHEEL_RECALIBRATE 249
#define CTL_WHEEL_DELETE 250
#define CTL_WHEEL_MESSAGE 102
#define STR_DELETE_WHEEL_QUESTION 48
#define STR_WHEEL_NAME_TAKEN 230
#define STR_CFG_SAVE_FAILED 245
#define STR_NO_WHEEL_SELECTED 246
#define STR_LAST_WHEEL 247
#define STR_WHEEL_NOT_EDITABLE 248
#define STR_WHEEL_NAME_EMPTY 249

// The file list: its layout, the list, the bar of the disk's used share, the
// progress notice and the buttons; the disk error, a 3D grid or a CS project
// that does not open, the delete question (token "[Count]"), the notice
// without a selection, the export's end (done, failed) and its notice, the
// question before replacing a project of the same name on the stick or on
// the unit (token "[Name]"), the failed import and the stick that did not
// unmount. The image viewer shows on the logo's screen: its button,
// which draws nothing, takes the push key.
#define SCR_FILES 18
#define CTL_FILES_LIST 157
#define CTL_FILES_FREE_SPACE 158
#define CTL_FILES_MESSAGE 102
#define CTL_FILES_BROWSE 159
#define CTL_FILES_MARK 160
#define CTL_FILES_OPEN 161
#define CTL_FILES_DELETE 162
#define CTL_FILES_EXPORT 163
#define CTL_FILES_IMPORT 238
#define STR_DISK_ERROR 93
#define STR_3D_OPEN_FAILED 94
#define STR_DELETE_FILES_QUESTION 97
#define STR_CS_OPEN_FAILED 98
#define STR_EXPORT_DONE 210
#define STR_NOTHING_SELECTED 211
#define STR_EXPORT_FAILED 220
#define STR_EXPORTING 221
#define STR_REPLACE_EXISTING 255
#define STR_IMPORT_FAILED 256
#define STR_STICK_NOT_RELEASED 257

// The GPS status screen: the position, the port's state and the time of the
// last poll.
#define SCR_GPS_STATUS 29
#define CTL_GPS_POSITION 240
#define CTL_GPS_CONNECTION 241
#define CTL_GPS_UPDATE_TIME 77

// The system menu: each button followed by the label showing its value (the
// screens and lists it opens have none), the maintenance buttons, the page
// switch, the language and colour-map lists, the message control and the
// battery indicator; the units of the battery voltage and the backlight, the
// leave question, the lists' cancel row, the filters button's two texts,
// the note on JPEG screenshots and the language list's instruction.
#define SCR_SYSTEM_MENU 15
#define CTL_SM_LANGUAGE 181
#define CTL_SM_LANGUAGE_TEXT 182
#define CTL_SM_REMOTE_CONTROL 179
#define CTL_SM_REMOTE_CONTROL_TEXT 180
#define CTL_SM_BATTERY 82
#define CTL_SM_BATTERY_TEXT 83
#define CTL_SM_POWER_SAVE 84
#define CTL_SM_POWER_SAVE_TEXT 85
#define CTL_SM_KILL_SWITCH 86
#define CTL_SM_KILL_SWITCH_TEXT 87
#define CTL_SM_FILTERS_BUTTON 109
#define CTL_SM_FILTERS_BUTTON_TEXT 110
#define CTL_SM_AUTO_STACK 105
#define CTL_SM_AUTO_STACK_TEXT 106
#define CTL_SM_STACKS 103
#define CTL_SM_STACKS_TEXT 104
#define CTL_SM_SCREENSHOT_EXT 126
#define CTL_SM_SCREENSHOT_EXT_TEXT 127
#define CTL_SM_UNITS 78
#define CTL_SM_BACKLIGHT 202
#define CTL_SM_BACKLIGHT_TEXT 203
#define CTL_SM_WHEELS 51
#define CTL_SM_GPS 62
#define CTL_SM_COLORMAP 235
#define CTL_SM_COLORMAP_TEXT 236
#define CTL_SM_BEEPER 252
#define CTL_SM_BEEPER_TEXT 253
#define CTL_SM_DATE_TIME 76
#define CTL_SM_DATE_TIME_TEXT 77
#define CTL_SM_MISSED_TRACES 90
#define CTL_SM_MISSED_TRACES_TEXT 91
#define CTL_SM_SIGNAL_SEARCH 92
#define CTL_SM_SIGNAL_SEARCH_TEXT 93
#define CTL_SM_FORMAT_DISK 94
#define CTL_SM_UPGRADE 95
#define CTL_SM_RESTORE_PREDEFINED 96
#define CTL_SM_RESTORE_FACTORY 97
#define CTL_SM_PAGE 201
#define CTL_SM_LANGUAGE_LIST 183
#define CTL_SM_COLORMAP_LIST 237
#define CTL_SM_MESSAGE 102
#define CTL_SM_BATTERY_INDICATOR 107
#define STR_VOLTS 22
#define STR_SM_SAVE_QUESTION 39
#define STR_LIST_CANCEL 53
#define STR_FILTERS_BUTTON_SHOWN 76
#define STR_FILTERS_BUTTON_HIDDEN 77
#define STR_JPEG_NOTE 78
#define STR_PERCENT 101
#define STR_CHOOSE_LANGUAGE 236
// The 3D evaluation settings: its layout, the side view with the four
// borders framing it (left, top, right, bottom); the text of the wait while
// a grid's data are processed and its failures (memory, reading the grid),
// which the 3D evaluation shares.
#define SCR_3D_EVAL_SETTINGS 23
#define CTL_SIDE_VIEW 140
#define CTL_SIDE_VIEW_LEFT 153
#define CTL_SIDE_VIEW_TOP 154
#define CTL_SIDE_VIEW_RIGHT 155
#define CTL_SIDE_VIEW_BOTTOM 156
#define STR_3D_PROCESSING 87
#define STR_3D_NO_MEMORY 88
#define STR_3D_READ_FAILED 89
// The 3D grid acquisition screen: its layout, the wheel's name, the grid
// view, the previous and the next line; the start/stop button's texts for a
// line to start and for the evaluation of the complete grid, with the
// evaluation's text images (normal, pushed, disabled); the line's caption
// (the distance follows it), the exit question and the refusal of a short
// line (token "[perc]").
#define SCR_3D_PROJECT 7
#define CTL_GRID_WHEEL_LABEL 52
#define CTL_GRID_VIEW 125
#define CTL_PREV_LINE 128
#define CTL_NEXT_LINE 129
#define STR_START_LINE 82
#define STR_EVALUATE 79
#define STR_LINE_CAPTION 80
#define STR_LEAVE_GRID 83
#define STR_LINE_TOO_SHORT 84
#define IMG_EVALUATE 70
#define IMG_EVALUATE_PUSHED 71
#define IMG_EVALUATE_DISABLED 72
// The system menu's maintenance.
#define STR_NO_USB_STICK 206
#define STR_NO_SYSTEM_ON_STICK 207
#define STR_STICK_SYSTEM_DAMAGED 208
#define STR_FORMAT_QUESTION 209
#define STR_SETTINGS_RESTORED 214
#define STR_RESTORE_FAILED 215
#define STR_UPGRADE_DONE 217
#define STR_RESTARTING 226
#define STR_STICK_SETTINGS_TAKEN 251
#define STR_STICK_SETTINGS_DAMAGED 252
// The 3D evaluation: its layout, the top view with the four borders framing
// it (left, top, right, bottom), the depth, angle, aperture and threshold
// gauges, the menu, the grid settings, the full-screen view and the two
// lists; the leave question's caption and text, the menu's rows and the
// leave list's rows after an acquisition.
#define SCR_3D_EVALUATION 8
#define CTL_TOP_VIEW 139
#define CTL_TOP_VIEW_LEFT 149
#define CTL_TOP_VIEW_TOP 150
#define CTL_TOP_VIEW_RIGHT 151
#define CTL_TOP_VIEW_BOTTOM 152
#define CTL_3D_X 141
#define CTL_3D_Y 142
#define CTL_3D_DEPTH 41
#define CTL_3D_ANGLE 143
#define CTL_3D_APERTURE 144
#define CTL_3D_THRESHOLD 145
#define CTL_3D_EM 146
#define CTL_3D_GRID_SETTINGS 147
#define CTL_3D_FULL_SCREEN 148
#define CTL_3D_MENU 57
#define CTL_3D_MENU_LIST 174
#define CTL_3D_LEAVE_LIST 239
#define STR_LEAVE_CAPTION 2
#define STR_3D_LEAVE_QUESTION 85
#define STR_3D_MENU_SETTINGS 232
#define STR_3D_MENU_SLICE_IMAGES 233
#define STR_3D_LEAVE_DONE 234
#define STR_3D_LEAVE_NEXT_GRID 235
// The 3D full-screen view: its layout, the circle's switch, the radius
// button and the annotation of a screenshot (the top view, its borders and
// the X, Y, depth and EM buttons have the evaluation's names; the project's
// name is CTL_PROJECT_NAME, the screenshot and exit buttons CTL_SCREENSHOT
// and CTL_CANCEL); the failed screenshot.
#define SCR_3D_FULL_SCREEN 22
#define CTL_FS_CIRCLE 211
#define CTL_FS_RADIUS 212
#define CTL_FS_TIME 208
#define CTL_FS_DEPTH_CAPTION 210
#define CTL_FS_DEPTH_VALUE 42
#define CTL_FS_X_CAPTION 214
#define CTL_FS_X_VALUE 215
#define CTL_FS_Y_CAPTION 216
#define CTL_FS_Y_VALUE 217
#define STR_3D_SCREENSHOT_FAILED 95
// The depth-slice image series: its layout, the controls around its top
// view (title, the view's caption, a hint, the last folder's caption), the
// start depth, end depth and interval buttons and the labels showing their
// values and the aperture's, the number of pictures and the series' start
// (the top view and the aperture button have the evaluation's names, the
// last folder is CTL_PROJECT_NAME, the exit CTL_CANCEL); the depth's caption
// in each picture and its colours (text, ground).
#define SCR_3D_SLICE_IMAGES 28
#define CTL_SI_TITLE 107
#define CTL_SI_PREVIEW_CAPTION 224
#define CTL_SI_HINT 231
#define CTL_SI_FOLDER_CAPTION 233
#define CTL_SI_FROM 225
#define CTL_SI_FROM_VALUE 227
#define CTL_SI_TO 226
#define CTL_SI_TO_VALUE 228
#define CTL_SI_INTERVAL 194
#define CTL_SI_INTERVAL_VALUE 177
#define CTL_SI_APERTURE_VALUE 234
#define CTL_SI_COUNT 230
#define CTL_SI_SAVE 229
#define STR_SLICE_DEPTH 250
#define COL_SLICE_DEPTH_TEXT 1
#define COL_SLICE_DEPTH_BG 11
#endif // INTERFACE_IDS_H
