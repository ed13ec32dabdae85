#ifndef TESTS_SUPPORT_COMMAND_RECORDER_H
#define TESTS_SUPPORT_COMMAND_RECORDER_H

// Every shell command the program runs while a TCommandRecorder lives is
// recorded as rendered; it runs through the runner that was in place before
// (on the bench: the stand-in tools, which act on the bench's disks),
// unless the test scripted a status for it, which it then answers without
// running it. One recorder at a time.

#include "YRB_YTL/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TCommandRecorder
{
public:
    TCommandRecorder()
    {
        EXPECT_EQ(ms_pInstance, nullptr) << "one command recorder at a time";
        ms_pInstance = this;
        m_pPrevious = SetShellCommandRunner(Record);
    }
    ~TCommandRecorder()
    {
        SetShellCommandRunner(m_pPrevious);
        ms_pInstance = nullptr;
    }
    TCommandRecorder(const TCommandRecorder&) = delete;
    TCommandRecorder& operator=(const TCommandRecorder&) = delete;

    // The next command that begins with the text answers the status
    // without running.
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
        {
            std::string Line;
            for (const char c : Command)
                if (c != '\'')
                    Line += c;
            Plain.push_back(Line);
        }
        return Plain;
    }

private:
    struct TScripted
    {
        std::string Beginning;
        int iStatus;
    };

    static int Record(const char* pszCommand)
    {
        TCommandRecorder& Self = *ms_pInstance;
        const std::string Command = pszCommand;
        Self.m_Commands.push_back(Command);
        for (auto it = Self.m_Script.begin(); it != Self.m_Script.end(); ++it)
            if (Command.compare(0, it->Beginning.size(), it->Beginning) == 0)
            {
                const int iStatus = it->iStatus;
                Self.m_Script.erase(it);
                return iStatus;
            }
        return Self.m_pPrevious(pszCommand);
    }

    static inline TCommandRecorder* ms_pInstance = nullptr;
    TShellCommandRunner m_pPrevious;
    std::vector<std::string> m_Commands;
    std::vector<TScripted> m_Script;
};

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

#endif
