// The material type screen from the English interface file, on a
// configuration of three materials: a flat one, one with humidity and one
// without. The keys are pushed events.

#include "app/material_type_screen.h"

#include "app/2d_project_screen.h"
#include "app/cfg.h"
#include "app/custom_controls.h"
#include "app/migration_screen.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include "support/app_screen_fixture.h"
#include "support/held_keys.h"
#include "support/key_driver.h"
#include "support/migration_bench.h"
#include "support/ytl_text.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char* const MATERIALS = "Materials\n"
                              "{\n"
                              "\tAir\n\t{\n\t\tVelocities = [300;300)\n\t}\n"
                              "\tWet sand\n\t{\n\t\tDefault\n\t\tVelocities = [55;67)\n\t}\n"
                              "\tAsphalt\n\t{\n\t\tVelocities = [134;173)\n\t\tNoHumidity\n\t}\n"
                              "}\n";
const unsigned AIR = 0;
const unsigned WET_SAND = 1;
const unsigned ASPHALT = 2;

// The shipped configuration with the three materials in place of its own,
// written to the path.
void WriteThreeMaterialsConfiguration(const std::string& Path)
{
    std::ifstream In(std::string(YRB_DATA_FOLDER) + "main.conf");
    std::stringstream Text;
    Text << In.rdbuf();
    std::ofstream(Path) << std::regex_replace(Text.str(),
                                              std::regex("Materials\n\\{\n(.|\n)*?\n\\}\n"),
                                              MATERIALS, std::regex_constants::format_first_only);
}

// Every idle pass, of the screen's loop or of the slider's edit inside it,
// takes the next step; with no step left the screen ends with 0.
class TScriptedMaterialScreen : public TMaterialTypeScreen
{
public:
    using TMaterialTypeScreen::TMaterialTypeScreen;

    void OnIdle() override
    {
        if (m_Steps.empty())
        {
            m_Interface.Deactivate(0);
            return;
        }
        std::function<bool()> Step = std::move(m_Steps.front());
        m_Steps.pop_front();
        if (!Step())
            m_Steps.push_front(std::move(Step));
    }

    int Run()
    {
        int iResult = -1;
        EXPECT_EQ("", ErrorTextOf([&] { iResult = m_Interface.Activate(*this, nullptr); }));
        return iResult;
    }

    // The focus on a control and a push on it.
    void Press(unsigned uID)
    {
        Do([this, uID] { m_Interface.SetFocus(m_Interface.GetControl(uID), true); });
        Keys({SDLK_RETURN});
    }
    void Keys(std::initializer_list<SDLKey> Keys)
    {
        for (SDLKey Key : Keys)
            Do([Key] { PushKeys({Key}); });
    }
    void Do(std::function<void()> Step)
    {
        m_Steps.push_back(
            [Step = std::move(Step)]
            {
                Step();
                return true;
            });
    }
    // Asked again on every pass until it answers true.
    void Until(std::function<bool()> Step) { m_Steps.push_back(std::move(Step)); }
    // The slider's edit has ended through the accept.
    void AfterEdit()
    {
        Until([this] { return !m_pVelocitySlider->IsEnabled(); });
    }

    std::deque<std::function<bool()>> m_Steps;
};

// The loop has taken every event pushed so far; as a step, it lets the
// next step see what the keys did.
bool EventsTaken()
{
    SDL_Event Pending[4];
    return SDL_PeepEvents(Pending, 4, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
}

const TMaterial& Material(unsigned uIndex)
{
    return *g_ProjectDeviceGlobals.m_Cfg.m_Materials.GetIndexed(uIndex);
}

TRect<int> Shifted(const TRect<int>& Rect, int dx, int dy)
{
    return TRect<int>(Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy);
}

} // namespace

class MaterialTypeScreen : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("interface.conf"); }));
        const YString Configuration = Path("three_materials_main.conf");
        WriteThreeMaterialsConfiguration(std::string(Configuration));
        ASSERT_EQ("", ErrorTextOf([&] { Globals().m_Cfg.Load(Configuration); }));
        ASSERT_EQ(3u, Globals().m_Cfg.m_Materials.GetN());
        ASSERT_TRUE(
            Globals().m_Settings.Load((std::string(YRB_DATA_FOLDER) + "settings.conf").c_str()));
        m_Caller = Globals().m_Settings;
        m_Caller.m_pMaterial = &Material(ASPHALT);
        m_Caller.m_dVelocity = 150;
    }

    void TearDown() override
    {
        m_pMaterialScreen.reset();
        TAppScreenTest<>::TearDown();
    }

    static TProjectDeviceGlobals& Globals() { return g_ProjectDeviceGlobals; }

    TScriptedMaterialScreen& Screen(bool bKeepInitial = true)
    {
        if (!m_pMaterialScreen)
            m_pMaterialScreen = std::make_unique<TScriptedMaterialScreen>(m_Caller, bKeepInitial);
        return *m_pMaterialScreen;
    }

    const T_SDL_InterfaceDefinition& Layout() const
    {
        return Globals().m_Resources.GetInterfaceDef(SCREEN_MATERIAL_TYPE);
    }
    TRect<int> LayoutRect(unsigned uID) const
    {
        for (auto Iter = Layout().m_ControlDefinitions.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
            if ((*Iter)->m_ID == uID)
                return (*Iter)->m_Rect;
        ADD_FAILURE() << "no control " << uID;
        return TRect<int>();
    }

    TSettings m_Caller;
    std::unique_ptr<TScriptedMaterialScreen> m_pMaterialScreen;
};

TEST_F(MaterialTypeScreen, OneButtonPerMaterialShiftedByTheOffsetAndTheSliderFourOffsetsOn)
{
    TScriptedMaterialScreen& S = Screen();
    const TSize<int> Offset = S.m_MaterialButtonOffset;
    ASSERT_NE(0, Offset.width * Offset.width + Offset.height * Offset.height);
    const TRect<int> Base = LayoutRect(CONTROL_MATERIAL_BASE);
    for (unsigned i = 0; i < 3; ++i)
    {
        T_SDL_Control* pButton = S.m_Interface[CONTROL_MATERIAL_BASE + i];
        ASSERT_NE(nullptr, pButton);
        EXPECT_EQ(Text(Material(i).m_Name), Text(pButton->GetText()));
        EXPECT_TRUE(pButton->GetRect() ==
                    Shifted(Base, int(i) * Offset.width, int(i) * Offset.height))
            << i;
    }
    // The base itself is gone: no fourth button, and 256 is the first material's.
    EXPECT_FALSE(S.m_Interface.FindControl(CONTROL_MATERIAL_BASE + 3).IsValid());
    const struct
    {
        unsigned uID;
        int iIndex;
    } INDICES[] = {{255, -1}, {256, 0}, {258, 2}, {259, -1}, {UINT_MAX, -1}};
    for (const auto& Case : INDICES)
        EXPECT_EQ(Case.iIndex, TMaterialTypeScreen::GetIndexFromID(Case.uID)) << Case.uID;

    S.Do(
        [&]
        {
            EXPECT_EQ(CONTROL_MATERIAL_BASE + ASPHALT, S.m_szSelectedID);
            EXPECT_EQ(int(ASPHALT), S.GetIndexFromFocus());
            const TSliderSDL_Control& Slider = *S.m_pVelocitySlider;
            EXPECT_TRUE(Slider.GetRect() == Shifted(LayoutRect(CONTROL_VELOCITY_SLIDER),
                                                    4 * Offset.width, 4 * Offset.height));
            EXPECT_EQ("Asphalt", Text(Slider.GetMainHeader()));
            EXPECT_EQ("m/us", Text(Slider.GetUnitsHeader()));
            // The material in use shows the velocity in use.
            EXPECT_DOUBLE_EQ(150, Slider.GetValue());
            EXPECT_EQ(Text(S.m_NeutralRangeComments.m_First),
                      Text(Slider.GetRangeComments().m_First));
        });
    // The slider follows the focused material and keeps it on OK.
    S.Do(
        [&] {
            S.m_Interface.SetFocus(S.m_Interface.GetControl(CONTROL_MATERIAL_BASE + WET_SAND),
                                   true);
        });
    S.Do(
        [&]
        {
            EXPECT_EQ("Wet sand", Text(S.m_pVelocitySlider->GetMainHeader()));
            // Never edited: the middle of the range.
            EXPECT_DOUBLE_EQ(61, S.m_pVelocitySlider->GetValue());
            EXPECT_EQ(Text(S.m_HumidRangeComments.m_Last),
                      Text(S.m_pVelocitySlider->GetRangeComments().m_Last));
            S.m_Interface.SetFocus(S.m_Interface.GetControl(CONTROL_OK), true);
        });
    S.Do([&] { EXPECT_EQ("Wet sand", Text(S.m_pVelocitySlider->GetMainHeader())); });
    // Back and migration show the selected one.
    S.Do([&] { S.m_Interface.SetFocus(S.m_Interface.GetControl(CONTROL_CANCEL), true); });
    S.Do([&] { EXPECT_EQ("Asphalt", Text(S.m_pVelocitySlider->GetMainHeader())); });
    EXPECT_EQ(0, S.Run());
}

TEST_F(MaterialTypeScreen, TheStepsFollowTheUnitSystem)
{
    const struct
    {
        TUnits Units;
        double dBig;
        const char* pszUnits;
    } CASES[] = {{UNITS_SI, 10, "m/us"}, {UNITS_IMP, 20, "ft/us"}};
    for (const auto& Case : CASES)
    {
        m_pMaterialScreen.reset();
        m_Caller.SetUnits(Case.Units);
        TScriptedMaterialScreen& S = Screen();
        S.Do(
            [&]
            {
                EXPECT_EQ(Case.dBig, S.m_pVelocitySlider->GetSteps().m_Big);
                EXPECT_EQ(1, S.m_pVelocitySlider->GetSteps().m_Small);
                EXPECT_EQ(Case.pszUnits, Text(S.m_pVelocitySlider->GetUnitsHeader()));
            });
        EXPECT_EQ(0, S.Run());
    }
}

TEST_F(MaterialTypeScreen, AMaterialWithARangeIsEditedOnTheSliderAFlatOneGoesStraightThrough)
{
    TScriptedMaterialScreen& S = Screen();
    S.Press(CONTROL_MATERIAL_BASE + WET_SAND);
    // In the slider's edit: everything else is disabled.
    S.Do(
        [&]
        {
            EXPECT_TRUE(S.m_pVelocitySlider->IsEnabled());
            for (unsigned uID :
                 {CONTROL_OK, CONTROL_CANCEL, CONTROL_MIGRATION, CONTROL_MATERIAL_BASE + AIR})
                EXPECT_FALSE(S.m_Interface[uID]->IsEnabled()) << uID;
        });
    S.Keys({SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
    S.AfterEdit();
    S.Do(
        [&]
        {
            EXPECT_EQ(&Material(WET_SAND), S.m_Settings.m_pMaterial);
            EXPECT_DOUBLE_EQ(64, S.m_Settings.m_dVelocity);
            EXPECT_DOUBLE_EQ(64, S.m_Settings.GetDefaultMaterialVelocity("Wet sand"));
            EXPECT_FALSE(S.m_pVelocitySlider->IsEnabled());
            EXPECT_TRUE(S.m_Interface[CONTROL_OK]->IsEnabled());
            EXPECT_EQ(int(WET_SAND), S.GetIndexFromFocus());
            EXPECT_EQ(CONTROL_MATERIAL_BASE + WET_SAND, S.m_szSelectedID);
            // A remembered velocity out of the range is stored clamped.
            S.m_Settings.SetDefaultMaterialVelocity("Wet sand", 99);
            EXPECT_DOUBLE_EQ(67, S.m_Settings.GetDefaultMaterialVelocity("Wet sand"));
        });
    // Air's range is one velocity: no edit, the fixed comment.
    S.Press(CONTROL_MATERIAL_BASE + AIR);
    S.Do(
        [&]
        {
            EXPECT_EQ(&Material(AIR), S.m_Settings.m_pMaterial);
            EXPECT_DOUBLE_EQ(300, S.m_Settings.m_dVelocity);
            EXPECT_FALSE(S.m_pVelocitySlider->IsEnabled());
            EXPECT_EQ(Text(S.m_FixedRangeComments.m_First),
                      Text(S.m_pVelocitySlider->GetRangeComments().m_First));
            EXPECT_EQ("", Text(S.m_pVelocitySlider->GetRangeComments().m_Last));
            EXPECT_EQ(CONTROL_MATERIAL_BASE + AIR, S.m_szSelectedID);
        });
    S.Press(CONTROL_OK);
    EXPECT_EQ(int(CONTROL_OK), S.Run());
    EXPECT_EQ(&Material(ASPHALT), m_Caller.m_pMaterial) << "the caller's settings stay";
}

// The slider shows what an accept without a turn keeps, in the whole units
// it shows: the velocity in use for the material in use, never remembered
// for it, and for a material never set the middle of its range, 153.5 for
// Asphalt, to the whole unit.
TEST_F(MaterialTypeScreen, AnAcceptWithoutATurnKeepsTheVelocityTheSliderShowed)
{
    const struct
    {
        unsigned uInUse;
        double dInUse;
        double dAsphalt;
    } CASES[] = {{ASPHALT, 150, 150}, {WET_SAND, 60, 154}};
    for (const auto& Case : CASES)
    {
        SCOPED_TRACE(Text(Material(Case.uInUse).m_Name));
        m_pMaterialScreen.reset();
        m_Caller.m_pMaterial = &Material(Case.uInUse);
        m_Caller.m_dVelocity = Case.dInUse;
        TScriptedMaterialScreen& S = Screen();
        S.Do([&] { EXPECT_DOUBLE_EQ(Case.dInUse, S.m_pVelocitySlider->GetValue()); });
        S.Press(CONTROL_MATERIAL_BASE + ASPHALT);
        S.Do([&] { EXPECT_DOUBLE_EQ(Case.dAsphalt, S.m_pVelocitySlider->GetValue()); });
        S.Keys({SDLK_RETURN});
        S.AfterEdit();
        S.Press(CONTROL_OK);
        EXPECT_EQ(int(CONTROL_OK), S.Run());
        EXPECT_EQ(&Material(ASPHALT), S.m_Settings.m_pMaterial);
        EXPECT_DOUBLE_EQ(Case.dAsphalt, S.m_Settings.m_dVelocity);
    }
}

TEST_F(MaterialTypeScreen, RestorePutsBackTheEntryMaterialAndVelocityOnly)
{
    TScriptedMaterialScreen& S = Screen();
    S.Press(CONTROL_MATERIAL_BASE + WET_SAND);
    S.Keys({SDLK_LEFT, SDLK_RETURN});
    S.AfterEdit();
    S.Press(CONTROL_RESTORE);
    EXPECT_EQ(int(CONTROL_CANCEL), S.Run());
    EXPECT_EQ(&Material(ASPHALT), S.m_Settings.m_pMaterial);
    EXPECT_DOUBLE_EQ(150, S.m_Settings.m_dVelocity);
    EXPECT_DOUBLE_EQ(60, S.m_Settings.GetDefaultMaterialVelocity("Wet sand"));

    // Without remembered values restore is back and changes nothing.
    m_pMaterialScreen.reset();
    TScriptedMaterialScreen& Plain = Screen(false);
    Plain.Press(CONTROL_MATERIAL_BASE + AIR);
    Plain.Press(CONTROL_RESTORE);
    EXPECT_EQ(int(CONTROL_CANCEL), Plain.Run());
    EXPECT_EQ(&Material(AIR), Plain.m_Settings.m_pMaterial);
}

// A layout without the base button or without the slider cannot be built.
TEST_F(MaterialTypeScreen, ALayoutWithoutTheBaseButtonOrTheSliderIsRefused)
{
    std::ifstream In(std::string(YRB_DATA_FOLDER) + "interface.conf");
    std::stringstream Text;
    Text << In.rdbuf();
    // The resource IDs are read beside the file.
    std::filesystem::copy_file(std::string(YRB_DATA_FOLDER) + "interface_ids.h",
                               std::string(Path("interface_ids.h")));
    const struct
    {
        const char* pszLine;
        const char* pszError;
    } CASES[] = {
        {"ID = CTL_MATERIAL_BASE", "\"Button control expected\" && pBaseDefinition"},
        {"ID = CTL_VELOCITY_SLIDER", "\"SDL control not found.\" && Handle.IsValid()"},
    };
    for (const auto& Case : CASES)
    {
        SCOPED_TRACE(Case.pszLine);
        std::string Layout = Text.str();
        const size_t szScreen = Layout.find("\tSCR_MATERIAL_TYPE\n");
        ASSERT_NE(std::string::npos, szScreen);
        const size_t szLine = Layout.find(Case.pszLine, szScreen);
        ASSERT_NE(std::string::npos, szLine);
        Layout.erase(szLine, std::strlen(Case.pszLine));
        const YString File = Path("material_layout.conf");
        std::ofstream(static_cast<const char*>(File)) << Layout;
        ASSERT_EQ("", ErrorTextOf([&] { Globals().m_Resources.Load(File); }));
        m_pMaterialScreen.reset();
        const std::string Error = ErrorTextOf([&] { Screen(); });
        EXPECT_NE(std::string::npos, Error.find(Case.pszError)) << Error;
    }
}

// The knob's turns on the slider, read with the push key held and without
// it through the keyboard's key state.
class MaterialTypeSlider : public THeldKeysTestBase<MaterialTypeScreen>
{
};

TEST_F(MaterialTypeSlider, ATurnWithThePushKeyHeldTakesTheBigStepOfTheUnitSystem)
{
    const struct
    {
        TUnits Units;
        double dBig;
    } CASES[] = {{UNITS_SI, 10}, {UNITS_IMP, 20}};
    for (const auto& Case : CASES)
    {
        SCOPED_TRACE(Case.dBig);
        m_pMaterialScreen.reset();
        m_Caller.SetUnits(Case.Units);
        TScriptedMaterialScreen& S = Screen();
        // The slider as it starts, after a held turn right, after a plain
        // turn left.
        std::vector<double> Values;
        S.Press(CONTROL_MATERIAL_BASE + ASPHALT);
        S.Until(EventsTaken);
        S.Do(
            [&]
            {
                Values.push_back(S.m_pVelocitySlider->GetValue());
                g_HeldKeys.insert(SDLK_RETURN);
                PushKeys({SDLK_RIGHT});
            });
        S.Until(EventsTaken);
        S.Do(
            [&]
            {
                Values.push_back(S.m_pVelocitySlider->GetValue());
                g_HeldKeys.clear();
                PushKeys({SDLK_LEFT});
            });
        S.Until(EventsTaken);
        S.Do(
            [&]
            {
                Values.push_back(S.m_pVelocitySlider->GetValue());
                PushKeys({SDLK_RETURN});
            });
        S.AfterEdit();
        EXPECT_EQ(0, S.Run());
        ASSERT_EQ(3u, Values.size());
        EXPECT_DOUBLE_EQ(Values[0] + Case.dBig, Values[1]);
        EXPECT_DOUBLE_EQ(Values[1] - 1, Values[2]);
        EXPECT_DOUBLE_EQ(Values[2], S.m_Settings.m_dVelocity);
    }
}

// ---------------------------------------------------------------------------
// The migration screen opened from the material screen, against the CU
// simulator

namespace
{

// Threads of this process, the screens' workers among them.
size_t ThreadCount()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

} // namespace

class MaterialTypeMigration : public TMigrationBenchTest
{
protected:
    // The material screen's own copy is the one the migration screen edits:
    // in the migration screen the knob records, turns the overlay on and
    // raises the velocity by 30 beyond dry sand's range.
    std::vector<TKeyDriver::TStep> RecordAndRaiseTheVelocity()
    {
        using namespace migration_bench;
        return {
            {"the migration screen",
             []
             { return !std::filesystem::exists(DISK + TMigrationScreen::PROJECT_NAME + "/old"); },
             [this]
             {
                 m_szThreads = ThreadCount();
                 PushKeys({SDLK_RETURN});
             }},
            {"the recording", [this] { return Sim().Request("get streaming") == "1"; },
             [this] { Sim().Request("wheel-speed 2000"); }},
            {"twenty traces", [this] { return std::stoul(Sim().Request("get traces")) >= 20; },
             [this]
             {
                 Sim().Request("wheel-speed 0");
                 PushKeys({SDLK_RETURN});
             }},
            // Its worker gone, the screen finishes the recording on its next
            // idle pass, which comes before the second event it takes.
            {"the finished recording",
             [this]
             { return Sim().Request("get streaming") == "0" && ThreadCount() <= m_szThreads; },
             []
             {
                 PushKey(SDLK_LEFT, SDL_KEYUP);
                 // From the new profile to the overlay, which it turns on,
                 // on past its position buttons and the migration switch to
                 // the velocity, three big steps up there, and on to exit.
                 PushKeys({SDLK_LEFT, SDLK_RETURN});
                 PushKeys(std::vector<SDLKey>(4, SDLK_LEFT));
                 PushKeys({SDLK_RETURN, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN});
                 PushKeys({SDLK_LEFT, SDLK_RETURN});
             }},
        };
    }

    size_t m_szThreads = 0;
};

TEST_F(MaterialTypeMigration, TheMigrationScreenEditsTheScreensCopyAndTheMaterialFollows)
{
    using namespace migration_bench;
    // A leftover that the migration screen removes as it opens.
    std::filesystem::create_directories(DISK + TMigrationScreen::PROJECT_NAME + "/old");
    const TSettings Before = m_Caller;
    TScriptedMaterialScreen S(m_Caller, true);
    const unsigned USER_DEFINED = 8;
    ASSERT_EQ("User-defined", Text(Material(USER_DEFINED).m_Name));
    S.Press(CONTROL_MIGRATION);
    S.Until(EventsTaken);
    S.Do(
        [&]
        {
            EXPECT_EQ(&Material(USER_DEFINED), S.m_Settings.m_pMaterial);
            EXPECT_DOUBLE_EQ(VELOCITY + 30, S.m_Settings.m_dVelocity);
            EXPECT_DOUBLE_EQ(VELOCITY + 30,
                             S.m_Settings.GetDefaultMaterialVelocity("User-defined"));
            EXPECT_EQ(CONTROL_MATERIAL_BASE + USER_DEFINED, S.m_szSelectedID);
            EXPECT_EQ(int(USER_DEFINED), S.GetIndexFromFocus());
            EXPECT_EQ("User-defined", Text(S.m_pVelocitySlider->GetMainHeader()));
            EXPECT_DOUBLE_EQ(VELOCITY + 30, S.m_pVelocitySlider->GetValue());
        });
    S.Press(CONTROL_OK);
    TKeyDriver Driver(RecordAndRaiseTheVelocity(), HANG_LIMIT);
    EXPECT_EQ(int(CONTROL_OK), S.Run());
    EXPECT_EQ("", Driver.Finish());
    EXPECT_FALSE(std::filesystem::exists(DISK + TMigrationScreen::PROJECT_NAME));
    EXPECT_TRUE(m_Caller == Before);
    EXPECT_EQ(Before.m_pMaterial, m_Caller.m_pMaterial);
    EXPECT_DOUBLE_EQ(VELOCITY, m_Caller.m_dVelocity);
}
