#ifndef YRB_SIM_SCREENSHOT_FRAME_BUFFER_H
#define YRB_SIM_SCREENSHOT_FRAME_BUFFER_H

// The picture of a virtual X display's frame buffer, the file Xvfb keeps up
// to date in its -fbdir folder ("Xvfb_screen0"): an X window dump, header
// words big-endian, pixels in the byte order the header gives. True-colour
// screens of 15 to 32 bits per pixel are read; a broken or other file fails
// with a clear error text (T_YRB_Exception).

#include "image/image.h"

#include <cstddef>
#include <cstdint>

// The dump's bytes into Picture (opaque pixels).
void ReadFrameBuffer(const uint8_t* pBytes, size_t szSize, TImage& Picture);
// The file into Picture.
void ReadFrameBufferFile(const char* pszFileName, TImage& Picture);

#endif
