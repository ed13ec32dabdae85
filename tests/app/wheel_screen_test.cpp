// The wheel list from the English interface file on the bench: the refusals
// of names and changes as plain tables, the rows, deleting wheels (the
// default moving, a failed save shown in the list's message control), and
// calibrations run by the knob against the CU simulator's wheel counter
// (refused names, a failed save read back, a failed reload, the wheel in
// use added, calibrated again and deleted under a settings copy that a
// screen registered). Last, a wheel calibrated over a known distance,
// saved, made current and used by a wheel-mode recording.

#include "app/wheel_screen.h"

#include "YRB_SDL/list_control.h"
#include "YRB_YTL/file.h"
#include "app/2d_project_screen.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/cu_link_fixture.h"
#include "support/live_settings.h"
#include "support/measuring_bench.h"
#include "support/wheel_screens.h"
#include "support/ytl_text.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

TCfg& Cfg()
{
    return g_ProjectDeviceGlobals.m_Cfg;
}

// A wheel as the list shows it.
struct TRow
{
    std::string Name;
    std::string Pulses;
    std::string Direction;

    bool operator==(const TRow& Row) const
    {
        return Name == Row.Name && Pulses == Row.Pulses && Direction == Row.Direction;
    }
};

std::ostream& operator<<(std::ostream& Stream, const TRow& Row)
{
    return Stream << Row.Name << " " << Row.Pulses << " " << Row.Direction;
}

// The live configuration's wheels as rows.
std::vector<TRow> CfgRows()
{
    std::vector<TRow> Rows;
    for (TListConstIterator<TWheel> W = Cfg().m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
        Rows.push_back({Text(W->m_Name), Text(YString::Formatted("%.2f", W->m_dPulsesPerMeter)),
                        W->m_bIsReverse ? "-" : "+"});
    return Rows;
}

// The names of the wheels in the saved "main.conf", in file order; "(none)"
// without the file, "(unreadable)" for a file that does not load.
std::vector<std::string> SavedWheels()
{
    if (!FileExists(SAVED_CFG.c_str()))
        return {"(none)"};
    TCfg Saved;
    if (!ErrorTextOf([&] { Saved.Load(SAVED_CFG.c_str()); }).empty())
        return {"(unreadable)"};
    std::vector<std::string> Names;
    for (TListConstIterator<TWheel> W = Saved.m_Wheels.GetFirst(); W.IsValid(); W = W.GetNext())
        Names.push_back(Text(W->m_Name));
    return Names;
}

const TWheel* WheelNamed(const char* pszName)
{
    return FindRecord<TWheel>(Cfg().m_Wheels, pszName, nullptr);
}

class TListScreen : public TKnobScreen<TWheelScreen>
{
public:
    // The row chosen from the list with the knob.
    void Choose(size_t szRow)
    {
        Press(CONTROL_WHEEL_BROWSE);
        Keys(std::vector<SDLKey>(szRow, SDLK_LEFT));
        Keys({SDLK_RETURN});
    }

    std::vector<TRow> Rows() const
    {
        std::vector<TRow> Rows;
        for (size_t i = 0; i < m_pList->GetItemCount(); ++i)
            Rows.push_back({Text(m_pList->GetItem(i, 0)), Text(m_pList->GetItem(i, 1)),
                            Text(m_pList->GetItem(i, 2))});
        return Rows;
    }
};

// One run of the calibration screen as the knob works it: typing the name
// (none: the name stays), a count from the CU and accepting, then the push
// for the box that follows, if any; or cancelling.
struct TRound
{
    bool bAccept;
    std::string Name;
    int nCount;
    bool bBox;
};

// A replaced file lands broken: saving reports success, reading it back
// fails.
int LandBroken(const char* pszFrom, const char* pszTo)
{
    std::ofstream(pszTo) << "Wheels\n{\n";
    return remove(pszFrom);
}

int FailRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

// The replacement of files as the case has it for the life of the object.
class TReplaceFileFault
{
public:
    explicit TReplaceFileFault(int (*pRename)(const char*, const char*))
        : m_Saved(g_ReplaceFileCalls)
    {
        if (pRename)
            g_ReplaceFileCalls.m_pRename = pRename;
    }
    ~TReplaceFileFault() { g_ReplaceFileCalls = m_Saved; }
    TReplaceFileFault(const TReplaceFileFault&) = delete;
    TReplaceFileFault& operator=(const TReplaceFileFault&) = delete;

private:
    TReplaceFileCalls m_Saved;
};

// The keys of calibration runs, given once the CU shows what the screen
// does: each run prepares the counter (and each start again), and a count
// shows once a read came after the counter was set.
class TCalibrationKeys
{
public:
    explicit TCalibrationKeys(TCuSimulator& Sim) : m_Sim(Sim) {}

    std::vector<TKeyDriver::TStep> Steps(const std::vector<TRound>& Rounds)
    {
        std::vector<TKeyDriver::TStep> Steps;
        for (const TRound& Round : Rounds)
            Round.bAccept ? Accept(Steps, Round) : Cancel(Steps);
        return Steps;
    }

    size_t Count(unsigned short wCode) { return CountCommands(m_Sim.Journal(), wCode); }

private:
    void Cancel(std::vector<TKeyDriver::TStep>& Steps)
    {
        const size_t nRun = ++m_nPrepared;
        Steps.push_back(
            {"a calibration run to cancel", [this, nRun] { return Count(WHEEL_MODE_CODE) >= nRun; },
             [] { PushKeys(AndPush(CalibrationTurns(CONTROL_WHEEL_NAME, CONTROL_CANCEL))); }});
    }

    void Accept(std::vector<TKeyDriver::TStep>& Steps, const TRound& Round)
    {
        const size_t nRun = ++m_nPrepared;
        ++m_nPrepared;
        auto pReads = std::make_shared<size_t>(0);
        Steps.push_back({"a calibration run to count in",
                         [this, nRun] { return Count(WHEEL_MODE_CODE) >= nRun; },
                         [Round]
                         {
                             std::vector<SDLKey> Keys =
                                 Round.Name.empty() ? std::vector<SDLKey>() : NameKeys(Round.Name);
                             const std::vector<SDLKey> Turns = AndPush(
                                 CalibrationTurns(CONTROL_WHEEL_NAME, CONTROL_WHEEL_START_STOP));
                             Keys.insert(Keys.end(), Turns.begin(), Turns.end());
                             PushKeys(Keys);
                         }});
        Steps.push_back({"the counting started",
                         [this, nRun] { return Count(WHEEL_MODE_CODE) >= nRun + 1; },
                         [this, Round, pReads]
                         {
                             m_Sim.TurnWheel(Round.nCount);
                             *pReads = Count(WHEEL_POSITION_CODE);
                         }});
        Steps.push_back({"the count",
                         [this, pReads] { return Count(WHEEL_POSITION_CODE) > *pReads; },
                         [Round]
                         {
                             std::vector<SDLKey> Keys =
                                 AndPush(CalibrationTurns(CONTROL_WHEEL_START_STOP, CONTROL_OK));
                             Keys.insert(Keys.begin(), SDLK_RETURN);
                             if (Round.bBox)
                                 Keys.push_back(SDLK_RETURN);
                             PushKeys(Keys);
                         }});
    }

    TCuSimulator& m_Sim;
    size_t m_nPrepared = 0;
};

// The English interface, the shipped settings live, the link open to the CU
// simulator and the configuration disk on "/mnt/hda3", whose "main.conf"
// each test writes with the wheels it needs and loads as the live one.
class WheelList : public TAppScreenTest<TScriptedSinkBase, TCuLinkOnBenchTest>
{
protected:
    void SetUp() override
    {
        TAppScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ("", LoadShippedSettings());
        m_pDisk = std::make_unique<TConfigDisk>();
    }

    void TearDown() override
    {
        m_pDisk.reset();
        Live() = TSettings();
        Cfg() = TCfg();
        TAppScreenTest::TearDown();
    }

    // The wheels (name, pulses per metre, reverse, editable) saved as the
    // user's "main.conf" and loaded from it; the first is the default.
    static void UseWheels(const std::vector<TWheel>& Wheels)
    {
        TCfg Written(Cfg());
        Written.m_Wheels.SetN(0);
        for (const TWheel& Wheel : Wheels)
            Written.m_Wheels.AddLast(Wheel);
        Written.m_pDefaultWheel = &*Written.m_Wheels.GetFirst();
        Written.Save(SAVED_CFG.c_str());
        g_ProjectDeviceGlobals.ReloadCfg(SAVED_CFG.c_str());
    }

    static TWheel Wheel(const char* pszName, double dPulses, bool bReverse, bool bEditable)
    {
        TWheel Wheel;
        Wheel.m_Name = pszName;
        Wheel.m_dPulsesPerMeter = dPulses;
        Wheel.m_bHasDirection = true;
        Wheel.m_bIsReverse = bReverse;
        Wheel.m_bEditable = bEditable;
        return Wheel;
    }

    std::unique_ptr<TConfigDisk> m_pDisk;
};

} // namespace

// ---------------------------------------------------------------------------
// The refusals

// An empty name and the name of another wheel, letter case aside, are
// refused; a wheel calibrated again keeps its own name.
TEST(WheelNames, EmptyAndTakenNamesAreRefused)
{
    TCfg Cfg;
    for (const char* pszName : {"W1", "Cart"})
    {
        TWheel Wheel;
        Wheel.m_Name = pszName;
        ASSERT_TRUE(Cfg.AddWheel(Wheel));
    }
    const struct
    {
        const char* pszName;
        unsigned uIndex;
        unsigned uRefusal;
    } Cases[] = {
        {"", UINT_MAX, STRING_WHEEL_NAME_EMPTY},
        {"", 0, STRING_WHEEL_NAME_EMPTY},
        {"w1", UINT_MAX, STRING_WHEEL_NAME_TAKEN},
        {"W1", UINT_MAX, STRING_WHEEL_NAME_TAKEN},
        {"W1", 0, 0},
        {"w1", 0, 0},
        {"CART", 0, STRING_WHEEL_NAME_TAKEN},
        {"W2", UINT_MAX, 0},
        {"W2", 1, 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.uRefusal, WheelNameRefusal(Cfg, Case.pszName, Case.uIndex))
            << "\"" << Case.pszName << "\" for " << Case.uIndex;
}

// Calibrating again and deleting need a chosen, editable wheel; deleting
// also another wheel left.
TEST(WheelChanges, NeedAChosenEditableWheelAndAnotherOneLeftToDelete)
{
    TCfg Cfg;
    for (const bool bEditable : {true, false})
    {
        TWheel Wheel;
        Wheel.m_Name = bEditable ? "Own" : "Factory";
        Wheel.m_bEditable = bEditable;
        ASSERT_TRUE(Cfg.AddWheel(Wheel));
    }
    const struct
    {
        size_t szRow;
        bool bDelete;
        unsigned uRefusal;
    } Cases[] = {
        {YRB_NPOS, false, STRING_NO_WHEEL_SELECTED},
        {YRB_NPOS, true, STRING_NO_WHEEL_SELECTED},
        {1, false, STRING_WHEEL_NOT_EDITABLE},
        {1, true, STRING_WHEEL_NOT_EDITABLE},
        {0, false, 0},
        {0, true, 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.uRefusal, WheelChangeRefusal(Cfg, Case.szRow, Case.bDelete))
            << Case.szRow << " " << Case.bDelete;
    Cfg.RemoveWheel(1);
    EXPECT_EQ(STRING_LAST_WHEEL, WheelChangeRefusal(Cfg, 0, true));
    EXPECT_EQ(0u, WheelChangeRefusal(Cfg, 0, false));
}

// The factory's Standard and Cart wheels stay as they are, neither
// calibrated again nor deleted; its User wheel may be either.
TEST(WheelChanges, TheFactoryStandardAndCartWheelsAreKept)
{
    TCfg Factory;
    Factory.Load((std::string(YRB_DATA_FOLDER) + "main.conf").c_str());
    const struct
    {
        const char* pszName;
        unsigned uRefusal;
    } Cases[] = {
        {"Standard wheel", STRING_WHEEL_NOT_EDITABLE},
        {"Cart wheel", STRING_WHEEL_NOT_EDITABLE},
        {"User wheel", 0},
    };
    for (const auto& Case : Cases)
    {
        size_t szRow = 0;
        TListConstIterator<TWheel> Wheel = Factory.m_Wheels.GetFirst();
        for (; Wheel.IsValid() && !(Wheel->m_Name == Case.pszName); Wheel = Wheel.GetNext())
            ++szRow;
        ASSERT_TRUE(Wheel.IsValid()) << Case.pszName;
        for (const bool bDelete : {false, true})
            EXPECT_EQ(Case.uRefusal, WheelChangeRefusal(Factory, szRow, bDelete))
                << Case.pszName << (bDelete ? " deleted" : " calibrated again");
    }
}

// ---------------------------------------------------------------------------
// The list

// Each wheel a row: its name, its pulses per metre with two decimals and "-"
// for a reversed wheel, "+" else. Browsing chooses a row with the knob and
// gives the focus back to the browse button, the list out of reach again.
TEST_F(WheelList, EachWheelIsARowOfNamePulsesAndDirection)
{
    UseWheels({Wheel("W1", 98.765, true, true), Wheel("Standard", 1024, false, false)});
    TListScreen Screen;
    Screen.Do(
        [&]
        {
            const std::vector<TRow> Expected = {{"W1", "98.77", "-"}, {"Standard", "1024.00", "+"}};
            EXPECT_EQ(Expected, Screen.Rows());
            EXPECT_FALSE(Screen.m_pList->IsEnabled());
        });
    Screen.Choose(1);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(1u, Screen.m_pList->GetSelectedItem());
            EXPECT_FALSE(Screen.m_pList->IsEnabled());
            EXPECT_EQ(CONTROL_WHEEL_BROWSE, (*Screen.m_Interface.m_FocusedControl)->GetID());
        });
    Screen.Press(CONTROL_CANCEL);
    Screen.Until([] { return false; });
    EXPECT_EQ(1, Screen.Run());
}

// Deleting asks first. The wheels left keep their places and the default
// stays, unless it was deleted, when the first wheel left becomes it; the
// live settings that used the deleted wheel use the default. The file is
// saved at once. A wheel that may not be changed is refused with a notice.
TEST_F(WheelList, DeletingKeepsADefaultAndSavesAtOnce)
{
    const struct
    {
        const char* pszCase;
        size_t szRow;
        std::vector<SDLKey> Answer;
        std::vector<std::string> Left;
        std::string Default;
    } Cases[] = {
        {"a wheel not the default", 2, {SDLK_RIGHT, SDLK_RETURN}, {"W1", "Standard"}, "W1"},
        {"the default", 0, {SDLK_RIGHT, SDLK_RETURN}, {"Standard", "W2"}, "Standard"},
        {"answered no", 2, {SDLK_RETURN}, {"W1", "Standard", "W2"}, "W1"},
        {"a factory wheel", 1, {SDLK_RETURN}, {"W1", "Standard", "W2"}, "W1"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        UseWheels({Wheel("W1", 500, false, true), Wheel("Standard", 1024, false, false),
                   Wheel("W2", 700, true, true)});
        const std::string Deleted = Text(Cfg().m_Wheels.GetIndexed(Case.szRow)->m_Name);
        Live().m_pWheel = &*Cfg().m_Wheels.GetIndexed(Case.szRow);
        TListScreen Screen;
        Screen.Choose(Case.szRow);
        Screen.Press(CONTROL_WHEEL_DELETE, Case.Answer);
        Screen.Do(
            [&]
            {
                std::vector<std::string> Shown;
                for (const TRow& Row : Screen.Rows())
                    Shown.push_back(Row.Name);
                EXPECT_EQ(Case.Left, Shown);
            });
        EXPECT_EQ(0, Screen.Run());
        std::vector<std::string> Left;
        for (const TRow& Row : CfgRows())
            Left.push_back(Row.Name);
        EXPECT_EQ(Case.Left, Left);
        EXPECT_EQ(Case.Default, Text(Cfg().m_pDefaultWheel->m_Name));
        EXPECT_EQ(Case.Left, SavedWheels());
        const bool bGone = Case.Left.size() < 3;
        EXPECT_EQ(bGone ? Case.Default : Deleted, Text(Live().m_pWheel->m_Name));
        EXPECT_EQ(0, TListScreen::DropKeys());
    }
}

// A delete that cannot be saved says so in the list's message control,
// until a push; the wheel stays deleted, the file keeps it.
TEST_F(WheelList, AFailedSaveOfADeleteShowsInTheMessageControl)
{
    UseWheels({Wheel("W1", 500, false, true), Wheel("W2", 700, true, true)});
    TReplaceFileFault Fault(FailRename);
    TListScreen Screen;
    TMessageSDL_Control* pMessage =
        dynamic_cast<TMessageSDL_Control*>(Screen.m_Interface[CONTROL_WHEEL_MESSAGE]);
    ASSERT_NE(nullptr, pMessage);
    Screen.Choose(1);
    Screen.Do(
        [&]
        {
            Screen.m_Interface.SetFocus(Screen.m_Interface.GetControl(CONTROL_WHEEL_DELETE), true);
            PushKeys({SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
        });
    Screen.Until([&] { return pMessage->IsVisible(); });
    std::string Shown;
    Screen.Do(
        [&]
        {
            Shown = Text(pMessage->GetText());
            PushKeys({SDLK_RETURN});
        });
    Screen.Until([&] { return !pMessage->IsVisible(); });
    EXPECT_EQ(0, Screen.Run());
    const YString& Caption = g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION);
    const YString& Failure = g_ProjectDeviceGlobals.m_Resources.GetString(STRING_CFG_SAVE_FAILED);
    EXPECT_EQ(Text(Caption) + "\n" + Text(Failure), Shown);
    EXPECT_EQ((std::vector<TRow>{{"W1", "500.00", "+"}}), CfgRows());
    EXPECT_EQ((std::vector<std::string>{"W1", "W2"}), SavedWheels());
    EXPECT_EQ("", Text(GetErrorText()));
}

// ---------------------------------------------------------------------------
// Calibrations

// A calibration's outcome in the live configuration and the saved file.
// Refused names re-open the calibration after their box; a save that fails
// shows its box, and the reload then reads the file as it was; a reload that
// fails shows its box, and the live configuration stays as before it.
TEST_F(WheelList, CalibrationsAreNamedSavedAndReadBack)
{
    const std::vector<std::string> Before = {"ab", "Standard"};
    const struct
    {
        const char* pszCase;
        unsigned uButton;
        std::vector<TRound> Rounds;
        int (*pRename)(const char*, const char*);
        std::vector<TRow> Wheels;
        std::vector<std::string> Saved;
    } Cases[] = {
        {"a new wheel cancelled",
         CONTROL_WHEEL_NEW,
         {{false, "", 0, false}},
         nullptr,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}},
         Before},
        {"a new wheel without a name, refused",
         CONTROL_WHEEL_NEW,
         {{true, "", 600, true}, {false, "", 0, false}},
         nullptr,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}},
         Before},
        {"a new wheel named as another in other letters, refused",
         CONTROL_WHEEL_NEW,
         {{true, "AB", 600, true}, {false, "", 0, false}},
         nullptr,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}},
         Before},
        {"a new wheel added",
         CONTROL_WHEEL_NEW,
         {{true, "C", -600, false}},
         nullptr,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}, {"C", "600.00", "-"}},
         {"ab", "Standard", "C"}},
        {"a wheel calibrated again under its own name",
         CONTROL_WHEEL_RECALIBRATE,
         {{true, "", 700, false}},
         nullptr,
         {{"ab", "700.00", "+"}, {"Standard", "1024.00", "+"}},
         Before},
        {"a new wheel that cannot be saved",
         CONTROL_WHEEL_NEW,
         {{true, "C", 600, true}},
         FailRename,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}},
         Before},
        {"a new wheel that cannot be read back",
         CONTROL_WHEEL_NEW,
         {{true, "C", 600, true}},
         LandBroken,
         {{"ab", "500.00", "+"}, {"Standard", "1024.00", "+"}, {"C", "600.00", "+"}},
         {"(unreadable)"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszCase);
        UseWheels({Wheel("ab", 500, false, true), Wheel("Standard", 1024, false, false)});
        Sim().Request("clear-journal");
        TListScreen Screen;
        if (Case.uButton == CONTROL_WHEEL_RECALIBRATE)
            Screen.Choose(0);
        std::unique_ptr<TReplaceFileFault> pFault;
        std::unique_ptr<TKeyDriver> pDriver;
        TCalibrationKeys Keys(Sim());
        Screen.Do(
            [&]
            {
                pFault = std::make_unique<TReplaceFileFault>(Case.pRename);
                pDriver = std::make_unique<TKeyDriver>(Keys.Steps(Case.Rounds), HANG_LIMIT);
            });
        Screen.Press(Case.uButton);
        Screen.Do(
            [&]
            {
                EXPECT_EQ("", pDriver->Finish());
                pFault.reset();
                EXPECT_EQ(Case.Wheels, Screen.Rows());
            });
        EXPECT_EQ(0, Screen.Run());
        EXPECT_EQ(Case.Wheels, CfgRows());
        EXPECT_EQ(Case.Saved, SavedWheels());
        EXPECT_EQ("", Text(GetErrorText()));
        EXPECT_EQ(0, TListScreen::DropKeys());
    }
}

// The wheel in use is added, calibrated again and deleted while a screen's
// settings copy that uses it too is registered: afterwards every record of
// the live settings and of the copy is one of the live configuration, and
// reading them all finds nothing freed.
TEST_F(WheelList, TheWheelInUseComesAndGoesWithoutADanglingRecord)
{
    UseWheels({Wheel("ab", 500, false, true), Wheel("Standard", 1024, false, false)});
    TSettings Copy = Live();
    TSettingsCopyScope Scope(Copy);
    Sim().Request("clear-journal");
    TCalibrationKeys Keys(Sim());
    TKeyDriver Driver(Keys.Steps({{true, "C", 600, false}, {true, "", 900, false}}), HANG_LIMIT);
    TListScreen Screen;
    Screen.Press(CONTROL_WHEEL_NEW);
    Screen.Do(
        [&]
        {
            Live().m_pWheel = Copy.m_pWheel = WheelNamed("C");
            ASSERT_NE(nullptr, Live().m_pWheel);
        });
    Screen.Choose(2);
    Screen.Press(CONTROL_WHEEL_RECALIBRATE);
    Screen.Do(
        [&]
        {
            EXPECT_EQ(WheelNamed("C"), Live().m_pWheel);
            EXPECT_EQ(WheelNamed("C"), Copy.m_pWheel);
            EXPECT_EQ(900, Copy.m_pWheel->m_dPulsesPerMeter);
        });
    Screen.Choose(2);
    Screen.Press(CONTROL_WHEEL_DELETE, {SDLK_RIGHT, SDLK_RETURN});
    EXPECT_EQ(0, Screen.Run());
    EXPECT_EQ("", Driver.Finish());
    for (const TSettings* pSettings : std::vector<const TSettings*>{&Live(), &Copy})
    {
        unsigned uPosition = 0;
        EXPECT_TRUE(PositionOf(Cfg().m_Antennas, pSettings->m_pAntenna, uPosition));
        EXPECT_TRUE(PositionOf(Cfg().m_Wheels, pSettings->m_pWheel, uPosition));
        EXPECT_TRUE(PositionOf(Cfg().m_Materials, pSettings->m_pMaterial, uPosition));
        EXPECT_TRUE(PositionOf(Cfg().m_Languages, pSettings->m_pLanguage, uPosition));
        EXPECT_TRUE(PositionOf(Cfg().m_Colormaps, pSettings->m_pColorMap, uPosition));
        EXPECT_EQ("ab", Text(pSettings->m_pWheel->m_Name));
        EXPECT_FALSE(Text(pSettings->m_pAntenna->m_Name + pSettings->m_pMaterial->m_Name +
                          pSettings->m_pLanguage->m_Name + pSettings->m_pColorMap->m_Name)
                         .empty());
    }
}

// ---------------------------------------------------------------------------
// From the calibration to a recording

namespace
{

// The 2D screen recording a new profile with the live settings as they
// stand (the general settings screen answers 1 without showing).
class TRecordingScreen : public TScriptedMeasScreen<T_2D_ProjectScreen>
{
public:
    TRecordingScreen() : TScriptedMeasScreen<T_2D_ProjectScreen>("", "") {}

    int RunGeneralSettings() override { return 1; }

    void Step(std::function<void()> Action)
    {
        m_Steps.push_back(
            [Action]
            {
                Action();
                return true;
            });
    }
};

// The measuring bench with the configuration disk as well.
class WheelToRecording : public TMeasuringBenchTest
{
protected:
    void SetUp() override
    {
        TMeasuringBenchTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pConfigDisk = std::make_unique<TConfigDisk>();
    }

    void TearDown() override
    {
        m_pConfigDisk.reset();
        TMeasuringBenchTest::TearDown();
    }

    std::unique_ptr<TConfigDisk> m_pConfigDisk;
};

// The header line of the key in a stored header file, "" without one.
std::string HeaderLine(const std::string& Path, const std::string& Key)
{
    std::ifstream File(Path);
    std::string Line;
    while (std::getline(File, Line))
        if (Line.rfind(Key + ":", 0) == 0)
            return Line.substr(0, Line.find('\r'));
    return "";
}

} // namespace

// A new wheel is calibrated against the CU's counter: the wheel turns, then
// stands at 1234 pulses over the screen's 1 m; accepted, it is saved with
// its pulses per metre. Made the live wheel, it sets the pulses between the
// traces of a wheel-mode recording: the interval the CU is told and the
// distance interval of the profile's header.
TEST_F(WheelToRecording, ACalibratedWheelSetsTheIntervalOfARecording)
{
    Live().m_Units = UNITS_SI;
    Live().m_bSmall2D_LengthUnits = false;
    Sim().Request("set wheel 0");
    Sim().Request("clear-journal");
    TCalibrationKeys Keys(Sim());
    auto pReads = std::make_shared<size_t>(0);
    const std::vector<TKeyDriver::TStep> Steps = {
        {"the calibration", [&Keys] { return Keys.Count(WHEEL_MODE_CODE) >= 1; },
         [this, &Keys, pReads]
         {
             Sim().Request("wheel-speed 3000");
             std::vector<SDLKey> Typed = NameKeys("AB");
             const std::vector<SDLKey> Start =
                 AndPush(CalibrationTurns(CONTROL_WHEEL_NAME, CONTROL_WHEEL_START_STOP));
             Typed.insert(Typed.end(), Start.begin(), Start.end());
             *pReads = Keys.Count(WHEEL_POSITION_CODE);
             PushKeys(Typed);
         }},
        {"the wheel turning",
         [&Keys, pReads] { return Keys.Count(WHEEL_POSITION_CODE) > *pReads + 5; },
         [this, &Keys, pReads]
         {
             Sim().Request("wheel-speed 0");
             Sim().Request("set wheel 1234");
             *pReads = Keys.Count(WHEEL_POSITION_CODE);
         }},
        {"the wheel at the distance's end",
         [&Keys, pReads] { return Keys.Count(WHEEL_POSITION_CODE) > *pReads; },
         []
         {
             std::vector<SDLKey> Accept =
                 AndPush(CalibrationTurns(CONTROL_WHEEL_START_STOP, CONTROL_OK));
             Accept.insert(Accept.begin(), SDLK_RETURN);
             PushKeys(Accept);
         }},
    };
    {
        TKeyDriver Driver(Steps, HANG_LIMIT);
        TKnobScreen<TWheelScreen> List;
        List.Press(CONTROL_WHEEL_NEW);
        List.Press(CONTROL_CANCEL);
        List.Until([] { return false; });
        EXPECT_EQ(1, List.Run());
        EXPECT_EQ("", Driver.Finish());
    }
    const TWheel* pWheel = FindRecord<TWheel>(Cfg().m_Wheels, "AB", nullptr);
    ASSERT_NE(nullptr, pWheel);
    EXPECT_EQ(1234, pWheel->m_dPulsesPerMeter);
    EXPECT_FALSE(pWheel->m_bIsReverse);
    EXPECT_EQ((std::vector<std::string>{"Standard wheel", "Cart wheel", "User wheel", "AB"}),
              SavedWheels());

    Live().m_pWheel = pWheel;
    Live().m_AcqMode = AM_WHEEL;
    Live().m_dPointIntervals[UNITS_SI][false] = 0.05;
    // 0.05 m x 1234 pulses per metre.
    const unsigned uInterval = 61;
    TRecordingScreen Recording;
    Recording.Step([&] { Recording.OnClick(Recording.m_Interface[CONTROL_START_STOP]); });
    Recording.m_Steps.push_back([this] { return Sim().Request("get streaming") == "1"; });
    Recording.Step([this] { Sim().Request("wheel-speed 3000"); });
    Recording.m_Steps.push_back([&] { return Recording.TraceCount() >= 10; });
    Recording.Step([this] { Sim().Request("wheel-speed 0"); });
    Recording.Step([&] { Recording.OnClick(Recording.m_Interface[CONTROL_START_STOP]); });
    Recording.m_Steps.push_back([&] { return Recording.m_bFinished; });
    Recording.Step([&] { Recording.OnClick(Recording.m_Interface[CONTROL_MEAS_EXIT]); });
    EXPECT_EQ(1, Recording.Run());
    EXPECT_EQ(std::to_string(uInterval), Sim().Request("get interval"));
    EXPECT_EQ("1", Sim().Request("get wheel-mode"));
    const std::string Header = Text(TProject::GetCommonHeadersFileName("2D_0001"));
    EXPECT_EQ(Text(YString::Formatted("DISTANCE INTERVAL:%9.10f", uInterval / 1234.0)),
              HeaderLine(Header, "DISTANCE INTERVAL"));
    EXPECT_EQ(0u, HeaderLine(Header, "COMMENT").rfind("COMMENT:AB", 0));
}
