#ifndef YRB_APP_MIGRATION_FILTER_H
#define YRB_APP_MIGRATION_FILTER_H

#include "YRB_YTL/ptr_holder.h"

class TProject;

// The acquisition geometry of a project as the migration sees it.
struct TMigrationGeometry
{
    // Of the project's antenna at its depth range.
    unsigned m_szNSamples = 0;
    // The ground-surface sample; 0 when none is known.
    unsigned m_szZSample = 0;
    // Metres between traces; 2D and cross-section profiles round the point
    // interval down to whole wheel pulses.
    double m_dTraceSpacing = 0;
    // Metres per microsecond.
    double m_dVelocity = 0;
    // Depth of one sample in trace spacings.
    float m_fSampleDepth = 0;
    // Half the antenna separation in trace spacings.
    float m_fHalfSeparation = 0;

    // A project type other than 2D, 3D or cross-section fails with the
    // failure-condition error.
    static TMigrationGeometry Of(const TProject& Project);
    // The steps are finite and positive. A block whose geometry is not (a
    // wheel without pulses, no velocity) is not migrated.
    bool IsUsable() const;
};

// Hyperbola-summation migration for a bistatic antenna, then rescaling to the
// input's amplitude and removal of a running background, on a block of
// traces in place (trace i, sample s at i x samples + s). The tables are built
// once per block size and reused for every block of it.
class TMigrationFilter
{
public:
    typedef TPtrHolder<int, cpp_array_deleter> TTable;

    // Travel times (sample x nTraces + trace offset) and half-widths of the
    // summation per sample, filled from the ground-surface sample down. Sums
    // never use a travel time at or beyond the trace's end, which is where
    // longer ones are stored.
    static void PrepareMigrationCoefs(const TProject& Project, unsigned nTraces, TTable& Table,
                                      TTable& Aperture);
    // Migrates (when the project's settings ask for it), rescales and removes
    // the background over the settings' window of traces; samples before the
    // ground surface become 0. The tables come from PrepareMigrationCoefs for
    // the same project and nTraces.
    static void ApplyMigrationAndDelmean(float* pData, unsigned nTraces, const TProject& Project,
                                         const int* pTable, const int* pAperture);
    // The two steps alone: the migrated block replaces the data and leaves its
    // peaks in m_m and m_m2, which the background step scales by.
    static void ApplyMigration(float* pData, unsigned nTraces, const TProject& Project,
                               const int* pTable, const int* pAperture);
    static void ApplyDelmean(float* pData, unsigned nTraces, const TProject& Project);
    // ApplyMigrationAndDelmean with one of its parts switched off in the
    // project's settings for the call: the migration alone, rescaled, with
    // tables made for the block; or the background removal alone.
    static void ApplyMigrationOnly(float* pData, unsigned nTraces, TProject& Project);
    static void ApplyDelmeanOnly(float* pData, unsigned nTraces, TProject& Project);

    // The input peak and the migrated peak of the last ApplyMigration.
    static float m_m;
    static float m_m2;
};

#endif
