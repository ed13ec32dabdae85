#include "app/cu_link.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "app/settings.h"

#include <cmath>
#include <cstring>

namespace
{

// Command codes. Several set something whose meaning the CU keeps to
// itself; those are named by the step that sends them.
const unsigned short CMD_CONNECT_1 = 0xFFFE;
const unsigned short CMD_CONNECT_2 = 100;
const unsigned short CMD_CONNECT_3 = 29;
const unsigned CONNECT_3_VALUE = 4;
const unsigned short CMD_IDENTIFY = 61;
const unsigned IDENTIFY_ALL = 1;
const unsigned short CMD_READ_SYSCAL = 71;
const unsigned short CMD_WRITE_SYSCAL = 38;
const unsigned short CMD_KILL_SWITCH = 79;
const unsigned short CMD_BEEP = 20;
const unsigned BEEP_CONNECT = 0;
const unsigned BEEP_SIGNAL = 3;
// The control command: its first parameter picks the function.
const unsigned short CMD_CONTROL = 96;
const unsigned CONTROL_EM = 20;
const unsigned CONTROL_BACKLIGHT = 500;
const unsigned CONTROL_POWER_OFF = 510;
const unsigned short CMD_EM_PRESENCE = 65;
const unsigned EM_PRESENCE_SENSOR = 20;
const unsigned short CMD_EM_DATA = 92;
const unsigned short CMD_BUTTONS = 93;
const unsigned short CMD_BATTERY = 77;
const unsigned short CMD_WHEEL_POSITION = 58;
const unsigned short SUB_WHEEL = 16;

// A calibration the CU holds is useless unless it is a positive number; it
// gets this one.
const double DEFAULT_SYSCAL = 0.1f;

struct TCommandStep
{
    unsigned short wCode;
    unsigned short wSub;
    unsigned p1;
};

// Wheel trigger, interval 1, forward, wheel input, wheel mode.
const TCommandStep WHEEL_CALIBRATION[] = {
    {5, 0, 87}, {6, 0, 1}, {8, 0, 1}, {9, SUB_WHEEL, 1}, {22, SUB_WHEEL, 1}};

const unsigned BUTTON_COUNT = 2;
const unsigned char BUTTON_HELD = 0x01;
const unsigned char BUTTON_LATCHED = 0x04;

const unsigned BATTERY_ZERO_COUNTS_AS = 511;

unsigned short ReadWord(const unsigned char* p)
{
    return static_cast<unsigned short>(p[0] << 8 | p[1]);
}

unsigned ReadLong(const unsigned char* p)
{
    return static_cast<unsigned>(ReadWord(p)) << 16 | ReadWord(p + 2);
}

// The calibration is the one little-endian value of the protocol.
double ReadLittleEndianDouble(const unsigned char* p)
{
    uint64_t qwBits = 0;
    for (unsigned i = 0; i < sizeof qwBits; ++i)
        qwBits |= static_cast<uint64_t>(p[i]) << (8 * i);
    double dValue = 0;
    memcpy(&dValue, &qwBits, sizeof dValue);
    return dValue;
}

} // namespace

unsigned char GetBacklightLevel(unsigned uBrightness)
{
    const unsigned uPercent = uBrightness > 100 ? 100 : uBrightness;
    return static_cast<unsigned char>(255 - uPercent * 255 / 100);
}

T_CU_Link::T_CU_Link()
    : m_CommandLock(true), m_StateLock(true), m_bMeasuring(false), m_CU_ID(),
      m_dSysCal(DEFAULT_SYSCAL), m_LatchedButtons(), culink_mtx1(true), m_bBeepEnabled(true)
{
}

T_CU_Link::~T_CU_Link()
{
    Release();
}

void T_CU_Link::Allocate(const char*)
{
    const int iOpened = g_Ethernet.eth_Init();
    if (iOpened != 0 && iOpened != -7)
        ThrowErrorText("Error opening network device");
    m_bAllocated = true;
    Prepare();
}

void T_CU_Link::Release()
{
    if (!m_bAllocated)
        return;
    g_Ethernet.eth_Close();
    m_bAllocated = false;
}

void T_CU_Link::Prepare()
{
    TCriticalSectionLocker Locker(m_StateLock);
    m_bMeasuring = false;
    memset(m_CU_ID, 0, sizeof m_CU_ID);
    m_dSysCal = DEFAULT_SYSCAL;
}

void T_CU_Link::Purge(unsigned uMS)
{
    SleepRealTime(uMS);
    g_Ethernet.init_buffers();
}

bool T_CU_Link::SendCommand(unsigned short wCode, unsigned short wSub, VD_Ethernet::TAnswer* pReply,
                            unsigned p1, unsigned p2, unsigned p3, unsigned p4, unsigned p5,
                            unsigned uTimeOut)
{
    return g_Ethernet.cmd_inject(wCode, wSub, p1, p2, p3, p4, p5, uTimeOut, pReply) == 0;
}

bool T_CU_Link::SendCommandRequest(unsigned short wCode, unsigned short wSub, unsigned p1,
                                   unsigned p2, unsigned p3, unsigned p4, unsigned p5,
                                   unsigned short& wCounter)
{
    return g_Ethernet.cmd_inject_nw(wCode, wSub, p1, p2, p3, p4, p5, &wCounter) == 0;
}

bool T_CU_Link::SendBCast()
{
    return SendCommand(ETH_CODE_FIND_CU, 0);
}

// The search and the step after it are tried twice; every other step
// fails the connect at once. The connect beep and the backlight may fail.
bool T_CU_Link::zrConnect(bool bKillSwitch)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    Prepare();
    if (!SendBCast() && !SendBCast())
        return false;
    if (!SendCommand(CMD_CONNECT_1, 0) && !SendCommand(CMD_CONNECT_1, 0))
        return false;
    if (!SendCommand(CMD_CONNECT_2, 0) || !Get_CU_ID() ||
        !SendCommand(CMD_CONNECT_3, 0, nullptr, CONNECT_3_VALUE) || !GetFromCU_SysCal())
        return false;
    bool bUsable;
    {
        TCriticalSectionLocker StateLocker(m_StateLock);
        bUsable = std::isfinite(m_dSysCal) && m_dSysCal > 0;
        if (!bUsable)
            m_dSysCal = DEFAULT_SYSCAL;
    }
    if (!bUsable && !SetCU_SysCal(DEFAULT_SYSCAL))
        return false;
    if (!SendCommand(CMD_KILL_SWITCH, 0, nullptr, bKillSwitch ? 1 : 0))
        return false;
    if (m_bBeepEnabled)
        SendCommand(CMD_BEEP, 0, nullptr, BEEP_CONNECT);
    SetBacklighterLevel(GetBacklightLevel(GetLiveSettings().m_BacklightingValue));
    return true;
}

bool T_CU_Link::Beep()
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return !m_bBeepEnabled || SendCommand(CMD_BEEP, 0, nullptr, BEEP_SIGNAL);
}

bool T_CU_Link::EnableEM(bool bOn)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_EM, bOn, bOn);
}

bool T_CU_Link::SetBacklighterLevel(unsigned char cLevel)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    return SendCommand(CMD_CONTROL, 0, nullptr, CONTROL_BACKLIGHT, 0, cLevel);
}

bool T_CU_Link::SetCU_SysCal(double dValue)
{
    TCriticalSectionLocker Locker(m_CommandLock);
    if (g_Ethernet.syscal_inject(CMD_WRITE_SYSCAL, 0, dValue, 0) != 0)
        return false;
    TCriticalSectionLocker StateLocker(m_StateLock);
    m_dSysCal = dValue;
    return true;
}

bool T_CU_Link::GetFromCU_SysCal()
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_READ_SYSCAL, 0, &Reply))
        return false;
    TCriticalSectionLocker Locker(m_StateLock);
    m_dSysCal = ReadLittleEndianDouble(Reply.m_Payload);
    return true;
}

bool T_CU_Link::Get_CU_ID()
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_IDENTIFY, 0, &Reply, IDENTIFY_ALL))
        return false;
    TCriticalSectionLocker Locker(m_StateLock);
    for (unsigned i = 0; i < CU_ID_WORDS; ++i)
        m_CU_ID[i] = ReadLong(Reply.m_Payload + 4 * i);
    return true;
}

bool T_CU_Link::CheckEM_Presence(bool& bPresent)
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_EM_PRESENCE, 0, &Reply, EM_PRESENCE_SENSOR))
        return false;
    bPresent = Reply.m_Payload[0] != 0;
    return true;
}

bool T_CU_Link::GetEM_Data(short Values[EM_CHANNELS])
{
    VD_Ethernet::TAnswer Reply;
    if (!SendCommand(CMD_EM_DATA, 0, &Reply))
        return false;
    for (unsigned i = 0; i < EM_CHANNELS; ++i)
        Values[i] = static_cast<short>(ReadWord(Reply.m_Payload + 2 * i));
    return true;
}

bool T_CU_Link::InitWheelCalibration()
{
    if (IsMeasuring())
        return false;
    for (const TCommandStep& Step : WHEEL_CALIBRATION)
        if (!SendCommand(Step.wCode, Step.wSub, nullptr, Step.p1))
            return false;
    return true;
}

bool T_CU_Link::GetWheelPosition(long& lPosition)
{
    VD_Ethernet::TAnswer Reply;
    if (IsMeasuring() || !SendCommand(CMD_WHEEL_POSITION, SUB_WHEEL, &Reply))
        return false;
    lPosition = static_cast<int>(ReadLong(Reply.m_Payload));
    return true;
}

bool T_CU_Link::GetBatteryState(double& dVolts)
{
    VD_Ethernet::TAnswer Reply;
    if (IsMeasuring() || !SendCommand(CMD_BATTERY, 0, &Reply))
        return false;
    dVolts = DecodeBatteryVoltage(ReadWord(Reply.m_Payload));
    return true;
}

bool T_CU_Link::GetHF_ButtonsState(bool* pPressed, bool* pLatched)
{
    if (!IsMeasuring())
    {
        VD_Ethernet::TAnswer Reply;
        if (!SendCommand(CMD_BUTTONS, 0, &Reply))
            return false;
        DecodeHF_ButtonsState(ReadWord(Reply.m_Payload), pPressed, pLatched);
        return true;
    }
    TCriticalSectionLocker Locker(culink_mtx1);
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        if (pPressed)
            pPressed[i] = m_LatchedButtons[i] != 0;
        if (pLatched)
            pLatched[i] = m_LatchedButtons[BUTTON_COUNT + i] != 0;
        m_LatchedButtons[BUTTON_COUNT + i] = 0;
    }
    return true;
}

bool T_CU_Link::InitiateShutdown()
{
    unsigned short wCounter = 0;
    return SendCommandRequest(CMD_CONTROL, 0, CONTROL_POWER_OFF, 0, 0, 0, 0, wCounter);
}

void T_CU_Link::DecodeHF_ButtonsState(unsigned short wWord, bool* pPressed, bool* pLatched)
{
    for (unsigned i = 0; i < BUTTON_COUNT; ++i)
    {
        if (pPressed)
            pPressed[i] = (wWord & (BUTTON_HELD << i)) != 0;
        if (pLatched)
            pLatched[i] = (wWord & (BUTTON_LATCHED << i)) != 0;
    }
}

double T_CU_Link::DecodeBatteryVoltage(unsigned short wRaw)
{
    const unsigned uValue = wRaw ? wRaw : BATTERY_ZERO_COUNTS_AS;
    return (static_cast<double>(uValue) - 361) / 41 + 9;
}

bool T_CU_Link::IsMeasuring()
{
    TCriticalSectionLocker Locker(m_StateLock);
    return m_bMeasuring;
}
