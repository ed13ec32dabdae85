#ifndef YRB_YTL_MASKING_H
#define YRB_YTL_MASKING_H

// Whether the whole text matches the mask, in which "*" stands for any run of
// characters (also none) and "?" for exactly one; nothing else is special.
bool DoesMaskMatch(const char* pszText, const char* pszMask, bool bCaseSensitive);

// The form the directory listing calls for file and folder names.
bool DoesFileMaskMatch(const char* pszName, const char* pszMask, bool bCaseSensitive);

#endif
