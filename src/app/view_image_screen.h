#ifndef YRB_APP_VIEW_IMAGE_SCREEN_H
#define YRB_APP_VIEW_IMAGE_SCREEN_H

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/ystring.h"

// One stored picture (a screenshot, a depth-slice image) centred on the
// logo's background until the push key, whatever control it lands on,
// closes it with 1. A file that cannot be read is reported under the error
// caption and the viewer closes at once, still with 1.
class TImageViewScreen : public T_SDL_InterfaceEventSink
{
public:
    explicit TImageViewScreen(const YString& FileName);

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    // Draws the picture once, over what the screen drew first.
    void OnIdle() override;

    YString m_FileName;
    T_SDL_Interface m_Interface;
    T_SDL_Image m_Image;
    bool m_bRedraw = false;
};

#endif
