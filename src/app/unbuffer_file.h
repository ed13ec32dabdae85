#ifndef YRB_APP_UNBUFFER_FILE_H
#define YRB_APP_UNBUFFER_FILE_H

#include "YRB_YTL/file.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>
#include <cstdint>

// The file of the binary trace data: a plain descriptor without a user-space
// buffer, so each write is one system call and a data sync of the descriptor
// puts everything written on the disk. The length is kept in memory, so seeks
// are checked against it without a system call. Positions and lengths are
// 64-bit: a 3D project's files reach 2 GB.
//
// Bound to a path first (Allocate), then opened, closed and released like
// TFile, with TFile's open flags; failures add a message to the thread's
// error text and throw T_YRB_Exception.
class TUnbufferFile
{
public:
    // Creates or empties the file as the other flags say, but opens no
    // descriptor.
    static constexpr unsigned OPEN_CHECK_ONLY = 0x40;

    TUnbufferFile() = default;
    ~TUnbufferFile();

    TUnbufferFile(const TUnbufferFile&) = delete;
    TUnbufferFile& operator=(const TUnbufferFile&) = delete;

    // A failure leaves the object unbound and nothing open.
    void Allocate(const char* pszName, unsigned uFlags);
    void Open(unsigned uFlags);
    // Stays bound.
    void Close();
    // Closes and unbinds an open file; a file that is not open stays bound
    // until the next Allocate.
    void Release();

    // Exactly the count, at the current position; 0 bytes touch nothing.
    void Read(void* pBuffer, size_t szSize);
    void Write(const void* pData, size_t szSize);
    // Any position from 0 to the known length, both included.
    void Seek(int64_t iOffset, TFileSeekMode Mode);
    uint64_t Tell() const;
    // Cuts the file, or extends it with zero bytes, by its name.
    void SetLength(uint64_t uLength);
    // Puts the written data on the disk (g_pUnbufferFileSync); answers the
    // system's result.
    int SyncData() const;

    bool IsAllocated() const { return m_bAllocated; }
    bool IsOpen() const { return m_hFile != NO_FILE; }
    uint64_t GetLength() const { return m_szLength; }
    const YString& GetName() const { return m_FileName; }

private:
    // Descriptor 0 is a file like any other where standard input is closed.
    static constexpr int NO_FILE = -1;

    void CreateEmptyOrThrow();

    bool m_bAllocated = false;
    uint64_t m_szLength = 0;
    int m_hFile = NO_FILE;
    YString m_FileName;
};

// The system call that puts a file's written data on the disk, in one place
// so that tests can see which files are synced. The program never changes it.
extern int (*g_pUnbufferFileSync)(int iFile);

#endif
