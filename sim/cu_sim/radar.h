#ifndef YRB_SIM_CU_SIM_RADAR_H
#define YRB_SIM_CU_SIM_RADAR_H

// What the simulated CU's antenna sees: the radar scene (sim/scene) in the
// CU's time window. The scene's time zero, where the air wave and the
// ground reflection are, lies at the CU time of the air wave. The control
// lines "radar ..." (README.md) set it.
//
// The antenna walks a 2D profile along X at Y = 0, or, once a test has
// chosen a line of a 3D grid, that line: parallel to Y or to X, at an
// offset across from the grid's origin. The distance walked is along the
// walked path, from its start.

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

    // The trace dWalked metres along the walked path, 32767 full scale.
    std::vector<int16_t> Trace(double dWalked, const TTraceWindow& Window) const;
    // Where the antenna stands dWalked metres along the walked path.
    scene::TSurfacePlace PlaceAt(double dWalked) const;
    // A line of a 3D grid is walked, each from the start of a stream.
    bool WalksGrid() const { return m_Line != LINE_NONE; }
    double PulsesPerMetre() const { return m_dPulsesPerMetre; }

    // "radar NAME VALUE..."; the reply's text after "ok".
    std::string Control(const TWords& Words);

private:
    enum TLine
    {
        LINE_NONE,
        LINE_ALONG_X,
        LINE_ALONG_Y
    };

    void SetLine(const TWords& Words);

    // Objects, velocity, ground, air wave, noise and antenna; its timing is
    // each trace's.
    scene::TScene m_Scene;
    // The CU time of the air wave's onset.
    double m_dAirTime = 8000;
    // The wavelet's period, in CU time units.
    double m_dWaveletTime = 256;
    double m_dPulsesPerMetre = 1000;
    // The grid's origin on the scene and the walked line, metres.
    double m_dOriginX = 0;
    double m_dOriginY = 0;
    TLine m_Line = LINE_NONE;
    double m_dLineOffset = 0;
};

} // namespace cusim

#endif
