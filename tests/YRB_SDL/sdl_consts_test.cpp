/*
 * Writes small settings files to a temporary folder, loads them into T_SDL_Consts and compares the
 * fields as text. One table of keys and values yields both the file and, by its order, the
 * position of each expected field. The failure test replaces one line at a time and looks at which
 * fields have changed, which shows how far the loading got. The error text is shared state, so it
 * is cleared before each failing load and at the end.
 */
#include "YRB_SDL/sdl_consts.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/structured_info.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The keys in the order they are read, each with a value that differs from
// the default.
const std::pair<const char*, const char*> KEYS[] = {
    {"Resolution", "<800; 600>"},
    {"BPP", "32"},
    {"FontAntiAliasing", "false"},
    {"DefaultInterfaceBG_Color", "1 2 3"},
    {"DefaultInterfaceExtFocusColor", "0x4 0x5 0x6"},
    {"DefaultInterfaceExtFocusSize", "<3; 4>"},
    {"HeaderBG_CenterColor", "7 8 9"},
    {"HeaderBG_ScrollColor", "10 11 12"},
    {"HeaderBG_LightColor", "13 14 15"},
    {"HeaderBG_DarkColor", "16 17 18"},
    {"LabelSelectionBG_Color", "19 20 21"},
    {"ListSelectionBG_Color", "none"},
};
// One past the last index, so as the default of szBad it means that no line is replaced.
constexpr size_t N_KEYS = std::size(KEYS);

// Gives capitals without leading zeros, so 0x0C0B0A reads "C0B0A" and zero reads "0".
std::string Hex(unsigned uValue)
{
    char szText[16];
    snprintf(szText, sizeof(szText), "%X", uValue);
    return szText;
}

// The loaded fields in the order of KEYS.
std::vector<std::string> Fields(const T_SDL_Consts& Consts)
{
    auto Size = [](const TSize<unsigned>& Size)
    { return std::to_string(Size.width) + "x" + std::to_string(Size.height); };
    // A field must stand at the index its key has in KEYS, because the failure test cuts this list
    // at the index of the bad key. A new key needs its entry at the same place in both.
    return {Size(Consts.m_Resolution),
            std::to_string(Consts.m_uBPP),
            Consts.m_bFontAntiAliasing ? "true" : "false",
            Hex(Consts.m_uDefaultInterfaceBG_Color),
            Hex(Consts.m_uDefaultInterfaceExtFocusColor),
            Size(Consts.m_DefaultInterfaceExtFocusSize),
            Hex(Consts.m_uHeaderBG_CenterColor),
            Hex(Consts.m_uHeaderBG_ScrollColor),
            Hex(Consts.m_uHeaderBG_LightColor),
            Hex(Consts.m_uHeaderBG_DarkColor),
            Hex(Consts.m_uLabelSelectionBG_Color),
            Hex(Consts.m_uListSelectionBG_Color)};
}

class SDL_Settings : public TTempFolderTest
{
protected:
    // Loads a settings file with the keys of KEYS, the one at szBad replaced
    // by BadLine (empty: left out).
    void Load(T_SDL_Consts& Consts, size_t szBad = N_KEYS, const std::string& BadLine = "")
    {
        std::string Text = "// display\nSDL_Settings\n{\n";
        // BadLine goes in as it is, without a tab or line end added, so a replacement line has to
        // bring its own.
        for (size_t szI = 0; szI < N_KEYS; ++szI)
            Text += szI == szBad
                        ? BadLine
                        : std::string("\t") + KEYS[szI].first + " = " + KEYS[szI].second + "\n";
        WriteBytes("sdlsettings.conf", Text + "}\n");
        TStructuredInfo Info;
        Info.Load(Path("sdlsettings.conf"));
        Consts.Load(TStructuredInfo::GetNode(Info.GetRootNode(), "SDL_Settings"));
    }
};

TEST_F(SDL_Settings, DefaultsBeforeLoading)
{
    const T_SDL_Consts Consts;
    EXPECT_EQ(Consts.m_szMaxResourceID, 16383u);
    EXPECT_EQ(Fields(Consts),
              (std::vector<std::string>{"640x480", "16", "true", "0", "FFFFFF", "8x8", "A0A0A0",
                                        "969696", "CCCCCC", "202020", "808080", "FFFFFF"}));
}

TEST_F(SDL_Settings, LoadsEveryKey)
{
    T_SDL_Consts Consts;
    Load(Consts);
    // A colour keeps its first number in the lowest byte: "1 2 3" becomes 0x030201, shown as
    // 30201, and "10 11 12" becomes C0B0A. The text "none" loads as a value with all 32 bits set.
    EXPECT_EQ(Fields(Consts),
              (std::vector<std::string>{"800x600", "32", "false", "30201", "60504", "3x4", "90807",
                                        "C0B0A", "F0E0D", "121110", "151413", "FFFFFFFF"}));
    // The file has no key for this field, so loading leaves it at its default.
    EXPECT_EQ(Consts.m_szMaxResourceID, 16383u);
}

// Whichever key is missing or bad, the keys read before it are loaded and the
// others keep their values: this also fixes the order of reading.
TEST_F(SDL_Settings, FailureKeepsTheKeysReadBefore)
{
    T_SDL_Consts Loaded;
    Load(Loaded);
    const std::vector<std::string> LoadedFields = Fields(Loaded);
    const std::vector<std::string> DefaultFields = Fields(T_SDL_Consts());
    for (size_t szBad = 0; szBad < N_KEYS; ++szBad)
    {
        const std::string Key = KEYS[szBad].first;
        // The second line has the key with an "s" added. It must count as missing, which shows
        // that names are compared whole and not by their beginning.
        const struct
        {
            std::string Line;
            std::string Error;
        } Failures[] = {
            {"", "Parameter \"" + Key + "\" not found."},
            {"\t" + Key + "s = 1\n", "Parameter \"" + Key + "\" not found."},
            {"\t" + Key + " = bad\n", "Invalid format: \"bad\"."},
        };
        for (const auto& Failure : Failures)
        {
            // A bad text of a colour has its own message.
            const bool bColor = Key.find("Color") != std::string::npos;
            const std::string Error = bColor && Failure.Line.find("bad") != std::string::npos
                                          ? "Invalid RGB color format: \"bad\"."
                                          : Failure.Error;
            T_SDL_Consts Consts;
            // Cleared first, so that a message left by the previous case can't pass for this one.
            GetErrorText() = "";
            EXPECT_THROW(Load(Consts, szBad, Failure.Line), T_YRB_Exception) << Key;
            EXPECT_EQ(std::string(GetErrorText()), Error);
            // The fields before the bad key come from the full load and the rest from the
            // defaults. With BPP bad (index 1) only the resolution is 800x600, and everything from
            // the 16 bits on is still the default.
            std::vector<std::string> Expected(LoadedFields.begin(), LoadedFields.begin() + szBad);
            Expected.insert(Expected.end(), DefaultFields.begin() + szBad, DefaultFields.end());
            EXPECT_EQ(Fields(Consts), Expected) << Key << ": " << Failure.Line;
        }
    }
    GetErrorText() = "";
}

} // namespace
