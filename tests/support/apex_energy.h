#ifndef TESTS_SUPPORT_APEX_ENERGY_H
#define TESTS_SUPPORT_APEX_ENERGY_H

// How well a block of traces concentrates a buried object's hyperbola at its
// apex: the share of the energy below the ground that lies near the apex. A
// migration with the right velocity raises it.

#include <cstdlib>

// The block holds nTraces traces of n values, trace i from i x n on; the
// energy counted runs from value uGround down, near is within uTraceReach
// traces and uValueReach values of the apex.
inline double ApexEnergyShare(const float* pBlock, unsigned nTraces, unsigned n, unsigned uGround,
                              unsigned uApexTrace, unsigned uApexValue, unsigned uTraceReach,
                              unsigned uValueReach)
{
    double dAll = 0;
    double dApex = 0;
    for (unsigned i = 0; i < nTraces; ++i)
        for (unsigned s = uGround; s < n; ++s)
        {
            const double dEnergy = double(pBlock[size_t(i) * n + s]) * pBlock[size_t(i) * n + s];
            dAll += dEnergy;
            if (unsigned(std::abs(int(i) - int(uApexTrace))) <= uTraceReach &&
                unsigned(std::abs(int(s) - int(uApexValue))) <= uValueReach)
                dApex += dEnergy;
        }
    return dAll > 0 ? dApex / dAll : 0;
}

#endif
