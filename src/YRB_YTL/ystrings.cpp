/*
 * Cuts texts into list items, joins items into one text again, and finds or removes items by
 * comparing their characters. The three split functions share one shape: StartAppending remembers
 * the last item there was before the work, the pieces are appended, and FirstAfter turns that
 * position into the first new item. Lookups and duplicate removal all rest on SameChars; their
 * public forms only choose whether case counts.
 */
#include "YRB_YTL/ystrings.h"

#include <cctype>
#include <cstring>

namespace
{

bool IsSpace(char c)
{
    // isspace is defined only for EOF and unsigned char values; a plain char from 0x80 up may be
    // negative.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// Compares at most szN characters, stopping after a NUL; the case is
// ignored through toupper when asked.
bool SameChars(const char* p1, const char* p2, size_t szN, bool bNoCase)
{
    // With YRB_NPOS as the count only a difference or the NUL ends the loop, which compares whole
    // texts. A count of 0 makes any two texts the same.
    for (size_t szI = 0; szI < szN; ++szI)
    {
        int c1 = static_cast<unsigned char>(p1[szI]);
        int c2 = static_cast<unsigned char>(p2[szI]);
        if (bNoCase)
        {
            c1 = toupper(c1);
            c2 = toupper(c2);
        }
        if (c1 != c2)
            return false;
        // Both characters are equal here, so a NUL ends both texts at once; going on would read
        // past them.
        if (c1 == 0)
            return true;
    }
    return true;
}

} // namespace

TListIterator<YString> YStrings::StartAppending(bool bClear)
{
    if (bClear)
        SetN(0);
    return GetLast();
}

TListIterator<YString> YStrings::FirstAfter(TListIterator<YString> LastBefore)
{
    // An invalid LastBefore means the list was empty at the start, so its first item, if there is
    // one now, is the first new one.
    return LastBefore.IsValid() ? LastBefore.GetNext() : GetFirst();
}

TListIterator<YString> YStrings::SplitString(const YString& Text, const char* pszSeparator,
                                             unsigned uiFlags, bool bClear)
{
    const TListIterator<YString> LastBefore = StartAppending(bClear);
    const size_t szSeparatorLength = strlen(pszSeparator);
    // An empty text adds nothing, whatever the flags say.
    if (Text.IsEmpty())
        return FirstAfter(LastBefore);
    // An empty separator would be found at every position without moving on.
    if (szSeparatorLength == 0)
    {
        AddLast(Text);
        return FirstAfter(LastBefore);
    }
    size_t szPos = 0;
    // "a,,b," split at "," finds 1 and adds "a", then finds 2 right at szPos 2, an empty middle
    // piece kept only by its flag. From 3 it finds 4 and adds "b"; szPos 5 is then the length, so
    // SPLIT_KEEP_EMPTY_LAST decides about the last piece.
    for (size_t szFound; (szFound = Text.Find(pszSeparator, szPos)) != YRB_NPOS;
         szPos = szFound + szSeparatorLength)
    {
        if (szPos < szFound)
            AddLast(Text.Mid(szPos, szFound - szPos));
        else if (uiFlags & (szPos == 0 ? SPLIT_KEEP_EMPTY_FIRST : SPLIT_KEEP_EMPTY_MIDDLE))
            AddLast();
    }
    if (szPos < Text.GetLength())
        AddLast(Text.Mid(szPos, YRB_NPOS));
    else if (uiFlags & SPLIT_KEEP_EMPTY_LAST)
        AddLast();
    return FirstAfter(LastBefore);
}

TListIterator<YString> YStrings::SplitToTokens(const char* pszText, const char* pszDelimiters,
                                               bool bClear)
{
    const TListIterator<YString> LastBefore = StartAppending(bClear);
    // strtok_r writes into the text, so it works on a copy.
    YString Copy(pszText);
    char* pSave = nullptr;
    // strtok_r takes a run of delimiters as one, so no empty tokens come out.
    for (char* pToken = strtok_r(Copy.GetDataPtr(), pszDelimiters, &pSave); pToken;
         pToken = strtok_r(nullptr, pszDelimiters, &pSave))
        AddLast(YString(pToken));
    return FirstAfter(LastBefore);
}

TListIterator<YString> YStrings::SplitQuotedString(const char* pszText, bool bClear)
{
    const TListIterator<YString> LastBefore = StartAppending(bClear);
    YString Word;
    const auto EndWord = [this, &Word]()
    {
        AddLast(Word);
        Word = g_EmptyString;
    };
    bool bStarted = false;
    bool bQuoted = false;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p == '"')
        {
            // A closing quote ends the word; an opening one ends the word it
            // directly follows and starts a quoted word.
            if (bQuoted || bStarted)
                EndWord();
            // The text ab"c d"e gives the words ab, c d and e. An opening quote marks the word as
            // started even before its first character, so "" gives an empty word.
            bStarted = !bQuoted;
            bQuoted = !bQuoted;
        }
        else if (bQuoted || !IsSpace(*p))
        {
            Word += *p;
            bStarted = true;
        }
        else if (bStarted)
        {
            EndWord();
            bStarted = false;
        }
    }
    // Also adds the text after a quote that is never closed.
    if (bStarted)
        AddLast(Word);
    return FirstAfter(LastBefore);
}

YString YStrings::GenerateString(const char* pszSeparator, bool bTrailing) const
{
    YString Result;
    for (TListConstIterator<YString> Iter = GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        Result += *Iter;
        // Without bTrailing the separator goes only between items; an empty list gives an empty
        // text either way.
        if (bTrailing || Iter.GetNext().IsValid())
            Result += pszSeparator;
    }
    return Result;
}

void YStrings::TrimAll()
{
    for (TListIterator<YString> Iter = GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Iter->Trim();
}

void YStrings::KillDupes()
{
    KillDupes(false);
}

void YStrings::KillDupesNoCase()
{
    KillDupes(true);
}

// Earlier duplicates are already gone, so each item is compared with the
// items that stay before it.
void YStrings::KillDupes(bool bNoCase)
{
    for (TListIterator<YString> Iter = GetFirst(); Iter.IsValid();)
    {
        // Read before a possible Del, after which Iter can no longer be followed.
        const TListIterator<YString> Next = Iter.GetNext();
        for (TListIterator<YString> Earlier = Iter.GetPrev(); Earlier.IsValid();
             Earlier = Earlier.GetPrev())
        {
            if (SameChars(*Earlier, *Iter, YRB_NPOS, bNoCase))
            {
                Del(Iter);
                // The item is gone, so it must not be compared with further ones.
                break;
            }
        }
        Iter = Next;
    }
}

bool YStrings::HasString(const YString& Text) const
{
    return HasString(Text, false);
}

bool YStrings::HasStringNoCase(const YString& Text) const
{
    return HasString(Text, true);
}

bool YStrings::HasString(const YString& Text, bool bNoCase) const
{
    for (TListConstIterator<YString> Iter = GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        if (SameChars(*Iter, Text, YRB_NPOS, bNoCase))
            return true;
    }
    return false;
}

bool YStrings::HasValueString(const YString& Key, YString& Value) const
{
    return HasValueString(Key, Value, false);
}

bool YStrings::HasValueStringNoCase(const YString& Key, YString& Value) const
{
    return HasValueString(Key, Value, true);
}

bool YStrings::HasValueString(const YString& Key, YString& Value, bool bNoCase) const
{
    const size_t szKeyLength = Key.GetLength();
    for (TListConstIterator<YString> Iter = GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        // A shorter item differs from the key at its NUL, so the "=" test stays inside it.
        if (SameChars(*Iter, Key, szKeyLength, bNoCase) && (*Iter)[szKeyLength] == '=')
        {
            // For the key "ab" the item "ab=1=2" matches with length 2, and the value starts at
            // index 3: "1=2". Later "=" signs belong to the value.
            Value = static_cast<const char*>(*Iter) + szKeyLength + 1;
            return true;
        }
    }
    return false;
}
