#ifndef YRB_APP_MAIN_LOOP_H
#define YRB_APP_MAIN_LOOP_H

#include "YRB_YTL/ystring.h"

// The program's frame around its screens, as main runs it: the start screen
// and the main screen in turn until switching off is confirmed, the saving
// of the configuration and the final halt.

// Waits for one key press, which it consumes: polls SDL's events, sleeping
// 20 ms whenever none is pending, and drops every other event.
void WaitForKeyDown();

// The main screen's result; once the screen is gone, the resources that
// languages chosen meanwhile retired are freed. An exception out of it
// waits for a key press, stops the remote control and the status thread, so
// that no thread polls the CU link once the modules release it, and goes on
// unchanged.
int RunMainScreen();

// The remote control first, then the status thread; either may be stopped.
void StopMainScreenThreads();

// Start screen (gone before the main screen comes), status thread, main
// screen, threads stopped; again until the main screen returns 1.
void RunMainLoop();

// "main.conf", then "settings.conf", into the folder (with a final slash). A
// failed "main.conf" does not keep the settings from being saved: its error
// text is taken from the thread and answered ("" when it was saved); a
// failed "settings.conf" passes on.
YString SaveConfigurations(const char* pszFolder);

// Sleeps for ever: the unit waits for its power to be cut.
[[noreturn]] void HaltForever();

#endif
