#ifndef YRB_APP_HELPERS_H
#define YRB_APP_HELPERS_H

// Texts that screens of every kind put into their labels.

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"

#include <sys/statvfs.h>

class T_SDL_Interface;

// The program's version banner; with bCU_Part, then a blank and the CU's
// firmware word (word 0 of its identification) as "(%.8X)".
YString GetVersionString(bool bCU_Part);

// The free share of the project partition, 0 (full) to 1 (empty), counting
// the blocks kept for the superuser as free; NaN when the partition cannot
// be asked (not mounted, say).
double GetProjectsFreeSpace();

// The file-system query behind GetProjectsFreeSpace, so that tests can
// answer for a partition they cannot make; the program never changes it.
using TStatVFS = int (*)(const char* pszPath, struct statvfs* pInfo);
extern TStatVFS g_pProjectsStatVFS;

// The value in the printf format, or "-" in its place when it is no
// number: an infinite frequency of a calibration of 0, the NaN share of a
// partition that cannot be asked.
YString NumberOrDash(const char* pszFormat, double dValue);

// The language's text for on or off (strings 40 and 41).
YString GetOnOffString(bool bOn);

// The value reduced to few significant digits: values within -9 ... 9 stay,
// then multiples of 10 up to 99, of 50 up to 999, of 100 up to 9999, else of
// 1000. pRound (floor, ceil, ...) picks the direction; each stage tests its
// own result, so a value carried over a limit goes on to the coarser stage.
int GetBeautifulNumber(int iValue, double (*pRound)(double));

// A settings screen that only shows its values: OK (control 1) widened over
// Cancel (control 2), which is hidden, and focused without notification. The
// caller disables the controls that would change a value.
void ShowOK_Only(T_SDL_Interface& Interface);

// Every extension a screenshot may have, so that the next free index counts
// over all of them and a changed format goes on with the numbering.
YStrings ScreenshotExtensions();
// The display, or only its part inside pCrop, as a picture file
// "<Folder><Name>_<n>.<ext>": n the next free three-digit index over Exts,
// ext the live settings' screenshot format (JPEG at quality 90). False when
// it could not be written, the error text then saying why for the caller's
// report; cleared otherwise.
bool SaveScreenImage(const YString& Folder, const YString& Name, const YStrings& Exts,
                     const TRect<int>* pCrop = nullptr);

#endif
