#include "radar.h"

#include <algorithm>
#include <cmath>

namespace cusim
{

namespace
{

const double PI = 3.14159265358979323846;
const double FULL_SCALE = 32767;
const double CU_TIME_END = 65535;
const char* const USAGE = "radar air TIME [AMPLITUDE], radar wavelet PERIOD, "
                          "radar noise AMPLITUDE [SEED] or radar pulses-per-metre N";

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1], a function of the seed, the position and the time.
double Noise(unsigned uSeed, double dPosition, double dTime)
{
    const uint64_t uHash =
        Mix(Mix(Mix(uSeed) ^ static_cast<uint64_t>(std::llround(dPosition * 1e6))) ^
            static_cast<uint64_t>(std::llround(dTime))) >>
        11;
    return uHash / double(1ull << 53) * 2 - 1;
}

// The air wave starts at full strength and rings down.
double AirWave(double dSince, double dPeriod)
{
    if (dSince < 0)
        return 0;
    return std::cos(2 * PI * dSince / dPeriod) * std::exp(-dSince / dPeriod);
}

} // namespace

std::vector<int16_t> TRadar::Trace(double dPosition, const TTraceWindow& Window) const
{
    std::vector<int16_t> Samples(Window.uSamples);
    const double dStart = CU_TIME_END - Window.uSignalPosition;
    for (uint32_t i = 0; i < Window.uSamples; ++i)
    {
        const double dTime = dStart + double(i) * Window.uFrequencyStep;
        double dValue = m_dAirAmplitude * AirWave(dTime - m_dAirTime, m_dWaveletTime);
        if (m_dNoise)
            dValue += m_dNoise * Noise(m_uNoiseSeed, dPosition, dTime);
        Samples[i] = static_cast<int16_t>(std::lround(std::clamp(dValue, -1.0, 1.0) * FULL_SCALE));
    }
    return Samples;
}

std::string TRadar::Control(const TWords& Words)
{
    if (Words.size() < 3)
        throw TBadLine(USAGE);
    const std::string& Name = Words[1];
    const auto Value = [&](size_t i) { return Real(Words[i], Name.c_str()); };
    if (Name == "air")
    {
        ExpectWords(Words, 3, 4);
        m_dAirTime = Value(2);
        if (Words.size() == 4)
            m_dAirAmplitude = Value(3);
    }
    else if (Name == "wavelet")
    {
        ExpectWords(Words, 3, 3);
        if (Value(2) <= 0)
            throw TBadLine("the wavelet's period must be positive");
        m_dWaveletTime = Value(2);
    }
    else if (Name == "noise")
    {
        ExpectWords(Words, 3, 4);
        m_dNoise = Value(2);
        if (Words.size() == 4)
            m_uNoiseSeed = static_cast<unsigned>(Number(Words[3], 0xFFFFFFFFul, "seed"));
    }
    else if (Name == "pulses-per-metre")
    {
        ExpectWords(Words, 3, 3);
        if (Value(2) <= 0)
            throw TBadLine("pulses per metre must be positive");
        m_dPulsesPerMetre = Value(2);
    }
    else
        throw TBadLine(USAGE);
    return std::string();
}

} // namespace cusim
