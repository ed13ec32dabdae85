// Every interface file that comes with the unit against the list of the IDs
// the program looks up: each file loads as the unit loads it, and each ID it
// must define is there, of the kind the program expects.

#include "app/resource_uses.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/structured_info.h"
#include "app/cfg.h"
#include "app/custom_controls.h"

#include "support/app_screen_fixture.h"
#include "support/surface_map.h"
#include "support/ytl_text.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

const char* const START_UP_FILE = "pre_interface.conf";
// What the unit falls back to when a language's own file is missing.
const char* const FALLBACK_FILE = "interface.conf";
const char* const ID_HEADER = "interface_ids.h";
// Imperial units are written the same in every language.
const unsigned STRING_FOOT = 14;
const unsigned STRING_INCH = 16;

std::string DataPath(const std::string& Name)
{
    return std::string(YRB_DATA_FOLDER) + Name;
}

bool IsShipped(const std::string& Name)
{
    return FileExists(DataPath(Name).c_str());
}

std::string Bytes(const std::string& Name)
{
    std::ifstream File(DataPath(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// A lead byte of a two-byte UTF-8 character followed by its continuation.
bool HasUTF8Character(const std::string& Text)
{
    for (size_t szI = 0; szI + 1 < Text.size(); ++szI)
    {
        const unsigned char uLead = static_cast<unsigned char>(Text[szI]);
        const unsigned char uNext = static_cast<unsigned char>(Text[szI + 1]);
        if (uLead >= 0xC2 && uLead <= 0xDF && uNext >= 0x80 && uNext <= 0xBF)
            return true;
    }
    return false;
}

const char* SectionOf(TResourceKind Kind)
{
    switch (Kind)
    {
    case RK_VALUE:
        return "Values";
    case RK_COLOR:
        return "Colors";
    case RK_STRING:
        return "Strings";
    case RK_FONT:
        return "Fonts";
    case RK_IMAGE:
        return "Images";
    case RK_MULTI_IMAGE:
        return "MultiImages";
    default:
        return "InterfaceDefs";
    }
}

std::string Describe(const TResourceUse& Use)
{
    static const char* const KINDS[] = {"value",        "colour",      "string", "font",
                                        "image",        "multi-image", "screen", "control",
                                        "text control", "button"};
    std::string Text = std::string(KINDS[Use.m_Kind]) + " " + std::to_string(Use.m_uID);
    if (Use.m_uScreen != UINT_MAX)
        Text += " of screen " + std::to_string(Use.m_uScreen);
    return Text + " (" + Use.m_pszUse + ")";
}

// The IDs each section of a resource file gives an entry, by the file's own
// header: parameters of the table sections, child nodes of InterfaceDefs.
class TDefinedIDs
{
public:
    explicit TDefinedIDs(const std::string& Path)
    {
        TStructuredInfo Info;
        Info.Load(Path.c_str());
        const TInfoNodeConstIterator Root = Info.GetRootNode();
        T_SDL_ResourceID_Map Map;
        Map.Parse(GetFilePath(Path.c_str()) + Root->GetParameterValue("ResourceID_Header"));
        for (const char* pszSection :
             {"Values", "Colors", "Strings", "Fonts", "Images", "MultiImages"})
        {
            const TInfoNodeConstIterator Section = TStructuredInfo::GetNode(Root, pszSection);
            for (TInfoParameterConstIterator Entry = Section->m_Parameters.GetFirst();
                 Entry.IsValid(); Entry = Entry.GetNext())
                m_IDs[pszSection].insert(Map[Entry->m_Name]);
        }
        const TInfoNodeConstIterator Screens = TStructuredInfo::GetNode(Root, "InterfaceDefs");
        for (TInfoNodeConstIterator Screen = Screens.GetFirstChild(); Screen.IsValid();
             Screen = Screen.GetNextSibling())
            m_IDs["InterfaceDefs"].insert(Map[Screen->m_Name]);
    }

    bool Has(TResourceKind Kind, unsigned uID) const
    {
        const auto Section = m_IDs.find(SectionOf(Kind));
        return Section != m_IDs.end() && Section->second.count(uID);
    }

private:
    std::map<std::string, std::set<unsigned>> m_IDs;
};

// Whether the screen holds the control, of the kind the use asks for.
bool HasControl(const T_SDL_ResourceStorage& Storage, const TResourceUse& Use)
{
    const T_SDL_InterfaceDefinition& Screen = Storage.GetInterfaceDef(Use.m_uScreen);
    for (TListConstIterator<T_SDL_InterfaceDefinition::TControlDefinition> Iter =
             Screen.m_ControlDefinitions.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
    {
        if ((*Iter)->m_ID != Use.m_uID)
            continue;
        const std::unique_ptr<T_SDL_Control> pControl((*Iter)->CreateControl());
        if (Use.m_Kind == RK_TEXT_CONTROL)
            return dynamic_cast<TTextContainer*>(pControl.get()) != nullptr;
        if (Use.m_Kind == RK_BUTTON)
            return dynamic_cast<TButtonSDL_Control*>(pControl.get()) != nullptr;
        return true;
    }
    return false;
}

// The fallback and the language files of the factory configuration that come
// with the unit.
std::vector<std::string> ShippedLanguageFiles()
{
    TCfg Cfg;
    Cfg.Load(DataPath("main.conf").c_str());
    std::set<std::string> Names = {FALLBACK_FILE};
    for (TListConstIterator<TLanguage> Language = Cfg.m_Languages.GetFirst(); Language.IsValid();
         Language = Language.GetNext())
        if (IsShipped(Text(Language->m_FileName)))
            Names.insert(Text(Language->m_FileName));
    return std::vector<std::string>(Names.begin(), Names.end());
}

class ShippedInterfaceFiles : public TAppScreenTest<>
{
protected:
    // The uses the file fails, one line each.
    static std::vector<std::string> Missing(const std::string& Name, bool bLanguage)
    {
        const std::string Path = DataPath(Name);
        const TDefinedIDs Defined(Path);
        // The device globals' own: controls such as the trace view take their
        // fonts from there as they are made.
        T_SDL_ResourceStorage& Storage = g_ProjectDeviceGlobals.m_Resources;
        Storage.Load(Path.c_str());
        std::vector<std::string> Lines;
        for (size_t szI = 0; szI < g_nResourceUses; ++szI)
        {
            const TResourceUse& Use = g_ResourceUses[szI];
            if (Use.m_Files == RF_LANGUAGE && !bLanguage)
                continue;
            const bool bThere = Use.m_uScreen == UINT_MAX ? Defined.Has(Use.m_Kind, Use.m_uID)
                                                          : Defined.Has(RK_SCREEN, Use.m_uScreen) &&
                                                                HasControl(Storage, Use);
            if (!bThere)
                Lines.push_back(Describe(Use));
        }
        return Lines;
    }
};

TEST_F(ShippedInterfaceFiles, TheStartUpFileDefinesWhatStartUpLooksUp)
{
    std::vector<std::string> Lines;
    ASSERT_EQ("", ErrorTextOf([&] { Lines = Missing(START_UP_FILE, false); }));
    EXPECT_EQ(std::vector<std::string>(), Lines);
}

TEST_F(ShippedInterfaceFiles, EveryLanguageFileDefinesEverythingTheProgramLooksUp)
{
    std::vector<std::string> Names;
    ASSERT_EQ("", ErrorTextOf([&] { Names = ShippedLanguageFiles(); }));
    for (const std::string& Name : Names)
    {
        SCOPED_TRACE(Name);
        std::vector<std::string> Lines;
        ASSERT_EQ("", ErrorTextOf([&] { Lines = Missing(Name, true); }));
        EXPECT_EQ(std::vector<std::string>(), Lines);
    }
}

TEST_F(ShippedInterfaceFiles, TheDefaultLanguageAndTheFallbackComeWithTheUnit)
{
    EXPECT_TRUE(IsShipped(FALLBACK_FILE));
    TCfg Cfg;
    ASSERT_EQ("", ErrorTextOf([&] { Cfg.Load(DataPath("main.conf").c_str()); }));
    ASSERT_NE(Cfg.m_pDefaultLanguage, nullptr);
    EXPECT_TRUE(IsShipped(Text(Cfg.m_pDefaultLanguage->m_FileName)))
        << Text(Cfg.m_pDefaultLanguage->m_FileName);
}

// The unit draws texts as ISO-8859-1: a file saved as UTF-8 would show "\xC3\xBC"
// as two wrong letters instead of one umlaut.
TEST_F(ShippedInterfaceFiles, LanguageFilesAreLatin1AndSpellImperialUnitsAlike)
{
    std::vector<std::string> Names;
    ASSERT_EQ("", ErrorTextOf([&] { Names = ShippedLanguageFiles(); }));
    Names.push_back(START_UP_FILE);
    for (const std::string& Name : Names)
    {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(HasUTF8Character(Bytes(Name)));
        if (Name == START_UP_FILE)
            continue;
        T_SDL_ResourceStorage Storage;
        ASSERT_EQ("", ErrorTextOf([&] { Storage.Load(DataPath(Name).c_str()); }));
        EXPECT_EQ(Text(Storage.GetString(STRING_FOOT)), "ft");
        EXPECT_EQ(Text(Storage.GetString(STRING_INCH)), "in");
    }
}

// Names tell the kind of resource; the two default font names of loaders are
// the only others. So no run-time token ("[units]", "[name]" ...) can be taken
// for an ID.
TEST_F(ShippedInterfaceFiles, EveryIDNameOfTheHeaderStartsWithItsKind)
{
    const std::regex Define("^#define ([A-Za-z0-9_]+) ", std::regex::multiline);
    const std::regex Kinds("^(SCR|CTL|STR|IMG|MIMG|FONT|COL|V|SV)_[A-Z0-9_]+$|^IDF_SLIDER$|"
                           "^IDF_BIG_LABEL$");
    const std::string Header = Bytes(ID_HEADER);
    std::vector<std::string> Others;
    size_t szNames = 0;
    for (auto Iter = std::sregex_iterator(Header.begin(), Header.end(), Define);
         Iter != std::sregex_iterator(); ++Iter, ++szNames)
        if (!std::regex_match((*Iter)[1].str(), Kinds))
            Others.push_back((*Iter)[1].str());
    EXPECT_GT(szNames, 0u);
    EXPECT_EQ(std::vector<std::string>(), Others);
}

// The header's names with their numbers, in the order it defines them.
std::vector<std::pair<std::string, std::string>> HeaderDefines()
{
    const std::regex Define("^#define ([A-Za-z0-9_]+) ([0-9]+)", std::regex::multiline);
    const std::string Header = Bytes(ID_HEADER);
    std::vector<std::pair<std::string, std::string>> Defines;
    for (auto Iter = std::sregex_iterator(Header.begin(), Header.end(), Define);
         Iter != std::sregex_iterator(); ++Iter)
        Defines.emplace_back((*Iter)[1].str(), (*Iter)[2].str());
    return Defines;
}

// The section a name's entry lies in, by its kind; the loaders' font names
// are fonts.
std::string SectionOfName(const std::string& Name)
{
    const std::string Kind = Name.substr(0, Name.find('_'));
    return Kind == "IDF" ? "FONT" : Kind;
}

// A name defined twice takes the last number, and two names of one number
// share one entry: either way one of them shows what the other was meant to.
// Controls are the exception: each screen numbers its own, and screens share
// the numbers the program looks up (102, the general settings' OK ...).
TEST_F(ShippedInterfaceFiles, TheHeaderDefinesEachNameOnceAndEachNumberOfASectionForOneName)
{
    std::map<std::string, std::string> Numbers;
    std::map<std::string, std::string> Owners;
    std::vector<std::string> Clashes;
    for (const auto& [Name, Number] : HeaderDefines())
    {
        if (!Numbers.emplace(Name, Number).second)
            Clashes.push_back(Name + " defined again");
        const std::string Section = SectionOfName(Name);
        if (Section == "CTL")
            continue;
        const auto [Owner, bNew] =
            Owners.emplace(Section + " " + std::to_string(std::stoul(Number)), Name);
        if (!bNew)
            Clashes.push_back(Name + " has the number " + Number + " of " + Owner->second);
    }
    EXPECT_FALSE(Numbers.empty());
    EXPECT_EQ(std::vector<std::string>(), Clashes);
}

// ---------------------------------------------------------------------------
// The gauge buttons' pictures against their colours and values, compared as
// the display of each depth maps them, since the gauges compare raw pixel
// values: a colour that maps onto another on an 8-bit display is the same
// colour to them.

class ShippedGaugeResources : public TAppScreenTest<>, public testing::WithParamInterface<unsigned>
{
protected:
    ShippedGaugeResources() { m_uBPP = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, ShippedGaugeResources, testing::Values(8u, 16u, 32u));

// The pixels in either bar colour must fill one rectangle, the bar, exactly:
// a frame or mark in a bar colour would be repainted with the bar.
void ExpectBarAlone(const T_SDL_Image& Image, Uint32 Empty, Uint32 Filled)
{
    const T_SDL_SurfaceLocker Locker(Image.m_pSurface);
    TRect<int> Bar(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    size_t szBarPixels = 0;
    for (int y = 0; y < Image.m_pSurface->h; ++y)
        for (int x = 0; x < Image.m_pSurface->w; ++x)
        {
            const Uint32 Pixel = ReadRawPixel(Image.m_pSurface, x, y);
            if (Pixel != Empty && Pixel != Filled)
                continue;
            ++szBarPixels;
            Bar = TRect<int>(std::min(Bar.left, x), std::min(Bar.top, y),
                             std::max(Bar.right, x + 1), std::max(Bar.bottom, y + 1));
        }
    ASSERT_GT(szBarPixels, 0u);
    EXPECT_EQ(static_cast<size_t>(Bar.GetWidth()) * static_cast<size_t>(Bar.GetHeight()),
              szBarPixels)
        << RectText(Bar);
}

TEST_P(ShippedGaugeResources, GaugeColoursAndValuesFitTheirPictures)
{
    std::vector<std::string> Names;
    ASSERT_EQ("", ErrorTextOf([&] { Names = ShippedLanguageFiles(); }));
    for (const std::string& Name : Names)
    {
        SCOPED_TRACE(Name);
        T_SDL_ResourceStorage Storage;
        ASSERT_EQ("", ErrorTextOf([&] { Storage.Load(DataPath(Name).c_str()); }));
        EXPECT_GE(Storage.GetValue(VALUE_GRID_SPACING), 1);

        SDL_Surface* pGauge = Storage.GetImage(IMAGE_GAUGE)->m_pSurface;
        const Uint32 Key = pGauge->format->colorkey;
        const Uint32 Ground = MapSDL_Color(pGauge, Storage.GetColor(COLOR_GAUGE_BG));
        const Uint32 Line = MapSDL_Color(pGauge, Storage.GetColor(COLOR_GAUGE_LINE));
        EXPECT_NE(Key, Ground);
        EXPECT_NE(Key, Line);
        EXPECT_NE(Ground, Line);

        for (const unsigned uSlider : {IMAGE_SLIDER, IMAGE_SMALL_SLIDER})
        {
            SCOPED_TRACE(uSlider);
            const T_SDL_Image& Slider = *Storage.GetImage(uSlider);
            EXPECT_LT(Storage.GetValue(VALUE_SLIDER_MARGIN), Slider.m_pSurface->w);
            const Uint32 Empty =
                MapSDL_Color(Slider.m_pSurface, Storage.GetColor(COLOR_SLIDER_EMPTY)) & 0xFFFFFF;
            const Uint32 Filled =
                MapSDL_Color(Slider.m_pSurface, Storage.GetColor(COLOR_SLIDER_FILLED)) & 0xFFFFFF;
            EXPECT_NE(Empty, Filled);
            ExpectBarAlone(Slider, Empty, Filled);
        }
    }
}

// ---------------------------------------------------------------------------
// A data view shows the rectangle of the 1024 x 512 screen buffer that lies
// where its inner area lies on the display, so the inner area of every data
// view must lie inside the buffer, on the unit's display and on the larger
// one. A screen with data views joins the list as its definition lands.

const unsigned DATA_VIEW_SCREENS[] = {SCREEN_3D_EVAL_SETTINGS, SCREEN_3D_EVALUATION,
                                      SCREEN_3D_FULL_SCREEN, SCREEN_3D_SLICE_IMAGES};

class ShippedDataViews : public TAppScreenTest<>, public testing::WithParamInterface<unsigned>
{
protected:
    ShippedDataViews() { m_Resolution = TSize<unsigned>(GetParam(), GetParam() * 3 / 4); }
};

INSTANTIATE_TEST_SUITE_P(DisplayWidths, ShippedDataViews, testing::Values(640u, 800u));

TEST_P(ShippedDataViews, DataAreasLieInsideTheScreenBuffer)
{
    std::vector<std::string> Names;
    ASSERT_EQ("", ErrorTextOf([&] { Names = ShippedLanguageFiles(); }));
    const TRect<int> Buffer(0, 0, SB_WIDTH, SB_HEIGHT);
    for (const std::string& Name : Names)
    {
        SCOPED_TRACE(Name);
        T_SDL_ResourceStorage& Storage = g_ProjectDeviceGlobals.m_Resources;
        ASSERT_EQ("", ErrorTextOf([&] { Storage.Load(DataPath(Name).c_str()); }));
        for (const unsigned uScreen : DATA_VIEW_SCREENS)
        {
            const T_SDL_InterfaceDefinition& Screen = Storage.GetInterfaceDef(uScreen);
            unsigned nViews = 0;
            for (TListConstIterator<T_SDL_InterfaceDefinition::TControlDefinition> Iter =
                     Screen.m_ControlDefinitions.GetFirst();
                 Iter.IsValid(); Iter = Iter.GetNext())
            {
                const std::unique_ptr<T_SDL_Control> pControl((*Iter)->CreateControl());
                const auto* pView = dynamic_cast<const TDataViewSDL_Control*>(pControl.get());
                if (!pView)
                    continue;
                ++nViews;
                const TRect<int> Inner = pView->GetInnerRect();
                EXPECT_TRUE((TRect<int>(Inner) &= Buffer) == Inner)
                    << "screen " << uScreen << ": " << RectText(Inner);
            }
            EXPECT_GT(nViews, 0u) << "screen " << uScreen;
        }
    }
}

// The 3D screens that show the evaluation's volume take its number of depth
// slices from the data area of their side view (control 140): each must be
// as high as every other, in every language file and at both display
// sizes, or the screens refuse the volume.
const unsigned VOLUME_SCREENS[] = {SCREEN_3D_EVALUATION, SCREEN_3D_FULL_SCREEN,
                                   SCREEN_3D_SLICE_IMAGES};

TEST_P(ShippedDataViews, TheVolumeScreensAgreeOnTheDepthSlices)
{
    std::vector<std::string> Names;
    ASSERT_EQ("", ErrorTextOf([&] { Names = ShippedLanguageFiles(); }));
    std::set<int> Heights;
    for (const std::string& Name : Names)
    {
        T_SDL_ResourceStorage& Storage = g_ProjectDeviceGlobals.m_Resources;
        ASSERT_EQ("", ErrorTextOf([&] { Storage.Load(DataPath(Name).c_str()); }));
        for (const unsigned uScreen : VOLUME_SCREENS)
        {
            T_SDL_Interface Screen;
            ASSERT_EQ("", ErrorTextOf([&] { Screen.Setup(Storage.GetInterfaceDef(uScreen)); }));
            const auto* pSideView =
                dynamic_cast<const TDataViewSDL_Control*>(Screen.FindControl(CONTROL_3D_SIDE_VIEW)
                                                              .IsValid()
                                                              ? Screen[CONTROL_3D_SIDE_VIEW]
                                                              : nullptr);
            ASSERT_TRUE(pSideView) << Name << ", screen " << uScreen;
            Heights.insert(pSideView->GetInnerRect().GetHeight());
        }
    }
    EXPECT_EQ(1u, Heights.size()) << testing::PrintToString(Heights);
}

} // namespace
