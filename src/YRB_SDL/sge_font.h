#ifndef YRB_SDL_SGE_FONT_H
#define YRB_SDL_SGE_FONT_H

// The font engine's handle; users pass it to the engine's text functions.
struct _sge_TTFont;

// One TrueType font opened at one point size. The font engine must have been
// started (the toolkit's start-up does so) before a font is loaded.
class T_SGE_Font
{
public:
    T_SGE_Font() = default;
    // A failed load ends the construction with its error.
    T_SGE_Font(const char* pszFileName, unsigned uSize);
    ~T_SGE_Font() { Release(); }

    T_SGE_Font(const T_SGE_Font&) = delete;
    T_SGE_Font& operator=(const T_SGE_Font&) = delete;

    // Closes the open font first, so a failed load leaves no font.
    void Load(const char* pszFileName, unsigned uSize);
    void Release();

    // Null when no font is open.
    _sge_TTFont* m_pFont = nullptr;
};

#endif
