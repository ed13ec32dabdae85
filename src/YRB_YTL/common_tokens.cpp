/*
 * Fills a token table with three values when the module is initialised and empties it again when
 * it is uninitialised.
 */
#include "YRB_YTL/common_tokens.h"

#include "YRB_YTL/common_consts.h"
#include "YRB_YTL/startup_globals.h"

TCommonTokens g_CommonTokens;

TCommonTokens::TCommonTokens() : TGlobals("Common tokens")
{
    // OnInitialize takes the start folder from these globals.
    AddSubGlobals(g_StartupGlobals);
}

void TCommonTokens::OnUninitialize()
{
    m_Registerer.Release();
    m_Tokens.Clear();
}

void TCommonTokens::OnInitialize()
{
    m_Registerer.Allocate(m_Tokens);
    m_Registerer.Add("[TempFileNamePrefix]", g_CommonConsts.m_pTempFileNamePrefix);
    m_Registerer.Add("[DefinitionsFolder]", g_CommonConsts.m_pDefinitionsFolder);
    m_Registerer.Add("[StartFolder]", g_StartupGlobals.GetStartFolder());
}
