#ifndef TESTS_SUPPORT_YTL_TEXT_H
#define TESTS_SUPPORT_YTL_TEXT_H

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

inline std::vector<std::string> Items(const YStrings& List)
{
    std::vector<std::string> Texts;
    for (TListConstIterator<YString> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Texts.push_back(Text(*Iter));
    return Texts;
}

// The error text a failing operation leaves (and clears), or a test failure
// when it does not fail.
template <class TOperation> std::string ErrorOf(TOperation Operation)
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
    ADD_FAILURE() << "the operation did not fail";
    return std::string();
}

#endif
