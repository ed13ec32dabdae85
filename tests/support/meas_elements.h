#ifndef TESTS_SUPPORT_MEAS_ELEMENTS_H
#define TESTS_SUPPORT_MEAS_ELEMENTS_H

// Elements of the CU's measurement stream as bytes, built without the
// decoder: a big-endian byte length of type, flag and payload, the type
// character, the flag and the payload.

#include <cstdint>
#include <initializer_list>
#include <vector>

typedef std::vector<uint8_t> TBytes;

inline void PutWord(TBytes& Bytes, unsigned uValue)
{
    Bytes.push_back(static_cast<uint8_t>(uValue >> 8));
    Bytes.push_back(static_cast<uint8_t>(uValue));
}

// An element of the given type, flag and payload; its length field counts
// type, flag and payload unless one is given.
inline TBytes Element(char cType, const TBytes& Payload, uint8_t cFlag = 0, int iLength = -1)
{
    TBytes Bytes;
    PutWord(Bytes, iLength < 0 ? static_cast<unsigned>(2 + Payload.size()) : unsigned(iLength));
    Bytes.push_back(static_cast<uint8_t>(cType));
    Bytes.push_back(cFlag);
    Bytes.insert(Bytes.end(), Payload.begin(), Payload.end());
    return Bytes;
}

inline TBytes Words(std::initializer_list<unsigned> Values)
{
    TBytes Bytes;
    for (const unsigned uValue : Values)
        PutWord(Bytes, uValue);
    return Bytes;
}

inline TBytes LongWord(uint32_t dwValue)
{
    return Words({dwValue >> 16, dwValue & 0xFFFF});
}

// A trace whose samples are the given values.
inline TBytes TraceOf(uint32_t dwNumber, const std::vector<int16_t>& Samples)
{
    TBytes Payload = LongWord(dwNumber);
    for (const int16_t Sample : Samples)
        PutWord(Payload, static_cast<uint16_t>(Sample));
    return Element('f', Payload);
}

// A trace whose sample i is i.
inline TBytes Trace(unsigned uNumber, unsigned uSamples)
{
    TBytes Payload = LongWord(uNumber);
    for (unsigned i = 0; i < uSamples; ++i)
        PutWord(Payload, i);
    return Element('f', Payload);
}

inline TBytes EM(std::initializer_list<unsigned> Values = {1, 2, 3, 4})
{
    return Element('\\', Words(Values));
}

inline TBytes TimePosition(uint32_t dwTicks)
{
    return Element(';', LongWord(dwTicks));
}

inline TBytes WheelPosition(uint32_t dwCount)
{
    return Element(':', LongWord(dwCount));
}

inline TBytes Join(std::initializer_list<TBytes> Parts)
{
    TBytes Bytes;
    for (const TBytes& Part : Parts)
        Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    return Bytes;
}

#endif
