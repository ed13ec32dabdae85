/*
 * Runs the GPS driver against a simulated receiver on the bench's serial ports. A test opens the
 * driver, lets the receiver send lines and compares the text that one poll delivers: the fields of
 * a position sentence, "NO COORDINATES" or nothing. The driver carries state from poll to poll,
 * namely its count of silent polls and whether a reopen is pending, so the number and order of
 * polls are part of what is tested. The receiver has to exist before a port can be opened.
 */
#include "app/gps_driver.h"

#include "support/bench_test.h"
#include "support/gps_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>

namespace
{

const char* const FIX = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// What a poll delivers for FIX: the text after "$GPGGA," with a line end added.
const char* const FIX_FIELDS = "123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n";

class GPSDriverTest : public TOnBenchTest
{
protected:
    // One poll's text, as the handler asks for it.
    std::string Poll()
    {
        // Zeroed, so that a poll that writes nothing reads as an empty string.
        char Text[GPS_SENTENCE_SIZE] = {};
        m_Driver.GetData(Text);
        return Text;
    }

    TGPSDriver m_Driver;
};

TEST_F(GPSDriverTest, SetsThePortUpForTheReceiversLines)
{
    TTestGPSReceiver Receiver;
    ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    EXPECT_FALSE(m_Driver.IsReopenPending());
    const termios Line = Receiver.LineSettings();
    EXPECT_EQ(cfgetispeed(&Line), B4800);
    EXPECT_EQ(cfgetospeed(&Line), B4800);
    EXPECT_EQ(Line.c_cflag & (CSIZE | PARENB | CREAD | CLOCAL), CS8 | CREAD | CLOCAL);
    // ICANON makes a read return whole lines, and with ECHO off nothing received is sent back to
    // the receiver.
    EXPECT_EQ(Line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), ICANON | ISIG | IEXTEN);
    EXPECT_EQ(Line.c_iflag & (ICRNL | IGNBRK | IXON | IXOFF | INPCK | ISTRIP | BRKINT),
              ICRNL | IGNBRK);
    EXPECT_EQ(Line.c_oflag & OPOST, 0u);
}

// A receiver sends several sentences a second; the first position sentence
// counts and the rest of what waits goes.
TEST_F(GPSDriverTest, DeliversTheFieldsOfTheFirstPositionSentence)
{
    TTestGPSReceiver Receiver;
    ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    Receiver.SendLines({"$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75", FIX,
                        "$GPGGA,123520.00,4807.039,N,01131.000,E,1,08,0.9,545.4,M,,M,,"});
    EXPECT_EQ(Poll(), FIX_FIELDS);
    EXPECT_EQ(Poll(), "");

    // A run of commas decides the third case: its coordinates are filled, yet its fields end in
    // six commas and count as without coordinates. The second case has only five in a row after
    // "$GPGGA," and is delivered as it stands. In the length cases 248 digits and the line end
    // make 249 characters, which pass; 249 digits make 250 and are dropped.
    const struct
    {
        std::string m_Line;
        std::string m_Expected;
    } Cases[] = {
        {"$GPGGA,,,,,,,,,,,,,,*56", "NO COORDINATES"},
        {"$GPGGA,,,,,,0,00,,,M,,M,,*66", ",,,,,0,00,,,M,,M,,*66\n"},
        {"$GPGGA,1,2,N,3,E,1,04,1.0,5.0,M,,,,,,", "NO COORDINATES"},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", ""},
        // The fields with their line end must stay below 250 characters.
        {"$GPGGA," + std::string(248, '9'), std::string(248, '9') + "\n"},
        {"$GPGGA," + std::string(249, '9'), ""},
        {"$GPGGA", ""},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Line);
        Receiver.SendLines({Case.m_Line});
        EXPECT_EQ(Poll(), Case.m_Expected);
    }
}

TEST_F(GPSDriverTest, TakesTheSparePortWhenTheFirstIsMissing)
{
    TTestGPSReceiver Receiver("/dev/ttyUSB1");
    ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    Receiver.SendLines({FIX});
    EXPECT_EQ(Poll(), FIX_FIELDS);
}

TEST_F(GPSDriverTest, APortThatCannotBeOpenedIsTriedAtEveryPoll)
{
    EXPECT_FALSE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    EXPECT_TRUE(m_Driver.IsReopenPending());
    EXPECT_EQ(Poll(), "");
    EXPECT_TRUE(m_Driver.IsReopenPending());

    TTestGPSReceiver Receiver;
    // The poll that opens the port delivers nothing itself; sentences come from the next poll on.
    EXPECT_EQ(Poll(), "");
    EXPECT_TRUE(Receiver.IsSetUpForLines());
    EXPECT_FALSE(m_Driver.IsReopenPending());
    Receiver.SendLines({FIX});
    EXPECT_EQ(Poll(), FIX_FIELDS);
}

// A receiver unplugged and plugged in again gets a new port; the old one
// stays silent, and after eleven silent polls the port is opened afresh.
TEST_F(GPSDriverTest, ElevenSilentPollsReopenThePort)
{
    {
        // Lives only in this block; its end stands for pulling the plug while the driver still
        // holds the old port.
        TTestGPSReceiver First;
        ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
        First.SendLines({FIX});
        EXPECT_EQ(Poll(), FIX_FIELDS);
    }
    TTestGPSReceiver Second;
    for (int iPoll = 1; iPoll <= 11; ++iPoll)
    {
        SCOPED_TRACE(iPoll);
        EXPECT_EQ(Poll(), "");
        EXPECT_FALSE(Second.IsSetUpForLines());
        // The eleventh silent poll only marks the port for reopening. Second is still not set up
        // then; the twelfth poll, after the loop, opens it.
        EXPECT_EQ(m_Driver.IsReopenPending(), iPoll == 11);
    }
    EXPECT_EQ(Poll(), "");
    EXPECT_TRUE(Second.IsSetUpForLines());
    EXPECT_FALSE(m_Driver.IsReopenPending());
    Second.SendLines({FIX});
    EXPECT_EQ(Poll(), FIX_FIELDS);
}

TEST_F(GPSDriverTest, DataOfAnyKindKeepsThePortOpen)
{
    TTestGPSReceiver Receiver;
    ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    for (int iPoll = 0; iPoll < 10; ++iPoll)
        Poll();
    // Not a position sentence, so the poll has no text to give, but it ends the run of silence.
    // Ten silent polls before and ten after therefore stay below eleven each, and one more reaches
    // it.
    Receiver.SendLines({"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39"});
    Poll();
    for (int iPoll = 0; iPoll < 10; ++iPoll)
        Poll();
    EXPECT_FALSE(m_Driver.IsReopenPending());
    Poll();
    EXPECT_TRUE(m_Driver.IsReopenPending());
}

TEST_F(GPSDriverTest, ReceiversOwnDeviceIsAbsent)
{
    EXPECT_FALSE(m_Driver.Open(TGPSDriver::MODE_DEVICE));
    EXPECT_TRUE(m_Driver.IsReopenPending());
}

TEST_F(GPSDriverTest, IoControlPassesTheBufferToTheDevice)
{
    int iCount = 7;
    // A mark that shows whether the failed call writes the result size: it has to stay 99.
    unsigned uResult = 99;
    EXPECT_EQ(
        m_Driver.IoControl(FIONREAD, &iCount, sizeof iCount, &iCount, sizeof iCount, &uResult), -1);
    EXPECT_EQ(uResult, 99u);

    TTestGPSReceiver Receiver;
    ASSERT_TRUE(m_Driver.Open(TGPSDriver::MODE_SERIAL));
    Receiver.SendLines({"$GPGSA"});
    const int iInput = 1234;
    // More input than the output takes: only what fits is copied, nothing
    // beyond the output is written.
    const long long llInput[2] = {1, 2};
    EXPECT_EQ(
        m_Driver.IoControl(FIONREAD, &iInput, sizeof iInput, &iCount, sizeof iCount, &uResult), 0);
    EXPECT_EQ(uResult, 0u);
    // Six characters plus CR and LF; the CR is turned into a line end of its own, so both count.
    EXPECT_EQ(iCount, 8); // "$GPGSA\n" and the empty line of the CR
    EXPECT_EQ(
        m_Driver.IoControl(FIONREAD, llInput, sizeof llInput, &iCount, sizeof iCount, nullptr), 0);
}

} // namespace
