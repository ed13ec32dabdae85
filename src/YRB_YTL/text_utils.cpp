#include "YRB_YTL/text_utils.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int SignedValue(char c)
{
    return static_cast<signed char>(c);
}

char SameChar(char c)
{
    return c;
}

// Through the unsigned byte: tolower of a negative value other than EOF is
// undefined.
char LowerChar(char c)
{
    return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}

// The length of the run of digits, or of other characters, that starts at p.
size_t RunLength(const char* p, bool bDigits)
{
    size_t szLength = 0;
    while (p[szLength] && IsDigit(p[szLength]) == bDigits)
        ++szLength;
    return szLength;
}

// Keeps the sign of a difference of run lengths too long for an int.
int LengthDifference(size_t szA, size_t szB)
{
    if (szA >= szB)
        return szA - szB > INT_MAX ? INT_MAX : static_cast<int>(szA - szB);
    return szB - szA > INT_MAX ? -INT_MAX : -static_cast<int>(szB - szA);
}

size_t SkipZeros(const char*& p, size_t szLength)
{
    while (szLength > 0 && *p == '0')
    {
        ++p;
        --szLength;
    }
    return szLength;
}

// Two digit runs by value; 0 goes on to the next runs. Equal values with
// different lengths leave their order in iTie, unless an earlier run has.
int CompareDigitRuns(const char* pA, size_t szA, const char* pB, size_t szB, int& iTie)
{
    const int iRunTie = szA == szB ? 0 : (szA > szB ? 1 : -1);
    szA = SkipZeros(pA, szA);
    szB = SkipZeros(pB, szB);
    if (szA != szB)
        return szA < szB ? -1 : 1;
    for (size_t szI = 0; szI < szA; ++szI)
    {
        if (pA[szI] != pB[szI])
            return pA[szI] - pB[szI];
    }
    if (iTie == 0)
        iTie = iRunTie;
    return 0;
}

template <char (*Fold)(char)>
int CompareTextRuns(const char* pA, size_t szA, const char* pB, size_t szB)
{
    const size_t szShorter = szA < szB ? szA : szB;
    for (size_t szI = 0; szI < szShorter; ++szI)
    {
        const int iDifference = SignedValue(Fold(pA[szI])) - SignedValue(Fold(pB[szI]));
        if (iDifference)
            return iDifference;
    }
    return LengthDifference(szA, szB);
}

template <char (*Fold)(char)> int CompareNatural(const char* pA, const char* pB)
{
    int iTie = 0;
    for (;;)
    {
        if (!*pA)
            return *pB ? -SignedValue(*pB) : iTie;
        if (!*pB)
            return SignedValue(*pA);
        const bool bDigits = IsDigit(*pA);
        if (bDigits != IsDigit(*pB))
            return bDigits ? -1 : 1;
        const size_t szA = RunLength(pA, bDigits);
        const size_t szB = RunLength(pB, bDigits);
        const int iResult = bDigits ? CompareDigitRuns(pA, szA, pB, szB, iTie)
                                    : CompareTextRuns<Fold>(pA, szA, pB, szB);
        if (iResult)
            return iResult;
        pA += szA;
        pB += szB;
    }
}

} // namespace

const char* NullString(const char* pszText)
{
    return pszText ? pszText : "(null)";
}

const char* stristr(const char* pszText, const char* pszPattern)
{
    for (; *pszText; ++pszText)
    {
        size_t szI = 0;
        while (pszPattern[szI] && LowerChar(pszText[szI]) == LowerChar(pszPattern[szI]))
            ++szI;
        if (!pszPattern[szI])
            return pszText;
    }
    return nullptr;
}

int str_alnum_cmp(const char* pszA, const char* pszB)
{
    return CompareNatural<SameChar>(pszA, pszB);
}

int str_alnum_icmp(const char* pszA, const char* pszB)
{
    return CompareNatural<LowerChar>(pszA, pszB);
}

TAnsiString::TAnsiString()
{
    m_Text.SetNAndZeroNewData(1, true);
}

TAnsiString::TAnsiString(const char* pszText)
{
    const size_t szN = strlen(pszText) + 1;
    memcpy(m_Text.SetN(szN, true), pszText, szN);
}
