/*
 * Lists the project disk in a list control and handles the selection, marking and folder moves
 * made there. UpdateFilesList has ListFolder collect folders and files, classify them by name
 * prefix, extension and companion files, and sort them; it then fills the list from m_Items. A
 * list row and its index in m_Items are the same number, and the selection code depends on that.
 * m_CurrentFolder picks what is listed, so it is set before each refresh that follows a folder
 * change. UpdateInterface derives the buttons' state from m_Items and the selection, so it runs
 * after both have settled.
 */
#include "app/files_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/file.h"
#include "YRB_YTL/file_names.h"
#include "YRB_YTL/folders.h"
#include "app/comdefs.h"
#include "app/custom_controls.h"
#include "app/helpers.h"
#include "app/message_screens.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{

const char FILES_SCREEN_SOURCE[] = "files_screen";
const int FILE_TYPE_DESC_LINE = 262;

enum TFilesColumn : size_t
{
    COLUMN_NAME,
    COLUMN_TYPE,
    COLUMN_SIZE
};

const char UP_ENTRY[] = "..";
const char* const IMAGE_EXTENSIONS[] = {"bmp", "tga", "tif", "png", "jpg"};
const char HEADER_EXTENSION[] = "qvh";
const char LOG_EXTENSION[] = "log";
const char MARKED_ITEM_COLOR[] = "MarkedItemColor";
// Fill values this close to an end of the bar's range are snapped to that end in
// UpdateFreeSpaceBar.
const double BAR_TOLERANCE = 1e-8;
// The ID of the file list's hidden sequence.
const unsigned FILE_LIST_SEQUENCE_ID = 1;

// A limit in bytes, despite the name: 0xFFFFF is 1,048,575, one byte short of 1 MB, the last size
// GetSizeText writes in KB.
const uint32_t LARGEST_KB_SIZE = 0xFFFFF;

using TItem = TFilesScreen::TItem;

TItem MakeItem(const YString& Path, const YString& Name, TFilesScreen::TFileType Type,
               uint32_t szSize)
{
    TItem Item;
    Item.m_Path = Path;
    Item.m_Name = Name;
    Item.m_Type = Type;
    Item.m_szSize = szSize;
    return Item;
}

uint32_t FileSize(const YString& Path)
{
    return static_cast<uint32_t>(GetFileLength(Path));
}

bool IsImageExtension(const YString& Extension)
{
    for (const char* pszExtension : IMAGE_EXTENSIONS)
        if (Extension == pszExtension)
            return true;
    return false;
}

// True only when the type's text form stands at the very start of the name; a match further in
// gives a position other than 0.
bool StartsWith(const YString& Name, TProjectType Type)
{
    return Name.Find(g_ProjectType_StringConv.Write(Type)) == 0;
}

// A CS project's folder with its header, and the folders of depth-slice
// series; other folders are none of the unit's.
void AddFolders(const YString& Folder, TArray<TItem, false>& Items)
{
    YStrings Folders;
    EnlistFolders(Folder + "*", Folders, true, true);
    for (TListIterator<YString> F = Folders.GetFirst(); F.IsValid(); F = F.GetNext())
    {
        const YString Name = GetLastFolderName(*F);
        // The folder path already ends with a slash, so the header is the file named like its own
        // folder: "A1/" gives "A1/A1.zep". This path, not the folder's, becomes the item's m_Path.
        const YString Header = *F + Name + ".zep";
        if (StartsWith(Name, PT_ZEP) && FileExists(Header))
            Items.Add(1) =
                MakeItem(Header, Name, TFilesScreen::FT_ZEP, TFilesScreen::GetFolderSize(*F));
        else if (StartsWith(Name, PT_3D))
            Items.Add(1) =
                MakeItem(*F, Name, TFilesScreen::FT_FOLDER, TFilesScreen::GetFolderSize(*F));
    }
    // Probing for files and sizes may leave text in the shared error buffer; it is emptied so that
    // nothing later takes it for an error of its own.
    GetErrorText() = "";
}

// A header stands for a 2D profile, a 3D grid of the top of the disk, or a
// profile inside the folder; false for a header without its data.
bool ClassifyHeader(const YString& Name, const YString& CurrentFolder,
                    TFilesScreen::TFileType& Type, uint32_t& szSize)
{
    // The data is looked for at the top of the disk first, whatever folder is listed. With
    // CurrentFolder "A1/" and Name "P", Top ends in "P" and InFolder in "A1/P.qv3". At the top of
    // the disk CurrentFolder is empty and InFolder equals the first path tried, so the last branch
    // matters only inside a folder.
    const YString Top = YString(PROJECT_FOLDER) + Name;
    const YString InFolder = YString(PROJECT_FOLDER) + CurrentFolder + Name + ".qv3";
    if (FileExists(Top + ".qv3"))
    {
        Type = TFilesScreen::FT_2D;
        szSize = FileSize(Top + ".qv3");
    }
    else if (FileExists(Top + "_1.qv6") && FileExists(Top + "_2.qv6"))
    {
        Type = TFilesScreen::FT_3D;
        szSize = 0;
        // The size shown for a grid covers its two cell files and their two companions; the header
        // and the other files of the project are not counted.
        for (const char* pszSuffix : {"_1.qv6", "_2.qv6", "_1.emm", "_2.emm"})
            szSize += FileSize(Top + pszSuffix);
    }
    else if (FileExists(InFolder))
    {
        Type = TFilesScreen::FT_2D;
        szSize = FileSize(InFolder);
    }
    else
        return false;
    return true;
}

void AddFiles(const YString& Folder, const YString& CurrentFolder, TArray<TItem, false>& Items)
{
    YStrings Files;
    EnlistFiles(Folder + "*", Files, true, true);
    for (TListIterator<YString> F = Files.GetFirst(); F.IsValid(); F = F.GetNext())
    {
        const YString Extension = GetFileExtension(*F);
        const YString Name = GetFileNameName(*F);
        // Both stay unset until ClassifyHeader returns true; the && below makes sure they are read
        // only then.
        TFilesScreen::TFileType Type;
        uint32_t szSize;
        if (IsImageExtension(Extension))
            Items.Add(1) = MakeItem(*F, Name, TFilesScreen::FT_IMAGE, FileSize(*F));
        else if (Extension == HEADER_EXTENSION && ClassifyHeader(Name, CurrentFolder, Type, szSize))
            Items.Add(1) = MakeItem(*F, Name, Type, szSize);
        else if (Extension == LOG_EXTENSION)
            Items.Add(1) = MakeItem(*F, Name, TFilesScreen::FT_LOG, FileSize(*F));
    }
    GetErrorText() = "";
}

} // namespace

// Descending, letter case aside; names equal but for it in descending byte
// order.
template <> int CompareQSortFunction<TItem>(const void* p1, const void* p2)
{
    const char* pszA = static_cast<const TItem*>(p1)->m_Name;
    const char* pszB = static_cast<const TItem*>(p2)->m_Name;
    // Runs until both names have ended. If one ends first, its terminating 0 differs from the
    // other's character and the function returns, so neither pointer runs past its end. "AB"
    // against "abc" compares 0 with 'C' and gives a positive result, which puts the longer name
    // first.
    for (const char *a = pszA, *b = pszB; *a || *b; ++a, ++b)
    {
        // toupper is undefined for negative values other than EOF, which a plain char above 127
        // could be; hence the cast.
        const int iA = toupper(static_cast<unsigned char>(*a));
        const int iB = toupper(static_cast<unsigned char>(*b));
        if (iA != iB)
            return iB - iA;
    }
    return -strcmp(pszA, pszB);
}

TFilesScreen::TFilesScreen()
{
    const T_SDL_InterfaceDefinition& Definition =
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_FILES);
    m_Interface.Setup(Definition);
    m_pFilesList = dynamic_cast<TListSDL_Control*>(m_Interface[CONTROL_FILES_LIST]);
    // The string literal is always true, so the check rests on the pointer, which dynamic_cast
    // leaves null for a control of another class. The later code uses these three pointers without
    // testing them.
    YRB_CHECK("List control expected" && m_pFilesList);
    m_pFreeSpaceBar = dynamic_cast<TProgressBarSDL_Control*>(m_Interface[CONTROL_FILES_FREE_SPACE]);
    YRB_CHECK("Progress bar control expected" && m_pFreeSpaceBar);
    m_pMessage = dynamic_cast<TMessageSDL_Control*>(m_Interface[CONTROL_FILES_MESSAGE]);
    YRB_CHECK("Message control expected" && m_pMessage);
    m_MarkedItemColor = ReadRGB(Definition.GetExtraValue(MARKED_ITEM_COLOR));
    T_SDL_InterfacePassword Sequence;
    Sequence.m_ID = FILE_LIST_SEQUENCE_ID;
    Sequence.m_Codes = g_ProjectDeviceGlobals.m_Cfg.m_ServiceSequences[SERVICE_SEQUENCE_FILE_LIST];
    m_Interface.AddPassword(Sequence);
}

void TFilesScreen::OnActivate()
{
    m_pFreeSpaceBar->m_dMin = 0;
    m_pFreeSpaceBar->m_dMax = 1;
    // The value survives from an earlier activation and may be all there is to show if the free
    // space cannot be read. It is clamped and drawn here because UpdateFreeSpaceBar redraws only
    // from the old fill width to the new one.
    m_pFreeSpaceBar->m_dValue = std::min(1.0, std::max(0.0, m_pFreeSpaceBar->m_dValue));
    m_pFreeSpaceBar->Redraw(false);
    UpdateFilesList();
    UpdateFreeSpaceBar();
    UpdateInterface();
    if (m_Items.GetN() == 0)
        Focus(CONTROL_CANCEL);
}

void TFilesScreen::OnPassword(unsigned) {}

void TFilesScreen::UpdateFilesList()
{
    m_pFilesList->Clear();
    // Rebuilding the items drops every mark, and the callers that want a row selected afterwards
    // select it again themselves.
    m_Items.SetN(0, true);
    try
    {
        ListFolder(m_CurrentFolder, m_Items);
    }
    catch (const T_YRB_Exception&)
    {
        m_Items.SetN(0, true);
        ReportDiskError();
        return;
    }
    // Rows are added in the order of m_Items, which keeps row i and m_Items[i] the same entry.
    for (size_t i = 0; i < m_Items.GetN(); ++i)
    {
        const size_t szRow = m_pFilesList->AddItem(false);
        m_pFilesList->SetItem(szRow, COLUMN_NAME, m_Items[i].m_Name);
        m_pFilesList->SetItem(szRow, COLUMN_TYPE, GetShortFileTypeDesc(m_Items[i].m_Type));
        m_pFilesList->SetItem(szRow, COLUMN_SIZE, GetSizeText(m_Items[i].m_szSize));
        m_pFilesList->DrawItem(szRow);
    }
    m_pFilesList->Redraw(false);
}

void TFilesScreen::ListFolder(const YString& CurrentFolder, TArray<TItem, false>& Items)
{
    const YString Folder = YString(PROJECT_FOLDER) + CurrentFolder;
    TArray<TItem, false> Found;
    AddFolders(Folder, Found);
    AddFiles(Folder, CurrentFolder, Found);
    Found.Sort(CompareQSortFunction<TItem>);
    // The caller's array is emptied only once listing and sorting are done, so a listing error
    // thrown above leaves it untouched.
    Items.SetN(0, true);
    // Added after the sort so that it stays at row 0, where IsUpEntry expects it.
    if (!CurrentFolder.IsEmpty())
        Items.Add(1) = MakeItem(UP_ENTRY, UP_ENTRY, FT_FOLDER, 0);
    for (size_t i = 0; i < Found.GetN(); ++i)
        Items.Add(1) = Found[i];
}

uint32_t TFilesScreen::GetFolderSize(const YString& Folder)
{
    YStrings Files;
    EnlistFiles(Folder + "*", Files, true, true);
    uint32_t szSize = 0;
    for (TListIterator<YString> F = Files.GetFirst(); F.IsValid(); F = F.GetNext())
        if (!GetFileNameName(*F).IsEmpty())
            szSize += FileSize(*F);
    GetErrorText() = "";
    return szSize;
}

YString TFilesScreen::GetSizeText(uint32_t szSize)
{
    if (szSize > LARGEST_KB_SIZE)
        return YString::Formatted("%u MB", szSize >> 20);
    // Sizes are rounded down: 1,048,575 bytes give "1023 KB", and 2,621,440 give "2 MB" above.
    // Anything below 2 KB, the 0 of the ".." entry included, reads "1 KB".
    return YString::Formatted("%u KB", std::max(1u, szSize >> 10));
}

YString TFilesScreen::GetShortFileTypeDesc(TFileType Type)
{
    static const char* const DESCS[] = {"2D", "3D", "ZEP", "IMG", "Dir", "LOG", "???"};
    if (Type >= sizeof(DESCS) / sizeof(DESCS[0]))
        ThrowFailureCondition(FILES_SCREEN_SOURCE, FILE_TYPE_DESC_LINE);
    return DESCS[Type];
}

// The bar keeps its value when the disk cannot be asked.
void TFilesScreen::UpdateFreeSpaceBar()
{
    const double dUsed = 1 - GetProjectsFreeSpace();
    // NaN from GetProjectsFreeSpace carries through the subtraction. It would also pass both
    // comparisons below as false and end up in the bar.
    if (std::isnan(dUsed))
        return;
    TProgressBarSDL_Control& Bar = *m_pFreeSpaceBar;
    // Taken before m_dValue changes, since DynamicRedraw needs the width now on the screen as well
    // as the new one.
    const int iOld = Bar.GetFillWidth(Bar.m_dValue);
    Bar.m_dValue = dUsed;
    // Snaps and clamps in one step: a used share of 1e-9 or of -0.1 becomes 0, and the test below
    // does the same at the full end.
    if (Bar.m_dValue < Bar.m_dMin + BAR_TOLERANCE)
        Bar.m_dValue = Bar.m_dMin;
    if (Bar.m_dValue > Bar.m_dMax - BAR_TOLERANCE)
        Bar.m_dValue = Bar.m_dMax;
    Bar.DynamicRedraw(iOld, Bar.GetFillWidth(Bar.m_dValue));
}

// A control switched off loses the focus; the knob then starts from Back.
void TFilesScreen::UpdateInterface()
{
    const size_t szItems = m_Items.GetN();
    const bool bSelected = SelectedRow() != YRB_NPOS;
    m_Interface[CONTROL_FILES_BROWSE]->Enable(szItems > 0);
    m_Interface[CONTROL_FILES_OPEN]->Enable(bSelected);
    m_Interface[CONTROL_FILES_MARK]->Enable(szItems > 0 && !InFolder());
    // Inside a folder ".." is always one of the items, so there must be a second one for anything
    // to be deletable.
    m_Interface[CONTROL_FILES_DELETE]->Enable(bSelected && (!InFolder() || szItems > 1));
    m_Interface[CONTROL_FILES_EXPORT]->Enable(bSelected && !InFolder());
    if (!m_Interface.m_FocusedControl.IsValid())
        Focus(CONTROL_CANCEL);
}

void TFilesScreen::ReportDiskError()
{
    ShowMessage(String(STRING_ERROR_CAPTION), String(STRING_DISK_ERROR), nullptr, nullptr);
    m_Interface.Deactivate(6);
}

void TFilesScreen::SelectItemCallback(unsigned, unsigned uNewRow)
{
    if (uNewRow == UINT_MAX)
        return;
    TItem& Item = m_Items[uNewRow];
    // A toggle, not a set: moving over a row and back onto it takes the mark off again.
    Item.m_bMarked = !Item.m_bMarked;
    const unsigned uColor = Item.m_bMarked ? m_MarkedItemColor : UINT_MAX;
    m_pFilesList->SetItemColor(uNewRow, YRB_NPOS, uColor, uColor);
}

// The list calls back through a plain function pointer; pParam must be the TFilesScreen that Mark
// registered along with it.
void TFilesScreen::StaticSelectItemCallback(unsigned uOldRow, unsigned uNewRow, void* pParam)
{
    static_cast<TFilesScreen*>(pParam)->SelectItemCallback(uOldRow, uNewRow);
}

size_t TFilesScreen::SelectedRow() const
{
    return m_pFilesList->GetSelectedItem();
}

void TFilesScreen::SelectRow(size_t szRow)
{
    // Rows remembered from before a refresh may no longer exist; those past the end are ignored
    // and nothing is selected.
    if (szRow < m_Items.GetN())
        m_pFilesList->SelectItem(szRow, true);
}

void TFilesScreen::Focus(unsigned uID)
{
    m_Interface.SetFocus(m_Interface.GetControl(uID), false);
}

bool TFilesScreen::IsUpEntry(size_t szRow) const
{
    return InFolder() && szRow == 0;
}

const YString& TFilesScreen::String(unsigned uID) const
{
    return g_ProjectDeviceGlobals.m_Resources.GetString(uID);
}

void TFilesScreen::Browse()
{
    // The list is enabled only while the operator moves in it. It must be enabled before it gets
    // the focus, and the button takes the focus back after the list is disabled, because disabling
    // a control drops its focus.
    m_pFilesList->Enable(true);
    Focus(CONTROL_FILES_LIST);
    m_pFilesList->EnterSelectMode();
    m_pFilesList->Enable(false);
    Focus(CONTROL_FILES_BROWSE);
    // Ending on ".." leaves the folder at once; any other row just stays selected for the
    // commands.
    if (IsUpEntry(SelectedRow()))
        GoUp();
}

namespace
{

// The list's selection callback of the thread for the time of a marking.
class TSelectCallbackScope
{
public:
    TSelectCallbackScope(T_SDL_TLS_Item::TSelectItemCallback pCallback, void* pParam)
        : m_Item(T_SDL_TLS_Item::Get()), m_pCallback(m_Item.m_pSelectItemCallback),
          m_pParam(m_Item.m_pSelectItemCallbackParam)
    {
        m_Item.m_pSelectItemCallback = pCallback;
        m_Item.m_pSelectItemCallbackParam = pParam;
    }
    // Restoring in the destructor puts the previous callback back even when the select mode is
    // left by an exception.
    ~TSelectCallbackScope()
    {
        m_Item.m_pSelectItemCallback = m_pCallback;
        m_Item.m_pSelectItemCallbackParam = m_pParam;
    }
    TSelectCallbackScope(const TSelectCallbackScope&) = delete;
    TSelectCallbackScope& operator=(const TSelectCallbackScope&) = delete;

private:
    // Must stay declared first: members are initialized in this order, and the two below are read
    // through it.
    T_SDL_TLS_Item& m_Item;
    T_SDL_TLS_Item::TSelectItemCallback m_pCallback;
    void* m_pParam;
};

} // namespace

// The row selected when marking starts changes its mark at once; the select
// mode picks row 0 itself when none is.
void TFilesScreen::Mark()
{
    const TSelectCallbackScope Scope(StaticSelectItemCallback, this);
    m_pFilesList->Enable(true);
    Focus(CONTROL_FILES_LIST);
    // Read before EnterSelectMode, which would otherwise have picked row 0 already. The starting
    // row is toggled by a direct call, as the selection does not move onto it.
    const size_t szRow = SelectedRow();
    if (szRow != YRB_NPOS && m_Items.GetN() > 0)
        SelectItemCallback(UINT_MAX, static_cast<unsigned>(szRow));
    m_pFilesList->EnterSelectMode();
    m_pFilesList->Enable(false);
    Focus(CONTROL_FILES_MARK);
}

void TFilesScreen::EnterFolder(size_t szRow)
{
    // Kept so that GoUp can select this folder again in the top list.
    m_szFolderRow = szRow;
    // The name is copied out before UpdateFilesList empties m_Items. The closing slash lets paths
    // be built by simple joining.
    m_CurrentFolder = m_Items[szRow].m_Name + "/";
    UpdateFilesList();
    Focus(CONTROL_FILES_BROWSE);
}

void TFilesScreen::GoUp()
{
    // An empty folder name means the top of the disk; it has to be set before the refresh, which
    // lists whatever m_CurrentFolder says.
    m_CurrentFolder = "";
    UpdateFilesList();
    SelectRow(m_szFolderRow);
}
