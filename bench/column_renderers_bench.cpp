// The measurement view's radargram columns against the plain form the tests
// use (every pixel sums its background window anew and maps its grey through
// SDL), timed in the same run (against_reference.h) at each pixel depth on
// the dummy display. items_per_second is our columns per second;
// reference_columns_per_s the plain form's; differing_pixels the share of
// pixels whose grey differs. Our running window sum rounds apart from the
// plain form's sums, which moves a grey by a step now and then; a pixel
// further from the plain form's grey fails the row. The greys are compared
// as indices, drawn through a palette that keeps them: the display's colours
// of greys a few steps apart are one colour at 16 bits a pixel, and at 8 a
// run of thirty greys may share one. Apart from that, each of our pixels
// must be exactly the display's colour of its grey.

#include "YRB_SDL/sdl_device_globals.h"
#include "app/custom_controls.h"
#include "app/data_buffer.h"

#include "against_reference.h"
#include "support/column_references.h"
#include "support/test_toolkit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace
{

const unsigned COLUMNS = SB_WIDTH;
const unsigned ROWS = 400;
const unsigned HALF_WINDOW = 20;
const float GAIN = 2.0f;

// Layers that run along the profile and one hyperbola, on a slowly varying
// background that the window removes.
void FillRing(TDataBuffer& Ring, unsigned uTotal)
{
    for (unsigned t = 0; t < uTotal; ++t)
    {
        float* pSlot = Ring.GetSlot(t);
        const double dX = (double(t) - uTotal / 2.0) / 40;
        for (unsigned i = 0; i < ROWS; ++i)
            pSlot[i] = static_cast<float>(0.2 * std::sin(i * 0.3) +
                                          0.3 * std::exp(-std::pow(i - 150 - 30 * dX * dX, 2) / 8) +
                                          0.05 * std::sin(t * 0.01));
    }
}

// The pixels of the rendered rows whose grey indices lie more than a step
// apart.
template <class T>
size_t PixelsBeyondAGreyStep(const std::vector<T>& OurGreys, const std::vector<T>& ReferenceGreys)
{
    size_t szBeyond = 0;
    for (size_t sz = 0; sz < size_t(ROWS) * SB_WIDTH; ++sz)
        szBeyond += std::abs(int(OurGreys[sz]) - int(ReferenceGreys[sz])) > 1;
    return szBeyond;
}

// The pixels of the rendered rows whose colour is not the display's colour of
// the grey drawn there.
template <class T>
size_t PixelsNotTheirGrey(const std::vector<T>& Colors, const std::vector<T>& Greys)
{
    SDL_PixelFormat* pFormat = GetSDL_Screen()->format;
    size_t szOther = 0;
    for (size_t sz = 0; sz < size_t(ROWS) * SB_WIDTH; ++sz)
    {
        const Uint8 g = static_cast<Uint8>(Greys[sz]);
        szOther += Colors[sz] != static_cast<T>(SDL_MapRGB(pFormat, g, g, g));
    }
    return szOther;
}

template <class T> void RenderColumns(benchmark::State& State)
{
    const unsigned uTotal = 2 * COLUMNS;
    TDataBuffer Ring;
    Ring.Allocate();
    FillRing(Ring, uTotal);
    std::vector<float> TimeGain(ROWS);
    for (unsigned i = 0; i < ROWS; ++i)
        TimeGain[i] = 1.0f + i / 200.0f;
    std::vector<T> Ours(size_t(SB_WIDTH) * SB_HEIGHT);
    std::vector<T> Reference(Ours.size());
    const unsigned uFirst = COLUMNS / 2;

    bench::AgainstReference(
        State, 10,
        [&]
        {
            UpdateSB_TraceBPP(Ours.data(), Ring, TSegment<unsigned>(uFirst, uFirst + COLUMNS),
                              uTotal, ROWS, HALF_WINDOW, GAIN, TimeGain.data(), nullptr);
            benchmark::DoNotOptimize(Ours.data());
        },
        [&]
        {
            reference::RenderTraces(Reference.data(), Ring, uFirst, uFirst + COLUMNS, uTotal, ROWS,
                                    HALF_WINDOW, GAIN, TimeGain.data(), nullptr,
                                    GetSDL_Screen()->format);
            benchmark::DoNotOptimize(Reference.data());
        });
    State.SetItemsProcessed(int64_t(State.iterations()) * COLUMNS);
    State.counters["reference_columns_per_s"] = COLUMNS / (State.counters["reference_us"] / 1e6);

    std::vector<unsigned> Identity(256);
    std::iota(Identity.begin(), Identity.end(), 0u);
    std::vector<T> OurGreys(Ours.size());
    std::vector<T> ReferenceGreys(Ours.size());
    UpdateSB_TraceBPP(OurGreys.data(), Ring, TSegment<unsigned>(uFirst, uFirst + COLUMNS), uTotal,
                      ROWS, HALF_WINDOW, GAIN, TimeGain.data(), Identity.data());
    reference::RenderTraces(ReferenceGreys.data(), Ring, uFirst, uFirst + COLUMNS, uTotal, ROWS,
                            HALF_WINDOW, GAIN, TimeGain.data(), Identity.data(),
                            GetSDL_Screen()->format);
    size_t szDiffering = 0;
    for (size_t sz = 0; sz < OurGreys.size(); ++sz)
        szDiffering += OurGreys[sz] != ReferenceGreys[sz];
    State.counters["differing_pixels"] = double(szDiffering) / (double(COLUMNS) * ROWS);
    const size_t szBeyond = PixelsBeyondAGreyStep(OurGreys, ReferenceGreys);
    const size_t szOther = PixelsNotTheirGrey(Ours, OurGreys);
    bench::RequireReferenceResult(
        State, szBeyond == 0 && szOther == 0,
        std::to_string(szBeyond) + " pixels more than a grey step apart, " +
            std::to_string(szOther) + " pixels not the display's colour of their grey");
    Ring.Release();
}

void BM_RadargramColumns(benchmark::State& State)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    TTestToolkit Toolkit;
    Toolkit.Start(TSize<unsigned>(640, 480), static_cast<unsigned>(State.range(0)));
    switch (GetSDL_Screen()->format->BytesPerPixel)
    {
    case 1:
        RenderColumns<uint8_t>(State);
        break;
    case 2:
        RenderColumns<uint16_t>(State);
        break;
    default:
        RenderColumns<uint32_t>(State);
    }
    Toolkit.Stop();
}
BENCHMARK(BM_RadargramColumns)
    ->ArgName("bpp")
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
