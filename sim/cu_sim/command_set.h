#ifndef YRB_SIM_CU_SIM_COMMAND_SET_H
#define YRB_SIM_CU_SIM_COMMAND_SET_H

// The simulated CU's command set: the state its commands set and the
// payloads of its answers, which the control channel sets and reads
// (README.md lists the names). Like the frames, it is written from the
// CU's side and shares nothing with the unit.

#include "control_words.h"
#include "cu_frames.h"

#include <string>

namespace cusim
{

// What the CU measures with, as the commands set it.
struct TAcquisition
{
    uint32_t uSamples = 0;
    uint32_t uFrequencyStep = 0;
    // The signal position: sample i lies at the CU time 65535 - window +
    // i x frequency step.
    uint32_t uWindow = 0;
    uint32_t uInterval = 0;
    bool bWheelMode = false;
    int32_t lDirection = 0;
    bool bEm = false;
    int16_t EmValues[4] = {};
    uint16_t wBattery = 0;
    double dCalibration = 0;
};

class TCommandSet
{
public:
    // Carries out a command the CU obeys; the payload of its answer, zeros
    // after it up to the answer's 24 bytes.
    TBytes Execute(const TCommand& Command);

    // The control lines "set", "get" and "button"; the reply's text after
    // "ok".
    std::string Set(const TWords& Words);
    std::string Get(const TWords& Words) const;
    std::string Button(const TWords& Words);

    TAcquisition Acquisition() const;
    int32_t Wheel() const { return m_lWheel; }
    void SetWheel(int32_t lWheel) { m_lWheel = lWheel; }
    // Bits 0 and 1 the buttons held, 2 and 3 those pressed since the last
    // read.
    uint16_t ButtonWord() const;
    // The button word, read: the latches are cleared.
    uint16_t ReadButtonWord();
    // The unit told the CU to switch the instrument off.
    bool PoweredOff() const { return m_bPowerOff; }

private:
    typedef std::vector<std::pair<std::string, std::string>> TValues;

    void ExecuteControl(const TCommand& Command);
    TValues Values() const;

    // Answers' payloads.
    uint32_t m_Identification[5] = {};
    uint16_t m_wBattery = 0;
    int32_t m_lWheel = 0;
    // Read with command 71 and written with 38, in little-endian layout.
    double m_dCalibration = 0;
    uint8_t m_cEmSensor = 0;
    int16_t m_EmValues[4] = {};
    bool m_bHeld[2] = {};
    bool m_bLatched[2] = {};

    // What the commands set, by their parameters.
    uint32_t m_uEm = 0;
    uint32_t m_uBacklight = 0;
    uint32_t m_uBeeps = 0;
    uint32_t m_uBeeper = 0;
    bool m_bPowerOff = false;
    uint32_t m_uKillSwitch = 0;
    uint32_t m_uTrigger = 0;
    uint32_t m_uInterval = 0;
    uint32_t m_uMissedTraces = 0;
    int32_t m_lDirection = 0;
    uint32_t m_uWheelInput = 0;
    uint32_t m_uWheelMode = 0;
    uint32_t m_uAutoStack = 0;
    uint32_t m_uStacks = 0;
    uint32_t m_uSamples = 0;
    uint32_t m_uFrequencyStep = 0;
    uint32_t m_uWindow = 0;
};

} // namespace cusim

#endif
