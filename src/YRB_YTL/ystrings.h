#ifndef YRB_YTL_YSTRINGS_H
#define YRB_YTL_YSTRINGS_H

#include "YRB_YTL/list.h"
#include "YRB_YTL/ystring.h"

// A list of strings: split texts into pieces, join them again and look up
// key=value lines. The split functions append; with the clear flag set they
// empty the list first. They return the first item they added, or the
// invalid iterator when they added none.
class YStrings : public TList<YString>
{
public:
    // Flags keeping empty pieces: the first, the middle ones, the last.
    static constexpr unsigned SPLIT_KEEP_EMPTY_FIRST = 1;
    static constexpr unsigned SPLIT_KEEP_EMPTY_MIDDLE = 2;
    static constexpr unsigned SPLIT_KEEP_EMPTY_LAST = 4;

    TListIterator<YString> SplitString(const YString& Text, const char* pszSeparator,
                                       unsigned uiFlags, bool bClear);
    TListIterator<YString> SplitToTokens(const char* pszText, const char* pszDelimiters,
                                         bool bClear);
    // Words separated by white space; a double-quoted part is one word.
    TListIterator<YString> SplitQuotedString(const char* pszText, bool bClear);

    YString GenerateString(const char* pszSeparator, bool bTrailing) const;

    void TrimAll();
    void KillDupes();
    void KillDupesNoCase();

    bool HasString(const YString& Text) const;
    bool HasStringNoCase(const YString& Text) const;
    // Finds the first item "key=value"; the value is left as it is when there is none.
    bool HasValueString(const YString& Key, YString& Value) const;
    bool HasValueStringNoCase(const YString& Key, YString& Value) const;

private:
    // The last item before appending starts, for the result of the split functions.
    TListIterator<YString> StartAppending(bool bClear);
    TListIterator<YString> FirstAfter(TListIterator<YString> LastBefore);
    void KillDupes(bool bNoCase);
    bool HasString(const YString& Text, bool bNoCase) const;
    bool HasValueString(const YString& Key, YString& Value, bool bNoCase) const;
};

#endif
