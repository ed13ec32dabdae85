// The file list on the bench's project disk with the English interface: the
// listing (which entries, in which order, with which size), marking and the
// buttons it enables, entering folders, and the commands: delete per entry
// type, export to and import from a simulated USB stick through the real
// command runner, whatever the file names hold, and open.

#include "app/files_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_transfer.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/folders.h"
#include "YRB_YTL/process.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/project.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/drawn_lines.h"
#include "support/grid_recording.h"
#include "support/hang_limit.h"
#include "support/stored_profile.h"
#include "support/usb_stick.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string DISK = "/mnt/hda1/";
const std::string STICK_FOLDER = USB_EXPORT_FOLDER;

using TStrings = std::vector<std::string>;

void WriteFile(const std::string& Path, size_t szBytes)
{
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << std::string(szBytes, 'x');
}

void WriteDisk(const std::string& Name, size_t szBytes = 1)
{
    WriteFile(DISK + Name, szBytes);
}

std::set<std::string> Entries(const std::string& Folder)
{
    std::set<std::string> Names;
    if (fs::is_directory(Folder))
        for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
            Names.insert(Entry.path().filename().string());
    return Names;
}

bool OnDisk(const std::string& Name)
{
    return fs::exists(DISK + Name);
}

// An item as "name type size", as its row shows it.
std::string Row(const TFilesScreen::TItem& Item)
{
    return Text(Item.m_Name) + " " + Text(TFilesScreen::GetShortFileTypeDesc(Item.m_Type)) + " " +
           Text(TFilesScreen::GetSizeText(Item.m_szSize));
}

TStrings Listed(const char* pszFolder)
{
    TArray<TFilesScreen::TItem, false> Items;
    TFilesScreen::ListFolder(pszFolder, Items);
    TStrings Rows;
    for (size_t i = 0; i < Items.GetN(); ++i)
        Rows.push_back(Row(Items[i]));
    return Rows;
}

// The bounds of the pixels that differ between two pictures of the display,
// empty when none does.
std::string ChangedArea(const TImage& Before, const TImage& After)
{
    const TSize<unsigned> Size = Before.GetSize();
    if (!Before.HasPixels() || !After.HasPixels() || Size.width != After.GetSize().width ||
        Size.height != After.GetSize().height)
        return "no two pictures to compare";
    TRect<int> Bounds;
    for (unsigned y = 0; y < Size.height; ++y)
        for (unsigned x = 0; x < Size.width; ++x)
        {
            const TPoint<unsigned> Point(x, y);
            if (Before.GetPixel(Point) == After.GetPixel(Point))
                continue;
            const int iX = static_cast<int>(x), iY = static_cast<int>(y);
            if (!Bounds.IsValid())
                Bounds = TRect<int>(iX, iY, iX + 1, iY + 1);
            Bounds.left = std::min(Bounds.left, iX);
            Bounds.right = std::max(Bounds.right, iX + 1);
            Bounds.bottom = iY + 1;
        }
    return Bounds.IsValid() ? RectText(Bounds) : "";
}

class TFiles : public TKnobScreen<TFilesScreen>
{
public:
    // Browsing: the selection moves that many rows down from where it
    // stands (row 0 when none is selected), or up.
    void Choose(size_t szRows)
    {
        Press(CONTROL_FILES_BROWSE, AndPush(std::vector<SDLKey>(szRows, SDLK_LEFT)));
    }
    void ChooseUp(size_t szRows)
    {
        Press(CONTROL_FILES_BROWSE, AndPush(std::vector<SDLKey>(szRows, SDLK_RIGHT)));
    }

    // Marking from the selected row, the knob then moving as given.
    void MarkMoving(std::vector<SDLKey> Turns)
    {
        Press(CONTROL_FILES_MARK, AndPush(std::move(Turns)));
    }

    void Leave()
    {
        Press(CONTROL_CANCEL);
        Until([] { return false; });
    }

    TStrings Names() const
    {
        TStrings Names;
        for (size_t i = 0; i < m_Items.GetN(); ++i)
            Names.push_back(Text(m_Items[i].m_Name));
        return Names;
    }

    std::vector<size_t> Marked() const
    {
        std::vector<size_t> Rows;
        for (size_t i = 0; i < m_Items.GetN(); ++i)
            if (m_Items[i].m_bMarked)
                Rows.push_back(i);
        return Rows;
    }

    bool Enabled(unsigned uID) { return m_Interface[uID]->IsEnabled(); }

    // Browse, mark, open, delete, export as on or off.
    std::string Buttons()
    {
        std::string Flags;
        for (unsigned uID : {CONTROL_FILES_BROWSE, CONTROL_FILES_MARK, CONTROL_FILES_OPEN,
                             CONTROL_FILES_DELETE, CONTROL_FILES_EXPORT})
            Flags += Enabled(uID) ? '1' : '0';
        return Flags;
    }

    unsigned Focused() { return (*m_Interface.m_FocusedControl)->GetID(); }
    size_t Selected() const { return m_pFilesList->GetSelectedItem(); }
};

// The English interface, the shipped settings live, the project disk
// mounted and emptied.
class FilesScreen : public TAppScreenTest<>
{
protected:
    // The stand-in tools' calls on the stick since the test started, in
    // order.
    TStrings StickCalls() const
    {
        TStrings Calls;
        for (const std::string& Line : NewJournalLines())
            if (Line.find("/mnt/usb") != std::string::npos)
                Calls.push_back(Line);
        return Calls;
    }

    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        m_pDisk = std::make_unique<TMountedDisk>("/dev/hdc1", "/mnt/hda1");
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            fs::remove_all(Entry.path());
    }

    void TearDown() override
    {
        m_pDisk.reset();
        TAppScreenTest::TearDown();
    }

    // A CS project with that many profiles, its ".zep" listing them.
    static void StoreCSProject(const char* pszName, unsigned uProfiles)
    {
        TProject Project;
        ASSERT_TRUE(Project.Create(TProject::TSettings(g_ProjectDeviceGlobals.m_Settings, pszName,
                                                       PT_ZEP, 1.5, false, 0, 0)));
        ASSERT_TRUE(CreateFolder((DISK + pszName).c_str(), false));
        for (unsigned i = 0; i < uProfiles; ++i)
        {
            ASSERT_TRUE(Project.CreateCSProfile(true)) << Text(GetErrorText());
            ASSERT_TRUE(Project.UpdateHeaders()) << Text(GetErrorText());
        }
    }

    std::unique_ptr<TMountedDisk> m_pDisk;
};

// ---------------------------------------------------------------------------
// The listing

// Pictures by their extension (exactly as written), profiles and grids by
// their header and data, CS projects by their header, the folders of
// depth-slice series; in descending name order, letter case aside. Inside
// a folder the way up comes first.
TEST_F(FilesScreen, ListsTheUnitsEntriesInDescendingNameOrder)
{
    for (const char* pszName :
         {"a.bmp", "abc.tga", "ABC.jpg", "D.BMP", "X.qvh", "X.add", "Y.qvh", "Z.qvh", "notes.txt"})
        WriteDisk(pszName);
    WriteDisk("B.png", 3000);
    WriteDisk("c.log", 0);
    WriteDisk("X.qv3", 1048576);
    WriteDisk("Y_1.qv6", 1000);
    WriteDisk("Y_2.qv6", 2000);
    WriteDisk("Y_1.emm", 48);
    WriteDisk("ZEP_0001/ZEP_0001.zep", 100);
    WriteDisk("ZEP_0001/ZEP_0001_P01.qvh", 1000);
    WriteDisk("ZEP_0001/ZEP_0001_P01.qv3", 2048);
    WriteDisk("ZEP_0001/.hidden", 1 << 20);
    WriteDisk("ZEP_0001/sub/big", 1 << 21);
    WriteDisk("ZEP_0002/ZEP_0002_P01.qv3");
    WriteDisk("Images/a.png");
    WriteDisk("3D_0001_S001/3D_0001_S001_001.png", 3072);
    EXPECT_EQ(Listed(""),
              (TStrings{"ZEP_0001 ZEP 3 KB", "Y 3D 2 KB", "X 2D 1 MB", "c LOG 1 KB", "B IMG 2 KB",
                        "abc IMG 1 KB", "ABC IMG 1 KB", "a IMG 1 KB", "3D_0001_S001 Dir 3 KB"}));
    EXPECT_EQ(Listed("ZEP_0001/"), (TStrings{".. Dir 1 KB", "ZEP_0001_P01 2D 2 KB"}));
    EXPECT_EQ(Listed("3D_0001_S001/"), (TStrings{".. Dir 1 KB", "3D_0001_S001_001 IMG 3 KB"}));
    TArray<TFilesScreen::TItem, false> Items;
    TFilesScreen::ListFolder("", Items);
    EXPECT_EQ("/mnt/hda1/ZEP_0001/ZEP_0001.zep", Text(Items[0].m_Path));
    EXPECT_EQ("/mnt/hda1/3D_0001_S001/", Text(Items[8].m_Path));
}

TEST(FileSizes, WholeKilobytesOfAtLeastOneThenWholeMegabytes)
{
    const struct
    {
        uint32_t szSize;
        const char* pszText;
    } Cases[] = {{0, "1 KB"},       {2047, "1 KB"},    {2048, "2 KB"},         {1048575, "1023 KB"},
                 {1048576, "1 MB"}, {3145727, "2 MB"}, {UINT32_MAX, "4095 MB"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.pszText, Text(TFilesScreen::GetSizeText(Case.szSize))) << Case.szSize;
    EXPECT_EQ("???", Text(TFilesScreen::GetShortFileTypeDesc(TFilesScreen::FT_UNKNOWN)));
    EXPECT_EQ("Failure condition at: files_screen , 262",
              ErrorTextOf([] { TFilesScreen::GetShortFileTypeDesc(TFilesScreen::TFileType(7)); }));
}

// ---------------------------------------------------------------------------
// The screen

// An empty disk leaves only Back and Import; a row chosen enables what works
// on it. Marking changes the mark of the chosen row at once and of every
// row the selection moves onto, also on its way back.
TEST_F(FilesScreen, MarkingChangesEveryRowTheSelectionMovesOnto)
{
    TFiles Empty;
    Empty.Do(
        [&]
        {
            EXPECT_EQ("00000", Empty.Buttons());
            EXPECT_EQ(CONTROL_CANCEL, Empty.Focused());
            EXPECT_TRUE(Empty.Enabled(CONTROL_FILES_IMPORT));
        });
    Empty.Leave();
    EXPECT_EQ(2, Empty.Run());

    for (const char* pszName : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"})
        WriteDisk(pszName);
    TFiles Screen;
    Screen.Do([&] { EXPECT_EQ("11000", Screen.Buttons()); });
    Screen.Choose(3);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(3u, Screen.Selected());
            EXPECT_EQ("11111", Screen.Buttons());
            EXPECT_EQ(CONTROL_FILES_BROWSE, Screen.Focused());
        });
    Screen.MarkMoving({SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT});
    Screen.Do(
        [&]
        {
            EXPECT_EQ((std::vector<size_t>{3, 5}), Screen.Marked());
            EXPECT_EQ(CONTROL_FILES_MARK, Screen.Focused());
            EXPECT_FALSE(Screen.m_pFilesList->IsEnabled());
            // The hidden sequence is taken and changes nothing.
            Screen.OnPassword(1);
        });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
}

// A CS project opens as its folder: the way up first, marking and export
// off, delete only with an entry beside the way up. Going up selects the
// folder's row again.
TEST_F(FilesScreen, AFolderIsEnteredAndLeftByTheWayUp)
{
    WriteDisk("b.png");
    StoreCSProject("ZEP_0001", 1);
    WriteDisk("3D_0002_S001/s.png");
    TFiles Screen;
    Screen.Do([&] { EXPECT_EQ((TStrings{"ZEP_0001", "b", "3D_0002_S001"}), Screen.Names()); });
    Screen.Choose(0);
    Screen.Press(CONTROL_FILES_OPEN);
    Screen.Do(
        [&]
        {
            EXPECT_EQ("ZEP_0001/", Text(Screen.m_CurrentFolder));
            EXPECT_EQ((TStrings{"..", "ZEP_0001_P01"}), Screen.Names());
            EXPECT_EQ(CONTROL_FILES_BROWSE, Screen.Focused());
            EXPECT_EQ("10000", Screen.Buttons());
        });
    Screen.Choose(0);
    Screen.Do(
        [&]
        {
            EXPECT_EQ("", Text(Screen.m_CurrentFolder));
            EXPECT_EQ(0u, Screen.Selected());
        });
    Screen.Choose(2);
    Screen.Press(CONTROL_FILES_OPEN);
    Screen.Choose(1);
    Screen.Do([&] { EXPECT_EQ("10110", Screen.Buttons()); });
    Screen.ChooseUp(1);
    Screen.Do(
        [&]
        {
            EXPECT_EQ("", Text(Screen.m_CurrentFolder));
            EXPECT_EQ(2u, Screen.Selected());
            EXPECT_EQ("11111", Screen.Buttons());
        });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
}

// ---------------------------------------------------------------------------
// Delete

// Each kind of entry takes its own files, and only those: what must go and
// what goes when it is there.
TEST_F(FilesScreen, DeletingAnEntryRemovesTheFilesOfItsKind)
{
    const struct
    {
        const char* pszCase;
        TStrings Files;
        TStrings Kept;
    } Cases[] = {
        {"2D profile", {"P.qvh", "P.add", "P.qv3", "P.em", "P.mrk", "P.cor"}, {"P.qhd"}},
        {"2D profile without its optional files", {"P.qvh", "P.add", "P.qv3"}, {}},
        {"3D grid",
         {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6", "P_1.emm", "P_2.emm", "P_1.precalc",
          "P_2.precalc"},
         {"P.em"}},
        {"3D grid without EM and caches", {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6"}, {}},
        {"CS project", {"ZEP_P/ZEP_P.zep", "ZEP_P/ZEP_P_P01.qv3", "ZEP_P/x/y"}, {}},
        {"depth slices", {"3D_P/3D_P_S001.png", "3D_P/sub/a"}, {}},
        {"picture", {"P.jpg"}, {"P.jpeg"}},
        {"log", {"P.log"}, {"P.txt"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        for (const std::string& Name : Case.Files)
            WriteDisk(Name);
        for (const std::string& Name : Case.Kept)
            WriteDisk(Name);
        WriteDisk("0.png");
        TFiles Screen;
        Screen.Choose(0);
        Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN});
        Screen.Do([&] { EXPECT_EQ(0u, Screen.Selected()); });
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        std::set<std::string> Left = Entries(DISK);
        EXPECT_EQ(1u, Left.erase("0.png"));
        for (const std::string& Name : Case.Kept)
            EXPECT_EQ(1u, Left.erase(Name)) << Name;
        EXPECT_EQ(std::set<std::string>(), Left);
        fs::remove_all(DISK + "0.png");
        for (const std::string& Name : Case.Kept)
            fs::remove_all(DISK + Name);
    }
}

// What was marked goes after the question; the selection then stands on the
// first row marked, or the last row left, or row 0. Answered no, a row
// marked only for the question loses its mark again.
TEST_F(FilesScreen, AfterADeleteTheSelectionStaysNearTheFirstRowMarked)
{
    const struct
    {
        const char* pszCase;
        std::vector<size_t> Marked;
        size_t szSelected;
    } Cases[] = {
        {"rows 2 and 5 of ten", {2, 5}, 2},
        {"the last two", {8, 9}, 7},
        {"row 0", {0}, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        for (char c = 'a'; c <= 'j'; ++c)
            WriteDisk(std::string(1, c) + ".png");
        TFiles Screen;
        size_t szAt = 0;
        for (const size_t szRow : Case.Marked)
        {
            Screen.Choose(szRow - szAt);
            Screen.MarkMoving({});
            szAt = szRow;
        }
        Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN});
        Screen.Do(
            [&]
            {
                EXPECT_EQ(10 - Case.Marked.size(), Screen.Names().size());
                EXPECT_EQ(Case.szSelected, Screen.Selected());
                EXPECT_TRUE(Screen.Marked().empty());
            });
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        for (const auto& Entry : fs::directory_iterator(DISK))
            fs::remove_all(Entry.path());
    }

    WriteDisk("a.png");
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Choose(0);
    Screen.Press(CONTROL_FILES_DELETE, {SDLK_RETURN});
    Screen.Do([&] { EXPECT_TRUE(Screen.Marked().empty()); });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_TRUE(OnDisk("a.png"));
    EXPECT_TRUE(Drawn.Drew(Lines({"Question", "Delete the chosen entries?\nEntries: 1"})))
        << Drawn.Describe();
}

// A file that is already gone counts as removed: a profile or a grid without
// its ".add" goes whole, and the delete goes on with the next entry.
TEST_F(FilesScreen, AnEntryMissingAFileIsDeletedWhole)
{
    for (const char* pszName : {"c.png", "b.qvh", "b.qv3", "b.mrk", "g.qvh", "g_1.qv6", "g_2.qv6",
                                "g_1.emm", "g_1.precalc", "a.png"})
        WriteDisk(pszName);
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Do([&] { EXPECT_EQ((TStrings{"g", "c", "b", "a"}), Screen.Names()); });
    Screen.Choose(0);
    Screen.MarkMoving({SDLK_LEFT, SDLK_LEFT, SDLK_LEFT});
    Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ(TStrings(), Screen.Names()); });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_EQ(std::set<std::string>(), Entries(DISK));
    EXPECT_FALSE(Drawn.Drew({"Error"})) << Drawn.Describe();
}

// Any other file that must go and cannot ends the command at its entry with
// the error: the entries before it are gone, the ones after it stay, the
// list is read again and the screen stays.
TEST_F(FilesScreen, AnEntryThatCannotBeDeletedStopsTheDeleteThere)
{
    // A folder in the place of "b"'s ".add", with a file in it.
    for (const char* pszName : {"c.png", "b.qvh", "b.add/x", "b.qv3", "a.png"})
        WriteDisk(pszName);
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Choose(0);
    Screen.MarkMoving({SDLK_LEFT, SDLK_LEFT});
    Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN});
    Screen.Do(
        [&]
        {
            EXPECT_EQ((TStrings{"a"}), Screen.Names());
            EXPECT_EQ(0u, Screen.Selected());
            EXPECT_EQ("", Text(GetErrorText()));
        });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_EQ((std::set<std::string>{"a.png", "b.add", "b.qv3"}), Entries(DISK));
    EXPECT_TRUE(Drawn.Drew({"Error", "Error deleting file \"/mnt/hda1/b.add\" (error code: "
                                     "0x00000027 - Directory not empty)."}))
        << Drawn.Describe();
}

// A profile of a CS project leaves the project's list with its files; a
// project whose header cannot be read is refused and keeps the profile.
TEST_F(FilesScreen, AProfileOfACSProjectLeavesItsHeader)
{
    StoreCSProject("ZEP_0001", 1);
    StoreCSProject("ZEP_0002", 2);
    // Cut inside its second profile's lines.
    const std::string Header = DISK + "ZEP_0002/ZEP_0002.zep";
    const std::string Whole = FileText(Header);
    std::ofstream(Header, std::ios::binary) << Whole.substr(0, Whole.rfind("X_ANGLE"));
    TDrawnLines Drawn;
    TFiles Screen;
    // ZEP_0001 is row 1, its profile row 1 of its folder.
    Screen.Choose(1);
    Screen.Press(CONTROL_FILES_OPEN);
    Screen.Choose(1);
    Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ((TStrings{".."}), Screen.Names()); });
    Screen.Choose(0);
    Screen.ChooseUp(1);
    Screen.Press(CONTROL_FILES_OPEN);
    Screen.Choose(1);
    // The refusal takes a push of its own.
    Screen.Press(CONTROL_FILES_DELETE, {SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ((TStrings{"..", "ZEP_0002_P02", "ZEP_0002_P01"}), Screen.Names()); });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_EQ((std::set<std::string>{"ZEP_0001.zep"}), Entries(DISK + "ZEP_0001"));
    const std::string Left = FileText(DISK + "ZEP_0001/ZEP_0001.zep");
    EXPECT_NE(std::string::npos, Left.find("NUMBER_OF_PROFILES:0")) << Left;
    EXPECT_EQ(std::string::npos, Left.find("ZEP_0001_P01")) << Left;
    EXPECT_TRUE(OnDisk("ZEP_0002/ZEP_0002_P02.qv3"));
    EXPECT_EQ(Whole.substr(0, Whole.rfind("X_ANGLE")), FileText(Header));
    EXPECT_TRUE(Drawn.Drew({"Error", "The CS project could not be opened."})) << Drawn.Describe();
}

} // namespace

namespace
{

// The progress notice's text at each copy the file list starts.
class TCopyTexts
{
public:
    explicit TCopyTexts(TFilesScreen& Screen) : m_Screen(Screen)
    {
        ms_pThis = this;
        m_pPrevious = SetShellCommandRunner(Run);
    }
    ~TCopyTexts()
    {
        SetShellCommandRunner(m_pPrevious);
        ms_pThis = nullptr;
    }
    TCopyTexts(const TCopyTexts&) = delete;
    TCopyTexts& operator=(const TCopyTexts&) = delete;

    TStrings m_Texts;

private:
    static int Run(const char* pszCommand)
    {
        if (std::string(pszCommand).rfind("cp ", 0) == 0)
            ms_pThis->m_Texts.push_back(Text(ms_pThis->m_Screen.m_pMessage->GetText()));
        return ms_pThis->m_pPrevious(pszCommand);
    }

    static inline TCopyTexts* ms_pThis = nullptr;
    TFilesScreen& m_Screen;
    TShellCommandRunner m_pPrevious;
};

} // namespace

// ---------------------------------------------------------------------------
// Export and import

// Every kind of entry reaches the stick's export folder whole, each file
// under its own name whatever characters it holds: cp gets each path as one
// quoted argument after "--", so a name that a shell would run creates
// nothing. The stick is mounted for the export alone.
TEST_F(FilesScreen, ExportCopiesEveryMarkedEntryUnderItsOwnNames)
{
    const std::string Odd = "-x it's a;b $(touch pwned)";
    for (const char* pszSuffix : {".qvh", ".add", ".qv3", ".mrk"})
        WriteDisk("2D_0001" + std::string(pszSuffix));
    for (const char* pszSuffix : {".qvh", ".add", ".qhd", "_1.qv6", "_2.qv6", "_1.precalc"})
        WriteDisk("3D_0002" + std::string(pszSuffix));
    for (const char* pszName : {"ZEP_0003.zep", "ZEP_0003_P01.qvh", "ZEP_0003_P01.qv3"})
        WriteDisk("ZEP_0003/" + std::string(pszName));
    for (const char* pszSuffix : {".qvh", ".add", ".qv3"})
        WriteDisk(Odd + pszSuffix);
    WriteDisk(Odd + ".png");
    WriteDisk("--preserve=all.log");
    WriteDisk("3D_0002_S001/`touch pwned`.png");
    const TStick Plugged(std::string(Path("stick")));
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Do([&] { EXPECT_EQ(7u, Screen.Names().size()); });
    Screen.Choose(0);
    Screen.MarkMoving(std::vector<SDLKey>(6, SDLK_LEFT));
    Screen.Press(CONTROL_FILES_EXPORT, {SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ(7u, Screen.Marked().size()) << "an export keeps the marks"; });
    Screen.Leave();
    testing::internal::CaptureStdout();
    EXPECT_EQ(2, Screen.Run());
    const std::string Printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(Drawn.Drew(Lines({"The export to the USB stick has ended."}))) << Drawn.Describe();
    EXPECT_EQ((TStrings{"mount -t vfat /dev/sda1 /mnt/usb", "umount /mnt/usb"}), StickCalls());
    const std::string Stick = TStick::Path("VORDAX");
    EXPECT_EQ(
        (std::set<std::string>{"2D_0001.qvh", "2D_0001.add", "2D_0001.qv3", "2D_0001.mrk",
                               "3D_0002.qvh", "3D_0002.add", "3D_0002.qhd", "3D_0002_1.qv6",
                               "3D_0002_2.qv6", "ZEP_0003", Odd + ".qvh", Odd + ".add",
                               Odd + ".qv3", Odd + ".png", "--preserve=all.log", "3D_0002_S001"}),
        Entries(Stick));
    EXPECT_EQ(3u, Entries(Stick + "/ZEP_0003").size());
    EXPECT_EQ((std::set<std::string>{"`touch pwned`.png"}), Entries(Stick + "/3D_0002_S001"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(OnDisk("pwned"));
    const std::pair<std::string, const char*> Copies[] = {
        {DISK + Odd + ".qvh", "--preserve=mode,timestamps"},
        {DISK + "--preserve=all.log", "-r"},
        {DISK + "3D_0002_S001/", "-r"}};
    for (const auto& Copy : Copies)
        EXPECT_NE(std::string::npos,
                  Printed.find("USBDevice::Write(): before: system(cp " + std::string(Copy.second) +
                               " -- " + Text(QuoteShellArgument(Copy.first.c_str())) +
                               " '/mnt/usb/VORDAX')\n"))
            << Copy.first << "\n"
            << Printed;
}

// The answers and failures of an export, each from a stick that already
// holds what the case says: the end message tells whether all went well.
TEST_F(FilesScreen, ExportEndsWithWhatBecameOfTheEntries)
{
    const std::string DONE = "The export to the USB stick has ended.";
    const std::string FAILED = "Not everything could be copied\nto the USB stick.";
    const struct
    {
        const char* pszCase;
        TStrings Disk;
        TStrings OnStick;
        std::vector<SDLKey> Answers;
        std::string End;
        std::set<std::string> Exported;
    } Cases[] = {
        {"a profile without its .add", {"P.qvh", "P.qv3"}, {}, {}, FAILED, {"P.qvh"}},
        {"a grid without EM",
         {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6"},
         {},
         {},
         DONE,
         {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6"}},
        {"a grid with EM",
         {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6", "P_1.emm", "P_2.emm"},
         {},
         {},
         DONE,
         {"P.qvh", "P.add", "P.qhd", "P_1.qv6", "P_2.qv6", "P_1.emm", "P_2.emm"}},
        {"on the stick, not replaced",
         {"P.qvh", "P.add", "P.qv3"},
         {"VORDAX/P.qvh"},
         {SDLK_RETURN},
         DONE,
         {"P.qvh"}},
        {"on the stick, replaced",
         {"P.qvh", "P.add", "P.qv3"},
         {"VORDAX/P.qvh"},
         {SDLK_RIGHT, SDLK_RETURN},
         DONE,
         {"P.qvh", "P.add", "P.qv3"}},
        {"on the stick, stopped",
         {"P.qvh", "P.add", "P.qv3"},
         {"VORDAX/P.qvh"},
         {SDLK_LEFT, SDLK_RETURN},
         DONE,
         {"P.qvh"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        for (const std::string& Name : Case.Disk)
            WriteDisk(Name, 2);
        fs::remove_all(std::string(Path("stick")));
        TStick Stick(std::string(Path("stick")), Case.OnStick);
        TDrawnLines Drawn;
        TFiles Screen;
        Screen.Choose(0);
        std::vector<SDLKey> Keys = Case.Answers;
        Keys.push_back(SDLK_RETURN);
        Screen.Press(CONTROL_FILES_EXPORT, Keys);
        Screen.Do([&] { EXPECT_TRUE(Screen.Marked().empty()); });
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        EXPECT_TRUE(Drawn.Drew(Lines({Case.End}))) << Drawn.Describe();
        EXPECT_EQ(Case.Exported, Entries(TStick::Path("VORDAX")));
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            fs::remove_all(Entry.path());
    }
}

// Without a stick the export says so and changes nothing.
TEST_F(FilesScreen, WithoutAStickNothingIsExportedOrImported)
{
    WriteDisk("a.png");
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Choose(0);
    Screen.Press(CONTROL_FILES_EXPORT, {SDLK_RETURN});
    Screen.Press(CONTROL_FILES_IMPORT, {SDLK_RETURN});
    Screen.Do([&] { EXPECT_FALSE(Screen.m_USB.IsConnected()); });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_TRUE(Drawn.Drew(Lines({"Error", "No USB stick was found.\nPlug it in and try again.",
                                  "Error", "No USB stick was found.\nPlug it in and try again."})))
        << Drawn.Describe();
    EXPECT_EQ((std::set<std::string>{"a.png"}), Entries(DISK));
}

// Every file of the stick's import folder lands on the project disk under
// its own name, the notice counting them; a missing folder copies nothing.
TEST_F(FilesScreen, ImportCopiesEveryFileOfTheImportFolder)
{
    const TStrings Names = {"a b.png", "-rf", "$(touch pwned).log"};
    TStrings OnStick;
    for (const std::string& Name : Names)
        OnStick.push_back("VORDAX_DL/" + Name);
    OnStick.push_back("VORDAX_DL/sub/deeper.png");
    {
        TStick Stick(std::string(Path("stick")), OnStick);
        TFiles Screen;
        std::unique_ptr<TCopyTexts> pTexts;
        Screen.Do([&] { pTexts = std::make_unique<TCopyTexts>(Screen); });
        Screen.Press(CONTROL_FILES_IMPORT);
        Screen.Do(
            [&]
            {
                EXPECT_EQ(
                    (TStrings{"Download files to monitor: 1/3", "Download files to monitor: 2/3",
                              "Download files to monitor: 3/3"}),
                    pTexts->m_Texts);
                pTexts.reset();
                EXPECT_FALSE(Screen.m_pMessage->IsVisible());
                EXPECT_EQ((TStrings{"a b", "$(touch pwned)"}), Screen.Names());
            });
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
    }
    EXPECT_EQ((std::set<std::string>(Names.begin(), Names.end())), Entries(DISK));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ((TStrings{"mount -t vfat /dev/sda1 /mnt/usb", "umount /mnt/usb"}), StickCalls());

    for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
        fs::remove_all(Entry.path());
    fs::remove_all(std::string(Path("stick")));
    TStick Empty(std::string(Path("stick")), {"other/a.png"});
    TFiles Screen;
    Screen.Press(CONTROL_FILES_IMPORT);
    Screen.Do([&] { EXPECT_FALSE(Screen.m_pMessage->IsVisible()); });
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_EQ(std::set<std::string>(), Entries(DISK));
}

// A project or a file of a stored one's name replaces it only when the
// operator says so: pictures of two units may share a name. A project goes
// whole: the stored one's files go first, so that no profile or grid is
// left mixed from two recordings. A grid that lands keeps no cache of
// another grid. Only files that could not be copied are reported at the
// end, never those the operator kept. On the disk afterwards each name is
// tagged with where its file came from: "unit" (stored before), "stick", or
// "folder".
TEST_F(FilesScreen, ImportReplacesAStoredProjectOrFileOnlyWhenTold)
{
    const std::vector<std::string> REPORT =
        Lines({"Error", "Not every file could be copied\nfrom the USB stick."});
    const TStrings PROFILE = {"P.qvh", "P.add", "P.qv3"};
    const TStrings STORED_PROFILE = {"P.qvh", "P.add", "P.qv3", "P.em", "P.mrk", "P.cor"};
    const TStrings GRID = {"G.qvh", "G.add", "G.qhd", "G_1.qv6", "G_2.qv6"};
    const std::set<std::string> PROFILE_FROM_STICK = {"P.qvh stick", "P.add stick", "P.qv3 stick"};
    const std::set<std::string> STORED_PROFILE_KEPT = {"P.qvh unit", "P.add unit", "P.qv3 unit",
                                                       "P.em unit",  "P.mrk unit", "P.cor unit"};
    const std::set<std::string> GRID_FROM_STICK = {"G.qvh stick", "G.add stick", "G.qhd stick",
                                                   "G_1.qv6 stick", "G_2.qv6 stick"};
    const std::vector<SDLKey> NO = {SDLK_RETURN}, YES = {SDLK_RIGHT, SDLK_RETURN},
                              STOP = {SDLK_LEFT, SDLK_RETURN}, PUSH = {SDLK_RETURN};
    const struct
    {
        const char* pszCase;
        TStrings Stored;
        TStrings OnStick;
        std::vector<std::vector<SDLKey>> Answers;
        // The project the one question names (any of them: the stick's
        // files come in no order), none without a question.
        TStrings Asked;
        bool bReported;
        std::set<std::string> Left;
    } Cases[] = {
        {"a new profile", {}, PROFILE, {}, {}, false, PROFILE_FROM_STICK},
        {"a stored profile kept",
         STORED_PROFILE,
         {"P.qvh", "P.add", "P.qv3", "a.png"},
         {NO},
         {"P"},
         false,
         {"P.qvh unit", "P.add unit", "P.qv3 unit", "P.em unit", "P.mrk unit", "P.cor unit",
          "a.png stick"}},
        {"a stored profile kept and a file not copied",
         {"P.qvh", "P.add", "P.qv3", "d.png/x"},
         {"P.qvh", "P.add", "P.qv3", "d.png"},
         {NO, PUSH},
         {"P"},
         true,
         {"P.qvh unit", "P.add unit", "P.qv3 unit", "d.png folder"}},
        {"a stored profile replaced",
         STORED_PROFILE,
         {"P.qvh", "P.add", "P.qv3", "a.png"},
         {YES},
         {"P"},
         false,
         {"P.qvh stick", "P.add stick", "P.qv3 stick", "a.png stick"}},
        {"one file of a stored profile kept",
         STORED_PROFILE,
         {"P.mrk"},
         {NO},
         {"P"},
         false,
         STORED_PROFILE_KEPT},
        {"stopped",
         {"P.qvh", "P.add", "P.qv3", "Q.qvh", "Q.add", "Q.qv3"},
         {"P.qvh", "P.add", "P.qv3", "Q.qvh", "Q.add", "Q.qv3"},
         {STOP},
         {"P", "Q"},
         false,
         {"P.qvh unit", "P.add unit", "P.qv3 unit", "Q.qvh unit", "Q.add unit", "Q.qv3 unit"}},
        {"a stored picture kept",
         {"3D_0001_001.bmp"},
         {"3D_0001_001.bmp", "b.png"},
         {NO},
         {"3D_0001_001.bmp"},
         false,
         {"3D_0001_001.bmp unit", "b.png stick"}},
        {"a stored picture replaced",
         {"3D_0001_001.bmp"},
         {"3D_0001_001.bmp"},
         {YES},
         {"3D_0001_001.bmp"},
         false,
         {"3D_0001_001.bmp stick"}},
        {"stopped at a stored file",
         {"a.png", "b.log"},
         {"a.png", "b.log"},
         {STOP},
         {"a.png", "b.log"},
         false,
         {"a.png unit", "b.log unit"}},
        {"a folder of the file's name", {"d.png/x"}, {"d.png"}, {PUSH}, {}, true, {"d.png folder"}},
        {"a stored grid replaced",
         {"G.qvh", "G.add", "G.qhd", "G_1.qv6", "G_2.qv6", "G_1.emm", "G_2.emm", "G_1.precalc",
          "G_2.precalc"},
         GRID,
         {YES},
         {"G"},
         false,
         GRID_FROM_STICK},
        {"a new grid over caches left behind",
         {"G_1.precalc", "G_2.precalc"},
         {"G.qvh", "G.add", "G.qhd", "G_1.qv6", "G_2.qv6", "G_1.precalc"},
         {},
         {},
         false,
         GRID_FROM_STICK},
        {"only the caches of a stored grid's name",
         GRID,
         {"G_1.precalc", "G_2.precalc"},
         {},
         {},
         false,
         {"G.qvh unit", "G.add unit", "G.qhd unit", "G_1.qv6 unit", "G_2.qv6 unit"}},
        {"a stored profile that cannot be removed",
         {"P.qvh", "P.add/x", "P.qv3"},
         PROFILE,
         {YES, PUSH, PUSH},
         {"P"},
         true,
         {"P.add folder", "P.qv3 unit"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        for (const std::string& Name : Case.Stored)
            WriteDisk(Name);
        TStrings OnStick;
        for (const std::string& Name : Case.OnStick)
            OnStick.push_back("VORDAX_DL/" + Name);
        fs::remove_all(std::string(Path("stick")));
        const TStick Plugged(std::string(Path("stick")), OnStick);
        TDrawnLines Drawn;
        TFiles Screen;
        std::vector<SDLKey> Keys;
        for (const std::vector<SDLKey>& Answer : Case.Answers)
            Keys.insert(Keys.end(), Answer.begin(), Answer.end());
        Screen.Press(CONTROL_FILES_IMPORT, Keys);
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        EXPECT_EQ(0, Screen.DropKeys());
        std::set<std::string> Left;
        for (const std::string& Name : Entries(DISK))
        {
            const std::string Path = DISK + Name;
            Left.insert(Name + (fs::is_directory(Path)     ? " folder"
                                : fs::file_size(Path) == 1 ? " unit"
                                                           : " stick"));
        }
        EXPECT_EQ(Case.Left, Left);
        EXPECT_EQ(!Case.Asked.empty(), Drawn.Drew({"Replace it?"})) << Drawn.Describe();
        EXPECT_FALSE(Drawn.Drew({"Replace it?", "Replace it?"})) << Drawn.Describe();
        EXPECT_EQ(
            !Case.Asked.empty(),
            std::any_of(
                Case.Asked.begin(), Case.Asked.end(),
                [&](const std::string& Name) {
                    return Drawn.Drew(Lines({"Question", Name + " already exists.\nReplace it?"}));
                }))
            << Drawn.Describe();
        EXPECT_EQ(Case.bReported, Drawn.Drew(REPORT)) << Drawn.Describe();
        for (const fs::directory_entry& Entry : fs::directory_iterator(DISK))
            fs::remove_all(Entry.path());
    }
}

// The boxes that close an import leave the file list as it was drawn before
// the command: nothing of them stays, and every button, the list and the
// focus band are there again.
TEST_F(FilesScreen, TheImportsClosingBoxLeavesTheListDrawnWhole)
{
    const TStrings PROFILE = {"P.qvh", "P.add", "P.qv3"};
    const struct
    {
        const char* pszCase;
        TStrings OnStick;
        bool bStickStaysMounted;
        std::vector<SDLKey> Keys;
        std::string Box;
    } Cases[] = {
        {"a stored project kept", PROFILE, false, {SDLK_RETURN}, "Replace it?"},
        {"stopped", PROFILE, false, {SDLK_LEFT, SDLK_RETURN}, "Replace it?"},
        {"a file that could not be copied",
         {"d.png"},
         false,
         {SDLK_RETURN},
         "Not every file could be copied"},
        {"a stick that could not be released",
         {},
         true,
         {SDLK_RETURN},
         "The USB stick could not be released."},
    };
    for (const std::string& Name : PROFILE)
        WriteDisk(Name);
    WriteDisk("a.png");
    // Listed by no entry, and in the way of the stick's picture.
    WriteDisk("d.png/x");
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        TStrings OnStick;
        for (const std::string& Name : Case.OnStick)
            OnStick.push_back("VORDAX_DL/" + Name);
        fs::remove_all(std::string(Path("stick")));
        const TStick Plugged(std::string(Path("stick")), OnStick);
        TDrawnLines Drawn;
        TFiles Screen;
        TImage Before, After;
        Screen.Do(
            [&]
            {
                if (Case.bStickStaysMounted)
                    ScriptToolStatus("umount", 1, 32);
                Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_FILES_IMPORT),
                                            true);
                GrabSDL_Surface(Display(), Before);
            });
        std::vector<SDLKey> Keys = {SDLK_RETURN};
        Keys.insert(Keys.end(), Case.Keys.begin(), Case.Keys.end());
        Screen.Keys(Keys);
        Screen.Do([&] { GrabSDL_Surface(Display(), After); });
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        EXPECT_TRUE(Drawn.Drew({Case.Box})) << Drawn.Describe();
        EXPECT_EQ("", ChangedArea(Before, After));
        if (Case.bStickStaysMounted)
        {
            EXPECT_EQ(0, TOnBenchTest::Run("umount /mnt/usb"));
        }
    }
}

// A stick that does not unmount stays in use, and the end of an export or
// an import says that it must not be pulled yet, never that the export has
// ended. The next command, on the same list or once the list was left and
// entered again, uses the stick still mounted, never says that there is
// none, and releases it.
TEST_F(FilesScreen, AStickThatDoesNotUnmountIsNotReportedFree)
{
    const std::vector<std::string> IN_USE =
        Lines({"Error", "The USB stick could not be released.\nDo not pull it out yet."});
    const std::vector<std::string> DONE = Lines({"The export to the USB stick has ended."});
    const std::vector<std::string> NO_STICK = Lines({"No USB stick was found."});
    const struct
    {
        const char* pszCase;
        unsigned uCommand;
        bool bEnteredAgain;
        // The end message of the command that releases the stick.
        std::vector<std::string> End;
    } Cases[] = {
        {"export", CONTROL_FILES_EXPORT, false, DONE},
        {"import", CONTROL_FILES_IMPORT, false, {}},
        {"export on the list entered again", CONTROL_FILES_EXPORT, true, DONE},
        {"import on the list entered again", CONTROL_FILES_IMPORT, true, {}},
    };
    WriteDisk("a.png");
    const TStick Plugged(std::string(Path("stick")), {"VORDAX_DL/b.png"});
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        fs::remove(DISK + "b.png");
        const size_t szCallsBefore = StickCalls().size();
        TDrawnLines Drawn;
        const auto Release = [&](TFiles& Screen)
        {
            // The import before brought the stick's picture in: gone again,
            // it comes without a question.
            Screen.Do([] { fs::remove(DISK + "b.png"); });
            Screen.Press(Case.uCommand, Case.End.empty() ? std::vector<SDLKey>{}
                                                         : std::vector<SDLKey>{SDLK_RETURN});
            Screen.Do(
                [&]
                {
                    EXPECT_FALSE(fs::exists(STICK_FOLDER)) << "the stick is still mounted";
                    EXPECT_FALSE(Drawn.Drew(IN_USE)) << Drawn.Describe();
                    EXPECT_FALSE(Drawn.Drew(NO_STICK)) << Drawn.Describe();
                    EXPECT_TRUE(Drawn.Drew(Case.End)) << Drawn.Describe();
                });
        };
        TFiles Screen;
        Screen.Choose(0);
        Screen.Do([] { ScriptToolStatus("umount", 1, 32); });
        Screen.Press(Case.uCommand, {SDLK_RETURN});
        Screen.Do(
            [&]
            {
                EXPECT_TRUE(fs::exists(STICK_FOLDER)) << "the stick is no longer mounted";
                EXPECT_TRUE(Drawn.Drew(IN_USE)) << Drawn.Describe();
                EXPECT_FALSE(Drawn.Drew(DONE)) << Drawn.Describe();
                Drawn.Clear();
            });
        if (!Case.bEnteredAgain)
            Release(Screen);
        Screen.Leave();
        EXPECT_EQ(2, Screen.Run());
        if (Case.bEnteredAgain)
        {
            TFiles Again;
            Again.Choose(0);
            Release(Again);
            Again.Leave();
            EXPECT_EQ(2, Again.Run());
        }
        EXPECT_EQ(Case.uCommand == CONTROL_FILES_IMPORT, OnDisk("b.png"));
        const TStrings Calls = StickCalls();
        EXPECT_EQ(
            (TStrings{"mount -t vfat /dev/sda1 /mnt/usb", "umount /mnt/usb", "umount /mnt/usb"}),
            TStrings(Calls.begin() + static_cast<long>(szCallsBefore), Calls.end()));
    }
}

// ---------------------------------------------------------------------------
// Open

// Each kind opens in its own screen over the list, which selects the row
// again afterwards: a stored profile in the 2D profile screen, a grid in its
// evaluation, a picture in the viewer; a grid or a picture that cannot be
// read is reported and the list stays.
TEST_F(FilesScreen, EachEntryOpensInTheScreenThatShowsIt)
{
    Store2D_Profile("2D_0001");
    TGridRecording Grid;
    ASSERT_TRUE(Grid.Record("3D_0001")) << Text(GetErrorText());
    for (const char* pszName : {"3D_0009.qvh", "3D_0009_1.qv6", "3D_0009_2.qv6"})
        WriteDisk(pszName, 10);
    WriteDisk("bad.png", 100);
    fs::copy_file(std::string(YRB_DATA_FOLDER) + "images/logo.bmp", DISK + "logo.bmp");
    TDrawnLines Drawn;
    TFiles Screen;
    Screen.Do(
        [&] {
            EXPECT_EQ((TStrings{"logo", "bad", "3D_0009", "3D_0001", "2D_0001"}), Screen.Names());
        });
    Screen.Choose(4);
    // Each screen or box opened is closed with the push.
    Screen.Press(CONTROL_FILES_OPEN, {SDLK_RETURN});
    Screen.Do([&] { EXPECT_EQ(4u, Screen.Selected()); });
    // The evaluation is left by its leave button, one step back from its
    // first button.
    const std::vector<SDLKey> Close = {SDLK_RETURN}, LeaveEvaluation = {SDLK_RIGHT, SDLK_RETURN};
    for (size_t szRow : {3u, 2u, 1u, 0u})
    {
        Screen.ChooseUp(1);
        Screen.Press(CONTROL_FILES_OPEN, szRow == 3 ? LeaveEvaluation : Close);
        Screen.Do([&, szRow] { EXPECT_EQ(szRow, Screen.Selected()); });
    }
    Screen.Leave();
    EXPECT_EQ(2, Screen.Run());
    EXPECT_TRUE(Drawn.Drew(Lines({"Free disk space:", Text(GetLanguageString(STRING_3D_PROCESSING)), "Error",
                                  "The 3D grid could not be opened.", "Error"})))
        << Drawn.Describe();
}
