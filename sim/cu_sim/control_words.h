#ifndef YRB_SIM_CU_SIM_CONTROL_WORDS_H
#define YRB_SIM_CU_SIM_CONTROL_WORDS_H

// Reading the words of a control line. Numbers are decimal or
// 0x-hexadecimal; whatever cannot be read throws TBadLine, whose text the
// reply carries after "error ".

#include "cu_frames.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cusim
{

typedef std::vector<std::string> TWords;

struct TBadLine : std::runtime_error
{
    explicit TBadLine(const std::string& Text) : std::runtime_error(Text) {}
};

// The words of the line, split at blanks.
TWords SplitWords(const std::string& Line);
// All of the line after its verb, blanks and all but those around it: a
// file's name, which may hold blanks.
std::string TextAfterVerb(const std::string& Line);

// A number from 0 to ulLargest; pszWhat names it in the error.
unsigned long Number(const std::string& Text, unsigned long ulLargest, const char* pszWhat);
// A number from llLeast to llLargest, with an optional minus sign.
long long SignedNumber(const std::string& Text, long long llLeast, long long llLargest,
                       const char* pszWhat);
uint16_t Word16(const std::string& Text, const char* pszWhat);
// Any finite real in C notation.
double Real(const std::string& Text, const char* pszWhat);
// An even number of hexadecimal digits, one byte per pair.
TBytes Hex(const std::string& Text);
// "aa:bb:cc:dd:ee:ff".
TMac Mac(const std::string& Text);

// The line has szLeast to szMost words, its verb included.
void ExpectWords(const TWords& Words, size_t szLeast, size_t szMost);

} // namespace cusim

#endif
