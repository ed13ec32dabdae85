#include "YRB_YTL/masking.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

bool SameChar(char c1, char c2, bool bCaseSensitive)
{
    if (bCaseSensitive)
        return c1 == c2;
    return tolower(static_cast<unsigned char>(c1)) == tolower(static_cast<unsigned char>(c2));
}

} // namespace

// Follows every mask position the text so far can have reached, all at once,
// so the time is text length times mask length and nothing backtracks.
// Current[j] is set when the text so far can end just before mask position j.
bool DoesMaskMatch(const char* pszText, const char* pszMask, bool bCaseSensitive)
{
    const size_t szMaskLength = strlen(pszMask);
    std::vector<char> Current(szMaskLength + 1, 0);
    std::vector<char> Next(szMaskLength + 1, 0);
    Current[0] = 1;
    for (const char* p = pszText; *p; ++p)
    {
        for (size_t szJ = 0; szJ < szMaskLength; ++szJ)
        {
            if (!Current[szJ])
                continue;
            if (pszMask[szJ] == '*')
            {
                // The star matches nothing (this position comes later in the
                // same pass) or takes the character.
                Current[szJ + 1] = 1;
                Next[szJ] = 1;
            }
            else if (pszMask[szJ] == '?' || SameChar(pszMask[szJ], *p, bCaseSensitive))
            {
                Next[szJ + 1] = 1;
            }
            Current[szJ] = 0;
        }
        // The whole mask matched with text left over: no match.
        Current[szMaskLength] = 0;
        std::swap(Current, Next);
    }
    for (size_t szJ = 0; szJ < szMaskLength; ++szJ)
    {
        if (Current[szJ] && pszMask[szJ] == '*')
            Current[szJ + 1] = 1;
    }
    return Current[szMaskLength] != 0;
}

bool DoesFileMaskMatch(const char* pszName, const char* pszMask, bool bCaseSensitive)
{
    return DoesMaskMatch(pszName, pszMask, bCaseSensitive);
}
