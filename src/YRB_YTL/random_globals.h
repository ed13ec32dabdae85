#ifndef YRB_YTL_RANDOM_GLOBALS_H
#define YRB_YTL_RANDOM_GLOBALS_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/globals.h"

// Seeds the runtime library's generator with the low 32 bits of the
// real-time clock in milliseconds, so that each start draws other numbers;
// the ranges given to the generators must not be empty.
class TRandomGlobals : public TGlobals
{
public:
    TRandomGlobals();

    void OnInitialize() override;
    void OnUninitialize() override {}

    static unsigned GenerateRandomUINT(const TSegment<unsigned>& Range);
    static int GenerateRandomInt(const TSegment<int>& Range);
    static float GenerateRandomFloat(const TSegment<float>& Range, unsigned uSteps);
    static bool GenerateRandomBool(float fProbability);
};

extern TRandomGlobals g_RandomGlobals;

#endif
