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
// Tests and the benchmarks count the questions.
extern std::atomic<void (*)()> g_pDiskQueryHook;

uint64_t WholeBlocks(uint64_t qwBytes, uint64_t qwBlock);

// Bytes of a disk kept free for what must be written last while a file
// grows in front of them: a recording's traces leave the room its headers
// need. A write that would take them fails as on a full disk. The disk is
// asked again only when what was written since its last answer could have
// reached them, so that a recording does not pay a question for each trace.
//
// Keep, Take and Count belong to the thread that writes the file, or to one
// that runs before it starts; Forget may come from any thread.
class TDiskReserve
{
public:
    // The bytes kept from now on; the next write asks the disk afresh.
    void Keep(uint64_t qwBytes);
    // Before a write of that many bytes to the file: the write failure that
    // names it is thrown with ENOSPC where the write would take the kept
    // bytes, and with the system's error where the disk cannot be asked.
    void Take(const char* pszFile, uint64_t qwBytes);
    // A write of the same thread to another file of the disk.
    void Count(uint64_t qwBytes);
    // Something else wrote to the disk: the next write asks it afresh.
    void Forget();

private:
    bool Leaves(uint64_t qwTaken, uint64_t qwBytes) const;
    void Ask(const char* pszFile);

    uint64_t m_qwKept = 0;
    // The last answer, and what was written since, in whole blocks.
    TDiskRoom m_Disk = {DEFAULT_DISK_BLOCK, 0};
    uint64_t m_qwWritten = 0;
    std::atomic<bool> m_bAsk{true};
};

#endif
