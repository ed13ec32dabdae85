#ifndef IMAGE_IMAGE_GLOBALS_H
#define IMAGE_IMAGE_GLOBALS_H

#include "YRB_YTL/globals.h"

// The image library as one module.
class TImageGlobals : public TModuleGlobals
{
public:
    TImageGlobals();
};

extern TImageGlobals g_ImageGlobals;

#endif
