#ifndef TESTS_SUPPORT_PROJECT_FIXTURE_H
#define TESTS_SUPPORT_PROJECT_FIXTURE_H

// Projects on the bench's project disk (yrb_test_folder ... ON_BENCH, linking
// yrb_app and yrb_sim).

#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/bench_test.h"
#include "support/test_toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The project disk mounted and emptied, the factory configuration and
// settings live and the display up (projects build their palettes in its
// format).
class TProjectTest : public TOnBenchTest
{
public:
    static inline const std::string DISK = "/mnt/hda1/";

    // The full name of a file of the project disk.
    static YString DiskPath(const std::string& Name) { return (DISK + Name).c_str(); }

protected:
    void SetUp() override
    {
        TOnBenchTest::SetUp();
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
        // A partition keeps its files between tests that share a bench.
        for (const std::filesystem::directory_entry& Entry :
             std::filesystem::directory_iterator(DISK))
            std::filesystem::remove_all(Entry.path());
        const std::string DataFolder = YRB_DATA_FOLDER;
        g_ProjectDeviceGlobals.m_Cfg.Load((DataFolder + "main.conf").c_str());
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((DataFolder + "settings.conf").c_str()));
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
    }

    void TearDown() override
    {
        m_Toolkit.Stop();
        g_ProjectDeviceGlobals.m_Settings = TSettings();
        g_ProjectDeviceGlobals.m_Cfg = TCfg();
        m_pDisk.reset();
        TOnBenchTest::TearDown();
    }

    // A project of the live settings with EM; 3D ones with a point interval
    // of 0.25 and a distance step of 0.125.
    static TProject::TSettings SettingsOf(TProjectType Type, const char* pszName)
    {
        return TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, pszName, Type, 1.5, true,
                                   Type == PT_3D ? 0.25 : 0, Type == PT_3D ? 0.125 : 0);
    }

    // A 3D grid of X x Y with the line spacing and point interval, in metres.
    static void SetGrid(TProject::TSettings& Settings, double dX, double dY, double dLineSpacing,
                        double dPointInterval)
    {
        Settings.m_Units = UNITS_SI;
        Settings.m_bSmall3D_LengthUnits = false;
        Settings.m_GridSizes[UNITS_SI][false] = TSize<double>(dX, dY);
        Settings.m_dLineSpacings[UNITS_SI][false] = dLineSpacing;
        Settings.m_dPointInterval = dPointInterval;
    }

    // A file of the project disk as bytes; empty when it is missing.
    static std::string DiskBytes(const std::string& Name)
    {
        std::ifstream File(DISK + Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    static bool OnDisk(const std::string& Name)
    {
        return std::filesystem::exists(std::filesystem::symlink_status(DISK + Name));
    }

    std::unique_ptr<TMountedDisk> m_pDisk;
    TTestToolkit m_Toolkit;
};

#endif
