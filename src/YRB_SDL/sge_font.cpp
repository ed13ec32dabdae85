#include "YRB_SDL/sge_font.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/ystring.h"

#include <sge.h>

T_SGE_Font::T_SGE_Font(const char* pszFileName, unsigned uSize)
{
    Load(pszFileName, uSize);
}

void T_SGE_Font::Load(const char* pszFileName, unsigned uSize)
{
    Release();
    // Checked here, so that a missing file is named as such rather than
    // reported as a font the engine could not read.
    if (!FileExists(pszFileName))
        ThrowErrorText(YString("SGE font file not found: \"") + pszFileName + "\".");
    m_pFont = sge_TTF_OpenFont(pszFileName, static_cast<int>(uSize));
    if (!m_pFont)
        ThrowErrorText(YString("Error opening SGE TTF font. File: \"") + pszFileName +
                       "\", size: " + uSize + "pt.");
}

void T_SGE_Font::Release()
{
    if (!m_pFont)
        return;
    sge_TTF_CloseFont(m_pFont);
    m_pFont = nullptr;
}
