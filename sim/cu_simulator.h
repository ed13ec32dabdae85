#ifndef YRB_SIM_CU_SIMULATOR_H
#define YRB_SIM_CU_SIMULATOR_H

// The CU simulator (sim/cu_sim) as a test drives it: a child process on
// the CU's end of the bench's cable ("cu0"), scripted through its control
// channel. sim/cu_sim/README.md lists the control lines. Throws
// std::runtime_error when the simulator does not start or refuses a line.
//
//     TCuSimulator Sim;                       // runs until destroyed
//     Sim.Request("next 61 delay 500");       // the next 61 answered late
//     ... the unit sends command 61 ...
//     EXPECT_EQ(61, Sim.Journal().back().wCode);

#include <sys/types.h>

#include <string>
#include <vector>

// One command as the simulator received it.
struct TCuJournalEntry
{
    unsigned short wCounter = 0;
    unsigned short wCode = 0;
    unsigned short wSub = 0;
    unsigned P[5] = {};
    // "ff:ff:ff:ff:ff:ff" for a broadcast.
    std::string Destination;
    std::string Source;
    // 104 bytes, zeros and trailer as a command must have them; only such
    // commands are answered.
    bool bWellFormed = false;
    // When it reached the CU, and when its answer left it (0: none left,
    // or not yet), in microseconds of the system clock.
    unsigned long long ullArrived = 0;
    unsigned long long ullAnswered = 0;
};

// The file of control lines that makes the simulator a calibrated CU whose
// radar looks into a field with buried objects, as `make run` starts it:
//     Sim.Request("run " + CalibratedField());
std::string CalibratedField();

class TCuSimulator
{
public:
    // Starts the simulator on the interface, with further options of
    // cu_sim; frames go to the address of the unit's interface until the
    // unit's first command. Returns once it hears the cable and answers on
    // its control channel.
    explicit TCuSimulator(const std::string& Interface = "cu0",
                          const std::string& UnitInterface = "eth0",
                          const std::vector<std::string>& Options = {});
    // A client of a simulator that another process started and ends (the
    // one `make run` runs), on its control socket; it never asks it to quit.
    struct TStartedElsewhere
    {
    };
    TCuSimulator(const std::string& SocketPath, TStartedElsewhere);
    ~TCuSimulator();
    TCuSimulator(const TCuSimulator&) = delete;
    TCuSimulator& operator=(const TCuSimulator&) = delete;

    // One control line; the reply's text after "ok" (without the blank).
    std::string Request(const std::string& Line);
    std::vector<TCuJournalEntry> Journal();
    // The journal, forgotten in the same step: a command arriving meanwhile
    // is in this reply or the next one, never lost between them.
    std::vector<TCuJournalEntry> TakeJournal();

    // The wheel turns by so many pulses at once (back when negative), from
    // wherever it stands.
    void TurnWheel(long lPulses);

    // Asks the simulator to end and answers its exit status (128 + N when
    // signal N ended it; it is killed when it does not end within 10 s);
    // -1 once it was stopped.
    int Stop();

    pid_t Pid() const { return m_Pid; }
    // Where another client reaches the same simulator (TStartedElsewhere),
    // for a thread of its own.
    const std::string& SocketPath() const { return m_SocketPath; }

private:
    void Connect();
    std::vector<TCuJournalEntry> ReadJournal(const std::string& Verb);
    std::string ReadLine();

    pid_t m_Pid = -1;
    int m_iFd = -1;
    std::string m_SocketPath;
    std::string m_Pending;
};

#endif
