#ifndef YRB_SDL_SDL_CONSTS_H
#define YRB_SDL_SDL_CONSTS_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/structured_info.h"

// The display settings, read from the "SDL_Settings" node of
// "sdlsettings.conf" before the toolkit starts. Colours are 0x00BBGGRR.
class T_SDL_Consts
{
public:
    // Reads every key in a fixed order, each value stored as soon as it is
    // converted: a failure keeps the keys before it and the old values after.
    void Load(TInfoNodeConstIterator Node);

    // Not read from the file.
    unsigned m_szMaxResourceID = 16383;
    TSize<unsigned> m_Resolution{640, 480};
    unsigned m_uBPP = 16;
    bool m_bFontAntiAliasing = true;
    TSize<unsigned> m_DefaultInterfaceExtFocusSize{8, 8};
    unsigned m_uDefaultInterfaceBG_Color = 0;
    unsigned m_uDefaultInterfaceExtFocusColor = 0xFFFFFF;
    unsigned m_uHeaderBG_CenterColor = 0xA0A0A0;
    unsigned m_uHeaderBG_ScrollColor = 0x969696;
    unsigned m_uHeaderBG_LightColor = 0xCCCCCC;
    unsigned m_uHeaderBG_DarkColor = 0x202020;
    unsigned m_uLabelSelectionBG_Color = 0x808080;
    unsigned m_uListSelectionBG_Color = 0xFFFFFF;
};

extern T_SDL_Consts g_SDL_Consts;

#endif
