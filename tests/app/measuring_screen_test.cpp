// How the recording screens (2D profile, CS project) begin a recording on
// the simulated unit, against the CU simulator: a start whose files the
// project disk does not take.

#include "app/2d_project_screen.h"
#include "app/cs_project_screen.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/live_settings.h"
#include "support/measuring_bench.h"
#include "support/settings_disk.h"
#include "support/small_disk.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace measuring_bench;

const unsigned short START_COMMAND = 12;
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

// A recording screen whose general settings are accepted at once; the CS
// settings run as they are, on keys the test pushed before.
template <class TScreen> class TAcceptedScreen : public TScriptedMeasScreen<TScreen>
{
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

    std::vector<unsigned short> Commands()
    {
        std::vector<unsigned short> Codes;
        for (const TCuJournalEntry& Entry : Sim().Journal())
            Codes.push_back(Entry.wCode);
        return Codes;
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

    std::unique_ptr<TSettingsDisk> m_pConfigDisk;
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
};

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
