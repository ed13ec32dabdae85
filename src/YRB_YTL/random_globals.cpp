/*
 * Draws reduce rand() to a half-open range by remainder, and the float and boolean draws are built
 * on the unsigned one.
 */
#include "YRB_YTL/random_globals.h"

#include "YRB_YTL/time_globals.h"

#include <cstdlib>

TRandomGlobals g_RandomGlobals;

TRandomGlobals::TRandomGlobals() : TGlobals("Random globals")
{
    AddSubGlobals(g_TimeGlobals);
}

void TRandomGlobals::OnInitialize()
{
    // Not the module clock: it starts a moment before and would give every
    // start of the program the same numbers.
    const QWORD qwNow = TTimeGlobals::GetSystemTimerValue(g_TimeGlobals.GetFrequency());
    srand(static_cast<unsigned>(qwNow & 0xFFFFFFFFu));
}

unsigned TRandomGlobals::GenerateRandomUINT(const TSegment<unsigned>& Range)
{
    // The last value is excluded: for 5 to 8, a rand() of 10 gives 5 + 10 % 3 = 6.
    return Range.m_First + static_cast<unsigned>(rand()) % (Range.m_Last - Range.m_First);
}

int TRandomGlobals::GenerateRandomInt(const TSegment<int>& Range)
{
    // The width of the range has to fit an int.
    return Range.m_First + rand() % (Range.m_Last - Range.m_First);
}

float TRandomGlobals::GenerateRandomFloat(const TSegment<float>& Range, unsigned uSteps)
{
    const unsigned uK = GenerateRandomUINT(TSegment<unsigned>(0, uSteps));
    // For 0 to 1 in 4 steps the results are 0, 0.25, 0.5 and 0.75.
    return Range.m_First + uK * (Range.m_Last - Range.m_First) / uSteps;
}

bool TRandomGlobals::GenerateRandomBool(float fProbability)
{
    const float fDrawn = GenerateRandomFloat(TSegment<float>(0.0f, 1.0f), 16384);
    return Compare(fDrawn, fProbability) < 0;
}
