/*
 * Checks the devices that the unit meets on the bench: clock, network link, serial ports and
 * program folder. Each fixture adds small helpers that read the device's state as plain text, and
 * the tests drive the device by a tool, a packet socket or a pseudo terminal and compare the
 * result. Serial links last only as long as the object that makes them, so the order of scopes
 * matters there.
 */
#include "support/bench_test.h"

#include "sim/serial_port.h"
#include "support/packet_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <vector>

namespace
{

class BenchClock : public TOnBenchTest
{
protected:
    static std::string StateFile(const char* pszName)
    {
        return FileText(std::string(getenv("BENCH_STATE")) + "/" + pszName);
    }
};

TEST_F(BenchClock, DateSetsTheBenchClockAndHwclockStoresIt)
{
    // The form the unit uses: month, day, hour, minute, year.
    EXPECT_EQ(0, Run("date 030507082024 >/dev/null"));
    EXPECT_EQ("2024-03-05 07:08:00\n", StateFile("clock"));
    EXPECT_EQ(0, Run("hwclock --systohc"));
    EXPECT_EQ("2024-03-05 07:08:00\n", StateFile("hwclock"));

    // February 30 and month 13 are both refused with status 1, and the clock keeps the time set
    // before.
    EXPECT_EQ(1, Run("date 023007082024 2>/dev/null"));
    EXPECT_EQ(1, Run("date 13050708 2>/dev/null"));
    EXPECT_EQ("2024-03-05 07:08:00\n", StateFile("clock"));
}

class BenchNetwork : public TOnBenchTest
{
protected:
    static std::string Address(const char* pszInterface)
    {
        std::string Text = FileText(std::string("/sys/class/net/") + pszInterface + "/address");
        // The kernel ends the address with a newline, which would spoil comparisons; without one,
        // find gives npos and the whole text is kept.
        return Text.substr(0, Text.find('\n'));
    }
};

TEST_F(BenchNetwork, FrameSentOnEth0ArrivesAtTheCuEnd)
{
    EXPECT_EQ("02:00:00:00:00:01", Address("eth0"));
    EXPECT_EQ("02:00:00:00:00:02", Address("cu0"));

    const TPacketSocket Unit("eth0", 0x5555);
    const TPacketSocket CU("cu0", 0x5555);
    // Destination is the address of cu0, then the source eth0, then the protocol 0x5555 that both
    // sockets are opened with. Padding to 60 bytes reaches the smallest Ethernet frame without its
    // checksum, so nothing is added on the way and the frames compare equal.
    TFrameBytes Frame = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01, 0x55, 0x55};
    Frame.resize(60, 0xA5);
    ASSERT_TRUE(Unit.Send(Frame));

    TFrameBytes Received;
    ASSERT_TRUE(CU.Receive(Received)) << "nothing arrived at cu0";
    EXPECT_EQ(Frame, Received);
}

// The unit finds its own address in the listing of "ifconfig eth0": the six
// numbers that start 7, 10, ... 22 characters after "HWaddr".
TEST_F(BenchNetwork, IfconfigListsTheAddressWhereTheUnitReadsIt)
{
    ASSERT_EQ(0, Run("ifconfig eth0 >" + std::string(Path("eth0_conf"))));
    const std::string Listing = FileText(std::string(Path("eth0_conf")));
    const size_t szAt = Listing.find("HWaddr");
    ASSERT_NE(std::string::npos, szAt) << Listing;
    std::string Found;
    for (size_t szOffset = 7; szOffset <= 22; szOffset += 3)
    {
        // strtoul stops at the colon after two digits. Printing with %02lx restores the leading
        // zero, so 02:00:00:00:00:01 comes back in the form that Address gives.
        const unsigned long ulByte = strtoul(Listing.c_str() + szAt + szOffset, nullptr, 16);
        char Hex[4];
        snprintf(Hex, sizeof Hex, "%02lx", ulByte);
        Found += (Found.empty() ? "" : ":") + std::string(Hex);
    }
    EXPECT_EQ(Address("eth0"), Found);
}

class BenchSerialPort : public TOnBenchTest
{
protected:
    static int OpenAsTheUnitDoes(const char* pszLink)
    {
        // O_NONBLOCK keeps open and read from waiting on the line, and O_NOCTTY keeps the port
        // from becoming the controlling terminal of the test.
        return open(pszLink, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    }

    // Waits for the first bytes and reads once, up to 512 bytes. A timeout, a poll error or a
    // failed read all give an empty string.
    static std::string ReadWithin(int iFd, int iMilliseconds)
    {
        pollfd Wait = {iFd, POLLIN, 0};
        if (poll(&Wait, 1, iMilliseconds) != 1)
            return std::string();
        char Buffer[512];
        const ssize_t iLength = read(iFd, Buffer, sizeof Buffer);
        return std::string(Buffer, static_cast<size_t>(iLength > 0 ? iLength : 0));
    }
};

TEST_F(BenchSerialPort, PortsAreUnpluggedUntilATestLinksItsPty)
{
    for (const char* pszLink : {"/dev/ttyUSB0", "/dev/ttyUSB1"})
    {
        EXPECT_EQ(-1, OpenAsTheUnitDoes(pszLink));
        EXPECT_EQ(ENOENT, errno) << pszLink;
        {
            // The inner scope ends Port's life before the checks below, which expect the link to
            // be gone again.
            TBenchSerialPort Port(pszLink);
            const int iFd = OpenAsTheUnitDoes(pszLink);
            ASSERT_GE(iFd, 0) << pszLink;
            const std::string Sentence =
                "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n";
            Port.Write(Sentence);
            EXPECT_EQ(Sentence, ReadWithin(iFd, std::chrono::milliseconds(HANG_LIMIT).count()))
                << pszLink;
            close(iFd);
        }
        EXPECT_EQ(-1, OpenAsTheUnitDoes(pszLink));
        EXPECT_EQ(ENOENT, errno) << pszLink;
    }
}

class BenchProgramFolder : public TOnBenchTest
{
};

// "/root/mon1/" is a copy of the data folder the tests read, so the unit
// finds there what the tests find, and may write there without changing it.
TEST_F(BenchProgramFolder, HoldsACopyOfTheDataFolder)
{
    namespace fs = std::filesystem;
    const fs::path Data = YRB_DATA_FOLDER;
    size_t szFiles = 0;
    // Without a data folder szFiles stays 0, and the program folder must then hold no files
    // either.
    if (fs::exists(Data))
    {
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Data))
        {
            if (!Entry.is_regular_file())
                continue;
            // The relative path keeps subfolders, so a file in Data/a is compared with the one in
            // /root/mon1/a.
            const fs::path Copy = "/root/mon1" / fs::relative(Entry.path(), Data);
            EXPECT_EQ(FileText(Entry.path()), FileText(Copy)) << Copy;
            ++szFiles;
        }
    }
    size_t szCopies = 0;
    // The loop above cannot notice extra files in the copy; comparing the two counts does.
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator("/root/mon1"))
        szCopies += Entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(szFiles, szCopies);

    // Made after the counting, since the new file would raise szCopies by one.
    ASSERT_EQ(0, CreateError("/root/mon1/eth0_conf"));
    EXPECT_FALSE(fs::exists(Data / "eth0_conf"));
    unlink("/root/mon1/eth0_conf");
}

} // namespace
