#include "app/data_profile.h"

#include "app/project.h"

#include "support/project_fixture.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A grid of 1.0 x 2.0 with lines 0.5 apart and points every 0.25: three lines
// of 9 points parallel to Y, five lines of 5 points parallel to X.
class DataProfileTest : public TProjectDataTest
{
protected:
    void SetUp() override
    {
        TProjectDataTest::SetUp();
        TProject::TSettings Settings = SettingsFor(PT_3D, "3D_0001");
        SetGrid(Settings, 1.0, 2.0, 0.5, 0.25);
        Settings.m_dDistanceStep = 0.25;
        ASSERT_TRUE(m_Project.Create(Settings)) << Text(GetErrorText());
        testing::internal::CaptureStdout();
        const bool bStarted = m_Project.InitDataFiles();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bStarted) << Text(GetErrorText());
    }

    // Traces uFirst ... on every point of a line.
    void Record(TGridViewStage Stage, unsigned uLine, unsigned uFirst, unsigned uPoints)
    {
        if (Stage == GVS_PARALLEL_Y)
            m_Project.SelectVertProfile(uLine, 0);
        else
            m_Project.SelectHorzProfile(uLine, 0);
        m_Project.Start3DProfileMeasure();
        Save(m_Project, uFirst, uPoints);
    }

    TDataProfile::TSettings ProfileSettings(TGridViewStage Stage, unsigned uLine, unsigned uTraces)
    {
        TDataProfile::TSettings Settings;
        Settings.m_pProject = &m_Project;
        Settings.m_Stage = Stage;
        Settings.m_szIndex = uLine;
        Settings.m_szNSamples = SAMPLES;
        Settings.m_szNTraces = uTraces;
        return Settings;
    }

    // The floats a trace's samples become.
    static std::vector<float> Floats(const std::vector<int16_t>& Samples)
    {
        std::vector<float> Values;
        for (int16_t Sample : Samples)
            Values.push_back(static_cast<float>(Sample) * 3.0518509e-05f);
        return Values;
    }

    TProject m_Project;
};

TEST_F(DataProfileTest, LoadsEitherDirectionAsFloats)
{
    EXPECT_EQ(SAMPLE_SCALE, 3.0518509e-05f);
    Record(GVS_PARALLEL_Y, 1, 0, 9);
    Record(GVS_PARALLEL_X, 2, 100, 5);
    const struct
    {
        TGridViewStage m_Stage;
        unsigned m_uLine;
        unsigned m_uFirst;
        unsigned m_uPoints;
    } Cases[] = {{GVS_PARALLEL_Y, 1, 0, 9}, {GVS_PARALLEL_X, 2, 100, 5}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Stage);
        TDataProfile Profile(ProfileSettings(Case.m_Stage, Case.m_uLine, Case.m_uPoints));
        EXPECT_EQ(Profile.m_pData, nullptr);
        ASSERT_TRUE(Profile.Load()) << Text(GetErrorText());
        EXPECT_EQ(m_Project.m_szNTraces, Case.m_uPoints);
        const std::vector<float> Loaded(Profile.m_pData,
                                        Profile.m_pData + Case.m_uPoints * SAMPLES);
        EXPECT_EQ(Loaded, Floats(Traces(Case.m_uFirst, Case.m_uPoints)));
    }
}

TEST_F(DataProfileTest, AllocateZeroFillsOnce)
{
    TDataProfile Profile(ProfileSettings(GVS_PARALLEL_Y, 0, 9));
    ASSERT_TRUE(Profile.Allocate());
    EXPECT_EQ(std::vector<float>(Profile.m_pData, Profile.m_pData + 9 * SAMPLES),
              std::vector<float>(9 * SAMPLES, 0.0f));
    float* pBlock = Profile.m_pData;
    pBlock[3] = 1;
    ASSERT_TRUE(Profile.Allocate());
    EXPECT_EQ(Profile.m_pData, pBlock);
    EXPECT_EQ(Profile.m_pData[3], 1.0f);
    Profile.Release();
    EXPECT_EQ(Profile.m_pData, nullptr);
}

// A trace that cannot be read ends the load with the project's message; the
// traces before it are loaded and converted, the rest stay zero.
TEST_F(DataProfileTest, ATraceThatFailsEndsTheLoad)
{
    Record(GVS_PARALLEL_Y, 0, 0, 9);
    // Point 5 of line 0 lies beyond the end of the cell file.
    m_Project.m_pVertOffsets.Get()[5] = 1u << 30;
    TDataProfile Profile(ProfileSettings(GVS_PARALLEL_Y, 0, 9));
    EXPECT_FALSE(Profile.Load());
    EXPECT_FALSE(GetErrorText().IsEmpty());
    GetErrorText() = "";
    EXPECT_EQ(std::vector<float>(Profile.m_pData, Profile.m_pData + 5 * SAMPLES),
              Floats(Traces(0, 5)));
    EXPECT_EQ(std::vector<float>(Profile.m_pData + 5 * SAMPLES, Profile.m_pData + 9 * SAMPLES),
              std::vector<float>(4 * SAMPLES, 0.0f));
}

// A line whose sample count is not the project's would have its traces
// read past their floats: it loads nothing and says why.
TEST_F(DataProfileTest, ASampleCountOtherThanTheProjectsIsRefused)
{
    Record(GVS_PARALLEL_Y, 0, 0, 9);
    for (const unsigned uSamples : {SAMPLES / 4, SAMPLES - 2, SAMPLES + 2})
    {
        SCOPED_TRACE(uSamples);
        TDataProfile::TSettings Settings = ProfileSettings(GVS_PARALLEL_Y, 0, 9);
        Settings.m_szNSamples = uSamples;
        TDataProfile Profile(Settings);
        EXPECT_FALSE(Profile.Load());
        EXPECT_EQ(Text(GetErrorText()), "A line of " + std::to_string(uSamples) +
                                            " samples cannot hold the project's traces of " +
                                            std::to_string(SAMPLES) + " samples.");
        GetErrorText() = "";
        EXPECT_EQ(Profile.m_pData, nullptr);
    }
}

} // namespace
