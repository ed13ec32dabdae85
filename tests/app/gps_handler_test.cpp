/*
 * Tests the GPS handler on two levels: its sentence parser alone, given the fields as text, and
 * whole polls with a simulated receiver on the bench's serial port. In the poll tests the receiver
 * is plugged in first, GPSSetup() opens the port, and then each poll sends lines and calls
 * Update(). What the handler shows is read back as a status and a position record. Reading a fix
 * marks it as read, so the checks change the handler's state and their order counts. The last test
 * plays a recorded run from a text file through the same steps.
 */
#include "app/gps_handler.h"

#include "support/bench_test.h"
#include "support/gps_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The fields after "GPGGA," of the sentence every case starts from.
const std::string FIELDS = "123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const std::string FIX = "$GPGGA," + FIELDS;
// Degrees and minutes turned into degrees with ten decimals: 4807.038 is 48 + 7.038 / 60 =
// 48.1173, and 01131.000 is 11 + 31 / 60 = 11.5166666667.
const std::string POSITION = "48.1173000000N/11.5166666667E";

// The sentence with the field at the index replaced.
std::string WithField(size_t szIndex, const std::string& Field)
{
    std::vector<std::string> Fields;
    std::stringstream Stream(FIELDS);
    std::string Item;
    while (std::getline(Stream, Item, ','))
        Fields.push_back(Item);
    // FIELDS splits into 14 items, so this adds an empty one and the rebuilt text ends with a
    // comma after "*47". The "*47" itself stays whichever other field is replaced.
    Fields.resize(15);
    Fields[szIndex] = Field;
    std::string Text;
    for (size_t i = 0; i < Fields.size(); ++i)
        Text += (i ? "," : "") + Fields[i];
    return Text;
}

TEST(GPSSentenceTest, TheFieldsOfAFix)
{
    TGPSHandler::TGPSData Data = {};
    ASSERT_TRUE(TGPSHandler::ParseSentence(FIELDS.c_str(), Data));
    EXPECT_STREQ(Data.m_szPosition, POSITION.c_str());
    // Only the first six digits are shown, with colons between them; the fraction is dropped.
    EXPECT_STREQ(Data.m_szTime, "12:35:19");
    EXPECT_STREQ(Data.m_szLatitude, "48.1173000000");
    EXPECT_EQ(Data.m_cLatHemisphere, 'N');
    EXPECT_STREQ(Data.m_szLongitude, "11.5166666667");
    EXPECT_EQ(Data.m_cLonHemisphere, 'E');
    EXPECT_STREQ(Data.m_szAltitude, "545.4");
    EXPECT_EQ(Data.m_cAltitudeUnit, 'M');
    EXPECT_STREQ(Data.m_szHDOP, "0.9");
    // Pins the size of the record, so that an added or resized field is noticed here.
    EXPECT_EQ(sizeof Data, 133u);
}

TEST(GPSSentenceTest, WhatMakesASentenceNoFix)
{
    struct TCase
    {
        std::string m_Text;
        bool m_bFix;
        const char* m_pszPosition;
    };
    // Each row changes one thing against FIELDS or cuts the text short. Coordinates are worked out
    // as for POSITION: 3345.123 is 33 + 45.123 / 60 = 33.75205. In the length rows 999999 is 9999
    // + 99 / 60 = 10000.65, so each number takes 16 characters, and with two hemispheres and the
    // slash the text has 35. One more digit in the longitude gives 100000.65 and 36 characters,
    // which is refused.
    const TCase Cases[] = {
        {WithField(1, "3345.123"), true, "33.7520500000N/11.5166666667E"},
        {WithField(2, "S"), true, "48.1173000000S/11.5166666667E"},
        {WithField(3, "07030.5"), true, "48.1173000000N/70.5083333333E"},
        {WithField(4, "W"), true, "48.1173000000N/11.5166666667W"},
        {WithField(0, "123519"), true, POSITION.c_str()},
        {WithField(5, "2"), true, POSITION.c_str()},
        // Fix quality.
        {WithField(5, "0"), false, nullptr},
        {WithField(5, ""), false, nullptr},
        {WithField(5, "x"), false, nullptr},
        {WithField(5, "1x"), false, nullptr},
        {WithField(5, "-1"), false, nullptr},
        // Time: at least the six digits that are shown, at most 18 characters.
        {WithField(0, "12351"), false, nullptr},
        {WithField(0, ""), false, nullptr},
        {WithField(0, std::string(19, '1')), false, nullptr},
        {WithField(0, std::string(18, '1')), true, POSITION.c_str()},
        // Coordinates and their hemispheres.
        {WithField(1, ""), false, nullptr},
        {WithField(1, std::string(19, '1')), false, nullptr},
        {WithField(2, "NN"), false, nullptr},
        {WithField(2, ""), false, nullptr},
        {WithField(3, ""), false, nullptr},
        {WithField(4, "EW"), false, nullptr},
        // Degrees that do not fit their field, and a position text of 35
        // characters and one longer.
        {WithField(1, std::string(18, '9')), false, nullptr},
        {WithField(3, "1e300"), false, nullptr},
        {"123519.00,999999,N,999999,E,1,08,0.9,545.4,M,,M,,", true,
         "10000.6500000000N/10000.6500000000E"},
        {"123519.00,999999,N,9999999,E,1,08,0.9,545.4,M,,M,,", false, nullptr},
        // Satellites, dilution, altitude and its unit.
        {WithField(6, ""), false, nullptr},
        {WithField(7, ""), false, nullptr},
        {WithField(7, std::string(19, '1')), false, nullptr},
        {WithField(8, ""), false, nullptr},
        {WithField(8, std::string(19, '1')), false, nullptr},
        {WithField(9, ""), false, nullptr},
        {"123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,", false, nullptr},
        {"123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4", false, nullptr},
        {"123519.00,4807.038,N", false, nullptr},
        {"", false, nullptr},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Text);
        TGPSHandler::TGPSData Data = {};
        EXPECT_EQ(TGPSHandler::ParseSentence(Case.m_Text.c_str(), Data), Case.m_bFix);
        // The rows without a fix carry a null position, which must not reach the string
        // comparison.
        if (Case.m_bFix)
        {
            EXPECT_STREQ(Data.m_szPosition, Case.m_pszPosition);
        }
    }
}

// ---------------------------------------------------------------------------
// Polls of a receiver on the bench's serial port

const int NO_DATA = TGPSHandler::STATUS_NO_DATA;
const int NO_COORDINATES = TGPSHandler::STATUS_NO_COORDINATES;
const int FIX_STATUS = TGPSHandler::STATUS_FIX;

// What the unit shows after one poll.
struct TShown
{
    int m_iStatus;
    // Of a fix only.
    std::string m_Position;
    // Whether a reader of unread fixes gets it.
    bool m_bNew;
};

// Plugs a receiver in and opens the handler's port before each test. The receiver is held by
// pointer so that a test can unplug it with reset() and plug in another while the handler lives
// on.
class GPSHandlerTest : public TOnBenchTest
{
protected:
    void SetUp() override
    {
        TOnBenchTest::SetUp();
        // Has to come before GPSSetup(), which fails when there is no receiver to open.
        m_pReceiver = std::make_unique<TTestGPSReceiver>();
        ASSERT_TRUE(m_Handler.GPSSetup());
    }

    void TearDown() override
    {
        // The receiver goes while the bench it is plugged into is still up.
        m_pReceiver.reset();
        TOnBenchTest::TearDown();
    }

    // One poll after the receiver sent the lines (none: a silent second).
    void Poll(const std::vector<std::string>& Lines = {})
    {
        if (!Lines.empty())
            m_pReceiver->SendLines(Lines);
        m_Handler.Update();
    }

    // Reads as a reader of unread fixes and then a forced reader do; the fix
    // counts as read afterwards. A reader that gets nothing keeps its record.
    void ExpectShown(const TShown& Expected)
    {
        EXPECT_EQ(m_Handler.GetGPSStatus(), Expected.m_iStatus);
        TGPSHandler::TGPSData Data;
        // A fill that no reader would leave behind by chance: comparing the whole record with
        // Untouched then shows any byte written by a read that should have given nothing.
        memset(&Data, 'x', sizeof Data);
        const TGPSHandler::TGPSData Untouched = Data;
        // This read takes the fix, so a second call for the same fix has to expect m_bNew as
        // false.
        EXPECT_EQ(m_Handler.GetGPSData(Data, false), Expected.m_bNew);
        if (!Expected.m_bNew)
        {
            EXPECT_EQ(memcmp(&Data, &Untouched, sizeof Data), 0);
        }
        // Put back to the fill, or the position left by the first read could pass for the result
        // of the forced one.
        Data = Untouched;
        // The forced read gets the current fix whether or not it was read before, and fails in any
        // other status.
        const bool bFix = m_Handler.GetGPSData(Data, true);
        EXPECT_EQ(bFix, Expected.m_iStatus == FIX_STATUS);
        if (bFix)
        {
            EXPECT_EQ(Data.m_szPosition, Expected.m_Position);
        }
        else
        {
            EXPECT_EQ(memcmp(&Data, &Untouched, sizeof Data), 0);
        }
    }

    TGPSHandler m_Handler;
    std::unique_ptr<TTestGPSReceiver> m_pReceiver;
};

TEST_F(GPSHandlerTest, FixNoFixLossAndRecovery)
{
    const std::string NO_FIX = "$GPGGA," + WithField(5, "0");
    const std::string MOVED = "$GPGGA," + WithField(3, "01131.006");
    // 01131.006 is 11 + 31.006 / 60 = 11.5167666667.
    const std::string MOVED_POSITION = "48.1173000000N/11.5167666667E";
    // Each row builds on the state left by the rows before it. A fix outlasts eight silent polls
    // and is lost at the ninth, while a report without coordinates outlasts three and gives way at
    // the fourth. After a loss or such a report the same place counts as new again. A malformed
    // position sentence is a report without coordinates, but other sentences leave a fix as it is.
    const struct
    {
        const char* m_pszWhat;
        std::vector<std::string> m_Lines;
        TShown m_Shown;
    } Steps[] = {
        {"before any poll", {}, {NO_DATA, "", false}},
        {"a fix", {FIX}, {FIX_STATUS, POSITION, true}},
        {"the same fix", {FIX}, {FIX_STATUS, POSITION, false}},
        {"silence 1", {}, {FIX_STATUS, POSITION, false}},
        {"silence 2", {}, {FIX_STATUS, POSITION, false}},
        {"silence 3", {}, {FIX_STATUS, POSITION, false}},
        {"silence 4", {}, {FIX_STATUS, POSITION, false}},
        {"silence 5", {}, {FIX_STATUS, POSITION, false}},
        {"silence 6", {}, {FIX_STATUS, POSITION, false}},
        {"silence 7", {}, {FIX_STATUS, POSITION, false}},
        {"silence 8", {}, {FIX_STATUS, POSITION, false}},
        {"silence 9 loses the fix", {}, {NO_DATA, "", false}},
        {"silence 10", {}, {NO_DATA, "", false}},
        {"the fix at the same place is new after a loss", {FIX}, {FIX_STATUS, POSITION, true}},
        {"fix quality 0", {NO_FIX}, {NO_COORDINATES, "", false}},
        {"the same fix shows again", {FIX}, {FIX_STATUS, POSITION, true}},
        {"empty fields", {"$GPGGA,,,,,,,,,,,,,,*56"}, {NO_COORDINATES, "", false}},
        {"silence 1 after a report", {}, {NO_COORDINATES, "", false}},
        {"silence 2 after a report", {}, {NO_COORDINATES, "", false}},
        {"silence 3 after a report", {}, {NO_COORDINATES, "", false}},
        {"silence 4 after a report", {}, {NO_DATA, "", false}},
        {"a malformed line", {"$GPGGA,123519.00,4807.038,NN"}, {NO_COORDINATES, "", false}},
        {"moving on", {MOVED}, {FIX_STATUS, MOVED_POSITION, true}},
        {"other sentences only",
         {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39"},
         {FIX_STATUS, MOVED_POSITION, false}},
    };
    for (const auto& Step : Steps)
    {
        SCOPED_TRACE(Step.m_pszWhat);
        // Compares addresses, not text, to single out the first row. It must see the handler
        // before any Update(); an empty list of lines would otherwise still poll once.
        if (Step.m_pszWhat != Steps[0].m_pszWhat)
            Poll(Step.m_Lines);
        ExpectShown(Step.m_Shown);
    }
}

// The fix changes only with the latitude, longitude or altitude; a new time
// alone leaves the record as it was read.
TEST_F(GPSHandlerTest, OnlyAChangedPlaceIsANewFix)
{
    Poll({FIX});
    TGPSHandler::TGPSData Data = {};
    // Takes the fix, so that the next unread read can succeed only if the handler finds a new one.
    ASSERT_TRUE(m_Handler.GetGPSData(Data, false));
    Poll({"$GPGGA," + WithField(0, "123520.00")});
    EXPECT_FALSE(m_Handler.GetGPSData(Data, false));
    ASSERT_TRUE(m_Handler.GetGPSData(Data, true));
    // Still the time of the first sentence, not 12:35:20: a fix at the same place doesn't touch
    // the stored record, not even for a forced read.
    EXPECT_STREQ(Data.m_szTime, "12:35:19");
    // Altitude alone, 545.4 to 545.5, is enough to make the fix new.
    Poll({"$GPGGA," + WithField(8, "545.5")});
    ASSERT_TRUE(m_Handler.GetGPSData(Data, false));
    EXPECT_STREQ(Data.m_szAltitude, "545.5");
}

TEST_F(GPSHandlerTest, EveryPollRecordsItsTime)
{
    unsigned uMilliseconds;
    TDateTime Before;
    Before.GetCurrentLocal(uMilliseconds);
    // No valid time before the first poll; setting up the port doesn't count as one.
    EXPECT_FALSE(m_Handler.GetUpdateTime().IsValid());
    // A silent poll, which shows that the time is recorded without any data from the receiver.
    Poll();
    const TDateTime Updated = m_Handler.GetUpdateTime();
    TDateTime After;
    After.GetCurrentLocal(uMilliseconds);
    // Bounds that may be equal, since the three times can fall on the same clock reading.
    EXPECT_LE(static_cast<QWORD>(Before), static_cast<QWORD>(Updated));
    EXPECT_LE(static_cast<QWORD>(Updated), static_cast<QWORD>(After));
}

TEST_F(GPSHandlerTest, DisconnectedUntilThePortIsSetUp)
{
    EXPECT_FALSE(m_Handler.IsDisconnected());
    m_pReceiver.reset();
    // With the receiver gone the setup fails, and the handler counts as disconnected from here on.
    EXPECT_FALSE(m_Handler.GPSSetup());
    EXPECT_TRUE(m_Handler.IsDisconnected());
    Poll();
    EXPECT_TRUE(m_Handler.IsDisconnected());
    m_pReceiver = std::make_unique<TTestGPSReceiver>();
    // No second GPSSetup() is needed: the poll itself opens the port again. The fix is sent only
    // afterwards, to a port that is already open.
    Poll();
    EXPECT_FALSE(m_Handler.IsDisconnected());
    Poll({FIX});
    ExpectShown({FIX_STATUS, POSITION, true});
}

// ---------------------------------------------------------------------------
// A recorded run

struct TReplayPoll
{
    // The line of the file with this poll's "poll" entry, used to point a failure at it.
    size_t m_szLine;
    std::vector<std::string> m_Sent;
    TShown m_Shown;
};

// Lines to send, each group closed by a line "poll STATUS ["POSITION"] new|old".
std::vector<TReplayPoll> ReadReplay(const std::string& FileName)
{
    std::ifstream File(FileName);
    EXPECT_TRUE(File.is_open()) << FileName;
    std::vector<TReplayPoll> Polls;
    TReplayPoll Next = {};
    std::string Line;
    for (size_t szLine = 1; std::getline(File, Line); ++szLine)
    {
        // Skipped, but still counted by szLine, so that the reported numbers match the file.
        if (Line.empty() || Line[0] == '#')
            continue;
        if (Line.compare(0, 5, "poll ") != 0)
        {
            Next.m_Sent.push_back(Line);
            continue;
        }
        std::istringstream Fields(Line.substr(5));
        std::string Mark;
        Fields >> Next.m_Shown.m_iStatus;
        // Only a fix has a position in the file. Reading one in any other status would take the
        // mark "new" or "old" for it and leave Mark empty.
        if (Next.m_Shown.m_iStatus == FIX_STATUS)
            Fields >> std::quoted(Next.m_Shown.m_Position);
        Fields >> Mark;
        // A bad entry is reported with its place in the file, and reading goes on.
        EXPECT_TRUE(Fields && (Mark == "new" || Mark == "old")) << FileName << ":" << szLine;
        Next.m_Shown.m_bNew = Mark == "new";
        Next.m_szLine = szLine;
        Polls.push_back(Next);
        // Starts the next group empty; otherwise the lines already sent would be sent again with
        // the next poll. Lines after the last "poll" entry belong to no group and are not
        // returned.
        Next = TReplayPoll();
    }
    return Polls;
}

TEST_F(GPSHandlerTest, ReplayOfARecordedRun)
{
    const std::vector<TReplayPoll> Polls =
        ReadReplay(std::string(YRB_APP_TEST_FOLDER) + "gps_replay.txt");
    // Without this a file with no polls would pass, as the loop would check nothing.
    ASSERT_FALSE(Polls.empty());
    // One handler goes through the whole run, so a poll's expected state depends on the polls
    // before it. When several fail, the first is the one to look at.
    for (const TReplayPoll& Recorded : Polls)
    {
        SCOPED_TRACE("gps_replay.txt:" + std::to_string(Recorded.m_szLine));
        Poll(Recorded.m_Sent);
        ExpectShown(Recorded.m_Shown);
    }
}

} // namespace
