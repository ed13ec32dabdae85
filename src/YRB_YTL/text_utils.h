#ifndef YRB_YTL_TEXT_UTILS_H
#define YRB_YTL_TEXT_UTILS_H

#include "YRB_YTL/array.h"

// Helpers over plain NUL-terminated texts, beside the string class.

// The text itself, or "(null)" for a null pointer, for printing.
const char* NullString(const char* pszText);

// The first place of pszPattern in pszText, letters compared without case;
// null when there is none and for an empty text (whatever the pattern); the
// text itself for an empty pattern.
const char* stristr(const char* pszText, const char* pszPattern);

// Natural order: runs of digits compare by value, so "x9" < "x10"; with the
// same value the run with more leading zeros comes after ("a1" < "a01", at
// the first such run only); digits come before other characters ("7b" <
// "b7") and a shorter run before a longer one it begins ("abc" < "abcd").
// Characters count as signed, so bytes from 0x80 come before the others.
// The answer is negative, zero or positive.
int str_alnum_cmp(const char* pszA, const char* pszB);
// The same with letters compared without case.
int str_alnum_icmp(const char* pszA, const char* pszB);

// A plain copy of a text with its NUL, nothing more.
class TAnsiString
{
public:
    TAnsiString();
    TAnsiString(const char* pszText);

    TArray<char, true> m_Text;
};

#endif
