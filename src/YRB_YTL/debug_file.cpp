/*
 * Appends debug text to a named file through one global object, with Allocate switching the log on
 * and Release switching it off.
 */
#include "YRB_YTL/debug_file.h"

#include <cstdio>

TDebugFile g_DebugFile;

TDebugFile::TDebugFile() : m_bAllocated(false) {}

TDebugFile::~TDebugFile()
{
    Release(false);
}

void TDebugFile::Allocate(const YString& FileName, bool bClear)
{
    Release(false);
    if (FileName.IsEmpty())
        return;
    try
    {
        m_FileName = FileName;
        if (bClear)
            Clear();
        m_bAllocated = true;
    }
    catch (...)
    {
        // The forced form is needed because m_bAllocated is still false here: Release(false) would
        // return early and leave the new name behind for a later Clear.
        Release(true);
    }
}

void TDebugFile::Release(bool bForce)
{
    if (!m_bAllocated && !bForce)
        return;
    m_bAllocated = false;
    m_FileName = "";
}

void TDebugFile::Clear()
{
    if (FILE* pFile = fopen(m_FileName, "wt"))
        fclose(pFile);
}

TDebugFile& TDebugFile::operator<<(const char* pText)
{
    if (!m_bAllocated || !pText)
        return *this;
    if (FILE* pFile = fopen(m_FileName, "a"))
    {
        fputs(pText, pFile);
        fclose(pFile);
    }
    return *this;
}

TDebugFile& TDebugFile::operator<<(TDebugFileControlChar Char)
{
    if (!m_bAllocated)
        return *this;
    if (Char == DFCC_CLEAR)
        Clear();
    else if (Char == DFCC_LINE_FEED)
        *this << "\n";
    return *this;
}
