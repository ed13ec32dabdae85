/*
 * Lists a folder through a directory stream and derives the next free number for a name from that
 * listing. The listing holds a single current entry, which Next overwrites, and its iterators
 * merely point back at it, so copies of an iterator advance together. A range-for loop opens or
 * rewinds the stream in begin and runs until the state is no longer open. The three numbering
 * functions share one such loop and differ only in the filter they pass.
 */
#include "app/directory.h"

#include "YRB_YTL/folders.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace
{

// Stops below the largest value, so that one more still fits.
const unsigned LARGEST_INDEX = UINT_MAX - 1;

// The decimal number that directly follows the first occurrence of the
// prefix; 0 when no digit follows.
unsigned ReadIndexAfter(const char* pszName, const char* pszPrefix)
{
    // The name must contain the prefix, which UniqueIndex checks first. Leading zeros do no harm:
    // "line007.dat" after "line" gives 7.
    unsigned uIndex = 0;
    for (const char* p = strstr(pszName, pszPrefix) + strlen(pszPrefix);
         isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        const unsigned uDigit = static_cast<unsigned>(*p - '0');
        // Tested before multiplying, so nothing wraps: 429496729 followed by 4 still fits,
        // followed by 5 it returns the limit.
        if (uIndex > (LARGEST_INDEX - uDigit) / 10)
            return LARGEST_INDEX;
        uIndex = uIndex * 10 + uDigit;
    }
    return uIndex;
}

bool Contains(const char* pszName, const char* pszText)
{
    return strstr(pszName, pszText) != nullptr;
}

bool ContainsOneOf(const char* pszName, const YStrings& Texts)
{
    for (TListConstIterator<YString> Iter = Texts.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if (Contains(pszName, *Iter))
            return true;
    return false;
}

// Takes the largest number plus one and fills no gaps: with 1 and 3 present the result is 4.
// Folders count like files.
template <class TFilter>
unsigned UniqueIndex(const YString& Folder, const YString& Prefix, TFilter Counts)
{
    unsigned uLargest = 0;
    Directory Listing(Folder);
    for (const DirectoryEntity& Entity : Listing)
    {
        if (!Contains(Entity.m_Name, Prefix) || !Counts(Entity.m_Name))
            continue;
        const unsigned uIndex = ReadIndexAfter(Entity.m_Name, Prefix);
        if (uIndex > uLargest)
            uLargest = uIndex;
    }
    Listing.Close();
    return uLargest + 1;
}

} // namespace

Directory::Iterator& Directory::Iterator::operator++()
{
    if (!m_pDirectory->AtEnd())
        m_pDirectory->Next();
    return *this;
}

Directory::Iterator Directory::Iterator::operator++(int)
{
    const Iterator Before = *this;
    ++*this;
    return Before;
}

bool Directory::Iterator::operator==(const Iterator& Other) const
{
    // The end iterator has no listing, so this compares a null pointer with a state. A folder that
    // failed to open counts as at its end, and the loop body never runs.
    if (!m_pDirectory)
        return !Other.m_pDirectory || Other.m_pDirectory->AtEnd();
    if (!Other.m_pDirectory)
        return m_pDirectory->AtEnd();
    return false;
}

Directory::Directory(YString Path) : m_Path(Path), m_State(STATE_CLOSED), m_pDir(nullptr) {}

// The stream would stay open for the rest of the process otherwise.
Directory::~Directory()
{
    Close();
}

bool Directory::Open()
{
    if (m_State == STATE_CLOSED)
    {
        m_pDir = opendir(m_Path);
        if (!m_pDir)
            return false;
    }
    else
    {
        rewinddir(m_pDir);
    }
    // Set before Next, which may find no entry and change the state to past the end; the other
    // order would hide that.
    m_State = STATE_OPEN;
    Next();
    return true;
}

bool Directory::Open(YString Path)
{
    // A rewind would list the folder that is open, not this one.
    Close();
    SetPath(Path);
    return Open();
}

void Directory::Close()
{
    // Only the closed state has no stream. Past the end it is still open and must be closed here.
    if (m_State == STATE_CLOSED)
        return;
    closedir(m_pDir);
    m_pDir = nullptr;
    m_State = STATE_CLOSED;
}

Directory::Iterator Directory::begin()
{
    // The result can be ignored, because a failed opendir leaves the state closed, which AtEnd
    // reports as the end.
    Open();
    return Iterator(this);
}

void Directory::Next()
{
    // A null entry ends the listing, be it the real end or a read error; the last name stays in
    // place.
    const dirent* pEntry = readdir(m_pDir);
    if (!pEntry)
    {
        m_State = STATE_PAST_END;
        return;
    }
    m_Name = pEntry->d_name;
    m_bFolder = IsFolderEntry(m_Path, *pEntry, false);
}

unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix)
{
    return UniqueIndex(Folder, Prefix, [](const char*) { return true; });
}

// The text may stand anywhere in the name, even before the prefix.
unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix, const YString& Text)
{
    return UniqueIndex(Folder, Prefix,
                       [&](const char* pszName) { return Contains(pszName, Text); });
}

// One matching text is enough; an empty list matches no name, so the result is 1.
unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix, YStrings Texts)
{
    return UniqueIndex(Folder, Prefix,
                       [&](const char* pszName) { return ContainsOneOf(pszName, Texts); });
}
