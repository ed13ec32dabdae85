#include "app/disk_reserve.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/ystring.h"

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

[[noreturn]] void ThrowWriteFailure(const char* pszFile, int iError)
{
    ThrowErrnoError(YString("Error writing file \"") + pszFile + "\"", iError);
}

} // namespace

std::atomic<void (*)()> g_pDiskQueryHook{nullptr};

bool AskDisk(const char* pszPath, TDiskRoom& Room)
{
    if (void (*pHook)() = g_pDiskQueryHook)
        pHook();
    struct statvfs Disk;
    if (statvfs(pszPath, &Disk) != 0)
        return false;
    const uint64_t qwBlocks = geteuid() == 0 ? Disk.f_bfree : Disk.f_bavail;
    Room.m_qwBlock = Disk.f_frsize;
    Room.m_qwFree = qwBlocks * Disk.f_frsize;
    return true;
}

uint64_t WholeBlocks(uint64_t qwBytes, uint64_t qwBlock)
{
    return (qwBytes + qwBlock - 1) / qwBlock * qwBlock;
}

void TDiskReserve::Keep(uint64_t qwBytes)
{
    m_qwKept = qwBytes;
    Forget();
}

// The answer stands while the writes since it, counted twice, and this one
// leave the kept bytes. Each write counts in whole blocks, as though it
// began a block of its own; twice that is more than a file system adds of
// its own (the blocks that list where a file's blocks lie) to what its files
// grow by.
void TDiskReserve::Take(const char* pszFile, uint64_t qwBytes)
{
    if (m_bAsk || !Leaves(2 * m_qwWritten, qwBytes))
    {
        Ask(pszFile);
        if (!Leaves(0, qwBytes))
            ThrowWriteFailure(pszFile, ENOSPC);
    }
    Count(qwBytes);
}

void TDiskReserve::Count(uint64_t qwBytes)
{
    m_qwWritten += WholeBlocks(qwBytes, m_Disk.m_qwBlock);
}

void TDiskReserve::Forget()
{
    m_bAsk = true;
}

bool TDiskReserve::Leaves(uint64_t qwTaken, uint64_t qwBytes) const
{
    return m_Disk.m_qwFree >= m_qwKept + qwTaken + WholeBlocks(qwBytes, m_Disk.m_qwBlock);
}

// Cleared before the question: a write the answer may not see asks again.
void TDiskReserve::Ask(const char* pszFile)
{
    m_bAsk = false;
    m_qwWritten = 0;
    if (AskDisk(pszFile, m_Disk))
        return;
    const int iError = errno;
    m_bAsk = true;
    ThrowWriteFailure(pszFile, iError);
}
