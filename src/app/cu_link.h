#ifndef YRB_APP_CU_LINK_H
#define YRB_APP_CU_LINK_H

// The single link to the radar control unit (the CU). Each operation turns
// into command transactions of the raw-Ethernet transport (ethernet.h); the
// link keeps the few values the rest of the system reads: the measuring
// flag, the CU's identification, its system calibration and the hand-grip
// buttons latched from a measurement.
//
// Locks: m_CommandLock (recursive) keeps a sequence of commands from
// interleaving with another thread's; a measurement holds it for its whole
// run. m_StateLock guards the flag and the cached values and is held only
// to read or write them, never across a transaction. Where both are taken,
// the command lock comes first. Single transactions need no link lock: the
// transport serialises them.

#include "YRB_YTL/critical_section.h"
#include "app/ethernet.h"

const unsigned CU_ID_WORDS = 5;
const unsigned EM_CHANNELS = 4;

// The level byte the CU takes for a display brightness in percent: 255 -
// floor(B / 100 x 255), 0 the brightest, 255 dark. A brightness above 100
// (a stored setting can hold up to 255) counts as 100.
unsigned char GetBacklightLevel(unsigned uBrightness);

class T_CU_Link
{
public:
    T_CU_Link();
    ~T_CU_Link();

    T_CU_Link(const T_CU_Link&) = delete;
    T_CU_Link& operator=(const T_CU_Link&) = delete;

    // Opens the transport, which always takes "eth0" whatever device the
    // configuration names, and prepares the link. Throws "Error opening
    // network device".
    void Allocate(const char* pszDevice);
    // Closes the transport if Allocate opened it.
    void Release();
    // The state of a link that has not connected yet: not measuring, no
    // identification, the calibration 0.1f.
    void Prepare();
    // Waits the milliseconds in real time, then empties the transport's
    // rings: what the CU still sent by then is dropped.
    void Purge(unsigned uMS);

    // One transaction, true when the CU answered it without an error
    // report. The answer goes to *pReply when given.
    bool SendCommand(unsigned short wCode, unsigned short wSub,
                     VD_Ethernet::TAnswer* pReply = nullptr, unsigned p1 = 0, unsigned p2 = 0,
                     unsigned p3 = 0, unsigned p4 = 0, unsigned p5 = 0,
                     unsigned uTimeOut = ETH_DEFAULT_TIME_OUT);
    // Sends without waiting for an answer; true when the frame went out,
    // and then wCounter is the counter it carried.
    bool SendCommandRequest(unsigned short wCode, unsigned short wSub, unsigned p1, unsigned p2,
                            unsigned p3, unsigned p4, unsigned p5, unsigned short& wCounter);
    // The search for the CU, which tells the transport the CU's address.
    bool SendBCast();

    // The handshake that makes the CU ready after a start or a lost link.
    bool zrConnect(bool bKillSwitch);
    // True without sending anything while beeping is off.
    bool Beep();
    bool EnableEM(bool bOn);
    // 0 brightest, 255 dark: see GetBacklightLevel.
    bool SetBacklighterLevel(unsigned char cLevel);
    bool SetCU_SysCal(double dValue);
    bool GetFromCU_SysCal();
    bool Get_CU_ID();
    // bPresent is left alone on failure.
    bool CheckEM_Presence(bool& bPresent);
    bool GetEM_Data(short Values[EM_CHANNELS]);

    // These refuse while measuring, without sending anything.
    bool InitWheelCalibration();
    bool GetWheelPosition(long& lPosition);
    bool GetBatteryState(double& dVolts);
    // Either array (two bools: button 1, button 2) may be null. While
    // measuring no command is sent: the buttons latched from the stream
    // are reported, and each latched press only once.
    bool GetHF_ButtonsState(bool* pPressed, bool* pLatched);

    // The CU switches the unit off; sent without waiting.
    bool InitiateShutdown();

    // Button word: bit 0 button 1 held, bit 1 button 2 held, bits 2 and 3
    // the same buttons pressed since the last read. Either array may be
    // null.
    static void DecodeHF_ButtonsState(unsigned short wWord, bool* pPressed, bool* pLatched);
    // (v - 361) / 41 + 9 volts, where v = 0 counts as 511.
    static double DecodeBatteryVoltage(unsigned short wRaw);

    TCriticalSection m_CommandLock;
    TCriticalSection m_StateLock;
    // A measurement stream runs. Under m_StateLock.
    bool m_bMeasuring;
    // From command 61; word 0 is the CU's firmware version. Under
    // m_StateLock.
    unsigned m_CU_ID[CU_ID_WORDS];
    // The system calibration last read from or written to the CU. Under
    // m_StateLock.
    double m_dSysCal;
    // From the last buttons element of a measurement batch: button 1 held,
    // button 2 held, button 1 latched, button 2 latched. Under culink_mtx1.
    unsigned char m_LatchedButtons[4];
    TCriticalSection culink_mtx1;
    // Beeping allowed; the device globals copy the user's setting here.
    bool m_bBeepEnabled;

private:
    bool IsMeasuring();

    bool m_bAllocated = false;
};

#endif
