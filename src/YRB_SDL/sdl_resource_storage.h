#ifndef YRB_SDL_SDL_RESOURCE_STORAGE_H
#define YRB_SDL_SDL_RESOURCE_STORAGE_H

#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/avl_storage.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tire.h"
#include "YRB_YTL/tokens.h"
#include "YRB_YTL/ystring.h"

#include <climits>
#include <cstring>

// ---------------------------------------------------------------------------
// The resource-ID header: the names of the resources and their numbers, kept
// for one load of a resource file.

class T_SDL_ResourceID_Map
{
public:
    // Empties the map, then reads the header: an include guard, "#define NAME
    // VALUE" lines and a final "#endif", "//" comments allowed. Errors name
    // the rule the file breaks.
    void Parse(const char* pszFileName);

    // The empty name gives UINT_MAX; "[NAME]" stands for NAME; a name that is
    // not defined is an error.
    unsigned operator[](const char* pszName) const;

    // Reports the first pair of names that share a number and the prefix
    // before their first "_", which is almost always a copy-and-paste slip.
    void TestDupes() const;

private:
    void ParseDefinition(const YString& Line);

    TTire<unsigned> m_IDs;
};

// A record of the duplicate test.
struct TResID_Pair
{
    YString m_Name;
    YString m_Prefix; // the name before its first "_", the whole name without one
    unsigned m_uID;
};

// Prefixes first, then the numbers, then the names.
template <> int CompareQSortFunction<TResID_Pair>(const void* p1, const void* p2);

// ---------------------------------------------------------------------------
// Everything one interface resource file defines, addressed by resource ID.
// Fonts and image files are opened once per request key and shared by all
// IDs (and, for multi-images, all loads) that ask for the same key.

class T_SDL_ResourceStorage
{
public:
    // Members go in reverse order: the tables, then the multi-image, image
    // and font caches, releasing every surface and font.
    T_SDL_ResourceStorage() = default;
    ~T_SDL_ResourceStorage() = default;

    T_SDL_ResourceStorage(const T_SDL_ResourceStorage&) = delete;
    T_SDL_ResourceStorage& operator=(const T_SDL_ResourceStorage&) = delete;

    // Replaces everything but the multi-image cache. A failed load keeps the
    // sections read before the failure.
    void Load(const char* pszFileName);
    // The multi-image cache stays: multi-images outlive loads.
    void Clear();
    // Clear, and the multi-image cache too, for the end of the storage's use:
    // the cached images are in the display's pixel format, and a toolkit
    // started again may run the display at another depth.
    void Release();
    // Exchanges everything the two storages hold, the caches too; every
    // resource keeps its address, so what the screens built from one of them
    // point at stays alive as long as the storage that now holds it.
    void Swap(T_SDL_ResourceStorage& Other);

    // UINT_MAX asks for no resource. IDs a section leaves unset read 0
    // (numbers) and no colour (colours). The verification messages quote the
    // conditions, parameter name included.
    double GetValue(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return 0;
        YRB_CHECK(szID < m_Values.GetN());
        return m_Values[szID];
    }

    unsigned GetColor(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return UINT_MAX;
        YRB_CHECK(szID < m_Colors.GetN());
        return m_Colors[szID];
    }

    const YString& GetString(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return g_EmptyString;
        YRB_CHECK(szID < m_Strings.GetN());
        return m_Strings[szID];
    }

    const T_SGE_Font* GetFont(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return nullptr;
        YRB_CHECK(szID < m_Fonts.GetN() && m_Fonts[szID]);
        return m_Fonts[szID];
    }

    const T_SDL_Image* GetImage(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return nullptr;
        YRB_CHECK(szID < m_Images.GetN() && m_Images[szID]);
        return m_Images[szID];
    }

    const T_SDL_MultiImage* GetMultiImage(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return nullptr;
        YRB_CHECK(szID < m_MultiImages.GetN() && m_MultiImages[szID]);
        return m_MultiImages[szID];
    }

    // IDs the section leaves without a node give a definition in reset state.
    const T_SDL_InterfaceDefinition& GetInterfaceDef(unsigned szID) const
    {
        if (szID == UINT_MAX)
            return ms_EmptyInterfaceDef;
        YRB_CHECK(szID < m_InterfaceDefs.GetN());
        return m_InterfaceDefs[szID];
    }

    // One entry each of "Fonts" ("file | size"), "Images" ("file" or "file |
    // colour key") and "MultiImages" ("pattern" or "pattern | single").
    const T_SGE_Font* LoadFont(const char* pszEntry, const TTokens& ValueTokens,
                               const TTokens& ColorTokens, const TTokens& StringTokens);
    const T_SDL_Image* LoadImage(const char* pszEntry, const TTokens& ValueTokens,
                                 const TTokens& ColorTokens, const TTokens& StringTokens);
    const T_SDL_MultiImage* LoadMultiImage(const char* pszEntry, const TTokens& ValueTokens,
                                           const TTokens& ColorTokens, const TTokens& StringTokens);

    // A cache key: a text (file name or pattern), then a number or flag.
    template <class TNumber> struct TCacheKey
    {
        YString m_Name;
        TNumber m_Number;

        int Compare(const TCacheKey& Key) const
        {
            const int iOrder = strcmp(m_Name, Key.m_Name);
            if (iOrder)
                return iOrder;
            return (Key.m_Number < m_Number) - (m_Number < Key.m_Number);
        }
    };

    // A cached object with its key. It is loaded after construction and
    // never moves, so the tables point at it.
    template <class TNumber, class TObject> struct TCachedResource
    {
        using TKey = TCacheKey<TNumber>;

        explicit TCachedResource(const TKey& Key) : m_Key(Key) {}

        const TKey& GetKey() const { return m_Key; }
        int CompareKey(const TKey& Key) const { return m_Key.Compare(Key); }

        TKey m_Key;
        TObject m_Object;
    };

    using TCachedFont = TCachedResource<unsigned, T_SGE_Font>;         // file, size
    using TCachedImage = TCachedResource<unsigned, T_SDL_Image>;       // file, colour key
    using TCachedMultiImage = TCachedResource<bool, T_SDL_MultiImage>; // pattern, single

private:
    struct TLoadContext;

    void LoadNumbers(TInfoNodeConstIterator Root, TLoadContext& Context);
    void LoadTexts(TInfoNodeConstIterator Root, TLoadContext& Context);
    void LoadPictures(TInfoNodeConstIterator Root, TLoadContext& Context);
    void LoadInterfaceDefs(TInfoNodeConstIterator Root, TLoadContext& Context);

    T_AVL_Storage<TCachedFont> m_FontCache;
    T_AVL_Storage<TCachedImage> m_ImageCache;
    T_AVL_Storage<TCachedMultiImage> m_MultiImageCache;
    TArray<double, true> m_StateValues;
    TArray<double, true> m_Values;
    TArray<unsigned, true> m_Colors;
    TArray<YString> m_Strings;
    TArray<const T_SGE_Font*, true> m_Fonts;
    TArray<const T_SDL_Image*, true> m_Images;
    TArray<const T_SDL_MultiImage*, true> m_MultiImages;
    TArray<T_SDL_InterfaceDefinition> m_InterfaceDefs;

    // For screens built without a definition of their own.
    static const T_SDL_InterfaceDefinition ms_EmptyInterfaceDef;
};

#endif
