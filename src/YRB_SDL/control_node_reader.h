#ifndef YRB_SDL_CONTROL_NODE_READER_H
#define YRB_SDL_CONTROL_NODE_READER_H

#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tokens.h"
#include "YRB_YTL/ystring.h"

class T_SDL_Image;
class T_SDL_MultiImage;
class T_SGE_Font;

// Reads the keys of one control node for a control loader (T_SDL_ControlLoader),
// with what the loader is handed: the resource storage, the ID map and the
// three token sets of the resource file. A key with a default takes it in the
// key's own text form, so the default passes the same reader and tokens. A
// missing required key, a bad value or an unknown ID name is an error.
class TControlNodeReader
{
public:
    TControlNodeReader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens)
        : m_Node(Node), m_Storage(Storage), m_ID_Map(ID_Map), m_ValueTokens(ValueTokens),
          m_ColorTokens(ColorTokens), m_StringTokens(StringTokens)
    {
    }

    bool Has(const char* pszKey) const { return m_Node->HasParameter(pszKey); }

    // Key A if present, else key B, else the default.
    YString Either(const char* pszKeyA, const char* pszKeyB, const char* pszDefault) const;

    YString Text(const char* pszKey, const char* pszDefault) const
    {
        return m_Node->GetParameterValue(pszKey, pszDefault);
    }

    // Read as it stands.
    template <class T> T Plain(const char* pszKey, const char* pszDefault) const
    {
        return ReadFromString<T>(Text(pszKey, pszDefault));
    }

    // Through the value tokens; a null default makes the key required.
    template <class T> T Value(const char* pszKey, const char* pszDefault = nullptr) const
    {
        return ReadValue<T>(pszDefault ? Text(pszKey, pszDefault)
                                       : YString(m_Node->GetParameterValue(pszKey)));
    }

    template <class T> T ReadValue(const YString& Text) const
    {
        return ReadFromString<T>(m_ValueTokens.Process(Text));
    }

    // Colours are 0x00BBGGRR, UINT_MAX for "none".
    unsigned ReadColor(const YString& Text) const;
    unsigned Color(const char* pszKey, const char* pszDefault) const
    {
        return ReadColor(Text(pszKey, pszDefault));
    }

    YString String(const YString& Text) const { return m_StringTokens.Process(Text); }

    // By ID name; null for the empty name. An unknown name, or one whose slot
    // of the storage is empty, is an error.
    const T_SDL_MultiImage* MultiImage(const YString& Text) const;
    const T_SDL_Image* Image(const YString& Text) const;
    const T_SGE_Font* Font(const YString& Text) const;

    // ID and Visible, which every control has; Enabled only for the controls
    // that take the focus, the others are disabled.
    void ReadCommon(T_SDL_Control::TDefinition& Definition, bool bReadEnabled) const;

    TInfoNodeConstIterator m_Node;

private:
    const T_SDL_ResourceStorage& m_Storage;
    const T_SDL_ResourceID_Map& m_ID_Map;
    const TTokens& m_ValueTokens;
    const TTokens& m_ColorTokens;
    const TTokens& m_StringTokens;
};

#endif
