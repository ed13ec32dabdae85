#ifndef TESTS_SUPPORT_YTL_TEXT_H
#define TESTS_SUPPORT_YTL_TEXT_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/ystrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The library's texts as standard strings, so that test failures print them.

inline std::string Text(const YString& String)
{
    return std::string(String, String.GetLength());
}

// "[left;top - right;bottom)".
inline std::string RectText(const TRect<int>& Rect)
{
    return "[" + std::to_string(Rect.left) + ";" + std::to_string(Rect.top) + " - " +
           std::to_string(Rect.right) + ";" + std::to_string(Rect.bottom) + ")";
}

inline std::vector<std::string> Items(const YStrings& List)
{
    std::vector<std::string> Texts;
    for (TListConstIterator<YString> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Texts.push_back(Text(*Iter));
    return Texts;
}

// The error text an operation leaves when it fails (and clears it); empty
// when it succeeds.
template <class TOperation> std::string ErrorTextOf(TOperation Operation)
{
    GetErrorText() = "";
    try
    {
        Operation();
    }
    catch (const T_YRB_Exception&)
    {
        const std::string Error = Text(GetErrorText());
        GetErrorText() = "";
        return Error;
    }
    return std::string();
}

// The same for an operation that must fail: a test failure when it does not.
template <class TOperation> std::string ErrorOf(TOperation Operation)
{
    bool bFailed = true;
    const std::string Error = ErrorTextOf([&] {
        Operation();
        bFailed = false;
    });
    if (!bFailed)
        ADD_FAILURE() << "the operation did not fail";
    return Error;
}

#endif
