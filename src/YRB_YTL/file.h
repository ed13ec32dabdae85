#ifndef YRB_YTL_FILE_H
#define YRB_YTL_FILE_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <sys/types.h>
#include <type_traits>
#include <unistd.h>

// A byte stream that moves exactly the count asked for or fails with the
// library's error convention.
class TStream
{
public:
    virtual ~TStream() = default;
    virtual void StreamRead(void* pBuffer, size_t szSize) = 0;
    virtual void StreamWrite(const void* pData, size_t szSize) = 0;
};

enum TFileSeekMode
{
    FSM_BEGIN = 1,
    FSM_CURRENT = 2,
    FSM_END = 3
};

enum TFileReadStringMode
{
    FRSM_AS_READ = 0,
    FRSM_WITHOUT_EOL = 1
};

enum TFileWriteStringMode
{
    FWSM_AS_IS = 0,
    FWSM_WITH_EOL = 1
};

// A disk file bound to a path. Failures add a message to the thread's error
// text and throw T_YRB_Exception; operations with a silent flag answer false
// instead. Positions and lengths are 64-bit, so files over 2 GB work.
//
// The length the object knows is read from the disk only when it is bound;
// after that only its own writes and SetLength change it. Binary seeks and
// the end of a binary file are judged by it.
class TFile : public TStream
{
public:
    // Open flags, combined by OR. A file is never created or emptied by the
    // stdio open itself: OPEN_CREATE and OPEN_EMPTY do it beforehand.
    static constexpr unsigned OPEN_READ = 0x01;
    static constexpr unsigned OPEN_WRITE = 0x02;
    // Create the file empty when it does not exist.
    static constexpr unsigned OPEN_CREATE = 0x08;
    // Create the file empty, or empty it, before opening.
    static constexpr unsigned OPEN_EMPTY = 0x10;
    // No effect on opening; binary writers set it by custom.
    static constexpr unsigned OPEN_BINARY_WRITER = 0x20;
    static constexpr unsigned OPEN_TEXT = 0x40;

    static constexpr unsigned OPEN_READ_BINARY = 0x01;
    static constexpr unsigned OPEN_READ_TEXT = 0x41;
    static constexpr unsigned OPEN_WRITE_BINARY = 0x3A;
    static constexpr unsigned OPEN_READ_WRITE_BINARY = 0x3B;
    static constexpr unsigned OPEN_WRITE_TEXT = 0x5A;

    TFile();
    explicit TFile(const char* pszName);
    // A failure to open leaves nothing bound and ends the construction.
    TFile(const char* pszName, unsigned uiFlags);
    ~TFile() override;

    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    void Allocate(const char* pszName);
    void Allocate(const char* pszName, unsigned uiFlags);
    // A failure leaves the file bound and closed, possibly already created or emptied.
    void Open(unsigned uiFlags);
    // Reports a failed final flush as a write error; the stream is closed all the same.
    void Close();
    // Never throws: a failure of the close is ignored.
    void Release();
    bool CreateEmpty();
    bool DoesExist() const;

    bool IsOpen() const { return m_pFile != nullptr; }
    const YString& GetName() const { return m_FileName; }
    size_t GetLength() const { return m_szLength; }

    TFile& Read(void* pBuffer, size_t szSize);
    // A short read is no error; answers the count read.
    size_t ReadAvailable(void* pBuffer, size_t szSize);
    TFile& Write(const void* pData, size_t szSize);
    // A size of YRB_NPOS writes the whole text, without its terminating zero.
    TFile& WriteFromString(const char* pszText, size_t szSize);
    // Appends everything from the position to the known length.
    TFile& ReadToString(YString& Text, bool bReplace);

    void StreamRead(void* pBuffer, size_t szSize) override { Read(pBuffer, szSize); }
    void StreamWrite(const void* pData, size_t szSize) override { Write(pData, szSize); }

    off_t Tell() const;
    // A binary file's position must stay within 0 and the known length, both included.
    void Seek(off_t Offset, TFileSeekMode Mode);
    bool IsEndOfFile() const;
    // Cuts or extends the file on disk by its name.
    void SetLength(size_t szLength, bool bKeepPosition);
    // Flushes and syncs only when something was written since the last time.
    // Never throws: answers 0 or the error number, which it also prints.
    int Sync();
    // Hands the buffered bytes to the system now, in one piece when they fit
    // the buffer, so that a writer that dies afterwards leaves them in the
    // file; nothing is synced.
    TFile& Flush();

    TFile& WriteString(const char* pszText, TFileWriteStringMode Mode);
    TFile& WriteEOL();
    TFile& IndentString(unsigned uiCount, char c);
    TFile& WriteStrings(const YStrings& Lines);
    // One line of at most 999 characters; a longer line comes in pieces.
    TFile& ReadString(YString& Line, TFileReadStringMode Mode);
    YString ReadString(TFileReadStringMode Mode);
    // Lines up to the end of the file. In text mode the end is known only
    // once a read has met it, so a final line break gives one more, empty,
    // line and an empty file gives one empty line.
    TFile& ReadStrings(YStrings& Lines, bool bClear, TListIterator<YString>* pFirst = nullptr);

    // The stream is not touched, so an open file stays open.
    void Rename(const char* pszNewName);
    // An open file is not removed, which counts as a failure.
    bool Remove(bool bSilent);
    // A target that is the source itself, by another spelling, a hard link or
    // a symbolic link, is refused before anything is touched.
    static void Copy(const char* pszFrom, const char* pszTo);

private:
    friend class TFileOpener;

    bool IsTextMode() const { return (m_uiFlags & OPEN_TEXT) != 0; }
    FILE* GetStream() const;
    bool CloseStream();
    void CreateEmptyOrThrow();
    void SeekText(off_t Offset, TFileSeekMode Mode);
    void SeekBinary(off_t Offset, TFileSeekMode Mode);
    // Checked against the known length, then sought from the beginning.
    void SeekBinaryFrom(off_t Base, off_t Offset);

    bool m_bAllocated;
    FILE* m_pFile;
    YString m_FileName;
    size_t m_szLength;
    unsigned m_uiFlags;
    // Written since the last Sync. A recording thread writes while the
    // user-interface thread syncs: the flag is exchanged, so neither side
    // loses the other's news; the stream's own lock guards its buffer.
    std::atomic<bool> m_bModified;
};

// Keeps a bound file open for a scope; the file stays bound afterwards.
class TFileOpener
{
public:
    TFileOpener(TFile& File, unsigned uiFlags);
    ~TFileOpener();

    TFileOpener(const TFileOpener&) = delete;
    TFileOpener& operator=(const TFileOpener&) = delete;

private:
    TFile& m_File;
};

// Creates the file with length 0, or empties it; answers false on failure
// without a message, errno telling why.
bool CreateEmptyFile(const char* pszName);
// True when the file can be opened for binary reading.
bool FileExists(const char* pszName);
// 0 when the file cannot be opened.
size_t GetFileLength(const char* pszName);
bool RemoveFile(const char* pszName, bool bSilent);
// Removes the file; a file that is not there counts as removed, so that a
// file another step may already have deleted is no error. Any other failure
// throws with "Error deleting file ...".
void RemoveFileIfPresent(const char* pszName);
// The text a symbolic link holds; false when the name is no link or cannot be read.
bool ReadSymbolicLink(const char* pszName, YString& Destination);
// A file inside a stream is its length as 4 bytes little-endian, then its bytes.
void StreamWriteFile(TStream& Stream, const YString& FileName, size_t szChunkSize);
void StreamReadFile(TStream& Stream, const YString& FileName, size_t szChunkSize);

// ---------------------------------------------------------------------------
// Replacing a whole file

// Replaces the file's contents as a whole, so that a power cut leaves the old
// file or the new one, never a part: the bytes go to a temporary file beside
// it, which is synced, closed and renamed over the file; then the folder is
// synced, since on a disk without a journal a rename that is not yet on the
// disk can come back as the old file. The file keeps its permission bits; a
// new file gets those of a plain create (0666 less the umask). A symbolic link
// stays a link: the file it names is replaced.
//
// Every failure throws T_YRB_Exception with a message naming the file as the
// caller gave it. Up to the rename the old file stays and the temporary is
// removed; a failed folder sync comes after it, when the new file is in place
// but may not survive a power cut.
void ReplaceFile(const char* pszName, const void* pData, size_t szSize);
// The same for contents too large to hold twice: pWrite writes them to the
// stream it is given, piece by piece, and the pieces reach the temporary in
// large writes. A failed write throws as above; whatever pWrite throws ends
// the replacement with the old file in place and no temporary left.
typedef void (*TReplaceFileWriter)(TStream& Stream, void* pUser);
void ReplaceFile(const char* pszName, TReplaceFileWriter pWrite, void* pUser);

// The temporary ReplaceFile writes for the file: in the file's folder, "."
// + the file name with every "." made "_" + "~" (".settings_conf~"). It holds
// none of the program's file extensions, so numbering and listings by
// extension never count it, and a stale one is found from the file's name.
YString GetReplaceTempName(const char* pszName);

// The system calls of ReplaceFile's steps after the temporary is created, in
// one place so that tests can make each of them fail and count the folder
// syncs. The program never changes them.
struct TReplaceFileCalls
{
    ssize_t (*m_pWrite)(int iFile, const void* pData, size_t szSize);
    int (*m_pSync)(int iFile);
    int (*m_pRename)(const char* pszFrom, const char* pszTo);
    int (*m_pSyncFolder)(int iFolder);
};
extern TReplaceFileCalls g_ReplaceFileCalls;

// Raw transfer of an array's storage, count x element size bytes, for arrays
// sized beforehand. Neither the count nor the capacity changes; the stream
// does all the checking.
template <class T, bool bBasicType>
TArray<T, bBasicType>& ReadItems(TArray<T, bBasicType>& Array, TStream& Stream)
{
    static_assert(std::is_trivially_copyable_v<T>, "raw transfer needs a basic element type");
    Stream.StreamRead(Array.GetDataPtr(), Array.GetN() * sizeof(T));
    return Array;
}

template <class T, bool bBasicType>
const TArray<T, bBasicType>& WriteItems(const TArray<T, bBasicType>& Array, TStream& Stream)
{
    static_assert(std::is_trivially_copyable_v<T>, "raw transfer needs a basic element type");
    Stream.StreamWrite(Array.GetDataPtr(), Array.GetN() * sizeof(T));
    return Array;
}

#endif
