// The CS project screen on the simulated unit: profiles recorded from the
// simulated CU one line spacing apart, their ".zep" entries and the project
// reopened with them; the repeat of a profile; the set-up's results; the
// refusal of the time mode; the flush timer only while recording; a CU that
// stops answering during the second profile.

#include "app/cs_project_screen.h"

#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/command_recorder.h"
#include "support/general_settings.h"
#include "support/measuring_bench.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace measuring_bench;

const double PULSES_PER_METRE = 1024;
const double LINE_SPACING = 0.5;

std::string ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// ---------------------------------------------------------------------------
// The screen under a script

// The general settings answer the scripted result at once; the CS settings
// run as they are, on keys the test pushed before.
class TTestCS_Screen : public TScriptedMeasScreen<T_CS_ProjectScreen>
{
public:
    void OnTimer(unsigned uID) override
    {
        m_Ticks.push_back({uID, HasMeasThread()});
        T_CS_ProjectScreen::OnTimer(uID);
    }

    bool HasTimer(unsigned uID) const
    {
        for (size_t i = 0; i < m_Interface.m_Timers.GetN(); ++i)
            if (m_Interface.m_Timers[i].m_uID == uID && !m_Interface.m_Timers[i].m_pControl)
                return true;
        return false;
    }

    struct TTick
    {
        unsigned m_uID;
        bool m_bRecording;
    };

    std::vector<TTick> m_Ticks;
    int m_iGeneralResult = 1;
    unsigned m_nGeneralRuns = 0;
    bool m_bRealGeneralSettings = false;

protected:
    int RunGeneralSettings() override
    {
        ++m_nGeneralRuns;
        return m_bRealGeneralSettings ? T_CS_ProjectScreen::RunGeneralSettings() : m_iGeneralResult;
    }
};

// ---------------------------------------------------------------------------
// The fixture

// The measuring bench with the live settings in wheel mode, without the
// remote control, profiles 0.5 m apart.
class CS_ProjectScreen : public TMeasuringBenchTest
{
protected:
    typedef TTestCS_Screen::TStep TStep;

    void SetUp() override
    {
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        TSettings& Live = Live_();
        Live.m_bRemoteControl = false;
        ASSERT_EQ(UNITS_SI, Live.GetUnits());
        ASSERT_FALSE(Live.GetSmallCS_LengthUnits());
        Live.m_dLineSpacings[UNITS_SI][false] = LINE_SPACING;
        ASSERT_EQ(PULSES_PER_METRE, Live.m_pWheel->m_dPulsesPerMeter);
        Sim().Request("radar object 0.3 0.5");
        Sim().Request("wheel-speed 0");
    }

    void TearDown() override
    {
        m_pScreen_.reset();
        TMeasuringBenchTest::TearDown();
    }

    static TSettings& Live_() { return g_ProjectDeviceGlobals.m_Settings; }

    TTestCS_Screen& Screen()
    {
        if (!m_pScreen_)
            m_pScreen_ = std::make_unique<TTestCS_Screen>();
        return *m_pScreen_;
    }

    // The CS settings as they open, left by a push on OK or Cancel: a right
    // turn moves the focus back, from the line spacing round to Cancel, then
    // to OK.
    static void AcceptCS_Settings() { PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN}); }
    static void CancelCS_Settings() { PushKeys({SDLK_RIGHT, SDLK_RETURN}); }

    int Run(const std::deque<TStep>& Steps)
    {
        Screen().m_Steps = Steps;
        return Screen().Run();
    }

    TStep Click(unsigned uID)
    {
        return Do([this, uID] { Screen().OnClick(Screen().m_Interface[uID]); });
    }

    // A recording by the button of uTraces traces, stopped and
    // finished. The wheel turns only once the CU streams, so that the first
    // trace lies at the start of the profile.
    std::vector<TStep> Record(unsigned uButton, unsigned uTraces)
    {
        return {Click(uButton),
                [this] { return Sim().Request("get streaming") == "1"; },
                Do([this, uTraces] { WalkTraces(Sim(), uTraces, 2000); }),
                [this, uTraces] { return Screen().TraceCount() >= uTraces; },
                Do([this] { Screen().OnClick(Screen().m_Interface[CONTROL_START_STOP]); }),
                [this] { return !Screen().HasMeasThread() && !Screen().m_bFinished; }};
    }

    // The project as the file list opens it: its ".zep" and each listed
    // profile from the project's folder.
    struct TReopened
    {
        std::vector<TProject::ProfileMetaData> Profiles;
        std::vector<unsigned> TraceCounts;
    };

    static TReopened Reopen(const std::string& Name)
    {
        TReopened Result;
        TProject Project;
        EXPECT_TRUE(Project.Open(Name.c_str(), Live_(), PT_ZEP)) << Text(GetErrorText());
        EXPECT_TRUE(Project.LoadZEHeaders());
        const TArray<TProject::ProfileMetaData>& Profiles = Project.m_Settings.m_CS_Profiles;
        for (size_t i = 0; i < Profiles.GetN(); ++i)
        {
            Result.Profiles.push_back(Profiles[i]);
            TProject Profile;
            EXPECT_TRUE(Profile.Open(Profiles[i].m_Name, (Name + "/").c_str(), Live_(), PT_2D))
                << Text(GetErrorText());
            Result.TraceCounts.push_back(Profile.m_szNTraces);
        }
        return Result;
    }

    std::unique_ptr<TTestCS_Screen> m_pScreen_;
};

} // namespace

// ---------------------------------------------------------------------------
// Set-up

// The screen sets the live acquisition mode to the wheel. A settings screen
// left with 2 ends it with 2, with 6 passes 6 on; nothing reaches the disk
// either way.
TEST_F(CS_ProjectScreen, ASettingsScreenLeftEndsTheSetUp)
{
    const struct
    {
        const char* pszCase;
        int iGeneral;
        // The CS settings, when they run: false cancels them.
        bool bAcceptCS;
        int iResult;
    } Cases[] = {{"general settings left", 2, true, 2},
                 {"general settings with a lost link", 6, true, 6},
                 {"CS settings cancelled", 1, false, 2}};
    for (const auto& Case : Cases)
    {
        Live_().m_AcqMode = AM_TIME;
        m_pScreen_.reset();
        Screen().m_iGeneralResult = Case.iGeneral;
        EXPECT_EQ(AM_WHEEL, Live_().m_AcqMode) << Case.pszCase;
        if (Case.iGeneral == 1)
            CancelCS_Settings();
        EXPECT_EQ(Case.iResult, Run({})) << Case.pszCase;
        EXPECT_EQ(1u, Screen().m_nGeneralRuns) << Case.pszCase;
        EXPECT_TRUE(std::filesystem::is_empty(DISK)) << Case.pszCase;
    }
}

// The general settings open for a CS project on top of the screen; what they
// accept is saved and becomes the project's.
TEST_F(CS_ProjectScreen, TheGeneralSettingsOpenFirst)
{
    TMountedDisk ConfigDisk("/dev/hdc3", "/mnt/hda3");
    std::filesystem::remove_all("/mnt/hda3/settings.conf");
    Screen().m_bRealGeneralSettings = true;
    GiveAirSignal(Live_());
    PushAcceptGeneralSettings();
    AcceptCS_Settings();
    EXPECT_EQ(1, Run({Do(
                          [this]
                          {
                              const TProject::TSettings& S = Screen().m_Project.m_Settings;
                              EXPECT_EQ(PT_ZEP, S.m_ProjectType);
                              EXPECT_EQ("ZEP_0001", Text(S.m_Name));
                              EXPECT_EQ(AM_WHEEL, S.m_AcqMode);
                              EXPECT_EQ(SYSCAL, S.m_dSysCal);
                          }),
                      Click(CONTROL_MEAS_EXIT)}));
    EXPECT_TRUE(std::filesystem::exists("/mnt/hda3/settings.conf"));
    std::filesystem::remove_all("/mnt/hda3/settings.conf");
}

// A project in the time mode (the general settings chose it) is refused with
// string 213 and 6; the set-up still runs to its end, and nothing is written.
TEST_F(CS_ProjectScreen, TheTimeModeIsRefused)
{
    Screen();
    Live_().m_AcqMode = AM_TIME;
    AcceptCS_Settings();
    PushKeys({SDLK_RETURN});
    EXPECT_EQ(6, Run({}));
    EXPECT_EQ(AM_TIME, Screen().m_Project.m_Settings.m_AcqMode);
    EXPECT_EQ("ZEP_0001", Screen().TextOf(CONTROL_PROJECT_NAME));
    EXPECT_NE(0u, Screen().m_RawTrace.GetN());
    EXPECT_TRUE(Screen().HasTimer(FREE_SPACE_TIMER_ID));
    EXPECT_EQ("0", Sim().Request("get traces"));
    EXPECT_TRUE(std::filesystem::is_empty(DISK));
}

// ---------------------------------------------------------------------------
// Profiles

// Three profiles from the base line, 0.5 m apart on the side of 270 degrees:
// each start opens the next profile at its distance (the label shows it),
// a marker joins the profile's marker file, each end writes its headers and
// then "sync" runs; the flush timer runs
// only while a profile records. The project reopens with its three profiles
// at 0, 0.5 and 1.0 m and every trace recorded; the exit hands the values
// back.
TEST_F(CS_ProjectScreen, SeveralProfilesFromABaseLine)
{
    TCommandRecorder Commands;
    AcceptCS_Settings();
    std::vector<unsigned> Recorded;
    std::deque<TStep> Steps = {Do(
        [this]
        {
            EXPECT_EQ(1, Screen().m_Project.m_Settings.m_CS_Direction);
            EXPECT_FALSE(Screen().IsEnabled(CONTROL_CS_REPEAT_PROFILE));
            EXPECT_FALSE(Screen().IsEnabled(CONTROL_MARKER));
            EXPECT_FALSE(Screen().HasTimer(SYNC_GPR_DATA_TIMER_ID));
            EXPECT_TRUE(std::filesystem::is_empty(DISK));
            Screen().m_Project.m_Settings.m_iContrastValue = 33;
        })};
    for (unsigned uProfile = 1; uProfile <= 3; ++uProfile)
    {
        const std::string Name = "ZEP_0001_P0" + std::to_string(uProfile);
        const std::string Distance[] = {"0.00 m", "0.50 m", "1.00 m"};
        std::vector<TStep> Run = Record(CONTROL_START_STOP, 30);
        Run.insert(
            Run.begin() + 1,
            Do(
                [this, Name, Distance, uProfile, &Commands]
                {
                    EXPECT_EQ(Distance[uProfile - 1], Screen().TextOf(CONTROL_CS_DISTANCE_VALUE));
                    EXPECT_EQ(ReadFile(DISK + "ZEP_0001/" + Name + ".mrk"),
                              "HEADER VERSION:100\r\n");
                    EXPECT_TRUE(std::filesystem::exists(DISK + "ZEP_0001/" + Name + ".qvh"));
                    EXPECT_EQ("sync", Commands.PlainCommands().back());
                    EXPECT_TRUE(Screen().HasTimer(SYNC_GPR_DATA_TIMER_ID));
                    EXPECT_FALSE(Screen().IsEnabled(CONTROL_MEAS_EXIT));
                    EXPECT_FALSE(Screen().IsEnabled(CONTROL_CS_REPEAT_PROFILE));
                    EXPECT_TRUE(Screen().IsEnabled(CONTROL_MARKER));
                }));
        // A marker once the traces have come.
        Run.insert(Run.begin() + 5, Click(CONTROL_MARKER));
        Append(Steps, Run);
        Steps.push_back(Do(
            [this, Name, &Recorded, &Commands]
            {
                EXPECT_TRUE(std::filesystem::exists(DISK + "ZEP_0001/" + Name + ".qvh"));
                EXPECT_EQ("sync", Commands.PlainCommands().back());
                EXPECT_EQ(1u, Screen().m_Project.m_Settings.m_Markers.GetN());
                const std::string Markers = ReadFile(DISK + "ZEP_0001/" + Name + ".mrk");
                EXPECT_EQ(2, std::count(Markers.begin(), Markers.end(), '\n')) << Markers;
                EXPECT_FALSE(Screen().HasTimer(SYNC_GPR_DATA_TIMER_ID));
                EXPECT_TRUE(Screen().IsEnabled(CONTROL_MEAS_EXIT));
                EXPECT_TRUE(Screen().IsEnabled(CONTROL_CS_REPEAT_PROFILE));
                EXPECT_EQ(Text(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_START)),
                          Screen().TextOf(CONTROL_START_STOP));
                Recorded.push_back(Screen().TraceCount());
            }));
    }
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    EXPECT_EQ(1, Run(Steps));
    EXPECT_EQ(33, Live_().m_iContrastValue);
    EXPECT_EQ(AM_WHEEL, Live_().m_AcqMode);

    // Before each start and after each profile's headers.
    EXPECT_EQ(std::vector<std::string>(6, "sync"), StandInToolCalls(Commands.PlainCommands()));
    Commands.ExpectJournalShowsTheStandIns();
    for (const TTestCS_Screen::TTick& Tick : Screen().m_Ticks)
    {
        if (Tick.m_uID == SYNC_GPR_DATA_TIMER_ID)
        {
            EXPECT_TRUE(Tick.m_bRecording);
        }
    }

    const std::string Zep = ReadFile(DISK + "ZEP_0001/ZEP_0001.zep");
    for (const char* pszLine :
         {"ZEP_0001_P01\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:0.0000\r\n",
          "ZEP_0001_P02\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:0.5000\r\n",
          "ZEP_0001_P03\r\nX_LENGTH:0\r\nX_ANGLE:270\r\nX_DIST2BASE:1.0000\r\n"})
        EXPECT_NE(std::string::npos, Zep.find(pszLine)) << Zep;
    m_pScreen_.reset();
    const TReopened Project = Reopen("ZEP_0001");
    ASSERT_EQ(3u, Project.Profiles.size());
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i + 1, Project.Profiles[i].m_szIndex);
        EXPECT_EQ(270, Project.Profiles[i].m_Angle);
        EXPECT_FLOAT_EQ(float(i * LINE_SPACING), Project.Profiles[i].m_fDistToBase);
        EXPECT_GE(Recorded[i], 30u);
    }
    EXPECT_EQ(Recorded, Project.TraceCounts);
}

// The repeat button stays disabled until a profile has finished; then it
// records the current profile again at its distance, in place of the first
// recording. The project on the side of 90 degrees lists that one profile.
TEST_F(CS_ProjectScreen, TheRepeatButtonRecordsTheCurrentProfileAgain)
{
    AcceptCS_Settings();
    unsigned uFirst = 0, uSecond = 0;
    std::deque<TStep> Steps = {Do(
        [this]
        {
            EXPECT_FALSE(Screen().IsEnabled(CONTROL_CS_REPEAT_PROFILE));
            // A press before the first profile records nothing.
            Screen().OnClick(Screen().m_Interface[CONTROL_CS_REPEAT_PROFILE]);
            EXPECT_FALSE(Screen().HasMeasThread());
            EXPECT_TRUE(std::filesystem::is_empty(DISK));
            Screen().m_Project.m_Settings.m_CS_Direction = 0;
        })};
    Append(Steps, Record(CONTROL_START_STOP, 60));
    Steps.push_back(Do([&] { uFirst = Screen().TraceCount(); }));
    Append(Steps, Record(CONTROL_CS_REPEAT_PROFILE, 20));
    Steps.push_back(Do(
        [&]
        {
            uSecond = Screen().TraceCount();
            EXPECT_EQ("0.00 m", Screen().TextOf(CONTROL_CS_DISTANCE_VALUE));
            EXPECT_EQ(Text(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_CS_DIRECTION_CLEAR)),
                      Screen().TextOf(CONTROL_CS_DIRECTION_VALUE));
            EXPECT_TRUE(Screen().m_bContinueProfile);
        }));
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    EXPECT_EQ(1, Run(Steps));
    EXPECT_GE(uFirst, 60u);
    EXPECT_LT(uSecond, uFirst);
    m_pScreen_.reset();
    const TReopened Project = Reopen("ZEP_0001");
    ASSERT_EQ(1u, Project.Profiles.size());
    EXPECT_EQ("ZEP_0001_P01", Text(Project.Profiles[0].m_Name));
    EXPECT_EQ(90, Project.Profiles[0].m_Angle);
    EXPECT_EQ(std::vector<unsigned>{uSecond}, Project.TraceCounts);
}

// A profile is listed, with its header, from its start, recorded anew as
// well: while it records, the project opens from the disk, as after a crash
// or a power cut, with the profile and the traces it holds.
TEST_F(CS_ProjectScreen, AProfileOpensFromTheDiskWhileItRecords)
{
    AcceptCS_Settings();
    const TStep Reopened = Do(
        []
        {
            const TReopened Project = Reopen("ZEP_0001");
            ASSERT_EQ(1u, Project.Profiles.size());
            EXPECT_EQ("ZEP_0001_P01", Text(Project.Profiles[0].m_Name));
            EXPECT_GE(Project.TraceCounts.at(0), 20u);
        });
    std::deque<TStep> Steps;
    for (const unsigned uButton : {CONTROL_START_STOP, CONTROL_CS_REPEAT_PROFILE})
    {
        std::vector<TStep> Run = Record(uButton, 20);
        // Before the stop.
        Run.insert(Run.begin() + 4, Reopened);
        Append(Steps, Run);
    }
    Steps.push_back(Click(CONTROL_MEAS_EXIT));
    EXPECT_EQ(1, Run(Steps));
}

// With the remote control on, the CU's hand-grip buttons are read once
// before each profile starts; without it, never.
TEST_F(CS_ProjectScreen, TheRemoteControlReadsTheHandGripBeforeTheStart)
{
    for (const bool bRemote : {false, true})
    {
        Live_().m_bRemoteControl = bRemote;
        m_pScreen_.reset();
        AcceptCS_Settings();
        std::deque<TStep> Steps = {Do([this] { Sim().Request("clear-journal"); })};
        Append(Steps, Record(CONTROL_START_STOP, 5));
        Steps.push_back(Click(CONTROL_MEAS_EXIT));
        EXPECT_EQ(1, Run(Steps)) << bRemote;
        std::vector<unsigned> Codes;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            if (Entry.wCode == 93 || Entry.wCode == 12)
                Codes.push_back(Entry.wCode);
        EXPECT_EQ(bRemote ? std::vector<unsigned>({93, 12}) : std::vector<unsigned>({12}), Codes)
            << bRemote;
    }
}

// The CU stops answering during the second profile: the screen reports the
// lost link (string 66) and ends with 6. The project reopens with both
// profiles, the second holding the traces recorded before the loss.
TEST_F(CS_ProjectScreen, ALostLinkDuringTheSecondProfileKeepsBothProfiles)
{
    AcceptCS_Settings();
    unsigned uFirst = 0, uBeforeLoss = 0;
    std::deque<TStep> Steps;
    Append(Steps, Record(CONTROL_START_STOP, 20));
    Append(Steps, {Do([&] { uFirst = Screen().TraceCount(); }), Click(CONTROL_START_STOP),
                   [this] { return Sim().Request("get streaming") == "1"; },
                   Do([this] { Sim().Request("wheel-speed 2000"); }),
                   [this] { return Screen().TraceCount() >= 10; },
                   Do([this] { Sim().Request("mute on"); }),
                   [&]
                   {
                       if (!Screen().HasLinkError())
                           return false;
                       uBeforeLoss = Screen().TraceCount();
                       PushKeys({SDLK_RETURN});
                       return true;
                   }});
    EXPECT_EQ(6, Run(Steps));
    Sim().Request("mute off");
    EXPECT_FALSE(Screen().HasMeasThread());
    const unsigned uRecorded = Screen().TraceCount();
    EXPECT_GE(uRecorded, uBeforeLoss);
    m_pScreen_.reset();
    const TReopened Project = Reopen("ZEP_0001");
    ASSERT_EQ(2u, Project.Profiles.size());
    EXPECT_FLOAT_EQ(float(LINE_SPACING), Project.Profiles[1].m_fDistToBase);
    EXPECT_EQ(std::vector<unsigned>({uFirst, uRecorded}), Project.TraceCounts);
    EXPECT_GE(uRecorded, 10u);
}
