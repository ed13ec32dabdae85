#ifndef YRB_APP_PRESTART_SCREEN_H
#define YRB_APP_PRESTART_SCREEN_H

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"

// The logo, put on the display as early as start-up allows. It closes on its
// first idle pass and leaves the picture standing while main goes on loading,
// until the start screen draws over it.
class TPreStartScreen : public T_SDL_InterfaceEventSink
{
public:
    // The image is read only when the screen runs.
    explicit TPreStartScreen(const YString& ImageFileName);

    void OnActivate() override;
    void OnIdle() override;

    YString m_ImageFileName;
    T_SDL_Interface m_Interface;
    T_SDL_Image m_Image;
    bool m_bFirstIdle = false;
};

#endif
