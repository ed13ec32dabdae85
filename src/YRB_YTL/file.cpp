/*
 * Reads, writes, copies and replaces files along two separate paths. The first is a stdio stream
 * in an object that keeps the file's name and length: Allocate records both, Open makes the
 * stream, and binary seeks and end-of-file tests then rely on the recorded length. A failed close
 * is an exception in Close but is dropped by Release and the destructors, so code that must know
 * its data was written calls Close. The second path, ReplaceFile, works on raw descriptors: it
 * writes a temporary beside the target, syncs it and renames it into place.
 */
#include "YRB_YTL/file.h"

#include "YRB_YTL/common_consts.h"

#include "YRB_YTL/debug.h"
#include "YRB_YTL/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const FILE_SOURCE = "file";
const int OPEN_FLAGS_LINE = 183;
const int SEEK_MODE_LINE = 341;

const size_t LINE_BUFFER_SIZE = 1000;
const size_t LINK_BUFFER_START_SIZE = 256;
// As the system's own limit on links met while resolving one name.
const int MAX_LINK_HOPS = 40;
// The pieces of a streamed replacement are gathered up to this many bytes
// before they go to the system.
const size_t REPLACE_BUFFER_SIZE = 1 << 16;

YString Quoted(const char* pszPrefix, const YString& Name, const char* pszSuffix)
{
    return YString(pszPrefix) + "\"" + Name + "\"" + pszSuffix;
}

[[noreturn]] void ThrowWriteError(const YString& Name)
{
    ThrowErrorText(Quoted("Error writing file ", Name, "."));
}

// Whether the name reaches the file open in the stream, by whatever spelling
// or link.
bool IsOpenFile(FILE* pFile, const char* pszName)
{
    struct stat Open, Named;
    // Device and inode together identify a file. A name that does not exist fails stat and counts
    // as a different file, which lets Copy go on and create it.
    return fstat(fileno(pFile), &Open) == 0 && stat(pszName, &Named) == 0 &&
           Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
}

// Moves the bytes through one buffer of at most the chunk size.
void CopyBytes(TStream& From, TStream& To, size_t szLength, size_t szChunkSize)
{
    // A chunk of 0 would never reduce szLength, so the loop below would not end. With 10 bytes and
    // a chunk of 4 it moves 4, 4 and 2.
    YRB_CHECK(szChunkSize > 0);
    TArray<char, true> Buffer(std::min(szChunkSize, szLength));
    while (szLength > 0)
    {
        const size_t szChunk = std::min(szChunkSize, szLength);
        From.StreamRead(Buffer.GetDataPtr(), szChunk);
        To.StreamWrite(Buffer.GetDataPtr(), szChunk);
        szLength -= szChunk;
    }
}

} // namespace

TFile::TFile()
    : m_bAllocated(false), m_pFile(nullptr), m_szLength(0), m_uiFlags(0), m_bModified(false)
{
}

TFile::TFile(const char* pszName) : TFile()
{
    Allocate(pszName);
}

// The delegated constructor has finished by the time Allocate runs, so the destructor still runs
// if Allocate throws.
TFile::TFile(const char* pszName, unsigned uiFlags) : TFile()
{
    Allocate(pszName, uiFlags);
}

TFile::~TFile()
{
    Release();
}

void TFile::Allocate(const char* pszName)
{
    // The name may be this object's own.
    const YString Name(pszName);
    Release();
    m_FileName = Name;
    // A missing file is no error here: it gets length 0 and its name is kept, so that Open can
    // create it later.
    m_szLength = GetFileLength(Name);
    m_bAllocated = true;
}

void TFile::Allocate(const char* pszName, unsigned uiFlags)
{
    Allocate(pszName);
    try
    {
        Open(uiFlags);
    }
    catch (...)
    {
        Release();
        throw;
    }
}

// Closes the old stream first, so that its buffered data is written before the file may be
// emptied. The length is not measured again: it is the one Allocate found, or 0 after a create.
void TFile::Open(unsigned uiFlags)
{
    Close();
    m_uiFlags = uiFlags;
    if (uiFlags & OPEN_EMPTY)
        CreateEmptyOrThrow();
    else if (!FileExists(m_FileName))
    {
        if (!(uiFlags & OPEN_CREATE))
            ThrowErrorText(Quoted("File not found: ", m_FileName, "."));
        CreateEmptyOrThrow();
    }

    if (!(uiFlags & (OPEN_READ | OPEN_WRITE)))
        ThrowFailureCondition(FILE_SOURCE, OPEN_FLAGS_LINE);
    const char* pszMode;
    // Both write modes need an existing file and leave its contents alone, which is why creating
    // and emptying are finished before this point.
    if (uiFlags & OPEN_WRITE)
        pszMode = IsTextMode() ? "r+t" : "r+b";
    else
        pszMode = IsTextMode() ? "rt" : "rb";
    m_pFile = fopen(m_FileName, pszMode);
    if (!m_pFile)
        ThrowErrorText(Quoted("Error opening file ", m_FileName, "."));
    m_bModified = false;
}

void TFile::Close()
{
    // A failing close lost buffered data: reported, or a copy would look complete.
    if (!CloseStream())
        ThrowWriteError(m_FileName);
}

// Ignores a failing close instead of throwing, because the destructor and the catch block in
// Allocate run through here. The name and length are forgotten too, unlike in Close.
void TFile::Release()
{
    CloseStream();
    m_bAllocated = false;
    m_FileName = g_EmptyString;
    m_szLength = 0;
    m_uiFlags = 0;
    m_bModified = false;
}

bool TFile::CreateEmpty()
{
    CreateEmptyOrThrow();
    return true;
}

// An open stream is enough, even if the name has since been removed from its folder; otherwise the
// file must be openable for reading.
bool TFile::DoesExist() const
{
    return (m_bAllocated && m_pFile) || FileExists(m_FileName);
}

// All or nothing: fewer bytes than asked for is an error, even at the end of the file. A size of 0
// returns without needing an open stream.
TFile& TFile::Read(void* pBuffer, size_t szSize)
{
    if (szSize && fread(pBuffer, 1, szSize, GetStream()) != szSize)
        ThrowErrorText(Quoted("Error reading from file ", m_FileName, "."));
    return *this;
}

// Returns the number of bytes really read. A short count may mean the end of the file or a read
// error; the two are not told apart.
size_t TFile::ReadAvailable(void* pBuffer, size_t szSize)
{
    return szSize ? fread(pBuffer, 1, szSize, GetStream()) : 0;
}

TFile& TFile::Write(const void* pData, size_t szSize)
{
    if (!szSize)
        return *this;
    FILE* pFile = GetStream();
    // Taken before the write, because the new length is the larger of the old one and the end of
    // this write. With 100 bytes, writing 20 at offset 90 gives 110, while writing 20 at offset 10
    // leaves 100. If the position is unknown (-1), the length stays as it was.
    const off_t Position = ftello(pFile);
    if (fwrite(pData, 1, szSize, pFile) != szSize)
        ThrowWriteError(m_FileName);
    if (Position >= 0)
        m_szLength = std::max(m_szLength, static_cast<size_t>(Position) + szSize);
    m_bModified = true;
    return *this;
}

// YRB_NPOS as the size means that pszText ends at its terminating zero; with any other size it may
// hold zero bytes.
TFile& TFile::WriteFromString(const char* pszText, size_t szSize)
{
    return Write(pszText, szSize == YRB_NPOS ? strlen(pszText) : szSize);
}

// Reads from the current position up to the recorded length and appends to Text unless bReplace is
// set. With length 100 and position 40, a text of 5 characters grows to 65. At or past the end
// nothing is read.
TFile& TFile::ReadToString(YString& Text, bool bReplace)
{
    if (bReplace)
        Text = g_EmptyString;
    const off_t Position = Tell();
    if (Position < 0 || static_cast<size_t>(Position) >= m_szLength)
        return *this;
    const size_t szCount = m_szLength - static_cast<size_t>(Position);
    const size_t szOldLength = Text.GetLength();
    try
    {
        Read(Text.Extend(szCount), szCount);
    }
    catch (...)
    {
        // Cuts off the part that was made room for but not completely filled, so the caller gets
        // back the text that was there before the read.
        Text.SetLeft(szOldLength);
        throw;
    }
    return *this;
}

off_t TFile::Tell() const
{
    return ftello(GetStream());
}

void TFile::Seek(off_t Offset, TFileSeekMode Mode)
{
    if (IsTextMode())
        SeekText(Offset, Mode);
    else
        SeekBinary(Offset, Mode);
}

// The two modes answer at different moments. In text mode this turns true only after a read has
// run into the end; in binary mode it is true as soon as the position equals the length, so at
// once for an empty file.
bool TFile::IsEndOfFile() const
{
    if (IsTextMode())
        return feof(GetStream()) != 0;
    return Tell() == static_cast<off_t>(m_szLength);
}

void TFile::SetLength(size_t szLength, bool bKeepPosition)
{
    const off_t Position = bKeepPosition ? Tell() : 0;
    // Buffered writes would otherwise land after the cut when flushed later.
    if (m_pFile && fflush(m_pFile) != 0)
        ThrowWriteError(m_FileName);
    if (truncate(m_FileName, static_cast<off_t>(szLength)) != 0)
    {
        // Saved first, because building the message may change errno.
        const int iError = errno;
        ThrowSystemError(Quoted("Error setting end of file ", m_FileName, ""), iError);
    }
    // The seek is checked against the old length, since m_szLength changes only afterwards. With
    // 100 bytes, position 80 and a cut to 50, it still returns to 80; checked against 50 it would
    // throw after the file had already been cut.
    if (bKeepPosition)
        SeekBinaryFrom(0, Position);
    m_szLength = szLength;
}

int TFile::Sync()
{
    // The mark is cleared before the flush, so a write made while the sync runs sets it again and
    // the next call has work to do. Without a mark nothing was written and the disk is left alone.
    if (!m_bAllocated || !m_pFile || !m_bModified.exchange(false))
        return 0;
    // A failed flush loses data just as a failed sync does.
    if (fflush(m_pFile) == 0 && fdatasync(fileno(m_pFile)) == 0)
        return 0;
    const int iError = errno;
    printf("TFile::Sync(): errno=%d\n", iError);
    return iError;
}

// Hands the buffered data to the system only; Sync is what also waits for the disk.
TFile& TFile::Flush()
{
    if (fflush(GetStream()) != 0)
        ThrowWriteError(m_FileName);
    return *this;
}

TFile& TFile::WriteString(const char* pszText, TFileWriteStringMode Mode)
{
    Write(pszText, strlen(pszText));
    if (Mode == FWSM_WITH_EOL)
        WriteEOL();
    return *this;
}

TFile& TFile::WriteEOL()
{
    return Write("\n", 1);
}

TFile& TFile::IndentString(unsigned uiCount, char c)
{
    const YString Indent(c, uiCount);
    return Write(Indent, Indent.GetLength());
}

TFile& TFile::WriteStrings(const YStrings& Lines)
{
    for (TListConstIterator<YString> Iter = Lines.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        WriteString(*Iter, FWSM_WITH_EOL);
    return *this;
}

// Gives one line, or an empty one at the end of the file. fgets stores at most 999 characters
// here, so a line of 1500 characters comes back as 999 and then 501 in two calls.
TFile& TFile::ReadString(YString& Line, TFileReadStringMode Mode)
{
    FILE* pFile = GetStream();
    char szBuffer[LINE_BUFFER_SIZE];
    szBuffer[0] = 0;
    if (!fgets(szBuffer, sizeof(szBuffer), pFile))
    {
        // Only the end of the file gives an empty line; a failing read (a
        // folder opened as a file) would otherwise give empty lines for ever.
        if (ferror(pFile))
            ThrowErrorText(Quoted("Error reading from file ", m_FileName, "."));
        szBuffer[0] = 0;
    }
    size_t szLength = strlen(szBuffer);
    if (Mode == FRSM_WITHOUT_EOL)
    {
        // The line feed has to go first, as the carriage return stands before it: "abc\r\n"
        // becomes "abc". A carriage return that ends the text without a line feed is removed as
        // well.
        if (szLength > 0 && szBuffer[szLength - 1] == '\n')
            --szLength;
        if (szLength > 0 && szBuffer[szLength - 1] == '\r')
            --szLength;
    }
    Line = YString(szBuffer, szLength);
    return *this;
}

YString TFile::ReadString(TFileReadStringMode Mode)
{
    YString Line;
    ReadString(Line, Mode);
    return Line;
}

TFile& TFile::ReadStrings(YStrings& Lines, bool bClear, TListIterator<YString>* pFirst)
{
    if (bClear)
        Lines.SetN(0);
    // Remembered before anything is added, so that pFirst can be set to the first new line: the
    // one after this, or the head of the list if it was empty.
    const TListIterator<YString> LastBefore = Lines.GetLast();
    // A binary file cut short by someone else never reaches its known length;
    // its end-of-file indicator stops the loop instead.
    while (!IsEndOfFile() && !feof(GetStream()))
        ReadString(*Lines.AddLast(), FRSM_WITHOUT_EOL);
    if (pFirst)
        *pFirst = LastBefore.IsValid() ? LastBefore.GetNext() : Lines.GetFirst();
    return *this;
}

void TFile::Rename(const char* pszNewName)
{
    if (rename(m_FileName, pszNewName) != 0)
        ThrowErrorText(
            Quoted("Unable to rename file ", m_FileName, YString(" to \"") + pszNewName + "\"."));
    // Changed only after the rename worked, so a failure leaves the object on the old name. An
    // open stream goes on working, since a rename does not touch the open file.
    m_FileName = pszNewName;
}

// An open file counts as busy.
bool TFile::Remove(bool bSilent)
{
    const int iError = m_pFile ? EBUSY : remove(m_FileName) == 0 ? 0 : errno;
    if (iError == 0)
        return true;
    if (!bSilent)
        ThrowErrnoError(Quoted("Error deleting file ", m_FileName, ""), iError);
    return false;
}

void TFile::Copy(const char* pszFrom, const char* pszTo)
{
    // The source first, so that a missing source leaves the target untouched.
    TFile From(pszFrom, OPEN_READ_BINARY);
    // Opening the target empties it, which would lose the source itself.
    if (IsOpenFile(From.m_pFile, pszTo))
        ThrowErrorText(
            Quoted("Unable to copy file ", pszFrom, YString(" onto itself (\"") + pszTo + "\")."));
    TFile To(pszTo, OPEN_WRITE_BINARY);
    CopyBytes(From, To, From.m_szLength, g_CommonConsts.m_szCopyBufferSize);
    // Closed here and not left to the destructor, which would hide a failure to write the last
    // buffered bytes.
    To.Close();
}

// Methods that need an open stream fetch it here, so that using a closed file fails the check
// instead of passing null to stdio.
FILE* TFile::GetStream() const
{
    YRB_CHECK(m_pFile);
    return m_pFile;
}

bool TFile::CloseStream()
{
    if (!m_pFile)
        return true;
    const bool bClosed = fclose(m_pFile) == 0;
    // fclose ends the stream even when it reports an error, so the pointer must go in both cases;
    // closing it a second time would be undefined.
    m_pFile = nullptr;
    return bClosed;
}

void TFile::CreateEmptyOrThrow()
{
    if (!CreateEmptyFile(m_FileName))
    {
        const int iError = errno;
        ThrowErrnoError(Quoted("Error creating empty file ", m_FileName, ""), iError);
    }
    // Replaces the length Allocate measured, which no longer holds once the file has been emptied.
    m_szLength = 0;
}

// Unlike the binary form, this does not compare the target with the recorded length; only fseeko
// decides what is refused.
void TFile::SeekText(off_t Offset, TFileSeekMode Mode)
{
    int iOrigin;
    switch (Mode)
    {
    case FSM_BEGIN:
        iOrigin = SEEK_SET;
        break;
    case FSM_CURRENT:
        iOrigin = SEEK_CUR;
        break;
    case FSM_END:
        iOrigin = SEEK_END;
        break;
    default:
        ThrowFailureCondition(FILE_SOURCE, SEEK_MODE_LINE);
    }
    if (fseeko(GetStream(), Offset, iOrigin) != 0)
        ThrowSystemError("Error changing text file offset", 0);
}

// Turns each mode into a base and an offset. With 100 bytes, FSM_END with -20 goes to 80, with 0
// to the end, and with 1 it throws.
void TFile::SeekBinary(off_t Offset, TFileSeekMode Mode)
{
    switch (Mode)
    {
    case FSM_BEGIN:
        return SeekBinaryFrom(0, Offset);
    case FSM_CURRENT:
        return SeekBinaryFrom(Tell(), Offset);
    case FSM_END:
        return SeekBinaryFrom(static_cast<off_t>(m_szLength), Offset);
    default:
        ThrowFailureCondition(FILE_SOURCE, SEEK_MODE_LINE);
    }
}

void TFile::SeekBinaryFrom(off_t Base, off_t Offset)
{
    off_t Target;
    // The order matters: the sum is checked for overflow first, and for being negative before the
    // cast, which would turn a negative offset into a huge one. A target equal to the length is
    // allowed, as that is where appending starts.
    if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0 ||
        static_cast<size_t>(Target) > m_szLength)
        ThrowErrorText(Quoted("Attempt to seek beyond file ", m_FileName, " boundaries."));
    if (fseeko(GetStream(), Target, SEEK_SET) != 0)
        ThrowErrorText(Quoted("Error changing offset in file ", m_FileName, "."));
}

TFileOpener::TFileOpener(TFile& File, unsigned uiFlags) : m_File(File)
{
    m_File.Open(uiFlags);
}

// Closes without throwing, as a destructor must not throw while another exception is under way. A
// scope that has to hear of lost data calls Close on the file before it ends; this then finds
// nothing to do.
TFileOpener::~TFileOpener()
{
    m_File.CloseStream();
}

// Also empties a file that already exists. On false, errno still holds the reason, which
// CreateEmptyOrThrow puts in its message.
bool CreateEmptyFile(const char* pszName)
{
    const int iFile = open(pszName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return iFile >= 0 && close(iFile) == 0;
}

// Tests whether the file can be opened for reading, so one that exists but may not be read counts
// as missing.
bool FileExists(const char* pszName)
{
    FILE* pFile = fopen(pszName, "rb");
    if (!pFile)
        return false;
    fclose(pFile);
    return true;
}

// Answers 0 for an empty file as well as for one that cannot be opened or measured.
size_t GetFileLength(const char* pszName)
{
    FILE* pFile = fopen(pszName, "rb");
    if (!pFile)
        return 0;
    const off_t Length = fseeko(pFile, 0, SEEK_END) == 0 ? ftello(pFile) : 0;
    fclose(pFile);
    return Length > 0 ? static_cast<size_t>(Length) : 0;
}

bool RemoveFile(const char* pszName, bool bSilent)
{
    TFile File(pszName);
    return File.Remove(bSilent);
}

// A file that is already gone counts as success, where RemoveFile reports it as a failure.
void RemoveFileIfPresent(const char* pszName)
{
    if (remove(pszName) == 0 || errno == ENOENT)
        return;
    const unsigned long ulError = static_cast<unsigned long>(errno);
    ThrowSystemError(Quoted("Error deleting file ", pszName, ""), ulError);
}

void StreamWriteFile(TStream& Stream, const YString& FileName, size_t szChunkSize)
{
    TFile File(FileName, TFile::OPEN_READ_BINARY);
    const size_t szLength = File.GetLength();
    // The length field has 32 bits; a longer file would come back cut.
    YRB_CHECK(szLength <= UINT32_MAX);
    // Lowest byte first, whatever the machine's own byte order: a length of 1000 (0x3E8) is
    // written as E8 03 00 00. StreamReadFile puts it together in the same order.
    const uint8_t Header[4] = {static_cast<uint8_t>(szLength), static_cast<uint8_t>(szLength >> 8),
                               static_cast<uint8_t>(szLength >> 16),
                               static_cast<uint8_t>(szLength >> 24)};
    Stream.StreamWrite(Header, sizeof(Header));
    CopyBytes(File, Stream, szLength, szChunkSize);
}

void StreamReadFile(TStream& Stream, const YString& FileName, size_t szChunkSize)
{
    TFile File(FileName, TFile::OPEN_WRITE_BINARY);
    uint8_t Header[4];
    Stream.StreamRead(Header, sizeof(Header));
    // Each byte is widened before it is shifted. Left as an int, a last byte of 0x80 or more would
    // reach the sign bit and turn into a wrong, huge length.
    const size_t szLength = static_cast<size_t>(Header[0]) | static_cast<size_t>(Header[1]) << 8 |
                            static_cast<size_t>(Header[2]) << 16 |
                            static_cast<size_t>(Header[3]) << 24;
    CopyBytes(Stream, File, szLength, szChunkSize);
    File.Close();
}

bool ReadSymbolicLink(const char* pszName, YString& Destination)
{
    for (size_t szSize = LINK_BUFFER_START_SIZE;; szSize *= 2)
    {
        std::vector<char> Buffer(szSize);
        const ssize_t Length = readlink(pszName, Buffer.data(), szSize);
        if (Length < 0)
            return false;
        // readlink cuts a long target without saying so, so a full buffer may hold only part of it
        // and is tried again at twice the size. A target of exactly 256 bytes therefore takes a
        // second round with 512.
        if (static_cast<size_t>(Length) < szSize)
        {
            Destination = YString(Buffer.data(), static_cast<size_t>(Length));
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Replacing a whole file

TReplaceFileCalls g_ReplaceFileCalls = {write, fsync, rename, fsync};

namespace
{

// Every message names the file the caller asked for, whatever was written.
[[noreturn]] void ThrowReplaceError(const char* pszWhat, const char* pszName, int iError)
{
    ThrowSystemError(Quoted(pszWhat, pszName, ""), static_cast<unsigned long>(iError));
}

// The file the name finally stands for. A missing last link target is still
// the file to write, as an in-place write through the link would create it.
YString FollowLinks(const char* pszName)
{
    // Links are resolved by hand because renaming onto a link would replace the link itself and
    // leave the file behind it unchanged.
    YString Path(pszName);
    for (int iHop = 0; iHop < MAX_LINK_HOPS; ++iHop)
    {
        struct stat Status;
        YString Destination;
        if (lstat(Path, &Status) != 0 || !S_ISLNK(Status.st_mode))
            return Path;
        if (!ReadSymbolicLink(Path, Destination))
            ThrowReplaceError("Error replacing file ", pszName, errno);
        // A relative target counts from the folder of the link, not from the current one: /a/link
        // pointing to b/c leads to /a/b/c.
        Path = IsAbsolutePath(Destination) ? Destination : GetFilePath(Path) + Destination;
    }
    ThrowReplaceError("Error replacing file ", pszName, ELOOP);
}

// The temporary of one replacement: closed and removed unless it was renamed
// into place.
class TReplaceTemp
{
public:
    explicit TReplaceTemp(const YString& Name) : m_Name(Name) {}
    ~TReplaceTemp()
    {
        if (m_iFile >= 0)
            close(m_iFile);
        // After the rename the temporary name is no longer this object's, so it must not be
        // removed.
        if (!m_bRenamed)
            unlink(m_Name);
    }

    TReplaceTemp(const TReplaceTemp&) = delete;
    TReplaceTemp& operator=(const TReplaceTemp&) = delete;

    // Whatever an earlier failure left under the name goes first, so that the
    // file is created afresh, with the mode of a plain create.
    bool Create()
    {
        unlink(m_Name);
        // O_EXCL makes this fail if the unlink did not clear the name or something new took it in
        // between, so an existing file is never written into.
        m_iFile = open(m_Name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return m_iFile >= 0;
    }

    // One call may take only part of the data: if 4 of 10 bytes are taken, the next round offers
    // the other 6. On false, errno holds the reason.
    bool Write(const void* pData, size_t szSize)
    {
        const char* pNext = static_cast<const char*>(pData);
        while (szSize > 0)
        {
            const ssize_t Written = g_ReplaceFileCalls.m_pWrite(m_iFile, pNext, szSize);
            if (Written < 0 && errno == EINTR)
                continue;
            if (Written <= 0)
            {
                // A write that takes nothing sets no error: the disk is full.
                if (Written == 0)
                    errno = ENOSPC;
                return false;
            }
            pNext += Written;
            szSize -= static_cast<size_t>(Written);
        }
        return true;
    }

    bool Close()
    {
        const int iFile = m_iFile;
        // Cleared before the close and whatever its result, so that the destructor does not close
        // the same number again, which might by then belong to another file.
        m_iFile = -1;
        return close(iFile) == 0;
    }

    const YString m_Name;
    int m_iFile = -1;
    bool m_bRenamed = false;
};

// The bytes of one replacement on their way to its temporary. Small pieces
// are gathered, so that a writer handing over a file piece by piece costs no
// system call per piece; a piece that fills the buffer goes on at once.
class TReplaceStream : public TStream
{
public:
    TReplaceStream(TReplaceTemp& Temp, const char* pszName) : m_Temp(Temp), m_pszName(pszName)
    {
        m_Buffer.reserve(REPLACE_BUFFER_SIZE);
    }

    void StreamRead(void*, size_t) override { YRB_CHECK(!"A file being replaced is only written"); }

    void StreamWrite(const void* pData, size_t szSize) override
    {
        // Earlier bytes go out first, which keeps the order. With 60000 bytes gathered, a piece of
        // 10000 would pass the limit of 65536, so the buffer is written and the piece starts a new
        // one. A piece of 65536 or more skips the buffer, which is empty by then.
        if (m_Buffer.size() + szSize > REPLACE_BUFFER_SIZE)
            Flush();
        if (szSize >= REPLACE_BUFFER_SIZE)
            Write(pData, szSize);
        else
            m_Buffer.insert(m_Buffer.end(), static_cast<const char*>(pData),
                            static_cast<const char*>(pData) + szSize);
    }

    // Must be called after the last piece, since no destructor does it: when the writer throws,
    // the bytes still gathered are dropped along with the temporary.
    void Flush()
    {
        Write(m_Buffer.data(), m_Buffer.size());
        m_Buffer.clear();
    }

private:
    void Write(const void* pData, size_t szSize)
    {
        if (!m_Temp.Write(pData, szSize))
            ThrowReplaceError("Error writing file ", m_pszName, errno);
    }

    TReplaceTemp& m_Temp;
    // Borrowed, not copied: the caller's name has to outlive the stream.
    const char* m_pszName;
    std::vector<char> m_Buffer;
};

// The contents of a replacement from one buffer.
struct TReplaceBytes
{
    const void* m_pData;
    size_t m_szSize;
};

void WriteReplaceBytes(TStream& Stream, void* pBytes)
{
    const TReplaceBytes& Bytes = *static_cast<const TReplaceBytes*>(pBytes);
    Stream.StreamWrite(Bytes.m_pData, Bytes.m_szSize);
}

// Syncing the folder is what makes the rename itself last through a crash. A name without a folder
// part stands for the current folder.
bool SyncFolderOf(const YString& FileName)
{
    const YString Folder = GetFilePath(FileName);
    const int iFolder = open(Folder.IsEmpty() ? "." : static_cast<const char*>(Folder),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return false;
    const bool bSynced = g_ReplaceFileCalls.m_pSyncFolder(iFolder) == 0;
    // Kept across the close, which could overwrite the reason the caller is about to report.
    const int iError = errno;
    close(iFolder);
    errno = iError;
    return bSynced;
}

} // namespace

void ReplaceFile(const char* pszName, const void* pData, size_t szSize)
{
    TReplaceBytes Bytes = {pData, szSize};
    ReplaceFile(pszName, WriteReplaceBytes, &Bytes);
}

// Until the rename, any failure leaves the old file untouched and removes the temporary; from then
// on the name leads to the complete new contents. An error in syncing the folder is thrown after
// that point, so the caller may get an exception although the file was replaced.
void ReplaceFile(const char* pszName, TReplaceFileWriter pWrite, void* pUser)
{
    const YString Target = FollowLinks(pszName);
    struct stat Old;
    const bool bExists = stat(Target, &Old) == 0;
    TReplaceTemp Temp(GetReplaceTempName(Target));
    // The new file takes over the permission bits of the old one; 07777 leaves out the file type
    // that st_mode also holds. fchmod is not narrowed by the umask, as the mode given to open is.
    if (!Temp.Create() || (bExists && fchmod(Temp.m_iFile, Old.st_mode & 07777) != 0))
        ThrowReplaceError("Error creating file ", pszName, errno);
    TReplaceStream Stream(Temp, pszName);
    pWrite(Stream, pUser);
    Stream.Flush();
    // The contents must reach the disk before the rename does, or a crash could leave the name on
    // an incomplete file.
    if (g_ReplaceFileCalls.m_pSync(Temp.m_iFile) != 0)
        ThrowReplaceError("Error syncing file ", pszName, errno);
    if (!Temp.Close())
        ThrowReplaceError("Error writing file ", pszName, errno);
    if (g_ReplaceFileCalls.m_pRename(Temp.m_Name, Target) != 0)
        ThrowReplaceError("Error replacing file ", pszName, errno);
    Temp.m_bRenamed = true;
    if (!SyncFolderOf(Target))
        ThrowReplaceError("Error syncing the folder of file ", pszName, errno);
}

// Stays in the target's folder, because a rename cannot cross file systems: dir/data.txt gives
// dir/.data_txt~. The name is the same each time, so Create finds and removes what an interrupted
// run left.
YString GetReplaceTempName(const char* pszName)
{
    const YString FileName = GetFileName(pszName);
    YString TempName = GetFilePath(pszName) + ".";
    for (size_t szPos = 0; szPos < FileName.GetLength(); ++szPos)
        TempName += FileName[szPos] == '.' ? '_' : FileName[szPos];
    return TempName + "~";
}
