/*
 * Holds the simulated CU's state and lets two sides work on it: Execute applies commands from the
 * link and returns answer payloads, while Set, Get and Button serve the text lines of the control
 * channel. Both sides share the same members, so a value set by text appears in the next answer,
 * and a parameter sent by command can be read back by name. Unknown command codes pass without
 * effect, whereas unknown names in text lines throw TBadLine. Acquisition hands the measuring
 * settings out as a copy.
 */
#include "command_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cusim
{

namespace
{

// Codes of the commands the CU obeys. Several of them only set a value
// whose meaning the CU keeps to itself; they are named by that value.
const uint16_t CODE_FIND_CU = 0xFFFF;
const uint16_t CODE_SAMPLES = 1;
const uint16_t CODE_STACKS = 2;
const uint16_t CODE_WINDOW = 3;
const uint16_t CODE_FREQUENCY_STEP = 4;
const uint16_t CODE_TRIGGER = 5;
const uint16_t CODE_INTERVAL = 6;
const uint16_t CODE_MISSED_TRACES = 7;
const uint16_t CODE_DIRECTION = 8;
const uint16_t CODE_WHEEL_INPUT = 9;
const uint16_t CODE_BEEP = 20;
const uint16_t CODE_WHEEL_MODE = 22;
const uint16_t CODE_WRITE_CALIBRATION = 38;
const uint16_t CODE_AUTO_STACK = 40;
const uint16_t CODE_WHEEL_POSITION = 58;
const uint16_t CODE_IDENTIFY = 61;
const uint16_t CODE_EM_PRESENCE = 65;
const uint16_t CODE_READ_CALIBRATION = 71;
const uint16_t CODE_BATTERY = 77;
const uint16_t CODE_KILL_SWITCH = 79;
const uint16_t CODE_EM_DATA = 92;
const uint16_t CODE_BUTTONS = 93;
const uint16_t CODE_CONTROL = 96;

// Functions of the control command 96, by its first parameter.
const uint32_t CONTROL_EM = 20;
const uint32_t CONTROL_BACKLIGHT = 500;
const uint32_t CONTROL_POWER_OFF = 510;

const char* const BUTTON_USAGE = "button 1|2|both down|up|click";

// The calibration is the one little-endian value of the link: its eight
// bytes in order of significance, lowest first.
TBytes LittleEndian(double dValue)
{
    // Copying the bits into an integer makes the shifts work by significance, whatever the host's
    // byte order. The value 1.0 has the bits 0x3FF0000000000000 and gives six zero bytes, then F0
    // and 3F.
    uint64_t qwBits = 0;
    memcpy(&qwBits, &dValue, sizeof qwBits);
    TBytes Bytes;
    for (unsigned i = 0; i < 8; ++i)
        Bytes.push_back(static_cast<uint8_t>(qwBits >> (8 * i)));
    return Bytes;
}

// The parameters' bytes as they lay on the wire, p1's four, then p2's.
double FromLittleEndian(uint32_t p1, uint32_t p2)
{
    // PutLong undoes the reading of the two parameters as numbers, so that Wire holds the double's
    // bytes with the lowest first.
    TBytes Wire;
    PutLong(Wire, p1);
    PutLong(Wire, p2);
    uint64_t qwBits = 0;
    // The reverse of LittleEndian: for 1.0, byte 6 (F0) moves up 48 bits and byte 7 (3F) 56 bits,
    // which restores 0x3FF0000000000000.
    for (unsigned i = 0; i < 8; ++i)
        qwBits |= static_cast<uint64_t>(Wire[i]) << (8 * i);
    double dValue = 0;
    memcpy(&dValue, &qwBits, sizeof dValue);
    return dValue;
}

std::string RealText(double dValue)
{
    char Text[32];
    snprintf(Text, sizeof Text, "%.17g", dValue);
    return Text;
}

// Takes the array by reference so that its length comes from the type. The values are joined by
// single blanks, {1, -2} giving "1 -2", which is how Set expects them as words.
template <class T, size_t N> std::string ListText(const T (&Values)[N])
{
    std::string Text;
    for (const T Value : Values)
        Text += (Text.empty() ? "" : " ") + std::to_string(Value);
    return Text;
}

} // namespace

// Commands that only set a value leave the payload empty. A new command needs its code above, a
// case here and, if tests are to see its value, an entry in Values.
TBytes TCommandSet::Execute(const TCommand& Command)
{
    TBytes Payload;
    const uint32_t* P = Command.P;
    switch (Command.wCode)
    {
    case CODE_FIND_CU:
        PutWord(Payload, CODE_FIND_CU);
        break;
    case CODE_IDENTIFY:
        for (const uint32_t uWord : m_Identification)
            PutLong(Payload, uWord);
        break;
    case CODE_READ_CALIBRATION:
        Payload = LittleEndian(m_dCalibration);
        break;
    case CODE_WRITE_CALIBRATION:
        m_dCalibration = FromLittleEndian(P[0], P[1]);
        break;
    case CODE_KILL_SWITCH:
        m_uKillSwitch = P[0];
        break;
    case CODE_BEEP:
        // The count shows repeated beeps that carry the same parameter, which m_uBeeper alone
        // could not tell apart.
        ++m_uBeeps;
        m_uBeeper = P[0];
        break;
    case CODE_CONTROL:
        ExecuteControl(Command);
        break;
    case CODE_EM_PRESENCE:
        Payload.push_back(m_cEmSensor);
        break;
    case CODE_EM_DATA:
        // The cast keeps the two's complement bits, so -2 goes out as 0xFFFE.
        for (const int16_t nValue : m_EmValues)
            PutWord(Payload, static_cast<uint16_t>(nValue));
        break;
    case CODE_BUTTONS:
        // Reading has a side effect: a button pressed and released before this command shows in
        // this answer and not in the next.
        PutWord(Payload, ReadButtonWord());
        break;
    case CODE_BATTERY:
        PutWord(Payload, m_wBattery);
        break;
    case CODE_WHEEL_POSITION:
        PutLong(Payload, static_cast<uint32_t>(m_lWheel));
        break;
    case CODE_TRIGGER:
        m_uTrigger = P[0];
        break;
    case CODE_INTERVAL:
        m_uInterval = P[0];
        break;
    case CODE_MISSED_TRACES:
        // The value is taken from the second parameter here, not from the first as in the
        // neighbouring cases.
        m_uMissedTraces = P[1];
        break;
    case CODE_DIRECTION:
        // A parameter of 0xFFFFFFFF is kept as -1.
        m_lDirection = static_cast<int32_t>(P[0]);
        break;
    case CODE_WHEEL_INPUT:
        // Setting the wheel's input up starts its counter afresh: the unit
        // reads the counter after a wheel calibration's set-up as the
        // pulses of that calibration alone.
        m_uWheelInput = P[0];
        m_lWheel = 0;
        break;
    case CODE_WHEEL_MODE:
        m_uWheelMode = P[0];
        break;
    case CODE_AUTO_STACK:
        m_uAutoStack = P[0];
        break;
    case CODE_STACKS:
        m_uStacks = P[0];
        break;
    case CODE_SAMPLES:
        m_uSamples = P[0];
        break;
    case CODE_FREQUENCY_STEP:
        m_uFrequencyStep = P[0];
        break;
    case CODE_WINDOW:
        m_uWindow = P[0];
        break;
    // A code without a case changes nothing and yields an empty payload.
    default:
        break;
    }
    return Payload;
}

// P[0] selects the function, and the place of its argument depends on the function: P[1] for the
// EM, P[2] for the backlight. Other functions are ignored.
void TCommandSet::ExecuteControl(const TCommand& Command)
{
    switch (Command.P[0])
    {
    case CONTROL_EM:
        m_uEm = Command.P[1];
        break;
    case CONTROL_BACKLIGHT:
        m_uBacklight = Command.P[2];
        break;
    case CONTROL_POWER_OFF:
        // No method sets the flag back, so PoweredOff stays true from here on.
        m_bPowerOff = true;
        break;
    default:
        break;
    }
}

// Looks without clearing the latches. Button 1 clicked gives 4; button 2 held down since before
// the last read gives 2, and 10 if it was pressed since.
uint16_t TCommandSet::ButtonWord() const
{
    return static_cast<uint16_t>(m_bHeld[0] | m_bHeld[1] << 1 | m_bLatched[0] << 2 |
                                 m_bLatched[1] << 3);
}

uint16_t TCommandSet::ReadButtonWord()
{
    // The word must be taken before the latches are cleared, or the presses would be lost. With
    // button 1 held down, the first read gives 5 and the next 1.
    const uint16_t wWord = ButtonWord();
    m_bLatched[0] = m_bLatched[1] = false;
    return wWord;
}

// Commands carried out later do not change a copy already handed out. Wheel mode and EM become
// flags here, any value but 0 meaning on, while Get still shows the number that was sent.
TAcquisition TCommandSet::Acquisition() const
{
    TAcquisition Acquisition;
    Acquisition.uSamples = m_uSamples;
    Acquisition.uFrequencyStep = m_uFrequencyStep;
    Acquisition.uWindow = m_uWindow;
    Acquisition.uInterval = m_uInterval;
    Acquisition.bWheelMode = m_uWheelMode != 0;
    Acquisition.lDirection = m_lDirection;
    Acquisition.bEm = m_uEm != 0;
    std::copy(m_EmValues, m_EmValues + 4, Acquisition.EmValues);
    Acquisition.wBattery = m_wBattery;
    Acquisition.dCalibration = m_dCalibration;
    return Acquisition;
}

std::string TCommandSet::Set(const TWords& Words)
{
    // The count includes "set" and the name, so 3 words carry one value and 7 carry the five of
    // "id".
    ExpectWords(Words, 3, 7);
    const std::string& Name = Words[1];
    const size_t szValues = Words.size() - 2;
    // Checks the exact count for one name before its values are converted: "set battery 5 6"
    // passes the general limit above but is refused here. In the one-value branches the comma
    // operator keeps that order.
    const auto Expect = [&](size_t szCount)
    {
        if (szValues != szCount)
            throw TBadLine("set " + Name + " takes " + std::to_string(szCount) + " values");
    };
    if (Name == "id")
    {
        Expect(5);
        for (size_t i = 0; i < 5; ++i)
            m_Identification[i] =
                static_cast<uint32_t>(Number(Words[2 + i], 0xFFFFFFFFul, "identification"));
    }
    else if (Name == "battery")
        Expect(1), m_wBattery = Word16(Words[2], "battery value");
    else if (Name == "wheel")
        Expect(1),
            m_lWheel = static_cast<int32_t>(SignedNumber(Words[2], INT32_MIN, INT32_MAX, "wheel"));
    else if (Name == "calibration")
        Expect(1), m_dCalibration = Real(Words[2], "calibration");
    else if (Name == "em-sensor")
        Expect(1), m_cEmSensor = static_cast<uint8_t>(Number(Words[2], 255, "em-sensor"));
    else if (Name == "em-values")
    {
        Expect(4);
        for (size_t i = 0; i < 4; ++i)
            m_EmValues[i] =
                static_cast<int16_t>(SignedNumber(Words[2 + i], INT16_MIN, INT16_MAX, "EM value"));
    }
    else
        throw TBadLine("nothing to set called \"" + Name + "\"");
    return std::string();
}

// Finds every name that Set takes and also the values that only commands or buttons change.
std::string TCommandSet::Get(const TWords& Words) const
{
    ExpectWords(Words, 2, 2);
    for (const auto& Value : Values())
        if (Value.first == Words[1])
            return Value.second;
    throw TBadLine("nothing called \"" + Words[1] + "\"");
}

// Builds the list afresh on each call, so the texts show the present state. The first six entries
// are those Set can change, printed in the form it reads. "buttons" uses ButtonWord and not
// ReadButtonWord, so that asking for it does not take a press away from the unit.
TCommandSet::TValues TCommandSet::Values() const
{
    return {
        {"id", ListText(m_Identification)},
        {"battery", std::to_string(m_wBattery)},
        {"wheel", std::to_string(m_lWheel)},
        {"calibration", RealText(m_dCalibration)},
        {"em-sensor", std::to_string(m_cEmSensor)},
        {"em-values", ListText(m_EmValues)},
        {"buttons", std::to_string(ButtonWord())},
        {"em", std::to_string(m_uEm)},
        {"backlight", std::to_string(m_uBacklight)},
        {"beeps", std::to_string(m_uBeeps)},
        {"beeper", std::to_string(m_uBeeper)},
        {"power-off", m_bPowerOff ? "1" : "0"},
        {"kill-switch", std::to_string(m_uKillSwitch)},
        {"trigger", std::to_string(m_uTrigger)},
        {"interval", std::to_string(m_uInterval)},
        {"missed-traces", std::to_string(m_uMissedTraces)},
        {"direction", std::to_string(m_lDirection)},
        {"wheel-input", std::to_string(m_uWheelInput)},
        {"wheel-mode", std::to_string(m_uWheelMode)},
        {"auto-stack", std::to_string(m_uAutoStack)},
        {"stacks", std::to_string(m_uStacks)},
        {"samples", std::to_string(m_uSamples)},
        {"frequency-step", std::to_string(m_uFrequencyStep)},
        {"window", std::to_string(m_uWindow)},
    };
}

// A press latches the button until the next read of the buttons; a click
// is a press and a release between two reads.
std::string TCommandSet::Button(const TWords& Words)
{
    // Both words are checked before the loop, so a refused line leaves the buttons unchanged.
    if (Words.size() != 3 || (Words[1] != "1" && Words[1] != "2" && Words[1] != "both"))
        throw TBadLine(BUTTON_USAGE);
    const std::string& Action = Words[2];
    if (Action != "down" && Action != "up" && Action != "click")
        throw TBadLine(BUTTON_USAGE);
    // "both" changes the two buttons in one step, so no read of the button
    // word can see one of them pressed without the other.
    for (size_t szButton = 0; szButton < 2; ++szButton)
    {
        // Index 0 is the button called "1" and index 1 the one called "2".
        if (Words[1] != "both" && Words[1] != std::to_string(szButton + 1))
            continue;
        // A click ends with the button released, even if it was held before.
        m_bHeld[szButton] = Action == "down";
        // "up" keeps a latch already set, so down and up between two reads still report the press.
        m_bLatched[szButton] = m_bLatched[szButton] || Action != "up";
    }
    return std::string();
}

} // namespace cusim
