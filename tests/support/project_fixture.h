#ifndef TESTS_SUPPORT_PROJECT_FIXTURE_H
#define TESTS_SUPPORT_PROJECT_FIXTURE_H

// Projects on the bench's project disk (yrb_test_folder ... ON_BENCH, linking
// yrb_app and yrb_sim).

#include "YRB_YTL/folders.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/bench_test.h"
#include "support/live_settings.h"
#include "support/test_toolkit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
        ResetLiveSettings();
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

    // Unmounted with the fixture, after the projects of derived fixtures
    // have closed their files.
    std::unique_ptr<TMountedDisk> m_pDisk;
    TTestToolkit m_Toolkit;
};

// Projects of an antenna with the fewest samples per trace a header takes,
// and the bytes their files must hold, built without the code under test.
class TProjectDataTest : public TProjectTest
{
protected:
    // Traces of 64 bytes, so that a grid's trace and EM records (8 bytes)
    // differ in size.
    static constexpr unsigned SAMPLES = 32;
    static constexpr size_t TRACE_SIZE = SAMPLES * sizeof(int16_t);
    static inline const std::string MARKER_HEADER = "HEADER VERSION:100\r\n";

    void SetUp() override
    {
        TProjectTest::SetUp();
        m_Antenna.m_Name = "TEST";
        m_Antenna.m_dSeparation = 0.1;
        for (unsigned d = 0; d < NUM_DEPTHS; ++d)
        {
            m_Antenna.m_NSamples[d] = SAMPLES;
            m_Antenna.m_FreqSteps[d] = 16;
        }
    }

    TProject::TSettings SettingsFor(TProjectType Type, const char* pszName)
    {
        TProject::TSettings Settings = SettingsOf(Type, pszName);
        Settings.m_pAntenna = &m_Antenna;
        return Settings;
    }

    // A recording started, its files open.
    void StartRecording(TProject& Project, TProjectType Type, const char* pszName)
    {
        ASSERT_TRUE(Project.Create(SettingsFor(Type, pszName))) << Text(GetErrorText());
        if (Type == PT_ZEP)
        {
            ASSERT_TRUE(CreateFolder(DiskPath(pszName), false));
            ASSERT_TRUE(Project.CreateCSProfile(true)) << Text(GetErrorText());
        }
        else
        {
            testing::internal::CaptureStdout();
            const bool bStarted = Project.InitDataFiles();
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(bStarted) << Text(GetErrorText());
        }
    }

    // Traces [uFirst, uFirst + n) with their EM values.
    static void Save(TProject& Project, unsigned uFirst, unsigned n)
    {
        const std::vector<int16_t> Samples = Traces(uFirst, n, Project.GetSamplesPerTrace());
        const std::vector<int16_t> EM = EMValues(uFirst, n);
        ASSERT_TRUE(Project.SaveTraces(Samples.data(), EM.data(), n)) << Text(GetErrorText());
    }

    // n traces from trace uFirst on; every sample tells its trace and place.
    static std::vector<int16_t> Traces(unsigned uFirst, unsigned n, unsigned uSamples = SAMPLES)
    {
        std::vector<int16_t> Samples;
        for (unsigned t = uFirst; t < uFirst + n; ++t)
            for (unsigned s = 0; s < uSamples; ++s)
                Samples.push_back(static_cast<int16_t>(t * 977 + s * 13 - 16000));
        return Samples;
    }

    static std::vector<int16_t> EMValues(unsigned uFirst, unsigned n)
    {
        std::vector<int16_t> Values;
        for (unsigned t = uFirst; t < uFirst + n; ++t)
            for (int v = 0; v < 4; ++v)
                Values.push_back(static_cast<int16_t>(static_cast<int>(t) * 101 - v * 3000));
        return Values;
    }

    static std::string LE16(const std::vector<int16_t>& Values)
    {
        std::string Bytes;
        for (int16_t Value : Values)
        {
            Bytes += static_cast<char>(Value & 0xFF);
            Bytes += static_cast<char>((Value >> 8) & 0xFF);
        }
        return Bytes;
    }

    static std::string LE32(unsigned uValue)
    {
        std::string Bytes;
        for (int i = 0; i < 4; ++i)
            Bytes += static_cast<char>((uValue >> (8 * i)) & 0xFF);
        return Bytes;
    }

    // The text, blanks up to byte 46, CR LF.
    static std::string EMRecord(unsigned uTrace, const int16_t* pValues)
    {
        std::string Text = std::to_string(uTrace);
        for (int v = 0; v < 4; ++v)
            Text += "\t" + std::to_string(pValues[v]);
        return Text + std::string(46 - Text.size(), ' ') + "\r\n";
    }

    static std::string EMRecords(unsigned uFirst, unsigned n)
    {
        const std::vector<int16_t> Values = EMValues(uFirst, n);
        std::string Records;
        for (unsigned i = 0; i < n; ++i)
            Records += EMRecord(uFirst + i, &Values[i * 4]);
        return Records;
    }

    // A grid's cell file: NP, then the records with their 32-bit cell numbers
    // and data of that size, zero.
    static std::string CellFile(unsigned uNP, const std::vector<unsigned>& Cells, size_t szDataSize)
    {
        std::string Bytes = LE32(uNP);
        for (unsigned uCell : Cells)
            Bytes += LE32(uCell) + std::string(szDataSize, '\0');
        return Bytes;
    }

    TAntenna m_Antenna;
};

#endif
