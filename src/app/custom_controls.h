#ifndef YRB_APP_CUSTOM_CONTROLS_H
#define YRB_APP_CUSTOM_CONTROLS_H

// The application's controls and the loaders that read them from the screen
// definitions of the interface resources.
//
// Every application control X comes in four pieces:
// - XOwnDefinition: a plain structure of the settings particular to X, each
//   set to its default by the constructor; no virtual operations;
// - X::TDefinition: T_SDL_Control::TDefinition (ID, rectangle, Visible,
//   Enabled) and the own definition; CreateCopy answers an equal definition,
//   CreateControl a new X made from it; the screen definition owns it;
// - X: T_SDL_Control and, non-publicly, the own definition, so each control
//   holds a copy of the settings it was made from;
// - the loader, named after its node with "SDL_ControlLoader" appended, of the
//   toolkit's loader type (T_SDL_ControlLoader): it builds a new definition
//   from the control's node and, on any failure, deletes what it built and
//   lets the error pass.
//
// Beside its own controls the application has three presets, "VDS_Button",
// "VDS_Label" and "VDS_List", which build the toolkit's buttons, labels and
// lists in the instrument's house sizes: a node names a size, and the look
// comes from fixed IDs of the interface resources, which every interface file
// therefore defines (resource_uses.h lists them).

#include "YRB_SDL/sdl_control.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/ystring.h"
#include "app/comdefs.h"

#include <cstddef>
#include <cstdint>

class T_SGE_Font;

// ---------------------------------------------------------------------------
// The application's loaders, in registration order. Start-up registers them
// front to back, the end unregisters them back to front.

struct TApplicationControlLoader
{
    const char* m_pszNodeName;
    T_SDL_ControlLoader m_pLoader;
};

extern const TApplicationControlLoader g_ApplicationControlLoaders[];
extern const size_t g_nApplicationControlLoaders;

// A name registered already is an error, after which the loaders before it
// stay registered.
void RegisterApplicationControlLoaders();
// Only the names that lead to the application's own loaders, so that it also
// undoes a registration that failed half-way.
void UnregisterApplicationControlLoaders();

// ---------------------------------------------------------------------------
// House sizes of the presets

enum T_VDS_ButtonSize : int
{
    VDS_BUTTON_TOOL = 0,
    VDS_BUTTON_LONG_TOOL = 1,
    VDS_BUTTON_SHORT = 2,
    VDS_BUTTON_SMALL = 3,
    VDS_BUTTON_MEDIUM = 4,
    VDS_BUTTON_BIG = 5,
    VDS_BUTTON_TEXT = 6,
    VDS_BUTTON_SHORT_TEXT = 7
};

enum T_VDS_LabelSize : int
{
    VDS_LABEL_SMALL = 0,
    VDS_LABEL_MEDIUM = 1,
    VDS_LABEL_AVERAGE = 2,
    VDS_LABEL_BIG = 3,
    VDS_LABEL_HUGE = 4
};

// "tool", "long_tool", "short", "small", "medium", "big", "text", "short_text".
extern const TEnumStringConv<T_VDS_ButtonSize> g_VDS_ButtonSize_StringConv;
// "small", "medium", "average", "big", "huge".
extern const TEnumStringConv<T_VDS_LabelSize> g_VDS_LabelSize_StringConv;

inline bool FromString(YString Text, T_VDS_ButtonSize& Size)
{
    return g_VDS_ButtonSize_StringConv.Read(Text, Size);
}

inline bool FromString(YString Text, T_VDS_LabelSize& Size)
{
    return g_VDS_LabelSize_StringConv.Read(Text, Size);
}

// A toolkit button. Sizes "tool" to "big" have the button multi-images and a
// size of their own, placed at "Coords" unless the node gives a "Rect"; the
// text sizes have no images and need a "Rect".
T_SDL_Control::TDefinition*
VDS_ButtonSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                            const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                            const TTokens& ColorTokens, const TTokens& StringTokens);
// A toolkit button that is always disabled; "Rect" is required.
T_SDL_Control::TDefinition*
VDS_LabelSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                           const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                           const TTokens& ColorTokens, const TTokens& StringTokens);
// A toolkit list with the house arrows, fonts and row heights, at "Coords".
T_SDL_Control::TDefinition*
VDS_ListSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens);

// ---------------------------------------------------------------------------
// Knob steps for the graphic button processors, which take doubles.

template <class T> TSteps<double> TO_D(const TSteps<T>& Steps)
{
    return TSteps<double>{static_cast<double>(Steps.m_Big), static_cast<double>(Steps.m_Small)};
}

// ---------------------------------------------------------------------------
// The message control: a notice over a screen, centred on the display and
// sized to its text, hidden until shown. Colours are 0x00BBGGRR.

struct TMessageSDL_ControlOwnDefinition
{
    // Belongs to the resource storage; without one no text is drawn.
    const T_SGE_Font* m_pFont = nullptr;
    YString m_Text;
    TSize<TAlignment> m_TextAlignment{ALIGN_MID, ALIGN_MID};
    TSize<int> m_TextOffset{0, 0};
    TSize<int> m_BorderWidth{8, 8};
    // Between the border and the text; used for the layout only.
    TSize<int> m_Margin{16, 16};
    unsigned m_BG_Color = 0x606060;
    unsigned m_BorderColor = 0xC0C0C0;
    unsigned m_TextColor = 0xFFFFFF;
};

// While ShowMessage runs its loop, the control is the loop's sink: it passes
// each idle pass and each screen timer on to the screen's own sink, so that
// the screen goes on working under the notice.
class TMessageSDL_Control : public T_SDL_Control,
                            private TMessageSDL_ControlOwnDefinition,
                            public TTextContainer,
                            public T_SDL_InterfaceEventSink
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TMessageSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TMessageSDL_Control(*this); }
    };

    // How a ShowMessage ended.
    enum : int
    {
        // The thread's exit flag ended the loop.
        RESULT_NONE = 0,
        RESULT_PUSH = 1,
        RESULT_TIME_OUT = 2,
        RESULT_BUTTON_1 = 3,
        RESULT_BUTTON_2 = 4,
        // The CU did not deliver the hand-grip buttons.
        RESULT_NO_CU = 6
    };

    // No time-out.
    static constexpr unsigned INFINITE_TIME_OUT = UINT32_MAX;
    // The CU is asked for the hand-grip buttons at most this often.
    static constexpr unsigned BUTTON_POLL_PERIOD = 50;
    static constexpr unsigned TIME_OUT_TIMER = 1;

    explicit TMessageSDL_Control(const TDefinition& Definition);

    void OnDraw(bool bFocusOnly) const override;
    void OnControlTimer(unsigned uID) override;
    void OnIdle() override;
    void OnTimer(unsigned uID) override;
    YString GetText() const override { return m_Text; }
    // A hidden control is laid out anew; a shown one keeps its rectangle, and
    // a longer text is clipped to it.
    void SetText(const YString& Text) override;

    // Shows the text over the screen, focused, and runs a loop until the push
    // key (with bCloseOnPush), the time-out in ms (INFINITE_TIME_OUT for
    // none) or a watched hand-grip button ends it; answers a RESULT_ code.
    // The screen's redraw lock is lifted while the notice shows.
    int ShowMessage(const char* pszText, bool bCloseOnPush, bool bWatchButton1, bool bWatchButton2,
                    unsigned uTimeOut, bool bRestoreFocus);
    // The handler of the loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);

private:
    bool WatchesButtons() const { return m_bWatchButton1 || m_bWatchButton2; }
    void End(int iResult);
    void PollButtons();
    // Hides the notice and gives the screen back what the run took.
    void FinishRun(T_SDL_ControlIterator Focused, bool bRestoreFocus, size_t szRedrawLocks);

    bool m_bCloseOnPush = false;
    bool m_bWatchButton1 = false;
    bool m_bWatchButton2 = false;
    bool m_bRun = false;
    int m_iResult = RESULT_NONE;
    // GetMSEC of the last poll; UINT64_MAX for none yet.
    uint64_t m_qwLastPoll = UINT64_MAX;
};

// Visible forced false and Enabled true: the notice shows only through
// ShowMessage or ShowOverlaid. Without "Font" it takes font 4.
T_SDL_Control::TDefinition*
MessageSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                         const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                         const TTokens& ColorTokens, const TTokens& StringTokens);

// ---------------------------------------------------------------------------
// The knob sign of the stepped editors: the push key up, held, or held while
// holding it changes nothing (big and small steps equal). From the device
// globals' interface resources; a missing one is an error.

const T_SDL_Image& GetKnobImage(bool bEqualSteps);

// ---------------------------------------------------------------------------
// The battery indicator: the battery symbol with two level bands, one per
// voltage reading of the device globals, from 9 V (empty) to the setting
// BatteryVoltage (full). It redraws on a timer, so it follows the status
// thread's and the measurement stream's readings. Never enabled.

struct TBatterySDL_ControlOwnDefinition
{
    // Belongs to the resource storage.
    const T_SDL_Image* m_pImage = nullptr;
};

class TBatterySDL_Control : public T_SDL_Control, private TBatterySDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TBatterySDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TBatterySDL_Control(*this); }
    };

    static constexpr unsigned UPDATE_TIMER = 1;
    // The empty battery, in volts.
    static constexpr double EMPTY_VOLTAGE = 9.0;

    explicit TBatterySDL_Control(const TDefinition& Definition)
        : T_SDL_Control(Definition), TBatterySDL_ControlOwnDefinition(Definition)
    {
    }

    // The timer's period is the status thread's, value 1 of the resources.
    void OnAttach() override;
    void OnControlTimer(unsigned uID) override;
    void OnDraw(bool bFocusOnly) const override;
};

// "ID", "Visible" and "Coords" (required): the top-left corner; the size is
// image 2's.
T_SDL_Control::TDefinition*
BatterySDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                         const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                         const TTokens& ColorTokens, const TTokens& StringTokens);

// ---------------------------------------------------------------------------
// The slider: one number within a range, in three strips of equal height: a
// header (title left, value and units right), a bar with the range's limits
// and a knob at the value, and a comment under each end of the range. The
// push key enters an edit mode in which turns move the value, by the big
// step while the push that entered is still held; the next push leaves it
// and the screen's OnClick reads the value. Colours are 0x00BBGGRR.

struct TSliderSDL_ControlOwnDefinition
{
    YString m_MainHeader = "Title";
    YString m_UnitsHeader;
    // Decimals of the value and of the limits.
    unsigned m_uValuePrecision = 0;
    // Fail the loader's check: every slider node must give its steps.
    TSteps<double> m_Steps{1, 10};
    // The knob's width, and how far it reaches below the bar.
    unsigned m_uSliderWidth = 4;
    unsigned m_uSliderExtent = 4;
    // Horizontal inset of the texts.
    unsigned m_uTextsEdgeOffset = 6;
    TSegment<double> m_Range{0, 100};
    TSegment<YString> m_RangeComments{"Min", "Max"};
    // Belongs to the resource storage.
    const T_SGE_Font* m_pFont = nullptr;
    unsigned m_HeaderTextColor = 0x000000;
    unsigned m_ValueTextColor = 0x0000FF;
    unsigned m_BarColor = 0xFFCCCC;
    unsigned m_KnobColor = 0x0000FF;
    unsigned m_LimitsColor = 0x000000;
    unsigned m_CommentsColor = 0xFFFFFF;
    // The middle of the default range until the screen sets one, whatever
    // range the node gives.
    double m_dValue = 50;
    bool m_bExtFocus = true;
};

class TSliderSDL_Control : public T_SDL_Control, private TSliderSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TSliderSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TSliderSDL_Control(*this); }
    };

    // The margins for the limit texts are measured here once; later ranges
    // and comments keep them.
    explicit TSliderSDL_Control(const TDefinition& Definition);

    bool OnNeedExtFocus() const override { return m_bExtFocus; }
    void OnDraw(bool bFocusOnly) const override;
    // The push enters the edit mode when the sink's OnPush agrees, and the
    // sink's OnClick follows its end.
    void OnKNOB(unsigned uCode) override;

    double GetValue() const { return m_dValue; }
    const TSegment<double>& GetRange() const { return m_Range; }
    // Each redraws what it changed, where drawing is allowed.
    void SetMainHeader(const YString& Text);
    void SetRangeComments(const TSegment<YString>& Comments);
    void SetValue(double dValue);
    // Clamps the value into a non-empty range.
    void SetRange(const TSegment<double>& Range);

    TRect<int> GetHeadersRect() const;
    TRect<int> GetSliderBG_Rect() const;
    // The knob at the current value.
    TRect<int> GetSliderRect() const;
    TRect<int> GetCommentsRect() const;

    void DrawHeaders() const;
    void DrawPosText() const;
    void DrawSliderBG_AndLimits() const;
    void DrawSlider() const;
    void EraseSlider() const;
    void DrawRangeCommentsWithBG() const;
    // The edit-mode mark beside the value, by the push key's state.
    void DrawKnob() const;

    // Runs the edit mode's loop until it ends; nothing for an empty range.
    void EnterEditMode();
    // The handler of the edit mode's loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);

private:
    bool IsRangeEmpty() const { return Compare(m_Range.m_First, m_Range.m_Last) == 0; }
    YString FormatNumber(double dNumber) const;
    unsigned TextWidth(const YString& Text) const;
    void DrawText(const YString& Text, const TRect<int>& Rect, TAlignment Horizontal,
                  unsigned uColor, bool bHeader) const;
    TRect<int> GetValueRect() const;
    void Step(double dStep);

    unsigned m_uLeftMargin = 0;
    unsigned m_uRightMargin = 0;
    unsigned m_uUnitsWidth = 0;
    bool m_bEditMode = false;
    bool m_bRun = false;
};

// "Steps" is required in effect (see the own definition); "Font" defaults to
// the ID name IDF_SLIDER; "NoExtFocus" clears the extended-focus flag.
T_SDL_Control::TDefinition*
SliderSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                        const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                        const TTokens& ColorTokens, const TTokens& StringTokens);

#endif
