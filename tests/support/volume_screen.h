#ifndef TESTS_SUPPORT_VOLUME_SCREEN_H
#define TESTS_SUPPORT_VOLUME_SCREEN_H

// The 3D screens that show the evaluation's volume (full-screen view,
// depth-slice series) on the bench with the English interface file: the
// grid of TGridRecording recorded and opened as the evaluation opens it, its
// volume built over as many depth slices as the shipped layouts' side views
// are high, and, for the tests of a full disk, a small project disk of its
// own.

#include "app/3d_matrix.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"

#include "support/grid_recording.h"
#include "support/measuring_bench.h"
#include "support/small_disk.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace volume_screen
{

const char* const NAME = "3D_0001";
const std::string DISK = "/mnt/hda1/";
// The height of control 140's data area in the shipped layouts.
const unsigned SLICES = 232;
// Not a pixel value the palette gives: the renderer has not written there.
const uint32_t UNRENDERED = 0xA5A5A5A5;

// The first pixel of the view's picture in the screen buffer, which every
// rendering writes.
inline uint32_t& FirstPixel(const TDataViewSDL_Control& View)
{
    const TRect<unsigned>& Area = View.m_DataRect;
    return GetScreenBuffer<uint32_t>()[size_t{Area.top} * SB_WIDTH + Area.left];
}

} // namespace volume_screen

class TVolumeScreenTest : public TProjectDiskScreenTest<TOnBenchTest>
{
protected:
    // The screen goes first, the project before its disk.
    void TearDown() override
    {
        m_pScreenOnVolume.reset();
        m_Volume.Release();
        m_pProject.reset();
        m_pSmallDisk.reset();
        TProjectDiskScreenTest::TearDown();
    }

    // The grid recorded and opened, its volume built over uSlices depth
    // slices; depths in metres, the cross-hair over the object, a slice a
    // third of the way down, aperture 1.
    void Record(unsigned uSlices = volume_screen::SLICES)
    {
        using namespace volume_screen;
        g_ProjectDeviceGlobals.m_Settings.m_bMigration = false;
        ASSERT_TRUE(m_Grid.Record(NAME)) << Text(GetErrorText());
        m_pProject = std::make_unique<TProject>();
        ASSERT_TRUE(m_pProject->Open(NAME, g_ProjectDeviceGlobals.m_Settings, PT_3D))
            << Text(GetErrorText());
        TResampMap DepthMap;
        DepthMap.AllocateDepthScale(Get3D_DepthScale(*m_pProject, uSlices), false);
        ASSERT_TRUE(m_Volume.Create(*m_pProject, DepthMap));
        ASSERT_TRUE(m_Volume.BuildFromRawData(*m_pProject, DepthMap)) << Text(GetErrorText());
        TProject::TSettings& S = Settings();
        S.m_Units = UNITS_SI;
        S.m_bSmallDepthUnits = false;
        S.m_szXSlice = 8;
        S.m_szYSlice = 8;
        S.m_szZSlice = 60;
        S.m_szThickness = 1;
        S.m_dRadius = 0.1;
    }

    // A project disk of its own, small enough to fill (before Record).
    void SmallDisk()
    {
        m_pSmallDisk = std::make_unique<TSmallDisk>("4m");
        ASSERT_TRUE(m_pSmallDisk->IsMounted());
    }

    TProject::TSettings& Settings() { return m_pProject->m_Settings; }

    static TProject::THeaders StoredHeaders()
    {
        TProject::THeaders Headers;
        Headers.Load(TProject::GetAdditionalHeadersFileName(volume_screen::NAME));
        return Headers;
    }

    TGridRecording m_Grid;
    std::unique_ptr<TProject> m_pProject;
    T_3D_Matrix m_Volume;
    // The test's screen, made by its own fixture.
    std::unique_ptr<T_SDL_InterfaceEventSink> m_pScreenOnVolume;
    std::unique_ptr<TSmallDisk> m_pSmallDisk;
};

#endif
