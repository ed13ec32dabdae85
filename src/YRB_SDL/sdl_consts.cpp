/*
 * Fills the global display settings from one configuration node: each value is looked up by its
 * key, converted to the type of its field and stored there. The device start-up takes resolution,
 * colour depth and anti-aliasing from this object, so a load that comes after it no longer changes
 * the video mode.
 */
#include "YRB_SDL/sdl_consts.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_YTL/string_conv.h"

// Ahead of every ordinary static object, whose constructors may take the
// default colours.
T_SDL_Consts g_SDL_Consts __attribute__((init_priority(104)));

namespace
{

const char* Value(TInfoNodeConstIterator Node, const char* pszKey)
{
    return Node->GetParameterValue(pszKey);
}

} // namespace

void T_SDL_Consts::Load(TInfoNodeConstIterator Node)
{
    m_Resolution = ReadFromString<TSize<unsigned>>(Value(Node, "Resolution"));
    m_uBPP = ReadFromString<unsigned>(Value(Node, "BPP"));
    m_bFontAntiAliasing = ReadFromString<bool>(Value(Node, "FontAntiAliasing"));
    // ReadRGB packs three components into one number: "255 255 255" gives 0xFFFFFF, while a text
    // with "none" gives UINT_MAX.
    m_uDefaultInterfaceBG_Color = ReadRGB(Value(Node, "DefaultInterfaceBG_Color"));
    m_uDefaultInterfaceExtFocusColor = ReadRGB(Value(Node, "DefaultInterfaceExtFocusColor"));
    m_DefaultInterfaceExtFocusSize =
        ReadFromString<TSize<unsigned>>(Value(Node, "DefaultInterfaceExtFocusSize"));
    m_uHeaderBG_CenterColor = ReadRGB(Value(Node, "HeaderBG_CenterColor"));
    m_uHeaderBG_ScrollColor = ReadRGB(Value(Node, "HeaderBG_ScrollColor"));
    m_uHeaderBG_LightColor = ReadRGB(Value(Node, "HeaderBG_LightColor"));
    m_uHeaderBG_DarkColor = ReadRGB(Value(Node, "HeaderBG_DarkColor"));
    m_uLabelSelectionBG_Color = ReadRGB(Value(Node, "LabelSelectionBG_Color"));
    m_uListSelectionBG_Color = ReadRGB(Value(Node, "ListSelectionBG_Color"));
}
