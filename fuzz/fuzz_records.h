#ifndef FUZZ_FUZZ_RECORDS_H
#define FUZZ_FUZZ_RECORDS_H

// What the CU link's fuzz targets share: the frames they file come from
// the CU to the unit, whose address the fuzzer need not find; and the
// receiver's target reads its input as runs of records (one operation
// byte, a 16-bit big-endian length and that many bytes, as many as are
// left).

#include "app/ethernet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

const uint8_t FUZZ_UNIT[ETH_ADDRESS_SIZE] = {0x02, 0, 0, 0, 0, 0x01};

// Each(operation, bytes) for each record from szAt on, while it returns
// true.
template <class TEach>
void ForEachRecord(const uint8_t* pData, size_t szSize, size_t szAt, TEach Each)
{
    while (szAt + 3 <= szSize)
    {
        const uint8_t cOperation = pData[szAt];
        const size_t szLength =
            std::min<size_t>(pData[szAt + 1] << 8 | pData[szAt + 2], szSize - szAt - 3);
        std::vector<uint8_t> Record(pData + szAt + 3, pData + szAt + 3 + szLength);
        szAt += 3 + szLength;
        if (!Each(cOperation, Record))
            return;
    }
}

// The receiver files the bytes as a frame addressed to the unit; bCut: as
// one the capture cut short.
inline void FileFrameToUnit(std::vector<uint8_t>& Frame, bool bCut)
{
    if (Frame.size() >= ETH_ADDRESS_SIZE)
        memcpy(Frame.data(), FUZZ_UNIT, ETH_ADDRESS_SIZE);
    const unsigned szLength = static_cast<unsigned>(Frame.size());
    eth_FileFrame(g_Ethernet.GetDataRing(), Frame.data(), szLength, szLength + (bCut ? 1 : 0));
}

#endif
