#ifndef YRB_YTL_DEBUG_FILE_H
#define YRB_YTL_DEBUG_FILE_H

#include "YRB_YTL/ystring.h"

enum TDebugFileControlChar
{
    DFCC_CLEAR = 1,
    DFCC_LINE_FEED = 2
};

// The debug log. It is off until Allocate names a file; writes made while it
// is off are dropped. Every write opens, appends and closes the file, so it
// takes no lock and never reports a failure: a file that cannot be opened is
// skipped.
class TDebugFile
{
public:
    TDebugFile();
    ~TDebugFile();

    TDebugFile(const TDebugFile&) = delete;
    TDebugFile& operator=(const TDebugFile&) = delete;

    // An empty name leaves the file off, and so does any failure inside.
    void Allocate(const YString& FileName, bool bClear);
    void Release(bool bForce);
    // Empties the named file whether or not the log is on.
    void Clear();

    TDebugFile& operator<<(const char* pText);
    // DFCC_CLEAR empties the file, DFCC_LINE_FEED writes a line feed; other
    // values do nothing.
    TDebugFile& operator<<(TDebugFileControlChar Char);

private:
    bool m_bAllocated;
    YString m_FileName;
};

extern TDebugFile g_DebugFile;

#endif
