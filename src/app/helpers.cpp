/*
 * Small services shared by the screens: version and on/off texts, the free share of the projects
 * partition, rounding to round numbers, a one-button dialog layout and saving the screen as a
 * picture. They work on the global device state, the interface resources and the live settings,
 * and are otherwise independent of each other.
 */
#include "app/helpers.h"

#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/tokens.h"
#include "app/common.h"
#include "app/directory.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

const char* const VERSION_BANNER = "ZU Rovozoz - ver. 8.0.52";

struct TBeautifulStage
{
    int m_iStep;
    // The largest result the stage gives; beyond it the next stage takes over.
    int m_iLimit;
};

const TBeautifulStage BEAUTIFUL_STAGES[] = {{10, 99}, {50, 999}, {100, 9999}};
const int LAST_BEAUTIFUL_STEP = 1000;

const int SCREENSHOT_QUALITY = 90;

// The division is done in double so that pRound sees the fraction and decides the direction: 87
// with step 10 gives 80 with floor and 90 with ceil.
int Reduce(int iValue, int iStep, double (*pRound)(double))
{
    return static_cast<int>(pRound(static_cast<double>(iValue) / iStep)) * iStep;
}

} // namespace

// GetProjectsFreeSpace calls through this pointer, so assigning another function changes where its
// figures come from.
TStatVFS g_pProjectsStatVFS = statvfs;

YString GetVersionString(bool bCU_Part)
{
    TTokens Tokens;
    Tokens.Add("[monitor_version]", VERSION_BANNER);
    if (!bCU_Part)
        return Tokens.Process("[monitor_version]");
    T_CU_Link& Link = g_ProjectDeviceGlobals.m_CU_Link;
    unsigned uFirmware;
    {
        // The lock covers just the copy of the ID; the text is built after its release. The format
        // pads to eight hex digits, so 0x1A2B shows as 00001A2B.
        TCriticalSectionLocker Locker(Link.m_StateLock);
        uFirmware = Link.m_CU_ID[0];
    }
    Tokens.Add("[cu_firmware_version]", YString::Formatted("%.8X", uFirmware));
    return Tokens.Process("[monitor_version] ([cu_firmware_version])");
}

// The counts are taken at their full width: a partition of more than 2^32
// blocks would give a wrong share in 32 bits.
double GetProjectsFreeSpace()
{
    struct statvfs Info;
    // A failed query gives NaN, which NumberOrDash turns into a dash.
    if (g_pProjectsStatVFS(PROJECTS_FOLDER, &Info) < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // A share, not a percentage: 25 free blocks of 100 give 0.25.
    return static_cast<double>(Info.f_bfree) / static_cast<double>(Info.f_blocks);
}

YString NumberOrDash(const char* pszFormat, double dValue)
{
    return std::isfinite(dValue) ? YString::Formatted(pszFormat, dValue) : YString("-");
}

YString GetOnOffString(bool bOn)
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(bOn ? STRING_ON : STRING_OFF);
}

int GetBeautifulNumber(int iValue, double (*pRound)(double))
{
    // Single digits stay as they are; step 10 would turn 7 into 0 or 10.
    if (-9 <= iValue && iValue <= 9)
        return iValue;
    for (const TBeautifulStage& Stage : BEAUTIFUL_STAGES)
    {
        const int iResult = Reduce(iValue, Stage.m_iStep, pRound);
        // The limit is checked on the rounded result, not on the input: 97 with ceil gives 100 at
        // step 10, which is over 99, so step 50 is tried and gives 100. The absolute value treats
        // negative numbers alike.
        if (std::abs(iResult) <= Stage.m_iLimit)
            return iResult;
    }
    // No limit applies to the last step: 12345 with floor gives 12000.
    return Reduce(iValue, LAST_BEAUTIFUL_STEP, pRound);
}

void ShowOK_Only(T_SDL_Interface& Interface)
{
    T_SDL_Control* pOK = Interface[CONTROL_OK];
    T_SDL_Control* pCancel = Interface[CONTROL_CANCEL];
    TRect<int> Wide = pOK->GetRect();
    // OK stretches to the right edge of the cancel button, covering the place that button leaves
    // when hidden.
    Wide.right = pCancel->GetRect().right;
    pOK->SetRect(Wide);
    pCancel->Show(false);
    // The focus moves to OK because the hidden button may have held it.
    Interface.SetFocus(Interface.FindControl(CONTROL_OK), false);
}

YStrings ScreenshotExtensions()
{
    YStrings Exts;
    for (const TScreenshotExt Ext : {SE_PNG, SE_BMP, SE_TGA, SE_TIFF, SE_JPEG})
        Exts.AddLast(GetScreenshotFileExt(Ext));
    return Exts;
}

bool SaveScreenImage(const YString& Folder, const YString& Name, const YStrings& Exts,
                     const TRect<int>* pCrop)
{
    // The name passed ends with the underscore that the path puts before the index; both must keep
    // the same pattern. Index 7 is written as 007.
    const unsigned uIndex = UniqueIndexFileName(Folder, Name + "_", Exts);
    const YString Path = YString::Formatted(
        "%s%s_%03u.%s", static_cast<const char*>(Folder), static_cast<const char*>(Name), uIndex,
        GetScreenshotFileExt(GetLiveSettings().m_ScreenshotExt));
    try
    {
        TImage Screen;
        GrabSDL_Surface(GetSDL_Screen(), Screen);
        if (pCrop)
        {
            const TSize<unsigned> Size = Screen.GetSize();
            TRect<int> Crop(*pCrop);
            // The crop is clipped to the screen before its edges become unsigned, where a left
            // edge of -5 would turn into a huge number.
            Crop &= TRect<int>(0, 0, static_cast<int>(Size.width), static_cast<int>(Size.height));
            TImage Part;
            Part.CreateCropped(Screen, TRect<unsigned>(Crop.left, Crop.top, Crop.right, Crop.bottom));
            Part.Save(Path, SCREENSHOT_QUALITY);
        }
        else
            Screen.Save(Path, SCREENSHOT_QUALITY);
    }
    catch (const T_YRB_Exception&)
    {
        // What a full disk took of the picture goes, so that the space is
        // there for the project's headers again.
        RemoveFile(Path, true);
        return false;
    }
    // The error text is emptied on success only; after a failure it is left for the caller.
    GetErrorText() = "";
    return true;
}
