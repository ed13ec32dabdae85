#ifndef TESTS_SUPPORT_HEADER_VALUE_H
#define TESTS_SUPPORT_HEADER_VALUE_H

#include <string>

// The value of a line "KEY:value" of a project's header text (its lines end
// with a carriage return), empty where the header has no such line.
inline std::string HeaderValue(const std::string& Text, const std::string& Key)
{
    const size_t szAt = Text.find(Key + ":");
    if (szAt == std::string::npos)
        return "";
    const size_t szValue = szAt + Key.size() + 1;
    return Text.substr(szValue, Text.find('\r', szValue) - szValue);
}

#endif
