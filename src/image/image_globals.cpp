/*
 * Defines the image module's global object, whose constructor adds two others as sub-globals.
 */
#include "image/image_globals.h"

#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/ytl_globals.h"

TImageGlobals g_ImageGlobals;

TImageGlobals::TImageGlobals() : TModuleGlobals("Image globals")
{
    AddSubGlobals(g_YTL_Globals);
    AddSubGlobals(g_CommonGlobals);
}
