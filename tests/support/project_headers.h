#ifndef TESTS_SUPPORT_PROJECT_HEADERS_H
#define TESTS_SUPPORT_PROJECT_HEADERS_H

// Projects recorded as the measuring screens record them, with their header
// files, and the expected header files under tests/app/headers/.

#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// The factory configuration and settings with a measured signal of the
// factory antenna: its air signal at 1000, the ground surface at sample 40.
// Recordings use a system calibration of 3 ns.
class TProjectHeadersTest : public TProjectDataTest
{
public:
    static constexpr double SYS_CAL = 3e-6;

protected:
    void SetUp() override
    {
        TProjectDataTest::SetUp();
        ::TSettings& Live = g_ProjectDeviceGlobals.m_Settings;
        Live.SetAirSigPos(Live.m_pAntenna, Live.m_pAntenna->m_Slope[DEPTH_MEDIUM], 1000);
        Live.SetZSample(Live.m_pAntenna, DEPTH_MEDIUM, 40);
    }

    // The live settings; a 3D project in centimetres with points every 5 and
    // traces every 2.5 on the factory grid of 500 x 500, lines 25 apart.
    static TProject::TSettings RecordingSettings(TProjectType Type, const char* pszName)
    {
        const bool b3D = Type == PT_3D;
        return TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, pszName, Type, SYS_CAL, true,
                                   b3D ? 5 : 0, b3D ? 2.5 : 0);
    }

    // Starts the recording as the screens do: headers first, then the files.
    static void StartWithHeaders(TProject& Project, const TProject::TSettings& Settings)
    {
        ASSERT_TRUE(Project.Create(Settings)) << Text(GetErrorText());
        ASSERT_TRUE(Project.SaveHeaders("", false)) << Text(GetErrorText());
        if (Settings.m_ProjectType == PT_ZEP)
            return;
        testing::internal::CaptureStdout();
        const bool bStarted = Project.InitDataFiles();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bStarted) << Text(GetErrorText());
    }

    // n traces recorded into the current profile, which is then ended as
    // the cross-section screen ends it.
    static void RecordCSProfile(TProject& Project, unsigned n)
    {
        ASSERT_TRUE(Project.CreateCSProfile(true)) << Text(GetErrorText());
        Save(Project, 0, n);
        ASSERT_TRUE(Project.UpdateHeaders()) << Text(GetErrorText());
    }

    static std::string Golden(const std::string& Name)
    {
        std::ifstream File(std::string(YRB_APP_TEST_FOLDER) + "headers/" + Name, std::ios::binary);
        EXPECT_TRUE(File.good()) << Name;
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    // Every file of the project disk with its bytes, folders with a slash.
    static std::map<std::string, std::string> DiskState()
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> State;
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(DISK))
        {
            const std::string Name = fs::relative(Entry.path(), DISK).string();
            if (Entry.is_directory())
                State[Name + "/"] = "";
            else
                State[Name] = DiskBytes(Name);
        }
        return State;
    }

    static void WriteDisk(const std::string& Name, const std::string& Bytes)
    {
        std::ofstream(DISK + Name, std::ios::binary) << Bytes;
    }

    // The header text with the key's line replaced by the given one, or
    // removed when it is empty.
    static std::string WithLine(const std::string& Header, const std::string& Key,
                                const std::string& Line)
    {
        const size_t szStart = Header.find(Key + ":");
        EXPECT_NE(szStart, std::string::npos) << Key;
        const size_t szEnd = Header.find("\r\n", szStart) + 2;
        return Header.substr(0, szStart) + (Line.empty() ? "" : Line + "\r\n") +
               Header.substr(szEnd);
    }

    // The value a header file holds for the key, without its CR LF.
    static std::string LineOf(const std::string& FileName, const std::string& Key)
    {
        const std::string Bytes = DiskBytes(FileName);
        const size_t szStart = Bytes.find(Key + ":");
        if (szStart == std::string::npos)
            return "(no " + Key + ")";
        return Bytes.substr(szStart, Bytes.find("\r\n", szStart) - szStart);
    }
};

#endif
