// The radar top view of the 3D views against the plain form it must equal
// byte for byte (support/top_view_references.h): the slabs of both line
// directions, both images and the pictures at 8, 16 and 32 bits per pixel,
// on two grids whose sizes divide neither by the number of values the
// processor takes at once nor by the number of threads, with one and with
// three workers besides the calling thread. Every combination of the
// thickness, threshold, skew and AGC window cases runs on each.

#include "app/3d_matrix.h"
#include "app/3d_top_views.h"
#include "app/project_device_globals.h"

#include "support/grid_recording.h"
#include "support/grid_settings.h"
#include "support/scene_volume.h"
#include "support/top_view_references.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A grid of the tests' scene (one object below its middle lines): Q points
// along X, P along Y, the lines some points apart.
struct TFixtureGrid
{
    const char* m_pszName;
    TGridRecording::TGrid m_Grid;
    unsigned m_uSlices;
    unsigned m_uZ;
    // The top view's data area in the screen buffer.
    TRect<unsigned> m_Area;
    int m_iContrast;
    bool m_bMigration;
};

const TFixtureGrid GRIDS[] = {
    // 13 x 37 points, 5 lines parallel to Y and 13 parallel to X, 3 points
    // apart; the picture wider than the grid and lower.
    {"13 x 37", {0.6, 1.8, 0.15, 0.05}, 23, 11, TRect<unsigned>(3, 5, 44, 34), 40, true},
    // 17 x 29 points, 5 and 8 lines, 4 points apart; the picture in the
    // buffer's last corner, narrower than the grid and higher.
    {"17 x 29", {0.8, 1.4, 0.2, 0.05}, 31, 2, TRect<unsigned>(1010, 480, 1023, 511), 7, false},
};

const unsigned THICKNESSES[] = {0, 1, 2, 11, 101};
const int LEVELS[] = {-5, 0, 5};
const int ANGLES[] = {-20, 0, 20};
// Half windows of 2 and of 40, shorter and longer than every row.
const unsigned WINDOWS[] = {4, 80};

template <class T>
void ExpectSameBytes(const T* pOurs, const T* pReference, size_t szN, const std::string& What)
{
    if (std::memcmp(pOurs, pReference, szN * sizeof(T)) == 0)
        return;
    size_t i = 0;
    while (std::memcmp(&pOurs[i], &pReference[i], sizeof(T)) == 0)
        ++i;
    ADD_FAILURE() << What << " differ first at " << i << " of " << szN << ": " << +pOurs[i]
                  << " against " << +pReference[i];
}

class TopViewReferenceTest : public testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override { g_ProjectDeviceGlobals.m_DataBuffer.Allocate(); }
    void TearDown() override { g_ProjectDeviceGlobals.m_DataBuffer.Release(); }

    void Build(const TFixtureGrid& Fixture)
    {
        const TGridRecording::TGrid& G = Fixture.m_Grid;
        m_pGrid = std::make_unique<TGridSettings>(G.m_dWidth, G.m_dHeight, G.m_dLineSpacing,
                                                  G.m_dPointInterval, false);
        m_pVolume = std::make_unique<T_3D_Matrix>();
        ASSERT_TRUE(m_pVolume->Create(m_pGrid->m_Project, DepthMap(Fixture.m_uSlices)));
        TGridRecording Recording;
        Recording.m_Grid = G;
        FillFromScene(*m_pVolume, Recording);
        ZeroLine();
        TProject& Project = m_pGrid->m_Project;
        for (unsigned i = 0; i < TProject::PALETTE_SIZE; ++i)
        {
            Project.m_Palette[i] = 0x01000193u * i;
            Project.m_ThresholdPalette[i] = 0x9E3779B9u * (i + 1);
        }
        TProject::TSettings& S = Project.m_Settings;
        S.m_szZSlice = Fixture.m_uZ;
        S.m_iContrastValue = Fixture.m_iContrast;
        S.m_bMigration = Fixture.m_bMigration;
    }

    // Line 1 parallel to Y holds zeros of both signs in every slice, which
    // the slabs' extremes, the AGC's floors and the threshold must keep as
    // the reference does.
    void ZeroLine()
    {
        const unsigned P = m_pVolume->m_szVertProfileLength;
        for (unsigned p = 0; p < P; ++p)
            for (unsigned k = 0; k < m_pVolume->m_szNDepthSlices; ++k)
                m_pVolume->m_ppVertData[P + p][k] = (p + k) % 2 ? -0.0f : 0.0f;
    }

    std::unique_ptr<T_3D_TopViews> Views(const TFixtureGrid& Fixture, unsigned uWorkers)
    {
        const T_3D_Matrix& V = *m_pVolume;
        auto pViews = std::make_unique<T_3D_TopViews>(VIEWS_EVALUATION, m_pGrid->m_Project,
                                                      *m_pVolume, uWorkers);
        const TRect<unsigned>& A = Fixture.m_Area;
        pViews->m_TopViewXResamp.AllocateLinear(V.m_szHorzProfileLength, A.right - A.left, false);
        pViews->m_TopViewYResamp.AllocateLinear(V.m_szVertProfileLength, A.bottom - A.top, false);
        pViews->m_LinesXResamp.AllocateLinear(V.m_szNVertProfiles, V.m_szHorzProfileLength, false);
        pViews->m_LinesYResamp.AllocateLinear(V.m_szNHorzProfiles, V.m_szVertProfileLength, false);
        for (unsigned k = 0; k < V.m_szNDepthSlices; ++k)
            pViews->m_TimeGain.Add(1) = 1.0f + 0.37f * k;
        return pViews;
    }

    // Ours and the reference at the project's settings, every result compared.
    void Compare(T_3D_TopViews& Views, const TFixtureGrid& Fixture)
    {
        const T_3D_Matrix& V = *m_pVolume;
        const unsigned P = V.m_szVertProfileLength;
        const unsigned Q = V.m_szHorzProfileLength;
        std::vector<float> VertSlab(size_t{V.m_szNVertProfiles} * P);
        std::vector<float> HorzSlab(size_t{V.m_szNHorzProfiles} * Q);
        std::vector<float> Image(2 * size_t{Q} * reference::IMAGE_ROW);
        Views.UpdateGPRTopView();
        reference::GPRTopView(V, m_pGrid->m_Project.m_Settings, Views.m_LinesXResamp,
                              Views.m_LinesYResamp, Views.m_TimeGain, VertSlab.data(),
                              HorzSlab.data(), Image.data());
        ExpectSameBytes(V.m_pVertSlice, VertSlab.data(), VertSlab.size(), "slabs of lines || Y");
        ExpectSameBytes(V.m_pHorzSlice, HorzSlab.data(), HorzSlab.size(), "slabs of lines || X");
        for (unsigned x = 0; x < 2 * Q; ++x)
            ExpectSameBytes(GetTopViewImage() + size_t{x} * TOP_VIEW_ROW,
                            Image.data() + size_t{x} * reference::IMAGE_ROW, P,
                            (x < Q ? "the mean image, row " : "the second image, row ") +
                                std::to_string(x % Q));
        ComparePictures<uint8_t>(Views, Fixture, Image);
        ComparePictures<uint16_t>(Views, Fixture, Image);
        ComparePictures<uint32_t>(Views, Fixture, Image);
    }

    template <class T>
    void ComparePictures(T_3D_TopViews& Views, const TFixtureGrid& Fixture,
                         const std::vector<float>& Image)
    {
        std::vector<T> Ours(size_t{SB_WIDTH} * SB_HEIGHT, T(0xA5A5A5A5u));
        std::vector<T> Reference = Ours;
        Views.ScaleTopView(Ours.data(), Fixture.m_Area);
        reference::ScaleTopView(Reference.data(), Image.data(), Views.m_TopViewXResamp,
                                Views.m_TopViewYResamp, Fixture.m_Area, Views.GetTopViewPalette());
        ExpectSameBytes(Ours.data(), Reference.data(), Ours.size(),
                        std::to_string(8 * sizeof(T)) + "-bit pictures");
    }

    std::unique_ptr<TGridSettings> m_pGrid;
    std::unique_ptr<T_3D_Matrix> m_pVolume;
};

INSTANTIATE_TEST_SUITE_P(Workers, TopViewReferenceTest, testing::Values(1u, 3u));

TEST_P(TopViewReferenceTest, EveryCaseEqualsTheReferenceByteForByte)
{
    for (const TFixtureGrid& Fixture : GRIDS)
    {
        SCOPED_TRACE(Fixture.m_pszName);
        Build(Fixture);
        ASSERT_FALSE(HasFatalFailure());
        const std::unique_ptr<T_3D_TopViews> pViews = Views(Fixture, GetParam());
        ASSERT_EQ(pViews->GetThreads(), GetParam() + 1);
        TProject::TSettings& S = m_pGrid->m_Project.m_Settings;
        for (unsigned uThickness : THICKNESSES)
            for (int iLevel : LEVELS)
                for (int iAngle : ANGLES)
                    for (unsigned uWindow : WINDOWS)
                    {
                        SCOPED_TRACE("thickness " + std::to_string(uThickness) + ", level " +
                                     std::to_string(iLevel) + ", angle " + std::to_string(iAngle) +
                                     ", AGC window " + std::to_string(uWindow));
                        S.m_szThickness = uThickness;
                        S.m_ThresholdLevel = iLevel;
                        S.m_IntAngle = iAngle;
                        pViews->UpdateAGC_AndHFIR();
                        S.m_szAGC_Window = uWindow;
                        Compare(*pViews, Fixture);
                    }
    }
}

} // namespace
