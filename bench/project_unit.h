#ifndef BENCH_PROJECT_UNIT_H
#define BENCH_PROJECT_UNIT_H

// The simulated unit as the rows that write projects need it: the project
// disk mounted, the program folder's configuration and settings live and
// the display up (projects build their palettes in its format). Made once
// for the whole program, which mounts the disk once; off the bench, or when
// a step failed, it keeps why, and the rows that need it are skipped.

#include "YRB_YTL/process.h"
#include "app/project_device_globals.h"
#include "sim/bench_state.h"

#include "support/test_toolkit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace bench
{

class TProjectUnit
{
public:
    static TProjectUnit& Get()
    {
        static TProjectUnit Unit;
        return Unit;
    }

    ~TProjectUnit()
    {
        if (m_Error.empty())
            m_Toolkit.Stop();
    }

    TProjectUnit(const TProjectUnit&) = delete;
    TProjectUnit& operator=(const TProjectUnit&) = delete;

    // Why the unit is not there; empty when it is.
    const std::string& Error() const { return m_Error; }

    // Off the bench or after a failed step, the row is skipped.
    bool IsReady(benchmark::State& State) const
    {
        if (!m_Error.empty())
            State.SkipWithError(m_Error.c_str());
        return m_Error.empty();
    }

private:
    TProjectUnit()
    {
        if (!IsOnBench())
            m_Error = "the project is written on the simulated unit's project disk: run make bench";
        else if (RunShellCommand("mount /dev/hdc1 /mnt/hda1") != 0)
            m_Error = "the project disk could not be mounted";
        if (!m_Error.empty())
            return;
        g_ProjectDeviceGlobals.m_Cfg.Load("/root/mon1/main.conf");
        g_ProjectDeviceGlobals.m_Settings.Load("/root/mon1/settings.conf");
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
    }

    TTestToolkit m_Toolkit;
    std::string m_Error;
};

} // namespace bench

#endif
