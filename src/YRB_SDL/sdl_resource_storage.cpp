/*
 * Turns an interface resource file into tables indexed by resource ID and opens the fonts and
 * pictures those tables point at. A load parses the ID header into a name-to-number map, then
 * reads the sections in a fixed order, handing the map and three token sets from one to the next.
 * Entries of "Values", "Colors" and "Strings" also become tokens that later entries may use.
 * Fonts, images and multi-images live in caches keyed by file name or pattern and a number or
 * flag, and the tables hold bare pointers into these caches. Tables and caches therefore have to
 * be emptied or exchanged together; only the multi-image cache outlasts Clear, and with it the
 * next Load.
 */
#include "YRB_SDL/sdl_resource_storage.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/ystrings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

// ---------------------------------------------------------------------------
// The resource-ID header

namespace
{

// Parse needs this message twice: when text follows "#endif", and when the file ends without one.
[[noreturn]] void ThrowEndifNotLast()
{
    ThrowErrorText("'#endif' is assumed to be the last non-empty line of SDL resource ID header "
                   "file.");
}

// A line shorter than the start differs at its terminating zero, so it does not match and nothing
// is read past its end.
bool StartsWith(const YString& Line, const char* pszStart)
{
    return strncmp(Line, pszStart, strlen(pszStart)) == 0;
}

// Plain ASCII ranges, so the header reads the same under any locale.
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Without its "//" comment and with every run of white space one blank.
YString PrepareHeaderLine(YString Line)
{
    // Tested before the "//" part is cut off, so these marks are refused even inside a "//"
    // comment.
    if (Line.Find("/*") != YRB_NPOS || Line.Find("*/") != YRB_NPOS)
        ThrowErrorText(
            "C-styled '/* ... */' comments are not supported in SDL resource ID header files.");
    const size_t szComment = Line.Find("//");
    if (szComment != YRB_NPOS)
        Line.SetLeft(szComment);
    // Trimming comes after the cut, so a line holding only a comment becomes empty and Parse skips
    // it, and "#endif // guard" becomes exactly "#endif".
    return Line.TrimSingleSpace();
}

// Brackets and blanks may stand anywhere; the digits make one number. The
// limit is tested after every digit, so the number cannot overflow.
unsigned ReadResourceID(const char* pszValue)
{
    const uint64_t qwMax = g_SDL_Consts.m_szMaxResourceID;
    uint64_t qwID = 0;
    bool bDigits = false;
    for (const char* p = pszValue; *p; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            // For "(1 2)" the bracket and the blank are passed over and the number goes 0, 1, 12.
            qwID = qwID * 10 + static_cast<uint64_t>(*p - '0');
            bDigits = true;
            if (qwID > qwMax)
                ThrowErrorText(YString("SDL resource IDs cannot be greater than ") + qwMax + ".");
        }
        else if (*p != '(' && *p != ')' && *p != ' ')
            ThrowErrorText(
                "Only digits, brackets and spaces are allowed for SDL resource ID value.");
    }
    // Values such as "()" pass the character test and end here, so that a missing number is not
    // taken for ID 0.
    if (!bDigits)
        ThrowErrorText("No digits encountered within SDL resource ID value.");
    return static_cast<unsigned>(qwID);
}

// Walks the tree depth first. Name is one buffer shared by the whole recursion and spells the path
// from the root to Node; each call must leave it as it found it.
void CollectPairs(TTire<unsigned>::TConstIterator Node, YString& Name, TArray<TResID_Pair>& Pairs)
{
    // A terminal node may still have children: with "BTN_O" and "BTN_OK" both defined, the first
    // lies on the path to the second. Hence the children are visited in either case.
    if (Node.IsTerminal())
    {
        TResID_Pair& Pair = Pairs.Add(1);
        Pair.m_Name = Name;
        // "BTN_OK_1" gives "BTN". Without a "_" the whole name is the prefix.
        Pair.m_Prefix = Name.Left(Name.Find('_'));
        Pair.m_uID = *Node;
    }
    for (TTire<unsigned>::TConstIterator Child = Node.GetFirstChild(); Child.IsValid();
         Child = Child.GetNextSibling())
    {
        Name += static_cast<char>(Child.GetChar());
        CollectPairs(Child, Name, Pairs);
        // Takes the child's character off again, so the next sibling starts from the same path.
        Name.SetLeft(Name.GetLength() - 1);
    }
}

} // namespace

// The map is emptied before the file is opened, and definitions are stored as their lines are
// read. After an error it therefore holds the names that came before the faulty line.
void T_SDL_ResourceID_Map::Parse(const char* pszFileName)
{
    m_IDs.Clear();
    YStrings Lines;
    {
        TFile File(pszFileName, TFile::OPEN_READ_TEXT);
        File.ReadStrings(Lines, true);
        File.Close();
    }
    size_t szNonEmpty = 0;
    bool bEndif = false;
    for (TListConstIterator<YString> Iter = Lines.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
    {
        const YString Line = PrepareHeaderLine(*Iter);
        if (Line.IsEmpty())
            continue;
        // Stands after the test for empty lines, so blank lines and comments may still follow
        // "#endif".
        if (bEndif)
            ThrowEndifNotLast();
        ++szNonEmpty;
        // The first two lines are the include guard and are handled apart: the guard's "#define"
        // has no value, so ParseDefinition would refuse it. Only the start of each is checked.
        if (szNonEmpty == 1)
        {
            if (!StartsWith(Line, "#ifndef "))
                ThrowErrorText("'#ifndef ' assumed in the 1st non-empty line of SDL resource ID "
                               "header file.");
        }
        else if (szNonEmpty == 2)
        {
            if (!StartsWith(Line, "#define "))
                ThrowErrorText("'#define ' assumed in the 2nd non-empty line of SDL resource ID "
                               "header file.");
        }
        else if (Line == "#endif")
            bEndif = true;
        else
            ParseDefinition(Line);
    }
    // Also catches an empty file, which never enters the checks in the loop.
    if (!bEndif)
        ThrowEndifNotLast();
}

// "#define BTN_OK (12)" gives the name "BTN_OK" and hands "(12)" to ReadResourceID, which answers
// 12.
void T_SDL_ResourceID_Map::ParseDefinition(const YString& Line)
{
    if (!StartsWith(Line, "#define "))
        ThrowErrorText("'#define' assumed in every internal non-empty line of SDL resource ID "
                       "header file.");
    const char* pszName = static_cast<const char*>(Line) + strlen("#define ");
    const char* pszNameEnd = pszName;
    while (IsNameChar(*pszNameEnd))
        ++pszNameEnd;
    // The line is trimmed to single blanks, so white space here is one blank.
    if (*pszNameEnd != ' ')
        ThrowErrorText("Space assumed after SDL resource ID name.");
    // The name cannot be empty here: after the single blank of "#define " comes some other
    // character, and if that is not a name character the test above has already failed.
    const YString Name(pszName, static_cast<size_t>(pszNameEnd - pszName));
    const unsigned uID = ReadResourceID(pszNameEnd + 1);
    // A repeated name is an error even when both lines give the same number.
    if (m_IDs.Has(Name))
        ThrowErrorText(YString("Duplicate SDL resource ID definition for \"") + Name + "\".");
    bool bAdded;
    *m_IDs.Add(Name, bAdded) = uID;
}

unsigned T_SDL_ResourceID_Map::operator[](const char* pszName) const
{
    YString Name(pszName);
    if (Name.IsEmpty())
        return UINT_MAX;
    if (Name[0] == '[')
    {
        // The length test refuses a lone "[", which would otherwise leave a negative length for
        // the middle part.
        if (Name.GetLength() < 2 || Name[Name.GetLength() - 1] != ']')
            ThrowErrorText(YString("Malformed SDL resource ID definition: \"") + pszName +
                           "\" not found.");
        // "[BTN_OK]" has 8 characters; the 6 from index 1 on are the name.
        Name = Name.Mid(1, Name.GetLength() - 2);
    }
    const TTire<unsigned>::TConstIterator Node = m_IDs.Find(Name);
    // The search can end on a node that is only the beginning of longer names, such as "BTN" when
    // just "BTN_OK" is defined. Such a node carries no ID, so it counts as not found.
    if (!Node.IsValid() || !Node.IsTerminal())
        ThrowErrorText(YString("SDL resource ID definition for \"") + pszName + "\" not found.");
    return *Node;
}

// Sorting by prefix and number brings clashing names side by side, so one pass over neighbours
// finds them. "BTN_OK" and "BTN_NO" both with 5 are reported; "BTN_OK" and "TXT_OK" both with 5
// are not, as their prefixes differ.
void T_SDL_ResourceID_Map::TestDupes() const
{
    TArray<TResID_Pair> Pairs;
    YString Name;
    CollectPairs(m_IDs.GetRoot(), Name, Pairs);
    if (Pairs.GetN() < 2)
        return;
    qsort(Pairs.GetDataPtr(), Pairs.GetN(), sizeof(TResID_Pair), CompareQSortFunction<TResID_Pair>);
    for (size_t szI = 0; szI + 1 < Pairs.GetN(); ++szI)
    {
        const TResID_Pair& Pair = Pairs[szI];
        const TResID_Pair& Next = Pairs[szI + 1];
        if (Pair.m_Prefix == Next.m_Prefix && Pair.m_uID == Next.m_uID)
            ThrowErrorText(YString("Duplicate SDL resource ID detected: \"") + Pair.m_Name +
                           "\" and \"" + Next.m_Name + "\".");
    }
}

template <> int CompareQSortFunction<TResID_Pair>(const void* p1, const void* p2)
{
    const TResID_Pair& Pair1 = *static_cast<const TResID_Pair*>(p1);
    const TResID_Pair& Pair2 = *static_cast<const TResID_Pair*>(p2);
    const int iPrefixes = strcmp(Pair1.m_Prefix, Pair2.m_Prefix);
    if (iPrefixes)
        return iPrefixes;
    // Compared instead of subtracted, because the difference of two unsigned numbers wraps and
    // would give the wrong sign.
    if (Pair1.m_uID != Pair2.m_uID)
        return Pair1.m_uID < Pair2.m_uID ? -1 : 1;
    // The names break the tie, so the order, and with it the pair that TestDupes reports, does not
    // depend on how qsort treats equal records.
    return strcmp(Pair1.m_Name, Pair2.m_Name);
}

// ---------------------------------------------------------------------------
// The storage

const T_SDL_InterfaceDefinition T_SDL_ResourceStorage::ms_EmptyInterfaceDef;

// What one load shares among its sections: the IDs and the three token sets.
struct T_SDL_ResourceStorage::TLoadContext
{
    // Value and string tokens start with the display's, colour tokens start empty; the sections
    // then add to them. The context lives for one load only, so no token carries over to the next.
    T_SDL_ResourceID_Map m_ID_Map;
    TTokens m_ValueTokens;
    TTokens m_ColorTokens;
    TTokens m_StringTokens;
};

namespace
{

using TParameter = TStructuredInfoNode::TParameter;

// An empty name would map to no slot at all, so it is refused.
unsigned GetEntryID(const T_SDL_ResourceID_Map& Map, const YString& Name, const char* pszSection)
{
    if (Name.IsEmpty())
        ThrowErrorText(YString("Empty SDL resource ID name in section \"") + pszSection + "\".");
    return Map[Name];
}

// The form in which entries refer to an earlier entry: "Width" is used as "[Width]".
YString BracketedName(const YString& Name)
{
    return YString("[") + Name + "]";
}

// The table gets a slot for every ID up to the highest one the section
// names, each set to Empty; then the entries are read in file order, so a
// later entry for an ID replaces an earlier one. Read also adds the entry's
// token, if any, so that the entries after it can use it.
template <class T, bool bBasicType, class TRead>
void LoadParameterSection(TInfoNodeConstIterator Root, const char* pszSection,
                          const T_SDL_ResourceID_Map& Map, TArray<T, bBasicType>& Table,
                          const T& Empty, TRead Read)
{
    const TInfoNodeConstIterator Section = TStructuredInfo::GetNode(Root, pszSection);
    // With IDs 3 and 7 the table gets 8 slots, and the other six keep Empty. A section without
    // entries still gives one slot, for ID 0.
    unsigned uHighestID = 0;
    for (TInfoParameterConstIterator Iter = Section->m_Parameters.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
        uHighestID = std::max(uHighestID, GetEntryID(Map, Iter->m_Name, pszSection));
    // Widened before the 1 is added, so the sum is made in size_t.
    Table.SetN(static_cast<size_t>(uHighestID) + 1, true);
    for (size_t szI = 0; szI < Table.GetN(); ++szI)
        Table[szI] = Empty;
    for (TInfoParameterConstIterator Iter = Section->m_Parameters.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
        Table[GetEntryID(Map, Iter->m_Name, pszSection)] = Read(*Iter);
}

YString NumberText(unsigned uNumber)
{
    return YString() + uNumber;
}

// The settings are read at the time of the load. Numbers and texts built from these tokens keep
// the old size if the display settings change later.
void AddDisplayTokens(TTokens& Tokens)
{
    Tokens.Add("[ResX]", NumberText(g_SDL_Consts.m_Resolution.width));
    Tokens.Add("[ResY]", NumberText(g_SDL_Consts.m_Resolution.height));
    Tokens.Add("[BPP]", NumberText(g_SDL_Consts.m_uBPP));
}

// The parts between the "|", each trimmed, empty ones kept.
TArray<YString> SplitEntry(const char* pszEntry)
{
    YStrings Parts;
    // Keeping empty parts makes the count one more than the number of "|", so the callers' tests
    // on the count notice a stray separator: "a || b" has three parts, not two.
    Parts.SplitString(pszEntry, "|",
                      YStrings::SPLIT_KEEP_EMPTY_FIRST | YStrings::SPLIT_KEEP_EMPTY_MIDDLE |
                          YStrings::SPLIT_KEEP_EMPTY_LAST,
                      true);
    Parts.TrimAll();
    TArray<YString> Elements;
    for (TListConstIterator<YString> Iter = Parts.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        Elements.Add(1) = *Iter;
    return Elements;
}

// The cached object of the key, loaded and added when missing. The object is
// loaded before the item joins the cache, so a failed load leaves the cache
// as it was.
template <class TCached, class TLoad>
const decltype(TCached::m_Object)& FindOrLoad(T_AVL_Storage<TCached>& Cache,
                                              const typename TCached::TKey& Key, TLoad Load)
{
    const T_AVL_StorageIterator<TCached> Found = Cache.Find(Key);
    if (Found.IsValid())
        return Found->m_Object;
    // The pointer owns the item while it loads, so an exception from Load frees it.
    std::unique_ptr<T_AVL_StorageItem<TCached>> pItem(new T_AVL_StorageItem<TCached>(Key));
    Load(pItem->m_Data.m_Object);
    // The pointer gives up the item only after Add has returned; if Add throws, the item is still
    // freed here.
    Cache.Add(pItem.get());
    return pItem.release()->m_Data.m_Object;
}

} // namespace

// The old contents go first, so fonts, images and definitions obtained before this call are no
// longer valid, even when the load then fails. Info has to live to the end, because the sections
// are read through iterators into it.
void T_SDL_ResourceStorage::Load(const char* pszFileName)
{
    Clear();
    TStructuredInfo Info;
    Info.Load(pszFileName);
    const TInfoNodeConstIterator Root = Info.GetRootNode();
    TLoadContext Context;
    // The root node names the header, and that name is appended to the path taken from the
    // resource file's own name.
    Context.m_ID_Map.Parse(GetFilePath(pszFileName) + Root->GetParameterValue("ResourceID_Header"));
    AddDisplayTokens(Context.m_ValueTokens);
    AddDisplayTokens(Context.m_StringTokens);
    // A fixed order, whatever the file's: an entry sees the tokens of the
    // sections before its own.
    LoadNumbers(Root, Context);
    LoadTexts(Root, Context);
    LoadPictures(Root, Context);
    // Last, because the definitions are given this storage to look resources up in, and its other
    // tables are filled by now.
    LoadInterfaceDefs(Root, Context);
}

void T_SDL_ResourceStorage::LoadNumbers(TInfoNodeConstIterator Root, TLoadContext& Context)
{
    TTokens& ValueTokens = Context.m_ValueTokens;
    // Read before "Values" and adding no tokens itself, so a state value can use the display
    // tokens but no named value.
    LoadParameterSection(Root, "StateValues", Context.m_ID_Map, m_StateValues, 0.0,
                         [&](const TParameter& Entry)
                         { return ReadFromString<double>(ValueTokens.Process(Entry.m_Value)); });
    LoadParameterSection(Root, "Values", Context.m_ID_Map, m_Values, 0.0,
                         [&](const TParameter& Entry)
                         {
                             const double dValue =
                                 ReadFromString<double>(ValueTokens.Process(Entry.m_Value));
                             // The token carries the number as read, written out again, and not
                             // the entry's own text. It is added after the entry is processed, so
                             // an entry cannot refer to itself.
                             YString Text;
                             Text = dValue;
                             ValueTokens.Add(BracketedName(Entry.m_Name), Text);
                             return dValue;
                         });
}

void T_SDL_ResourceStorage::LoadTexts(TInfoNodeConstIterator Root, TLoadContext& Context)
{
    // Colour entries see only the colours above them, not values or strings. UINT_MAX marks the
    // slots without a colour.
    LoadParameterSection(
        Root, "Colors", Context.m_ID_Map, m_Colors, static_cast<unsigned>(UINT_MAX),
        [&](const TParameter& Entry)
        {
            const unsigned uColor = ReadRGB(Context.m_ColorTokens.Process(Entry.m_Value));
            // The token is the colour written back as text, so that a later entry consisting of it
            // goes through ReadRGB like any other.
            Context.m_ColorTokens.Add(BracketedName(Entry.m_Name), WriteRGB(uColor, false));
            return uColor;
        });
    LoadParameterSection(Root, "Strings", Context.m_ID_Map, m_Strings, YString(),
                         [&](const TParameter& Entry)
                         {
                             // Value tokens are replaced first, then string tokens, so a name
                             // defined in both "Values" and "Strings" stands for its number here.
                             const YString Text = Context.m_StringTokens.Process(
                                 Context.m_ValueTokens.Process(Entry.m_Value));
                             Context.m_StringTokens.Add(BracketedName(Entry.m_Name), Text);
                             return Text;
                         });
}

void T_SDL_ResourceStorage::LoadPictures(TInfoNodeConstIterator Root, TLoadContext& Context)
{
    const TTokens& V = Context.m_ValueTokens;
    const TTokens& C = Context.m_ColorTokens;
    const TTokens& S = Context.m_StringTokens;
    // The cast is needed: the element type is deduced from both the table and the empty value, and
    // a bare nullptr would give a second, conflicting type. The same holds for the two sections
    // below.
    LoadParameterSection(Root, "Fonts", Context.m_ID_Map, m_Fonts,
                         static_cast<const T_SGE_Font*>(nullptr),
                         [&](const TParameter& Entry) { return LoadFont(Entry.m_Value, V, C, S); });
    LoadParameterSection(
        Root, "Images", Context.m_ID_Map, m_Images, static_cast<const T_SDL_Image*>(nullptr),
        [&](const TParameter& Entry) { return LoadImage(Entry.m_Value, V, C, S); });
    LoadParameterSection(Root, "MultiImages", Context.m_ID_Map, m_MultiImages,
                         static_cast<const T_SDL_MultiImage*>(nullptr),
                         [&](const TParameter& Entry)
                         { return LoadMultiImage(Entry.m_Value, V, C, S); });
}

// Every ID up to the highest screen gets a slot, in reset state until its
// node is read; the nodes are then read in file order.
void T_SDL_ResourceStorage::LoadInterfaceDefs(TInfoNodeConstIterator Root, TLoadContext& Context)
{
    const TInfoNodeConstIterator Section = TStructuredInfo::GetNode(Root, "InterfaceDefs");
    unsigned uHighestID = 0;
    for (TInfoNodeConstIterator Node = Section.GetFirstChild(); Node.IsValid();
         Node = Node.GetNextSibling())
        uHighestID =
            std::max(uHighestID, GetEntryID(Context.m_ID_Map, Node->m_Name, "InterfaceDefs"));
    // Load has emptied this table through Clear, so the slots are newly constructed, and the
    // definition's constructor resets them. No filling loop is needed as in LoadParameterSection.
    m_InterfaceDefs.SetN(static_cast<size_t>(uHighestID) + 1, true);
    for (TInfoNodeConstIterator Node = Section.GetFirstChild(); Node.IsValid();
         Node = Node.GetNextSibling())
        m_InterfaceDefs[GetEntryID(Context.m_ID_Map, Node->m_Name, "InterfaceDefs")].Load(
            Node, *this, Context.m_ID_Map, Context.m_ValueTokens, Context.m_ColorTokens,
            Context.m_StringTokens);
}

void T_SDL_ResourceStorage::Clear()
{
    // From here on the pointers in the font and image tables lead nowhere until the tables are
    // emptied below, so nothing in between may follow them. Screens still holding such a font or
    // image must not use it any more.
    m_ImageCache.Clear();
    m_FontCache.Clear();
    m_InterfaceDefs.SetN(0, true);
    // Only the pointers go; the multi-images stay in their cache, and a later load asking for the
    // same key gets the same object at the same address.
    m_MultiImages.SetN(0, true);
    m_Images.SetN(0, true);
    m_Fonts.SetN(0, true);
    m_Strings.SetN(0, true);
    m_Colors.SetN(0, true);
    m_Values.SetN(0, true);
    m_StateValues.SetN(0, true);
}

void T_SDL_ResourceStorage::Release()
{
    // The tables are emptied before the multi-image cache, so none of them points at a freed
    // multi-image. Screens must have let go of theirs before this call.
    Clear();
    m_MultiImageCache.Clear();
}

// Each table must move along with the cache it points into; a table left behind would refer to
// objects the other storage now owns and may free. A new member needs its line here.
void T_SDL_ResourceStorage::Swap(T_SDL_ResourceStorage& Other)
{
    m_FontCache.Swap(Other.m_FontCache);
    m_ImageCache.Swap(Other.m_ImageCache);
    m_MultiImageCache.Swap(Other.m_MultiImageCache);
    m_StateValues.Swap(Other.m_StateValues);
    m_Values.Swap(Other.m_Values);
    m_Colors.Swap(Other.m_Colors);
    m_Strings.Swap(Other.m_Strings);
    m_Fonts.Swap(Other.m_Fonts);
    m_Images.Swap(Other.m_Images);
    m_MultiImages.Swap(Other.m_MultiImages);
    m_InterfaceDefs.Swap(Other.m_InterfaceDefs);
}

const T_SGE_Font* T_SDL_ResourceStorage::LoadFont(const char* pszEntry, const TTokens& ValueTokens,
                                                  const TTokens&, const TTokens& StringTokens)
{
    // Split before the tokens are replaced, so a "|" inside a token's text does not make another
    // part.
    const TArray<YString> Elements = SplitEntry(pszEntry);
    if (Elements.GetN() != 2)
        ThrowErrorText(YString("Invalid SDL font definition format: \"") + pszEntry + "\".");
    const unsigned uSize = ReadFromString<unsigned>(ValueTokens.Process(Elements[1]));
    // The key is made from the replaced text, so entries written differently but coming out as the
    // same file and size share one font.
    const TCachedFont::TKey Key{StringTokens.Process(Elements[0]), uSize};
    // The address stays good until the font cache is cleared or the storage destroyed.
    return &FindOrLoad(m_FontCache, Key,
                       [&](T_SGE_Font& Font) { Font.Load(Key.m_Name, Key.m_Number); });
}

namespace
{

// Images and multi-images share the message for a wrong number of parts.
TArray<YString> SplitImageEntry(const char* pszEntry)
{
    TArray<YString> Elements = SplitEntry(pszEntry);
    if (Elements.GetN() < 1 || Elements.GetN() > 2)
        ThrowErrorText(YString("Invalid SDL image definition format: \"") + pszEntry + "\".");
    return Elements;
}

} // namespace

const T_SDL_Image* T_SDL_ResourceStorage::LoadImage(const char* pszEntry, const TTokens&,
                                                    const TTokens& ColorTokens,
                                                    const TTokens& StringTokens)
{
    const TArray<YString> Elements = SplitImageEntry(pszEntry);
    // Without a second part the key's number is UINT_MAX, which stands for no colour key.
    const unsigned uColorKey =
        Elements.GetN() == 1 ? UINT_MAX : ReadRGB(ColorTokens.Process(Elements[1]));
    // The colour key belongs to the cache key because it is set on the image itself: one file
    // asked for with two colour keys, or with and without one, needs separate images.
    const TCachedImage::TKey Key{StringTokens.Process(Elements[0]), uColorKey};
    return &FindOrLoad(m_ImageCache, Key,
                       [&](T_SDL_Image& Image)
                       {
                           Image.Load(Key.m_Name);
                           if (Key.m_Number != UINT_MAX)
                               Image.SetColorKey(Key.m_Number);
                       });
}

const T_SDL_MultiImage* T_SDL_ResourceStorage::LoadMultiImage(const char* pszEntry, const TTokens&,
                                                              const TTokens&,
                                                              const TTokens& StringTokens)
{
    const TArray<YString> Elements = SplitImageEntry(pszEntry);
    // The second part is compared as written, without token replacement, and no other word is
    // accepted.
    if (Elements.GetN() == 2)
        YRB_CHECK(Elements[1] == "single");
    // Past the check above, having two parts means "single" was given, so the count serves as the
    // flag. A pattern with and without it is cached as two objects.
    const TCachedMultiImage::TKey Key{StringTokens.Process(Elements[0]), Elements.GetN() == 2};
    return &FindOrLoad(m_MultiImageCache, Key,
                       [&](T_SDL_MultiImage& MultiImage)
                       { MultiImage.Load(Key.m_Name, Key.m_Number); });
}
