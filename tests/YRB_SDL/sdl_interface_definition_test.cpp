/*
 * Loads small resource files written on the spot and checks the screen definitions read from them,
 * then the state of a screen set up from such a definition. A test hands node text to LoadScreen,
 * which writes the fixture's files, parses the IDs and loads the storage; Screen() then gives the
 * definition under test. Control nodes pass through LoadTestControl, which SetUp registers with
 * the global device state and TearDown takes out again. Default colours and sizes come from the
 * global g_SDL_Consts, so they have to be set before a load.
 */
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"
#include "YRB_YTL/tokens.h"
#include "support/resource_fixture.h"
#include "support/temp_folder.h"
#include "support/test_control.h"
#include "support/test_toolkit.h"
#include "support/ytl_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver and never shut down.

namespace
{

// Doubles as the node name in the resource text: a node called so goes to LoadTestControl, while
// one called "Widget" finds no loader and fails.
const char TEST_LOADER[] = "TestControl";

// The storage the test loader was last handed.
const T_SDL_ResourceStorage* g_pLoaderStorage = nullptr;

// Reads "ID", "Visible" and "Enabled" of the control's node.
T_SDL_Control::TDefinition* LoadTestControl(TInfoNodeConstIterator Node,
                                            const T_SDL_ResourceStorage& Storage,
                                            const T_SDL_ResourceID_Map& ID_Map,
                                            const TTokens& ValueTokens, const TTokens& ColorTokens,
                                            const TTokens& StringTokens)
{
    // Returned as a bare pointer that nothing here deletes, so the caller of the loader has to
    // take it over.
    auto* pDefinition = new TTestControl::TDefinition;
    pDefinition->m_ID = ID_Map[Node->GetParameterValue("ID", "")];
    // Only the exact text "true" switches a flag on: a missing parameter counts as true, while
    // "false", "True" or "1" all give false.
    pDefinition->m_bVisible = Node->GetParameterValue("Visible", "true") == "true";
    pDefinition->m_bEnabled = Node->GetParameterValue("Enabled", "true") == "true";
    // One token of each set, expanded by the set the loader got in that place.
    pDefinition->m_Note = ValueTokens.Process("[V_HEIGHT]") + "/" +
                          ColorTokens.Process("[COL_BG]") + "/" + StringTokens.Process("[STR_OK]");
    // Kept as an address, so a test can tell that the loader got the loading storage itself and
    // not a copy.
    g_pLoaderStorage = &Storage;
    return pDefinition;
}

const TTestControl::TDefinition&
Described(const T_SDL_InterfaceDefinition::TControlDefinition& Holder)
{
    // The cast is unchecked. It holds as long as the definition was made by LoadTestControl or
    // copied from one that was, since copies keep the derived type.
    return *static_cast<const TTestControl::TDefinition*>(Holder.Get());
}

// Sizes as pairs, which the test framework compares and prints.
std::pair<unsigned, unsigned> Dims(const TSize<unsigned>& Size)
{
    return {Size.width, Size.height};
}

// Spells an expected size in the type Dims returns, so the two sides of a comparison match without
// casts.
std::pair<unsigned, unsigned> Pair(unsigned uWidth, unsigned uHeight)
{
    return {uWidth, uHeight};
}

// Keeps list order and duplicates, so a comparison checks the sequence of the controls as well as
// which ones are there.
std::vector<unsigned> DescribedIDs(const T_SDL_InterfaceDefinition& Definition)
{
    std::vector<unsigned> IDs;
    for (TListConstIterator<T_SDL_InterfaceDefinition::TControlDefinition> Iter =
             Definition.m_ControlDefinitions.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
        IDs.push_back((*Iter)->m_ID);
    return IDs;
}

// Same form as DescribedIDs but read from live controls, so a screen can be held against the list
// its definition gave.
std::vector<unsigned> ControlIDs(const T_SDL_Interface& Screen)
{
    std::vector<unsigned> IDs;
    for (T_SDL_ControlConstIterator Iter = Screen.m_Controls.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
        IDs.push_back((*Iter)->GetID());
    return IDs;
}

// Records notifications in order; an empty list is the proof that a focus change was silent.
class TFocusRecorder : public T_SDL_InterfaceEventSink
{
public:
    void OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew) override
    {
        // The pointers are not owned and may outlive their controls, so compare or count them but
        // do not follow them.
        m_Changes.emplace_back(pOld, pNew);
    }

    std::vector<std::pair<T_SDL_Control*, T_SDL_Control*>> m_Changes;
};

// The fixture's resources plus screens, controls and a test loader.
class InterfaceDefinition : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first because LoadScreen writes into its folder.
        TTempFolderTest::SetUp();
        g_pLoaderStorage = nullptr;
        // The three defaults differ from each other and from the values the nodes use, so a field
        // filled from the wrong source shows up.
        g_SDL_Consts.m_uDefaultInterfaceBG_Color = 0x010203;
        g_SDL_Consts.m_uDefaultInterfaceExtFocusColor = 0x040506;
        g_SDL_Consts.m_DefaultInterfaceExtFocusSize = TSize<unsigned>(3, 4);
        // The width given here is what [ResX] expands to, hence the 64 expected in ExtraValues.
        m_Toolkit.Start(TSize<unsigned>(64, 48), 32);
        g_SDL_DeviceGlobals.RegisterControlLoader(TEST_LOADER, LoadTestControl);
        // SCR_MAIN as 2 leaves the IDs 0 and 1 without a node, which
        // IDsWithoutNodeKeepTheResetState relies on. IMG_NONE has an ID but no image behind it,
        // for the error case.
        m_Fixture.m_Defines = "#define SCR_MAIN 2\n#define CTL_A 10\n#define CTL_B 11\n"
                              "#define CTL_C 12\n#define IMG_NONE 5\n#define STR_OPEN 2\n"
                              "#define STR_TO_VALUE 3\n#define STR_TO_COLOR 4\n";
        // STR_OPEN supplies the opening bracket, so the other two strings come out spelling a
        // token instead of having it expanded: [STR_OPEN]V_HEIGHT] becomes the text "[V_HEIGHT]".
        m_Fixture.m_Strings = "STR_OPEN = \"[\"\n"
                              "STR_TO_VALUE = [STR_OPEN]V_HEIGHT]\n"
                              "STR_TO_COLOR = [STR_OPEN]COL_BG]\n";
    }

    void TearDown() override
    {
        // Undone in the reverse order of use: the definitions go before the loader that made them,
        // and the display after both.
        m_Storage.Clear();
        g_SDL_DeviceGlobals.UnregisterControlLoader(TEST_LOADER);
        m_Toolkit.Stop();
        TTempFolderTest::TearDown();
    }

    // Loads the fixture with the node as its screen SCR_MAIN; answers the
    // error text, empty when it loads.
    std::string LoadScreen(const std::string& Node)
    {
        // The closing brace follows the node text directly, so that text must be empty or end with
        // a line break.
        m_Fixture.m_InterfaceDefs = "SCR_MAIN\n{\n" + Node + "}\n";
        const YString File = m_Fixture.Write(Folder());
        // Reads the header that belongs to the files just written, so it has to come after Write.
        m_Map.Parse(Path("resource_ids.h"));
        return ErrorTextOf([&] { m_Storage.Load(File); });
    }

    // The 2 is the value of SCR_MAIN in SetUp; change both together.
    const T_SDL_InterfaceDefinition& Screen() const { return m_Storage.GetInterfaceDef(2); }

    // Builds one control node as text. Lines passed in pszMore need their own line break at the
    // end, as the closing brace is put right behind them.
    static std::string Control(const char* pszID, const char* pszMore = "")
    {
        return std::string(TEST_LOADER) + "\n{\nID = " + pszID + "\n" + pszMore + "}\n";
    }

    // Gives the IDs 10, 11 and 12 in this order, which the expected lists repeat.
    static std::string ThreeControls()
    {
        return Control("CTL_A") + Control("CTL_B") + Control("CTL_C");
    }

    TTestToolkit m_Toolkit;
    TResourceFixture m_Fixture;
    // A map of the tests' own beside the one used in loading, so expected images can be looked up
    // by name.
    T_SDL_ResourceID_Map m_Map;
    T_SDL_ResourceStorage m_Storage;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(InterfaceDefinition, ReadsTheNodeWithControlsFirst)
{
    // InitialFocus stands before the control it names and still loads, which works only if the
    // controls are read ahead of the other parameters.
    ASSERT_EQ(LoadScreen("InitialFocus = [CTL_C]\n"
                         "BG_Color = 1 2 3\n"
                         "BG_Color = [COL_TEXT]\n"
                         "BG_Image = IMG_BG\n"
                         "ExtFocusColor = [COL_BG]\n"
                         "ExtFocusSize = <[V_HEIGHT];3>\n" +
                         ThreeControls()),
              "");
    const T_SDL_InterfaceDefinition& Definition = Screen();
    // BG_Color is given twice and the later line wins; the first would have left 0x030201.
    EXPECT_EQ(Definition.m_BG_Color, 0xFFFFFFu);
    EXPECT_EQ(Definition.m_pBG_Image, m_Storage.GetImage(m_Map["IMG_BG"]));
    // The first number of a colour lands in the lowest byte: [COL_BG] is "0 0 128", so 128 ends up
    // in the third byte as 0x800000.
    EXPECT_EQ(Definition.m_ExtFocusColor, 0x800000u);
    // [V_HEIGHT] is expanded to 20 before the size is parsed, so the text read is "<20;3>".
    EXPECT_EQ(Dims(Definition.m_ExtFocusSize), Pair(20, 3));
    EXPECT_EQ(Definition.m_szInitialFocusID, 12u);
    EXPECT_EQ(DescribedIDs(Definition), (std::vector<unsigned>{10, 11, 12}));
    // The loader gets the storage and the token sets as values, colours, strings.
    const TTestControl::TDefinition& First = Described(*Definition.m_ControlDefinitions.GetFirst());
    EXPECT_EQ(Text(First.m_Note), "20/0 0 128/OK");
    EXPECT_EQ(g_pLoaderStorage, &m_Storage);
}

// The empty SCR_MAIN node makes 2 the highest ID, so the table has three entries. The IDs 0 and 1
// have no node and 2 has an empty one, yet all three hold the same defaults; UINT_MAX means no
// initial focus. ID 3 is out of range, and after Clear even 0 is.
TEST_F(InterfaceDefinition, IDsWithoutNodeKeepTheResetState)
{
    ASSERT_EQ(LoadScreen(""), "");
    for (unsigned uID : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uID);
        const T_SDL_InterfaceDefinition& Definition = m_Storage.GetInterfaceDef(uID);
        EXPECT_EQ(Definition.m_BG_Color, 0x010203u);
        EXPECT_EQ(Definition.m_pBG_Image, nullptr);
        EXPECT_EQ(Definition.m_ExtFocusColor, 0x040506u);
        EXPECT_EQ(Dims(Definition.m_ExtFocusSize), Pair(3, 4));
        EXPECT_TRUE(Definition.m_ControlDefinitions.IsEmpty());
        EXPECT_EQ(Definition.m_szInitialFocusID, UINT_MAX);
    }
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetInterfaceDef(3); }),
              "Verification failed: \"szID < m_InterfaceDefs.GetN()\".");
    m_Storage.Clear();
    EXPECT_EQ(ErrorOf([&] { m_Storage.GetInterfaceDef(0); }),
              "Verification failed: \"szID < m_InterfaceDefs.GetN()\".");
}

// UINT_MAX is the one ID outside the table that does not fail. It gives the same object from any
// of the storages tried, even one that has loaded nothing, so its address can be compared.
TEST_F(InterfaceDefinition, NoIDGivesTheSharedEmptyDefinition)
{
    ASSERT_EQ(LoadScreen("BG_Color = 1 2 3\n" + ThreeControls()), "");
    const T_SDL_InterfaceDefinition& Empty = m_Storage.GetInterfaceDef(UINT_MAX);
    T_SDL_ResourceStorage Other;
    EXPECT_EQ(&Other.GetInterfaceDef(UINT_MAX), &Empty);
    // Reset before the display settings are read: the built-in defaults.
    const T_SDL_Consts Defaults;
    EXPECT_EQ(Empty.m_BG_Color, Defaults.m_uDefaultInterfaceBG_Color);
    EXPECT_EQ(Empty.m_pBG_Image, nullptr);
    EXPECT_EQ(Empty.m_ExtFocusColor, Defaults.m_uDefaultInterfaceExtFocusColor);
    EXPECT_EQ(Dims(Empty.m_ExtFocusSize), Dims(Defaults.m_DefaultInterfaceExtFocusSize));
    EXPECT_TRUE(Empty.m_ControlDefinitions.IsEmpty());
    EXPECT_EQ(Empty.m_szInitialFocusID, UINT_MAX);
}

// Loads one faulty node after another into the same storage and compares the whole error text. A
// failed load must therefore not stand in the way of the next one.
TEST_F(InterfaceDefinition, Errors)
{
    struct TCase
    {
        const char* m_pszLabel;
        std::string m_Node;
        std::string m_Error;
    };
    // Focus messages quote the parameter as written, brackets included, whereas the size message
    // shows "20" because tokens are expanded before parsing. Visibility is tested before the
    // enabled flag, so a control lacking both is reported as invisible. With two controls of one
    // ID the first is judged, even if the second could take the focus. SCR_MAIN is a known name,
    // but no control of the node has its ID.
    const TCase Cases[] = {
        {"focus on an invisible control, value as written",
         "InitialFocus = [CTL_B]\n" + Control("CTL_A") + Control("CTL_B", "Visible = false\n"),
         "Attempt to set initial focus to invisible control with ID \"[CTL_B]\"."},
        {"focus on a hidden and disabled control",
         Control("CTL_B", "Visible = false\nEnabled = false\n") + "InitialFocus = CTL_B\n",
         "Attempt to set initial focus to invisible control with ID \"CTL_B\"."},
        {"focus on a disabled control, value as written",
         Control("CTL_B", "Enabled = false\n") + "InitialFocus = [CTL_B]\n",
         "Attempt to set initial focus to disabled control with ID \"[CTL_B]\"."},
        {"the first control of the ID decides",
         Control("CTL_B", "Enabled = false\n") + Control("CTL_B") + "InitialFocus = CTL_B\n",
         "Attempt to set initial focus to disabled control with ID \"CTL_B\"."},
        {"focus on no control of the node", ThreeControls() + "InitialFocus = SCR_MAIN\n",
         "Invalid initial focus control ID: \"SCR_MAIN\"."},
        {"empty initial focus", ThreeControls() + "InitialFocus = \"\"\n",
         "Verification failed: \"m_szInitialFocusID != UINT_MAX\"."},
        {"unknown initial focus name", "InitialFocus = CTL_X\n",
         "SDL resource ID definition for \"CTL_X\" not found."},
        {"empty background image", "BG_Image = \"\"\n",
         "Verification failed: \"m_pBG_Image = Storage.GetImage(ID_Map[PIter->m_Value])\"."},
        {"background image the storage lacks", "BG_Image = IMG_NONE\n",
         "Verification failed: \"szID < m_Images.GetN() && m_Images[szID]\"."},
        {"bad colour", "ExtFocusColor = blue\n", "Invalid RGB color format: \"blue\"."},
        {"bad size", "ExtFocusSize = [V_HEIGHT]\n", "Invalid format: \"20\"."},
        {"control without loader", "Widget\n{\n}\n",
         "No SDL control loader registered for \"Widget\"."},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pszLabel);
        EXPECT_EQ(LoadScreen(Case.m_Node), Case.m_Error);
    }
}

// The second BG_Image fails in the middle of the node. The check assigns the pointer before
// testing it, so the good image from the line above is already replaced by null. The controls and
// the colour read earlier stay, and the definition can still be reached.
TEST_F(InterfaceDefinition, FailedDefinitionKeepsWhatWasReadBefore)
{
    ASSERT_NE(LoadScreen(ThreeControls() +
                         "BG_Color = 1 2 3\nBG_Image = IMG_BG\nBG_Image = \"\"\nNOTE = after\n"),
              "");
    const T_SDL_InterfaceDefinition& Definition = Screen();
    EXPECT_EQ(Definition.m_pBG_Image, nullptr);
    EXPECT_EQ(Definition.m_BG_Color, 0x030201u);
    EXPECT_EQ(DescribedIDs(Definition), (std::vector<unsigned>{10, 11, 12}));
    // NOTE comes after the failing line and was never read.
    EXPECT_NE(ErrorOf([&] { Definition.GetExtraValue("NOTE"); }), "");
}

// Parameters the definition has no field for are kept by name, with tokens of all three sets
// expanded. Strings go first: [STR_TO_VALUE] becomes "[V_HEIGHT]", which the value set then turns
// into "20". Of two lines with one name the later stays.
TEST_F(InterfaceDefinition, ExtraValues)
{
    ASSERT_EQ(LoadScreen("Title = [STR_OK]\n"
                         "Height = [V_HEIGHT]\n"
                         "Colour = [COL_BG]\n"
                         "Plain = x [ResX] y\n"
                         "Twice = first\n"
                         "Twice = second\n"
                         // A string that spells another set's token: strings come first.
                         "ViaValue = [STR_TO_VALUE]\n"
                         "ViaColor = [STR_TO_COLOR]\n"),
              "");
    const T_SDL_InterfaceDefinition& Definition = Screen();
    const std::pair<const char*, const char*> Expected[] = {
        {"Title", "OK"},     {"Height", "20"},   {"Colour", "0 0 128"},   {"Plain", "x 64 y"},
        {"Twice", "second"}, {"ViaValue", "20"}, {"ViaColor", "0 0 128"},
    };
    for (const auto& Entry : Expected)
        EXPECT_EQ(Text(Definition.GetExtraValue(Entry.first)), Entry.second) << Entry.first;
    // Names must match exactly, in case and in length; an unknown one is an error and not an empty
    // value.
    for (const char* pszName : {"title", "Titl", "Titles", "BG_Color", ""})
        EXPECT_EQ(ErrorOf([&] { Definition.GetExtraValue(pszName); }),
                  std::string("SDL interface definition extra value \"") + pszName +
                      "\" not found.")
            << pszName;
}

// Changes a copy in each of its parts and checks that the original does not follow, then does the
// same for assignment.
TEST_F(InterfaceDefinition, CopiesAreDeepAndIndependent)
{
    ASSERT_EQ(LoadScreen("InitialFocus = CTL_B\nNote = kept\n" + ThreeControls()), "");
    const T_SDL_InterfaceDefinition& Original = Screen();
    T_SDL_InterfaceDefinition Copy(Original);
    EXPECT_EQ(DescribedIDs(Copy), DescribedIDs(Original));
    EXPECT_NE(Copy.m_ControlDefinitions.GetFirst()->Get(),
              Original.m_ControlDefinitions.GetFirst()->Get());
    // The note exists only in the derived type, so finding it shows that the copy was not cut down
    // to the base.
    EXPECT_EQ(Text(Described(*Copy.m_ControlDefinitions.GetFirst()).m_Note), "20/0 0 128/OK");

    (*Copy.m_ControlDefinitions.GetFirst())->m_ID = 99;
    Copy.m_ControlDefinitions.Del(Copy.m_ControlDefinitions.GetLast());
    // Add hands back the entry for the name, new or existing, so the assignment replaces "kept";
    // the flag is not looked at.
    bool bAdded;
    *Copy.m_ExtraValues.Add("Note", bAdded) = "changed";
    EXPECT_EQ(DescribedIDs(Copy), (std::vector<unsigned>{99, 11}));
    EXPECT_EQ(DescribedIDs(Original), (std::vector<unsigned>{10, 11, 12}));
    EXPECT_EQ(Text(Original.GetExtraValue("Note")), "kept");

    T_SDL_InterfaceDefinition Assigned;
    Assigned = Copy;
    // Emptying the source after the assignment would also empty Assigned if the two shared
    // anything.
    Copy.Reset();
    EXPECT_EQ(DescribedIDs(Assigned), (std::vector<unsigned>{99, 11}));
    EXPECT_EQ(Text(Assigned.GetExtraValue("Note")), "changed");
    EXPECT_EQ(Assigned.m_szInitialFocusID, 11u);
}

// ---------------------------------------------------------------------------
// Setting a screen up

TEST_F(InterfaceDefinition, SetupReplacesEverythingAndFocusesSilently)
{
    ASSERT_EQ(LoadScreen("InitialFocus = CTL_C\nBG_Color = 1 2 3\nBG_Image = IMG_BG\n"
                         "ExtFocusColor = 4 5 6\nExtFocusSize = <7;8>\n" +
                         ThreeControls()),
              "");
    T_SDL_Interface Screen;
    TFocusRecorder Sink;
    Screen.m_pEventSink = &Sink;
    // The old control has the ID of CTL_A, so one left behind would show as a second 10 in the
    // list.
    TTestControl::TDefinition Old;
    Old.m_ID = 10;
    Screen.SetFocus(Screen.AddControl(Old.CreateControl()), false);
    Screen.m_Timers.Add(nullptr, 1, 100);
    T_SDL_InterfacePassword Password;
    // A sequence of one code is enough to give the key ring a length, which Setup has to bring
    // back to 0.
    Password.m_Codes.Add(1) = 1;
    Screen.AddPassword(Password);

    // The local screen hides the fixture's method of the same name, hence the this.
    Screen.Setup(this->Screen());
    EXPECT_EQ(ControlIDs(Screen), (std::vector<unsigned>{10, 11, 12}));
    ASSERT_TRUE(Screen.m_FocusedControl.IsValid());
    EXPECT_EQ((*Screen.m_FocusedControl)->GetID(), 12u);
    // The focus went from the old control to CTL_C with the sink attached, yet the sink was not
    // told.
    EXPECT_TRUE(Sink.m_Changes.empty());
    EXPECT_EQ(Screen.m_Timers.GetN(), 0u);
    EXPECT_EQ(Screen.m_Passwords.GetN(), 0u);
    EXPECT_EQ(Screen.m_KeyRing.GetN(), 0u);
    EXPECT_EQ(Screen.m_BG_Color, 0x030201u);
    EXPECT_EQ(Screen.m_pBG_Image, m_Storage.GetImage(m_Map["IMG_BG"]));
    EXPECT_EQ(Screen.m_ExtFocusColor, 0x060504u);
    EXPECT_EQ(Dims(Screen.m_ExtFocusSize), Pair(7, 8));

    // The empty definition leaves a bare screen with the defaults.
    Screen.Setup(m_Storage.GetInterfaceDef(0));
    EXPECT_TRUE(Screen.m_Controls.IsEmpty());
    EXPECT_FALSE(Screen.m_FocusedControl.IsValid());
    EXPECT_EQ(Screen.m_BG_Color, 0x010203u);
    EXPECT_EQ(Screen.m_pBG_Image, nullptr);
    EXPECT_EQ(Screen.m_ExtFocusColor, 0x040506u);
    EXPECT_EQ(Dims(Screen.m_ExtFocusSize), Pair(3, 4));
    EXPECT_TRUE(Sink.m_Changes.empty());
}

TEST_F(InterfaceDefinition, SetupFromAChangedCopy)
{
    ASSERT_EQ(LoadScreen("InitialFocus = CTL_A\n" + ThreeControls()), "");
    // Deleting the control leaves m_szInitialFocusID at 10, an ID that no control in the copy has
    // any more.
    T_SDL_InterfaceDefinition Copy(Screen());
    Copy.m_ControlDefinitions.Del(Copy.m_ControlDefinitions.GetFirst());
    T_SDL_Interface Screen;
    // The initial focus went with its control: the controls stand, the focus fails.
    EXPECT_EQ(ErrorOf([&] { Screen.Setup(Copy); }),
              "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\".");
    EXPECT_EQ(ControlIDs(Screen), (std::vector<unsigned>{11, 12}));
    EXPECT_FALSE(Screen.m_FocusedControl.IsValid());

    // Without an initial focus the same copy sets up, and the screen left by the failed try is
    // replaced, not added to: two controls, not four.
    Copy.m_szInitialFocusID = UINT_MAX;
    Screen.Setup(Copy);
    EXPECT_EQ(ControlIDs(Screen), (std::vector<unsigned>{11, 12}));
    EXPECT_FALSE(Screen.m_FocusedControl.IsValid());
}

} // namespace
