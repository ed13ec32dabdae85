#include "YRB_YTL/tokens.h"

#include "YRB_YTL/debug.h"

TTokens::TTokens(const char* pToken, const YString& Replacement)
{
    Add(pToken, Replacement);
}

void TTokens::Add(const char* pToken, const YString& Replacement)
{
    // A null text is left to the trie's own fatal check.
    if (pToken && !*pToken)
        ThrowErrorText("Invalid token (\"\").");
    bool bAdded;
    const TIterator Token = TTire<YString>::Add(pToken, bAdded);
    // A replacement that cannot be stored takes the registration back.
    try
    {
        *Token = Replacement;
    }
    catch (...)
    {
        TTire<YString>::Del(pToken);
        throw;
    }
}

YString TTokens::Process(const char* pText) const
{
    YString Result;
    while (*pText)
    {
        size_t szLength;
        const TConstIterator Token = MatchShortestToken(pText, szLength);
        if (Token.IsValid())
        {
            Result += *Token;
            pText += szLength;
        }
        else
            Result += *pText++;
    }
    return Result;
}

const YString& TTokens::ProcessEnumValue(const char* pText, const char* pKind) const
{
    const TConstIterator Token = Find(pText);
    if (!Token.IsValid() || !Token.IsTerminal())
        ThrowErrorText(YString("Invalid ") + pKind + " (\"" + pText + "\").");
    return *Token;
}

// The first registered node on the walk from the root is the shortest token
// starting here. The root itself is never taken, so each match consumes at
// least one character.
TTokens::TConstIterator TTokens::MatchShortestToken(const char* pText, size_t& szLength) const
{
    TConstIterator Node = GetRoot();
    for (szLength = 0; pText[szLength];)
    {
        Node = Node.FindChild(static_cast<unsigned char>(pText[szLength++]));
        if (!Node.IsValid() || Node.IsTerminal())
            return Node;
    }
    return TConstIterator();
}

void TTokensRegisterer::Allocate(TTokens& Tokens)
{
    Release();
    m_pTokens = &Tokens;
}

void TTokensRegisterer::Add(const char* pToken, const YString& Replacement)
{
    YRB_CHECK(m_pTokens);
    // Registered first, so that a null or refused token is never listed.
    m_pTokens->Add(pToken, Replacement);
    try
    {
        m_Tokens.AddLast(pToken);
    }
    catch (...)
    {
        m_pTokens->Del(pToken);
        throw;
    }
}

void TTokensRegisterer::Release()
{
    if (!m_pTokens)
        return;
    while (!m_Tokens.IsEmpty())
    {
        m_pTokens->Del(*m_Tokens.GetLast());
        m_Tokens.Del(m_Tokens.GetLast());
    }
    m_pTokens = nullptr;
}
