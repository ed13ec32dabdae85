/*
 * Sends control lines to a running simulator over one connection and prints the replies. Ask works
 * in step: a line goes out only after the whole reply to the one before has been read, so replies
 * need no marks to match them to lines. ReadReply decides how many lines belong to a reply, and
 * TConnection turns the byte stream into lines.
 */
#include "control_client.h"

#include "control_channel.h"
#include "control_words.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cusim
{

namespace
{

// Owns the socket for the length of one Ask and closes it on every way out.
class TConnection
{
public:
    explicit TConnection(const std::string& Path) : m_iFd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un Address;
        memset(&Address, 0, sizeof Address);
        Address.sun_family = AF_UNIX;
        if (m_iFd < 0 || Path.size() >= sizeof Address.sun_path)
            return;
        memcpy(Address.sun_path, Path.c_str(), Path.size());
        if (connect(m_iFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
        {
            close(m_iFd);
            // Marks the connection as not open for IsOpen and keeps the destructor from closing
            // the descriptor a second time.
            m_iFd = -1;
        }
    }
    ~TConnection()
    {
        if (m_iFd >= 0)
            close(m_iFd);
    }
    // A copy would close the same descriptor twice.
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    bool IsOpen() const { return m_iFd >= 0; }

    bool Send(const std::string& Line) { return WriteAll(m_iFd, Line + "\n"); }

    // False when the simulator went away first.
    bool ReadLine(std::string& Line)
    {
        for (;;)
        {
            // Looks at the bytes already received first: one read can bring several lines, and
            // reading again could wait for data that is already here.
            const size_t szEnd = m_Pending.find('\n');
            if (szEnd != std::string::npos)
            {
                Line = m_Pending.substr(0, szEnd);
                m_Pending.erase(0, szEnd + 1);
                return true;
            }
            char Buffer[4096];
            const ssize_t iRead = read(m_iFd, Buffer, sizeof Buffer);
            if (iRead < 0 && errno == EINTR)
                continue;
            if (iRead <= 0)
                return false;
            m_Pending.append(Buffer, static_cast<size_t>(iRead));
        }
    }

private:
    int m_iFd;
    std::string m_Pending;
};

// The journal's reply is "ok N" and N lines more; every other reply is one.
bool ReadReply(TConnection& Connection, const std::string& Line, std::string& Reply)
{
    if (!Connection.ReadLine(Reply))
        return false;
    // The line sent, not the reply, tells whether more lines follow. A refused journal request has
    // no "ok " in front and stays a single line.
    const TWords Words = SplitWords(Line);
    const bool bJournal = !Words.empty() && (Words[0] == "journal" || Words[0] == "take-journal");
    if (!bJournal || Reply.compare(0, 3, "ok ") != 0)
        return true;
    // "ok 2" reads two more lines and "ok 0" none. A wrong count would leave lines behind to be
    // taken for the next reply.
    for (unsigned long ulLines = std::stoul(Reply.substr(3)); ulLines > 0; --ulLines)
    {
        std::string More;
        if (!Connection.ReadLine(More))
            return false;
        Reply += "\n" + More;
    }
    return true;
}

} // namespace

int Ask(const std::string& SocketPath, const std::vector<std::string>& Lines)
{
    TConnection Connection(SocketPath);
    if (!Connection.IsOpen())
    {
        fprintf(stderr, "cu_sim: no simulator answers on %s\n", SocketPath.c_str());
        return 2;
    }
    for (const std::string& Line : Lines)
    {
        std::string Reply;
        if (!Connection.Send(Line) || !ReadReply(Connection, Line, Reply))
        {
            fprintf(stderr, "cu_sim: the simulator on %s went away\n", SocketPath.c_str());
            return 2;
        }
        // Lines sent before the refused one have already been carried out and their replies
        // printed.
        if (Reply.compare(0, 2, "ok") != 0)
        {
            fprintf(stderr, "cu_sim: %s: %s\n", Line.c_str(), Reply.c_str());
            return 1;
        }
        printf("%s\n", Reply.c_str());
    }
    return 0;
}

} // namespace cusim
