#ifndef TESTS_SUPPORT_STORED_PROFILE_H
#define TESTS_SUPPORT_STORED_PROFILE_H

// A 2D profile on the project disk "/mnt/hda1/" as a recording leaves it,
// of the live configuration and settings (the display up: a project builds
// its palettes in its format).

#include "app/project.h"
#include "app/project_device_globals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Headers, that many traces of the one sample value, headers again.
inline void Store2D_Profile(const char* pszName, unsigned uTraces = 20, int16_t iSample = 100)
{
    TProject Project;
    ASSERT_TRUE(Project.Create(
        TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, pszName, PT_2D, 1.5, false, 0, 0)));
    ASSERT_TRUE(Project.SaveHeaders("", false));
    ASSERT_TRUE(Project.InitDataFiles());
    const std::vector<int16_t> Trace(Project.GetSamplesPerTrace(), iSample);
    for (unsigned t = 0; t < uTraces; ++t)
        ASSERT_TRUE(Project.SaveTraces(Trace.data(), nullptr, 1));
    ASSERT_TRUE(Project.SaveHeaders("", false));
}

#endif
