/*
 * Keeps one radar scene that the control lines edit, and renders traces from it for whatever time
 * window the caller passes. Control parses a "radar" line into the scene or into the antenna's
 * path. Trace copies that scene, converts CU times into sample units for the window, and lets
 * PlaceAt turn the distance walked into a point on the surface. Rendering changes no stored state,
 * so the same scene can serve windows of different steps.
 */
#include "radar.h"

#include <cmath>

namespace cusim
{

namespace
{

const double CU_TIME_END = 65535;
const char* const USAGE = "radar air TIME [AMPLITUDE], ground AMPLITUDE, velocity V, "
                          "object POSITION DEPTH [AMPLITUDE], object-at X Y DEPTH [AMPLITUDE], "
                          "clear-objects, noise AMPLITUDE [SEED], wavelet PERIOD, "
                          "separation METRES, pulses-per-metre N, origin X Y "
                          "or line x|y OFFSET|none";

double Positive(const std::string& Text, const char* pszWhat)
{
    const double dValue = Real(Text, pszWhat);
    if (dValue <= 0)
        throw TBadLine(std::string(pszWhat) + " must be positive");
    return dValue;
}

// Zero passes here, unlike in Positive: a depth, a noise amplitude or a separation of 0 is a legal
// setting.
double NotNegative(const std::string& Text, const char* pszWhat)
{
    const double dValue = Real(Text, pszWhat);
    if (dValue < 0)
        throw TBadLine(std::string(pszWhat) + " must not be negative");
    return dValue;
}

} // namespace

TRadar::TRadar()
{
    m_Scene.m_dAirAmplitude = 0.5;
    m_Scene.m_dGroundAmplitude = 0.25;
    m_Scene.m_dNoise = 0.003;
}

scene::TSurfacePlace TRadar::PlaceAt(double dWalked) const
{
    // The offset runs across the walk and the distance along it: with origin 10, 5 and "line y 2",
    // 3 m walked gives x = 12 and y = 8. Without a line neither origin nor offset counts.
    switch (m_Line)
    {
    case LINE_ALONG_Y:
        return {m_dOriginX + m_dLineOffset, m_dOriginY + dWalked, true};
    case LINE_ALONG_X:
        return {m_dOriginX + dWalked, m_dOriginY + m_dLineOffset, false};
    default:
        return {dWalked, 0, false};
    }
}

std::vector<int16_t> TRadar::Trace(double dWalked, const TTraceWindow& Window) const
{
    // The step divides below, so a window with step 0 is taken as step 1.
    const unsigned uStep = Window.uFrequencyStep ? Window.uFrequencyStep : 1;
    // The copy keeps the separation, which a control line stores in the same timing struct that
    // this trace's window values go into.
    scene::TScene Scene = m_Scene;
    Scene.m_Timing.m_uSamples = Window.uSamples;
    Scene.m_Timing.m_uFreqSteps = uStep;
    Scene.m_Timing.m_dSysCal = Window.dCalibration;
    // Sample index of the air wave. With signal position 60000 the window starts at 5535, so an
    // air time of 8000 and a step of 5 give (8000 - 5535) / 5 = 493. It is negative when the wave
    // comes before the window.
    Scene.m_Timing.m_dGroundSample = (m_dAirTime - (CU_TIME_END - Window.uSignalPosition)) / uStep;
    Scene.m_dWaveletPeriod = m_dWaveletTime / uStep;
    return Scene.RawTraceAt(PlaceAt(dWalked));
}

std::string TRadar::Control(const TWords& Words)
{
    if (Words.size() < 2)
        throw TBadLine(USAGE);
    const std::string& Name = Words[1];
    if (Name == "air")
    {
        ExpectWords(Words, 3, 4);
        m_dAirTime = Real(Words[2], "air time");
        if (Words.size() == 4)
            m_Scene.m_dAirAmplitude = Real(Words[3], "amplitude");
    }
    else if (Name == "ground")
        ExpectWords(Words, 3, 3), m_Scene.m_dGroundAmplitude = Real(Words[2], "amplitude");
    else if (Name == "velocity")
        ExpectWords(Words, 3, 3), m_Scene.m_dVelocity = Positive(Words[2], "velocity");
    else if (Name == "object")
    {
        // The object is built apart and added last, so a line refused at any value adds none.
        ExpectWords(Words, 4, 5);
        scene::TBuriedObject Object;
        Object.m_dPosition = Real(Words[2], "position");
        Object.m_dDepth = NotNegative(Words[3], "depth");
        if (Words.size() == 5)
            Object.m_dAmplitude = Real(Words[4], "amplitude");
        m_Scene.m_Objects.push_back(Object);
    }
    else if (Name == "object-at")
    {
        ExpectWords(Words, 5, 6);
        scene::TBuriedObject Object;
        Object.m_dPosition = Real(Words[2], "x");
        Object.m_dY = Real(Words[3], "y");
        Object.m_dDepth = NotNegative(Words[4], "depth");
        if (Words.size() == 6)
            Object.m_dAmplitude = Real(Words[5], "amplitude");
        m_Scene.m_Objects.push_back(Object);
    }
    else if (Name == "clear-objects")
        ExpectWords(Words, 2, 2), m_Scene.m_Objects.clear();
    else if (Name == "noise")
    {
        ExpectWords(Words, 3, 4);
        m_Scene.m_dNoise = NotNegative(Words[2], "noise");
        if (Words.size() == 4)
            m_Scene.m_uNoiseSeed = static_cast<unsigned>(Number(Words[3], 0xFFFFFFFFul, "seed"));
    }
    else if (Name == "wavelet")
        ExpectWords(Words, 3, 3), m_dWaveletTime = Positive(Words[2], "the wavelet's period");
    else if (Name == "separation")
        ExpectWords(Words, 3, 3),
            m_Scene.m_Timing.m_dSeparation = NotNegative(Words[2], "separation");
    else if (Name == "pulses-per-metre")
        ExpectWords(Words, 3, 3), m_dPulsesPerMetre = Positive(Words[2], "pulses per metre");
    else if (Name == "origin")
    {
        ExpectWords(Words, 4, 4);
        m_dOriginX = Real(Words[2], "x");
        m_dOriginY = Real(Words[3], "y");
    }
    else if (Name == "line")
        SetLine(Words);
    else
        throw TBadLine(USAGE);
    return std::string();
}

// "line y OFFSET" walks the line parallel to Y at X = origin + OFFSET, "line
// x OFFSET" the one parallel to X at Y = origin + OFFSET; "line none" the 2D
// profile again.
void TRadar::SetLine(const TWords& Words)
{
    if (Words.size() == 3 && Words[2] == "none")
    {
        m_Line = LINE_NONE;
        return;
    }
    if (Words.size() != 4 || (Words[2] != "x" && Words[2] != "y"))
        throw TBadLine("radar line x|y OFFSET or radar line none");
    // The offset is read before the line is switched, so a refused offset leaves the walked path
    // as it was.
    m_dLineOffset = Real(Words[3], "offset");
    m_Line = Words[2] == "y" ? LINE_ALONG_Y : LINE_ALONG_X;
}

} // namespace cusim
