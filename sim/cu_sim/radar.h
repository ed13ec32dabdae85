#ifndef YRB_SIM_CU_SIM_RADAR_H
#define YRB_SIM_CU_SIM_RADAR_H

// What the simulated CU's antenna sees: the radar scene (sim/scene) in the
// CU's time window. The scene's time zero, where the air wave and the
// ground reflection are, lies at the CU time of the air wave. The control
// lines "radar ..." (README.md) set it.

#include "control_words.h"

#include "sim/scene/scene_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cusim
{

// A trace's place in the CU's time: sample i lies at the CU time
// 65535 - signal position + i x frequency step.
struct TTraceWindow
{
    uint32_t uSignalPosition = 0;
    uint32_t uFrequencyStep = 0;
    uint32_t uSamples = 0;
    // Microseconds per frequency step.
    double dCalibration = 0;
};

class TRadar
{
public:
    TRadar();

    // The trace at dPosition metres along the profile, 32767 full scale.
    std::vector<int16_t> Trace(double dPosition, const TTraceWindow& Window) const;
    double PulsesPerMetre() const { return m_dPulsesPerMetre; }

    // "radar NAME VALUE..."; the reply's text after "ok".
    std::string Control(const TWords& Words);

private:
    // Objects, velocity, ground, air wave, noise and antenna; its timing is
    // each trace's.
    scene::TScene m_Scene;
    // The CU time of the air wave's onset.
    double m_dAirTime = 8000;
    // The wavelet's period, in CU time units.
    double m_dWaveletTime = 256;
    double m_dPulsesPerMetre = 1000;
};

} // namespace cusim

#endif
