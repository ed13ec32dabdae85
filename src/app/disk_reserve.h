#ifndef YRB_APP_DISK_RESERVE_H
#define YRB_APP_DISK_RESERVE_H

#include <atomic>
#include <cstdint>

// What a disk holds: the size of its blocks and the bytes this process may
// still fill. The program runs as the superuser, whose are the blocks kept
// from the others.
struct TDiskRoom
{
    uint64_t m_qwBlock;
    uint64_t m_qwFree;
};

// The block size where the disk cannot be asked.
const uint64_t DEFAULT_DISK_BLOCK = 4096;

// The room of the disk that holds the path; false, with errno, where it
// cannot be asked.
bool AskDisk(const char* pszPath, TDiskRoom& Room);

// Called at each question AskDisk puts to a disk; null in the program.
// Tests count the questions.
extern std::atomic<void (*)()> g_pDiskQueryHook;

uint64_t WholeBlocks(uint64_t qwBytes, uint64_t qwBlock);

#endif
