// The general settings screen on the bench, from the shipped interface files
// against the CU simulator: the keys are pushed events and what the CU was
// asked is read from the simulator's journal.

#include "app/general_settings_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/general_settings.h"
#include "support/live_trace_fixture.h"
#include "support/observed_screen.h"
#include "support/ytl_text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::steady_clock;

// The CU commands of a trace request: its parameters, then the trace.
const unsigned short CMD_AUTO_STACK = 40;
const unsigned short CMD_STACKS = 2;
const unsigned short CMD_SAMPLES = 1;
const unsigned short CMD_FREQ_STEP = 4;
const unsigned short CMD_WINDOW = 3;
const unsigned short CMD_SINGLE_TRACE = 14;
const unsigned short CMD_EM_PRESENCE = 65;

class TObservedGeneralScreen : public TObservedScreen<TGeneralSettingsScreen>
{
public:
    explicit TObservedGeneralScreen(TProjectType Type)
        : TObservedScreen<TGeneralSettingsScreen>(Type)
    {
    }

    // The focus on a button and a push on it.
    void Press(unsigned uID)
    {
        Do([this, uID] { m_Interface.SetFocus(m_Interface.GetControl(uID), true); });
        Do([] { PushKeys({SDLK_RETURN}); });
    }
    // Keys pushed one step each.
    void Keys(std::initializer_list<SDLKey> Keys)
    {
        for (const SDLKey Key : Keys)
            Do([Key] { PushKeys({Key}); });
    }
    // Every key pushed so far was handled, with whatever it opened.
    static bool KeysHandled()
    {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
    }
    bool MessageShows() const { return m_Preview.m_pMessage->IsVisible(); }
    std::string TextOf(unsigned uID) { return Text(m_Interface[uID]->GetText()); }
    bool Shown(unsigned uID) { return m_Interface[uID]->IsVisible(); }
    unsigned Focused() const { return (*m_Interface.m_FocusedControl)->GetID(); }
};

// Whether the calibration asked for traces with a sample count of its edit
// (not uSamples) before and after one of this screen's EM questions: this
// screen's worker ran on beside the edit.
bool EditedRequestsAroundAnEM_Question(const std::vector<TCuJournalEntry>& Journal,
                                       unsigned uSamples)
{
    const auto Edited = [uSamples](const TCuJournalEntry& Entry)
    { return Entry.wCode == CMD_SAMPLES && Entry.P[0] != uSamples; };
    const auto First = std::find_if(Journal.begin(), Journal.end(), Edited);
    const auto Question = std::find_if(First, Journal.end(), [](const TCuJournalEntry& Entry)
                                       { return Entry.wCode == CMD_EM_PRESENCE; });
    return std::find_if(Question, Journal.end(), Edited) != Journal.end();
}

// The value text of a key of the saved "settings.conf"; empty without one.
std::string SavedValue(const std::string& Key)
{
    std::ifstream File(SAVED_SETTINGS);
    const std::string Content((std::istreambuf_iterator<char>(File)),
                              std::istreambuf_iterator<char>());
    std::smatch Match;
    if (!std::regex_search(Content, Match, std::regex("\\b" + Key + "\\s*=\\s*(\\S+)")))
        return "";
    return Match[1];
}

} // namespace

class GeneralSettingsScreen : public TAirSignalSearchTest
{
protected:
    // An air signal for every antenna at every depth range, so that the
    // trace follows whatever is chosen.
    static void GiveAirSignals()
    {
        TSettings& Settings = Live();
        const TCfg& Cfg = Globals().m_Cfg;
        for (TListConstIterator<TAntenna> A = Cfg.m_Antennas.GetFirst(); A.IsValid();
             A = A.GetNext())
            for (const TDepth Depth : {DEPTH_SHALLOW, DEPTH_MEDIUM, DEPTH_DEEP})
            {
                Settings.SetAirSigPos(&*A, A->m_Slope[Depth], 65535 - AIR_TIME);
                Settings.SetZSample(&*A, Depth, 25);
            }
    }

    // The samples and frequency steps of the last trace requested since
    // the journal was cleared; 0, 0 before the first.
    std::pair<unsigned, unsigned> LastTraceRequest()
    {
        std::pair<unsigned, unsigned> Request(0, 0);
        unsigned uSamples = 0, uFreqSteps = 0;
        for (const TCuJournalEntry& Entry : Sim().Journal())
        {
            if (Entry.wCode == CMD_SAMPLES)
                uSamples = Entry.P[0];
            else if (Entry.wCode == CMD_FREQ_STEP)
                uFreqSteps = Entry.P[0];
            else if (Entry.wCode == CMD_SINGLE_TRACE)
                Request = {uSamples, uFreqSteps};
        }
        return Request;
    }

    size_t TraceRequests() { return CommandCount(CMD_SINGLE_TRACE); }

    static int Run(TObservedGeneralScreen& Screen)
    {
        return Screen.m_Interface.Activate(Screen, nullptr);
    }
};

// ---------------------------------------------------------------------------
// Building

// Every project type builds from either language's layout; the acquisition
// rows belong to 2D only, their caption to 2D and CS.
TEST_F(GeneralSettingsScreen, BuildsInBothLanguagesForEveryProjectType)
{
    for (const char* pszFile : {"interface.conf", "interface_de.conf"})
    {
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile(pszFile); })) << pszFile;
        for (const TProjectType Type : {PT_2D, PT_3D, PT_ZEP})
        {
            SCOPED_TRACE(std::string(pszFile) + ", type " + std::to_string(Type));
            TGeneralSettingsScreen Screen(Type);
            EXPECT_EQ(Type == PT_2D, Screen.m_Interface[CONTROL_GS_ACQ_MODE]->IsVisible());
            EXPECT_EQ(Type == PT_2D,
                      Screen.m_Interface[CONTROL_GS_POINT_INTERVAL_VALUE]->IsVisible());
            EXPECT_EQ(Type != PT_3D,
                      Screen.m_Interface[CONTROL_GS_ACQUISITION_CAPTION]->IsVisible());
            EXPECT_EQ(CONTROL_OK, (*Screen.m_Interface.m_FocusedControl)->GetID());
            EXPECT_EQ(200u, Screen.m_Preview.m_szTracePeriod);
        }
    }
}

// ---------------------------------------------------------------------------
// Leaving

// With an air signal one push on the initial focus accepts: the live
// settings become the copy and are saved, the worker is gone.
TEST_F(GeneralSettingsScreen, APushAcceptsAndSaves)
{
    GiveAirSignal(Live());
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_DOUBLE_EQ(0.5, Live().m_dTimeInterval);
    EXPECT_TRUE(Live() == Screen.m_Settings);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// Back with nothing changed: 2 at once, nothing saved.
TEST_F(GeneralSettingsScreen, BackWithoutChangesEndsAtOnce)
{
    const TSettings Before = Live();
    TObservedGeneralScreen Screen(PT_ZEP);
    Screen.Do(PushLeaveGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen));
    EXPECT_TRUE(Live() == Before);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
}

// Leaving with a changed copy asks: Yes saves and gives 3, No gives 2 and
// saves nothing, the third button keeps the screen (Back then asks again).
TEST_F(GeneralSettingsScreen, BackAfterChangesAsksAboutSaving)
{
    const struct
    {
        const char* pszCase;
        std::initializer_list<SDLKey> Answer;
        int iResult;
        bool bSaved;
    } Cases[] = {
        {"yes", {SDLK_RETURN}, 3, true},
        {"no", {SDLK_LEFT, SDLK_RETURN}, 2, false},
        // Ends only at the second question: the third button kept it.
        {"stay, then yes", {SDLK_LEFT, SDLK_LEFT, SDLK_RETURN}, 3, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        std::filesystem::remove_all(SAVED_SETTINGS);
        const TSettings Before = Live();
        TObservedGeneralScreen Screen(PT_2D);
        Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
        Screen.Do(
            [&]
            {
                Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_CANCEL), true);
                PushKeys({SDLK_RETURN});
                PushKeys(Case.Answer);
            });
        // A screen that stayed is asked once more, and Yes it is.
        Screen.Until(TObservedGeneralScreen::KeysHandled);
        Screen.Do([] { PushKeys({SDLK_RETURN, SDLK_RETURN}); });
        Screen.Until([] { return false; });
        EXPECT_EQ(Case.iResult, Run(Screen));
        EXPECT_EQ(Case.bSaved, Saved());
        EXPECT_EQ(Case.bSaved, Live().m_dTimeInterval == 0.5);
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        Live() = Before;
    }
}

// ---------------------------------------------------------------------------
// The point interval

// The limits follow the wheel: one pulse is the least step and two pulses the
// least interval. A stored interval that the screen would show otherwise
// snaps to whole steps within them; one that already shows as its value on
// the steps stays as stored.
TEST_F(GeneralSettingsScreen, PointIntervalLimitsFollowTheWheel)
{
    const struct
    {
        const char* pszCase;
        TUnits Units;
        bool bSmall2D;
        double dPulsesPerMeter;
        double dStored;
        double dMin, dMax, dStep, dSnapped;
    } Cases[] = {
        {"SI, 100 pulses: one pulse a centimetre", UNITS_SI, true, 100, 1.5, 2, 100, 1, 2},
        {"SI, 1000 pulses: the table's step", UNITS_SI, true, 1000, 1.5, 0.4, 100, 0.1, 1.5},
        {"SI in metres, 100 pulses", UNITS_SI, false, 100, 0.015, 2, 100, 1, 0.02},
        {"imperial, 500 pulses: shows as 3.1", UNITS_IMP, true, 500, 3.14, 0.2, 40, 0.1, 3.14},
        // 0.2 in shows as the least interval but is one pulse, not two.
        {"imperial, 333 pulses: below the limit", UNITS_IMP, true, 333, 0.2, 2.0 / 333 / 0.0254, 40,
         1.0 / 333 / 0.0254, 2.0 / 333 / 0.0254},
        {"above the limit", UNITS_SI, true, 1000, 150, 0.4, 100, 0.1, 100},
        {"below the limit", UNITS_SI, true, 100, 0.5, 2, 100, 1, 2},
        // One pulse would be endless: the wheel sets no limit.
        {"a wheel without pulses", UNITS_SI, true, 0, 1.5, 0.4, 100, 0.1, 1.5},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        TGeneralSettingsScreen Screen(PT_2D);
        TWheel Wheel;
        Wheel.m_dPulsesPerMeter = Case.dPulsesPerMeter;
        TSettings& Settings = Screen.m_Settings;
        Settings.m_pWheel = &Wheel;
        Settings.m_Units = Case.Units;
        Settings.m_bSmall2D_LengthUnits = Case.bSmall2D;
        Settings.m_dPointIntervals[Case.Units][Case.bSmall2D] = Case.dStored;
        Screen.UpdatePointIntervalLimits();
        EXPECT_NEAR(Case.dMin, Screen.m_PointIntervalRange.m_First, 1e-9);
        EXPECT_NEAR(Case.dMax, Screen.m_PointIntervalRange.m_Last, 1e-9);
        EXPECT_NEAR(Case.dStep, Screen.m_dPointIntervalStep, 1e-9);
        EXPECT_NEAR(Case.dSnapped, Settings.m_dPointIntervals[Case.Units][Case.bSmall2D], 1e-9);
    }
}

// A live interval off the wheel's pulses is snapped at activation, so the
// copy already differs and Back asks; Yes stores the snapped interval.
TEST_F(GeneralSettingsScreen, SnappingAtActivationMakesBackAsk)
{
    // One pulse a centimetre: 2.5 cm is no whole number of them.
    const_cast<TWheel&>(*Live().m_pWheel).m_dPulsesPerMeter = 100;
    Live().m_dPointIntervals[UNITS_SI][false] = 0.025;
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { EXPECT_EQ("3.0 cm", Screen.TextOf(CONTROL_GS_POINT_INTERVAL_VALUE)); });
    Screen.Do(PushLeaveGeneralSettings);
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([] { return false; });
    EXPECT_EQ(3, Run(Screen));
    EXPECT_NEAR(0.03, Live().m_dPointIntervals[UNITS_SI][false], 1e-12);
    EXPECT_TRUE(Saved());
}

// An interval the operator did not touch stays as stored, whatever digits
// the screen's rounding hides: Back asks nothing and accept writes it as it
// was, for the entry of each project type's length unit (CS and 3D do not
// show theirs). The factory 0.033 ft shows as 0.4 in, which on the steps
// would be 0.0333... ft; 0.042 ft is how the unit reads back a 0.5 in it
// wrote.
TEST_F(GeneralSettingsScreen, AnUntouchedIntervalIsNeitherAskedAboutNorRewritten)
{
    const struct
    {
        const char* pszCase;
        TProjectType Type;
        TUnits Units;
        bool bSmall;
        double dStored;
        const char* pszWritten;
    } Cases[] = {
        {"2D in ft", PT_2D, UNITS_IMP, false, 0.033, "0.033"},
        {"2D in ft, as read back", PT_2D, UNITS_IMP, false, 0.042, "0.042"},
        {"2D in in", PT_2D, UNITS_IMP, true, 0.4, "0.4"},
        {"2D in m", PT_2D, UNITS_SI, false, 0.01, "0.01"},
        {"2D in cm", PT_2D, UNITS_SI, true, 1, "1"},
        {"CS in ft", PT_ZEP, UNITS_IMP, false, 0.033, "0.033"},
        {"CS in in", PT_ZEP, UNITS_IMP, true, 0.4, "0.4"},
        {"3D in ft", PT_3D, UNITS_IMP, false, 0.033, "0.033"},
        {"3D in in", PT_3D, UNITS_IMP, true, 0.4, "0.4"},
    };
    const std::string Question = Text(Globals().m_Resources.GetString(STRING_QUESTION_CAPTION));
    const TSettings Factory = Live();
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        std::filesystem::remove_all(SAVED_SETTINGS);
        Live() = Factory;
        Live().SetUnits(Case.Units);
        Live().m_bSmall2D_LengthUnits = Live().m_bSmallCS_LengthUnits =
            Live().m_bSmall3D_LengthUnits = Case.bSmall;
        double& dLive = Live().m_dPointIntervals[Case.Units][Case.bSmall];
        dLive = Case.dStored;
        GiveAirSignal(Live());
        {
            // Yes, the focused answer, were it asked.
            const TBoxAnswers Answers(Question.c_str());
            TObservedGeneralScreen Screen(Case.Type);
            Screen.Do(PushLeaveGeneralSettings);
            Screen.Until([] { return false; });
            EXPECT_EQ(2, Run(Screen));
            EXPECT_EQ(0u, Answers.m_nBoxes);
            EXPECT_FALSE(Saved());
            EXPECT_EQ(Case.dStored, dLive);
        }
        TObservedGeneralScreen Screen(Case.Type);
        Screen.Do(PushAcceptGeneralSettings);
        Screen.Until([] { return false; });
        EXPECT_EQ(1, Run(Screen));
        EXPECT_EQ(Case.dStored, dLive);
        EXPECT_EQ(Case.pszWritten,
                  SavedValue(std::string("PointInterval_") + ToString(Case.Units, Case.bSmall)));
    }
}

// The edit starts from the interval as shown and stores only what the
// operator changed: a push alone, or a step there and back, keeps the
// factory 0.033 ft and Back asks nothing; a step stores the new value and
// Back asks (No here).
TEST_F(GeneralSettingsScreen, TheIntervalsEditStoresOnlyAChange)
{
    const struct
    {
        const char* pszCase;
        std::initializer_list<SDLKey> Keys;
        double dStored;
        const char* pszShown;
    } Cases[] = {
        {"a push alone", {SDLK_RETURN}, 0.033, "0.4 in"},
        {"a step there and back", {SDLK_RIGHT, SDLK_LEFT, SDLK_RETURN}, 0.033, "0.4 in"},
        {"a step up", {SDLK_RIGHT, SDLK_RETURN}, 0.5 / 12, "0.5 in"},
        {"ten steps down, to the least", {SDLK_DOWN, SDLK_RETURN}, 0.2 / 12, "0.2 in"},
    };
    const std::string Question = Text(Globals().m_Resources.GetString(STRING_QUESTION_CAPTION));
    Live().SetUnits(UNITS_IMP);
    ASSERT_FALSE(Live().m_bSmall2D_LengthUnits);
    ASSERT_EQ(AM_WHEEL, Live().m_AcqMode);
    const double dFactory = Live().m_dPointIntervals[UNITS_IMP][false];
    ASSERT_EQ(0.033, dFactory);
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        const TBoxAnswers Answers(Question.c_str(), {SDLK_LEFT, SDLK_RETURN});
        TObservedGeneralScreen Screen(PT_2D);
        Screen.Press(CONTROL_GS_POINT_INTERVAL);
        Screen.Keys(Case.Keys);
        Screen.Until(TObservedGeneralScreen::KeysHandled);
        Screen.Press(CONTROL_CANCEL);
        Screen.Until([] { return false; });
        EXPECT_EQ(2, Run(Screen));
        EXPECT_EQ(Case.pszShown, Screen.TextOf(CONTROL_GS_POINT_INTERVAL_VALUE));
        EXPECT_DOUBLE_EQ(Case.dStored, Screen.m_Settings.m_dPointIntervals[UNITS_IMP][false]);
        EXPECT_EQ(Case.dStored == dFactory ? 0u : 1u, Answers.m_nBoxes);
        EXPECT_EQ(dFactory, Live().m_dPointIntervals[UNITS_IMP][false]);
        EXPECT_FALSE(Saved());
    }
}

// ---------------------------------------------------------------------------
// The air signal

// Accept without an air signal: the notice, then the focus on the search;
// the search stores the position (ground sample 25) in the copy and the
// live settings and saves at once, and brings the focus back to accept.
TEST_F(GeneralSettingsScreen, AcceptWithoutAnAirSignalLeadsThroughTheSearch)
{
    TObservedGeneralScreen Screen(PT_2D);
    std::string Notice;
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([&] { Notice = Text(Screen.m_Preview.m_pMessage->GetText()); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused());
            EXPECT_TRUE(Screen.m_bAirSignalRequested);
            EXPECT_FALSE(Saved());
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_OK, Screen.Focused());
            EXPECT_TRUE(Saved());
            EXPECT_NEAR(65535 - AIR_TIME, Live().GetAirSigPos(Antenna(), Slope()), 2);
            EXPECT_EQ(25, Live().GetZSample(Antenna(), Live().m_Depth));
            EXPECT_EQ(Live().GetAirSigPos(Antenna(), Slope()),
                      Screen.m_Settings.GetAirSigPos(Antenna(), Slope()));
        });
    // The trace follows with the new position.
    Screen.Until([&] { return Screen.Shown(CONTROL_TRACE_VIEW); });
    Screen.Do(PushAcceptGeneralSettings);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_EQ(Text(Globals().m_Resources.GetString(STRING_CAL_NO_AIR_SIGNAL)), Notice);
}

// Refused through the filters button the focus stays on the search after it.
TEST_F(GeneralSettingsScreen, FiltersWithoutAnAirSignalLeaveTheFocusOnTheSearch)
{
    Live().m_bShowFiltersButton = true;
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Press(CONTROL_GS_FILTERS);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused());
            EXPECT_FALSE(Screen.m_bAirSignalRequested);
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Do([&] { EXPECT_EQ(CONTROL_CAL_AIR_SIGNAL, Screen.Focused()); });
    EXPECT_EQ(0, Run(Screen));
    EXPECT_TRUE(Screen.Shown(CONTROL_GS_FILTERS));
}

// What the search found stays saved when the screen is left.
TEST_F(GeneralSettingsScreen, TheSearchIsSavedEvenWhenTheScreenIsLeft)
{
    TObservedGeneralScreen Screen(PT_ZEP);
    Screen.Press(CONTROL_CAL_AIR_SIGNAL);
    Screen.Until([&] { return Screen.MessageShows(); });
    Screen.Do([] { PushKeys({SDLK_RETURN}); });
    Screen.Until([&] { return !Screen.MessageShows(); });
    Screen.Press(CONTROL_CANCEL);
    Screen.Until([] { return false; });
    EXPECT_EQ(2, Run(Screen));
    TSettings Stored;
    ASSERT_TRUE(Stored.Load(SAVED_SETTINGS.c_str()));
    EXPECT_NEAR(65535 - AIR_TIME, Stored.GetAirSigPos(Stored.m_pAntenna, Slope()), 2);
    EXPECT_EQ(25, Stored.GetZSample(Stored.m_pAntenna, Live().m_Depth));
}

// A CU that fails during the search ends the screen with 6 after the
// lost-link notice; a changed copy is offered for saving first.
TEST_F(GeneralSettingsScreen, ACU_FailureInTheSearchEndsWithSix)
{
    const struct
    {
        const char* pszCase;
        const char* pszFailure;
        bool bChanged;
        bool bSaved;
    } Cases[] = {
        {"the search fails", "next 14 error 3", false, false},
        {"the beep fails, changed copy, yes", "next 20 error 3", true, true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        std::filesystem::remove_all(SAVED_SETTINGS);
        const TSettings Before = Live();
        TObservedGeneralScreen Screen(PT_2D);
        if (Case.bChanged)
            Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
        Screen.Press(CONTROL_CAL_AIR_SIGNAL);
        Screen.Until([&] { return Screen.MessageShows(); });
        // The instruction's push, then the answer to the lost-link box.
        Screen.Do(
            [&]
            {
                Sim().Request(Case.pszFailure);
                PushKeys({SDLK_RETURN, SDLK_RETURN});
            });
        Screen.Until([] { return false; });
        EXPECT_EQ(6, Run(Screen));
        EXPECT_EQ(Case.bSaved, Live().m_dTimeInterval == 0.5);
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        Live() = Before;
    }
}

// A save that fails is shown and the screen goes on as after a saved one.
TEST_F(GeneralSettingsScreen, AFailedSaveIsShownNotFatal)
{
    // A folder where the file should be: it cannot be written.
    std::filesystem::create_directory(SAVED_SETTINGS);
    GiveAirSignal(Live());
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Do([&] { Screen.m_Settings.m_dTimeInterval = 0.5; });
    // Accept, then the error box's push.
    Screen.Do([] { PushKeys({SDLK_RETURN, SDLK_RETURN}); });
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Run(Screen));
    EXPECT_DOUBLE_EQ(0.5, Live().m_dTimeInterval);
    EXPECT_TRUE(std::filesystem::is_directory(SAVED_SETTINGS));
}

// ---------------------------------------------------------------------------
// Choices by knob

// Depth range and antenna change what the CU is asked for at once; the
// acquisition mode swaps the interval rows; the intervals are edited in
// place.
TEST_F(GeneralSettingsScreen, TheKnobsChoicesReachTheLiveTrace)
{
    GiveAirSignals();
    Live().m_AcqMode = AM_TIME;
    const TCfg& Cfg = Globals().m_Cfg;
    const TAntenna& First = *Cfg.m_Antennas.GetFirst();
    const TAntenna& Second = *Cfg.m_Antennas.GetFirst().GetNext();
    ASSERT_EQ(&First, Antenna());
    ASSERT_EQ(DEPTH_MEDIUM, Live().m_Depth);
    const auto Requested = [&](const TAntenna& A, TDepth Depth)
    {
        return [&, Depth]
        { return LastTraceRequest() == std::make_pair(A.m_NSamples[Depth], A.m_FreqSteps[Depth]); };
    };
    TObservedGeneralScreen Screen(PT_2D);
    Screen.Until(Requested(First, DEPTH_MEDIUM));
    Screen.Press(CONTROL_GS_DEPTH);
    Screen.Until(Requested(First, DEPTH_DEEP));
    Screen.Do([&] { EXPECT_EQ(0u, Screen.TextOf(CONTROL_CAL_DEPTH_TEXT).find("Deep")); });
    // Deep is followed by Shallow.
    Screen.Press(CONTROL_GS_DEPTH);
    Screen.Until(Requested(First, DEPTH_SHALLOW));
    // The second antenna of the list, at its remembered depth range.
    Screen.Do(
        [&]
        {
            Screen.m_Settings.SetDefaultAntennaDepth(Second.m_Name, DEPTH_DEEP);
            Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_GS_ANTENNA), true);
            PushKeys({SDLK_RETURN, SDLK_LEFT, SDLK_RETURN});
        });
    Screen.Until(Requested(Second, DEPTH_DEEP));
    Screen.Do(
        [&]
        {
            EXPECT_EQ(Text(Second.m_Name), Screen.TextOf(CONTROL_ANTENNA_TEXT));
            EXPECT_FALSE(Screen.Shown(CONTROL_GS_ANTENNA_LIST));
            EXPECT_EQ(CONTROL_GS_ANTENNA, Screen.Focused());
            EXPECT_TRUE(Screen.Shown(CONTROL_GS_TIME_INTERVAL_VALUE));
            EXPECT_FALSE(Screen.Shown(CONTROL_GS_WHEEL));
        });
    // The time interval: one whole second more or less, then the fraction.
    Screen.Press(CONTROL_GS_TIME_INTERVAL);
    Screen.Keys({SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN});
    Screen.Until(TObservedGeneralScreen::KeysHandled);
    Screen.Press(CONTROL_GS_ACQ_MODE);
    Screen.Until([&] { return Screen.Shown(CONTROL_GS_POINT_INTERVAL); });
    Screen.Do(
        [&]
        {
            EXPECT_FALSE(Screen.Shown(CONTROL_GS_TIME_INTERVAL_VALUE));
            EXPECT_TRUE(Screen.Shown(CONTROL_GS_WHEEL_TEXT));
            EXPECT_EQ(Text(GetAcqModeDesc(AM_WHEEL)), Screen.TextOf(CONTROL_GS_ACQ_MODE_TEXT));
        });
    // The point interval: one step of 0.1 cm.
    Screen.Press(CONTROL_GS_POINT_INTERVAL);
    Screen.Keys({SDLK_RIGHT, SDLK_RETURN});
    Screen.Until(TObservedGeneralScreen::KeysHandled);
    EXPECT_EQ(0, Run(Screen));
    EXPECT_NEAR(1.0, std::fabs(Screen.m_Settings.m_dTimeInterval - Live().m_dTimeInterval), 1e-9);
    EXPECT_NEAR(0.001,
                std::fabs(Screen.m_Settings.m_dPointIntervals[UNITS_SI][false] -
                          Live().m_dPointIntervals[UNITS_SI][false]),
                1e-9);
    EXPECT_EQ(DEPTH_SHALLOW, Screen.m_Settings.GetDefaultAntennaDepth(First.m_Name));
    EXPECT_EQ(AM_WHEEL, Screen.m_Settings.m_AcqMode);
    EXPECT_FALSE(Saved());
}

// ---------------------------------------------------------------------------
// The material type screen

// The material screen gets the project's own point interval in the 2D entry;
// afterwards, whatever it answered, the entry is back, the live acquisition
// mode too, and the worker runs again.
TEST_F(GeneralSettingsScreen, TheMaterialScreenLeavesThe2D_IntervalAsItWas)
{
    for (const TProjectType Type : {PT_2D, PT_ZEP, PT_3D})
    {
        SCOPED_TRACE(Type);
        GiveAirSignal(Live());
        Live().m_AcqMode = AM_TIME;
        Live().m_bSmallCS_LengthUnits = true;
        Live().m_dPointIntervals[UNITS_SI][true] = 5;
        TObservedGeneralScreen Screen(Type);
        size_t szBefore = 0;
        Screen.Do([&] { Screen.m_Settings.m_AcqMode = AM_WHEEL; });
        // The material button, then on the material screen from the current
        // material back past the first one to Back.
        Screen.Do(
            [&]
            {
                Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_GS_MATERIAL),
                                            true);
                PushKeys({SDLK_RETURN});
                unsigned uMaterial = 0;
                ASSERT_TRUE(PositionOf(Globals().m_Cfg.m_Materials, Live().m_pMaterial, uMaterial));
                for (unsigned i = 0; i <= uMaterial; ++i)
                    PushKeys({SDLK_RIGHT});
                PushKeys({SDLK_RETURN});
            });
        Screen.Until(TObservedGeneralScreen::KeysHandled);
        Screen.Do(
            [&]
            {
                EXPECT_EQ(AM_TIME, Live().m_AcqMode);
                EXPECT_DOUBLE_EQ(0.01, Screen.m_Settings.m_dPointIntervals[UNITS_SI][false]);
                EXPECT_NE(nullptr, Screen.m_Preview.m_hTraceThread);
                szBefore = TraceRequests();
            });
        Screen.Until([&] { return TraceRequests() > szBefore; });
        EXPECT_EQ(0, Run(Screen));
        EXPECT_FALSE(Saved());
    }
}

// The material screen works in the 2D unit with the project's interval: a CS
// interval in centimetres reaches a 2D entry in metres converted.
TEST_F(GeneralSettingsScreen, TheMaterialScreenGetsTheProjectsIntervalInThe2D_Unit)
{
    TSettings Settings = Live();
    TAntenna Antenna;
    Antenna.m_dRecPointInterval = 0.025;
    Settings.m_pAntenna = &Antenna;
    Settings.m_dPointIntervals[UNITS_SI][false] = 0.01;
    Settings.m_dPointIntervals[UNITS_SI][true] = 5;
    Settings.m_dPointIntervals[UNITS_IMP][false] = 0.1;
    Settings.m_dPointIntervals[UNITS_IMP][true] = 3;
    const struct
    {
        const char* pszCase;
        TProjectType Type;
        TUnits Units;
        bool bSmall2D, bSmallCS;
        double dExpected;
    } Cases[] = {
        {"2D: its own entry", PT_2D, UNITS_SI, false, true, 0.01},
        {"CS in cm, 2D in m", PT_ZEP, UNITS_SI, false, true, 0.05},
        {"CS in m, 2D in cm", PT_ZEP, UNITS_SI, true, false, 1},
        {"CS and 2D in in", PT_ZEP, UNITS_IMP, true, true, 3},
        {"3D in m", PT_3D, UNITS_SI, false, false, 0.025},
        {"3D, 2D in in", PT_3D, UNITS_IMP, true, false, 0.025 / 0.0254},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        Settings.m_Units = Case.Units;
        Settings.m_bSmall2D_LengthUnits = Case.bSmall2D;
        Settings.m_bSmallCS_LengthUnits = Case.bSmallCS;
        EXPECT_NEAR(Case.dExpected, GetMaterialScreenPointInterval(Settings, Case.Type), 1e-9);
    }
}

// A 3D grid with fewer than two wheel pulses per recording point is
// refused; the refusal names the wheel diameter of 0.2 m in the small unit.
TEST_F(GeneralSettingsScreen, A3D_GridRefusesAWheelTooCoarse)
{
    EXPECT_NE(std::string::npos, Text(GetWheelTooCoarseText(UNITS_SI)).find("20.0 cm"));
    EXPECT_NE(std::string::npos, Text(GetWheelTooCoarseText(UNITS_IMP)).find("7.9 in"));
    GiveAirSignal(Live());
    const_cast<TAntenna&>(*Antenna()).m_dRecPointInterval = 0.05;
    const_cast<TWheel&>(*Live().m_pWheel).m_dPulsesPerMeter = 39.9;
    TObservedGeneralScreen Screen(PT_3D);
    // The material button, then the refusal's push: no material screen
    // opens, which would wait for keys of its own.
    Screen.Do(
        [&]
        {
            Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_GS_MATERIAL), true);
            PushKeys({SDLK_RETURN, SDLK_RETURN});
        });
    Screen.Until(TObservedGeneralScreen::KeysHandled);
    Screen.Do([&] { EXPECT_EQ(CONTROL_GS_MATERIAL, Screen.Focused()); });
    EXPECT_EQ(0, Run(Screen));
}

// ---------------------------------------------------------------------------
// The service sequence

// The configured sequence opens the calibration screen while this screen's
// worker keeps running: both ask the CU for traces, the calibration's with
// the sample count being edited there, and each request reaches the CU
// whole, its parameters right before its trace.
TEST_F(GeneralSettingsScreen, TheConfiguredSequenceOpensTheCalibrationBesideTheLiveTrace)
{
    GiveAirSignal(Live());
    const std::initializer_list<unsigned> Codes = {3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 4, 3};
    TKnobCodes& Sequence = Globals().m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_SYSTEM_CALIBRATION];
    Sequence.SetN(0, true);
    for (const unsigned uCode : Codes)
        Sequence.Add(1) = uCode;
    const unsigned uSamples = Antenna()->m_NSamples[Live().m_Depth];
    TObservedGeneralScreen Screen(PT_2D);
    std::thread Keyboard;
    std::atomic<bool> bTyped(false);
    // The calibration screen runs a loop of its own, which this screen's
    // steps do not reach: its keys come from a keyboard of their own. They
    // queue up behind the sequence, whose last code opens the calibration.
    const auto Type = [&]
    {
        for (const unsigned uCode : Codes)
            PushKeys({uCode == SDL_KNOB_LEFT ? SDLK_LEFT : SDLK_RIGHT});
        // From stacks to the samples, an edit of two steps held until both
        // workers asked the CU while it runs.
        PushKeys({SDLK_LEFT, SDLK_LEFT, SDLK_RETURN, SDLK_RIGHT, SDLK_RIGHT});
        EXPECT_TRUE(Eventually(
            [&] { return EditedRequestsAroundAnEM_Question(Sim().Journal(), uSamples); }));
        PushKeys({SDLK_RETURN});
        for (int i = 0; i < 8; ++i)
            PushKeys({SDLK_LEFT});
        PushKeys({SDLK_RETURN});
        bTyped = true;
    };
    Screen.Until([&] { return TraceRequests() > 0; });
    Screen.Do([&] { Keyboard = std::thread(Type); });
    Screen.Until(
        [&]
        {
            if (!bTyped || !TObservedGeneralScreen::KeysHandled())
                return false;
            Keyboard.join();
            return true;
        });
    EXPECT_EQ(0, Run(Screen));
    if (Keyboard.joinable())
        Keyboard.join();
    EXPECT_FALSE(Screen.m_Preview.HasCU_LinkError());
    const std::vector<TCuJournalEntry> Journal = Sim().Journal();
    const unsigned short Block[] = {CMD_AUTO_STACK, CMD_STACKS, CMD_SAMPLES, CMD_FREQ_STEP,
                                    CMD_WINDOW};
    // The trace requests alone: EM questions, which set nothing of a trace,
    // may come between.
    std::vector<TCuJournalEntry> Requests;
    for (const TCuJournalEntry& Entry : Journal)
        if (Entry.wCode == CMD_SINGLE_TRACE ||
            std::count(std::begin(Block), std::end(Block), Entry.wCode))
            Requests.push_back(Entry);
    std::set<unsigned> Samples;
    for (size_t i = 0; i < Requests.size(); ++i)
    {
        if (Requests[i].wCode != CMD_SINGLE_TRACE)
            continue;
        ASSERT_GE(i, std::size(Block));
        for (size_t j = 0; j < std::size(Block); ++j)
            EXPECT_EQ(Block[j], Requests[i - std::size(Block) + j].wCode) << "request at " << i;
        Samples.insert(Requests[i - 3].P[0]);
    }
    // This screen's count and the edit's after its second step; a loaded
    // machine may show the one after its first step too, on the same side.
    EXPECT_EQ(1u, Samples.count(uSamples));
    EXPECT_GE(Samples.size(), 2u);
    EXPECT_LE(Samples.size(), 3u);
    EXPECT_TRUE(uSamples == *Samples.begin() || uSamples == *Samples.rbegin());
    // This screen's worker asks for EM values after each trace, the
    // calibration's never.
    EXPECT_TRUE(EditedRequestsAroundAnEM_Question(Journal, uSamples));
}
