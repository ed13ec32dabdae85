#ifndef YRB_SDL_SDL_GLOBALS_H
#define YRB_SDL_SDL_GLOBALS_H

#include "YRB_YTL/globals.h"

// The toolkit as one module, with the modules it stands on. The application
// lists it after the image module.
class T_SDL_Globals : public TModuleGlobals
{
public:
    T_SDL_Globals();
};

extern T_SDL_Globals g_SDL_Globals;

// The toolkit's own control loaders ("Button", "Label", "Image",
// "ProgressBar", "List"), registered last in the toolkit's start-up and
// unregistered first in its shut-down.
void RegisterBuiltInControlLoaders();
void UnregisterBuiltInControlLoaders();

#endif
