// The message boxes, run by keys through their own loop above a running
// screen: the boxes of the start-up interface file that comes with the unit,
// and boxes of a file of the test's own for the faults of a broken file.

#include "app/message_screens.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_transfer.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"
#include "image/image.h"

#include "support/app_screen_fixture.h"
#include "support/resource_fixture.h"
#include "support/test_control.h"
#include "support/ytl_text.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace
{

// Runs message boxes in their own key loops, nested in a step of a running screen, and checks the
// returned number, the texts, the focus and the display. A test hands its operation to Step, and
// Run then carries it out, so results are read after Run returns. Keys have to be in the SDL queue
// before a box opens, because the call that shows it comes back when the box has closed. The last
// part mounts a disk in three states and compares the pictures shown during a failed save with
// those of a reference error box.
const unsigned PARENT_ID = 90;
const TRect<int> PARENT_RECT(600, 0, 640, 20);
const unsigned PARENT_COLOR = 0x0000FF;
const unsigned MARKER = 0x00FF00;
const TRect<int> THIRD_BUTTON(100, 100, 300, 140);
const unsigned BUTTON_TEXT = 0xFFFFFF;

std::string ControlText(TMessageScreen& Screen, unsigned uID)
{
    return Text(Screen.m_Interface[uID]->GetText());
}

unsigned FocusedID(const T_SDL_Interface& Interface)
{
    // The focus is a handle to an entry that holds a pointer, hence the double dereference. It
    // must be checked first, and UINT_MAX stands for a box without a focused control.
    return Interface.m_FocusedControl.IsValid() ? (*Interface.m_FocusedControl)->GetID() : UINT_MAX;
}

// The start-up file's boxes above a screen with one coloured control.
class MessageBoxes : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        // A fatal failure in the base class returns from that function alone, so without this
        // check the set-up would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", ErrorTextOf([] { LoadInterfaceFile("pre_interface.conf"); }));
        // The control sits in a corner that a box's picture covers, so its colour tells whether
        // the parent or a box was drawn last.
        Add<TTestControl>(TestControlDefinition(PARENT_ID, PARENT_RECT, PARENT_COLOR));
    }

    // Runs the operation as a step of the screen and answers its result.
    template <class TOperation> int AsStep(TOperation Operation)
    {
        // Written through the reference capture while Run is working. An operation that never ran
        // would leave 0, which none of the expected results equals.
        int iResult = 0;
        Step([&] { iResult = Operation(); });
        Run();
        return iResult;
    }
};

TEST_F(MessageBoxes, ABoxPutsTheCaptionAndTheTextInItsControlsAndFocusesOne)
{
    const struct
    {
        unsigned uScreen;
        unsigned uFocus;
    } Cases[] = {{SCREEN_MESSAGE, CONTROL_OK},
                 {SCREEN_YES_NO_MESSAGE, CONTROL_NO},
                 {SCREEN_YES_NO_CANCEL_MESSAGE, CONTROL_CANCEL},
                 {SCREEN_CALLBACK_MESSAGE, UINT_MAX}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.uScreen);
        // The box is constructed but not run, so no keys are needed: texts and focus must be in
        // place once the constructor is done.
        TMessageScreen Screen(Case.uScreen, "Caption", "Two\nlines", Case.uFocus);
        EXPECT_EQ(ControlText(Screen, CONTROL_MESSAGE_CAPTION), "Caption");
        EXPECT_EQ(ControlText(Screen, CONTROL_MESSAGE_TEXT), "Two\nlines");
        EXPECT_EQ(FocusedID(Screen.m_Interface), Case.uFocus);
        EXPECT_EQ(Screen.m_pCallback, nullptr);
    }
}

TEST_F(MessageBoxes, ThePressedButtonsIDIsTheResult)
{
    const struct
    {
        const char* pszWhat;
        // The list merely refers to its keys, which live as long as the table. An entry copied out
        // to outlive Cases would be left with dangling keys.
        std::initializer_list<SDLKey> Keys;
        std::function<int(T_SDL_Interface*)> Show;
        int iResult;
    } Cases[] = {
        {"OK",
         {SDLK_RETURN},
         [](T_SDL_Interface* pParent) { return ShowMessage("Note", "Text", pParent, nullptr); },
         1},
        {"yes",
         {SDLK_RETURN},
         [](T_SDL_Interface* pParent)
         { return ShowYesNoMessage("Ask", "Text", pParent, CONTROL_YES, nullptr, nullptr); },
         3},
        {"no, focused from the start",
         {SDLK_SPACE},
         [](T_SDL_Interface* pParent)
         { return ShowYesNoMessage("Ask", "Text", pParent, CONTROL_NO, nullptr, nullptr); },
         4},
        {"no, turned to",
         {SDLK_LEFT, SDLK_RETURN},
         [](T_SDL_Interface* pParent)
         { return ShowYesNoMessage("Ask", "Text", pParent, CONTROL_YES, nullptr, nullptr); },
         4},
        {"the third button",
         {SDLK_KP_ENTER},
         [](T_SDL_Interface* pParent) {
             // The focus starts on control 2, so one press returns 2 without any turning. The last
             // case starts there too, and two turns to the right bring it to control 3.
             return ShowYesNoCancelMessage("Ask", "Text", "Later", pParent, CONTROL_CANCEL,
                                           nullptr);
         },
         2},
        {"yes of three, turned back to",
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN},
         [](T_SDL_Interface* pParent) {
             return ShowYesNoCancelMessage("Ask", "Text", "Later", pParent, CONTROL_CANCEL,
                                           nullptr);
         },
         3},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        EXPECT_EQ(AsStep(
                      [&]
                      {
                          // The keys go in before the box opens, since Show blocks until one of
                          // them has closed it.
                          PushKeys(Case.Keys);
                          return Case.Show(m_pScreen.get());
                      }),
                  Case.iResult);
    }
}

TEST_F(MessageBoxes, AHiddenSequenceClosesABoxWithItsIDPlus128)
{
    // As the cases show, SDLK_UP counts as a push to the right and SDLK_DOWN as one to the left,
    // so up, down, up completes this sequence and gives 1 + 128 = 129.
    const T_SDL_InterfacePassword First =
        Password(1, {SDL_KNOB_PUSHED_RIGHT, SDL_KNOB_PUSHED_LEFT, SDL_KNOB_PUSHED_RIGHT});
    // Up, down, down starts like the first sequence and then leaves it, yet its last two pushes
    // complete this one and give 4 + 128 = 132. A sequence may thus begin after other pushes.
    const T_SDL_InterfacePassword Second =
        Password(4, {SDL_KNOB_PUSHED_LEFT, SDL_KNOB_PUSHED_LEFT});
    const struct
    {
        const char* pszWhat;
        std::initializer_list<SDLKey> Keys;
        std::function<int()> Show;
        int iResult;
    } Cases[] = {
        {"the first of two",
         {SDLK_UP, SDLK_DOWN, SDLK_UP},
         [&] { return ShowYesNoMessage("Ask", "Text", nullptr, CONTROL_YES, &First, &Second); },
         129},
        {"the second of two",
         {SDLK_UP, SDLK_DOWN, SDLK_DOWN},
         [&] { return ShowYesNoMessage("Ask", "Text", nullptr, CONTROL_YES, &First, &Second); },
         132},
        {"on the one-button box",
         {SDLK_DOWN, SDLK_DOWN},
         [&] { return ShowMessage("Note", "Text", nullptr, &Second); },
         132},
        {"on the three-button box",
         {SDLK_UP, SDLK_DOWN, SDLK_UP},
         [&] { return ShowYesNoCancelMessage("Ask", "Text", "Later", nullptr, 3, &First); },
         129},
        {"on the callback box",
         {SDLK_DOWN, SDLK_DOWN},
         [&]
         {
             // This callback returns 0 on each call, which keeps the box open, so the result must
             // come from the hidden sequence.
             return ShowCallbackMessage(
                 "Wait", "Text", nullptr, [](void*) { return 0; }, nullptr, &Second);
         },
         132},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszWhat);
        EXPECT_EQ(AsStep(
                      [&]
                      {
                          PushKeys(Case.Keys);
                          return Case.Show();
                      }),
                  Case.iResult);
    }
}

struct TCallbackCount
{
    int nCalls = 0;
};

TEST_F(MessageBoxes, TheCallbacksFirstResultOtherThan0ClosesTheBox)
{
    TCallbackCount Count;
    const int iResult = AsStep(
        [&]
        {
            return ShowCallbackMessage(
                "Wait", "Working", m_pScreen.get(),
                [](void* pParam)
                {
                    TCallbackCount& Count = *static_cast<TCallbackCount*>(pParam);
                    // Calls one and two return 0 and the box stays; the third returns 7, which
                    // becomes the box's result.
                    return ++Count.nCalls == 3 ? 7 : 0;
                },
                &Count, nullptr);
        });
    EXPECT_EQ(iResult, 7);
    // Exactly three calls also shows that the callback is not called again once it has given its
    // result.
    EXPECT_EQ(Count.nCalls, 3);
}

TEST_F(MessageBoxes, TheParentIsRedrawnWhenTheBoxCloses)
{
    bool bParentShown = false;
    bool bBoxShown = false;
    Step(
        [&]
        {
            PushKeys({SDLK_RETURN});
            ShowMessage("Note", "Text", m_pScreen.get(), nullptr);
            // Read inside the step, straight after the box has closed, before the screen's own
            // loop gets a chance to draw.
            bParentShown = IsFilled(PARENT_RECT, PARENT_COLOR);
            PushKeys({SDLK_RETURN});
            ShowMessage("Note", "Text", nullptr, nullptr);
            // Without a parent nothing is redrawn, so the box still covers the control. This shows
            // that the first check would notice a missing redraw.
            bBoxShown = !IsFilled(PARENT_RECT, PARENT_COLOR);
        });
    Run();
    EXPECT_TRUE(bParentShown);
    EXPECT_TRUE(bBoxShown);
}

// ---------------------------------------------------------------------------
// Boxes of a file of the test's own, with labels and buttons of the toolkit.

const char* const LABEL = "Font = FONT_MAIN\nRect = [0;0 - 60;20)\n}\n";
// Like LABEL, this is the tail of a control's block with its closing brace; the test writes the
// head with the control's type and ID.
const char* const BUTTON = "TextFont = FONT_MAIN\nRect = [0;30 - 60;50)\n}\n";
const std::string CAPTION_AND_TEXT =
    std::string("Label\n{\nID = CTL_63\n") + LABEL + "Label\n{\nID = CTL_64\n" + LABEL;

class OwnMessageBoxes : public TAppScreenTest<>
{
protected:
    void LoadBoxes(const std::string& InterfaceDefs)
    {
        TResourceFixture Fixture;
        // The numbers must agree with the constants the unit looks its screens and controls up by:
        // 12 is the yes/no box, 13 the one with three buttons, 63 the caption and 64 the text.
        Fixture.m_Defines = "#define SCR_12 12\n#define SCR_13 13\n#define CTL_2 2\n"
                            "#define CTL_3 3\n#define CTL_4 4\n#define CTL_63 63\n"
                            "#define CTL_64 64\n";
        Fixture.m_InterfaceDefs = InterfaceDefs;
        const YString File = Fixture.Write(Folder());
        // A failure here ends LoadBoxes but not the calling test, which goes on without its boxes.
        ASSERT_EQ("", ErrorTextOf([&] { g_ProjectDeviceGlobals.m_Resources.Load(File); }));
    }
};

TEST_F(OwnMessageBoxes, TheThirdButtonShowsItsTextCentredAndKeepsItsVerticalPlace)
{
    // The third button's file entry asks for min across and max down. Text found in the middle can
    // therefore not come from the file's alignment, while text in the lower half shows that max
    // was kept.
    LoadBoxes("SCR_13\n{\n" + CAPTION_AND_TEXT + "Button\n{\nID = CTL_3\n" + BUTTON +
              "Button\n{\nID = CTL_4\n" + BUTTON +
              "Button\n{\nID = CTL_2\nTextFont = FONT_MAIN\nAlignment = <min;max>\n"
              "Rect = " +
              RectText(THIRD_BUTTON) + "\n}\n}\n");
    Step(
        [&]
        {
            PushKeys({SDLK_RETURN});
            // With a null parent the display keeps the box's last picture.
            EXPECT_EQ(ShowYesNoCancelMessage("Ask", "Text", "Later", nullptr, CONTROL_YES, nullptr),
                      3);
        });
    Run();
    const TRect<int> Text = BoundsOf(BUTTON_TEXT, THIRD_BUTTON);
    // Without any pixel of the text colour there are no bounds to compute with, so the test stops
    // here.
    ASSERT_TRUE(Text.IsValid());
    // For this button the middle is (100 + 300) / 2 = 200, with 2 pixels allowed either way, and
    // the text must start at or below (100 + 140) / 2 = 120.
    const int iMiddle = (THIRD_BUTTON.left + THIRD_BUTTON.right) / 2;
    EXPECT_LE(std::abs((Text.left + Text.right) / 2 - iMiddle), 2) << RectText(Text);
    EXPECT_GE(Text.top, (THIRD_BUTTON.top + THIRD_BUTTON.bottom) / 2) << RectText(Text);
}

// Screen 12 lacks the caption, screen 13 has a list as its third control and
// no control 4, and there is no screen 14.
TEST_F(OwnMessageBoxes, BrokenBoxesFailBeforeAnythingIsShown)
{
    LoadBoxes("SCR_12\n{\nLabel\n{\nID = CTL_64\n" + std::string(LABEL) +
              "Button\n{\nID = CTL_3\n" + BUTTON + "}\nSCR_13\n{\n" + CAPTION_AND_TEXT +
              "Button\n{\nID = CTL_3\n" + BUTTON +
              "List\n{\nID = CTL_2\nArrowUpImage = IMG_BG\nArrowDnImage = IMG_BG\n"
              "HeaderFont = FONT_MAIN\nItemFont = FONT_MAIN\nItemHeight = 20\n"
              "NVisibleItems = 1\nHeaderHeight = 18\nMinThumbHeight = 2\nCoords = (0;60)\n"
              "Columns\n{\nA = 20\n}\n}\n}\n");
    const struct
    {
        const char* pszWhat;
        std::function<void()> Show;
        // Compared as a whole, so rewording or moving a verification in the unit changes the
        // expected text. The cases also fix an order: screen 13 has both a missing control 4 and a
        // list as control 2, and with the focus on control 4 the missing control is reported, so
        // the focus is looked up before the third control's type is checked.
        std::string Error;
    } Cases[] = {
        {"a third control that is no button",
         [] { ShowYesNoCancelMessage("Ask", "Text", "Later", nullptr, CONTROL_YES, nullptr); },
         "Verification \"pButton\" failed at: message_screens , 101"},
        {"no caption control",
         [] { ShowYesNoMessage("Ask", "Text", nullptr, CONTROL_YES, nullptr, nullptr); },
         "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\"."},
        {"a focus control the box lacks",
         [] { ShowYesNoCancelMessage("Ask", "Text", "Later", nullptr, CONTROL_NO, nullptr); },
         "Verification failed: \"\"SDL control not found.\" && Handle.IsValid()\"."},
        {"a screen beyond the file's",
         [] { ShowCallbackMessage("Wait", "Text", nullptr, nullptr, nullptr, nullptr); },
         "Verification failed: \"szID < m_InterfaceDefs.GetN()\"."},
    };
    Step(
        [&]
        {
            for (const auto& Case : Cases)
            {
                SCOPED_TRACE(Case.pszWhat);
                // The display is filled anew for each case, so a single pixel drawn before the
                // error is noticed. No keys are pushed, as no box should reach its loop.
                FillSDL_Image(Display(), MARKER, false);
                EXPECT_EQ(ErrorOf(Case.Show), Case.Error);
                EXPECT_TRUE(IsFilled(WholeDisplay(), MARKER));
            }
        });
    Run();
}

} // namespace

// ---------------------------------------------------------------------------
// Saving the live settings on the configuration disk, which a test mounts
// writable, read-only or full.

namespace
{

// SaveLiveSettings takes no path, so this has to name the file it writes.
const std::string SAVED = "/mnt/hda3/settings.conf";

// What the display shows after each update while an operation runs, one
// fingerprint a picture.
typedef std::vector<size_t> TPictures;

void RecordPicture(const TRect<int>&, void* pPictures)
{
    // The updated rectangle is ignored and the whole display is grabbed, so two recordings match
    // when the full pictures do, in the same order.
    TImage Picture;
    GrabSDL_Surface(Display(), Picture);
    const char* pBytes = reinterpret_cast<const char*>(Picture.GetDataPtr());
    static_cast<TPictures*>(pPictures)->push_back(std::hash<std::string_view>()(
        std::string_view(pBytes, Picture.GetPixelCount() * sizeof(uint32_t))));
}

} // namespace

class SavingLiveSettings : public TAppScreenTest<>
{
protected:
    void SetUp() override
    {
        TAppScreenTest<>::SetUp();
        if (HasFatalFailure())
            return;
        const std::string Data = YRB_DATA_FOLDER;
        ASSERT_EQ("", ErrorTextOf([&] { LoadInterfaceFile("interface.conf"); }));
        ASSERT_EQ(
            "",
            ErrorTextOf([&] { g_ProjectDeviceGlobals.m_Cfg.Load((Data + "main.conf").c_str()); }));
        ASSERT_TRUE(g_ProjectDeviceGlobals.m_Settings.Load((Data + "settings.conf").c_str()));
    }

    // The operation runs as a step of the screen with a push of the key
    // waiting, which closes a box it may show; the display's last picture.
    template <class TOperation> void Show(TPictures& Pictures, TOperation Operation)
    {
        Step(
            [&]
            {
                PushKeys({SDLK_RETURN});
                // The observer is set inside the step, which keeps the screen's own earlier
                // updates out of the recording.
                const TSDL_UpdateObserver pPrevious =
                    SetSDL_UpdateObserver(RecordPicture, &Pictures);
                Operation();
                // Pictures belongs to the caller, so recording must stop before the step ends. An
                // operation that throws would skip this line.
                SetSDL_UpdateObserver(pPrevious, nullptr);
                SDL_Event Event;
                // If no box was shown, the pushed key is still waiting; it is taken out here so
                // that it reaches neither the screen nor the next box.
                while (SDL_PollEvent(&Event))
                {
                }
            });
        Run();
    }

    static int Shell(const std::string& Command) { return RunShellCommand(Command.c_str()); }

    // The error box as the unit shows it, for comparison.
    void ShowErrorBox(TPictures& Pictures, const std::string& Error)
    {
        // Goes through the same Show as the save, with the same parent and key, so that the two
        // recordings can be compared picture by picture.
        Show(Pictures,
             [&]
             {
                 ShowMessage(g_ProjectDeviceGlobals.m_Resources.GetString(STRING_ERROR_CAPTION),
                             Error.c_str(), m_pScreen.get(), nullptr);
             });
    }
};

TEST_F(SavingLiveSettings, AFailedSaveShowsWhyKeepsTheOldFileAndGoesOn)
{
    enum TDisk
    {
        WRITABLE,
        READ_ONLY,
        FULL
    };
    const struct
    {
        const char* pszName;
        TDisk Disk;
    } Cases[] = {{"writable", WRITABLE}, {"read-only", READ_ONLY}, {"full", FULL}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.pszName);
        // The disk with an older file, then remounted as the case has it.
        ASSERT_EQ(0, Shell("mount /dev/hdc3 /mnt/hda3"));
        // The marker is written while the disk is still writable; the read-only case then mounts
        // the same disk again with the file on it.
        ASSERT_EQ(0, Shell("sh -c 'printf kept > /mnt/hda3/settings.conf'"));
        if (Case.Disk == READ_ONLY)
        {
            ASSERT_EQ(0, Shell("umount /mnt/hda3"));
            ASSERT_EQ(0, Shell("mount -r /dev/hdc3 /mnt/hda3"));
        }
        if (Case.Disk == FULL)
        {
            // The small tmpfs is mounted over the disk and hides it, so the older file has to be
            // written again, and two unmounts are needed at the end.
            ASSERT_EQ(0, mount("full", "/mnt/hda3", "tmpfs", 0, "size=8k"));
            // The filler takes whatever room is left, and cat ends with an error when there is
            // none. The closing true makes the command succeed all the same.
            ASSERT_EQ(0, Shell("sh -c 'printf kept > /mnt/hda3/settings.conf; "
                               "cat /dev/zero > /mnt/hda3/filler 2>/dev/null; true'"));
        }
        // The error the save leaves, as the live settings give it.
        const std::string Error =
            ErrorTextOf([] { g_ProjectDeviceGlobals.m_Settings.Save(SAVED.c_str()); });
        EXPECT_EQ(Case.Disk == WRITABLE, Error.empty()) << Error;
        bool bSaved = false;
        TPictures Pictures;
        Show(Pictures, [&] { EXPECT_NO_THROW(bSaved = SaveLiveSettings(m_pScreen.get())); });
        // The unit must have cleared the error after showing it, or a later check would take it
        // for a new one.
        EXPECT_EQ("", Text(GetErrorText()));
        // Read before the unmounting, after which the path no longer leads to this file.
        const std::string OnDisk = FileText(SAVED);
        if (Case.Disk == FULL)
        {
            EXPECT_EQ(0, umount("/mnt/hda3"));
        }
        ASSERT_EQ(0, Shell("umount /mnt/hda3"));
        if (Case.Disk == WRITABLE)
        {
            EXPECT_TRUE(bSaved);
            EXPECT_NE("kept", OnDisk);
            EXPECT_TRUE(Pictures.empty()) << "nothing is shown";
            continue;
        }
        EXPECT_FALSE(bSaved);
        // The old content has to survive two failed saves, the direct one that supplied the error
        // text and the one by SaveLiveSettings.
        EXPECT_EQ("kept", OnDisk);
        TPictures Box;
        ShowErrorBox(Box, Error);
        EXPECT_EQ(Box, Pictures) << "the error box with the error";
        // Two empty recordings would be equal as well, so this makes sure that pictures were in
        // fact shown.
        EXPECT_GT(Pictures.size(), 1u);
    }
}
