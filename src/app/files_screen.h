#ifndef YRB_APP_FILES_SCREEN_H
#define YRB_APP_FILES_SCREEN_H

#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/ystring.h"
#include "app/usb_device.h"

#include <cstdint>
#include <vector>

class TListSDL_Control;
class TMessageSDL_Control;
class TProgressBarSDL_Control;

// The file manager of the project disk: its projects, pictures, folders and
// logs in a list with how full the disk is, entries marked, opened in the
// screen that shows them, deleted, exported to the USB stick, and files
// imported from it. It shows the top of the disk or one folder below it (a
// CS project's or a depth-slice series'). Result 2 when left, 6 after a
// disk error or when a screen opened from it lost the CU.
class TFilesScreen : public T_SDL_InterfaceEventSink
{
public:
    enum TFileType : unsigned
    {
        FT_2D = 0,
        FT_3D = 1,
        FT_ZEP = 2,
        FT_IMAGE = 3,
        FT_FOLDER = 4,
        FT_LOG = 5,
        FT_UNKNOWN = 6
    };

    struct TItem
    {
        // Pictures, folders (slashed) and logs: the full path; a CS project:
        // its ".zep" file; 2D and 3D projects go by their name alone.
        YString m_Path;
        YString m_Name;
        TFileType m_Type = FT_UNKNOWN;
        uint32_t m_szSize = 0;
        bool m_bMarked = false;
    };

    // How one entry's export ended.
    enum TExportResult : int
    {
        EXPORT_DONE = 0,
        EXPORT_STOP = 1,
        EXPORT_FAILED = 2
    };

    TFilesScreen();

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    // The file list's hidden sequence is taken and does nothing.
    void OnPassword(unsigned uID) override;

    // The entries of the current folder, as the list shows them.
    void UpdateFilesList();
    void UpdateInterface();
    void UpdateFreeSpaceBar();
    // Under the error caption, then the screen closes with 6.
    void ReportDiskError();

    // The entries of the folder (empty: the top of the project disk, else
    // a folder name and "/") in list order, ".." first inside a folder. A
    // listing error throws.
    static void ListFolder(const YString& CurrentFolder, TArray<TItem, false>& Items);
    // The bytes of the files directly inside the folder, those with an empty
    // name before the extension left out.
    static uint32_t GetFolderSize(const YString& Folder);
    // Whole MB above 1 MB - 1 byte, else whole KB, at least 1.
    static YString GetSizeText(uint32_t szSize);
    static YString GetShortFileTypeDesc(TFileType Type);

    // Marking: every row the selection moves onto changes its mark.
    void SelectItemCallback(unsigned uOldRow, unsigned uNewRow);
    static void StaticSelectItemCallback(unsigned uOldRow, unsigned uNewRow, void* pParam);

    // The file operations on the entries.
    void RemoveProjectFiles(TFileType Type, const YString& Text);
    TExportResult UploadProject(TFileType Type, const YString& Name);
    void DownloadAll();

    T_SDL_Interface m_Interface;
    TListSDL_Control* m_pFilesList = nullptr;
    TProgressBarSDL_Control* m_pFreeSpaceBar = nullptr;
    TMessageSDL_Control* m_pMessage = nullptr;
    TArray<TItem, false> m_Items;
    USBDevice m_USB;
    unsigned m_MarkedItemColor = 0;
    YString m_CurrentFolder;
    size_t m_szFolderRow = 0;

private:
    // The selected row, YRB_NPOS for none.
    size_t SelectedRow() const;
    void SelectRow(size_t szRow);
    void Focus(unsigned uID);
    bool InFolder() const { return !m_CurrentFolder.IsEmpty(); }
    bool IsUpEntry(size_t szRow) const;

    void Browse();
    void Mark();
    void EnterFolder(size_t szRow);
    void GoUp();

    void Open();
    void OpenProject(size_t szRow, TFileType Type);
    // A stored 3D grid's screen over this one; 6 when that lost the CU.
    int Run3DProjectScreen(const YString& Name);
    void ViewImage(const YString& Path);

    void Delete();
    void DeleteMarked();
    void DeleteEntry(const TItem& Item);
    // The profile's files and its place in the CS project's ".zep"; a
    // project whose header cannot be read is refused, its profile kept.
    void RemoveCSProfile(const YString& Name);
    void SelectAfterDelete(size_t szFirstMarked);

    // How the import of one project, or of one file of no project, ended:
    // copied, the stored one kept, a copy or a removal failed, or the
    // import stopped.
    enum TImportResult
    {
        IMPORT_COPIED,
        IMPORT_KEPT,
        IMPORT_FAILED,
        IMPORT_STOP
    };

    // false: no stick, and the command ends without UpdateInterface.
    bool Export();
    TExportResult ExportEntry(const TItem& Item);
    bool Import();
    TImportResult ImportFiles(const YString& Project, const std::vector<YString>& Files, int& iFile,
                              int nFiles);
    TImportResult MakeRoomFor(const YString& Project, const YString& FileName);
    bool RemoveStoredProject(const YString& Name);
    int AskToReplace(const YString& Name);
    void ReportStickInUse();
    bool ConnectUSB();
    void ShowProgress(const YString& Text);
    // The index of the first marked entry and how many are marked.
    size_t CountMarked(size_t& szFirst) const;
    // Marks the selected entry when none is; answers whether it did.
    bool MarkSelectedIfNoneMarked();
    const YString& String(unsigned uID) const;
};

#endif
