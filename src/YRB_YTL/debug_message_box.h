#ifndef YRB_YTL_DEBUG_MESSAGE_BOX_H
#define YRB_YTL_DEBUG_MESSAGE_BOX_H

// Shows a message on standard output, never on the display, as
// "caption": "text" and a line feed. A null caption or text prints as empty.
// Returns what printf returns.
int DebugMessageBox(const char* pCaption, const char* pText);

#endif
