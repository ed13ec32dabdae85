#ifndef YRB_APP_DIRECTORY_H
#define YRB_APP_DIRECTORY_H

#include "YRB_YTL/ystring.h"
#include "YRB_YTL/ystrings.h"

#include <dirent.h>

// One entry of a directory stream, without its path.
struct DirectoryEntity
{
    YString m_Name;
    // As the stream reports the entry: a link to a folder is no folder.
    bool m_bFolder = false;
};

// The entries of a folder in the order of the directory stream, "." and ".."
// included. Reaching the end does not close the listing; a second Open or
// begin starts over at the first entry.
class Directory : private DirectoryEntity
{
public:
    class Iterator
    {
    public:
        Iterator() = default;
        explicit Iterator(Directory* pDirectory) : m_pDirectory(pDirectory) {}

        const DirectoryEntity& operator*() const { return m_pDirectory->GetEntity(); }
        Iterator& operator++();
        Iterator operator++(int);
        // Only the end compares: an iterator whose listing is at its end
        // equals the end iterator, and two iterators on listings never match.
        bool operator==(const Iterator& Other) const;
        bool operator!=(const Iterator& Other) const { return !(*this == Other); }

    private:
        Directory* m_pDirectory = nullptr;
    };

    explicit Directory(YString Path);
    ~Directory();

    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    void SetPath(YString Path) { m_Path = Path; }
    bool Open();
    // Another folder: a listing still open is closed first.
    bool Open(YString Path);
    void Close();
    bool AtEnd() const { return m_State != STATE_OPEN; }
    const DirectoryEntity& GetEntity() const { return *this; }

    Iterator begin();
    Iterator end() { return Iterator(); }

private:
    enum TState
    {
        STATE_CLOSED = 0,
        STATE_OPEN = 1,
        STATE_PAST_END = 2
    };

    void Next();

    YString m_Path;
    TState m_State;
    DIR* m_pDir;
};

// One more than the largest number that directly follows the first
// occurrence of the prefix in the names of the folder's entries, 1 when there
// is none or the folder cannot be listed. A sign or a blank after the prefix
// is no number. The other forms count only names that also contain the text,
// or one of the texts.
unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix);
unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix, const YString& Text);
unsigned UniqueIndexFileName(const YString& Folder, const YString& Prefix, YStrings Texts);

#endif
