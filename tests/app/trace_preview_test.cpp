// The live trace as the general settings and calibration screens take it:
// a screen of the test's own around the preview, laid out in a copy of the
// English interface file with the two screens' definitions added, against
// the CU simulator.

#include "app/trace_preview.h"

#include "YRB_YTL/file.h"
#include "app/custom_controls.h"
#include "app/filters.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/box_answers.h"
#include "support/cu_link_fixture.h"
#include "support/hang_limit.h"
#include "support/live_settings.h"
#include "support/live_trace_fixture.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using std::chrono::steady_clock;

// Both screens alike: the trace view, the label shown without an air signal,
// the message control and the calibration's marker texts.
const char* const PREVIEW_LAYOUT = R"(
		BG_Color = [COL_MESSAGE_BG]
		MaxTracesPerSecond = 1
		VDS_Label
		{
			ID = CTL_NO_AIR_SIGNAL
			Size = small
			Text = No air signal
			Rect = [10;10 - 390;40)
		}
		VDS_Label
		{
			ID = CTL_MARKER_1
			Size = small
			Rect = [10;50 - 390;80)
		}
		VDS_Label
		{
			ID = CTL_MARKER_2
			Size = small
			Rect = [10;90 - 390;120)
		}
		TraceView
		{
			ID = CTL_TRACE_VIEW
			Rect = [400;10 - 630;470)
		}
		Message
		{
			ID = CTL_PREVIEW_MESSAGE
		}
	}
)";

std::string ReadAll(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// The shipped English file and its header with the general settings' screen
// added and the calibration's replaced, both by the layout above.
std::string WriteLayouts(const std::string& Folder)
{
    const std::string Data = YRB_DATA_FOLDER;
    std::string Header = ReadAll(Data + "interface_ids.h");
    Header.insert(Header.rfind("#endif"), "#define SCR_PREVIEW_GENERAL 3\n");
    WriteAll(Folder + "interface_ids.h", Header);
    std::string File = ReadAll(Data + "interface.conf");
    // The calibration's layout is the last of the file.
    File.erase(File.find("\tSCR_SYSTEM_CALIBRATION\n"));
    File += std::string("\tSCR_PREVIEW_GENERAL\n\t{") + PREVIEW_LAYOUT +
            "\tSCR_SYSTEM_CALIBRATION\n\t{" + PREVIEW_LAYOUT + "}\n";
    WriteAll(Folder + "interface.conf", File);
    return Folder + "interface.conf";
}

// A previewing screen as the general settings and calibration screens use
// the preview: started on activation, shown on every idle pass. The test's
// first step is looked at before the preview's idle work and taken again
// until it answers true; with none left the screen ends with 0.
class TPreviewScreen : public T_SDL_InterfaceEventSink
{
public:
    TPreviewScreen(TTracePreviewKind Kind, const TSettings& Settings)
        : m_Settings(Settings), m_Preview(Kind, SetUp(Kind), Definition(Kind), m_Settings, PT_2D)
    {
    }

    void OnActivate() override { m_Preview.Start(); }

    void OnIdle() override
    {
        if (steady_clock::now() > m_Deadline)
        {
            ADD_FAILURE() << "the screen did not end within its time";
            m_Interface.Deactivate(-1);
            return;
        }
        if (m_Steps.empty())
        {
            m_Interface.Deactivate(0);
            return;
        }
        if (m_Steps.front()())
            m_Steps.pop_front();
        m_Preview.OnIdle();
    }

    void Do(std::function<void()> Step)
    {
        m_Steps.push_back(
            [Step = std::move(Step)]
            {
                Step();
                return true;
            });
    }
    void Until(std::function<bool()> Step) { m_Steps.push_back(std::move(Step)); }

    int Run() { return m_Interface.Activate(*this, nullptr); }

    std::vector<float> Shown() const
    {
        const TArray<float, true>& Trace = m_Preview.m_pTraceView->GetTrace();
        return std::vector<float>(Trace.GetDataPtr(), Trace.GetDataPtr() + Trace.GetN());
    }

    T_SDL_Interface m_Interface;
    TSettings m_Settings;
    TTracePreview m_Preview;
    std::deque<std::function<bool()>> m_Steps;
    steady_clock::time_point m_Deadline = HangDeadline();

private:
    static unsigned ScreenOf(TTracePreviewKind Kind)
    {
        return GetTracePreviewPolicy(Kind).m_uInterfaceID;
    }
    static const T_SDL_InterfaceDefinition& Definition(TTracePreviewKind Kind)
    {
        return g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(ScreenOf(Kind));
    }
    T_SDL_Interface& SetUp(TTracePreviewKind Kind)
    {
        m_Interface.Setup(Definition(Kind));
        return m_Interface;
    }
};

float LargestMagnitude(const std::vector<float>& Values)
{
    float fLargest = 0;
    for (const float fValue : Values)
        fLargest = std::max(fLargest, std::fabs(fValue));
    return fLargest;
}

} // namespace

class TracePreview : public TKnownAirSignalTest<TCuSimulatorTest>
{
protected:
    // The shipped English file with the test's own layouts.
    void LoadInterface() override
    {
        const std::string File = WriteLayouts(std::string(Folder(), Folder().GetLength()) + "/");
        ASSERT_EQ("", ErrorTextOf([&] { Globals().m_Resources.Load(File.c_str()); }));
    }
};

// A raw trace spanning 700 counts is shown as it is, one of 701 normalised:
// the CU's answer carries a trace of the test's own.
TEST_F(TracePreview, TheGeneralScreensTraceIsNormalisedOnlyWhenStrong)
{
    const struct
    {
        const char* pszSample;
        bool bNormalised;
    } Cases[] = {{"02bc", false}, {"02bd", true}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszSample);
        Sim().Request("clear-journal");
        Sim().Request("next 14 hold");
        TPreviewScreen Screen(TPK_GENERAL_SETTINGS, m_Settings);
        Screen.Until([&] { return CommandCount(14) == 1; });
        Screen.Do(
            [&]
            {
                const unsigned uCounter = Sim().Journal().back().wCounter;
                // One trace element: its length, 'f', flag 0, number 0, then
                // the samples 0 and the case's.
                Sim().Request(std::string("send data 000a6600000000000000") + Case.pszSample);
                Sim().Request("send answer " + std::to_string(uCounter));
            });
        Screen.Until([&] { return !Screen.Shown().empty(); });
        EXPECT_EQ(0, Screen.Run());
        EXPECT_EQ(Case.bNormalised, std::fabs(LargestMagnitude(Screen.Shown()) - 0.8f) < 1e-6)
            << LargestMagnitude(Screen.Shown());
        Screen.m_Preview.StopTraceThread();
    }
}

// Without an air-signal position no trace is asked for, and the label stands
// in for the view.
TEST_F(TracePreview, WithoutAnAirSignalTheLabelStandsInForTheView)
{
    TSettings Settings = Globals().m_Settings;
    for (const TTracePreviewKind Kind : {TPK_GENERAL_SETTINGS, TPK_SYSTEM_CALIBRATION})
    {
        SCOPED_TRACE(Kind);
        TPreviewScreen Screen(Kind, Settings);
        Screen.Until([&] { return Screen.m_Preview.m_uWorkerPasses >= 3; });
        EXPECT_EQ(0, Screen.Run());
        EXPECT_TRUE(Screen.m_Interface[CONTROL_NO_AIR_SIGNAL]->IsVisible());
        EXPECT_FALSE(Screen.m_Preview.m_pTraceView->IsVisible());
        EXPECT_EQ(0u, CommandCount(14));
    }
}

// The calibration's trace is the first samples after DC removal, zeros
// after them; no EM is asked for, the ruler ends at 0, and the view shrinks
// to the samples with the markers kept on them.
TEST_F(TracePreview, TheCalibrationShowsTheSamplesAsTheyAreOnAViewOfTheirSize)
{
    const unsigned SAMPLES = 256;
    const_cast<TAntenna*>(m_Settings.m_pAntenna)->m_NSamples[m_Settings.m_Depth] = SAMPLES;
    TPreviewScreen Screen(TPK_SYSTEM_CALIBRATION, m_Settings);
    TTracePreview& Preview = Screen.m_Preview;
    const unsigned uRows = Preview.m_szTraceViewRows;
    ASSERT_GT(uRows, SAMPLES);
    Preview.m_szMarker1 = 250;
    Preview.m_szMarker2 = 300;
    std::vector<float> Published;
    Screen.Do([&] { Preview.UpdateTraceView(); });
    Screen.Until([&] { return !Screen.Shown().empty(); });
    Screen.Do(
        [&]
        {
            TCriticalSectionLocker Locker(Preview.m_CriticalSection);
            Published.assign(Preview.m_TraceData.GetDataPtr(),
                             Preview.m_TraceData.GetDataPtr() + uRows);
        });
    EXPECT_EQ(0, Screen.Run());
    Preview.StopTraceThread();
    EXPECT_EQ(0u, CommandCount(65) + CommandCount(92));
    EXPECT_EQ(0.0, Preview.m_pTraceView->m_dDepthRange);
    EXPECT_EQ(SAMPLES, Preview.m_pTraceView->GetRows());
    EXPECT_EQ(256u, Preview.m_szMarker2);
    EXPECT_EQ(242u, Preview.m_szMarker1);
    EXPECT_EQ("242", Text(Screen.m_Interface[CONTROL_MARKER_1]->GetText()));
    EXPECT_EQ("256", Text(Screen.m_Interface[CONTROL_MARKER_2]->GetText()));
    std::vector<short> Samples(SAMPLES);
    ASSERT_TRUE(Link().GetTrace(Preview.m_TraceSettings, Samples.data()));
    std::vector<float> Raw(SAMPLES), Expected(uRows, 0.0f);
    for (unsigned i = 0; i < SAMPLES; ++i)
        Raw[i] = Samples[i] * 3.0518509e-5f;
    DC_FIR_FilterTraceData(Raw.data(), Expected.data(), SAMPLES, false, 0, 0);
    ASSERT_EQ(Expected.size(), Published.size());
    for (unsigned i = 0; i < uRows; ++i)
        ASSERT_FLOAT_EQ(Expected[i], Published[i]) << i;
}

// A lost link: with the settings as they live, a notice; changed ones are
// saved on Yes only. Either way the screen ends with 6.
TEST_F(TracePreview, ALostLinkAsksAboutSavingChangedSettings)
{
    const struct
    {
        const char* pszName;
        bool bChanged;
        std::vector<SDLKey> Keys;
        bool bSaved;
    } Cases[] = {{"unchanged", false, {SDLK_RETURN}, false},
                 {"changed, yes", true, {SDLK_RETURN}, true},
                 {"changed, no", true, {SDLK_RIGHT, SDLK_RETURN}, false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        TMountedDisk Disk("/dev/hdc3", "/mnt/hda3");
        RemoveFile("/mnt/hda3/settings.conf", true);
        TSettings Settings = Globals().m_Settings;
        Settings.SetAirSigPos(Settings.m_pAntenna, Settings.m_pAntenna->m_Slope[Settings.m_Depth],
                              AIR_SIGNAL);
        Settings.m_szStacksPow = 0;
        Globals().m_Settings = Settings;
        if (Case.bChanged)
            Settings.m_szStacksPow = 5;
        Sim().Request("next 14 error 3");
        const TBoxAnswers Answers(String(STRING_ERROR_CAPTION).c_str(), Case.Keys);
        TPreviewScreen Screen(TPK_GENERAL_SETTINGS, Settings);
        Screen.Until([] { return false; });
        EXPECT_EQ(6, RunWatched([&] { return Screen.Run(); }));
        EXPECT_EQ(1u, Answers.m_nBoxes);
        EXPECT_EQ(Case.bSaved, FileExists("/mnt/hda3/settings.conf"));
        EXPECT_EQ(Case.bSaved, Globals().m_Settings.m_szStacksPow == 5u);
        EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
    }
}

// While the message control shows, nothing new comes up in the view.
TEST_F(TracePreview, TheDisplayWaitsWhileTheMessageShows)
{
    TPreviewScreen Screen(TPK_GENERAL_SETTINGS, m_Settings);
    Screen.Do([&] { Screen.m_Preview.m_pMessage->ShowOverlaid(false); });
    // The worker asks for a trace only once it has published the last one.
    Screen.Until(
        [&]
        {
            EXPECT_TRUE(Screen.Shown().empty());
            return CommandCount(14) >= 2;
        });
    Screen.Do([&] { Screen.m_Preview.m_pMessage->HideOverlaid(); });
    Screen.Until([&] { return !Screen.Shown().empty(); });
    EXPECT_EQ(0, Screen.Run());
}

// A worker started and stopped at once, again and again, always ends: its
// stop event is new at every start and nothing clears it, so a stop that
// comes before the worker runs is never lost.
TEST_F(TracePreview, StartAndStopAtOnceNeverHang)
{
    for (const TTracePreviewKind Kind : {TPK_GENERAL_SETTINGS, TPK_SYSTEM_CALIBRATION})
    {
        SCOPED_TRACE(Kind);
        TPreviewScreen Screen(Kind, m_Settings);
        for (int i = 0; i < 50; ++i)
        {
            Screen.m_Preview.Start();
            Screen.m_Preview.StopTraceThread();
            EXPECT_EQ(nullptr, Screen.m_Preview.m_hTraceThread);
        }
    }
}
