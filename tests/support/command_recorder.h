#ifndef TESTS_SUPPORT_COMMAND_RECORDER_H
#define TESTS_SUPPORT_COMMAND_RECORDER_H

// For tests on the bench (the journal is the bench's).
//
// Every shell command the program runs while a TCommandRecorder lives is
// recorded as rendered; it runs through the runner that was in place before
// (on the bench: the stand-in tools, which act on the bench's disks),
// unless the test scripted a status for it, which it then answers without
// running it. One recorder at a time.

#include "YRB_YTL/process.h"
#include "sim/bench_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The commands that call one of the bench's stand-in tools, which its
// journal lists; the others (cp, zcat ...) are the host's own.
inline std::vector<std::string> StandInToolCalls(const std::vector<std::string>& Commands)
{
    static const char* const TOOLS[] = {"mount", "umount", "e2fsck", "mke2fs", "hwclock",
                                        "date", "reboot", "my-grub-install", "ifconfig", "sync"};
    std::vector<std::string> Calls;
    for (const std::string& Command : Commands)
        for (const char* pszTool : TOOLS)
            if (Command.substr(0, Command.find(' ')) == pszTool)
                Calls.push_back(Command);
    return Calls;
}

class TCommandRecorder
{
public:
    TCommandRecorder()
    {
        EXPECT_EQ(ms_pInstance, nullptr) << "one command recorder at a time";
        ms_pInstance = this;
        m_pPrevious = SetShellCommandRunner(Record);
        m_szJournalSeen = ToolJournal().size();
    }
    ~TCommandRecorder()
    {
        SetShellCommandRunner(m_pPrevious);
        ms_pInstance = nullptr;
    }
    TCommandRecorder(const TCommandRecorder&) = delete;
    TCommandRecorder& operator=(const TCommandRecorder&) = delete;

    // The next command that begins with the text, its quotes taken out,
    // answers the status without running.
    void Script(const std::string& Beginning, int iStatus)
    {
        m_Script.push_back({Beginning, iStatus});
    }

    // The commands as rendered, in order.
    const std::vector<std::string>& Commands() const { return m_Commands; }

    // The commands with the quotes of their arguments taken out, for tests
    // whose paths hold no blank, quote or other special character.
    std::vector<std::string> PlainCommands() const
    {
        std::vector<std::string> Plain;
        for (const std::string& Command : m_Commands)
            Plain.push_back(Unquoted(Command));
        return Plain;
    }

    // The bench's journal since the recorder began lists exactly the calls
    // of the stand-in tools that were not scripted: they ran on the bench.
    void ExpectJournalShowsTheStandIns() const
    {
        const std::vector<std::string> Journal = ToolJournal();
        EXPECT_EQ(std::vector<std::string>(Journal.begin() + static_cast<long>(m_szJournalSeen),
                                           Journal.end()),
                  StandInToolCalls(m_Ran));
    }

private:
    struct TScripted
    {
        std::string Beginning;
        int iStatus;
    };

    static std::string Unquoted(const std::string& Command)
    {
        std::string Line;
        for (const char c : Command)
            if (c != '\'')
                Line += c;
        return Line;
    }

    static int Record(const char* pszCommand)
    {
        TCommandRecorder& Self = *ms_pInstance;
        Self.m_Commands.push_back(pszCommand);
        const std::string Command = Unquoted(pszCommand);
        for (auto it = Self.m_Script.begin(); it != Self.m_Script.end(); ++it)
            if (Command.compare(0, it->Beginning.size(), it->Beginning) == 0)
            {
                const int iStatus = it->iStatus;
                Self.m_Script.erase(it);
                return iStatus;
            }
        Self.m_Ran.push_back(Command);
        return Self.m_pPrevious(pszCommand);
    }

    static inline TCommandRecorder* ms_pInstance = nullptr;
    TShellCommandRunner m_pPrevious;
    size_t m_szJournalSeen = 0;
    std::vector<std::string> m_Commands;
    // Plain, without the scripted ones.
    std::vector<std::string> m_Ran;
    std::vector<TScripted> m_Script;
};

#endif
