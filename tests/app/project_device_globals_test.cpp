// The device globals on the bench: module start and end, the loading chains
// of the configuration files with their fallback copies, the interface file,
// the live settings and the scratch surface.

#include "app/project_device_globals.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_YTL/folders.h"
#include "app/project_globals.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/language_file.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string DataFile(const char* pszName)
{
    std::ifstream File(std::string(YRB_DATA_FOLDER) + pszName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The text with its first occurrence of From replaced.
std::string Replaced(std::string Text, const std::string& From, const std::string& To)
{
    const size_t szAt = Text.find(From);
    EXPECT_NE(szAt, std::string::npos) << From;
    if (szAt != std::string::npos)
        Text.replace(szAt, From.size(), To);
    return Text;
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// The factory configuration, its copies told apart by the network device
// name, and the factory settings told apart by the backlight.
std::string CfgNamed(const std::string& Device)
{
    return Replaced(DataFile("main.conf"), "NetworkDeviceName = eth0",
                    "NetworkDeviceName = " + Device);
}

std::string SettingsWithBacklight(int iValue)
{
    return Replaced(DataFile("settings.conf"), "BacklightingValue = 100",
                    "BacklightingValue = " + std::to_string(iValue));
}

std::string FileTextOf(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return File ? std::string(std::istreambuf_iterator<char>(File),
                              std::istreambuf_iterator<char>())
                : "(none)";
}

TProjectDeviceGlobals& Globals()
{
    return g_ProjectDeviceGlobals;
}

// ---------------------------------------------------------------------------

// The device globals started on the unit's display, the user and predefined
// partitions shown (the predefined one with its "root" folder, both without
// configuration files) and the test's folder as the working folder, which
// holds the factory copies.
class DeviceGlobalsTest : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        m_pUserDisk = std::make_unique<TMountedDisk>("/dev/hdc3", "/mnt/hda3");
        m_pPredefDisk = std::make_unique<TMountedDisk>("/dev/hdc2", "/mnt/hda2");
        CreateFolder("/mnt/hda2/root", true);
        for (const char* pszFile : {"/mnt/hda3/main.conf", "/mnt/hda3/settings.conf",
                                    "/mnt/hda2/root/main.conf", "/mnt/hda2/root/settings.conf"})
            remove(pszFile);
        ASSERT_NE(getcwd(m_szStartFolder, sizeof m_szStartFolder), nullptr);
        ASSERT_EQ(chdir(Folder()), 0);
    }

    void TearDown() override
    {
        if (m_szStartFolder[0])
        {
            EXPECT_EQ(chdir(m_szStartFolder), 0);
        }
        m_pPredefDisk.reset();
        m_pUserDisk.reset();
        TAppScreenTest<>::TearDown();
    }

    static void LoadFactorySettings()
    {
        ASSERT_TRUE(Globals().m_Settings.Load(
            YString((std::string(YRB_DATA_FOLDER) + "settings.conf").c_str())));
    }

    char m_szStartFolder[4096] = {};
    std::unique_ptr<TMountedDisk> m_pUserDisk;
    std::unique_ptr<TMountedDisk> m_pPredefDisk;
};

// ---------------------------------------------------------------------------
// Module start and end

TEST_F(DeviceGlobalsTest, StartMakesTheRunsBuffersAndTheEndTakesThemBack)
{
    const SDL_Surface* pRuler = Globals().m_TempRulerImage.m_pSurface;
    ASSERT_NE(pRuler, nullptr);
    EXPECT_EQ(pRuler->w, 640);
    EXPECT_EQ(pRuler->h, 32);
    EXPECT_NE(Globals().m_pScreenBuffer, nullptr);
    EXPECT_NE(static_cast<void*>(Globals().m_StatusTerminateEvent), nullptr);
    EXPECT_NE(Globals().m_DataBuffer.m_pData, nullptr);
    EXPECT_NE(TProjectTLS_Item::ms_szIndex, YRB_NPOS);
    EXPECT_TRUE(FolderExists("/mnt/hda1/"));
    // The whole buffer is there, in the display's pixel format.
    const size_t szBytes = GetSDL_Screen()->format->BytesPerPixel * 1024 * 512;
    Globals().m_pScreenBuffer[szBytes - 1] = 1;
    // The per-thread item starts empty.
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    EXPECT_EQ(Item.m_hTerminateEvent, nullptr);
    EXPECT_EQ(Item.m_pEditValueCallback, nullptr);

    m_DeviceGlobals.Release();
    EXPECT_EQ(Globals().m_TempRulerImage.m_pSurface, nullptr);
    EXPECT_EQ(Globals().m_pScreenBuffer, nullptr);
    EXPECT_EQ(static_cast<void*>(Globals().m_StatusTerminateEvent), nullptr);
    EXPECT_EQ(Globals().m_DataBuffer.m_pData, nullptr);
    EXPECT_EQ(TProjectTLS_Item::ms_szIndex, YRB_NPOS);
}

TEST(ProjectGlobalsTest, StartsTheLibraryTheToolkitAndThenTheDeviceGlobals)
{
    EXPECT_EQ(Text(g_ProjectGlobals.GetName()), "Project globals");
    EXPECT_EQ(Text(g_ProjectDeviceGlobals.GetName()), "Project device globals");
}

// The CU powers the unit off when the module ends, after the display was
// darkened.
class DeviceGlobalsEndTest : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
};

TEST_F(DeviceGlobalsEndTest, TellsTheCUToDarkenAndPowerOff)
{
    Frames();
    m_DeviceGlobals.Release();
    // Then the link closes, which wakes its receiver with a frame of its own.
    const TFrames Sent = Frames();
    ASSERT_GE(Sent.size(), 2u);
    EXPECT_EQ(TFrames(Sent.begin(), Sent.begin() + 2),
              TFrames({"96/0 500 0 255 0 0", "96/0 510 0 0 0 0"}));
    EXPECT_EQ(Sim().Request("get power-off"), "1");
}

// ---------------------------------------------------------------------------
// The configuration's chain

struct TCfgChainCase
{
    const char* m_pszCase;
    // Which copies exist: user, predefined, factory.
    bool m_bUser, m_bPredef, m_bFactory;
    // The predefined partition has no "root" folder to copy into.
    bool m_bNoPredefRoot;
    // The device name of the configuration loaded, "" when none loaded.
    const char* m_pszLoaded;
    // What the console shows, in order.
    std::vector<std::string> m_Lines;
    // What the user and predefined copies hold afterwards.
    const char* m_pszUserCopy;
    const char* m_pszPredefCopy;
    // A folder in the user copy's place: nothing can be copied there.
    bool m_bUserBlocked = false;
};

const char* const USER_LINE = "fail to load user def. config file";
const char* const PREDEF_LINE = "fail to load predef.config file";
const char* const FACTORY_LINE = "fail to load factory config file";

TEST_F(DeviceGlobalsTest, ConfigurationChainFallsBackToThePredefinedAndTheFactoryCopy)
{
    const std::vector<TCfgChainCase> Cases = {
        {"user copy", true, true, true, false, "user", {}, "user", "predef"},
        {"predefined copy", false, true, true, false, "predef", {USER_LINE}, "predef", "predef"},
        {"factory copy", false, false, true, false, "factory", {USER_LINE, PREDEF_LINE},
         "factory", "factory"},
        // The factory copy loads but cannot be copied: what it read stays.
        {"factory copy not copied", false, false, true, true, "factory",
         {USER_LINE, PREDEF_LINE, FACTORY_LINE}, "(none)", "(none)"},
        // The predefined copy loads but cannot be copied: it stays live and
        // is not replaced by the factory copy.
        {"predefined copy not copied", false, true, true, false, "predef",
         {USER_LINE, "Error creating empty file \"/mnt/hda3/main.conf\""}, "(folder)", "predef",
         true},
    };
    for (const TCfgChainCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        for (const char* pszFile : {"/mnt/hda3/main.conf", "/mnt/hda2/root/main.conf"})
            remove(pszFile);
        if (Case.m_bNoPredefRoot)
        {
            EXPECT_EQ(RunShellCommand("rm -rf /mnt/hda2/root"), 0);
        }
        if (Case.m_bUser)
            WriteFile("/mnt/hda3/main.conf", CfgNamed("user"));
        if (Case.m_bUserBlocked)
        {
            ASSERT_EQ(mkdir("/mnt/hda3/main.conf", 0755), 0);
        }
        if (Case.m_bPredef)
            WriteFile("/mnt/hda2/root/main.conf", CfgNamed("predef"));
        WriteFile(Text(Path("main.conf")), CfgNamed("factory"));
        Globals().m_Cfg.m_NetworkDeviceName = "before";

        testing::internal::CaptureStdout();
        const std::string Error = ErrorTextOf([] { Globals().LoadCFGConfig(); });
        const std::string Output = testing::internal::GetCapturedStdout();

        EXPECT_EQ(Error, "");
        EXPECT_EQ(Text(Globals().m_Cfg.m_NetworkDeviceName), Case.m_pszLoaded);
        size_t szFrom = 0;
        for (const std::string& Line : Case.m_Lines)
        {
            const size_t szAt = Output.find(Line, szFrom);
            EXPECT_NE(szAt, std::string::npos) << Line << " in:\n" << Output;
            szFrom = szAt == std::string::npos ? szFrom : szAt + Line.size();
        }
        for (const char* pszLine : {USER_LINE, PREDEF_LINE, FACTORY_LINE})
            if (std::find(Case.m_Lines.begin(), Case.m_Lines.end(), pszLine) == Case.m_Lines.end())
            {
                EXPECT_EQ(Output.find(pszLine), std::string::npos) << pszLine;
            }
        const std::string UserCopy =
            FolderExists("/mnt/hda3/main.conf") ? "(folder)" : FileTextOf("/mnt/hda3/main.conf");
        const std::string PredefCopy = FileTextOf("/mnt/hda2/root/main.conf");
        EXPECT_EQ(UserCopy, Case.m_pszUserCopy[0] == '(' ? Case.m_pszUserCopy
                                                         : CfgNamed(Case.m_pszUserCopy));
        EXPECT_EQ(PredefCopy,
                  Case.m_pszPredefCopy[0] == '(' ? "(none)" : CfgNamed(Case.m_pszPredefCopy));
        CreateFolder("/mnt/hda2/root", true);
    }
}

// A user copy that the chain replaces because it failed to load is kept
// beside it, so that the calibrations in it can still be recovered; only
// the newest refused copy is kept, and nothing is kept of a missing one.
TEST_F(DeviceGlobalsTest, ARefusedUserConfigurationIsKeptBesideItsReplacement)
{
    const std::string Refused = "/mnt/hda3/main.conf.refused";
    const std::string Broken = Replaced(CfgNamed("user"), "PulsesPerMeter = 1024.00",
                                        "PulsesPerMeter = 0");
    struct TCase
    {
        const char* m_pszCase;
        const char* m_pszUser;
        const char* m_pszOlderRefused;
        // The refused copy afterwards; "" for none.
        std::string m_Kept;
    };
    const TCase Cases[] = {
        {"refused user copy", Broken.c_str(), nullptr, Broken},
        {"older refused copy", Broken.c_str(), "older", Broken},
        {"missing user copy", nullptr, nullptr, ""},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        for (const std::string& File : {std::string("/mnt/hda3/main.conf"), Refused})
            remove(File.c_str());
        if (Case.m_pszUser)
            WriteFile("/mnt/hda3/main.conf", Case.m_pszUser);
        if (Case.m_pszOlderRefused)
            WriteFile(Refused, Case.m_pszOlderRefused);
        WriteFile("/mnt/hda2/root/main.conf", CfgNamed("predef"));

        testing::internal::CaptureStdout();
        const std::string Error = ErrorTextOf([] { Globals().LoadCFGConfig(); });
        const std::string Output = testing::internal::GetCapturedStdout();

        EXPECT_EQ(Error, "");
        EXPECT_EQ(Text(Globals().m_Cfg.m_NetworkDeviceName), "predef");
        EXPECT_EQ(FileTextOf("/mnt/hda3/main.conf"), CfgNamed("predef"));
        EXPECT_EQ(FileTextOf(Refused), Case.m_Kept.empty() ? "(none)" : Case.m_Kept);
        const std::string Line = "The refused \"/mnt/hda3/main.conf\" was kept as \"" + Refused +
                                 "\": Wheel \"Standard wheel\" has PulsesPerMeter = 0;";
        EXPECT_EQ(Output.find(Line) != std::string::npos, !Case.m_Kept.empty()) << Output;
    }
    remove(Refused.c_str());
}

// Without any configuration the program cannot go on: the start fails with
// the last load's error text, and the configuration stays as it was.
TEST_F(DeviceGlobalsTest, ConfigurationChainFailsWhenNoCopyLoads)
{
    WriteFile(Text(Path("main.conf")), "System\n{\n");
    const std::string FactoryError = ErrorTextOf([] { TCfg().Load("main.conf"); });
    Globals().m_Cfg.m_NetworkDeviceName = "before";

    testing::internal::CaptureStdout();
    const std::string Error = ErrorTextOf([] { Globals().LoadCFGConfig(); });
    const std::string Output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(Error, FactoryError);
    EXPECT_NE(Output.find(FACTORY_LINE), std::string::npos) << Output;
    EXPECT_EQ(Text(Globals().m_Cfg.m_NetworkDeviceName), "before");
}

// ---------------------------------------------------------------------------
// The settings' chain

struct TSettingsChainCase
{
    const char* m_pszCase;
    // The backlight of each copy; 0: missing.
    int m_iUser, m_iPredef, m_iFactory;
    bool m_bNoPredefRoot;
    // 100 (the default) when no copy loads.
    int m_iLoaded;
    int m_iUserCopy, m_iPredefCopy;
    // A failing copy prints its error.
    bool m_bPrinted;
};

TEST_F(DeviceGlobalsTest, SettingsChainFallsBackAndAFailingCopyKeepsTheLoadedSettings)
{
    Globals().ReloadCfg(YString((std::string(YRB_DATA_FOLDER) + "main.conf").c_str()));
    const std::vector<TSettingsChainCase> Cases = {
        {"user copy", 11, 22, 33, false, 11, 11, 22, false},
        {"predefined copy", 0, 22, 33, false, 22, 22, 22, false},
        {"factory copy", 0, 0, 33, false, 33, 33, 33, false},
        {"no copy", 0, 0, 0, false, 100, 0, 0, false},
        {"factory copy not copied", 0, 0, 33, true, 33, 0, 0, true},
    };
    for (const TSettingsChainCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszCase);
        for (const char* pszFile :
             {"/mnt/hda3/settings.conf", "/mnt/hda2/root/settings.conf", "settings.conf"})
            remove(pszFile);
        if (Case.m_bNoPredefRoot)
        {
            EXPECT_EQ(RunShellCommand("rm -rf /mnt/hda2/root"), 0);
        }
        if (Case.m_iUser)
            WriteFile("/mnt/hda3/settings.conf", SettingsWithBacklight(Case.m_iUser));
        if (Case.m_iPredef)
            WriteFile("/mnt/hda2/root/settings.conf", SettingsWithBacklight(Case.m_iPredef));
        if (Case.m_iFactory)
            WriteFile("settings.conf", SettingsWithBacklight(Case.m_iFactory));

        testing::internal::CaptureStdout();
        const std::string Error = ErrorTextOf([] { Globals().LoadSettingsConfig(); });
        const std::string Output = testing::internal::GetCapturedStdout();

        EXPECT_EQ(Error, "");
        EXPECT_EQ(Text(GetErrorText()), "");
        EXPECT_EQ(Globals().m_Settings.m_BacklightingValue, Case.m_iLoaded);
        EXPECT_EQ(Output.empty(), !Case.m_bPrinted) << Output;
        auto CopyOf = [](int iValue)
        { return iValue ? SettingsWithBacklight(iValue) : std::string("(none)"); };
        EXPECT_EQ(FileTextOf("/mnt/hda3/settings.conf"), CopyOf(Case.m_iUserCopy));
        EXPECT_EQ(FileTextOf("/mnt/hda2/root/settings.conf"), CopyOf(Case.m_iPredefCopy));
        CreateFolder("/mnt/hda2/root", true);
    }
}

// ---------------------------------------------------------------------------
// The whole load

TEST_F(DeviceGlobalsTest, LoadConfigurationsMountsThePredefinedPartitionAndOpensTheLink)
{
    m_pPredefDisk.reset();
    {
        TMountedDisk Predef("/dev/hdc2", "/mnt/hda2");
        WriteFile("/mnt/hda2/root/main.conf", CfgNamed("eth0"));
        WriteFile("/mnt/hda2/root/settings.conf",
                  Replaced(SettingsWithBacklight(40), "SummerOn          = true",
                           "SummerOn = false"));
    }
    const size_t szJournalBefore = NewJournalLines().size();
    // The program folder holds the language's interface file.
    ASSERT_EQ(chdir("/root/mon1/"), 0);
    testing::internal::CaptureStdout();
    const std::string Error = ErrorTextOf([] { Globals().LoadConfigurations(); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Error, "");

    const std::vector<std::string> Journal = NewJournalLines();
    EXPECT_EQ(std::vector<std::string>(Journal.begin() + static_cast<long>(szJournalBefore),
                                       Journal.end()),
              std::vector<std::string>({"mount /dev/hdc2 /mnt/hda2", "umount /mnt/hda2"}));
    EXPECT_EQ(Globals().m_Settings.m_BacklightingValue, 40);
    EXPECT_FALSE(Globals().m_CU_Link.m_bBeepEnabled);
    // The language's file is the English one.
    EXPECT_EQ(Text(Globals().m_Resources.GetString(10)), "m");
    EXPECT_EQ(Text(Globals().m_Cfg.m_NetworkDeviceName), "eth0");
    Globals().m_CU_Link.Release();
}

// ---------------------------------------------------------------------------
// The interface file

TEST_F(DeviceGlobalsTest, AMissingLanguageFileFallsBackToTheEnglishOne)
{
    WriteLanguageFile(Folder(), 3);
    ASSERT_EQ(rename(Text(Path("language.conf")).c_str(), "interface.conf"), 0);
    ASSERT_EQ(rename(Text(Path("language_ids.h")).c_str(), "language_ids.h"), 0);

    EXPECT_EQ(ErrorTextOf([] { Globals().LoadInterfaceConfig("deutsch.conf"); }), "");
    EXPECT_EQ(Text(Globals().m_Resources.GetString(2)), "String 2");

    // Neither file: the resources stay as they were.
    remove("interface.conf");
    const std::string Error = ErrorTextOf([] { Globals().LoadInterfaceConfig("deutsch.conf"); });
    EXPECT_NE(Error.find("interface.conf"), std::string::npos) << Error;
    EXPECT_EQ(Text(Globals().m_Resources.GetString(2)), "String 2");
}

// A load puts the new resources in place of those in use, which it retires:
// what the screens took from them stays until they are freed.
TEST_F(DeviceGlobalsTest, ALoadRetiresTheResourcesInUseUntilTheyAreFreed)
{
    const std::string Data = YRB_DATA_FOLDER;
    Globals().LoadInterfaceConfig((Data + "interface.conf").c_str());
    Globals().FreeRetiredResources();
    const T_SGE_Font* pFont = Globals().m_Resources.GetFont(FONT_MESSAGE);
    const YString& Caption = Globals().m_Resources.GetString(STRING_ERROR_CAPTION);
    Globals().LoadInterfaceConfig((Data + "interface_de.conf").c_str());
    EXPECT_EQ(Text(Globals().m_Resources.GetString(STRING_ERROR_CAPTION)), "Fehler");
    EXPECT_EQ(Text(Caption), "Error");
    EXPECT_GT(GetSDL_TextSize(pFont->m_pFont, "Error").width, 0u);
    EXPECT_EQ(1u, Globals().m_RetiredResources.size());
    Globals().FreeRetiredResources();
    EXPECT_EQ(0u, Globals().m_RetiredResources.size());
}

// ---------------------------------------------------------------------------
// The live settings

TEST_F(DeviceGlobalsTest, ReloadBindsTheLiveSettingsToTheNewRecords)
{
    const YString Factory((std::string(YRB_DATA_FOLDER) + "main.conf").c_str());
    Globals().ReloadCfg(Factory);
    LoadFactorySettings();
    const YString MaterialName = Globals().m_Settings.m_pMaterial->m_Name;

    Globals().ReloadCfg(Factory);
    const TCfg& Cfg = Globals().m_Cfg;
    unsigned uPosition = 0;
    EXPECT_TRUE(PositionOf(Cfg.m_Materials, Globals().m_Settings.m_pMaterial, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Antennas, Globals().m_Settings.m_pAntenna, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Languages, Globals().m_Settings.m_pLanguage, uPosition));
    EXPECT_EQ(Text(Globals().m_Settings.m_pMaterial->m_Name), Text(MaterialName));

    // A file that fails changes neither.
    const TMaterial* pMaterial = Globals().m_Settings.m_pMaterial;
    EXPECT_NE(ErrorTextOf([] { Globals().ReloadCfg("nothing.conf"); }), "");
    EXPECT_EQ(Globals().m_Settings.m_pMaterial, pMaterial);
    EXPECT_TRUE(PositionOf(Cfg.m_Materials, pMaterial, uPosition));
}

namespace
{

// Every record of the settings lies in the live configuration; each is read.
void ExpectBoundToTheLiveCfg(const TSettings& Settings)
{
    const TCfg& Cfg = Globals().m_Cfg;
    unsigned uPosition = 0;
    EXPECT_TRUE(PositionOf(Cfg.m_Antennas, Settings.m_pAntenna, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Wheels, Settings.m_pWheel, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Materials, Settings.m_pMaterial, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Languages, Settings.m_pLanguage, uPosition));
    EXPECT_TRUE(PositionOf(Cfg.m_Colormaps, Settings.m_pColorMap, uPosition));
    EXPECT_FALSE(Text(Settings.m_pAntenna->m_Name + Settings.m_pWheel->m_Name +
                      Settings.m_pMaterial->m_Name + Settings.m_pLanguage->m_Name +
                      Settings.m_pColorMap->m_Name)
                     .empty());
}

const TWheel* WheelNamed(const char* pszName)
{
    return FindRecord<TWheel>(Globals().m_Cfg.m_Wheels, pszName, nullptr);
}

} // namespace

// A screen's copy registered for the scope is rebound with the live settings
// by a reload, by name; once the scope ends the reload leaves it alone. A
// failed reload changes neither.
TEST_F(DeviceGlobalsTest, ReloadRebindsTheRegisteredCopiesWhileTheirScopeLasts)
{
    const YString Factory((std::string(YRB_DATA_FOLDER) + "main.conf").c_str());
    Globals().ReloadCfg(Factory);
    LoadFactorySettings();
    TSettings Copy = Globals().m_Settings;
    Copy.m_pWheel = WheelNamed("Cart wheel");
    Copy.m_pMaterial = &*Globals().m_Cfg.m_Materials.GetLast();
    const std::string MaterialName = Text(Copy.m_pMaterial->m_Name);
    {
        TSettingsCopyScope Scope(Copy);
        TSettings Other = Copy;
        TSettingsCopyScope OtherScope(Other);
        Globals().ReloadCfg(Factory);
        ExpectBoundToTheLiveCfg(Globals().m_Settings);
        ExpectBoundToTheLiveCfg(Copy);
        ExpectBoundToTheLiveCfg(Other);
        EXPECT_EQ(WheelNamed("Cart wheel"), Copy.m_pWheel);
        EXPECT_EQ(MaterialName, Text(Copy.m_pMaterial->m_Name));

        const TWheel* pWheel = Copy.m_pWheel;
        EXPECT_NE("", ErrorTextOf([] { Globals().ReloadCfg("nothing.conf"); }));
        EXPECT_EQ(pWheel, Copy.m_pWheel);
        ASSERT_EQ(2u, Globals().m_SettingsCopies.size());
    }
    EXPECT_TRUE(Globals().m_SettingsCopies.empty());
    const TWheel* pBefore = Copy.m_pWheel;
    Globals().ReloadCfg(Factory);
    EXPECT_EQ(pBefore, Copy.m_pWheel) << "rebound after its scope";
}

// A removed wheel goes only after every settings object has left it: the
// live settings and a registered copy that named it take the default wheel
// (the first one left when the default itself went), the others keep
// theirs.
TEST_F(DeviceGlobalsTest, RemoveWheelMovesTheSettingsThatNamedItToTheDefault)
{
    const YString Factory((std::string(YRB_DATA_FOLDER) + "main.conf").c_str());
    const struct
    {
        const char* pszCase;
        unsigned uIndex;
        const char* pszLive;
        const char* pszCopy;
        const char* pszLiveAfter;
        const char* pszCopyAfter;
        const char* pszDefaultAfter;
    } Cases[] = {
        {"neither's wheel", 2, "Cart wheel", "Standard wheel", "Cart wheel", "Standard wheel",
         "Standard wheel"},
        {"the live settings' wheel", 1, "Cart wheel", "User wheel", "Standard wheel", "User wheel",
         "Standard wheel"},
        {"the default wheel", 0, "Standard wheel", "Cart wheel", "Cart wheel", "Cart wheel",
         "Cart wheel"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        Globals().ReloadCfg(Factory);
        LoadFactorySettings();
        ASSERT_EQ("Standard wheel", Text(Globals().m_Cfg.m_pDefaultWheel->m_Name));
        TSettings Copy = Globals().m_Settings;
        TSettingsCopyScope Scope(Copy);
        Globals().m_Settings.m_pWheel = WheelNamed(Case.pszLive);
        Copy.m_pWheel = WheelNamed(Case.pszCopy);
        Globals().RemoveWheel(Case.uIndex);
        EXPECT_EQ(2u, Globals().m_Cfg.m_Wheels.GetN());
        ExpectBoundToTheLiveCfg(Globals().m_Settings);
        ExpectBoundToTheLiveCfg(Copy);
        EXPECT_EQ(Case.pszLiveAfter, Text(Globals().m_Settings.m_pWheel->m_Name));
        EXPECT_EQ(Case.pszCopyAfter, Text(Copy.m_pWheel->m_Name));
        EXPECT_EQ(Case.pszDefaultAfter, Text(Globals().m_Cfg.m_pDefaultWheel->m_Name));
    }
}

TEST_F(DeviceGlobalsTest, UpdateSettingsTakesTheDisplayValuesAndKeepsTheVelocityInRange)
{
    Globals().ReloadCfg(YString((std::string(YRB_DATA_FOLDER) + "main.conf").c_str()));
    TSettings& Live = Globals().m_Settings;
    LoadFactorySettings();
    ASSERT_GE(Globals().m_Cfg.m_Materials.GetN(), 2u);
    const TMaterial& Other = *Globals().m_Cfg.m_Materials.GetLast();
    const TSegment<double> Range = Other.m_Velocities[Live.GetUnits()];

    TSettings Source = Live;
    Source.m_iContrastValue = Live.m_iContrastValue + 5;
    Source.m_iDelmeanValue = 7;
    Source.m_bMigration = !Live.m_bMigration;
    Source.m_iTimeGainValue = Live.m_iTimeGainValue + 3;
    Source.m_pMaterial = &Other;

    TSettings Skipped = Live;
    Source.m_dVelocity = Range.m_First - 1;
    Globals().UpdateSettings(Source, true);
    EXPECT_TRUE(Live == Skipped);

    struct TVelocityCase
    {
        double m_dSource;
        double m_dExpected;
    };
    const TVelocityCase Cases[] = {
        {Range.m_First - 1, Range.m_First},
        {Range.m_First - 1e-9, Range.m_First - 1e-9},
        {Range.m_Last + 1e-9, Range.m_Last + 1e-9},
        {Range.m_Last + 1, Range.m_Last},
        {(Range.m_First + Range.m_Last) / 2, (Range.m_First + Range.m_Last) / 2},
    };
    for (const TVelocityCase& Case : Cases)
    {
        Source.m_dVelocity = Case.m_dSource;
        Globals().UpdateSettings(Source, false);
        EXPECT_EQ(Live.m_dVelocity, Case.m_dExpected) << Case.m_dSource;
    }
    EXPECT_EQ(Live.m_iContrastValue, Source.m_iContrastValue);
    EXPECT_EQ(Live.m_iDelmeanValue, 7);
    EXPECT_EQ(Live.m_bMigration, Source.m_bMigration);
    EXPECT_EQ(Live.m_iTimeGainValue, Source.m_iTimeGainValue);
    EXPECT_EQ(Live.m_pMaterial, &Other);
}

// The line spacing goes from the source's units to the live ones.
TEST_F(DeviceGlobalsTest, UpdateSettingsMovesTheLineSpacingBetweenUnits)
{
    Globals().ReloadCfg(YString((std::string(YRB_DATA_FOLDER) + "main.conf").c_str()));
    TSettings& Live = Globals().m_Settings;
    LoadFactorySettings();
    TSettings Source = Live;
    Source.m_Units = UNITS_IMP;
    Source.m_bSmallCS_LengthUnits = true;
    Source.m_dLineSpacings[UNITS_IMP][1] = 12.5;
    Live.m_Units = UNITS_SI;
    Live.m_bSmallCS_LengthUnits = false;
    Globals().UpdateSettings(Source, false);
    EXPECT_EQ(Live.m_dLineSpacings[UNITS_SI][0], 12.5);
}

TEST_F(DeviceGlobalsTest, TheRulerSurfaceOnlyGrows)
{
    SDL_Surface*& pSurface = Globals().GetTempRulerImage(TSize<unsigned>(100, 10));
    EXPECT_EQ(pSurface, Globals().m_TempRulerImage.m_pSurface);
    EXPECT_EQ(pSurface->w, 640);
    EXPECT_EQ(pSurface->h, 32);
    const SDL_Surface* pWider = Globals().GetTempRulerImage(TSize<unsigned>(700, 20));
    EXPECT_EQ(pWider->w, 700);
    EXPECT_EQ(pWider->h, 20);
    const SDL_Surface* pHigher = Globals().GetTempRulerImage(TSize<unsigned>(10, 40));
    EXPECT_EQ(pHigher->w, 10);
    EXPECT_EQ(pHigher->h, 40);
}

} // namespace
