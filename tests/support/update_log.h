#ifndef TESTS_SUPPORT_UPDATE_LOG_H
#define TESTS_SUPPORT_UPDATE_LOG_H

#include "support/ytl_text.h"

#include <string>
#include <vector>

// The rectangles UpdateSDL_Rect puts on the display, as text, while Record
// is the display's update observer with this object as its context.
struct TUpdates
{
    static void Record(const TRect<int>& Rect, void* pContext)
    {
        static_cast<TUpdates*>(pContext)->m_Rects.push_back(RectText(Rect));
    }

    std::vector<std::string> m_Rects;
};

#endif
