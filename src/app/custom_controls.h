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
#include "app/data_buffer.h"
#include "app/filters.h"
#include "app/project_device_globals.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

class TButtonSDL_Control;
class T_SDL_Image;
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

// The house look of a button, from the device globals' multi-images, each
// normal image followed by its pushed and disabled ones: the plain look
// (MULTI_IMAGE_BUTTON_NORMAL) or the active one that marks the chosen button
// of a group (MULTI_IMAGE_MATERIAL_SELECTED). No focused image: the screen's
// focus band shows the focus. The button is redrawn.
void SetButtonLook(TButtonSDL_Control& Button, bool bActive);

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
// The screen buffer (the device globals' m_pScreenBuffer): SB_WIDTH x
// SB_HEIGHT pixels of the display's format, row after row. The measurement
// view keeps it as a ring of trace columns (trace t in column t & 1023), the
// data view as a plain image. The functions below come once per pixel type T
// (uint8_t, uint16_t, uint32_t: 1, 2 or 4 bytes); the caller picks T by the
// display's bytes per pixel. Each takes the buffer and the trace ring it
// works on; a second form works on the device globals' own.

// The largest background half window: a window holds at most 255 traces, the
// last reciprocal of g_FloatDivisors. The measurement view refuses larger ones.
const unsigned MAX_BG_HALF_WINDOW = 127;

// Renders the traces [first, last) of the ring (at most SB_WIDTH, last not
// beyond uTotal) into rows 0 .. uRows - 1 of their columns: each sample less
// the mean of its row over the non-empty traces within uHalfWindow (0 for
// none), times fGain and the row's time gain, clamped to [-1, 1] and drawn
// as entry 0 .. 255 of the palette (display-format values), or as that grey
// without one.
template <class T>
void UpdateSB_TraceBPP(T* pScreenBuffer, const TDataBuffer& Ring, const TSegment<unsigned>& Traces,
                       unsigned uTotal, unsigned uRows, unsigned uHalfWindow, float fGain,
                       const float* pTimeGain, const unsigned* pPalette);
// Renders the EM strip of the traces [first, last) (at most SB_WIDTH) into
// uHeight rows from uFirstRow on: the two EM channels (pColors[0] and [1],
// 0x00BBGGRR) as polylines of the log-scaled mean of three traces over the
// background colour.
template <class T>
void UpdateSB_EM_BPP(T* pScreenBuffer, const TDataBuffer& Ring, const TSegment<unsigned>& Traces,
                     unsigned uFirstRow, unsigned uHeight, unsigned uBackground,
                     const unsigned* pColors);
// The same for a run whose columns do not wrap: first and last - 1 lie in
// one block of SB_WIDTH traces.
template <class T>
void UpdateSB_EM_BPP_Conseq(T* pScreenBuffer, const TDataBuffer& Ring,
                            const TSegment<unsigned>& Traces, unsigned uFirstRow, unsigned uHeight,
                            unsigned uBackground, const unsigned* pColors);

// Copies to the display surface, which the caller has locked. The callers
// clip: the copies check their bounds only in debug builds, since they run
// for every frame.
//
// The buffer rectangle Source (columns taken & 1023, not wrapping) to the
// display with its top-left corner at Destination.
template <class T>
void DrawDataBPP(const T* pScreenBuffer, const TRect<unsigned>& Source,
                 const TPoint<int>& Destination);
// The traces of the run [first, last) (at most SB_WIDTH) that the screen
// rectangle Clip shows. DataArea is the measurement view's data area: its
// left column shows trace uOffset, its top row buffer row 0; traces from
// uTotal on are not drawn.
template <class T>
void DrawDataBPP(const T* pScreenBuffer, TSegment<unsigned> Run, const TRect<int>& DataArea,
                 const TRect<int>& Clip, unsigned uOffset, unsigned uTotal);
// The columns of a run that does not wrap, to display column Destination.x,
// rows Destination.y .. iBottom - 1; display row iTop shows buffer row 0.
template <class T>
void DrawData_ConseqBPP(const T* pScreenBuffer, const TSegment<unsigned>& Run,
                        const TPoint<int>& Destination, int iTop, int iBottom);

// The device globals' screen buffer as pixels of T.
template <class T> T* GetScreenBuffer()
{
    return reinterpret_cast<T*>(g_ProjectDeviceGlobals.m_pScreenBuffer);
}

// The forms on the device globals' screen buffer and trace ring, which the
// views use.
template <class T>
void UpdateSB_TraceBPP(const TSegment<unsigned>& Traces, unsigned uTotal, unsigned uRows,
                       unsigned uHalfWindow, float fGain, const float* pTimeGain,
                       const unsigned* pPalette)
{
    UpdateSB_TraceBPP(GetScreenBuffer<T>(), g_ProjectDeviceGlobals.m_DataBuffer, Traces, uTotal,
                      uRows, uHalfWindow, fGain, pTimeGain, pPalette);
}

template <class T>
void UpdateSB_EM_BPP(const TSegment<unsigned>& Traces, unsigned uFirstRow, unsigned uHeight,
                     unsigned uBackground, const unsigned* pColors)
{
    UpdateSB_EM_BPP(GetScreenBuffer<T>(), g_ProjectDeviceGlobals.m_DataBuffer, Traces, uFirstRow,
                    uHeight, uBackground, pColors);
}

template <class T> void DrawDataBPP(const TRect<unsigned>& Source, const TPoint<int>& Destination)
{
    DrawDataBPP(GetScreenBuffer<const T>(), Source, Destination);
}

template <class T>
void DrawDataBPP(TSegment<unsigned> Run, const TRect<int>& DataArea, const TRect<int>& Clip,
                 unsigned uOffset, unsigned uTotal)
{
    DrawDataBPP(GetScreenBuffer<const T>(), Run, DataArea, Clip, uOffset, uTotal);
}

// ---------------------------------------------------------------------------
// The measurement view ("MeasView"): a profile as a scrolling radargram, one
// column per trace and one row per output sample of the owner's resampling
// map, with an optional EM strip under the traces, a distance ruler above,
// depth rulers left and right, a cursor, a zero-level line and a scroll bar.
// It reads no files: the owner's loader callback puts the traces it asks for
// into the trace ring, and the view renders them into the screen buffer,
// trace t into column t & 1023, which keeps every rendered column until the
// trace leaves the visible range. Colours are 0x00BBGGRR.
//
// Geometry, with R the ruler size and h62 the height of the left scroll
// image: the data area is [left + R, top + R) to [right - R, bottom - h62 -
// 2); the EM strip takes its last m_szEM_Height rows when shown; the scroll
// strip lies below it.

struct TMeasViewSDL_ControlOwnDefinition
{
    TMeasViewSDL_ControlOwnDefinition();

    // Pictures of the interface resources, never owned. The left scroll
    // image's height sets the scroll strip's.
    const T_SDL_Image* m_pNoDataImage = nullptr;
    const T_SDL_Image* m_pLeftScrollImage = nullptr;
    const T_SDL_Image* m_pRightScrollImage = nullptr;
    unsigned m_szRulerSize = 20;
    unsigned m_szMinThumbSize = 16;
    unsigned m_szEM_Height = 64;
    // A held push key scrolls by the scroll range divided by this.
    unsigned m_szFastScrollDivisor = 16;
    // Traces per turn in scroll mode.
    unsigned m_szScrollStep = 100;
    // Traces the view may scroll past the last one.
    unsigned m_szScrollMargin = 0;
    unsigned m_NoDataBG_Color = 0xFFFFFF;
    // The trace rows right of the last trace.
    unsigned m_EmptyBG_Color = 0x000000;
    unsigned m_EM_BG_Color = 0xFFFFFF;
    unsigned m_EM_TextColor = 0xFF2040;
    // The second colour draws the first channel.
    unsigned m_EM_LineColors[2] = {0x0000FF, 0x00FF00};
    unsigned m_RulerBG_Color = 0xFFFFFF;
    unsigned m_RulerTickColor = 0x000000;
    unsigned m_RulerTextColor = 0x000000;
    unsigned m_ZeroLineColor = 0x4000FF;
    unsigned m_CursorColors[2] = {0xFFFFFF, 0x000000};
    // The display settings' header scroll colour.
    unsigned m_ScrollColor;
    unsigned m_ScrollFocusColor;
    unsigned m_ThumbColor;
    unsigned m_ThumbFocusColor = 0x00FFFF;
};

class TMeasViewSDL_Control : public T_SDL_Control, private TMeasViewSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TMeasViewSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TMeasViewSDL_Control(*this); }
    };

    // Puts the traces of Range into the trace ring, filtered and resampled
    // to uRows rows, with their EM values when bWithEM. iDirection is -1 or
    // +1 for a scroll towards lower or higher traces, 0 otherwise. False when
    // loading failed.
    typedef bool (*TLoaderCallback)(TSegment<unsigned> Range, unsigned uRows, bool bWithEM,
                                    int iDirection, void* pParam);
    // Called after every data redraw, so that the owner paints its overlays.
    typedef bool (*TRedrawCallback)(void* pParam);

    // m_szDataOffset, m_szCurPos and m_szTotalData: none.
    static constexpr unsigned NONE = UINT32_MAX;
    // Traces loaded beyond each end of the visible range.
    static constexpr unsigned LOAD_MARGIN = 40;

    // The EM strip must leave trace rows, and the data area fit the screen
    // buffer; otherwise a verification error.
    explicit TMeasViewSDL_Control(const TDefinition& Definition);

    TRect<int> GetDataRect() const;
    unsigned GetDataHeight() const;
    // The data area's rows above the EM strip.
    unsigned GetTraceRows() const;
    bool HasData() const { return m_szTotalData != NONE; }

    // The profile has uTotal traces now; bNewTraces says that the ones added
    // are new recordings, whose arrival changes their neighbours' background.
    bool SetTotalData(unsigned uTotal, bool bNewTraces);
    // Scrolls so that uOffset is the first trace shown; a failed load keeps
    // the old offset.
    bool SetDataOffset(unsigned uOffset);
    // NONE hides the cursor.
    void SetCurPos(unsigned uPos);
    void Clear();
    // Everything anew, after someone else used the screen buffer.
    bool RestoreBuffers();

    // Renders the visible traces of the segment into the screen buffer.
    void UpdateSB(TSegment<unsigned> Traces);
    // The data area from the screen buffer, or the no-data picture.
    void DrawData() const;
    void DrawData(const TSegment<unsigned>& Traces) const;
    void DrawXRuler() const;
    void DrawYRulers() const;
    void DrawFixedScrollElements() const;
    void DrawMiddleScroll() const;

    // A (distance, depth) point as pixel offsets from the data area's
    // top-left corner.
    void GetTransPosition(const TPoint<double>& Physical, TPoint<int>& Pixel) const;

    // The push key pressed and released enters the mode, turns scroll, and
    // pressing and releasing it again leaves.
    void EnterScrollMode();
    // The handler of the scroll mode's loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    // The largest useful offset, and the steps of a turn.
    unsigned GetScrollRange() const;
    unsigned GetFastScrollStep() const;

    void OnDraw(bool bFocusOnly) const override;
    void OnKNOB(unsigned uCode) override;

    // Set by the owner, which then redraws.
    // Output row of the zero level; negative lies above the first row, -1
    // draws no zero-level line.
    int m_ZeroRow = 0;
    // The distance ruler shows m_dXOrigin + m_dXStep x trace number.
    double m_dXOrigin = 0.0;
    double m_dXStep = 1.0;
    // Depth or time at the zero level and at the last row.
    TSegment<double> m_YRange{0.0, 1.0};
    YString m_XUnits;
    YString m_YUnits;
    // The depth rulers' scale.
    bool m_bLinearDepth = true;
    double m_dSeparation = 0.0;
    double m_dDepthSpan = 0.0;
    unsigned m_szDataOffset = 0;
    unsigned m_szCurPos = NONE;
    unsigned m_szTotalData = NONE;
    bool m_bShowEM = false;
    // Scrolling renders every visible trace anew (migration changes them all).
    bool m_bWholeRedraw = false;
    // Background removal over this many traces on either side; 0 is off.
    unsigned m_szBG_HalfWindow = 0;
    double m_dGain = 1.0;
    // One gain per data row; all 1 until the owner generates it.
    TTimeGainFilter m_TimeGain;
    // 256 display-format pixel values; null draws grey levels.
    const unsigned* m_pPalette = nullptr;
    TLoaderCallback m_pLoaderCallback = nullptr;
    void* m_pLoaderParam = nullptr;
    TRedrawCallback m_pRedrawCallback = nullptr;
    void* m_pRedrawParam = nullptr;
    bool m_bScrollArmed = false;
    bool m_bScrollLoop = false;

private:
    int GetScrollStripTop() const;
    TRect<int> GetScrollTrack() const;
    // The end of the visible traces; the offset itself without data.
    unsigned GetVisibleEnd() const;
    // The last trace the scroll bar reaches: the count, or a cursor beyond it.
    unsigned GetExtent() const;
    bool Load(int iDirection) const;
    // A turn of the scroll mode.
    void ScrollTo(unsigned uOffset);
    void CallRedrawCallback() const;
    // The screen-buffer copy of one target, with the cursor and zero band.
    void DrawTarget(const TRect<int>& Target) const;
    void DrawEmptyEnd(const TRect<int>& Target, const TRect<int>& Cursor,
                      const TRect<int>& ZeroBand) const;
    void DrawEM_Caption(int x) const;
    void DrawScrollIndicator(const TRect<int>& Thumb) const;
};

// "ID", "Visible", "Enabled" (default false), "RulerSize" and "Rect"
// (required); images 61 (no data), 62 and 63 (scroll bar ends).
T_SDL_Control::TDefinition*
MeasViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens);

// ---------------------------------------------------------------------------
// The trace view ("TraceView"): one trace standing up, one sample per row
// from the top of its trace area, amplitude across, as a curve, as grey
// strides across the area, or both; with a zero line, a highlight line, two
// dashed guide lines, a depth ruler on the left, a depth caption and a block
// of four EM values at the bottom. It never takes the focus; every setter
// redraws. Colours are 0x00BBGGRR.
//
// Geometry, with E the edge offset and S the ruler size: H = height - 2E
// rows; n = min(samples, H) shown; trace area x0 = left + S, x1 = right - E,
// y0 = top + E, y1 = y0 + n.

struct TTraceViewSDL_ControlOwnDefinition
{
    unsigned m_PlainBG_Color = 0xFFFFFF;
    unsigned m_StridesBG_Color = 0x484C22;
    unsigned m_PlainCurveColor = 0x4000FF;
    unsigned m_StridesCurveColor = 0x4000FF;
    // The zero line, the guide lines and their labels.
    unsigned m_MarkerColor = 0xFF0000;
    unsigned m_HighlightColor = 0x20C0FF;
    unsigned m_EM_Color = 0xFF2040;
    unsigned m_DepthTextColor = 0xFF2020;
    unsigned m_StridesRulerLineColor = 0xFF8000;
    unsigned m_StridesRulerTextColor = 0xFFA020;
    // Empty margin above, below and right of the trace area.
    unsigned m_szEdgeOffset = 8;
    unsigned m_szRulerSize = 20;
    // Grey-level strides across the trace area.
    bool m_bDrawColor = true;
    bool m_bDrawCurve = true;
    unsigned m_szDashLength = 5;
    unsigned m_szGapLength = 6;
};

class TTraceViewSDL_Control : public T_SDL_Control, private TTraceViewSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TTraceViewSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TTraceViewSDL_Control(*this); }
    };

    // Needs font 1, which measures the EM values' boxes.
    explicit TTraceViewSDL_Control(const TDefinition& Definition);

    // nSamples samples, one per row; bNormalize scales the largest magnitude
    // to 0.8 (an all-zero trace stays as it is).
    void SetTraceData(const float* pSamples, unsigned nSamples, int iZeroRow, bool bNormalize);
    // Four values, or null to hide the EM block.
    void SetEM_Data(const float* pValues);
    // Guide line 1 or 2; kept on the last shown row while a trace is shown.
    void SetGuideRow(unsigned uWhich, unsigned uRow);

    void OnDraw(bool bFocusOnly) const override;

    // The rows shown: min(samples, available rows).
    unsigned GetShownRows() const;
    // The rows a trace can take: the height less the edge offset at both ends.
    unsigned GetRows() const;
    const TArray<float, true>& GetTrace() const { return m_Trace; }
    int GetZeroRow() const { return m_nZeroRow; }
    bool HasEM_Data() const { return m_bEM_Data; }
    const float* GetEM_Values() const { return m_EM_Values; }

    // Set by the owner, which then redraws or holds a redraw lock meanwhile.
    // Outside the shown rows: none.
    int m_nHighlightRow = -1;
    bool m_bShowZeroLine = true;
    // Depth of the last row in the depth unit; 0 or less: no ruler, no caption.
    double m_dDepthRange = 0.0;
    // Drawn on the ruler, "[" + unit + "]".
    YString m_RulerUnits;
    bool m_bShowGuideLines = false;
    int m_nGuideRow1 = 100;
    int m_nGuideRow2 = 200;
    // The depth the whole ruler length stands for, and the antenna geometry
    // of its labels.
    double m_dRulerSpan = 0.0;
    double m_dRulerParam = 0.0;

private:
    TRect<int> GetTraceArea() const;
    // Two rows of the trace area's width, put on the display at once.
    void DrawLinePair(int y, unsigned uColor) const;
    void DrawBackground(const TRect<int>& Area, bool bStrides) const;
    void DrawLineCaption(const TRect<int>& Area, const char* pszCaption, int y,
                         unsigned uColor) const;
    void DrawMarkerLines(const TRect<int>& Area) const;
    void DrawCurve(const TRect<int>& Area, bool bStrides) const;
    void DrawGuideLines(const TRect<int>& Area) const;
    // Answers the bottom of the depth caption's room: the top of the EM
    // caption's ink.
    int DrawEM_Block(const TRect<int>& Area) const;
    void DrawDepth(const TRect<int>& Area, int iCaptionBottom, bool bStrides) const;
    void DrawDepthCaption(const YString& Caption, const TRect<int>& Area, int iBottom) const;

    TArray<float, true> m_Trace;
    int m_nZeroRow = 0;
    float m_EM_Values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bEM_Data = false;
    // What the widest EM value ("+0.999") takes in font 1.
    unsigned m_szValueTextWidth = 0;
};

// The text of an EM value: no sign below 0.0001, else "+" or "- " (minus and
// a blank) before the magnitude with three decimals.
YString FormatEM_Value(float fValue);

// Count rows of Width grey pixels downward from Origin, each the grey of its
// sample in [-1, 1]; clipped to the clip rectangle. The caller locks.
void DrawTraceStride(SDL_Surface* pSurface, const TPoint<int>& Origin, unsigned uWidth,
                     const float* pSamples, unsigned uCount);

// "ID", "Visible", "DrawColor", "DrawCurve", "EdgeOffset", "RulerSize" and
// "Rect" (required); never enabled. The edge offsets must leave room.
T_SDL_Control::TDefinition*
TraceViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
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
    const YString& GetMainHeader() const { return m_MainHeader; }
    // Measures the new header's width for the value text beside it.
    void SetUnitsHeader(const YString& Text);
    const YString& GetUnitsHeader() const { return m_UnitsHeader; }
    const TSteps<double>& GetSteps() const { return m_Steps; }
    void SetSteps(const TSteps<double>& Steps) { m_Steps = Steps; }
    const TSegment<YString>& GetRangeComments() const { return m_RangeComments; }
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

// ---------------------------------------------------------------------------
// The grid view ("GridView"): how far a 3D grid survey has come. The survey
// area with its dashed line grid, the lines measured so far as bars, an
// arrow at the start of the line being measured, rulers on all four sides
// and, over the middle, an optional message box. The owner reports every
// advance with SetState, which draws only the new piece of the current line
// when it can. Colours are 0x00BBGGRR.
//
// Geometry, with R the ruler size: the grid area is the control less R on
// every side, W x H pixels. X grows to the right, Y upwards; line i of the
// first direction lies at X = i x the X spacing, of the second at Y = i x the
// Y spacing.

struct TGridViewSDL_ControlOwnDefinition
{
    unsigned m_szRulerSize = 20;
    // The grid lines' dashes.
    unsigned m_szDashSize = 5;
    unsigned m_szDashGap = 6;
    unsigned m_szArrowWidth = 23;
    unsigned m_szArrowLength = 24;
    // Thickness of a measured line's bar.
    unsigned m_szPathWidth = 5;
    // The message box.
    unsigned m_szTextWidth = 160;
    unsigned m_szTextHeight = 55;
    // Belongs to the resource storage; without one no message text is drawn.
    const T_SGE_Font* m_pFont = nullptr;
    // The grid area, the rulers' background and the corners.
    unsigned m_BG_Color = 0xFFFFFF;
    unsigned m_RulerColor = 0x000000;
    unsigned m_GridColor = 0x0000FF;
    unsigned m_ArrowColor = 0x0000FF;
    unsigned m_PathColor = 0x000000;
    unsigned m_TextBG_Color = 0xFF6162;
    // The message box is blended over the grid with this weight.
    double m_dTextBG_Opacity = 0.8;
    unsigned m_TextColor = 0xDEFFFF;
};

class TGridViewSDL_Control : public T_SDL_Control, private TGridViewSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TGridViewSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TGridViewSDL_Control(*this); }
    };

    // Both axes [0, 10] with spacing 1 and no units; stage 1, no message.
    explicit TGridViewSDL_Control(const TDefinition& Definition);

    // An axis: the survey's extent along it, the distance between its lines
    // (positive) and the rulers' units text. Its ruler range becomes the
    // extent widened by one pixel of the grid area as it is now, so that the
    // last line falls on the last pixel; then the view is redrawn.
    void SetXAxis(const TSegment<double>& Range, double dSpacing, const YString& Units);
    void SetYAxis(const TSegment<double>& Range, double dSpacing, const YString& Units);
    const TSegment<double>& GetXRange() const { return m_XRange; }
    const TSegment<double>& GetYRange() const { return m_YRange; }
    const TSegment<double>& GetXRulerRange() const { return m_XRulerRange; }
    const TSegment<double>& GetYRulerRange() const { return m_YRulerRange; }

    TRect<int> GetGridRect() const;

    // The stage, the current line (1-based) and how far along it the survey
    // has come, in the axis unit. A line that only grows draws its new piece
    // alone; anything else redraws the view but its rulers.
    void SetState(TGridViewStage Stage, unsigned uPath, double dPosition);
    // Shrinks the control, centred in place, until its grid area has the
    // aspect of the two ruler ranges.
    void Resize();
    // The message box's text (empty: none). A first message draws its box
    // alone; one that goes or replaces another redraws the grid area, so
    // that no earlier text shows through the blended box.
    void SetMessage(const YString& Text);

    void OnDraw(bool bFocusOnly) const override;
    void DrawBG() const;
    void DrawRulers() const;
    void DrawGrid() const;
    void DrawArrow() const;
    void DrawPaths() const;
    // Line uPath of the first direction over Extent of Y, or of the second
    // over Extent of X.
    void DrawVPath(unsigned uPath, const TSegment<double>& Extent) const;
    void DrawHPath(unsigned uPath, const TSegment<double>& Extent) const;
    // The message box, when there is a message.
    void DrawText() const;

    // Set by SetState and SetMessage.
    TGridViewStage m_Stage = GVS_NOT_STARTED;
    unsigned m_szPath = 0;
    double m_dPosition = 0.0;
    // Empty: no message box.
    YString m_Text;

private:
    // Everything but the rulers: DrawBG, DrawGrid, DrawArrow, DrawPaths,
    // DrawText, when the control may draw.
    void DrawGridArea() const;
    // Columns and rows of the grid area: a line's place is measured from
    // value 0, a place along a line from the start of the ruler range.
    int LineColumn(double dX) const;
    int LineRow(double dY) const;
    int ExtentColumn(double dX) const;
    int ExtentRow(double dY) const;

    TSegment<double> m_XRange{0.0, 10.0};
    TSegment<double> m_YRange{0.0, 10.0};
    TSegment<double> m_XRulerRange;
    TSegment<double> m_YRulerRange;
    double m_dXSpacing = 1.0;
    double m_dYSpacing = 1.0;
    YString m_XUnits;
    YString m_YUnits;
};

// "ID", "Visible", "Enabled" (default false), "Font" (default the ID name
// IDF_BIG_LABEL), "RulerSize", "Rect" (required), and the message box's
// "TextColor" and "TextBG_Color".
T_SDL_Control::TDefinition*
GridViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens);

// ---------------------------------------------------------------------------
// The data view ("DataView"): a picture that a screen has rendered into the
// screen buffer, with optional rulers on its four sides, dashed marker lines
// along either axis and one circle. Each axis carries a physical range and
// may be flipped; lines and the circle are placed by physical values. The
// view never renders the picture: the screen tells it which rectangle of the
// buffer holds it (m_DataRect) and has it copied to the display. It handles
// no knob and has no focus look. Colours are 0x00BBGGRR.
//
// Geometry, with S the ruler size: the inner area is the control less S on
// each side that carries a ruler; the picture's top-left corner lies on the
// inner area's, as large as m_DataRect. An axis's visible range is its range
// widened by one pixel of the inner area, so that the range's last value
// falls on the last pixel; a value maps to trunc((v - first) x picture size /
// visible span) pixels from the near edge, from the far edge when flipped,
// and is in range within the visible range (1e-8 tolerance).

struct TDataViewSDL_ControlOwnDefinition
{
    // Left, top, right and bottom.
    TRect<bool> m_Rulers{true, true, true, true};
    unsigned m_szRulerSize = 20;
    // The marker lines' dashes.
    unsigned m_szDashLength = 5;
    unsigned m_szGapLength = 6;
    // The data area's and the rulers' background, and the ruler corners.
    unsigned m_BG_Color = 0xFFFFFF;
    // Ruler ticks, base lines and labels.
    unsigned m_FG_Color = 0x000000;
};

class TDataViewSDL_Control : public T_SDL_Control, public TDataViewSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TDataViewSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TDataViewSDL_Control(*this); }
    };

    // Moves several lines with one erase and one redraw: while one lives, no
    // line is drawn. Erases the lines on entry, and the last one to end
    // draws them again, where the view can draw.
    class TLinesUpdateLock
    {
    public:
        explicit TLinesUpdateLock(TDataViewSDL_Control& View);
        ~TLinesUpdateLock() noexcept(false);

        TLinesUpdateLock(const TLinesUpdateLock&) = delete;
        TLinesUpdateLock& operator=(const TLinesUpdateLock&) = delete;

    private:
        TDataViewSDL_Control& m_View;
        int m_iUncaught;
    };

    // Both axes [0, 10), not flipped, no units, a linear side ruler; no
    // picture, lines or circle. The rulers must leave an inner area of at
    // least one pixel each way, else a verification error.
    explicit TDataViewSDL_Control(const TDefinition& Definition);

    // Each computes the axis's visible range from the inner area as it is
    // now and redraws the view. Without bLinearRuler the side rulers show
    // the square-root scale over dRulerSpan with parameter dRulerParam
    // (DrawRuler), starting dZeroFraction of the inner height down.
    void SetHorzRange(const TSegment<double>& Range, bool bFlip, const YString& Units);
    void SetVertRange(const TSegment<double>& Range, bool bFlip, const YString& Units,
                      bool bLinearRuler, double dRulerParam, double dRulerSpan,
                      double dZeroFraction);

    // Resize the lines of one kind; new lines are hidden, colour 0.
    void SetNHorzLines(size_t szN) { SetNLines(true, szN); }
    void SetNVertLines(size_t szN) { SetNLines(false, szN); }

    void OnDraw(bool bFocusOnly) const override;

    TRect<int> GetInnerRect() const;
    // Where the picture lies on the display, as large as m_DataRect.
    TRect<int> GetDataImageRect() const;

    // The picture where it meets Rect (display coordinates) and the
    // background elsewhere in Rect, within the inner area. The picture must
    // lie inside the screen buffer, else a verification error.
    void DrawData(TRect<int> Rect) const;
    void DrawRulers() const;
    // Lines out of range are not drawn. No line is drawn while locked.
    void DrawLines() const;
    void DrawHorzLine(size_t szI) const;
    void DrawVertLine(size_t szI) const;
    // Restores the picture under every line in range.
    void EraseLines() const;
    void DrawCircle() const;

    // Each draws as little as it can: a recoloured line or one coming into
    // range is drawn alone; a line moved from within the range restores its
    // old row or column, which may cut others, and then draws every line.
    // szI must be below the count of its kind, else a verification error.
    void SetHorzLine(size_t szI, double dValue, unsigned uColor);
    void SetVertLine(size_t szI, double dValue, unsigned uColor);
    void HideHorzLine(size_t szI);
    void HideVertLine(size_t szI);

    // The circle's operations restore the picture under the old one, which
    // also erases the lines: the caller draws them again.
    void SetCircle(double dX, double dY, double dRadius, unsigned uColor);
    void ShowCircle();
    void HideCircle();
    TRect<int> GetCircleRect() const { return GetDataImageRect(); }
    TPoint<int> GetCirclePoint() const;
    int GetCircleRadius() const;

    TSegment<double> m_HorzRange;
    TSegment<double> m_VertRange;
    TSegment<double> m_HorzVisibleRange;
    TSegment<double> m_VertVisibleRange;
    YString m_HorzUnits;
    YString m_VertUnits;
    // The horizontal axis runs right to left, the vertical one bottom to top.
    bool m_bHorzFlip = false;
    bool m_bVertFlip = false;
    // The picture in the screen buffer; empty (right <= left or bottom <=
    // top) for none.
    TRect<unsigned> m_DataRect;
    // Vertical lines stand at values of the horizontal axis, horizontal ones
    // at values of the vertical axis.
    TArray<double, true> m_VertLines;
    TArray<double, true> m_HorzLines;
    TArray<unsigned, true> m_VertLineColors;
    TArray<unsigned, true> m_HorzLineColors;
    unsigned m_szLinesLockCount = 0;
    double m_dCircleX = 0.0;
    double m_dCircleY = 0.0;
    unsigned m_CircleColor = 0;
    // In units of the horizontal axis.
    double m_dCircleRadius = 0.0;
    bool m_bCircleShown = false;
    bool m_bLinearVertRuler = true;
    double m_dRulerParam = 0.0;
    double m_dRulerSpan = 0.0;
    double m_dZeroFraction = 0.0;

private:
    bool HasDataRect() const;
    // What line operations check: a picture, no lines lock and CanDraw();
    // the circle's the same without the lock.
    bool MayDrawLines() const;
    bool MayDrawCircle() const;
    int ValueColumn(double dValue) const;
    int ValueRow(double dValue) const;

    // The two kinds of line, bHorz for the horizontal ones.
    TArray<double, true>& Lines(bool bHorz);
    const TArray<double, true>& Lines(bool bHorz) const;
    TArray<unsigned, true>& LineColors(bool bHorz);
    const TArray<unsigned, true>& LineColors(bool bHorz) const;
    // The visible range of the axis the lines' values belong to.
    const TSegment<double>& LineAxis(bool bHorz) const;
    // Below the visible range, so never drawn.
    double HiddenValue(bool bHorz) const;
    bool IsLineInRange(bool bHorz, double dValue) const;
    void CheckLine(bool bHorz, size_t szI) const;
    // The one-pixel row or column a line at that value covers.
    TRect<int> LineRect(bool bHorz, double dValue) const;
    void SetNLines(bool bHorz, size_t szN);
    void DrawLine(bool bHorz, size_t szI) const;
    void SetLine(bool bHorz, size_t szI, double dValue, unsigned uColor);
    void HideLine(bool bHorz, size_t szI);
};

// "ID", "Visible", "Enabled" (default false), "Rulers" (default all four),
// "RulerSize" and "Rect" (required).
T_SDL_Control::TDefinition*
DataViewSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                          const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                          const TTokens& ColorTokens, const TTokens& StringTokens);

#endif
