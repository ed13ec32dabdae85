#ifndef YRB_YTL_TOKENS_H
#define YRB_YTL_TOKENS_H

#include "YRB_YTL/list.h"
#include "YRB_YTL/tire.h"
#include "YRB_YTL/ystring.h"

// Placeholders in texts and their replacements. A token is keyed by its full
// text, brackets included ("[ResX]"); the brackets are only the callers'
// convention. A token added n times stays until it has been deleted n times,
// and always stands for the replacement assigned last.
class TTokens : public TTire<YString>
{
public:
    TTokens() = default;
    TTokens(const char* pToken, const YString& Replacement);

    // The empty token is refused (error text and T_YRB_Exception): it would
    // match everywhere without consuming a character. The trie's Del takes one
    // registration back.
    void Add(const char* pToken, const YString& Replacement);

    // Every token in the text replaced; where several start at the same place
    // the shortest wins. Replacements are not scanned again, and whatever is
    // not a token is copied as it stands.
    YString Process(const char* pText) const;
    // The replacement of the token that is the whole text; anything else fails
    // as an invalid value of the given kind.
    const YString& ProcessEnumValue(const char* pText, const char* pKind) const;

private:
    TConstIterator MatchShortestToken(const char* pText, size_t& szLength) const;
};

// Adds tokens to one table and takes exactly those registrations back, the
// last added first, so tokens that others registered too stay for them. It
// must be released before its table is destroyed.
class TTokensRegisterer
{
public:
    TTokensRegisterer() = default;
    explicit TTokensRegisterer(TTokens& Tokens) { Allocate(Tokens); }
    ~TTokensRegisterer() { Release(); }

    TTokensRegisterer(const TTokensRegisterer&) = delete;
    TTokensRegisterer& operator=(const TTokensRegisterer&) = delete;

    void Allocate(TTokens& Tokens);
    // Needs a table.
    void Add(const char* pToken, const YString& Replacement);
    void Release();

private:
    TTokens* m_pTokens = nullptr;
    TList<YString> m_Tokens;
};

#endif
