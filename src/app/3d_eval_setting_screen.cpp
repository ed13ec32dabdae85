/*
 * Lets the operator tune contrast, background removal, migration and velocity for a 3D evaluation
 * on a live preview of one line of the grid. Edits go straight into the project's settings, and a
 * backup taken at construction serves cancel and the check for changes. Activation sizes the
 * buffers and loads the line. LoadProfile does the filtering and migration and keeps the result in
 * the profile, while UpdateSideView repeats the later steps on a copy for each draw. Slider steps
 * store a value and defer the draw to OnIdle; accepting a change drops the cached volumes and
 * saves the headers.
 */
#include "app/3d_eval_setting_screen.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "app/2d_project_screen.h"
#include "app/3d_matrix.h"
#include "app/3d_renderers.h"
#include "app/cfg.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/migration_filter.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/stepped_editors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// The line of a slice position: rounded, in single precision as the
// evaluation computes it, with a hair's tolerance.
const float LINE_INDEX_TOLERANCE = 0.0001f;

} // namespace

T_3D_EvalSettingScreen::T_3D_EvalSettingScreen(TProject& Project, TGridViewStage Stage)
    : m_Project(Project), m_Stage(Stage)
{
    m_Interface.Setup(Resources().GetInterfaceDef(SCREEN_3D_EVAL_SETTINGS));
    m_pSideView = dynamic_cast<TDataViewSDL_Control*>(m_Interface[CONTROL_3D_SIDE_VIEW]);
    YRB_CHECK("Data view control expected" && m_pSideView);
    // Kept as the fixed front part of the label. UpdateInterface appends the on/off state to it
    // each time, so the states don't pile up in the text.
    m_MigrationButtonText = m_Interface[CONTROL_MIGRATION]->GetText();
    // Has to come before activation, which overwrites the number of depth slices and may move the
    // velocity into another material's range.
    BackupSettings();
    // A velocity update clears the other one too: it goes first, so that
    // both due at once draw once.
    m_szVelocityUpdate = m_Redraw.AddUpdate(VALUE_PREVIEW_DELAY, [this] { UpdateSideView(); });
    m_szSideViewUpdate = m_Redraw.AddUpdate(VALUE_3D_REDRAW_DELAY, [this] { UpdateSideView(); });
}

// ---------------------------------------------------------------------------
// Geometry

unsigned T_3D_EvalSettingScreen::Traces() const
{
    // A line parallel to X has one trace per X point, any other one per Y point. The counts are
    // read in OnActivate, so this holds only from there on.
    return m_Stage == GVS_PARALLEL_X ? m_szPointsX : m_szPointsY;
}

unsigned T_3D_EvalSettingScreen::SamplesPerTrace() const
{
    return m_Project.GetSamplesPerTrace();
}

const TRect<unsigned>& T_3D_EvalSettingScreen::DataArea() const
{
    return m_pSideView->m_DataRect;
}

unsigned T_3D_EvalSettingScreen::DataHeight() const
{
    return DataArea().bottom - DataArea().top;
}

// The line spacing in whole point intervals is rounded, as the EM map has
// it: a reopened grid's point interval carries a few decimals only, and
// truncating would count one interval less and take another line.
unsigned T_3D_EvalSettingScreen::LineIndex() const
{
    // A line parallel to Y is found by its X position and counted against the vertical lines; the
    // other direction uses the Y position and the horizontal ones. The profile step must not be 0
    // and the grid needs at least one line, since the last index is the count minus 1.
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    const TProject::TSettings& S = m_Project.m_Settings;
    const bool bVert = m_Stage == GVS_PARALLEL_Y;
    const float fSlice = static_cast<float>(bVert ? S.m_szXSlice : S.m_szYSlice);
    const float fLine =
        std::floor(fSlice / static_cast<float>(Grid.m_szProfileStep) + 0.5f + LINE_INDEX_TOLERANCE);
    // A slice position beyond the grid (from a header) previews its last line.
    const unsigned uLast = (bVert ? Grid.m_szNV : Grid.m_szNH) - 1;
    return std::min(static_cast<unsigned>(fLine), uLast);
}

// ---------------------------------------------------------------------------
// The settings

void T_3D_EvalSettingScreen::BackupSettings()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // The values are matched by position, so their order must follow the members of m_Backup.
    m_Backup = {S.m_szNumDepthSlices, S.m_dVelocity, S.m_iContrastValue, S.m_iDelmeanValue,
                S.m_bMigration};
}

void T_3D_EvalSettingScreen::RestoreSettings()
{
    TProject::TSettings& S = m_Project.m_Settings;
    S.m_szNumDepthSlices = m_Backup.m_szNumDepthSlices;
    S.m_iContrastValue = m_Backup.m_iContrastValue;
    S.m_iDelmeanValue = m_Backup.m_iDelmeanValue;
    S.m_bMigration = m_Backup.m_bMigration;
    // Clamped to the material in use now, which activation may have exchanged. The velocity can
    // therefore differ from the backup when that lies outside the range.
    S.m_dVelocity = ClampedVelocity(m_Backup.m_dVelocity);
}

bool T_3D_EvalSettingScreen::ParameterModified() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    // The number of depth slices is left out because loading the line replaces it without any
    // edit. The velocity is compared exactly, so one that activation had to clamp counts as
    // changed too.
    return S.m_bMigration != m_Backup.m_bMigration || S.m_dVelocity != m_Backup.m_dVelocity ||
           S.m_iDelmeanValue != m_Backup.m_iDelmeanValue ||
           S.m_iContrastValue != m_Backup.m_iContrastValue;
}

void T_3D_EvalSettingScreen::UpdateAGC_AndHFIR()
{
    TProject::TSettings& S = m_Project.m_Settings;
    // Both filters follow the threshold level: 0 switches both off, any other level both on.
    S.m_bAGC_On = S.m_bHFIR_On = S.m_ThresholdLevel != 0;
}

const TSegment<double>& T_3D_EvalSettingScreen::VelocityRange() const
{
    const TProject::TSettings& S = m_Project.m_Settings;
    YRB_CHECK(S.m_pMaterial);
    return S.m_pMaterial->m_Velocities[S.m_Units];
}

double T_3D_EvalSettingScreen::ClampedVelocity(double dVelocity) const
{
    return ClampToSegmentBounds(make_temp(dVelocity), VelocityRange());
}

// The record of the live configuration itself, never a copy: the evaluation
// hands the project's settings on with it.
void T_3D_EvalSettingScreen::UseUserDefinedMaterial()
{
    TProject::TSettings& S = m_Project.m_Settings;
    S.m_pMaterial = FindRecord(GetLiveCfg().m_Materials, USER_DEFINED_MATERIAL, S.m_pMaterial);
    // Comes after the exchange because the range is read from the material just set.
    S.m_dVelocity = ClampedVelocity(S.m_dVelocity);
}

// ---------------------------------------------------------------------------
// Activation

void T_3D_EvalSettingScreen::OnActivate()
{
    // The order matters here: Traces() needs the point counts, DataArea() the placed view, and the
    // buffer size the row count that UpdateYRuler gives the depth map.
    const TProject::TGridGeometry Grid = m_Project.GetGridGeometry();
    m_szPointsX = Grid.m_szNQ;
    m_szPointsY = Grid.m_szNP;
    PlaceDataArea(*m_pSideView);
    const unsigned B = CONTROL_3D_SIDE_VIEW_BORDERS;
    PlaceBorders(m_Interface, CONTROL_3D_SIDE_VIEW, B, B + 1, B + 2, B + 3);
    m_TraceResamp.AllocateLinear(Traces(), DataArea().right - DataArea().left, false);
    UpdateYRuler();
    m_TimeGain.SetNAndZeroNewData(DataHeight(), false);
    std::fill(m_TimeGain.GetDataPtr(), m_TimeGain.GetDataPtr() + m_TimeGain.GetN(), 1.0f);
    // One size serves both line directions and both trace lengths, samples before the depth
    // resampling and rows after it. For 200 by 100 points, 512 samples and 400 rows that is 200 *
    // 512 = 102400 values.
    const size_t szBuffer = size_t{std::max(m_szPointsX, m_szPointsY)} *
                            std::max(SamplesPerTrace(), m_DepthResamp.GetNOut());
    m_ResampledData.SetNAndZeroNewData(szBuffer, false);
    m_FilteredData.SetNAndZeroNewData(szBuffer, false);
    // Without a loaded line activation ends here, before anything draws from the profile.
    if (!ProcessUnderWaitBox(*this))
        return;
    UpdateAGC_AndHFIR();
    // Goes before the sliders, as the velocity slider's picture spans the range of the material
    // chosen here.
    UseUserDefinedMaterial();
    PrepareSliders();
    UpdateInterface();
    UpdateTimeGainFilter();
    UpdateSideView();
}

void T_3D_EvalSettingScreen::PrepareSliders()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    PrepareSliderButton(m_Interface[CONTROL_CONTRAST], m_GainImage, S.m_iContrastValue,
                        CONTRAST_RANGE);
    // The slider works on a scale of its own: the setting is converted for it here and converted
    // back by DelmeanFromSlider when edited.
    PrepareSliderButton(m_Interface[CONTROL_DELMEAN], m_FilterImage,
                        SliderFromDelmean(S.m_iDelmeanValue), DELMEAN_PICTURE_RANGE);
    PrepareSliderButton(m_Interface[CONTROL_MIGRATION_VELOCITY], m_VelocityImage, S.m_dVelocity,
                        VelocityRange());
}

int T_3D_EvalSettingScreen::StaticProcessingDataCallback(void* pThis)
{
    // The pointer must have been passed as this very class, since a cast from void* does not
    // adjust a base class pointer.
    return static_cast<T_3D_EvalSettingScreen*>(pThis)->ProcessingDataCallback();
}

// Gives 1 for a loaded line, 2 when the memory is short and 6 when the line could not be read.
int T_3D_EvalSettingScreen::ProcessingDataCallback()
{
    TDataProfile::TSettings Line;
    Line.m_pProject = &m_Project;
    Line.m_Stage = m_Stage;
    Line.m_szIndex = LineIndex();
    Line.m_szNSamples = SamplesPerTrace();
    Line.m_szNTraces = Traces();
    m_pProfile = std::make_unique<TDataProfile>(Line);
    if (!m_pProfile->Allocate())
    {
        ShowMessage(Resources().GetString(STRING_ERROR_CAPTION),
                    Resources().GetString(STRING_3D_NO_MEMORY), &m_Interface, nullptr);
        return 2;
    }
    m_szViewHeight = DataHeight();
    if (!LoadProfile())
        return 6;
    // Set only after the load succeeded. Cancel puts the old number back, and Accept replaces it
    // when a parameter changed.
    m_Project.m_Settings.m_szNumDepthSlices = m_szViewHeight;
    return 1;
}

// ---------------------------------------------------------------------------
// The line and its picture

bool T_3D_EvalSettingScreen::LoadProfile()
{
    if (!m_pProfile->Load())
        return false;
    const TProject::TSettings& S = m_Project.m_Settings;
    const TFiltersSettings& Filters = S.GetFiltersSettings(S.m_Depth);
    const unsigned n = SamplesPerTrace();
    float* pFiltered = m_FilteredData.GetDataPtr();
    // Trace t starts at t * n, so with 512 samples trace 3 starts at 1536. The cast to size_t
    // keeps the product from being computed in unsigned.
    for (unsigned t = 0; t < Traces(); ++t)
        DC_FIR_FilterTraceData(m_pProfile->m_pData + size_t{t} * n, pFiltered + size_t{t} * n, n,
                               Filters.m_bUseFIR, Filters.m_szFIR_High, Filters.m_szFIR_Low);
    m_DepthResamp.AllocateDepthScale(Get3D_DepthScale(m_Project, DataHeight()), false);
    TMigrationFilter::ApplyMigrationOnly(pFiltered, Traces(), m_Project);
    // The profile now holds filtered and migrated data instead of what was read. A change of the
    // migration therefore needs a fresh Load, as applying it again would migrate the data twice.
    std::memcpy(m_pProfile->m_pData, pFiltered, sizeof(float) * Traces() * n);
    return true;
}

// The ruler and the depth map are made from the same scale, so that a picture row and its depth
// label agree. Call it whenever the velocity changes.
void T_3D_EvalSettingScreen::UpdateYRuler()
{
    const TResampMap::TSettings Scale = Get3D_DepthScale(m_Project, DataHeight());
    m_DepthRange = InDepthUnits(m_Project, Scale.m_DepthRange);
    m_DepthResamp.AllocateDepthScale(Scale, false);
    SetSideViewDepthAxis(*m_pSideView, m_Project, m_DepthRange);
}

void T_3D_EvalSettingScreen::UpdateTimeGainFilter()
{
    // Built from the depth map, so the map must be up to date first. UpdateSideView calls this for
    // each draw and thus picks up a new velocity.
    GenerateTimeGain(m_TimeGain, m_DepthResamp, m_Project);
}

// A reload that fails is not reported: the view shows what the profile
// then holds.
void T_3D_EvalSettingScreen::UpdateSideView()
{
    if (m_bReloadProfile)
    {
        // Cleared before the load, so that a failing read is not tried again with each draw.
        m_bReloadProfile = false;
        LoadProfile();
    }
    const unsigned n = SamplesPerTrace();
    const unsigned uRows = m_DepthResamp.GetNOut();
    float* pFiltered = m_FilteredData.GetDataPtr();
    // Works on a copy: the background removal starts from the same data each time, and a new value
    // needs no reload.
    std::memcpy(pFiltered, m_pProfile->m_pData, sizeof(float) * Traces() * n);
    TMigrationFilter::ApplyDelmeanOnly(pFiltered, Traces(), m_Project);
    // The strides differ: a trace takes n values in the source and uRows in the target.
    for (unsigned t = 0; t < Traces(); ++t)
        m_DepthResamp.ResampleData(pFiltered + size_t{t} * n,
                                   m_ResampledData.GetDataPtr() + size_t{t} * uRows);
    UpdateTimeGainFilter();
    RenderProfileSideView(m_ResampledData, uRows, m_TraceResamp, DataArea(), m_TimeGain,
                          ViewGain(m_Project), m_Project.m_Palette);
    {
        const T_SDL_RedrawLocker<T_SDL_Control> Lock(*m_pSideView);
        SetSideViewPositionAxis(*m_pSideView, m_Project, m_Stage);
        DrawDataAndLines(*m_pSideView);
    }
    // This draw already shows what a waiting one would, also when the migration button called it
    // directly.
    m_Redraw.Cancel(m_szSideViewUpdate);
}

void T_3D_EvalSettingScreen::UpdateInterface()
{
    const TProject::TSettings& S = m_Project.m_Settings;
    m_Interface[CONTROL_MIGRATION]->SetText(m_MigrationButtonText + GetOnOffString(S.m_bMigration));
    T_SDL_Control* pVelocity = m_Interface[CONTROL_MIGRATION_VELOCITY];
    // Stays enabled with migration off, because the velocity sets the depth scale as well.
    pVelocity->Enable(true);
    UpdateButtonText(pVelocity, YString("") + S.m_dVelocity);
}

// ---------------------------------------------------------------------------
// Knob edits

bool T_3D_EvalSettingScreen::OnPush(T_SDL_Control* pControl)
{
    TProject::TSettings& S = m_Project.m_Settings;
    switch (pControl->GetID())
    {
    case CONTROL_CONTRAST:
        // The first function runs the slider and returns its value, the second stores it. Steps on
        // the way arrive in EditValueCallback.
        m_Redraw.RunEdit(
            [&] {
                return ProcessSliderButton(pControl, S.m_iContrastValue, CONTRAST_RANGE,
                                           FILTER_STEPS);
            },
            [&](double dValue) { S.m_iContrastValue = static_cast<int>(dValue); });
        break;
    case CONTROL_DELMEAN:
        m_Redraw.RunEdit(
            [&]
            {
                return ProcessSliderButton(pControl, SliderFromDelmean(S.m_iDelmeanValue),
                                           DELMEAN_SLIDER_RANGE, FILTER_STEPS);
            },
            [&](double dValue)
            { S.m_iDelmeanValue = DelmeanFromSlider(static_cast<int>(dValue)); });
        break;
    case CONTROL_MIGRATION_VELOCITY:
        m_Redraw.RunEdit(
            [&] {
                return ProcessSliderButton(pControl, S.m_dVelocity, VelocityRange(),
                                           TO_D(VELOCITY_STEPS));
            },
            [&](double dValue) { S.m_dVelocity = ClampedVelocity(dValue); });
        break;
    default:
        return true;
    }
    UpdateInterface();
    return true;
}

// A value the setting already holds changes nothing and defers nothing.
void T_3D_EvalSettingScreen::EditValueCallback(double dValue)
{
    TProject::TSettings& S = m_Project.m_Settings;
    // The callback receives only a value, so the focused control tells which setting it belongs
    // to.
    switch (FocusedID(m_Interface))
    {
    case CONTROL_CONTRAST:
        if (StoreEditedValue(S.m_iContrastValue, dValue))
            m_Redraw.Defer(m_szSideViewUpdate);
        break;
    case CONTROL_DELMEAN:
        // Converted before the comparison, so a slider step that leads to the same setting draws
        // nothing.
        if (StoreEditedValue(S.m_iDelmeanValue, DelmeanFromSlider(static_cast<int>(dValue))))
            m_Redraw.Defer(m_szSideViewUpdate);
        break;
    case CONTROL_MIGRATION_VELOCITY:
        EditVelocity(dValue);
        break;
    default:
        break;
    }
}

// The depth ruler follows each step at once; the picture waits, and while
// migrating the line is processed anew with the velocity.
void T_3D_EvalSettingScreen::EditVelocity(double dValue)
{
    // The label shows whole numbers while turning: 8.7 reads "8", though the setting keeps the
    // fraction. UpdateInterface writes the stored velocity when the edit ends.
    UpdateButtonText(m_Interface[CONTROL_MIGRATION_VELOCITY],
                     YString::Formatted("%d", static_cast<int>(dValue)));
    TProject::TSettings& S = m_Project.m_Settings;
    if (!StoreEditedValue(S.m_dVelocity, ClampedVelocity(dValue)))
        return;
    UpdateYRuler();
    m_Redraw.Defer(m_szVelocityUpdate);
    // Only marks the profile; the load itself waits for the deferred draw, so several quick steps
    // can share one.
    if (S.m_bMigration)
        m_bReloadProfile = true;
}

void T_3D_EvalSettingScreen::OnIdle()
{
    m_Redraw.OnIdle();
}

// ---------------------------------------------------------------------------
// Buttons

void T_3D_EvalSettingScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
        RestoreSettings();
        m_Interface.Deactivate(2);
        break;
    case CONTROL_MIGRATION:
        m_Project.m_Settings.m_bMigration = !m_Project.m_Settings.m_bMigration;
        // The profile holds the data as processed with the old switch, so the line is read and
        // processed anew at once.
        m_bReloadProfile = true;
        UpdateInterface();
        UpdateSideView();
        break;
    case CONTROL_OK:
        Accept();
        break;
    default:
        break;
    }
}

// With a change the caches go and the number of depth slices becomes 0,
// which no view height has: the evaluation builds the volume anew even when
// a cache could not be deleted, rather than show it with the old values.
void T_3D_EvalSettingScreen::Accept()
{
    if (!ParameterModified())
    {
        // Even without a change this is needed to bring back the number of depth slices. The
        // screen then ends with the same code as cancel.
        RestoreSettings();
        m_Interface.Deactivate(2);
        return;
    }
    RemoveCaches();
    m_Project.m_Settings.m_szNumDepthSlices = 0;
    // The headers are saved after the number was set to 0. A failure only leaves its text in
    // m_HeadersError, and the screen still ends with 1, as changed.
    if (!TrySaveHeaders(m_Project, "", true))
        KeepErrorText(m_HeadersError);
    m_Interface.Deactivate(1);
}

void T_3D_EvalSettingScreen::RemoveCaches()
{
    const YString& Name = m_Project.m_Settings.m_Name;
    RunShowingError(&m_Interface,
                    [&]
                    {
                        // Each file is tried on its own, so a failure with the first does not
                        // spare the second. A single exception after the loop then reports either
                        // or both.
                        bool bFailed = false;
                        for (const YString& Cache : {T_3D_Matrix::GetVertCacheFileName(Name),
                                                     T_3D_Matrix::GetHorzCacheFileName(Name)})
                            try
                            {
                                RemoveFileIfPresent(Cache);
                            }
                            catch (const T_YRB_Exception&)
                            {
                                bFailed = true;
                            }
                        if (bFailed)
                            throw T_YRB_Exception();
                    });
}

void T_3D_EvalSettingScreen::ReportProjectError()
{
    ShowMessage(Resources().GetString(STRING_ERROR_CAPTION),
                Resources().GetString(STRING_3D_READ_FAILED), nullptr, nullptr);
    // The same code that ProcessingDataCallback returns for a line it could not read.
    m_Interface.Deactivate(6);
}
