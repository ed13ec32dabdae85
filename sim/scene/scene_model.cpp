#include "sim/scene/scene_model.h"

#include <algorithm>
#include <cmath>

namespace scene
{

namespace
{

const double PI = 3.14159265358979323846;
// The wavelet is negligible beyond this many periods from its centre.
const double WAVELET_REACH = 2.0;
// The air wave is below a 16-bit sample's step after this many periods.
const double AIR_WAVE_REACH = 12.0;
const double FULL_SCALE = 32767.0;
// Positions closer than this give the same noise.
const double NOISE_POSITION_STEP = 1e-6;

// Zero mean, peak 1 at its centre.
double Ricker(double dSamples, double dPeriod)
{
    const double x = PI * dSamples / dPeriod;
    return (1 - 2 * x * x) * std::exp(-x * x);
}

// Peak 1 at once, at time zero.
double AirWave(double dSamples, double dPeriod)
{
    return std::cos(2 * PI * dSamples / dPeriod) * std::exp(-dSamples / dPeriod);
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t NoiseKey(double dPosition)
{
    return static_cast<uint64_t>(std::llround(dPosition / NOISE_POSITION_STEP));
}

// Uniform in [-1, 1], a function of the seed, the place and the sample. The
// places of a 2D profile (Y = 0) keep the noise they had before grids came.
double NoiseAt(unsigned uSeed, const TSurfacePlace& Place, unsigned uSample)
{
    uint64_t uKey = Mix(uSeed) ^ NoiseKey(Place.m_dX);
    if (Place.m_dY != 0)
        uKey = Mix(uKey) ^ NoiseKey(Place.m_dY);
    const uint64_t uHash = Mix(Mix(uKey) ^ uSample) >> 11;
    return uHash / double(1ull << 53) * 2 - 1;
}

} // namespace

double TScene::EchoSample(double dOffset, double dDepth) const
{
    const double dHalf = m_Timing.m_dSeparation / 2;
    const double dPath = std::hypot(dOffset - dHalf, dDepth) + std::hypot(dOffset + dHalf, dDepth);
    return m_Timing.m_dGroundSample +
           (dPath - m_Timing.m_dSeparation) / (m_dVelocity * m_Timing.SampleTime());
}

double TScene::ApexSample(const TBuriedObject& Object) const
{
    return EchoSample(0, Object.m_dDepth);
}

std::vector<float> TScene::TraceAt(const TSurfacePlace& Place) const
{
    const unsigned n = m_Timing.m_uSamples;
    std::vector<double> Trace(n, 0.0);
    const double dReach = WAVELET_REACH * m_dWaveletPeriod;
    const auto AddEcho = [&](double dSample, double dAmplitude)
    {
        const double dFirst = std::max(std::ceil(dSample - dReach), 0.0);
        const double dLast = std::min(std::floor(dSample + dReach), n - 1.0);
        for (double s = dFirst; s <= dLast; ++s)
            Trace[size_t(s)] += dAmplitude * Ricker(s - dSample, m_dWaveletPeriod);
    };
    if (m_dGroundAmplitude != 0)
        AddEcho(m_Timing.m_dGroundSample, m_dGroundAmplitude);
    if (m_dAirAmplitude != 0)
    {
        const double dGround = m_Timing.m_dGroundSample;
        const double dFirst = std::max(std::ceil(dGround), 0.0);
        const double dLast =
            std::min(std::floor(dGround + AIR_WAVE_REACH * m_dWaveletPeriod), n - 1.0);
        for (double s = dFirst; s <= dLast; ++s)
            Trace[size_t(s)] += m_dAirAmplitude * AirWave(s - dGround, m_dWaveletPeriod);
    }
    // An object off the antenna's line is as far from transmitter and
    // receiver as one below that line at its slant distance.
    for (const TBuriedObject& Object : m_Objects)
    {
        const double dAlongX = Place.m_dX - Object.m_dPosition;
        const double dAlongY = Place.m_dY - Object.m_dY;
        const double dAlong = Place.m_bAlongY ? dAlongY : dAlongX;
        const double dAcross = Place.m_bAlongY ? dAlongX : dAlongY;
        AddEcho(EchoSample(dAlong, std::hypot(dAcross, Object.m_dDepth)), Object.m_dAmplitude);
    }
    std::vector<float> Result(n);
    for (unsigned s = 0; s < n; ++s)
    {
        const double dNoise = m_dNoise ? m_dNoise * NoiseAt(m_uNoiseSeed, Place, s) : 0;
        Result[s] = static_cast<float>(Trace[s] + dNoise);
    }
    return Result;
}

std::vector<int16_t> TScene::RawTraceAt(const TSurfacePlace& Place) const
{
    const std::vector<float> Trace = TraceAt(Place);
    std::vector<int16_t> Raw(Trace.size());
    for (size_t s = 0; s < Trace.size(); ++s)
        Raw[s] =
            static_cast<int16_t>(std::lround(std::clamp(double(Trace[s]), -1.0, 1.0) * FULL_SCALE));
    return Raw;
}

std::vector<float> TScene::TraceAt(double dPosition) const
{
    return TraceAt(TSurfacePlace{dPosition, 0, false});
}

std::vector<int16_t> TScene::RawTraceAt(double dPosition) const
{
    return RawTraceAt(TSurfacePlace{dPosition, 0, false});
}

double WheelTraceSpacing(unsigned uPulsesPerTrace, double dPulsesPerMeter)
{
    return uPulsesPerTrace / std::fabs(dPulsesPerMeter);
}

} // namespace scene
