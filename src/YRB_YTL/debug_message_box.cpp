/*
 * Prints a caption and a text as one quoted line.
 */
#include "YRB_YTL/debug_message_box.h"

#include <cstdio>

int DebugMessageBox(const char* pCaption, const char* pText)
{
    return printf("\"%s\": \"%s\"\n", pCaption ? pCaption : "", pText ? pText : "");
}
