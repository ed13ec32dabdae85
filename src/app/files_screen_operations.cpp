// The file list's commands: open, delete, export to the USB stick and
// import from it.

#include "YRB_SDL/list_control.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/folders.h"
#include "YRB_YTL/tokens.h"
#include "app/2d_project_screen.h"
#include "app/3d_evaluation_screen.h"
#include "app/custom_controls.h"
#include "app/files_screen.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "app/view_image_screen.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

using TItem = TFilesScreen::TItem;

const char IMPORT_FOLDER_FORMAT[] = "%s_DL";
const char DOWNLOAD_TEXT[] = "Download files to monitor.";
const char DOWNLOAD_COUNT_TEXT[] = "Download files to monitor: %d/%d";

// One file of a project: what deleting and exporting do with it.
struct TProjectFile
{
    const char* m_pszSuffix;
    // Deleting fails when it is there and cannot be removed; else it goes
    // when it can.
    bool m_bMustGo;
    // Exported always (null), never (empty), or when the project has the
    // file of that suffix.
    const char* m_pszExportWhen;
};

const TProjectFile PROFILE_FILES[] = {
    {".qvh", true, nullptr}, {".add", true, nullptr}, {".qv3", true, nullptr},
    {".em", false, ".em"},   {".mrk", false, ".mrk"}, {".cor", false, ".cor"},
};

// The caches are made again from the grid.
const TProjectFile GRID_FILES[] = {
    {".qvh", true, nullptr},     {".add", true, nullptr},   {".qhd", true, nullptr},
    {"_1.qv6", true, nullptr},   {"_2.qv6", true, nullptr}, {"_1.emm", false, "_1.emm"},
    {"_2.emm", false, "_1.emm"}, {"_1.precalc", false, ""}, {"_2.precalc", false, ""},
};

// Never exported: a cache, made again from the grid.
bool IsCache(const TProjectFile& File)
{
    return File.m_pszExportWhen && !*File.m_pszExportWhen;
}

// A file that must go and is already gone counts as removed: stopping there
// would strand the rest of the project, listed by no header.
template <size_t N> void RemoveFiles(const YString& Name, const TProjectFile (&Files)[N])
{
    for (const TProjectFile& File : Files)
    {
        const YString Path = TProject::GetProjectFileName(Name, File.m_pszSuffix);
        if (File.m_bMustGo)
            RemoveExistingFile(Path);
        else
            RemoveFile(Path, true);
    }
}

// Every file a profile or a grid can have, caches included.
template <class TFunction> void ForEachProjectFile(TFunction Function)
{
    for (const TProjectFile& File : PROFILE_FILES)
        Function(File);
    for (const TProjectFile& File : GRID_FILES)
        Function(File);
}

// The text is longer than the suffix and ends with it.
bool HasSuffix(const YString& Text, const char* pszSuffix)
{
    const size_t szSuffix = strlen(pszSuffix);
    // A number added to a YString would be appended as digits.
    const char* pszText = Text;
    return Text.GetLength() > szSuffix &&
           strcmp(pszText + Text.GetLength() - szSuffix, pszSuffix) == 0;
}

// The project a file belongs to by its name: the name without the suffix
// of a project's file, empty for any other file.
YString ProjectOf(const YString& FileName)
{
    YString Project;
    ForEachProjectFile(
        [&](const TProjectFile& File)
        {
            if (Project.IsEmpty() && HasSuffix(FileName, File.m_pszSuffix))
                Project = YString(FileName, FileName.GetLength() - strlen(File.m_pszSuffix));
        });
    return Project;
}

// A grid's cache, by the file's name.
bool IsCacheFile(const YString& FileName)
{
    for (const TProjectFile& File : GRID_FILES)
        if (IsCache(File) && HasSuffix(FileName, File.m_pszSuffix))
            return true;
    return false;
}

// Whether the disk holds a file of a project of that name; caches do not
// count, the import removes them anyway.
bool IsStoredProject(const YString& Name)
{
    bool bStored = false;
    ForEachProjectFile(
        [&](const TProjectFile& File)
        {
            bStored = bStored || (!IsCache(File) &&
                                  FileExists(TProject::GetProjectFileName(Name, File.m_pszSuffix)));
        });
    return bStored;
}

// A file of the project disk, not a folder of that name, which no copy
// could replace anyway.
bool IsStoredFile(const YString& Name)
{
    const YString Path = YString(PROJECT_FOLDER) + Name;
    return FileExists(Path) && !FolderExists(Path);
}

// A grid's caches are built from its cells: one that another grid of the
// name left, of the right length, would be taken for this grid's volume.
void RemoveCaches(const YString& Name)
{
    for (const TProjectFile& File : GRID_FILES)
        if (IsCache(File))
            RemoveExistingFile(TProject::GetProjectFileName(Name, File.m_pszSuffix));
}

bool IsExported(const YString& Name, const TProjectFile& File)
{
    if (!File.m_pszExportWhen)
        return true;
    return *File.m_pszExportWhen &&
           FileExists(TProject::GetProjectFileName(Name, File.m_pszExportWhen));
}

const ::TSettings& LiveSettings()
{
    return g_ProjectDeviceGlobals.m_Settings;
}

// A CS project opens only with its ".zep", whose profile list a delete
// writes back: one read in part would lose the other profiles.
bool OpenCSProject(const YString& Name, TProject& Project)
{
    bool bOpened = false;
    try
    {
        bOpened = Project.Open(Name, LiveSettings(), PT_ZEP) && Project.LoadZEHeaders();
    }
    catch (const T_YRB_Exception&)
    {
    }
    GetErrorText() = "";
    return bOpened;
}

YString ImportFolder()
{
    return YString::Formatted(IMPORT_FOLDER_FORMAT, USB_EXPORT_FOLDER);
}

// The files of the import folder, a project's together: its name (empty
// for a file of no project) and the files' paths.
struct TImportEntry
{
    YString m_Project;
    std::vector<YString> m_Files;
};

// A cache is never brought in: the import would remove it anyway, and a
// stick holding only the cache of a stored grid's name must not ask to
// replace that grid with nothing.
std::vector<TImportEntry> ImportEntries(const YStrings& Files)
{
    std::vector<TImportEntry> Entries;
    for (TListConstIterator<YString> F = Files.GetFirst(); F.IsValid(); F = F.GetNext())
    {
        if (IsCacheFile(GetFileName(*F)))
            continue;
        const YString Project = ProjectOf(GetFileName(*F));
        auto Entry = std::find_if(Entries.begin(), Entries.end(),
                                  [&](const TImportEntry& Other)
                                  { return !Project.IsEmpty() && Other.m_Project == Project; });
        if (Entry == Entries.end())
            Entry = Entries.insert(Entries.end(), TImportEntry{Project, {}});
        Entry->m_Files.push_back(*F);
    }
    return Entries;
}

} // namespace

void TFilesScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_CANCEL:
        m_Interface.Deactivate(2);
        return;
    case CONTROL_FILES_BROWSE:
        Browse();
        break;
    case CONTROL_FILES_MARK:
        Mark();
        break;
    case CONTROL_FILES_OPEN:
        Open();
        break;
    case CONTROL_FILES_DELETE:
        Delete();
        break;
    case CONTROL_FILES_EXPORT:
        if (!Export())
            return;
        break;
    case CONTROL_FILES_IMPORT:
        if (!Import())
            return;
        break;
    default:
        break;
    }
    UpdateInterface();
}

// ---------------------------------------------------------------------------
// Open

void TFilesScreen::Open()
{
    const size_t szRow = SelectedRow();
    if (szRow == YRB_NPOS)
    {
        ShowMessage("", String(STRING_NOTHING_SELECTED), &m_Interface, nullptr);
        return;
    }
    const TItem Item = m_Items[szRow];
    switch (Item.m_Type)
    {
    case FT_2D:
    case FT_3D:
        OpenProject(szRow, Item.m_Type);
        break;
    case FT_ZEP:
        if (!InFolder())
        {
            EnterFolder(szRow);
            break;
        }
        {
            TProject Project;
            if (!OpenCSProject(Item.m_Name, Project))
                ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_CS_OPEN_FAILED),
                            &m_Interface, nullptr);
        }
        UpdateFilesList();
        SelectRow(szRow);
        break;
    case FT_IMAGE:
        ViewImage(Item.m_Path);
        break;
    case FT_FOLDER:
        if (IsUpEntry(szRow))
            GoUp();
        else
            EnterFolder(szRow);
        break;
    default:
        break;
    }
}

// A stored profile's screen hands nothing back; a grid's that lost the CU
// closes this one too.
void TFilesScreen::OpenProject(size_t szRow, TFileType Type)
{
    const YString Name = m_Items[szRow].m_Name;
    int iResult = 1;
    if (Type == FT_2D)
    {
        T_2D_ProjectScreen Screen(Name, m_CurrentFolder);
        Screen.m_Interface.Activate(Screen, &m_Interface);
    }
    else
        iResult = Run3DProjectScreen(Name);
    UpdateFilesList();
    SelectRow(szRow);
    if (iResult == 6)
        m_Interface.Deactivate(6);
}

// A stored grid opens in its evaluation, neither just measured nor asking
// before it is left.
int TFilesScreen::Run3DProjectScreen(const YString& Name)
{
    TProject Project;
    if (!Project.Open(Name, LiveSettings(), PT_3D))
    {
        GetErrorText() = "";
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_3D_OPEN_FAILED), &m_Interface,
                    nullptr);
        return 1;
    }
    T_3D_EvaluationScreen Screen(Project, false, false);
    return Screen.m_Interface.Activate(Screen, &m_Interface);
}

void TFilesScreen::ViewImage(const YString& Path)
{
    TImageViewScreen Viewer(Path);
    Viewer.m_Interface.Activate(Viewer, &m_Interface);
}

// ---------------------------------------------------------------------------
// Delete

size_t TFilesScreen::CountMarked(size_t& szFirst) const
{
    size_t szCount = 0;
    szFirst = YRB_NPOS;
    for (size_t i = 0; i < m_Items.GetN(); ++i)
        if (m_Items[i].m_bMarked && szCount++ == 0)
            szFirst = i;
    return szCount;
}

bool TFilesScreen::MarkSelectedIfNoneMarked()
{
    size_t szFirst;
    const size_t szRow = SelectedRow();
    if (CountMarked(szFirst) > 0 || szRow == YRB_NPOS)
        return false;
    m_Items[szRow].m_bMarked = true;
    return true;
}

// The way up is no folder of the disk: alone it deletes nothing.
void TFilesScreen::Delete()
{
    const size_t szRow = SelectedRow();
    size_t szFirst;
    if (CountMarked(szFirst) == 0 && (szRow == YRB_NPOS || IsUpEntry(szRow)))
        return;
    const bool bOwnMark = MarkSelectedIfNoneMarked();
    const size_t szCount = CountMarked(szFirst);
    TTokens Tokens;
    Tokens.Add("[Count]", YString::Formatted("%u", static_cast<unsigned>(szCount)));
    if (ShowYesNoMessage(String(STRING_QUESTION_CAPTION),
                         Tokens.Process(String(STRING_DELETE_FILES_QUESTION)), &m_Interface,
                         CONTROL_NO, nullptr, nullptr) != CONTROL_YES)
    {
        if (bOwnMark)
            m_Items[szRow].m_bMarked = false;
        return;
    }
    DeleteMarked();
    UpdateFilesList();
    SelectAfterDelete(szFirst);
    UpdateFreeSpaceBar();
}

// The first file that cannot go ends the command there: what went before
// stays deleted, and the screen stays.
void TFilesScreen::DeleteMarked()
{
    RunShowingError(&m_Interface,
                    [this]
                    {
                        for (size_t i = 0; i < m_Items.GetN(); ++i)
                            if (m_Items[i].m_bMarked)
                                DeleteEntry(m_Items[i]);
                    });
}

void TFilesScreen::DeleteEntry(const TItem& Item)
{
    switch (Item.m_Type)
    {
    case FT_2D:
        if (InFolder())
            RemoveCSProfile(Item.m_Name);
        else
            RemoveProjectFiles(FT_2D, Item.m_Name);
        break;
    case FT_3D:
        RemoveProjectFiles(FT_3D, Item.m_Name);
        break;
    case FT_ZEP:
        // A CS project's folder inside the folder shown, not the one of that
        // name at the top.
        RemoveProjectFiles(FT_ZEP, m_CurrentFolder + Item.m_Name);
        break;
    case FT_FOLDER:
        if (Item.m_Name != "..")
            RemoveProjectFiles(FT_FOLDER, Item.m_Path);
        break;
    case FT_IMAGE:
    case FT_LOG:
        RemoveProjectFiles(Item.m_Type, Item.m_Path);
        break;
    default:
        break;
    }
}

void TFilesScreen::RemoveCSProfile(const YString& Name)
{
    TProject Project;
    if (!OpenCSProject(UnslashedFolderName(m_CurrentFolder), Project))
    {
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_CS_OPEN_FAILED), &m_Interface,
                    nullptr);
        return;
    }
    Project.RemoveCSProfile(m_CurrentFolder, Name);
    Project.SaveZEHeaders(false);
}

void TFilesScreen::RemoveProjectFiles(TFileType Type, const YString& Text)
{
    switch (Type)
    {
    case FT_2D:
        RemoveFiles(Text, PROFILE_FILES);
        break;
    case FT_3D:
        RemoveFiles(Text, GRID_FILES);
        break;
    case FT_ZEP:
        DeleteFolder(YString(PROJECT_FOLDER) + Text + "/", true, false);
        break;
    case FT_FOLDER:
        DeleteFolder(Text, true, false);
        break;
    case FT_IMAGE:
    case FT_LOG:
        RemoveExistingFile(Text);
        break;
    default:
        break;
    }
}

void TFilesScreen::SelectAfterDelete(size_t szFirstMarked)
{
    const size_t szItems = m_Items.GetN();
    if (szItems == 0)
    {
        Focus(CONTROL_CANCEL);
        return;
    }
    SelectRow(std::min(szFirstMarked, szItems - 1));
}

// ---------------------------------------------------------------------------
// Export and import

bool TFilesScreen::ConnectUSB()
{
    if (m_USB.Connect())
        return true;
    ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_NO_USB_STICK), nullptr, nullptr);
    return false;
}

void TFilesScreen::ShowProgress(const YString& Text)
{
    m_pMessage->SetText(Text);
    m_pMessage->ShowOverlaid(false);
}

// Any entry that failed makes the end message say so, also when a later one
// was copied.
bool TFilesScreen::Export()
{
    if (!ConnectUSB())
    {
        m_Interface.Redraw(true);
        return false;
    }
    ShowProgress(String(STRING_EXPORTING));
    const size_t szRow = SelectedRow();
    const bool bOwnMark = MarkSelectedIfNoneMarked();
    bool bFailed = false;
    for (size_t i = 0; i < m_Items.GetN(); ++i)
    {
        if (!m_Items[i].m_bMarked)
            continue;
        const TExportResult Result = ExportEntry(m_Items[i]);
        bFailed = bFailed || Result == EXPORT_FAILED;
        if (Result == EXPORT_STOP)
            break;
    }
    const bool bReleased = m_USB.Disconnect();
    m_pMessage->HideOverlaid();
    if (bFailed)
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_EXPORT_FAILED), nullptr, nullptr);
    else if (bReleased)
        ShowMessage("", String(STRING_EXPORT_DONE), nullptr, nullptr);
    if (!bReleased)
        ReportStickInUse();
    if (bOwnMark)
        m_Items[szRow].m_bMarked = false;
    m_Interface.Redraw(true);
    return true;
}

TFilesScreen::TExportResult TFilesScreen::ExportEntry(const TItem& Item)
{
    switch (Item.m_Type)
    {
    case FT_2D:
    case FT_3D:
    case FT_ZEP:
        return UploadProject(Item.m_Type, Item.m_Name);
    case FT_IMAGE:
    case FT_FOLDER:
    case FT_LOG:
        return m_USB.Write(Item.m_Path, true, "") ? EXPORT_DONE : EXPORT_FAILED;
    default:
        return EXPORT_FAILED;
    }
}

TFilesScreen::TExportResult TFilesScreen::UploadProject(TFileType Type, const YString& Name)
{
    const bool bExists = Type == FT_ZEP
                             ? FolderExists(YString::Formatted("%s/%s", USB_EXPORT_FOLDER,
                                                               static_cast<const char*>(Name)))
                             : FileExists(YString::Formatted("%s/%s.qvh", USB_EXPORT_FOLDER,
                                                             static_cast<const char*>(Name)));
    if (bExists)
    {
        const int iAnswer = AskToReplace(Name);
        if (iAnswer == CONTROL_NO)
            return EXPORT_DONE;
        if (iAnswer != CONTROL_YES)
            return EXPORT_STOP;
        ShowProgress(String(STRING_EXPORTING));
    }
    if (Type == FT_ZEP)
        return m_USB.Write(YString(PROJECT_FOLDER) + Name, true, "") ? EXPORT_DONE : EXPORT_FAILED;
    const TProjectFile* pFirst = Type == FT_2D ? std::begin(PROFILE_FILES) : std::begin(GRID_FILES);
    const TProjectFile* pEnd = Type == FT_2D ? std::end(PROFILE_FILES) : std::end(GRID_FILES);
    for (const TProjectFile* pFile = pFirst; pFile != pEnd; ++pFile)
        if (IsExported(Name, *pFile) &&
            !m_USB.Write(TProject::GetProjectFileName(Name, pFile->m_pszSuffix), false, ""))
            return EXPORT_FAILED;
    return EXPORT_DONE;
}

// A stick still mounted from an earlier command is used as it is. The
// boxes that end the import close over the list: it is drawn whole again
// after them.
bool TFilesScreen::Import()
{
    if (!ConnectUSB())
    {
        m_USB.Disconnect();
        m_Interface.Redraw(true);
        return false;
    }
    DownloadAll();
    const bool bReleased = m_USB.Disconnect();
    UpdateFilesList();
    UpdateFreeSpaceBar();
    if (!bReleased)
        ReportStickInUse();
    m_Interface.Redraw(true);
    return true;
}

void TFilesScreen::DownloadAll()
{
    ShowProgress(DOWNLOAD_TEXT);
    YStrings Files;
    EnlistFiles(ImportFolder() + "/*", Files, true, true);
    const std::vector<TImportEntry> Entries = ImportEntries(Files);
    int nFiles = 0;
    for (const TImportEntry& Entry : Entries)
        nFiles += static_cast<int>(Entry.m_Files.size());
    m_pMessage->HideOverlaid();
    if (nFiles == 0)
        return;
    ShowProgress(YString::Formatted(DOWNLOAD_COUNT_TEXT, nFiles, nFiles));
    // What the operator kept or left when stopping is no failure to copy.
    bool bFailed = false;
    int iFile = 0;
    for (const TImportEntry& Entry : Entries)
    {
        const TImportResult Result = ImportFiles(Entry.m_Project, Entry.m_Files, iFile, nFiles);
        bFailed = bFailed || Result == IMPORT_FAILED;
        if (Result == IMPORT_STOP)
            break;
    }
    m_pMessage->HideOverlaid();
    if (bFailed)
        ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_IMPORT_FAILED), nullptr, nullptr);
}

// A project or a file of a stored one's name lands only when the operator
// says so: picture names count one unit's pictures, so another unit's
// picture may have the name of one stored here. A project lands in place
// of every file of the stored one: beside them it would open as neither.
// iFile counts the files handled.
TFilesScreen::TImportResult TFilesScreen::ImportFiles(const YString& Project,
                                                      const std::vector<YString>& Files, int& iFile,
                                                      int nFiles)
{
    const bool bProject = !Project.IsEmpty();
    const TImportResult Room = MakeRoomFor(Project, GetFileName(Files.front()));
    if (Room != IMPORT_COPIED)
    {
        iFile += static_cast<int>(Files.size());
        return Room;
    }
    bool bCopied = true;
    for (const YString& File : Files)
    {
        ShowProgress(YString::Formatted(DOWNLOAD_COUNT_TEXT, ++iFile, nFiles));
        bCopied = m_USB.Write(File, false, PROJECT_FOLDER) && bCopied;
    }
    if (bProject && !RunShowingError(&m_Interface, [&] { RemoveCaches(Project); }))
        bCopied = false;
    return bCopied ? IMPORT_COPIED : IMPORT_FAILED;
}

// IMPORT_COPIED when the project (or, for none, the file) may land: nothing
// of its name is stored, or the operator said yes and a stored project's
// files are gone. Otherwise what became of it.
TFilesScreen::TImportResult TFilesScreen::MakeRoomFor(const YString& Project,
                                                      const YString& FileName)
{
    const bool bProject = !Project.IsEmpty();
    if (bProject ? !IsStoredProject(Project) : !IsStoredFile(FileName))
        return IMPORT_COPIED;
    const int iAnswer = AskToReplace(bProject ? Project : FileName);
    if (iAnswer == CONTROL_NO)
        return IMPORT_KEPT;
    if (iAnswer != CONTROL_YES)
        return IMPORT_STOP;
    return !bProject || RemoveStoredProject(Project) ? IMPORT_COPIED : IMPORT_FAILED;
}

// Every file a profile or a grid of the name has, whichever it is; an error
// is shown, and false keeps the import from mixing the two.
bool TFilesScreen::RemoveStoredProject(const YString& Name)
{
    return RunShowingError(&m_Interface,
                           [&]
                           {
                               RemoveProjectFiles(FT_2D, Name);
                               RemoveProjectFiles(FT_3D, Name);
                           });
}

// Yes, no, or anything else to stop the command.
int TFilesScreen::AskToReplace(const YString& Name)
{
    TTokens Tokens;
    Tokens.Add("[Name]", Name);
    return ShowYesNoCancelMessage(
        String(STRING_QUESTION_CAPTION), Tokens.Process(String(STRING_REPLACE_EXISTING)),
        String(STRING_CAL_SAVE_CANCEL), &m_Interface, CONTROL_NO, nullptr);
}

// What was written to it may not have reached it yet.
void TFilesScreen::ReportStickInUse()
{
    ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_STICK_NOT_RELEASED), nullptr, nullptr);
}
