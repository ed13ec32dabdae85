/*
 * Turns the text of control lines into words, numbers and bytes for the code that carries them
 * out. The converters accept a word only as a whole and throw TBadLine naming the bad text, so
 * their callers need no error checks of their own.
 */
#include "control_words.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cusim
{

// Runs of blanks and blanks at either end give no empty words; a blank line gives an empty list.
TWords SplitWords(const std::string& Line)
{
    std::istringstream Input(Line);
    TWords Words;
    for (std::string Word; Input >> Word;)
        Words.push_back(Word);
    return Words;
}

// Unlike SplitWords, keeps the blanks inside the text: "log  a b " gives "a b". With no verb or
// nothing after it, the searches carry npos through to the empty result.
std::string TextAfterVerb(const std::string& Line)
{
    const char* const pszBlanks = " \t\r\n";
    const size_t szVerb = Line.find_first_not_of(pszBlanks);
    const size_t szAfterVerb = Line.find_first_of(pszBlanks, szVerb);
    const size_t szText = Line.find_first_not_of(pszBlanks, szAfterVerb);
    if (szText == std::string::npos)
        return std::string();
    return Line.substr(szText, Line.find_last_not_of(pszBlanks) + 1 - szText);
}

unsigned long Number(const std::string& Text, unsigned long ulLargest, const char* pszWhat)
{
    char* pEnd = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8.
    const unsigned long ulValue = strtoul(Text.c_str(), &pEnd, 0);
    // The first character must be a digit because strtoul itself accepts a minus sign and would
    // wrap "-1" round to a huge value.
    if (Text.empty() || !isdigit(static_cast<unsigned char>(Text[0])) || *pEnd ||
        ulValue > ulLargest)
        throw TBadLine(std::string("bad ") + pszWhat + " \"" + Text + "\"");
    return ulValue;
}

long long SignedNumber(const std::string& Text, long long llLeast, long long llLargest,
                       const char* pszWhat)
{
    // Only one minus is taken off, so "--5" fails in Number. The magnitude is at most 32 bits
    // wide, so negating it as long long cannot overflow.
    const bool bNegative = !Text.empty() && Text[0] == '-';
    const unsigned long ulMagnitude =
        Number(bNegative ? Text.substr(1) : Text, 0xFFFFFFFFul, pszWhat);
    const long long llValue =
        bNegative ? -static_cast<long long>(ulMagnitude) : static_cast<long long>(ulMagnitude);
    if (llValue < llLeast || llValue > llLargest)
        throw TBadLine(std::string("bad ") + pszWhat + " \"" + Text + "\"");
    return llValue;
}

uint16_t Word16(const std::string& Text, const char* pszWhat)
{
    return static_cast<uint16_t>(Number(Text, 0xFFFF, pszWhat));
}

double Real(const std::string& Text, const char* pszWhat)
{
    char* pEnd = nullptr;
    const double dValue = strtod(Text.c_str(), &pEnd);
    // Refuses trailing characters as in "1.5x", and also "inf", "nan" and overflows such as
    // "1e999".
    if (Text.empty() || *pEnd || !std::isfinite(dValue))
        throw TBadLine(std::string("bad ") + pszWhat + " \"" + Text + "\"");
    return dValue;
}

TBytes Hex(const std::string& Text)
{
    TBytes Bytes;
    // An even length makes Text[i + 1] valid below; "0aFF" gives the bytes 10 and 255, and an
    // empty text none.
    if (Text.size() % 2)
        throw TBadLine("odd number of hex digits in \"" + Text + "\"");
    for (size_t i = 0; i < Text.size(); i += 2)
    {
        // stoul alone would accept a blank or a sign in place of the first digit.
        if (!isxdigit(static_cast<unsigned char>(Text[i])) ||
            !isxdigit(static_cast<unsigned char>(Text[i + 1])))
            throw TBadLine("bad hex \"" + Text + "\"");
        Bytes.push_back(static_cast<uint8_t>(std::stoul(Text.substr(i, 2), nullptr, 16)));
    }
    return Bytes;
}

TMac Mac(const std::string& Text)
{
    TMac Address;
    if (!ParseMac(Text, Address))
        throw TBadLine("bad address \"" + Text + "\"");
    return Address;
}

// The limits count the verb too. The message uses Words[0], so the list must hold at least the
// verb.
void ExpectWords(const TWords& Words, size_t szLeast, size_t szMost)
{
    if (Words.size() < szLeast || Words.size() > szMost)
        throw TBadLine("wrong number of arguments to \"" + Words[0] + "\"");
}

} // namespace cusim
