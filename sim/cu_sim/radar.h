#ifndef YRB_SIM_CU_SIM_RADAR_H
#define YRB_SIM_CU_SIM_RADAR_H

// What the simulated CU's antenna sees: the traces it measures, in the
// CU's time window. The control lines "radar ..." (README.md) set it.

#include "control_words.h"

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
    // The trace at dPosition metres along the profile, 32767 full scale.
    std::vector<int16_t> Trace(double dPosition, const TTraceWindow& Window) const;
    double PulsesPerMetre() const { return m_dPulsesPerMetre; }

    // "radar NAME VALUE..."; the reply's text after "ok".
    std::string Control(const TWords& Words);

private:
    // The CU time of the air wave's onset, and its peak (1 full scale).
    double m_dAirTime = 8000;
    double m_dAirAmplitude = 0.5;
    // The wavelet's period, in CU time units.
    double m_dWaveletTime = 256;
    // Largest noise value (1 full scale) and its seed.
    double m_dNoise = 0.003;
    unsigned m_uNoiseSeed = 1;
    double m_dPulsesPerMetre = 1000;
};

} // namespace cusim

#endif
