#ifndef YRB_APP_DATA_PROFILE_H
#define YRB_APP_DATA_PROFILE_H

#include "app/comdefs.h"

class TProject;

// One line of a 3D grid, loaded from the project's cell files into a block
// of floats for the processing settings: trace t, sample s at
// t x samples + s.
class TDataProfile
{
public:
    struct TSettings
    {
        // The open 3D project; not owned.
        TProject* m_pProject = nullptr;
        // GVS_PARALLEL_Y or GVS_PARALLEL_X: which cell file the line lies in.
        TGridViewStage m_Stage = GVS_PARALLEL_Y;
        // The line within its direction.
        unsigned m_szIndex = 0;
        unsigned m_szNSamples = 0;
        unsigned m_szNTraces = 0;
    };

    explicit TDataProfile(const TSettings& Settings) : m_Settings(Settings) {}
    ~TDataProfile() { Release(); }

    TDataProfile(const TDataProfile&) = delete;
    TDataProfile& operator=(const TDataProfile&) = delete;

    // The zeroed block; true at once when it exists, false when there is no
    // memory for it.
    bool Allocate();
    void Release();
    // Every trace of the line, as floats. False when the sample count is not
    // the project's, or when a trace cannot be read (the thread's error text
    // says why); the traces before it stay loaded.
    bool Load();

    TSettings m_Settings;
    float* m_pData = nullptr;
};

#endif
