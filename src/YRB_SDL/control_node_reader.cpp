/*
 * Turns the key texts of one control node into colours, stored resources and the common control
 * fields; a resource name passes the ID map first, and the ID found there picks the slot in the
 * storage.
 */
#include "YRB_SDL/control_node_reader.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_resource_storage.h"

YString TControlNodeReader::Either(const char* pszKeyA, const char* pszKeyB,
                                   const char* pszDefault) const
{
    if (Has(pszKeyA))
        return m_Node->GetParameterValue(pszKeyA);
    return m_Node->GetParameterValue(pszKeyB, pszDefault);
}

unsigned TControlNodeReader::ReadColor(const YString& Text) const
{
    return ReadRGB(m_ColorTokens.Process(Text));
}

const T_SDL_MultiImage* TControlNodeReader::MultiImage(const YString& Text) const
{
    return m_Storage.GetMultiImage(m_ID_Map[Text]);
}

const T_SDL_Image* TControlNodeReader::Image(const YString& Text) const
{
    return m_Storage.GetImage(m_ID_Map[Text]);
}

const T_SGE_Font* TControlNodeReader::Font(const YString& Text) const
{
    return m_Storage.GetFont(m_ID_Map[Text]);
}

void TControlNodeReader::ReadCommon(T_SDL_Control::TDefinition& Definition, bool bReadEnabled) const
{
    Definition.m_ID = m_ID_Map[Text("ID", "")];
    Definition.m_bVisible = Plain<bool>("Visible", "true");
    // The && skips the Enabled key when bReadEnabled is false, so the control is then disabled
    // whatever the node says.
    Definition.m_bEnabled = bReadEnabled && Plain<bool>("Enabled", "true");
}
