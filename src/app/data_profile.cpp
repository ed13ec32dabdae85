#include "app/data_profile.h"

#include "YRB_YTL/debug.h"
#include "app/project.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{

// The trace's 16-bit samples, as loaded into the start of its floats, become
// floats in place: from the last down, so that each float overwrites only
// samples already read.
void WidenInPlace(float* pTrace, unsigned uSamples)
{
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pTrace);
    for (unsigned s = uSamples; s-- > 0;)
    {
        int16_t iSample;
        std::memcpy(&iSample, pBytes + s * sizeof(int16_t), sizeof iSample);
        pTrace[s] = iSample * SAMPLE_SCALE;
    }
}

} // namespace

bool TDataProfile::Allocate()
{
    if (m_pData)
        return true;
    try
    {
        m_pData = new float[size_t(m_Settings.m_szNSamples) * m_Settings.m_szNTraces]();
    }
    catch (const std::bad_alloc&)
    {
        Release();
        return false;
    }
    return true;
}

void TDataProfile::Release()
{
    delete[] m_pData;
    m_pData = nullptr;
}

// Each trace is read into its own floats, which hold the project's samples
// only when the counts agree.
bool TDataProfile::Load()
{
    TProject& Project = *m_Settings.m_pProject;
    if (m_Settings.m_szNSamples != Project.GetSamplesPerTrace())
    {
        UpdateErrorText(YString::Formatted("A line of %u samples cannot hold the project's "
                                           "traces of %u samples.",
                                           m_Settings.m_szNSamples, Project.GetSamplesPerTrace()));
        return false;
    }
    if (!Allocate())
        return false;
    if (m_Settings.m_Stage == GVS_PARALLEL_Y)
        Project.SelectVertProfile(m_Settings.m_szIndex, TProject::WHOLE_LINE);
    else if (m_Settings.m_Stage == GVS_PARALLEL_X)
        Project.SelectHorzProfile(m_Settings.m_szIndex, TProject::WHOLE_LINE);
    const unsigned uSamples = m_Settings.m_szNSamples;
    for (unsigned t = 0; t < m_Settings.m_szNTraces; ++t)
    {
        float* pTrace = m_pData + size_t(t) * uSamples;
        if (!Project.LoadTraces(TSegment<unsigned>(t, t + 1), reinterpret_cast<int16_t*>(pTrace),
                                nullptr))
            return false;
        WidenInPlace(pTrace, uSamples);
    }
    return true;
}
