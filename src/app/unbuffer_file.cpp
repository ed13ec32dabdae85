/*
 * Performs file access straight through POSIX descriptors, with the file's length tracked in
 * memory beside the position the kernel keeps. Allocate binds a path and hands over to Open, which
 * first creates or empties the file by name and then opens the descriptor that Read, Write, Seek
 * and Tell share. Write raises the tracked length and Seek checks its target against it, so a
 * change of size made by other means goes unnoticed here. Failures leave by exception.
 */
#include "app/unbuffer_file.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8, "a 3D project's files need 64-bit file offsets");

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const UNBUFFER_FILE_SOURCE = "project";
const int ACCESS_MODE_LINE = 162;
const int SEEK_MODE_LINE = 236;

[[noreturn]] void ThrowAboutFile(const char* pszPrefix, const YString& Name, const char* pszSuffix)
{
    ThrowErrorText(YString(pszPrefix) + "\"" + Name + "\"" + pszSuffix);
}

int AccessMode(unsigned uFlags)
{
    const bool bRead = (uFlags & TFile::OPEN_READ) != 0;
    const bool bWrite = (uFlags & TFile::OPEN_WRITE) != 0;
    if (bRead && bWrite)
        return O_RDWR;
    if (bRead)
        return O_RDONLY;
    if (bWrite)
        return O_WRONLY;
    // Neither read nor write was asked for, so there is no mode to open with.
    ThrowFailureCondition(UNBUFFER_FILE_SOURCE, ACCESS_MODE_LINE);
}

} // namespace

TUnbufferFile::~TUnbufferFile()
{
    Release();
}

void TUnbufferFile::Allocate(const char* pszName, unsigned uFlags)
{
    // A descriptor left from an earlier Allocate is closed before its name and length are
    // replaced.
    Release();
    m_FileName = pszName;
    m_szLength = GetFileLength(pszName);
    m_hFile = NO_FILE;
    // Set before Open, because Close and Release do nothing on an unbound object.
    m_bAllocated = true;
    try
    {
        Open(uFlags);
    }
    catch (...)
    {
        Release();
        // Open throws before it has stored a descriptor, and Release then returns early without
        // unbinding, so the flag is cleared here.
        m_bAllocated = false;
        throw;
    }
}

void TUnbufferFile::Open(unsigned uFlags)
{
    Close();
    if (uFlags & TFile::OPEN_EMPTY)
        CreateEmptyOrThrow();
    else if (!FileExists(m_FileName))
    {
        if (!(uFlags & TFile::OPEN_CREATE))
            ThrowAboutFile("File not found: ", m_FileName, ".");
        CreateEmptyOrThrow();
    }
    // This return comes before AccessMode, so a check needs neither the read nor the write flag.
    if (uFlags & OPEN_CHECK_ONLY)
        return;
    // The file exists by now: the system must neither create nor empty it.
    const int hFile = open(m_FileName, AccessMode(uFlags) | O_NONBLOCK);
    if (hFile == NO_FILE)
        ThrowAboutFile("Error opening file ", m_FileName, ".");
    m_hFile = hFile;
}

// A file that cannot be emptied would keep its old bytes behind a length of 0.
void TUnbufferFile::CreateEmptyOrThrow()
{
    if (!CreateEmptyFile(m_FileName))
        ThrowAboutFile("Error opening file ", m_FileName, ".");
    m_szLength = 0;
}

void TUnbufferFile::Close()
{
    if (!m_bAllocated || !IsOpen())
        return;
    close(m_hFile);
    m_hFile = NO_FILE;
}

void TUnbufferFile::Release()
{
    if (!m_bAllocated || !IsOpen())
        return;
    Close();
    m_bAllocated = false;
}

void TUnbufferFile::Read(void* pBuffer, size_t szSize)
{
    if (szSize == 0)
        return;
    // A short read counts as an error: asking for 100 bytes when 40 are left throws, although
    // those 40 are in the buffer and the position has moved.
    if (read(m_hFile, pBuffer, szSize) != static_cast<ssize_t>(szSize))
        ThrowAboutFile("Error reading from file ", m_FileName, ".");
}

void TUnbufferFile::Write(const void* pData, size_t szSize)
{
    if (szSize == 0)
        return;
    // Taken before the write, which moves the position.
    const uint64_t uPosition = Tell();
    if (write(m_hFile, pData, szSize) != static_cast<ssize_t>(szSize))
        ThrowAboutFile("Error writing file ", m_FileName, ".");
    // With a length of 100, 20 bytes written at 90 raise it to 110, while 5 bytes there end at 95
    // and leave it alone.
    if (uPosition + szSize > m_szLength)
        m_szLength = uPosition + szSize;
}

void TUnbufferFile::Seek(int64_t iOffset, TFileSeekMode Mode)
{
    int64_t iBase = 0;
    switch (Mode)
    {
    case FSM_BEGIN:
        break;
    case FSM_CURRENT:
        iBase = static_cast<int64_t>(Tell());
        break;
    case FSM_END:
        iBase = static_cast<int64_t>(m_szLength);
        break;
    default:
        ThrowFailureCondition(UNBUFFER_FILE_SOURCE, SEEK_MODE_LINE);
    }
    int64_t iTarget;
    // The overflow test comes first, since a wrapped sum could look like a valid target. With a
    // length of 100, FSM_END and -30 give 70, 0 gives 100, where a write appends, and 1 gives 101
    // and throws.
    if (__builtin_add_overflow(iBase, iOffset, &iTarget) || iTarget < 0 ||
        static_cast<uint64_t>(iTarget) > m_szLength)
        ThrowAboutFile("Attempt to seek beyond file ", m_FileName, " boundaries.");
    if (lseek(m_hFile, static_cast<off_t>(iTarget), SEEK_SET) != iTarget)
        ThrowAboutFile("Error changing offset in file ", m_FileName, ".");
}

uint64_t TUnbufferFile::Tell() const
{
    // Moving by 0 from the current place reports the position without changing it.
    return static_cast<uint64_t>(lseek(m_hFile, 0, SEEK_CUR));
}

void TUnbufferFile::SetLength(uint64_t uLength)
{
    // Works on the path, so it needs no open descriptor and does not move the position of one that
    // is open.
    if (truncate(m_FileName, static_cast<off_t>(uLength)) != 0)
        ThrowSystemError(YString("Error setting end of file \"") + m_FileName + "\"",
                         static_cast<unsigned long>(errno));
    m_szLength = uLength;
}

int (*g_pUnbufferFileSync)(int iFile) = fdatasync;

int TUnbufferFile::SyncData() const
{
    return g_pUnbufferFileSync(m_hFile);
}
