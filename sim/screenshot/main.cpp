// yrb_frame_buffer_png FRAME_BUFFER OUTPUT.png: the picture of a virtual X
// display (Xvfb's -fbdir file) as a PNG file, for `make run` without a
// display of its own.
#include "YRB_YTL/common_globals.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/ytl_globals.h"
#include "image/image_globals.h"
#include "sim/screenshot/frame_buffer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: yrb_frame_buffer_png FRAME_BUFFER OUTPUT.png\n");
        return 2;
    }
    try
    {
        TGlobalsInitializer Ytl(g_YTL_Globals), Common(g_CommonGlobals), Image(g_ImageGlobals);
        TImage Picture;
        ReadFrameBufferFile(argv[1], Picture);
        Picture.SaveAsPNG(argv[2]);
        return 0;
    }
    catch (const T_YRB_Exception&)
    {
        std::fprintf(stderr, "yrb_frame_buffer_png: %s\n",
                     static_cast<const char*>(GetErrorText()));
    }
    return 1;
}
