#ifndef TESTS_SUPPORT_MEASURING_BENCH_H
#define TESTS_SUPPORT_MEASURING_BENCH_H

// The measuring screens (2D profile, CS project, migration) on the bench:
// the project disk they record to, the CU link they record from, and a
// screen run by a script.

#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/time_globals.h"
#include "app/cfg.h"
#include "app/data_buffer.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/settings.h"

#include "support/app_screen_fixture.h"
#include "support/box_answers.h"
#include "support/cu_link_fixture.h"
#include "support/scripted_sink.h"
#include "support/watched_run.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace measuring_bench
{

const std::string DISK = "/mnt/hda1/";
const double SYSCAL = 4e-6;

} // namespace measuring_bench

// The unit's display with the English resources, the project disk mounted
// and emptied, the factory configuration and settings live, and the ring
// empty. TBase is TOnBenchTest or a fixture derived from it.
template <class TBase>
class TProjectDiskScreenTest : public TAppScreenTest<TScriptedSinkBase, TBase>
{
protected:
    using TScreenBase = TAppScreenTest<TScriptedSinkBase, TBase>;

    void SetUp() override
    {
        TScreenBase::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
        EmptyDisk();
        ASSERT_EQ("", LoadShippedSettings());
        TScreenBase::LoadInterfaceFile("interface.conf");
        g_ProjectDeviceGlobals.m_DataBuffer.ClearData();
    }

    void TearDown() override
    {
        m_pDisk.reset();
        TScreenBase::TearDown();
    }

    static void EmptyDisk()
    {
        for (const auto& Entry : std::filesystem::directory_iterator(measuring_bench::DISK))
            std::filesystem::remove_all(Entry.path());
    }

    std::unique_ptr<TMountedDisk> m_pDisk;
};

// The project disk's bench with the CU link on the bench's cable, the link
// and the simulated CU calibrated alike; the wheel stands still after each
// test.
class TMeasuringBenchTest : public TProjectDiskScreenTest<TCuSimulatorTest>
{
protected:
    using TBase = TProjectDiskScreenTest<TCuSimulatorTest>;

    void SetUp() override
    {
        using namespace measuring_bench;
        TBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { Link().Allocate("eth0"); }));
        {
            TCriticalSectionLocker Locker(Link().m_StateLock);
            Link().m_dSysCal = SYSCAL;
        }
        Sim().Request("set calibration " + std::to_string(SYSCAL));
    }

    // Off the bench SetUp stopped before the simulator started.
    void TearDown() override
    {
        if (IsOnBench())
            Sim().Request("wheel-speed 0");
        TBase::TearDown();
    }
};

// The report of what a run lost, at its end: a box under the error
// caption, which the answers took, and the same lines printed; none when
// it lost nothing. Each loss has its line: the traces counted, a loss
// before the first trace (in the screen's words, uStartText, or
// uMayStartText where it may have taken traces or none) and one after the
// last that no position counted.
inline void ExpectLossesReported(const T_CU_Link::TLosses& Lost, const TBoxAnswers& Answers,
                                 const std::string& Printed,
                                 unsigned uStartText = STRING_TRACES_LOST_AT_START,
                                 unsigned uMayStartText = STRING_TRACES_MAY_BE_LOST_AT_START)
{
    const auto String = [](unsigned uID)
    { return Text(g_ProjectDeviceGlobals.m_Resources.GetString(uID)); };
    std::string Count = String(STRING_TRACES_LOST);
    const size_t szCountAt = Count.find("[count]");
    Count.replace(szCountAt, 7, std::to_string(Lost.m_ulTraces));
    const struct
    {
        bool bLost;
        std::string Line;
        // Of a line not shown, what no count changes.
        size_t szFixed = std::string::npos;
    } Lines[] = {
        {Lost.m_ulTraces != 0, Count, szCountAt},
        {Lost.m_bBeforeFirst, String(uStartText)},
        {Lost.m_bMayBeforeFirst, String(uMayStartText)},
        {Lost.m_bAfterLastUncounted, String(STRING_TRACES_LOST_AT_END)},
    };
    bool bAny = false;
    for (const auto& Line : Lines)
    {
        bAny = bAny || Line.bLost;
        // The box draws a text's lines apart.
        const std::string First = Line.Line.substr(0, Line.Line.find('\n'));
        const std::string Drawn = Line.bLost ? First : First.substr(0, Line.szFixed);
        EXPECT_EQ(Line.bLost, Answers.m_Texts.find(Drawn) != std::string::npos) << Line.Line << "\n"
                                                                                << Answers.m_Texts;
        EXPECT_EQ(Line.bLost, Printed.find(Line.bLost ? Line.Line : Drawn) != std::string::npos)
            << Line.Line << "\n"
            << Printed;
    }
    EXPECT_EQ(bAny ? 1u : 0u, Answers.m_nBoxes) << Answers.m_Texts;
}

// The same for a run that lost only traces it counted.
inline void ExpectLostTracesReported(unsigned long ulLost, const TBoxAnswers& Answers,
                                     const std::string& Printed)
{
    T_CU_Link::TLosses Lost;
    Lost.m_ulTraces = ulLost;
    ExpectLossesReported(Lost, Answers, Printed);
}

// A script step that runs the action and goes on to the next.
inline std::function<bool()> Do(std::function<void()> Action)
{
    return [Action]
    {
        Action();
        return true;
    };
}

// More steps at the end of a script.
template <class T> void Append(std::deque<T>& Steps, const std::vector<T>& More)
{
    Steps.insert(Steps.end(), More.begin(), More.end());
}

// A measuring screen run by a script: each idle pass, of the screen's loop
// or of an editor's inside it, takes the next step before the screen's own
// idle work; a step that answers false is asked again on the next pass. A
// step is taken off the script before it runs, so that the steps after it
// run inside an editor it opens.
template <class TScreen> class TScriptedMeasScreen : public TScreen
{
public:
    typedef std::function<bool()> TStep;

    using TScreen::TScreen;

    // The screen's result; an error that leaves it fails the test.
    int Run()
    {
        m_End = HangDeadline();
        int iResult = -1;
        EXPECT_EQ("", ErrorTextOf(
                          [&] {
                              iResult = RunWatched(
                                  [this] { return this->m_Interface.Activate(*this, nullptr); });
                          }));
        return iResult;
    }

    void OnIdle() override
    {
        RunStep();
        TScreen::OnIdle();
    }

    unsigned TraceCount()
    {
        TCriticalSectionLocker Locker(this->m_Lock);
        return this->m_Project.m_szNTraces;
    }

    bool HasLinkError()
    {
        TCriticalSectionLocker Locker(this->m_Lock);
        return this->m_bLinkError;
    }

    bool IsEnabled(unsigned uID) { return this->m_Interface[uID]->IsEnabled(); }
    std::string TextOf(unsigned uID) { return Text(this->m_Interface[uID]->GetText()); }

    std::deque<TStep> m_Steps;

private:
    void RunStep()
    {
        if (m_Steps.empty())
            return;
        if (std::chrono::steady_clock::now() > m_End)
        {
            ADD_FAILURE() << "the script hangs";
            m_Steps.clear();
            this->m_Interface.Deactivate(-1);
            return;
        }
        TStep Step = std::move(m_Steps.front());
        m_Steps.pop_front();
        if (!Step())
            m_Steps.push_front(std::move(Step));
    }

    std::chrono::steady_clock::time_point m_End;
};

#endif
