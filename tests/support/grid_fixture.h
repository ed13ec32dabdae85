#ifndef TESTS_SUPPORT_GRID_FIXTURE_H
#define TESTS_SUPPORT_GRID_FIXTURE_H

// Tests on a recorded 3D grid (yrb_test_folder ... ON_BENCH, linking
// yrb_app, yrb_sim and yrb_scene): the project disk as TProjectTest sets it
// up and the grid of TGridRecording, which a test may change before it
// records.

#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/grid_recording.h"
#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

class TRecordedGridTest : public TProjectTest
{
protected:
    static constexpr const char* NAME = "3D_0001";

    // Records the grid as NAME and opens it as the evaluation opens a stored
    // grid: on the live settings.
    void RecordAndOpen(TProject& Project) { RecordAndOpen(Project, m_Grid); }

    static void RecordAndOpen(TProject& Project, TGridRecording& Grid)
    {
        ASSERT_TRUE(Grid.Record(NAME)) << Text(GetErrorText());
        ASSERT_TRUE(Project.Open(NAME, g_ProjectDeviceGlobals.m_Settings, PT_3D))
            << Text(GetErrorText());
    }

    TGridRecording m_Grid;
};

#endif
