#ifndef YRB_YTL_COMMON_TOKENS_H
#define YRB_YTL_COMMON_TOKENS_H

#include "YRB_YTL/globals.h"
#include "YRB_YTL/tokens.h"
#include "YRB_YTL/ystring.h"

// The folder tokens "[TempFileNamePrefix]", "[DefinitionsFolder]" and
// "[StartFolder]", registered while the module is initialised.
class TCommonTokens : public TGlobals
{
public:
    TCommonTokens();

    void OnUninitialize() override;
    void OnInitialize() override;

    const TTokens& GetTokens() const { return m_Tokens; }

private:
    // Declared before the registerer, so that it outlives it: a module left
    // initialised at exit is destroyed without OnUninitialize, and the
    // registerer's destructor still deletes from the table.
    TTokens m_Tokens;
    TTokensRegisterer m_Registerer;
};

extern TCommonTokens g_CommonTokens;

#endif
