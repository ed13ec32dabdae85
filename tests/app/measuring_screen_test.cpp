// How the recording screens (2D profile, CS project, 3D grid) begin and end
// a recording on the simulated unit, against the CU simulator: a start whose
// files the project disk does not take, losses on the cable at a run's
// start and stop, a disk that fills while a profile records or before it
// ends, and a quit request of the display while a recording runs, which
// unwinds the screen by an exception.

#include "YRB_YTL/termination.h"
#include "app/2d_project_screen.h"
#include "app/3d_project_screen.h"
#include "app/cs_project_screen.h"
#include "app/remote_control_handler.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/box_looks.h"
#include "support/general_settings.h"
#include "support/header_value.h"
#include "support/held_receiver.h"
#include "support/key_driver.h"
#include "support/live_settings.h"
#include "support/lossy_cable.h"
#include "support/measuring_bench.h"
#include "support/settings_disk.h"
#include "support/small_disk.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

using namespace measuring_bench;

const unsigned short START_COMMAND = 12;
const unsigned short BUTTONS_COMMAND = 93;
const unsigned SAMPLES = 512;
// The factory wheel.
const double PULSES_PER_METRE = 1024;

std::string FirstLine(const std::string& Text)
{
    return Text.substr(0, Text.find('\n'));
}

// Every file and folder of the project disk, with its size.
std::set<std::string> DiskEntries()
{
    std::set<std::string> Entries;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(DISK))
        Entries.insert(Entry.path().string() + " " +
                       (Entry.is_regular_file() ? std::to_string(Entry.file_size()) : "folder"));
    return Entries;
}

// While set, the measuring thread of a recording screen is held before it
// takes the next batch, as a busy unit's may be; g_bMeasuringWaits says
// that it waits there.
std::atomic<bool> g_bMeasuringHeld{false};
std::atomic<bool> g_bMeasuringWaits{false};

// A recording screen whose general settings are accepted at once; the CS
// settings run as they are, on keys the test pushed before.
template <class TScreen> class TAcceptedScreen : public TScriptedMeasScreen<TScreen>
{
public:
    bool MeasCallback(T_CU_Link::TMeasElemEnum& Enum, long lInterval) override
    {
        while (g_bMeasuringHeld)
        {
            g_bMeasuringWaits = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        g_bMeasuringWaits = false;
        return TScriptedMeasScreen<TScreen>::MeasCallback(Enum, lInterval);
    }

protected:
    int RunGeneralSettings() override { return 1; }
};

// The measuring bench in wheel mode on the factory wheel, without the
// remote control, with the configuration disk for the settings screens'
// saves: profiles at 1 cm points, CS profiles 0.5 m apart.
class RecordingScreens : public TMeasuringBenchTest
{
protected:
    typedef std::function<bool()> TStep;

    void SetUp() override
    {
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pConfigDisk = std::make_unique<TSettingsDisk>();
        TSettings& S = Live();
        S.m_AcqMode = AM_WHEEL;
        S.m_bRemoteControl = false;
        S.m_Units = UNITS_SI;
        S.m_bSmall2D_LengthUnits = false;
        S.m_dPointIntervals[UNITS_SI][false] = 0.01;
        ASSERT_FALSE(S.GetSmallCS_LengthUnits());
        S.m_dLineSpacings[UNITS_SI][false] = 0.5;
        ASSERT_EQ(PULSES_PER_METRE, S.m_pWheel->m_dPulsesPerMeter);
        Sim().Request("radar object 0.3 0.5");
        Sim().Request("wheel-speed 0");
    }

    // The small disk goes before the bench's own.
    void TearDown() override
    {
        m_pSmallDisk.reset();
        m_pConfigDisk.reset();
        TMeasuringBenchTest::TearDown();
    }

    // The value of a header line "KEY:value" of the file; empty without one.
    static std::string HeaderValue(const std::string& Path, const std::string& Key)
    {
        return ::HeaderValue(FileText(Path), Key);
    }

    std::vector<unsigned short> Commands()
    {
        std::vector<unsigned short> Codes;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            Codes.push_back(Entry.wCode);
        return Codes;
    }

    size_t ButtonPolls()
    {
        const std::vector<unsigned short> Codes = Commands();
        return static_cast<size_t>(std::count(Codes.begin(), Codes.end(), BUTTONS_COMMAND));
    }

    // A recording of the screen, started by uStarts pushes of start/stop
    // (a grid's: the grid's start and its first line's), the wheel walking
    // on, and once a few traces are stored, Then(Screen): the screen's
    // result. A screen still up at the hang limit fails the test.
    template <class TScreen>
    int RecordUntil(unsigned uStarts, const std::function<void(TAcceptedScreen<TScreen>&)>& Then)
    {
        TAcceptedScreen<TScreen> Screen;
        for (unsigned u = 0; u < uStarts; ++u)
            Screen.m_Steps.push_back(
                Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }));
        Append(Screen.m_Steps, {[this] { return Sim().Request("get streaming") == "1"; },
                                Do([this] { Sim().Request("wheel-speed 300"); }),
                                [&Screen] { return Screen.TraceCount() >= 5; },
                                Do([&Screen, &Then] { Then(Screen); }), [] { return false; }});
        return Screen.Run();
    }

    // The CU goes mute right after OnMute.
    template <class TScreen>
    int RecordUntilTheCU_IsLost(unsigned uStarts, const std::function<void()>& OnMute)
    {
        return RecordUntil<TScreen>(uStarts,
                                    [this, &OnMute](TAcceptedScreen<TScreen>&)
                                    {
                                        OnMute();
                                        Sim().Request("mute on");
                                    });
    }

    // The crew pushes Stop, right after the CU's control line AtStop where
    // one is given; the CU's stream, its interval into uInterval.
    template <class TScreen>
    int RecordAndStop(unsigned uStarts, unsigned& uInterval, const std::string& AtStop = "")
    {
        return RecordUntil<TScreen>(uStarts,
                                    [this, &uInterval, &AtStop](TAcceptedScreen<TScreen>& Screen)
                                    {
                                        uInterval = std::stoul(Sim().Request("get interval"));
                                        if (!AtStop.empty())
                                            Sim().Request(AtStop);
                                        Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]);
                                    });
    }

    // A recording of the screen's own by its start/stop button, stopped once
    // the CU sent uTraces traces and finished.
    template <class TScreen> std::vector<TStep> Record(TScreen& Screen, unsigned uTraces)
    {
        return {Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                [this] { return Sim().Request("get streaming") == "1"; },
                Do([this, uTraces] { WalkTraces(Sim(), uTraces, 2000); }),
                [&Screen, uTraces] { return Screen.TraceCount() >= uTraces; },
                Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                [&Screen] { return !Screen.HasMeasThread(); }};
    }

    // The traces the profile's trace file holds.
    static uintmax_t StoredTraces(const std::string& Stem)
    {
        return std::filesystem::file_size(Stem + ".qv3") / (SAMPLES * sizeof(int16_t));
    }

    // The profile's header counts the traces its trace file holds, which
    // are at least one, and its stop position lies where they end.
    static void ExpectHeaderCountsTheStoredTraces(const std::string& Stem, unsigned uInterval)
    {
        const uintmax_t Stored = StoredTraces(Stem);
        EXPECT_LT(0u, Stored);
        EXPECT_EQ(std::to_string(Stored), HeaderValue(Stem + ".qvh", "LAST TRACE"));
        EXPECT_NEAR(Stored * uInterval / PULSES_PER_METRE,
                    std::atof(HeaderValue(Stem + ".qvh", "STOP POSITION").c_str()), 1e-6);
    }

    // While a run records: the cable loses data packets until the link
    // counted a trace lost. A packet lost may hold no trace (a battery
    // value, a keep-alive position), which no count shows.
    void LoseATrace()
    {
        Sim().Request("lose packet every 3");
        EXPECT_TRUE(Eventually([] { return Link().GetLostTraces() > 0; })) << "no trace lost";
        Sim().Request("lose off");
    }

    // For a case whose run ended otherwise than it should: the CU's journal
    // with the stamps of its answers, and the texts of the boxes shown.
    std::string Trail(const std::string& Boxes)
    {
        return "\nthe CU's journal:" + JournalLines(Sim().Journal()) +
               "\nthe boxes' texts: " + Boxes;
    }

    std::unique_ptr<TSettingsDisk> m_pConfigDisk;
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
};

// The failure lines of a box (those after the resource string's), joined.
std::string FailureLines(const TBoxLooks::TBox& Box, unsigned uText)
{
    const std::string Said = String(uText);
    const size_t szSaid = size_t(std::count(Said.begin(), Said.end(), '\n')) + 1;
    std::string Lines;
    for (size_t szLine = szSaid; szLine < Box.m_Lines.size(); ++szLine)
        Lines += Box.m_Lines[szLine] + "\n";
    return Lines;
}

size_t Occurrences(const std::string& Text, const std::string& Part)
{
    size_t n = 0;
    for (size_t szAt = Text.find(Part); szAt != std::string::npos; szAt = Text.find(Part, szAt + 1))
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// A start the disk refuses

// A start whose files the project disk does not take (not a block free)
// records nothing: it closes the screen with the project error (string 67)
// and the file that failed under it, the CU is never told to start a stream
// (command 12), and nothing the start created stays on the disk. So for the
// 2D screen's start and its next profile, and the CS screen's first and a
// later profile; what was recorded before stays as it was.
TEST_F(RecordingScreens, AStartTheDiskRefusesStartsNoStreamAndLeavesNothing)
{
    const struct
    {
        const char* pszCase;
        bool bCS;
        // A profile recorded before the disk is full.
        bool bAfterAProfile;
        // The file the report names.
        std::string Refused;
        // The boxes shown: the next 2D profile first saves the finished
        // one's additional header, which the full disk refuses as well.
        unsigned nBoxes;
    } Cases[] = {
        {"2D start", false, false, "2D_0001.mrk", 1},
        {"2D next profile", false, true, "2D_0002.mrk", 2},
        {"CS first profile", true, false, "ZEP_0001.zep", 1},
        {"CS later profile", true, true, "ZEP_0001_P02.mrk", 1},
    };
    const std::string Written = FirstLine(String(STRING_PROJECT_WRITE_FAILED));
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pSmallDisk = std::make_unique<TSmallDisk>("1m");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
        std::set<std::string> Before;
        const auto Fill = [this, &Before]
        {
            TSmallDisk::Fill();
            Before = DiskEntries();
            Sim().Request("clear-journal");
        };
        TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        int iResult = 0;
        if (Case.bCS)
        {
            TAcceptedScreen<T_CS_ProjectScreen> Screen;
            if (Case.bAfterAProfile)
                Append(Screen.m_Steps, Record(Screen, 20));
            Append(Screen.m_Steps,
                   {Do(Fill),
                    Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); })});
            // The CS settings: a right turn moves the focus from the line
            // spacing round to Cancel, a second to OK.
            PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
            iResult = Screen.Run();
            EXPECT_FALSE(Screen.HasMeasThread());
        }
        else
        {
            TAcceptedScreen<T_2D_ProjectScreen> Screen;
            if (Case.bAfterAProfile)
                Append(Screen.m_Steps, Record(Screen, 20));
            const unsigned uButton = Case.bAfterAProfile ? CONTROL_NEW_PROFILE : CONTROL_START_STOP;
            Append(Screen.m_Steps,
                   {Do(Fill),
                    Do([&Screen, uButton] { Screen.OnClick(Screen.m_Interface[uButton]); })});
            iResult = Screen.Run();
            EXPECT_FALSE(Screen.HasMeasThread());
        }
        EXPECT_EQ(6, iResult);
        EXPECT_EQ(Case.nBoxes, Answers.m_nBoxes) << Answers.m_Texts;
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Written)) << Answers.m_Texts;
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(Case.Refused)) << Answers.m_Texts;
        const std::vector<unsigned short> Codes = Commands();
        EXPECT_EQ(Codes.end(), std::find(Codes.begin(), Codes.end(), START_COMMAND));
        EXPECT_EQ(Before, DiskEntries());
        m_pSmallDisk.reset();
    }
}

// ---------------------------------------------------------------------------
// Losses at a run's edges

namespace
{

// The traces of a profile's data file, of SAMPLES samples each.
std::vector<std::vector<int16_t>> ProfileTraces(const std::string& Stem)
{
    std::ifstream File(Stem + ".qv3", std::ios::binary);
    std::vector<std::vector<int16_t>> Traces;
    std::vector<int16_t> Trace(SAMPLES);
    while (File.read(reinterpret_cast<char*>(Trace.data()), SAMPLES * sizeof(int16_t)))
        Traces.push_back(Trace);
    return Traces;
}

} // namespace

// A 2D and a CS profile recorded by their own screens while the cable loses
// the run's first packet, the packet before the stop (the wheel still
// walking), or that and the stream's last position: every stored trace is
// the trace sent under its number or a zero trace, the header counts the
// traces stored, and the run's end reports every loss, those at its edges
// too: traces lost before the first trace move every trace, which the
// report says; those lost after the last are counted from the stream's
// last position, or said to be lost when it was lost as well.
TEST_F(RecordingScreens, LossesAtARunsEdgesAreReported)
{
    const unsigned TRACES = 40;
    const struct
    {
        const char* pszCase;
        bool bCS;
        std::string Stem;
    } Screens[] = {
        {"2D profile", false, DISK + "2D_0001"},
        {"CS profile", true, DISK + "ZEP_0001/ZEP_0001_P01"},
    };
    for (const auto& Profile : Screens)
        for (const TCableLoss& Loss : CableLosses())
        {
            if (Loss.m_Where == TCableLoss::AMID)
                continue;
            SCOPED_TRACE(std::string(Profile.pszCase) + ", " + Loss.m_pszName);
            EmptyDisk();
            TLossyCable Cable(Sim(), Loss);
            const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
            const auto Steps = [&](auto& Screen) -> std::deque<TStep>
            {
                return {Do([&] { Cable.StartLosing(); }),
                        Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                        [this] { return Sim().Request("get streaming") == "1"; },
                        Do([this] { WalkTraces(Sim(), 2 * TRACES, 2000); }),
                        [&Screen] { return Screen.TraceCount() >= TRACES; },
                        Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                        [&Screen] { return !Screen.HasMeasThread(); },
                        Do([&Screen] { Screen.m_Interface.Deactivate(1); })};
            };
            testing::internal::CaptureStdout();
            if (Profile.bCS)
            {
                TAcceptedScreen<T_CS_ProjectScreen> Screen;
                Screen.m_Steps = Steps(Screen);
                PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
                EXPECT_EQ(1, Screen.Run());
            }
            else
            {
                TAcceptedScreen<T_2D_ProjectScreen> Screen;
                Screen.m_Steps = Steps(Screen);
                EXPECT_EQ(1, Screen.Run());
            }
            const std::string Printed = testing::internal::GetCapturedStdout();
            Sim().Request("wheel-speed 0");
            EXPECT_TRUE(Eventually([this] { return Sim().Request("get streaming") == "0"; }));
            EXPECT_TRUE(Cable.HasLost()) << "the cable lost nothing";
            const unsigned long ulSent = std::stoul(Sim().Request("get traces"));
            const uint32_t uInterval = std::stoul(Sim().Request("get interval"));
            const std::vector<std::vector<int16_t>> Stored = ProfileTraces(Profile.Stem);
            EXPECT_EQ(std::to_string(Stored.size()),
                      HeaderValue(Profile.Stem + ".qvh", "LAST TRACE"));
            ExpectLossesReported(ExpectedLosses(Loss, Stored, ulSent, uInterval, true, false),
                                 Answers, Printed);
        }
}

// ---------------------------------------------------------------------------
// A disk that fills

// A 2D and a CS profile whose project disk fills while they record, the
// CU's wheel turning on, as far as it takes, until the unit stops its
// stream: the recording ends at once with the project error, in one box
// that names the trace file the disk did not take on lines that fit,
// printed whole with the system's reason; the unit stops the CU's stream.
// The profile's header counts the traces stored and its stop position lies
// where they end: the traces left the room its headers need.
TEST_F(RecordingScreens, ADiskThatFillsWhileRecordingLeavesHeadersThatCountTheTraces)
{
    // The start's files and some sixty traces of 1 KiB, beside the headers'
    // room.
    const uint64_t FREE_AT_START = 96 * 1024;
    const struct
    {
        const char* pszCase;
        bool bCS;
        std::string Stem;
    } Cases[] = {
        {"2D profile", false, DISK + "2D_0001"},
        {"CS profile", true, DISK + "ZEP_0001/ZEP_0001_P01"},
    };
    const std::string Error = String(STRING_ERROR_CAPTION);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pSmallDisk = std::make_unique<TSmallDisk>("1m");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
        Sim().Request("clear-journal");
        unsigned uInterval = 0;
        const auto Steps = [&](auto& Screen)
        {
            Append(Screen.m_Steps,
                   {Do([] { TSmallDisk::LeaveFree(FREE_AT_START); }),
                    Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                    [this] { return Sim().Request("get streaming") == "1"; },
                    Do(
                        [this, &uInterval]
                        {
                            uInterval = std::stoul(Sim().Request("get interval"));
                            Sim().Request("wheel-speed 4000");
                        })});
        };
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        int iResult = 0;
        testing::internal::CaptureStdout();
        if (Case.bCS)
        {
            TAcceptedScreen<T_CS_ProjectScreen> Screen;
            Steps(Screen);
            // The CS settings: a right turn moves the focus from the line
            // spacing round to Cancel, a second to OK.
            PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
            iResult = Screen.Run();
            EXPECT_FALSE(Screen.HasMeasThread());
        }
        else
        {
            TAcceptedScreen<T_2D_ProjectScreen> Screen;
            Steps(Screen);
            iResult = Screen.Run();
            EXPECT_FALSE(Screen.HasMeasThread());
        }
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(6, iResult) << Trail(Answers.m_Texts);
        // The wheel still turns: only the unit's stop ends the stream.
        EXPECT_TRUE(Eventually([this] { return Sim().Request("get streaming") == "0"; }))
            << "the unit did not stop the CU" << Trail(Answers.m_Texts);
        Sim().Request("wheel-speed 0");
        ASSERT_EQ(1u, Looks.m_Boxes.size()) << Answers.m_Texts;
        Looks.Check();
        ExpectFileErrorBox(Looks.m_Boxes[0], STRING_PROJECT_WRITE_FAILED, Case.Stem + ".qv3");
        EXPECT_NE(std::string::npos, Printed.find(Case.Stem + ".qv3\" (error code: 0x0000001C"))
            << Printed;
        ExpectHeaderCountsTheStoredTraces(Case.Stem, uInterval);
        m_pSmallDisk.reset();
    }
}

// A CS profile that ends once the disk has no free block, by its stop or
// by a lost CU: its headers cannot be written, and the one box that says
// so names each of them once, the project's list and the profile's own
// header; the lost CU's own report follows it.
TEST_F(RecordingScreens, ACS_ProfileEndedOnAFullDiskNamesEachHeaderOnce)
{
    const struct
    {
        const char* pszCase;
        bool bCU_Lost;
        unsigned nBoxes;
    } Cases[] = {{"stopped", false, 1}, {"CU lost", true, 2}};
    const std::string Error = String(STRING_ERROR_CAPTION);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pSmallDisk = std::make_unique<TSmallDisk>("1m");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        int iResult = 0;
        {
            TAcceptedScreen<T_CS_ProjectScreen> Screen;
            std::vector<TStep> Steps = Record(Screen, 20);
            // In the place of the stop and its end.
            Steps.erase(Steps.end() - 2, Steps.end());
            Steps.push_back(Do([] { TSmallDisk::Fill(); }));
            if (Case.bCU_Lost)
                Steps.push_back(Do([this] { Sim().Request("mute on"); }));
            else
                Steps.push_back(
                    Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }));
            Append(Screen.m_Steps, Steps);
            PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
            iResult = Screen.Run();
        }
        Sim().Request("mute off");
        EXPECT_EQ(6, iResult);
        ASSERT_EQ(Case.nBoxes, Looks.m_Boxes.size()) << Answers.m_Texts;
        Looks.Check();
        const std::string Failure = FailureLines(Looks.m_Boxes[0], STRING_PROJECT_WRITE_FAILED);
        EXPECT_EQ(1u, Occurrences(Failure, DISK + "ZEP_0001/ZEP_0001.zep")) << Failure;
        EXPECT_EQ(1u, Occurrences(Failure, DISK + "ZEP_0001/ZEP_0001_P01.qvh")) << Failure;
        m_pSmallDisk.reset();
    }
}

// ---------------------------------------------------------------------------
// A quit request while recording

namespace
{

// The grid of two lines parallel to Y of 100 points, ten parallel to X of
// 12, on a wheel of 1000 pulses a metre: 25 pulses a trace, one trace a
// point.
const double GRID_X = 0.275;
const double GRID_Y = 2.475;
const char* const GRID_WHEEL = "User wheel";

// The screen built, run with no parent and destroyed: a quit request
// unwinds it, as it unwinds every screen on its way to main.
template <class TScreen> void RunScreen()
{
    TScreen Screen;
    Screen.m_Interface.Activate(Screen, nullptr);
}

const TWheel* FindWheel(const char* pszName)
{
    const TList<TWheel>& Wheels = g_ProjectDeviceGlobals.m_Cfg.m_Wheels;
    for (TListConstIterator<TWheel> Iter = Wheels.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if (Iter->m_Name == pszName)
            return &*Iter;
    return nullptr;
}

// Whether each point of the grid's first line parallel to Y holds a trace.
std::vector<bool> FirstLinePoints()
{
    TProject Grid;
    std::vector<bool> Points;
    EXPECT_TRUE(Grid.Open("3D_0001", Live(), PT_3D)) << Text(GetErrorText());
    Grid.SelectVertProfile(0, TProject::WHOLE_LINE);
    std::vector<int16_t> Trace(SAMPLES);
    for (unsigned u = 0; u < Grid.GetGridGeometry().m_szNP; ++u)
    {
        EXPECT_TRUE(Grid.LoadTraces(TSegment<unsigned>(u, u + 1), Trace.data(), nullptr));
        Points.push_back(std::any_of(Trace.begin(), Trace.end(), [](int16_t n) { return n != 0; }));
    }
    return Points;
}

// The air signal known, the grid's size and its lines one spacing apart
// (the CS profile starts on the base line whatever the spacing), and the
// hand grip's remote control on or off; the settings.
TSettings& GridSettings(bool bRemoteControl)
{
    GiveAirSignal(Live());
    TSettings& S = Live();
    S.m_bSmall3D_LengthUnits = false;
    S.m_GridSizes[UNITS_SI][false] = TSize<double>(GRID_X, GRID_Y);
    S.m_dLineSpacings[UNITS_SI][false] = GRID_X;
    S.m_bRemoteControl = bRemoteControl;
    return S;
}

// The stops the CU holds let through once half the hang limit passed, so
// that a screen whose quit waits for them fails the test instead of
// hanging it.
class TStopsLetThrough
{
public:
    TStopsLetThrough(TCuSimulator& Sim, bool bHeld)
    {
        if (bHeld)
            m_Watch = std::thread(
                [this, &Sim, Ended = m_Ended.get_future()]
                {
                    if (Ended.wait_for(HANG_LIMIT / 2) == std::future_status::ready)
                        return;
                    m_bLetThrough = true;
                    Sim.Request("release 13");
                });
    }
    ~TStopsLetThrough() { Finish(); }

    TStopsLetThrough(const TStopsLetThrough&) = delete;
    TStopsLetThrough& operator=(const TStopsLetThrough&) = delete;

    // Once the screen came back: whether the stops had to be let through.
    bool Finish()
    {
        if (m_Watch.joinable())
        {
            m_Ended.set_value();
            m_Watch.join();
        }
        return m_bLetThrough;
    }

private:
    std::promise<void> m_Ended;
    std::atomic<bool> m_bLetThrough{false};
    std::thread m_Watch;
};

// The hand grip's remote control, polling as it does beside every screen
// the main menu opens.
class TRemoteControlPolls
{
public:
    TRemoteControlPolls() { EXPECT_TRUE(g_RemoteControlHandler.Start()); }
    ~TRemoteControlPolls() { g_RemoteControlHandler.Stop(); }

    TRemoteControlPolls(const TRemoteControlPolls&) = delete;
    TRemoteControlPolls& operator=(const TRemoteControlPolls&) = delete;
};

} // namespace

// A quit request of the display (as Ctrl-C on the unit's run, or its
// window's close, gives it) while a 2D profile, a CS profile or a 3D grid
// line records: the exception unwinds the screen, which ends the recording
// as its stop does. Every trace the CU sent is stored, the CU stops
// streaming, and the profile's header names the last trace and the stop
// position of the traces stored; the grid line, recorded past 97 % of its
// points, is filled to its end as a stopped line is. So also when the CU
// hears none of the stops and streams on: the quit comes back once the
// last stop has waited as long as a lost CU is waited for, and only then
// are the stops let through. A quit still waiting for them at half the
// hang limit has them let through, and fails. The hand grip's remote
// control runs as in the program, and nothing is pressed after the quit
// request: once the screen is gone the grip is polled again, so that the
// key main then waits for may come from it, from a grid (which has the
// grip to itself from its start on) as from a profile.
TEST_F(RecordingScreens, AQuitWhileRecordingEndsTheRecordingAsItsStopDoes)
{
    // Traces of a line of 100 points that its stop accepts.
    const unsigned GRID_TRACES = 98;
    const auto ProfileStored = [](const std::string& Stem)
    {
        return [Stem](unsigned uTraces, unsigned uInterval)
        {
            EXPECT_EQ(std::to_string(uTraces), HeaderValue(Stem + ".qvh", "LAST TRACE"));
            EXPECT_NEAR(uTraces * uInterval / PULSES_PER_METRE,
                        std::atof(HeaderValue(Stem + ".qvh", "STOP POSITION").c_str()), 1e-6);
            EXPECT_EQ(uTraces * SAMPLES * sizeof(int16_t),
                      std::filesystem::file_size(Stem + ".qv3"));
        };
    };
    const struct
    {
        const char* pszCase;
        std::function<void()> Run;
        // What the settings screens and the start take.
        std::vector<SDLKey> Keys;
        const TWheel* pWheel;
        unsigned uTraces;
        std::function<void(unsigned, unsigned)> ExpectStored;
    } Cases[] = {
        {"2D profile",
         RunScreen<T_2D_ProjectScreen>,
         {SDLK_RETURN, SDLK_RETURN},
         Live().m_pWheel,
         30,
         ProfileStored(DISK + "2D_0001")},
        // The CS settings: a right turn moves the focus from the line
        // spacing round to Cancel, a second to OK.
        {"CS profile",
         RunScreen<T_CS_ProjectScreen>,
         {SDLK_RETURN, SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN},
         Live().m_pWheel,
         30,
         ProfileStored(DISK + "ZEP_0001/ZEP_0001_P01")},
        // The grid settings alike; then the start of the grid and of its
        // first line.
        {"3D grid line",
         RunScreen<T_3D_ProjectScreen>,
         {SDLK_RETURN, SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN, SDLK_RETURN},
         FindWheel(GRID_WHEEL),
         GRID_TRACES,
         [](unsigned, unsigned) {
             EXPECT_EQ(std::vector<bool>(100, true), FirstLinePoints())
                 << "the points holding a trace";
         }},
    };
    TSettings& S = GridSettings(true);
    const TRemoteControlPolls RemoteControl;
    for (const bool bStopsHeld : {false, true})
        for (const auto& Case : Cases)
        {
            SCOPED_TRACE(std::string(Case.pszCase) + (bStopsHeld ? ", every stop held" : ""));
            EmptyDisk();
            ASSERT_NE(nullptr, Case.pWheel);
            S.m_pWheel = Case.pWheel;
            // The run's stop, its repeats and the abort's.
            for (unsigned i = 0; bStopsHeld && i < CU_STOP_REPEATS + 2; ++i)
                Sim().Request("next 13 hold");
            unsigned uInterval = 0;
            for (const SDLKey Key : Case.Keys)
                PushKeys({Key});
            TKeyDriver Driver(
                {{"the CU streams", [this] { return Sim().Request("get streaming") == "1"; },
                  [&]
                  {
                      uInterval = std::stoul(Sim().Request("get interval"));
                      WalkTraces(Sim(), Case.uTraces, 2000);
                  }},
                 {"the CU sent the traces",
                  [&] { return std::stoul(Sim().Request("get traces")) >= Case.uTraces; },
                  []
                  {
                      SDL_Event Quit{};
                      Quit.type = SDL_QUIT;
                      SDL_PushEvent(&Quit);
                  }}},
                std::chrono::milliseconds(HANG_LIMIT));
            TStopsLetThrough LetThrough(Sim(), bStopsHeld);
            EXPECT_THROW(Case.Run(), TTerminationException);
            EXPECT_FALSE(LetThrough.Finish()) << "the quit waited for the stops";
            EXPECT_EQ("", Driver.Finish());
            const size_t szPolls = ButtonPolls();
            EXPECT_TRUE(Eventually([&] { return ButtonPolls() >= szPolls + 2; }))
                << "the hand grip is not polled after the quit";
            if (bStopsHeld)
                Sim().Request("release 13");
            EXPECT_TRUE(Eventually([this] { return Sim().Request("get streaming") == "0"; }));
            EXPECT_EQ(std::to_string(Case.uTraces), Sim().Request("get traces"));
            Case.ExpectStored(Case.uTraces, uInterval);
        }
}

// ---------------------------------------------------------------------------
// A lost CU

namespace
{

using std::chrono::steady_clock;

// Reads the CU's battery, as the status thread does, a millisecond after
// each read ends. While a run records every read is refused at once, so
// the first read after the run goes to the CU the moment the link has
// given the run up, and waits for an answer as long as a transaction
// waits.
//
// From HoldTools on, the stand-in tools' lock is held until LetToolsGo: a
// tool the program runs meanwhile (the shell's sync of every disk) waits as
// on a unit whose disks take long to write back. Half the hang limit lets
// the tools go in any case, so that a screen that waits for a tool fails
// the test instead of hanging it.
class TIdleReads
{
public:
    TIdleReads() : m_Reader([this] { Read(); }) {}
    ~TIdleReads()
    {
        m_bEnd = true;
        m_Reader.join();
        LetToolsGo();
    }

    TIdleReads(const TIdleReads&) = delete;
    TIdleReads& operator=(const TIdleReads&) = delete;

    // From the thread that runs the screen.
    void HoldTools()
    {
        const std::string Lock = std::string(getenv("BENCH_STATE")) + "/lock";
        m_ToolsLimit = (steady_clock::now() + HANG_LIMIT / 2).time_since_epoch().count();
        m_iToolsLock = open(Lock.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        EXPECT_EQ(0, flock(m_iToolsLock, LOCK_EX)) << Lock;
    }
    void LetToolsGo()
    {
        const int iLock = m_iToolsLock.exchange(-1);
        if (iLock >= 0)
            close(iLock);
    }
    // Until a read after the run has ended; false at the hang limit.
    bool AwaitReadAfterGiveUp() const
    {
        return Eventually([this] { return m_bReadAfterRun.load(); });
    }
    bool ToolsLetGoAtTheLimit() const { return m_bToolsLetGoAtTheLimit; }

private:
    static bool IsMeasuring()
    {
        TCriticalSectionLocker Locker(Link().m_StateLock);
        return Link().m_bMeasuring;
    }

    void Read()
    {
        bool bRunSeen = false;
        while (!m_bEnd)
        {
            const bool bMeasuring = IsMeasuring();
            const bool bAfterRun = bRunSeen && !bMeasuring;
            bRunSeen = bRunSeen || bMeasuring;
            double dVolts = 0;
            Link().GetBatteryState(dVolts);
            m_bReadAfterRun = m_bReadAfterRun || bAfterRun;
            if (m_iToolsLock >= 0 && steady_clock::now().time_since_epoch().count() > m_ToolsLimit)
            {
                m_bToolsLetGoAtTheLimit = true;
                LetToolsGo();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> m_bEnd{false};
    std::atomic<bool> m_bReadAfterRun{false};
    std::atomic<steady_clock::rep> m_ToolsLimit{0};
    std::atomic<int> m_iToolsLock{-1};
    std::atomic<bool> m_bToolsLetGoAtTheLimit{false};
    std::thread m_Reader;
};

// The texts drawn from the first box under the caption on; each box is
// answered with the push key, the first one once OnFirst has run.
class TFirstBox
{
public:
    TFirstBox(const std::string& Caption, const std::function<void()>& OnFirst)
    {
        g_SDL_TextWatcher = [this, Caption, OnFirst](const T_SDL_DrawnText& Drawn)
        {
            const std::string Said = Text(Drawn.m_Text);
            if (Said == Caption)
            {
                if (!m_bShown)
                    OnFirst();
                m_bShown = true;
                PushKeys({SDLK_RETURN});
            }
            if (m_bShown)
                m_Texts += Said + " ";
        };
    }
    ~TFirstBox() { g_SDL_TextWatcher = nullptr; }

    TFirstBox(const TFirstBox&) = delete;
    TFirstBox& operator=(const TFirstBox&) = delete;

    bool m_bShown = false;
    std::string m_Texts;
};

} // namespace

// The CU goes mute while a 2D profile, a CS profile or a grid line records.
// An idle read of it (the battery, as the status thread reads it) falls due
// the moment the link gives the run up and waits for an answer that never
// comes. The box that says the CU was lost comes up while the stand-in tools
// are held from the mute on, as disks slow to write back would hold them: it
// waits for the recording's own files alone, never for a tool.
TEST_F(RecordingScreens, TheCrewIsToldOfALostCuWhenTheRunIsGivenUp)
{
    using TOnMute = std::function<void()>;
    const struct
    {
        const char* pszCase;
        std::function<int(const TOnMute&)> Record;
        // What the settings screens take.
        std::vector<SDLKey> Keys;
        const TWheel* pWheel;
    } Cases[] = {
        {"2D profile",
         [this](const TOnMute& OnMute)
         { return RecordUntilTheCU_IsLost<T_2D_ProjectScreen>(1, OnMute); },
         {},
         Live().m_pWheel},
        {"CS profile",
         [this](const TOnMute& OnMute)
         { return RecordUntilTheCU_IsLost<T_CS_ProjectScreen>(1, OnMute); },
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN},
         Live().m_pWheel},
        // The start of the grid and of its first line.
        {"3D grid line",
         [this](const TOnMute& OnMute)
         { return RecordUntilTheCU_IsLost<T_3D_ProjectScreen>(2, OnMute); },
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN},
         FindWheel(GRID_WHEEL)},
    };
    TSettings& S = GridSettings(false);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        ASSERT_NE(nullptr, Case.pWheel);
        S.m_pWheel = Case.pWheel;
        int iResult = 0;
        bool bRead = false;
        bool bToolsWaited = false;
        bool bShown = false;
        std::string Texts;
        {
            TIdleReads Reads;
            const TFirstBox Box(String(STRING_ERROR_CAPTION), [&Reads] { Reads.LetToolsGo(); });
            PushKeys(Case.Keys);
            iResult = Case.Record([&Reads] { Reads.HoldTools(); });
            bRead = Reads.AwaitReadAfterGiveUp();
            bToolsWaited = Reads.ToolsLetGoAtTheLimit();
            bShown = Box.m_bShown;
            Texts = Box.m_Texts;
        }
        Sim().Request("mute off");
        Sim().Request("wheel-speed 0");
        EXPECT_EQ(6, iResult);
        ASSERT_TRUE(bRead) << "no idle read after the run";
        ASSERT_TRUE(bShown);
        EXPECT_FALSE(bToolsWaited) << "the box came only once half the hang limit had let the "
                                      "tools go: it waited for a tool";
        EXPECT_NE(std::string::npos, Texts.find(FirstLine(String(STRING_CU_LINK_LOST)))) << Texts;
        // The CU never heard the stop: the next idle read stops its stream.
        EXPECT_TRUE(Eventually(
            [this]
            {
                double dVolts = 0;
                Link().GetBatteryState(dVolts);
                return Sim().Request("get streaming") == "0";
            }));
    }
}

// The crew pushes Stop while a 2D profile, a CS profile or a grid line
// records, and the CU hears none of the stops the run sends (as when the
// cable breaks toward it) while it streams on. The run ends once the last
// stop has waited as long as a lost CU is waited for: one box says that the
// CU was lost and the data saved, the screen leaves, a profile's header
// counts the traces stored, a grid line holds every trace the CU sent, and
// the hand grip is polled again, after a grid (which has the grip to itself
// from its start on) as after a profile. The stop the link sends as the run
// ends is heard.
TEST_F(RecordingScreens, AStopTheCuNeverHearsEndsTheRunAsALostCu)
{
    const struct
    {
        const char* pszCase;
        std::function<int(unsigned&)> Record;
        // What the settings screens take.
        std::vector<SDLKey> Keys;
        const TWheel* pWheel;
        // What is stored, given the CU's interval.
        std::function<void(unsigned)> ExpectStored;
    } Cases[] = {
        {"2D profile",
         [this](unsigned& uInterval) { return RecordAndStop<T_2D_ProjectScreen>(1, uInterval); },
         {},
         Live().m_pWheel,
         [](unsigned uInterval)
         { ExpectHeaderCountsTheStoredTraces(DISK + "2D_0001", uInterval); }},
        {"CS profile",
         [this](unsigned& uInterval) { return RecordAndStop<T_CS_ProjectScreen>(1, uInterval); },
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN},
         Live().m_pWheel,
         [](unsigned uInterval)
         { ExpectHeaderCountsTheStoredTraces(DISK + "ZEP_0001/ZEP_0001_P01", uInterval); }},
        // The start of the grid and of its first line. The wheel stands 20
        // traces after the Stop, long before the last stop has waited as
        // long as a lost CU is waited for: every trace the CU sent came in
        // time, one a point from the line's first on.
        {"3D grid line",
         [this](unsigned& uInterval)
         { return RecordAndStop<T_3D_ProjectScreen>(2, uInterval, "wheel-speed 300 500"); },
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN},
         FindWheel(GRID_WHEEL),
         [this](unsigned)
         {
             std::vector<bool> Expected(100, false);
             const unsigned long ulSent = std::stoul(Sim().Request("get traces"));
             ASSERT_LT(ulSent, Expected.size());
             std::fill_n(Expected.begin(), ulSent, true);
             EXPECT_EQ(Expected, FirstLinePoints()) << "the points holding a trace";
         }},
    };
    TSettings& S = GridSettings(true);
    const TRemoteControlPolls RemoteControl;
    const std::string Error = String(STRING_ERROR_CAPTION);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        ASSERT_NE(nullptr, Case.pWheel);
        S.m_pWheel = Case.pWheel;
        // The run's stop and its repeats.
        for (unsigned i = 0; i <= CU_STOP_REPEATS; ++i)
            Sim().Request("next 13 silent");
        TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        unsigned uInterval = 0;
        PushKeys(Case.Keys);
        const int iResult = Case.Record(uInterval);
        const size_t szPolls = ButtonPolls();
        EXPECT_TRUE(Eventually([&] { return ButtonPolls() >= szPolls + 2; }))
            << "the hand grip is not polled after the run";
        EXPECT_TRUE(Eventually([this] { return Sim().Request("get streaming") == "0"; }));
        Sim().Request("wheel-speed 0");
        EXPECT_EQ(6, iResult);
        ASSERT_EQ(1u, Looks.m_Boxes.size()) << Answers.m_Texts;
        Looks.Check();
        EXPECT_EQ(ResourceLines(STRING_CU_LINK_LOST), Looks.m_Boxes[0].m_Lines);
        Case.ExpectStored(uInterval);
    }
}

// The crew pushes Stop while a 2D profile records, and the CU hears none of
// the stops while it streams on. From the last stop on, the unit is held
// up, its measuring thread or its receiver, until the CU has streamed well
// past the run's deadline, when that stop has waited as long as a lost CU
// is waited for. The profile that the lost CU ends keeps every trace that
// reached the unit before the deadline and none that came after, and its
// header counts them: the traces the CU had sent while the wait was not
// yet over reached the unit before it; those it sent after the unit saw
// the wait over reached it after.
TEST_F(RecordingScreens, AProfileGivenUpKeepsEveryTraceThatCameBeforeTheDeadline)
{
    const struct
    {
        const char* pszCase;
        bool bReceiver;
    } Cases[] = {{"measuring thread held", false}, {"receiver held", true}};
    TCuSimulator Watcher(Sim().SocketPath(), TCuSimulator::TStartedElsewhere());
    const auto Sent = [&Watcher] { return std::stoul(Watcher.Request("get traces")); };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        Sim().Request("clear-journal");
        for (unsigned i = 0; i <= CU_STOP_REPEATS; ++i)
            Sim().Request("next 13 silent");
        const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        THeldReceiver Receiver;
        unsigned long ulBefore = 0, ulAfter = 0;
        std::thread HoldUp(
            [&]
            {
                EXPECT_TRUE(Eventually(
                    [&] { return CountCommands(Watcher.Journal(), 13) > CU_STOP_REPEATS; }));
                if (Case.bReceiver)
                    Receiver.Hold();
                else
                    g_bMeasuringHeld = true;
                EXPECT_TRUE(Eventually(
                    [&]
                    {
                        const unsigned long ulSent = Sent();
                        if (Link().StopsUnheard() || !IsMeasuring())
                            return true;
                        ulBefore = ulSent;
                        return false;
                    }));
                EXPECT_TRUE(IsMeasuring()) << "given up while the unit was held up";
                ulAfter = Sent();
                EXPECT_TRUE(Eventually([&] { return Sent() >= ulAfter + 20 || !IsMeasuring(); }))
                    << "the CU streams on past the deadline";
                Receiver.Release();
                g_bMeasuringHeld = false;
            });
        unsigned uInterval = 0;
        const int iResult = RecordAndStop<T_2D_ProjectScreen>(1, uInterval);
        HoldUp.join();
        Sim().Request("wheel-speed 0");
        EXPECT_EQ(6, iResult);
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(FirstLine(String(STRING_CU_LINK_LOST))))
            << Answers.m_Texts;
        const std::string Stem = DISK + "2D_0001";
        const uintmax_t Stored = StoredTraces(Stem);
        EXPECT_LE(ulBefore, Stored);
        EXPECT_GE(ulAfter, Stored);
        ExpectHeaderCountsTheStoredTraces(Stem, uInterval);
    }
}

// A quit request while a 2D profile records, whose stop then waits: for a
// CU deaf to every stop, with the measuring thread held (within a batch)
// from the last stop until the CU has streamed well past the run's
// deadline; or for the CU's answer to the first stop, with the receiver
// held from before the quit until the quit, once the last stop has waited
// as long as a lost CU is waited for, aborts the run. The quit ends the run
// as the link itself would: the profile keeps every trace that reached the
// unit before the deadline, and, where the answer waited in the capture,
// every trace the CU sent; its header counts them. The screen is the
// program's own, which a quit unwinds.
TEST_F(RecordingScreens, AQuitWhileTheStopWaitsKeepsEveryTraceThatReachedTheUnit)
{
    const struct
    {
        const char* pszCase;
        bool bDeaf;
    } Cases[] = {{"a CU deaf to every stop, the measuring thread held", true},
                 {"the CU's answer waiting, the receiver held", false}};
    GiveAirSignal(Live());
    TCuSimulator Watcher(Sim().SocketPath(), TCuSimulator::TStartedElsewhere());
    const auto Sent = [&Watcher] { return std::stoul(Watcher.Request("get traces")); };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        Sim().Request("clear-journal");
        for (unsigned i = 0; Case.bDeaf && i <= CU_STOP_REPEATS; ++i)
            Sim().Request("next 13 silent");
        THeldReceiver Receiver;
        std::atomic<T_2D_ProjectScreen*> pLeft{nullptr};
        unsigned long ulBefore = 0, ulAfter = 0;
        std::thread HoldUp(
            [&]
            {
                if (!Eventually([&] { return pLeft != nullptr; }))
                    return;
                T_2D_ProjectScreen& Screen = *pLeft;
                if (!Case.bDeaf)
                {
                    EXPECT_TRUE(Eventually(
                        [&]
                        { return WaitForSingleObject(Screen.m_AbortEvent, 0) == WAIT_OBJECT_0; }));
                    Receiver.Release();
                    return;
                }
                EXPECT_TRUE(Eventually(
                    [&] { return CountCommands(Watcher.Journal(), 13) > CU_STOP_REPEATS; }));
                const TCriticalSectionLocker Held(Screen.m_Lock);
                EXPECT_TRUE(Eventually(
                    [&]
                    {
                        const unsigned long ulSent = Sent();
                        if (Link().StopsUnheard() || !IsMeasuring())
                            return true;
                        ulBefore = ulSent;
                        return false;
                    }));
                EXPECT_TRUE(IsMeasuring()) << "given up while the unit was held up";
                ulAfter = Sent();
                EXPECT_TRUE(Eventually([&] { return Sent() >= ulAfter + 20 || !IsMeasuring(); }))
                    << "the CU streams on past the deadline";
            });
        unsigned uInterval = 0;
        // The general settings' OK, then the start.
        PushKeys({SDLK_RETURN});
        PushKeys({SDLK_RETURN});
        TKeyDriver Driver(
            {{"the CU streams", [this] { return Sim().Request("get streaming") == "1"; },
              [&]
              {
                  uInterval = std::stoul(Sim().Request("get interval"));
                  Sim().Request("wheel-speed 300");
              }},
             {"the CU sent traces",
              [this] { return std::stoul(Sim().Request("get traces")) >= 10; },
              [&]
              {
                  if (!Case.bDeaf)
                  {
                      Receiver.Hold();
                      Eventually([] { return THeldReceiver::IsHeld(); });
                  }
                  SDL_Event Quit{};
                  Quit.type = SDL_QUIT;
                  SDL_PushEvent(&Quit);
              }}},
            std::chrono::milliseconds(HANG_LIMIT));
        EXPECT_THROW(
            {
                T_2D_ProjectScreen Screen;
                pLeft = &Screen;
                Screen.m_Interface.Activate(Screen, nullptr);
            },
            TTerminationException);
        EXPECT_EQ("", Driver.Finish());
        HoldUp.join();
        Sim().Request("wheel-speed 0");
        const std::string Stem = DISK + "2D_0001";
        const uintmax_t Stored = StoredTraces(Stem);
        if (Case.bDeaf)
        {
            EXPECT_LE(ulBefore, Stored);
            EXPECT_GE(ulAfter, Stored);
        }
        else
            EXPECT_EQ(Sent(), Stored);
        ExpectHeaderCountsTheStoredTraces(Stem, uInterval);
    }
}

// The CU falls silent while a 2D profile records (its cable or its power
// lost), before any stop or after five stops it did not hear, or its
// answers to all five stops are lost after it ended its stream with the
// traces due at the stop in one last packet: the last packet that reached
// the unit whole, which no packet after it commits, is stored with the
// rest, whether it holds a trace or twenty; a packet the silence cut short
// is told as one that may have taken traces. The profile keeps every trace
// of the packets that went out whole, its header counts them, and the box
// says the CU was lost. By wheel a trace goes in a packet of its own; by
// time, a trace a tick, twenty share one.
TEST_F(RecordingScreens, ACuThatFallsSilentLeavesEveryTraceThatCameWholeStored)
{
    const struct
    {
        const char* pszCase;
        bool bByTime;
        // Once the profile records, and, where given, once the CU got the
        // last of the stops it did not hear.
        std::vector<std::string> AtStart;
        std::vector<std::string> AfterTheStops;
        bool bCut;
    } Cases[] = {
        {"muted before any stop, a trace a packet", false, {"mute after 3"}, {}, false},
        {"muted before any stop, twenty traces a packet", true, {"mute after 30"}, {}, false},
        {"muted after the stops, a trace a packet", false, {}, {"mute after 3"}, false},
        {"muted after the stops, twenty traces a packet", true, {}, {"mute after 30"}, false},
        {"the answers to the stops lost after a joined end", true, {}, {}, false},
        {"a packet cut short by the silence", true, {"mute after 30 cut"}, {}, true},
    };
    TCuSimulator Watcher(Sim().SocketPath(), TCuSimulator::TStartedElsewhere());
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        Sim().Request("clear-journal");
        const bool bStops = Case.AtStart.empty();
        const bool bJoined = bStops && Case.AfterTheStops.empty();
        Live().m_AcqMode = Case.bByTime ? AM_TIME : AM_WHEEL;
        Live().m_dTimeInterval = 0.001;
        for (const char* pszLine :
             {"stream samples numbered", Case.bByTime ? "stream pack 20" : "stream pack 1",
              bJoined ? "stream end joined" : "stream end apart"})
            Sim().Request(pszLine);
        for (unsigned i = 0; bStops && i <= CU_STOP_REPEATS; ++i)
            Sim().Request(bJoined ? "next 13 lost" : "next 13 silent");
        const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str());
        std::thread Muter(
            [&]
            {
                if (Case.AfterTheStops.empty())
                    return;
                EXPECT_TRUE(Eventually(
                    [&] { return CountCommands(Watcher.Journal(), 13) > CU_STOP_REPEATS; }));
                for (const std::string& Line : Case.AfterTheStops)
                    Watcher.Request(Line);
            });
        const int iResult = RecordUntil<T_2D_ProjectScreen>(
            1,
            [&](TAcceptedScreen<T_2D_ProjectScreen>& Screen)
            {
                for (const std::string& Line : Case.AtStart)
                    Sim().Request(Line);
                if (bStops)
                    Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]);
            });
        Muter.join();
        // Once it speaks again, the CU streams on: the unit heard it last
        // as mute.
        const std::string SentWhole = Sim().Request("get traces-sent");
        Sim().Request("mute off");
        Sim().Request("wheel-speed 0");
        EXPECT_TRUE(StopTheStream(Sim())) << Trail("");
        EXPECT_EQ(6, iResult) << Trail(Answers.m_Texts);
        EXPECT_NE(std::string::npos, Answers.m_Texts.find(FirstLine(String(STRING_CU_LINK_LOST))))
            << Trail(Answers.m_Texts);
        // The reply to the stop the run's end sends may come in time to show
        // the gap of the lost answers, which the unit cannot tell from data.
        if (!bJoined)
        {
            EXPECT_EQ(Case.bCut,
                      Answers.m_Texts.find(String(STRING_TRACES_LOST_AT_END)) != std::string::npos)
                << Answers.m_Texts;
        }
        const std::string Stem = DISK + "2D_0001";
        const uintmax_t Stored = StoredTraces(Stem);
        EXPECT_EQ(SentWhole, std::to_string(Stored)) << Trail(Answers.m_Texts);
        EXPECT_EQ(std::to_string(Stored), HeaderValue(Stem + ".qvh", "LAST TRACE"));
    }
    Sim().Request("stream end apart");
    Sim().Request("stream pack 1");
}

// The CU falls silent while a 2D or a CS profile records, or the disk fills
// under a 2D profile, after losses the run's end reports in a box of their
// own ahead of the lost CU's or the project error's: a packet cut short by
// the silence (traces that may have been lost after the last), or a trace
// lost on the cable (a count). The program is asked to quit while that
// first box is up, which unwinds the screen: the profile's header counts
// every trace its file holds all the same, as a power cut then would find
// it.
TEST_F(RecordingScreens, AQuitWhileAFailedRunsLossesAreToldLeavesTheHeadersTrue)
{
    const struct
    {
        const char* pszCase;
        bool bCS;
        bool bByTime;
        // The disk's room at the start, the bench's disk where 0.
        uint64_t qwFree;
        // Once the profile records: a trace lost (LoseATrace), then the
        // lines.
        bool bLoseATrace;
        std::vector<std::string> AtStart;
        unsigned uTold;
        std::string Stem;
    } Cases[] = {
        {"2D by time, a packet cut short",
         false,
         true,
         0,
         false,
         {"stream pack 20", "mute after 30 cut"},
         STRING_TRACES_LOST_AT_END,
         DISK + "2D_0001"},
        {"2D by wheel, a trace lost on the cable",
         false,
         false,
         0,
         true,
         {"mute after 10"},
         STRING_TRACES_LOST,
         DISK + "2D_0001"},
        {"CS, a trace lost on the cable",
         true,
         false,
         0,
         true,
         {"mute after 10"},
         STRING_TRACES_LOST,
         DISK + "ZEP_0001/ZEP_0001_P01"},
        // The start's files and some sixty traces of 1 KiB, beside the
        // headers' room.
        {"2D by wheel, the disk full after a trace lost on the cable",
         false,
         false,
         96 * 1024,
         true,
         {},
         STRING_TRACES_LOST,
         DISK + "2D_0001"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        Sim().Request("clear-journal");
        if (Case.qwFree)
        {
            m_pSmallDisk = std::make_unique<TSmallDisk>("1m");
            ASSERT_TRUE(m_pSmallDisk->IsMounted());
            TSmallDisk::LeaveFree(Case.qwFree);
        }
        Live().m_AcqMode = Case.bByTime ? AM_TIME : AM_WHEEL;
        Live().m_dTimeInterval = 0.001;
        Sim().Request("stream samples numbered");
        std::string Texts;
        {
            const TFirstBox Box(String(STRING_ERROR_CAPTION),
                                []
                                {
                                    SDL_Event Quit{};
                                    Quit.type = SDL_QUIT;
                                    SDL_PushEvent(&Quit);
                                });
            const auto Mute = [&](auto&)
            {
                if (Case.bLoseATrace)
                    LoseATrace();
                for (const std::string& Line : Case.AtStart)
                    Sim().Request(Line);
            };
            if (Case.bCS)
            {
                PushKeys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
                EXPECT_THROW(RecordUntil<T_CS_ProjectScreen>(1, Mute), TTerminationException);
            }
            else
                EXPECT_THROW(RecordUntil<T_2D_ProjectScreen>(1, Mute), TTerminationException);
            Texts = Box.m_Texts;
        }
        // The box's answer, which the quit left unread.
        for (SDL_Event Left; SDL_PollEvent(&Left);)
            ;
        Sim().Request("mute off");
        Sim().Request("wheel-speed 0");
        EXPECT_TRUE(StopTheStream(Sim())) << Trail("");
        const std::string Told = FirstLine(String(Case.uTold));
        EXPECT_NE(std::string::npos, Texts.find(Told.substr(0, Told.find('['))))
            << "the first box: " << Trail(Texts);
        const uintmax_t Stored = StoredTraces(Case.Stem);
        EXPECT_LT(0u, Stored) << Trail(Texts);
        EXPECT_EQ(std::to_string(Stored), HeaderValue(Case.Stem + ".qvh", "LAST TRACE"));
        m_pSmallDisk.reset();
    }
    Sim().Request("stream pack 1");
    Sim().Request("stream samples radar");
}

// A CU deaf to every stop streams on after a 2D profile the unit gave up,
// and past the stop that the next profile's run sends first as well; it
// answers that run's start late, and acts on it only as it answers it, its
// old stream running on until then, or as the start comes, its new stream
// sent ahead of the answer. The next profile, by time or by wheel, holds
// the new stream's traces alone, each in its place from the first on: none
// of the old stream's, and every one of the new stream's, whichever
// reached the unit ahead of the start's answer.
TEST_F(RecordingScreens, AProfileAfterOneGivenUpHoldsOnlyItsOwnStream)
{
    const struct
    {
        const char* pszCase;
        bool bByTime;
        const char* pszStart;
    } Cases[] = {{"by time, started on the answer", true, "stream start on-answer"},
                 {"by wheel, started on the answer", false, "stream start on-answer"},
                 {"by time, started at once", true, "stream start at-once"},
                 {"by wheel, started at once", false, "stream start at-once"}};
    Sim().Request("stream samples numbered");
    Live().m_dTimeInterval = 0.01;
    const std::string Error = String(STRING_ERROR_CAPTION);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        EmptyDisk();
        Sim().Request("clear-journal");
        // The stream given up runs by time, whatever the wheel does.
        Live().m_AcqMode = AM_TIME;
        // The run's stops, the give-up's and the next run's first.
        for (unsigned i = 0; i <= CU_STOP_REPEATS + 2; ++i)
            Sim().Request("next 13 silent");
        {
            const TBoxAnswers Answers(Error.c_str());
            unsigned uInterval = 0;
            EXPECT_EQ(6, RecordAndStop<T_2D_ProjectScreen>(1, uInterval)) << Trail(Answers.m_Texts);
        }
        Sim().Request("wheel-speed 0");
        EXPECT_EQ("1", Sim().Request("get streaming")) << "the stream given up runs on";
        EmptyDisk();
        Live().m_AcqMode = Case.bByTime ? AM_TIME : AM_WHEEL;
        Sim().Request(Case.pszStart);
        // Late, and well inside the unit's wait for it (a transaction's
        // 800 ms): some ten traces go ahead of it.
        Sim().Request("next 12 delay 100");
        {
            const TBoxAnswers Answers(Error.c_str());
            TAcceptedScreen<T_2D_ProjectScreen> Screen;
            Screen.m_Steps = {
                Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                [&Screen] { return Screen.TraceCount() >= 1; },
                Do([this] { Sim().Request("wheel-speed 1000"); }),
                [&Screen] { return Screen.TraceCount() >= 20; },
                Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                [&Screen] { return !Screen.HasMeasThread(); },
                Do([&Screen] { Screen.m_Interface.Deactivate(1); })};
            EXPECT_EQ(1, Screen.Run()) << Trail(Answers.m_Texts);
        }
        Sim().Request("wheel-speed 0");
        EXPECT_TRUE(StopTheStream(Sim())) << Trail("");
        Sim().Request("stream start at-once");
        const std::vector<std::vector<int16_t>> Stored = ProfileTraces(DISK + "2D_0001");
        EXPECT_EQ(Sim().Request("get traces"), std::to_string(Stored.size()))
            << "the traces of the new stream";
        const uint32_t uInterval = std::stoul(Sim().Request("get interval"));
        const uint32_t uFirst = Case.bByTime ? 0 : FirstStoredNumber(Stored, 1000000);
        EXPECT_EQ(0u, ExpectNumberedOrZero(Stored, uFirst, uInterval)) << "zero traces";
    }
    Sim().Request("stream samples radar");
}

// A 2D profile records by time while its measuring thread is held up, as a
// busy unit's may be, and the CU's traces wait for it; then a screenshot
// that the nearly full project disk does not take. The recording ends as
// its stop ends it, and the screen closes with the picture's failure,
// last, naming the picture. Where the traces still fit, every trace the CU
// sent is stored, and those the cable lost are told before the picture's
// failure. Where the disk is left three blocks, the room the
// profile's headers keep and none for a trace beside them, as when the
// picture took the last of it, a trace's write fails: that failure is told,
// naming the trace file, after the traces the run lost on the cable, and
// both before the picture's. Either way the header counts the traces
// stored.
TEST_F(RecordingScreens, AScreenshotTheDiskDoesNotTakeEndsTheRecordingAsItsStopDoes)
{
    const struct
    {
        const char* pszCase;
        // The blocks the disk leaves free for the picture.
        unsigned uFreeBlocks;
        bool bLoss;
        // Each box's text, in turn.
        std::vector<unsigned> Boxes;
    } Cases[] = {
        {"the traces still fit", 64, false, {STRING_SCREENSHOT_FAILED}},
        {"a trace lost on the cable", 64, true, {STRING_TRACES_LOST, STRING_SCREENSHOT_FAILED}},
        {"the picture took the traces' room, a trace lost on the cable",
         3,
         true,
         {STRING_TRACES_LOST, STRING_PROJECT_WRITE_FAILED, STRING_SCREENSHOT_FAILED}},
    };
    Live().m_AcqMode = AM_TIME;
    Live().m_dTimeInterval = 0.1;
    Live().m_ScreenshotExt = SE_BMP;
    const std::string Error = String(STRING_ERROR_CAPTION);
    const std::string Stem = DISK + "2D_0001";
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        m_pSmallDisk = std::make_unique<TSmallDisk>("16m");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
        Sim().Request("clear-journal");
        const TBoxAnswers Answers(Error.c_str());
        const TBoxLooks Looks(Error);
        std::thread LetGo;
        int iResult = 0;
        {
            TAcceptedScreen<T_2D_ProjectScreen> Screen;
            unsigned long ulHeldAt = 0;
            const auto Ending = [&Screen]
            {
                return WaitForSingleObject(Screen.m_StopEvent, 0) == WAIT_OBJECT_0 ||
                       WaitForSingleObject(Screen.m_AbortEvent, 0) == WAIT_OBJECT_0;
            };
            Screen.m_Steps = {
                Do([&Screen] { Screen.OnClick(Screen.m_Interface[CONTROL_START_STOP]); }),
                [&Screen] { return Screen.TraceCount() >= 5; },
                Do(
                    [&]
                    {
                        if (Case.bLoss)
                            LoseATrace();
                        g_bMeasuringHeld = true;
                    }),
                [] { return g_bMeasuringWaits.load(); },
                Do(
                    [&]
                    {
                        TSmallDisk::LeaveFree(Case.uFreeBlocks * TSmallDisk::Block());
                        ulHeldAt = std::stoul(Sim().Request("get traces"));
                    }),
                [&] { return std::stoul(Sim().Request("get traces")) >= ulHeldAt + 10; },
                Do(
                    [&]
                    {
                        // The thread goes on once the screen asks its run to end.
                        LetGo = std::thread(
                            [&]
                            {
                                Eventually(Ending);
                                g_bMeasuringHeld = false;
                            });
                        // Pressed, so that the screen's loop ends with the
                        // report, as the crew's press ends it.
                        Screen.m_Interface.SetFocus(
                            Screen.m_Interface.GetControl(CONTROL_SCREENSHOT), true);
                        PushKeys({SDLK_RETURN});
                    }),
                [] { return false; }};
            iResult = Screen.Run();
            LetGo.join();
        }
        EXPECT_TRUE(StopTheStream(Sim())) << Trail("");
        EXPECT_EQ(6, iResult) << Trail(Answers.m_Texts);
        const uintmax_t Stored = StoredTraces(Stem);
        const unsigned long ulSent = std::stoul(Sim().Request("get traces"));
        const bool bWriteFailed =
            std::count(Case.Boxes.begin(), Case.Boxes.end(), STRING_PROJECT_WRITE_FAILED) != 0;
        if (bWriteFailed)
            EXPECT_GT(ulSent, Stored) << "no trace's write failed";
        else
            EXPECT_EQ(ulSent, Stored) << "every trace sent";
        EXPECT_EQ(std::to_string(Stored), HeaderValue(Stem + ".qvh", "LAST TRACE"));
        ASSERT_EQ(Case.Boxes.size(), Looks.m_Boxes.size()) << Trail(Answers.m_Texts);
        Looks.Check();
        for (size_t szBox = 0; szBox < Case.Boxes.size(); ++szBox)
        {
            // What no count changes.
            const std::string Said = FirstLine(String(Case.Boxes[szBox]));
            const std::string Fixed = Said.substr(0, Said.find('['));
            const std::vector<std::string>& Lines = Looks.m_Boxes[szBox].m_Lines;
            EXPECT_EQ(Fixed, Lines.empty() ? "" : Lines[0].substr(0, Fixed.size()))
                << "box " << szBox + 1;
        }
        if (bWriteFailed)
            ExpectFileErrorBox(Looks.m_Boxes[1], STRING_PROJECT_WRITE_FAILED, Stem + ".qv3");
        ExpectFileErrorBox(Looks.m_Boxes.back(), STRING_SCREENSHOT_FAILED, Stem + "_001.bmp");
        m_pSmallDisk.reset();
    }
}
