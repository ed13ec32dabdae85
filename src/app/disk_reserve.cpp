#include "app/disk_reserve.h"

#include <sys/statvfs.h>
#include <unistd.h>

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
