// The 2D profile screen from the English interface file on the bench,
// against the CU simulator: the ways activation closes the screen, the
// sliders through the knob, recordings in time and wheel mode with markers,
// the screenshots (named, decoded by the format libraries themselves, the
// view put back), a screenshot that cannot be written during a recording,
// a header the disk refuses, the display values handed back, the next
// profile, a stored profile reopened and scrolled or refused for its
// header, and the velocity slider with and without the "User-defined"
// material.

#include "app/2d_project_screen.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/critical_section.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"
#include "app/helpers.h"
#include "app/project_device_globals.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/box_answers.h"
#include "support/box_looks.h"
#include "support/cu_link_fixture.h"
#include "support/general_settings.h"
#include "support/live_settings.h"
#include "support/measuring_bench.h"
#include "support/observed_screen.h"
#include "support/picture_decoders.h"
#include "support/profile_screen_up.h"
#include "support/small_disk.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/statvfs.h>
#include <thread>
#include <vector>

namespace
{

using std::chrono::milliseconds;
using std::chrono::steady_clock;

using namespace measuring_bench;

// The sliders' small steps: a right turn adds them.
const int FILTER_STEP = 2;
const int TIME_GAIN_STEP = 7;

// The screen run by the test's steps; the general settings screen answers
// m_iSettings without showing itself, unless asked to run.
class TProfileScreen : public TObservedScreen<T_2D_ProjectScreen>
{
public:
    using TObservedScreen<T_2D_ProjectScreen>::TObservedScreen;

    int Run(int iSettings = 1)
    {
        m_iSettings = iSettings;
        m_Deadline = HangDeadline();
        return RunWatched([this] { return m_Interface.Activate(*this, nullptr); });
    }

    // REAL_SETTINGS runs the general settings screen itself.
    static const int REAL_SETTINGS = 0;
    int RunGeneralSettings() override
    {
        ++m_nSettingsRuns;
        return m_iSettings == REAL_SETTINGS ? T_2D_ProjectScreen::RunGeneralSettings()
                                            : m_iSettings;
    }

    void Click(unsigned uID)
    {
        Do([this, uID] { OnClick(m_Interface[uID]); });
    }

    // A press and release of the key, done once the loops have taken both.
    void Key(SDLKey Key)
    {
        auto pPushed = std::make_shared<bool>(false);
        Until(
            [Key, pPushed]
            {
                if (!*pPushed)
                    PushKeys({Key});
                *pPushed = true;
                SDL_Event Events[4];
                return SDL_PeepEvents(Events, 4, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
            });
    }

    // A knob edit of the slider: the focus on it, a push, the turns, a push.
    void Edit(unsigned uID, std::vector<SDLKey> Turns)
    {
        Do([this, uID] { m_Interface.SetFocus(m_Interface.GetControl(uID), true); });
        Key(SDLK_RETURN);
        for (const SDLKey Turn : Turns)
            Key(Turn);
        Key(SDLK_RETURN);
        Until([this] { return !IsOwnEditorOpen(); });
    }

    // A recording of at least uTraces traces, stopped and finished; the
    // wheel turns while it runs.
    void Record(TCuSimulator& Sim, unsigned uTraces)
    {
        Click(CONTROL_START_STOP);
        Until([&Sim] { return Sim.Request("get streaming") == "1"; });
        Do([&Sim] { Sim.Request("wheel-speed 2000"); });
        Until([this, uTraces] { return TraceCount() >= uTraces; });
        Do([&Sim] { Sim.Request("wheel-speed 0"); });
        Click(CONTROL_START_STOP);
        Until([this] { return m_bFinished; });
    }

    unsigned TraceCount()
    {
        TCriticalSectionLocker Locker(m_Lock);
        return m_Project.m_szNTraces;
    }

    bool Shows(unsigned uID) { return m_Interface[uID]->IsVisible(); }
    bool Enabled(unsigned uID) { return m_Interface[uID]->IsEnabled(); }
    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
    std::string Name() const { return Text(m_Project.m_Settings.m_Name); }

    int m_iSettings = 1;
    unsigned m_nSettingsRuns = 0;
};

// The measuring bench with 2D intervals of 0.01 m and 0.01 s live.
class ProfileScreen : public TMeasuringBenchTest
{
protected:
    void SetUp() override
    {
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        Sim().Request("set em-values 11 22 33 44");
        Sim().Request("radar object 0.3 0.5");
        Live().m_Units = UNITS_SI;
        Live().m_bSmall2D_LengthUnits = false;
        Live().m_dPointIntervals[UNITS_SI][false] = 0.01;
        Live().m_dTimeInterval = 0.01;
    }

    // A tmpfs over the project disk goes before the disk.
    void TearDown() override
    {
        g_RemoteControlHandler.Stop();
        m_pScreen2D.reset();
        if (IsOnBench())
        {
            Link().Release();
            m_pSmallDisk.reset();
        }
        TMeasuringBenchTest::TearDown();
    }

    TProfileScreen& Screen(const char* pszName = "")
    {
        if (!m_pScreen2D)
            m_pScreen2D = std::make_unique<TProfileScreen>(pszName, "");
        return *m_pScreen2D;
    }

    // A stored wheel-mode profile of the live settings, written as a
    // recording writes it: headers, traces, headers again.
    static void StoreProfile(const char* pszName, unsigned uTraces)
    {
        Live().m_AcqMode = AM_WHEEL;
        TProject Project;
        ASSERT_TRUE(
            Project.Create(TProject::TSettings(Live(), pszName, PT_2D, SYSCAL, false, 0, 0)));
        ASSERT_TRUE(Project.SaveHeaders("", false));
        ASSERT_TRUE(Project.InitDataFiles());
        std::vector<int16_t> Trace(Project.GetSamplesPerTrace());
        for (unsigned t = 0; t < uTraces; ++t)
        {
            for (size_t i = 0; i < Trace.size(); ++i)
                Trace[i] = int16_t(((t * 37 + i * 101) % 2001) * 16 - 16000);
            ASSERT_TRUE(Project.SaveTraces(Trace.data(), nullptr, 1));
        }
        ASSERT_TRUE(Project.SaveHeaders("", false));
    }

    // The first profile of the CS project ZEP_0001, of that many traces,
    // written as a recording writes it.
    static void StoreCS_Profile(unsigned uTraces)
    {
        Live().m_AcqMode = AM_WHEEL;
        TProject Project;
        ASSERT_TRUE(
            Project.Create(TProject::TSettings(Live(), "ZEP_0001", PT_ZEP, SYSCAL, false, 0, 0)));
        ASSERT_TRUE(Project.SaveHeaders("", false));
        ASSERT_TRUE(Project.CreateCSProfile(true)) << Text(GetErrorText());
        const std::vector<int16_t> Trace(Project.GetSamplesPerTrace(), 100);
        for (unsigned t = 0; t < uTraces; ++t)
            ASSERT_TRUE(Project.SaveTraces(Trace.data(), nullptr, 1));
        ASSERT_TRUE(Project.UpdateHeaders()) << Text(GetErrorText());
    }

    // The last trace the profile's header counts; -1 without a header.
    static long HeaderLastTrace(const char* pszName)
    {
        const std::string Text = FileText(DISK + pszName + ".qvh");
        const std::string Key = "LAST TRACE:";
        const size_t szAt = Text.find(Key);
        return szAt == std::string::npos ? -1 : std::stol(Text.substr(szAt + Key.size()));
    }

    // The traces the profile's trace file holds.
    static size_t TracesOnDisk(const char* pszName)
    {
        return std::filesystem::file_size(DISK + pszName + ".qv3") / (512 * sizeof(int16_t));
    }

    // Events the screen left unread.
    static void DropPendingEvents()
    {
        SDL_Event Event;
        while (SDL_PollEvent(&Event))
        {
        }
    }

    static std::vector<std::string> DiskFiles()
    {
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(DISK))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

    // The general settings screen's trace preview asks as well, as many
    // times as it took traces before a loaded machine got round to the keys
    // that close it.
    size_t EmPresenceQueries() { return ProfileScreenEmQueries(Sim().Journal()); }

    std::unique_ptr<TProfileScreen> m_pScreen2D;
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
};

// A picture of the image library as 0xRRGGBB values.
TDecodedPicture FromImage(const TImage& Image)
{
    TDecodedPicture Picture;
    Picture.m_uWidth = Image.GetSize().width;
    Picture.m_uHeight = Image.GetSize().height;
    for (unsigned y = 0; y < Picture.m_uHeight; ++y)
        for (unsigned x = 0; x < Picture.m_uWidth; ++x)
        {
            const uint32_t uPixel = Image.GetPixel(TPoint<unsigned>(x, y));
            Picture.m_RGB.insert(Picture.m_RGB.end(),
                                 {uint8_t(uPixel >> 16), uint8_t(uPixel >> 8), uint8_t(uPixel)});
        }
    return Picture;
}

TDecodedPicture DisplayPicture()
{
    TImage Image;
    GrabSDL_Surface(GetSDL_Screen(), Image);
    return FromImage(Image);
}

// PNG, JPEG and TIFF through their own libraries, BMP and TGA through the
// image library.
TDecodedPicture ReadPicture(const std::string& Path, TScreenshotExt Ext)
{
    switch (Ext)
    {
    case SE_PNG:
        return DecodePNG(Path);
    case SE_JPEG:
        return DecodeJPEG(Path);
    case SE_TIFF:
        return DecodeTIFF(Path);
    default:
    {
        TImage Image;
        Image.Load(Path.c_str());
        return FromImage(Image);
    }
    }
}

// Pixels of the picture inside the rectangle that differ from the other's.
unsigned Differences(const TDecodedPicture& A, const TDecodedPicture& B, const TRect<int>& Rect)
{
    unsigned n = 0;
    for (int y = Rect.top; y < Rect.bottom; ++y)
        for (int x = Rect.left; x < Rect.right; ++x)
            n += A.At(unsigned(x), unsigned(y)) != B.At(unsigned(x), unsigned(y));
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Activation

// Each way out of activation closes the screen at once: settings not
// accepted (6 only when that screen had an error), a failed EM query (with
// its report), a stored profile that cannot be opened (with its report).
// A closing screen asks the CU nothing more and makes no project.
TEST_F(ProfileScreen, ActivationClosesAtOnceOnEachWayOut)
{
    const struct
    {
        const char* pszName;
        int iSettings;
        const char* pszNextEM;
        const char* pszProfile;
        int iResult;
        size_t nEmQueries;
    } Cases[] = {
        {"settings left", 2, nullptr, "", 2, 0},
        {"settings left after saving", 3, nullptr, "", 2, 0},
        {"settings with a link error", 6, nullptr, "", 6, 0},
        {"EM query fails", 1, "next 65 error-only 5", "", 6, 1},
        {"stored profile missing", 1, nullptr, "2D_0042", 6, 0},
    };
    for (const auto& Case : Cases)
    {
        Sim().Request("clear-journal");
        if (Case.pszNextEM)
            Sim().Request(Case.pszNextEM);
        const bool bReport = Case.pszNextEM || *Case.pszProfile;
        if (bReport)
            PushKeys({SDLK_RETURN});
        TProfileScreen& S = Screen(Case.pszProfile);
        EXPECT_EQ(Case.iResult, S.Run(Case.iSettings)) << Case.pszName;
        EXPECT_EQ(*Case.pszProfile ? 0u : 1u, S.m_nSettingsRuns) << Case.pszName;
        EXPECT_EQ(Case.nEmQueries, EmPresenceQueries()) << Case.pszName;
        EXPECT_EQ(std::vector<std::string>(), DiskFiles()) << Case.pszName;
        EXPECT_FALSE(S.HasMeasThread()) << Case.pszName;
        m_pScreen2D.reset();
    }
}

// The general settings screen comes first: left by the knob it closes the
// profile screen with 2 before anything is made; accepted, the project is
// made of the settings it stored.
TEST_F(ProfileScreen, TheGeneralSettingsScreenComesFirst)
{
    TMountedDisk ConfigDisk("/dev/hdc3", "/mnt/hda3");
    GiveAirSignal(Live());
    Sim().Request("radar air 9000");
    Live().m_AcqMode = AM_WHEEL;
    PushLeaveGeneralSettings();
    EXPECT_EQ(2, Screen().Run(TProfileScreen::REAL_SETTINGS));
    EXPECT_EQ(0u, EmPresenceQueries());
    m_pScreen2D.reset();

    PushAcceptGeneralSettings();
    TProfileScreen& S = Screen();
    S.Do(
        [&S]
        {
            EXPECT_EQ("2D_0001", S.Name());
            EXPECT_EQ(AM_WHEEL, S.m_Project.m_Settings.m_AcqMode);
            EXPECT_TRUE(S.Shows(CONTROL_MIGRATION));
        });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run(TProfileScreen::REAL_SETTINGS));
    EXPECT_EQ(1u, EmPresenceQueries());
    std::filesystem::remove("/mnt/hda3/settings.conf");
}

// A new recording: the project takes the next free name and the EM answer;
// the screenshot button waits for the first start, the marker button for
// the recording; in time mode migration and velocity stay hidden.
TEST_F(ProfileScreen, ANewRecordingStartsIdle)
{
    const struct
    {
        TAcqMode Mode;
        const char* pszSensor;
        bool bEM;
    } Cases[] = {{AM_TIME, "0", false}, {AM_WHEEL, "1", true}};
    for (const auto& Case : Cases)
    {
        Live().m_AcqMode = Case.Mode;
        Sim().Request(std::string("set em-sensor ") + Case.pszSensor);
        TProfileScreen& S = Screen();
        const bool bWheel = Case.Mode == AM_WHEEL;
        S.Do(
            [&S, &Case, bWheel]
            {
                EXPECT_EQ(Case.bEM, S.m_Project.HasEM());
                EXPECT_FALSE(S.Enabled(CONTROL_SCREENSHOT));
                EXPECT_FALSE(S.Enabled(CONTROL_MARKER));
                EXPECT_TRUE(S.Shows(CONTROL_START_STOP));
                EXPECT_EQ(bWheel, S.Shows(CONTROL_MIGRATION));
                EXPECT_EQ(bWheel, S.Shows(CONTROL_MIGRATION_VELOCITY));
                EXPECT_EQ(S.Name(), S.TextOf(CONTROL_PROJECT_NAME));
                EXPECT_NE(std::string::npos, S.TextOf(CONTROL_FREE_SPACE_LABEL).find('%'));
            });
        S.Click(CONTROL_START_STOP);
        S.Do(
            [&S]
            {
                EXPECT_TRUE(S.Enabled(CONTROL_SCREENSHOT));
                EXPECT_TRUE(S.Enabled(CONTROL_MARKER));
                EXPECT_FALSE(S.Enabled(CONTROL_MEAS_EXIT));
            });
        S.Click(CONTROL_START_STOP);
        S.Until([&S] { return S.m_bFinished; });
        S.Do(
            [&S, bWheel]
            {
                EXPECT_EQ(bWheel, S.Shows(CONTROL_MIGRATION));
                EXPECT_EQ(bWheel, S.Shows(CONTROL_MIGRATION_VELOCITY));
            });
        S.Click(CONTROL_MEAS_EXIT);
        EXPECT_EQ(1, S.Run());
        m_pScreen2D.reset();
    }
    // Each got the next free name.
    EXPECT_TRUE(std::filesystem::exists(DISK + "2D_0001.qv3"));
    EXPECT_TRUE(std::filesystem::exists(DISK + "2D_0002.qv3"));
}

// A project partition that cannot be asked has no free share: a dash
// stands in for it, not "nan".
TEST_F(ProfileScreen, TheFreeSpaceLabelShowsADashWhenThePartitionCannotBeAsked)
{
    struct TRestore
    {
        ~TRestore() { g_pProjectsStatVFS = statvfs; }
    } Restore;
    g_pProjectsStatVFS = [](const char*, struct statvfs*) { return -1; };
    TProfileScreen& S = Screen();
    S.Do([&S] { EXPECT_EQ("-%", S.TextOf(CONTROL_FREE_SPACE_LABEL)); });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}

// ---------------------------------------------------------------------------
// Sliders

// Through the knob: background removal maps the slider onto 83 - v (2 and 0
// are off, a window of 0 starts the slider at 2); contrast sets the gain
// 0.3 x 1.11^c; time gain moves by its steps. The view follows each edit.
TEST_F(ProfileScreen, SlidersMapOntoTheDisplayValues)
{
    const struct
    {
        const char* pszName;
        unsigned uID;
        int iStart;
        std::vector<SDLKey> Turns;
        int iValue;
    } Cases[] = {
        {"background off stays off", CONTROL_DELMEAN, 0, {}, 0},
        {"background off, one step on", CONTROL_DELMEAN, 0, {SDLK_RIGHT}, 83 - 2 - FILTER_STEP},
        {"background 3 is the slider's 80", CONTROL_DELMEAN, 3, {SDLK_LEFT}, 3 + FILTER_STEP},
        {"background 80 back to off", CONTROL_DELMEAN, 80, {SDLK_LEFT}, 0},
        {"contrast up", CONTROL_CONTRAST, 10, {SDLK_RIGHT, SDLK_RIGHT}, 10 + 2 * FILTER_STEP},
        {"contrast at 0", CONTROL_CONTRAST, 2, {SDLK_LEFT, SDLK_LEFT}, 0},
        {"time gain up", CONTROL_TIME_GAIN, 100, {SDLK_RIGHT}, 100 + TIME_GAIN_STEP},
    };
    Live().m_AcqMode = AM_TIME;
    TProfileScreen& S = Screen();
    for (const auto& Case : Cases)
    {
        S.Do(
            [&S, &Case]
            {
                TProject::TSettings& P = S.m_Project.m_Settings;
                int& iValue = Case.uID == CONTROL_DELMEAN    ? P.m_iDelmeanValue
                              : Case.uID == CONTROL_CONTRAST ? P.m_iContrastValue
                                                             : P.m_iTimeGainValue;
                iValue = Case.iStart;
            });
        S.Edit(Case.uID, Case.Turns);
        S.Do(
            [&S, &Case]
            {
                const TProject::TSettings& P = S.m_Project.m_Settings;
                const TMeasViewSDL_Control& View = *S.m_pMeasView;
                if (Case.uID == CONTROL_DELMEAN)
                {
                    EXPECT_EQ(Case.iValue, P.m_iDelmeanValue) << Case.pszName;
                    EXPECT_EQ(unsigned(Case.iValue / 2), View.m_szBG_HalfWindow) << Case.pszName;
                }
                else if (Case.uID == CONTROL_CONTRAST)
                {
                    EXPECT_EQ(Case.iValue, P.m_iContrastValue) << Case.pszName;
                    EXPECT_DOUBLE_EQ(0.3 * std::pow(1.11, Case.iValue), View.m_dGain)
                        << Case.pszName;
                }
                else
                {
                    EXPECT_EQ(Case.iValue, P.m_iTimeGainValue) << Case.pszName;
                    EXPECT_EQ(Case.iValue, S.m_LastTimeGainValue) << Case.pszName;
                }
                // No preview is left pending.
                EXPECT_EQ(NO_DEADLINE, S.m_FiltersDeadline) << Case.pszName;
            });
    }
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}

// ---------------------------------------------------------------------------
// Recordings

// In time and in wheel mode every trace the CU sent reaches the profile; a
// marker set while recording lies at the current position, in the project
// and drawn green on the view; the exit saves the headers and runs "sync".
TEST_F(ProfileScreen, RecordingsWithMarkersReachTheDisk)
{
    for (const TAcqMode Mode : {AM_TIME, AM_WHEEL})
    {
        Live().m_AcqMode = Mode;
        TProfileScreen& S = Screen();
        uint32_t uMarked = 0;
        S.Click(CONTROL_START_STOP);
        S.Until([this] { return Sim().Request("get streaming") == "1"; });
        S.Do([this] { Sim().Request("wheel-speed 2000"); });
        S.Until([&S] { return S.TraceCount() >= 30; });
        S.Do(
            [&S, &uMarked]
            {
                // The position cannot move between the read and the marker.
                TCriticalSectionLocker Locker(S.m_Lock);
                uMarked = S.m_CurPos;
                S.OnClick(S.m_Interface[CONTROL_MARKER]);
            });
        S.Until([&S] { return S.TraceCount() >= 60; });
        S.Do([this] { Sim().Request("wheel-speed 0"); });
        S.Click(CONTROL_START_STOP);
        S.Until([&S] { return S.m_bFinished; });
        unsigned uCount = 0;
        S.Do(
            [&S, &uMarked, &uCount]
            {
                const TArray<long, true>& Markers = S.m_Project.m_Settings.m_Markers;
                ASSERT_EQ(1u, Markers.GetN());
                EXPECT_EQ(long(uMarked), Markers[0]);
                uCount = S.m_Project.m_szNTraces;
                // The marker's disc on the view. A loaded machine may let the
                // recording outgrow the view before it stops, which then
                // shows the profile's end: back to its start for the marker.
                if (S.m_pMeasView->m_szDataOffset > uMarked)
                {
                    ASSERT_TRUE(S.m_pMeasView->SetDataOffset(0));
                }
                const TRect<int> Data = S.m_pMeasView->GetDataRect();
                const int x = Data.left + int(uMarked) - int(S.m_pMeasView->m_szDataOffset);
                EXPECT_LT(0u,
                          CountPixels(TRect<int>(x - 2, Data.top, x + 3, Data.top + 40), 0x00FF00));
            });
        S.Click(CONTROL_MEAS_EXIT);
        const size_t szJournal = ToolJournal().size();
        EXPECT_EQ(1, S.Run());
        const std::vector<std::string> Tools = ToolJournal();
        EXPECT_NE(Tools.end(), std::find(Tools.begin() + long(szJournal), Tools.end(), "sync"));
        EXPECT_EQ(std::to_string(uCount), Sim().Request("get traces"));
        TProject Stored;
        ASSERT_TRUE(Stored.Open(S.m_Project.m_Settings.m_Name, Live(), PT_2D))
            << Text(GetErrorText());
        EXPECT_EQ(uCount, Stored.m_szNTraces);
        ASSERT_EQ(1u, Stored.m_Settings.m_Markers.GetN());
        EXPECT_EQ(long(uMarked), Stored.m_Settings.m_Markers[0]);
        m_pScreen2D.reset();
    }
}

// The exit hands the display values back to the live settings; the next
// profile too, and it keeps the first profile's EM channel though the
// sensor went meanwhile.
TEST_F(ProfileScreen, DisplayValuesGoBackAndTheNextProfileKeepsTheEmChannel)
{
    Live().m_AcqMode = AM_TIME;
    Sim().Request("set em-sensor 1");
    const int iContrast = Live().m_iContrastValue;
    TProfileScreen& S = Screen();
    S.Record(Sim(), 10);
    S.Edit(CONTROL_CONTRAST, {SDLK_RIGHT});
    S.Do(
        [this, &S, iContrast]
        {
            EXPECT_EQ(iContrast, Live().m_iContrastValue);
            Sim().Request("set em-sensor 0");
            S.OnClick(S.m_Interface[CONTROL_NEW_PROFILE]);
            EXPECT_EQ(iContrast + FILTER_STEP, Live().m_iContrastValue);
            EXPECT_EQ("2D_0002", S.Name());
            EXPECT_TRUE(S.m_Project.HasEM());
            EXPECT_TRUE(S.HasMeasThread());
        });
    S.Until([&S] { return S.TraceCount() >= 10; });
    S.Click(CONTROL_START_STOP);
    S.Until([&S] { return S.m_bFinished; });
    S.Edit(CONTROL_CONTRAST, {SDLK_RIGHT});
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
    EXPECT_EQ(iContrast + 2 * FILTER_STEP, Live().m_iContrastValue);
    EXPECT_TRUE(std::filesystem::exists(DISK + "2D_0001.qvh"));
    EXPECT_TRUE(std::filesystem::exists(DISK + "2D_0002.qvh"));
}

// ---------------------------------------------------------------------------
// Screenshots

// The index counts over every screenshot extension and ignores other names.
TEST_F(ProfileScreen, ScreenshotNamesTakeTheNextIndexOverAllExtensions)
{
    const struct
    {
        std::vector<std::string> Present;
        TScreenshotExt Ext;
        std::string Written;
    } Cases[] = {
        {{}, SE_PNG, "2D_0003_001.png"},
        {{"2D_0003_001.png", "2D_0003_002.bmp"}, SE_TGA, "2D_0003_003.tga"},
        {{"2D_0003_007.jpg", "2D_0003_009.dat", "2D_0004_012.png"}, SE_TIFF, "2D_0003_008.tif"},
        {{"2D_0003_004.tif"}, SE_JPEG, "2D_0003_005.jpg"},
        {{"2D_0003.qv3"}, SE_BMP, "2D_0003_001.bmp"},
    };
    Live().m_AcqMode = AM_TIME;
    TProfileScreen& S = Screen();
    S.Do(
        [&S, &Cases]
        {
            for (const auto& Case : Cases)
            {
                EmptyDisk();
                for (const std::string& Name : Case.Present)
                    std::ofstream(DISK + Name) << "x";
                Live().m_ScreenshotExt = Case.Ext;
                EXPECT_TRUE(S.SaveImage(DISK.c_str(), "2D_0003"));
                EXPECT_TRUE(std::filesystem::exists(DISK + Case.Written)) << Case.Written;
                EXPECT_EQ(Case.Present.size() + 1, DiskFiles().size()) << Case.Written;
            }
        });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}

// A screenshot in each format holds the display with the radargram and the
// time stamp below it, which only the file keeps; afterwards the view, its
// offset and the migration controls are as they were.
TEST_F(ProfileScreen, ScreenshotsInEveryFormatHoldTheDisplayAndItsTimeStamp)
{
    Live().m_AcqMode = AM_WHEEL;
    TProfileScreen& S = Screen();
    S.Record(Sim(), 100);
    S.Do(
        [&S]
        {
            const TRect<int> Rect = S.m_pMeasView->GetRect();
            const unsigned uOffset = S.m_pMeasView->m_szDataOffset;
            const TDecodedPicture Before = DisplayPicture();
            // The stamp lies in the view's lowest rows; the rest of the view
            // stays as it was.
            const TRect<int> Above(Rect.left, Rect.top, Rect.right, Rect.bottom - 40);
            const TRect<int> Low(Rect.left, Rect.bottom - 40, Rect.right, Rect.bottom);
            unsigned uIndex = 0;
            for (const TScreenshotExt Ext : {SE_PNG, SE_BMP, SE_TGA, SE_TIFF, SE_JPEG})
            {
                Live().m_ScreenshotExt = Ext;
                S.OnClick(S.m_Interface[CONTROL_SCREENSHOT]);
                char szIndex[8];
                snprintf(szIndex, sizeof szIndex, "_%03u.", ++uIndex);
                const std::string Path = DISK + S.Name() + szIndex + GetScreenshotFileExt(Ext);
                const TDecodedPicture Picture = ReadPicture(Path, Ext);
                ASSERT_TRUE(Picture.IsValid()) << Path << ": " << Picture.m_Error;
                EXPECT_EQ(640u, Picture.m_uWidth) << Path;
                EXPECT_EQ(480u, Picture.m_uHeight) << Path;
                const TDecodedPicture After = DisplayPicture();
                EXPECT_EQ(0u, Differences(Before, After, Rect)) << Path;
                if (Ext != SE_JPEG)
                {
                    EXPECT_EQ(0u, Differences(Picture, After, Above)) << Path;
                    EXPECT_LT(20u, Differences(Picture, After, Low)) << Path;
                }
                EXPECT_EQ(Rect, S.m_pMeasView->GetRect()) << Path;
                EXPECT_EQ(uOffset, S.m_pMeasView->m_szDataOffset) << Path;
                EXPECT_TRUE(S.Shows(CONTROL_MIGRATION)) << Path;
                EXPECT_TRUE(S.Shows(CONTROL_MIGRATION_VELOCITY)) << Path;
            }
        });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}

// While recording, a screenshot that cannot be made (the disk takes no new
// file, the project's files still grow) is reported with 6, after the
// headers, whose replacement needs a new file too, were said not to be
// written; the thread is stopped first and the profile reopens with every
// trace it wrote.
TEST_F(ProfileScreen, AFailedScreenshotEndsTheRecordingWithItsTracesKept)
{
    m_pSmallDisk = std::make_unique<TSmallDisk>("16m");
    ASSERT_TRUE(m_pSmallDisk->IsMounted());
    Live().m_AcqMode = AM_TIME;
    TProfileScreen& S = Screen();
    unsigned uWritten = 0;
    S.Click(CONTROL_START_STOP);
    S.Until([&S] { return S.TraceCount() >= 20; });
    S.Do(
        [this]
        {
            struct statvfs Disk;
            ASSERT_EQ(0, statvfs("/mnt/hda1", &Disk));
            const unsigned long ulUsed = Disk.f_files - Disk.f_ffree;
            ASSERT_EQ(0, TOnBenchTest::Run("command -p mount -o remount,nr_inodes=" +
                                           std::to_string(ulUsed) + " /mnt/hda1"));
            EXPECT_NE(0, CreateError(DISK + "probe"));
        });
    S.Until([&S] { return S.TraceCount() >= 40; });
    TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
    S.Do(
        [&S, &uWritten]
        {
            S.OnClick(S.m_Interface[CONTROL_SCREENSHOT]);
            EXPECT_FALSE(S.HasMeasThread());
            uWritten = S.m_Project.m_szNTraces;
        });
    EXPECT_EQ(6, S.Run());
    EXPECT_EQ(2u, Answers.m_nBoxes);
    EXPECT_NE(std::string::npos, Answers.m_Texts.find(DISK + "2D_0001.qvh")) << Answers.m_Texts;
    EXPECT_NE(std::string::npos, Answers.m_Texts.find("The screenshot could not be saved."))
        << Answers.m_Texts;
    EXPECT_GE(uWritten, 40u);
    for (const std::string& Name : DiskFiles())
        EXPECT_EQ(std::string::npos, Name.find("_001.")) << Name;
    TProject Stored;
    ASSERT_TRUE(Stored.Open("2D_0001", Live(), PT_2D)) << Text(GetErrorText());
    EXPECT_EQ(uWritten, Stored.m_szNTraces);
}

// A screenshot taken while a profile records that leaves the disk three
// blocks, less than the profile's headers need beside its next trace: that
// trace fails as on a full disk, naming the trace file, and the recording
// ends with a header that counts the traces stored. The pictures are BMP,
// whose size the display alone sets: a first one, on a disk with room,
// measures it.
TEST_F(ProfileScreen, AScreenshotThatTakesTheHeadersRoomEndsTheRecordingWithItsHeader)
{
    m_pSmallDisk = std::make_unique<TSmallDisk>("16m");
    ASSERT_TRUE(m_pSmallDisk->IsMounted());
    Live().m_AcqMode = AM_WHEEL;
    Live().m_ScreenshotExt = SE_BMP;
    const std::string Error = String(STRING_ERROR_CAPTION);
    TBoxAnswers Answers(Error.c_str());
    const TBoxLooks Looks(Error);
    TProfileScreen& S = Screen();
    // The wheel stands once the profile holds the traces: a walk from the
    // stream's start counts the trace there, a later one does not.
    const auto Walk = [this, &S](unsigned uWalked, unsigned uHeld)
    {
        S.Do([this, uWalked] { WalkTraces(Sim(), uWalked, 2000); });
        S.Until([&S, uHeld] { return S.TraceCount() >= uHeld; });
    };
    S.Click(CONTROL_START_STOP);
    S.Until([this] { return Sim().Request("get streaming") == "1"; });
    Walk(20, 20);
    uint64_t qwPicture = 0;
    S.Do(
        [&S, &qwPicture]
        {
            S.OnClick(S.m_Interface[CONTROL_SCREENSHOT]);
            qwPicture = std::filesystem::file_size(DISK + "2D_0001_001.bmp");
        });
    Walk(21, 40);
    S.Do(
        [&S, &qwPicture]
        {
            const uint64_t qwBlock = TSmallDisk::Block();
            TSmallDisk::LeaveFree((qwPicture + qwBlock - 1) / qwBlock * qwBlock + 3 * qwBlock);
            S.OnClick(S.m_Interface[CONTROL_SCREENSHOT]);
            ASSERT_TRUE(std::filesystem::exists(DISK + "2D_0001_002.bmp"));
        });
    S.Do([this] { WalkTraces(Sim(), 200, 2000); });
    // The report closes the screen.
    S.Until([] { return false; });
    testing::internal::CaptureStdout();
    const int iResult = S.Run();
    const std::string Printed = testing::internal::GetCapturedStdout();
    Sim().Request("wheel-speed 0");
    EXPECT_EQ(6, iResult);
    ASSERT_EQ(1u, Looks.m_Boxes.size()) << Answers.m_Texts;
    ExpectFileErrorBox(Looks.m_Boxes[0], STRING_PROJECT_WRITE_FAILED, DISK + "2D_0001.qv3");
    EXPECT_NE(std::string::npos, Printed.find("2D_0001.qv3\" (error code: 0x0000001C")) << Printed;
    EXPECT_LE(40u, TracesOnDisk("2D_0001"));
    EXPECT_EQ(long(TracesOnDisk("2D_0001")), HeaderLastTrace("2D_0001"));
}

// ---------------------------------------------------------------------------
// Failures and the hand grip

// A failure found while start/stop is held down ends the press first: the
// report comes from the screen's own loop, and neither the key's release
// nor a further press starts anything on the closing screen. The profile
// keeps every trace it stored, and its header counts them.
TEST_F(ProfileScreen, AFailureWhileStartStopIsHeldKeepsTheProfile)
{
    Live().m_AcqMode = AM_TIME;
    TProfileScreen& S = Screen();
    S.Click(CONTROL_START_STOP);
    S.Until([&S] { return S.TraceCount() >= 22; });
    S.Do([] { PushKey(SDLK_RETURN); });
    S.Until([&S] { return S.m_Interface.IsNestedLoopOpen(); });
    S.Do([this] { Sim().Request("mute on"); });
    // The report closes the screen.
    S.Until([] { return false; });
    // Once the report has saved the header: the held key's release, a press
    // that closes the message box, and another press.
    std::thread Keys(
        []
        {
            EXPECT_TRUE(Eventually([] { return HeaderLastTrace("2D_0001") >= 22; }));
            PushKey(SDLK_RETURN, SDL_KEYUP);
            PushKeys({SDLK_RETURN, SDLK_RETURN});
        });
    EXPECT_EQ(6, S.Run());
    Keys.join();
    DropPendingEvents();
    Sim().Request("mute off");
    EXPECT_FALSE(S.HasMeasThread());
    const size_t szTraces = TracesOnDisk("2D_0001");
    EXPECT_GE(szTraces, 22u);
    EXPECT_EQ(long(szTraces), HeaderLastTrace("2D_0001"));
}

// A header the disk refuses (a folder in the place of the first profile's
// ".add") is said, and the screen goes on as it would have: the start shows
// it under the error caption and records, and the stop reports the project
// error with it under its text and closes with 6; leaving shows it and
// leaves with 1; the next profile shows it and records; a lost CU shows it
// before its own report and closes with 6.
TEST_F(ProfileScreen, AHeaderTheDiskRefusesIsShownAndTheScreenGoesOn)
{
    Live().m_AcqMode = AM_TIME;
    const std::string Refused = DISK + "2D_0001.add";
    const auto Refuse = [Refused]
    {
        std::filesystem::remove(Refused);
        std::filesystem::create_directory(Refused);
    };
    const std::string Written = "The data could not be written.";
    const std::string Lost = "The connection to the control unit was lost.";
    enum TWhen
    {
        BEFORE_START,
        WHILE_RECORDING,
        AFTER_STOP
    };
    // No control: the CU goes mute.
    const unsigned MUTE = 0;
    const struct
    {
        const char* m_pszWhat;
        TWhen m_When;
        unsigned m_uControl;
        int m_iResult;
        unsigned m_nBoxes;
        std::string m_Report;
    } Cases[] = {
        {"started and stopped", BEFORE_START, CONTROL_START_STOP, 6, 2, Written},
        {"left", AFTER_STOP, CONTROL_MEAS_EXIT, 1, 1, ""},
        {"next profile", AFTER_STOP, CONTROL_NEW_PROFILE, 1, 1, ""},
        {"CU lost", WHILE_RECORDING, MUTE, 6, 2, Lost},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        EmptyDisk();
        TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        TProfileScreen& S = Screen();
        if (Case.m_When == BEFORE_START)
            S.Do(Refuse);
        S.Click(CONTROL_START_STOP);
        S.Until([&S] { return S.TraceCount() >= 10; });
        if (Case.m_When == WHILE_RECORDING)
            S.Do(Refuse);
        if (Case.m_When == AFTER_STOP)
        {
            S.Click(CONTROL_START_STOP);
            S.Until([&S] { return S.m_bFinished; });
            S.Do(Refuse);
        }
        if (Case.m_uControl == MUTE)
            S.Do([this] { Sim().Request("mute on"); });
        else
            S.Click(Case.m_uControl);
        if (Case.m_uControl == CONTROL_NEW_PROFILE)
        {
            S.Do([&S] { EXPECT_EQ("2D_0002", S.Name()); });
            S.Until([&S] { return S.TraceCount() >= 10; });
            S.Click(CONTROL_START_STOP);
            S.Until([&S] { return S.m_bFinished; });
            S.Click(CONTROL_MEAS_EXIT);
        }
        if (Case.m_iResult == 6)
            // The report closes the screen.
            S.Until([] { return false; });
        int iResult = 0;
        EXPECT_EQ("", ErrorTextOf([&] { iResult = S.Run(); }));
        Sim().Request("mute off");
        EXPECT_EQ(Case.m_iResult, iResult);
        EXPECT_EQ(Case.m_nBoxes, Answers.m_nBoxes);
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Refused)) << Answers.m_Texts;
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Case.m_Report)) << Answers.m_Texts;
        EXPECT_FALSE(S.HasMeasThread());
        m_pScreen2D.reset();
    }
}

// On a project disk without a free block each box of a failed write says
// that the data could not be written, or for the picture that the
// screenshot could not be saved, that the data disk may be full, and names
// the file on lines that fit the display; the whole text, with the
// system's error code, is printed: at the start, at the next profile, at a
// screenshot and at the exit.
TEST_F(ProfileScreen, OnAFullDiskEachBoxNamesTheFileOnLinesThatFit)
{
    m_pSmallDisk = std::make_unique<TSmallDisk>("16m");
    ASSERT_TRUE(m_pSmallDisk->IsMounted());
    Live().m_AcqMode = AM_TIME;
    const std::string Error = String(STRING_ERROR_CAPTION);
    const struct
    {
        const char* m_pszWhat;
        // A profile recorded before the disk fills.
        bool m_bRecorded;
        unsigned m_uControl;
        int m_iResult;
    } Cases[] = {
        {"start", false, CONTROL_START_STOP, 6},
        {"next profile", true, CONTROL_NEW_PROFILE, 6},
        {"screenshot", true, CONTROL_SCREENSHOT, 6},
        {"exit", true, CONTROL_MEAS_EXIT, 1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        EmptyDisk();
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        TProfileScreen& S = Screen();
        if (Case.m_bRecorded)
        {
            S.Click(CONTROL_START_STOP);
            S.Until([&S] { return S.TraceCount() >= 10; });
            S.Click(CONTROL_START_STOP);
            S.Until([&S] { return S.m_bFinished; });
        }
        S.Do([] { TSmallDisk::Fill(); });
        S.Click(Case.m_uControl);
        if (Case.m_iResult == 6)
            // The report closes the screen.
            S.Until([] { return false; });
        int iResult = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ("", ErrorTextOf([&] { iResult = S.Run(); }));
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Case.m_iResult, iResult);
        EXPECT_FALSE(S.HasMeasThread());
        ASSERT_LE(1u, Looks.m_Boxes.size());
        EXPECT_EQ(Answers.m_nBoxes, Looks.m_Boxes.size());
        Looks.Check();
        for (size_t szBox = 0; szBox < Looks.m_Boxes.size(); ++szBox)
        {
            SCOPED_TRACE(szBox);
            const bool bPicture =
                Case.m_uControl == CONTROL_SCREENSHOT && szBox + 1 == Looks.m_Boxes.size();
            const std::vector<std::string>& Lines = Looks.m_Boxes[szBox].m_Lines;
            ExpectFileErrorBox(Looks.m_Boxes[szBox],
                               bPicture ? STRING_SCREENSHOT_FAILED : STRING_PROJECT_WRITE_FAILED,
                               DISK + (bPicture ? "2D_0001_001." : "2D_000"));
            EXPECT_NE(Lines.end(),
                      std::find(Lines.begin(), Lines.end(), "The data disk may be full."));
        }
        // ENOSPC in the printed text.
        EXPECT_NE(std::string::npos, Printed.find("(error code: 0x0000001C")) << Printed;
        m_pScreen2D.reset();
    }
}

// A click of the hand grip's button 1 shorter than a poll of the buttons,
// while recording: the stream tells its press and its release before the
// next poll, which still sees the click, so the focus moves on to the
// marker button and the next Return sets a marker instead of stopping the
// recording.
TEST_F(ProfileScreen, AShortHandGripClickWhileRecordingSetsAMarker)
{
    Live().m_AcqMode = AM_TIME;
    ASSERT_TRUE(g_RemoteControlHandler.Start());
    const auto HeldInStream = []
    {
        TCriticalSectionLocker Locker(Link().culink_mtx1);
        return Link().m_LatchedButtons[0] != 0;
    };
    TProfileScreen& S = Screen();
    S.Click(CONTROL_START_STOP);
    S.Until([&S] { return S.TraceCount() >= 10; });
    // The poller waits, so that the click falls between two of its polls.
    S.Do([] { g_RemoteControlHandler.Pause(); });
    S.Do([this] { Sim().Request("button 1 down"); });
    S.Until(HeldInStream);
    S.Do([this] { Sim().Request("button 1 up"); });
    S.Until([&] { return !HeldInStream(); });
    S.Do([] { g_RemoteControlHandler.Resume(); });
    S.Until([&S] { return S.m_Interface.m_FocusedControl->Get()->GetID() == CONTROL_MARKER; });
    S.Do([this] { Sim().Request("button both down"); });
    S.Until([&S] { return S.m_Project.m_Settings.m_Markers.GetN() == 1; });
    S.Do([this] { Sim().Request("button both up"); });
    S.Do(
        [&S]
        {
            EXPECT_TRUE(S.HasMeasThread());
            EXPECT_FALSE(S.IsStopRequested());
        });
    S.Click(CONTROL_START_STOP);
    S.Until([&S] { return S.m_bFinished; });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
    EXPECT_TRUE(g_RemoteControlHandler.Stop());
    DropPendingEvents();
    const std::string Markers = FileText(DISK + "2D_0001.mrk");
    EXPECT_EQ(2, std::count(Markers.begin(), Markers.end(), '\n')) << Markers;
}

// ---------------------------------------------------------------------------
// A stored profile

// A stored profile longer than the view opens finished: no start, next
// profile or marker, migration at hand (wheel mode), the view enabled to
// scroll and the exit focused; scrolling loads what comes into view; the
// display values changed meanwhile stay with the screen.
TEST_F(ProfileScreen, AStoredProfileOpensScrollsAndHandsNothingBack)
{
    StoreProfile("2D_0007", 900);
    const int iContrast = Live().m_iContrastValue;
    TProfileScreen& S = Screen("2D_0007");
    S.Do(
        [&S]
        {
            EXPECT_TRUE(S.m_bViewOnly);
            EXPECT_TRUE(S.m_bFinished);
            EXPECT_FALSE(S.Shows(CONTROL_START_STOP));
            EXPECT_FALSE(S.Shows(CONTROL_NEW_PROFILE));
            EXPECT_FALSE(S.Shows(CONTROL_MARKER));
            EXPECT_TRUE(S.Enabled(CONTROL_MIGRATION));
            EXPECT_TRUE(S.Enabled(CONTROL_SCREENSHOT));
            TMeasViewSDL_Control& View = *S.m_pMeasView;
            const unsigned uTotal = S.m_Project.m_szNTraces;
            const unsigned uWidth = S.GetDataWidth();
            ASSERT_GT(uTotal, uWidth);
            EXPECT_EQ(uTotal, View.m_szTotalData);
            EXPECT_TRUE(View.IsEnabled());
            EXPECT_EQ(CONTROL_MEAS_EXIT, S.m_Interface.m_FocusedControl->Get()->GetID());
            const TSegment<unsigned>& Ring = g_ProjectDeviceGlobals.m_DataBuffer.m_Window;
            for (const unsigned uOffset : {uTotal - uWidth, 0u, uTotal / 3})
            {
                EXPECT_TRUE(View.SetDataOffset(uOffset));
                EXPECT_LE(Ring.m_First, uOffset);
                EXPECT_GE(Ring.m_Last, uOffset + uWidth);
            }
            S.m_Project.m_Settings.m_iContrastValue += 10;
        });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
    EXPECT_EQ(0u, S.m_nSettingsRuns);
    EXPECT_EQ(iContrast, Live().m_iContrastValue);
}

// A CS profile opened from its project's folder, as the file list opens
// it, shows its whole name: every text of the screen fits.
TEST_F(ProfileScreen, AStoredCS_ProfileShowsItsWholeName)
{
    StoreCS_Profile(30);
    m_pScreen2D = std::make_unique<TProfileScreen>("ZEP_0001_P01", "ZEP_0001/");
    TProfileScreen& S = *m_pScreen2D;
    S.Do(
        [&S]
        {
            EXPECT_EQ("ZEP_0001_P01", S.TextOf(CONTROL_PROJECT_NAME));
            CheckTextsFit(S.m_Interface);
        });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}

// A stored profile that can no longer be read while it is scrolled: the
// view stays where it was, and the screen reports the project error and
// closes with 6.
TEST_F(ProfileScreen, AStoredProfileThatCannotBeReadWhileScrollingIsReported)
{
    StoreProfile("2D_0007", 900);
    TProfileScreen& S = Screen("2D_0007");
    S.Do(
        [&S]
        {
            ASSERT_EQ(0u, S.m_pMeasView->m_szDataOffset);
            S.m_Interface.SetFocus(S.m_Interface.GetControl(CONTROL_MEAS_VIEW), true);
            PushKey(SDLK_RETURN);
        });
    S.Do([] { PushKey(SDLK_RETURN, SDL_KEYUP); });
    S.Do(
        []
        {
            std::filesystem::resize_file(DISK + "2D_0007.qv3", 0);
            // A turn right, then the key that closes the report.
            PushKeys({SDLK_RIGHT, SDLK_RETURN});
        });
    // The report closes the screen.
    S.Until([] { return false; });
    EXPECT_EQ(6, S.Run());
    DropPendingEvents();
    EXPECT_EQ(0u, S.m_pMeasView->m_szDataOffset);
    TCriticalSectionLocker Locker(S.m_Lock);
    EXPECT_TRUE(S.m_bProjectError);
}

// A stored profile the loader refuses is reported as data that could not
// be opened, with the loader's reason under it on lines that fit the
// display; the whole text is printed and the screen closes with 6. The
// header holds a system calibration of 0 or 100000 samples, is cut to 400
// bytes or is made of random bytes; or the additional header is missing.
TEST_F(ProfileScreen, AStoredProfileThatCannotBeOpenedSaysWhy)
{
    const std::string Header = DISK + "2D_0007.qvh";
    const auto Replace = [Header](const std::string& Key, const std::string& Value)
    {
        const std::string Stored = FileText(Header);
        const size_t szAt = Stored.find(Key + ":");
        ASSERT_NE(std::string::npos, szAt) << Key;
        const size_t szEnd = Stored.find('\r', szAt);
        std::ofstream(Header, std::ios::binary)
            << Stored.substr(0, szAt) + Key + ":" + Value + Stored.substr(szEnd);
    };
    const struct
    {
        const char* m_pszWhat;
        std::function<void()> m_Spoil;
        // What the reason says.
        std::string m_Reason;
    } Cases[] = {
        {"system calibration 0", [&] { Replace("SYSTEM CALIBRATION", "0"); },
         "Sign(dCU_SysCal > 0)"},
        {"100000 samples", [&] { Replace("SAMPLES", "100000"); }, "NSAMPLES_LIMITS"},
        {"header cut", [&] { std::filesystem::resize_file(Header, 400); },
         "Sign(dPulsesPerMeter)"},
        {"random header",
         [&]
         {
             std::string Bytes(2000, '\0');
             unsigned uSeed = 7;
             for (char& c : Bytes)
                 c = char((uSeed = uSeed * 1103515245u + 12345u) >> 16);
             std::ofstream(Header, std::ios::binary) << Bytes;
         },
         "Sign(dAntSep) > 0"},
        {"additional header missing", [] { std::filesystem::remove(DISK + "2D_0007.add"); },
         DISK + "2D_0007.add"},
    };
    const std::string Error = String(STRING_ERROR_CAPTION);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszWhat);
        EmptyDisk();
        StoreProfile("2D_0007", 10);
        ASSERT_FALSE(HasFatalFailure());
        Case.m_Spoil();
        ASSERT_FALSE(HasFatalFailure());
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        testing::internal::CaptureStdout();
        const int iResult = Screen("2D_0007").Run();
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(6, iResult);
        EXPECT_EQ(1u, Answers.m_nBoxes);
        ASSERT_EQ(1u, Looks.m_Boxes.size());
        Looks.Check();
        ExpectFileErrorBox(Looks.m_Boxes[0], STRING_PROFILE_OPEN_FAILED, Case.m_Reason);
        EXPECT_NE(std::string::npos, Printed.find(Case.m_Reason)) << Printed;
        m_pScreen2D.reset();
    }
}

// ---------------------------------------------------------------------------
// The velocity slider

// Beyond the range of the project's material the velocity takes the
// "User-defined" material, back inside it the project's own; without a
// "User-defined" material the slider keeps to the project's own range.
TEST_F(ProfileScreen, TheVelocitySliderFollowsTheMaterials)
{
    Live().m_AcqMode = AM_WHEEL;
    Live().m_dVelocity = 150;
    const TMaterial* pOwn = Live().m_pMaterial;
    ASSERT_EQ("Dry sand", Text(pOwn->m_Name));
    const auto Expect = [](TProfileScreen& S, double dVelocity, const char* pszMaterial)
    {
        const TProject::TSettings& P = S.m_Project.m_Settings;
        EXPECT_EQ(dVelocity, P.m_dVelocity);
        EXPECT_EQ(pszMaterial, Text(P.m_pMaterial->m_Name));
        EXPECT_NE(std::string::npos, S.TextOf(CONTROL_MATERIAL_LABEL).find(pszMaterial));
        EXPECT_EQ("v " + Text(YString("") + dVelocity), S.TextOf(CONTROL_MIGRATION_VELOCITY));
    };
    {
        TProfileScreen& S = Screen();
        S.Record(Sim(), 20);
        S.Click(CONTROL_MIGRATION);
        S.Do([&S] { EXPECT_TRUE(S.Enabled(CONTROL_MIGRATION_VELOCITY)); });
        S.Edit(CONTROL_MIGRATION_VELOCITY, {SDLK_UP, SDLK_UP, SDLK_UP});
        S.Do([&S, Expect] { Expect(S, 180, "User-defined"); });
        S.Edit(CONTROL_MIGRATION_VELOCITY, {SDLK_DOWN});
        S.Do([&S, Expect] { Expect(S, 170, "Dry sand"); });
        S.Click(CONTROL_MEAS_EXIT);
        EXPECT_EQ(1, S.Run());
        EXPECT_EQ(170, Live().m_dVelocity);
        EXPECT_EQ(pOwn, Live().m_pMaterial);
        m_pScreen2D.reset();
    }
    for (TListIterator<TMaterial> Iter = g_ProjectDeviceGlobals.m_Cfg.m_Materials.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
        if (Iter->m_Name == "User-defined")
            Iter->m_Name = "Custom";
    TProfileScreen& S = Screen();
    S.Record(Sim(), 20);
    S.Click(CONTROL_MIGRATION);
    S.Edit(CONTROL_MIGRATION_VELOCITY, {SDLK_UP});
    S.Do([&S, Expect] { Expect(S, 173, "Dry sand"); });
    S.Click(CONTROL_MEAS_EXIT);
    EXPECT_EQ(1, S.Run());
}
