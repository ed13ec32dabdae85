/*
 * Checks a scrolling list control through pixels on a dummy display and through its reported
 * state: thumb geometry, the areas a change repaints and the keyboard select mode. The fixture
 * prepares one list definition, which a case may alter before AddList builds the control from it
 * and gives it the focus. Steps and key presses are queued and carried out in order by Run, so a
 * step sees the state left by those before it, and locals captured by reference must live until
 * Run returns. Marked steps start from a display in one colour, against which repainting shows.
 * The sink and the selection recorder log the list's calls.
 */
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_globals.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/globals.h"

#include "support/screen_fixture.h"
#include "support/system_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Each case runs in a process of its own under CTest: SDL is started on the
// dummy driver at 32 bits per pixel and never shut down.

namespace
{

const unsigned MARKER = 0x00FF00;
const unsigned CENTER = 0xA0A0A0;
const unsigned SCROLL = 0x969696;
const unsigned LIGHT = 0xCCCCCC;
const unsigned DARK = 0x202020;
const unsigned NORMAL_BG = 0x800000;
const unsigned SELECTED_BG = 0x008080;
const unsigned ARROW = 0x0000FF;

// The list every case starts from: at (20, 20), columns of 40 and 30 pixels,
// five rows of 24, arrows of 10 x 8, so that the track is 100 pixels long
// without header.
const int LEFT = 20;
const int TOP = 20;
const int COLUMNS_WIDTH = 70;
const int ROW_HEIGHT = 24;
const int STRIP_WIDTH = 12;
// Arrow and margins take 10 pixels at each end, which leaves 5 * 24 - 2 * 10 = 100 for the track.
const int TRACK_TOP = TOP + 8 + 2;

// Text pixels: the font engine's blending leaves a trace of the background
// even under full cover.
const int INK = 2;

// True when exactly the rectangle was painted over the marker.
bool OnlyRepainted(const TRect<int>& Rect)
{
    // The first half finds gaps in the rectangle, the second stray paint outside it. With an empty
    // rectangle the result is true only if the whole display is still in the marker colour.
    return CountPixels(Rect, MARKER) == 0 &&
           CountPixels(WholeDisplay(), MARKER) == Area(WholeDisplay()) - Area(Rect);
}

TRect<int> RowRect(size_t szWindowLine, int iRight)
{
    const int iTop = TOP + static_cast<int>(szWindowLine) * ROW_HEIGHT;
    return TRect<int>(LEFT, iTop, iRight, iTop + ROW_HEIGHT);
}

// The thumb as drawn: its raised edges, read down a column of the track.
TSegment<int> DrawnThumb(int iStripLeft, int iTrackBottom)
{
    // The thumb starts at iStripLeft + 1, so this column runs inside its left edge and meets the
    // light top edge first, then the dark bottom edge.
    const int x = iStripLeft + 3;
    int y = TRACK_TOP;
    while (y < iTrackBottom && !HasPixel(x, y, LIGHT))
        ++y;
    const int iTop = y;
    while (y < iTrackBottom && !HasPixel(x, y, DARK))
        ++y;
    // y stops on the dark row itself and the segment's end is exclusive, hence the + 1. If no
    // thumb is found, both loops run out and the segment starts at iTrackBottom.
    return TSegment<int>(iTop, y + 1);
}

// The scripted screen class, recording what these tests check.
class TScriptedSink : public TScriptedSinkBase
{
public:
    using TScriptedSinkBase::TScriptedSinkBase;

    bool OnPush(T_SDL_Control* pControl) override
    {
        // Recorded before answering, so a refused push is in the log too. The answer decides
        // whether the press opens the select mode.
        m_Calls.emplace_back("push", pControl);
        return m_bPushAgrees;
    }
    void OnClick(T_SDL_Control* pControl) override { m_Calls.emplace_back("click", pControl); }

    bool m_bPushAgrees = true;
    std::vector<std::pair<std::string, T_SDL_Control*>> m_Calls;
};

// The thread's selection callback for a case, the previous one restored after.
class TSelectionRecorder
{
public:
    using TCall = std::tuple<unsigned, unsigned, void*>;

    TSelectionRecorder() : m_Item(T_SDL_TLS_Item::Get())
    {
        // The callback belongs to the thread's item and not to one list. It gets the recorder's
        // address as its parameter, so the recorder must stay in place until the destructor puts
        // the saved pair back.
        m_pSavedCallback = m_Item.m_pSelectItemCallback;
        m_pSavedParam = m_Item.m_pSelectItemCallbackParam;
        m_Item.m_pSelectItemCallback = &Callback;
        m_Item.m_pSelectItemCallbackParam = this;
    }
    ~TSelectionRecorder()
    {
        m_Item.m_pSelectItemCallback = m_pSavedCallback;
        m_Item.m_pSelectItemCallbackParam = m_pSavedParam;
    }

    std::vector<TCall> m_Calls;
    std::function<void(unsigned, unsigned)> m_OnCall;

private:
    static void Callback(unsigned uOld, unsigned uNew, void* pParam)
    {
        auto* pThis = static_cast<TSelectionRecorder*>(pParam);
        // Logged before m_OnCall runs, so the order of the log holds even if the script causes
        // further calls. pParam is kept to check that the parameter comes through unchanged.
        pThis->m_Calls.emplace_back(uOld, uNew, pParam);
        if (pThis->m_OnCall)
            pThis->m_OnCall(uOld, uNew);
    }

    T_SDL_TLS_Item& m_Item;
    T_SDL_TLS_Item::TSelectItemCallback m_pSavedCallback;
    void* m_pSavedParam;
};

class ListTest : public TScreenTest<TScriptedSink>
{
protected:
    void SetUp() override
    {
        g_SDL_Consts.m_uHeaderBG_CenterColor = CENTER;
        g_SDL_Consts.m_uHeaderBG_ScrollColor = SCROLL;
        g_SDL_Consts.m_uHeaderBG_LightColor = LIGHT;
        g_SDL_Consts.m_uHeaderBG_DarkColor = DARK;
        TScreenTest::SetUp();
        for (T_SDL_Image* pArrow : {&m_ArrowUp, &m_ArrowDn})
        {
            pArrow->Create(TSize<unsigned>(10, 8));
            SDL_FillRect(pArrow->m_pSurface, nullptr, MapSDL_Color(pArrow->m_pSurface, ARROW));
        }
        // An empty rectangle gives only the position. The size comes from the columns and rows: 40
        // + 30 by 5 * 24 pixels as long as no strip or header is added.
        m_Definition.m_Rect = TRect<int>(LEFT, TOP, LEFT, TOP);
        m_Definition.m_pArrowUpImage = &m_ArrowUp;
        m_Definition.m_pArrowDnImage = &m_ArrowDn;
        m_Definition.m_bHeader = false;
        m_Definition.m_szItemHeight = ROW_HEIGHT;
        m_Definition.m_szNVisibleItems = 5;
        m_Definition.m_szMinThumbHeight = 10;
        m_Definition.m_NormalBG_Color = NORMAL_BG;
        m_Definition.m_SelectedBG_Color = SELECTED_BG;
        m_Definition.m_Columns.Add(1).m_szWidth = 40;
        m_Definition.m_Columns.Add(1).m_szWidth = 30;
    }

    // A list on the screen, focused, with its rows added before the run.
    TListSDL_Control* AddList(size_t szRows)
    {
        // The definition is used here, so a case has to set header, font or colours before it
        // calls AddList.
        auto* pList = static_cast<TListSDL_Control*>(m_Definition.CreateControl());
        m_pScreen->SetFocus(m_pScreen->AddControl(pList), false);
        for (size_t szI = 0; szI < szRows; ++szI)
            pList->AddItem(false);
        return pList;
    }

    void MarkedStep(std::function<void()> Script)
    {
        TScreenTest::MarkedStep(MARKER, std::move(Script));
    }

    T_SDL_Image m_ArrowUp;
    T_SDL_Image m_ArrowDn;
    TListSDL_Control::TDefinition m_Definition;
};

// ---------------------------------------------------------------------------
// Geometry

TEST_F(ListTest, ThumbFollowsTheRowCountAndTheFirstVisibleRow)
{
    // The expected height is 100 * 5 / rows, truncated but not below 10, and the offset spreads
    // the rest of the track over the possible first rows. For 200 rows 2.5 becomes 10, and first
    // row 100 of at most 195 gives 90 * 100 / 195 = 46. For 6 rows the height is 83, and the last
    // position, row 1, gives 17.
    struct TCase
    {
        size_t szRows;
        size_t szFirst;
        bool bHeader;
        int iTopOffset; // from the track's top
        int iHeight;
    };
    // The track is 100 pixels long; the minimum thumb is 10.
    const TCase Cases[] = {
        {20, 0, false, 0, 25},  {20, 15, false, 75, 25},   {20, 99, false, 75, 25},
        {200, 0, false, 0, 10}, {200, 100, false, 46, 10}, {200, 195, false, 90, 10},
        {6, 1, false, 17, 83},  {20, 15, true, 75, 25},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.szRows << " rows from " << Case.szFirst
                                        << (Case.bHeader ? " with header" : ""));
        m_Definition.m_bHeader = Case.bHeader;
        m_Definition.m_szHeaderHeight = Case.bHeader ? 15 : 0;
        TListSDL_Control List(m_Definition);
        for (size_t szI = 0; szI < Case.szRows; ++szI)
            List.AddItem(false);
        // With 20 rows the highest first row is 15, so 99 must put the thumb at 75 just as 15
        // does.
        List.SetFirstVisibleItem(Case.szFirst);
        // A header of 15 pixels and the line below it move the track down by 16; its length stays
        // 100.
        const int iTrackTop = TRACK_TOP + (Case.bHeader ? 16 : 0);
        const int iStripLeft = LEFT + COLUMNS_WIDTH;
        EXPECT_EQ(List.GetThumbRect(), TRect<int>(iStripLeft + 1, iTrackTop + Case.iTopOffset,
                                                  iStripLeft + STRIP_WIDTH - 1,
                                                  iTrackTop + Case.iTopOffset + Case.iHeight));
    }
}

TEST_F(ListTest, ThumbIsDrawnWhereItsRectangleSays)
{
    TListSDL_Control* pList = AddList(20);
    const int iStripLeft = LEFT + COLUMNS_WIDTH;
    const int iTrackBottom = TRACK_TOP + 100;
    Step(
        [&]
        {
            EXPECT_EQ(pList->GetFirstVisibleItem(), 0u);
            EXPECT_EQ(DrawnThumb(iStripLeft, iTrackBottom).m_First, TRACK_TOP);
            EXPECT_EQ(DrawnThumb(iStripLeft, iTrackBottom).m_Last, TRACK_TOP + 25);
            EXPECT_TRUE(HasPixel(iStripLeft + 1, TRACK_TOP - 8, ARROW));
            EXPECT_TRUE(HasPixel(iStripLeft + 1, iTrackBottom + 1, ARROW));
        });
    MarkedStep(
        [&]
        {
            // Clamped to the last position, where the thumb ends at the track's bottom.
            EXPECT_EQ(pList->SetFirstVisibleItem(30), 15u);
            EXPECT_EQ(DrawnThumb(iStripLeft, iTrackBottom).m_First, iTrackBottom - 25);
            EXPECT_EQ(DrawnThumb(iStripLeft, iTrackBottom).m_Last, iTrackBottom);
            // The rows of the window and the old thumb's place, nothing else.
            const size_t szRows = Area(TRect<int>(LEFT, TOP, iStripLeft, TOP + 5 * ROW_HEIGHT));
            const TRect<int> OldThumb(iStripLeft + 1, TRACK_TOP, iStripLeft + 11, TRACK_TOP + 25);
            // The old thumb covers y 30 to 55 and the new one 105 to 130. They do not overlap, so
            // their areas can simply be added up.
            const TRect<int> NewThumb(iStripLeft + 1, iTrackBottom - 25, iStripLeft + 11,
                                      iTrackBottom);
            EXPECT_EQ(CountPixels(TRect<int>(0, 0, 320, 240), MARKER),
                      320u * 240u - szRows - Area(OldThumb) - Area(NewThumb));
        });
    MarkedStep(
        [&]
        {
            // The same row again draws nothing.
            EXPECT_EQ(pList->SetFirstVisibleItem(15), 15u);
            EXPECT_EQ(CountPixels(TRect<int>(0, 0, 320, 240), MARKER), 320u * 240u);
        });
    Run();
}

TEST_F(ListTest, ListThatFitsHasNoScrollStrip)
{
    // Five rows fill the five lines exactly, so the width gets no strip and 0 is the only possible
    // first row, to which the request for 3 is clamped. No run is needed, as size and position are
    // known before anything is drawn.
    TListSDL_Control* pList = AddList(5);
    EXPECT_EQ(pList->GetRect(), TRect<int>(LEFT, TOP, LEFT + COLUMNS_WIDTH, TOP + 5 * ROW_HEIGHT));
    EXPECT_EQ(pList->SetFirstVisibleItem(3), 0u);
    EXPECT_EQ(pList->GetFirstVisibleItem(), 0u);
}

TEST_F(ListTest, HeaderCellsLeaveTheGapOnAllButTheLast)
{
    m_Definition.m_bHeader = true;
    m_Definition.m_szHeaderHeight = 15;
    // Six rows bring in the scroll strip, so that the header above it can be checked too. The
    // column of 40 shows a raised cell of 38 pixels, its dark edge at offset 37, and a gap of 2;
    // the last cell keeps its full 30.
    TListSDL_Control* pList = AddList(6);
    const int iStripLeft = LEFT + COLUMNS_WIDTH;
    struct TCase
    {
        int x;
        int y;
        unsigned uColor;
    };
    const TCase Cases[] = {
        {LEFT, TOP, LIGHT},           {LEFT + 37, TOP + 5, DARK},          // first cell, raised
        {LEFT + 38, TOP + 5, CENTER}, {LEFT + 39, TOP + 14, CENTER},       // the gap
        {LEFT + 40, TOP, LIGHT},      {iStripLeft - 1, TOP + 5, DARK},     // last cell, whole
        {LEFT, TOP + 15, CENTER},     {iStripLeft - 1, TOP + 15, CENTER},  // line below
        {iStripLeft, TOP, CENTER},    {iStripLeft + 11, TOP + 15, CENTER}, // over the strip
        {LEFT, TOP + 16, DARK},       {LEFT + 5, TOP + 20, NORMAL_BG},     // the rows
    };
    Step(
        [&]
        {
            for (const TCase& Case : Cases)
                EXPECT_TRUE(HasPixel(Case.x, Case.y, Case.uColor)) << Case.x << ", " << Case.y;
        });
    Run();
    EXPECT_EQ(pList->GetRect().GetHeight(), 5 * ROW_HEIGHT + 16);
}

TEST_F(ListTest, MinimumThumbBelowTwoFailsConstruction)
{
    // The constructor does the check, so no list comes into being. The message quotes the failed
    // condition word for word, and renaming either side of it breaks this case.
    m_Definition.m_szMinThumbHeight = 1;
    GetErrorText() = "";
    EXPECT_THROW(TListSDL_Control List(m_Definition), T_YRB_Exception);
    EXPECT_STREQ(static_cast<const char*>(GetErrorText()),
                 "Verification failed: \"m_szMinThumbHeight >= MIN_SDL_EMBOSS_SIZE\".");
    GetErrorText() = "";
}

// ---------------------------------------------------------------------------
// Redraw rules

TEST_F(ListTest, AddingRowsRedrawsOnlyWhatChanges)
{
    // The steps build on one another: 4 rows at first, then 5, 6, 7, 8 and none. An added step
    // that changes the count would upset the thumb sizes expected later.
    TListSDL_Control* pList = AddList(4);
    const int iRight = LEFT + COLUMNS_WIDTH;
    const int iWideRight = iRight + STRIP_WIDTH;
    MarkedStep(
        [&]
        {
            EXPECT_EQ(pList->AddItem(true), 4u);
            EXPECT_TRUE(OnlyRepainted(RowRect(4, iRight)));
        });
    MarkedStep(
        [&]
        {
            // The first row past the window widens the list, which is drawn whole.
            EXPECT_EQ(pList->AddItem(true), 5u);
            EXPECT_EQ(pList->GetRect().right, iWideRight);
            EXPECT_EQ(CountPixels(pList->GetRect(), MARKER), 0u);
        });
    MarkedStep(
        [&]
        {
            pList->AddItem(false);
            EXPECT_TRUE(OnlyRepainted(TRect<int>()));
        });
    MarkedStep(
        [&]
        {
            // 7 rows give a thumb of 71 pixels, 8 rows one of 62: only the
            // old thumb's place is repainted.
            const TRect<int> OldThumb = pList->GetThumbRect();
            EXPECT_EQ(OldThumb.GetHeight(), 71);
            // Both thumbs start at the track's top, so the shorter new one lies within the old
            // one's place. The old rectangle has to be read before this call, since GetThumbRect
            // then answers for 8 rows.
            pList->AddItem(true);
            EXPECT_TRUE(OnlyRepainted(OldThumb));
            EXPECT_EQ(DrawnThumb(iRight, TRACK_TOP + 100).m_Last, TRACK_TOP + 62);
        });
    MarkedStep(
        [&]
        {
            // Back to the columns' width, drawn once.
            pList->Clear();
            EXPECT_EQ(pList->GetItemCount(), 0u);
            EXPECT_EQ(pList->GetSelectedItem(), YRB_NPOS);
            EXPECT_EQ(pList->GetRect().right, iRight);
            EXPECT_EQ(CountPixels(pList->GetRect(), NORMAL_BG) +
                          CountPixels(pList->GetRect(), LIGHT) +
                          CountPixels(pList->GetRect(), DARK),
                      Area(pList->GetRect()));
        });
    MarkedStep(
        [&]
        {
            pList->Clear();
            EXPECT_TRUE(OnlyRepainted(TRect<int>()));
        });
    Run();
}

TEST_F(ListTest, SelectionCallbackComesBeforeTheRowsAreRedrawn)
{
    TListSDL_Control* pList = AddList(3);
    TSelectionRecorder Recorder;
    const int iRight = LEFT + COLUMNS_WIDTH;
    const TRect<int> Row1 = RowRect(1, iRight);
    const TRect<int> Row2 = RowRect(2, iRight);
    // The outermost pixel on each side of a row takes an edge colour, so only the inside can be
    // compared with the background.
    const TRect<int> Inside1(Row1.left + 1, Row1.top, Row1.right - 1, Row1.bottom);
    const TRect<int> Inside2(Row2.left + 1, Row2.top, Row2.right - 1, Row2.bottom);
    MarkedStep(
        [&]
        {
            // The script recolours the very row being selected. That must not draw by itself: the
            // row is painted only after the callback has returned.
            Recorder.m_OnCall = [&](unsigned, unsigned uNew)
            {
                // Nothing drawn yet, and the callback's change waits too.
                EXPECT_EQ(CountPixels(RowRect(uNew, iRight), MARKER), Area(Row1));
                pList->SetItemColor(uNew, YRB_NPOS, 0x123456, 0x654321);
                EXPECT_EQ(CountPixels(RowRect(uNew, iRight), MARKER), Area(Row1));
            };
            pList->SelectItem(1, false);
            EXPECT_TRUE(OnlyRepainted(Row1));
            EXPECT_EQ(CountPixels(Inside1, SELECTED_BG), Area(Inside1));
        });
    MarkedStep(
        [&]
        {
            pList->SelectItem(2, false);
            EXPECT_EQ(CountPixels(TRect<int>(0, 0, 320, 240), MARKER),
                      320u * 240u - Area(Row1) - Area(Row2));
            EXPECT_EQ(CountPixels(Inside1, NORMAL_BG), Area(Inside1));
            EXPECT_EQ(CountPixels(Inside2, SELECTED_BG), Area(Inside2));
        });
    MarkedStep(
        [&]
        {
            // The same row again: no callback, but the row is drawn.
            pList->SelectItem(2, false);
            EXPECT_TRUE(OnlyRepainted(Row2));
        });
    MarkedStep(
        [&]
        {
            // Deselecting reports UINT_MAX as the new row, which the script above would take for a
            // row number in RowRect and SetItemColor.
            Recorder.m_OnCall = nullptr;
            pList->SelectItem(YRB_NPOS, false);
            EXPECT_TRUE(OnlyRepainted(Row2));
            EXPECT_EQ(CountPixels(Inside2, NORMAL_BG), Area(Inside2));
        });
    Run();
    using TCall = TSelectionRecorder::TCall;
    // No row is reported as UINT_MAX, as the old value at the first selection and as the new one
    // when deselecting. Selecting row 2 again leaves no entry.
    EXPECT_EQ(Recorder.m_Calls,
              (std::vector<TCall>{TCall(UINT_MAX, 1, &Recorder), TCall(1, 2, &Recorder),
                                  TCall(2, UINT_MAX, &Recorder)}));
}

TEST_F(ListTest, SelectingBelowTheWindowScrollsItToTheLastLine)
{
    TListSDL_Control* pList = AddList(10);
    Step(
        [&]
        {
            // To put item 7 on the last of the five lines, the window has to start at 7 - 5 + 1 =
            // 3.
            pList->SelectItem(7, true);
            EXPECT_EQ(pList->GetFirstVisibleItem(), 3u);
            const TRect<int> Last = RowRect(4, LEFT + COLUMNS_WIDTH);
            EXPECT_TRUE(HasPixel(Last.left + 5, Last.top + 5, SELECTED_BG));
            // Without the flag the window stays.
            pList->SelectItem(0, false);
            EXPECT_EQ(pList->GetFirstVisibleItem(), 3u);
        });
    Run();
}

TEST_F(ListTest, CellColoursFollowTheLookUnlessSet)
{
    T_SGE_Font Font(SYSTEM_FONT_FILE, 16);
    m_Definition.m_pItemFont = &Font;
    m_Definition.m_NormalItemColor = 0xFFFF00;
    m_Definition.m_SelectedItemColor = 0x00FFFF;
    TListSDL_Control* pList = AddList(1);
    pList->SetItem(0, 0, "WW");
    pList->SetItem(0, 1, "WW");
    const TRect<int> Cell0(LEFT, TOP, LEFT + 40, TOP + ROW_HEIGHT);
    const TRect<int> Cell1(LEFT + 40, TOP, LEFT + COLUMNS_WIDTH, TOP + ROW_HEIGHT);
    // A cell shows a colour when more than ten of its pixels match it within INK. The cells are
    // counted apart because the last check expects them to differ.
    const auto Shows = [&](unsigned uColor0, unsigned uColor1)
    { return CountPixels(Cell0, uColor0, INK) > 10 && CountPixels(Cell1, uColor1, INK) > 10; };
    Step(
        [&]
        {
            EXPECT_TRUE(Shows(0xFFFF00, 0xFFFF00));
            // YRB_NPOS as the column recolours the whole row; the first colour is for the normal
            // look, the second for the selected one.
            pList->SetItemColor(0, YRB_NPOS, 0x0000FF, 0xFF00FF);
            EXPECT_TRUE(Shows(0x0000FF, 0x0000FF));
            pList->SelectItem(0, false);
            EXPECT_TRUE(Shows(0xFF00FF, 0xFF00FF));
            // UINT_MAX takes the cell's own colours away, so column 1 falls back to the
            // definition's 0x00FFFF while column 0 keeps 0xFF00FF.
            pList->SetItemColor(0, 1, UINT_MAX, UINT_MAX);
            EXPECT_TRUE(Shows(0xFF00FF, 0x00FFFF));
        });
    Run();
}

// ---------------------------------------------------------------------------
// Select mode

TEST_F(ListTest, PushTurnsAndASecondPushDriveTheSelectMode)
{
    TListSDL_Control* pList = AddList(7);
    TSelectionRecorder Recorder;
    // Opens the mode; its own release comes while the mode is on.
    Step(Down(SDLK_RETURN));
    Step(Up(SDLK_RETURN));
    Step(
        [&]
        {
            EXPECT_TRUE(pList->IsSelectMode());
            EXPECT_EQ(pList->GetSelectedItem(), 0u);
        });
    // Turning left walks down to the last row and no further.
    for (int i = 0; i < 7; ++i)
        Step(Down(SDLK_LEFT));
    Step(
        [&]
        {
            // Six of the seven turns lead from row 0 to row 6 and the last has no effect. Row 6 on
            // the bottom line puts 6 - 5 + 1 = 2 on top.
            EXPECT_EQ(pList->GetSelectedItem(), 6u);
            EXPECT_EQ(pList->GetFirstVisibleItem(), 2u);
        });
    // Turning right walks back up, keeping the row in the window, and stops at 0.
    for (int i = 0; i < 5; ++i)
        Step(Down(SDLK_RIGHT));
    // Five turns lead from row 6 back to row 1. The window stayed at 2 until the row would have
    // left it at the top.
    Step([&] { EXPECT_EQ(pList->GetFirstVisibleItem(), 1u); });
    Step(Down(SDLK_RIGHT));
    Step(Down(SDLK_RIGHT));
    Step(
        [&]
        {
            EXPECT_EQ(pList->GetSelectedItem(), 0u);
            EXPECT_EQ(pList->GetFirstVisibleItem(), 0u);
            EXPECT_EQ(m_pSink->m_Calls.size(), 1u);
        });
    // The second press ends the turning, its release the mode.
    Step(Down(SDLK_RETURN));
    // A turn between the second press and its release must change nothing: row 0 is still selected
    // at the end.
    Step(Down(SDLK_LEFT));
    Step(Up(SDLK_RETURN));
    Step(
        [&]
        {
            EXPECT_FALSE(pList->IsSelectMode());
            EXPECT_EQ(pList->GetSelectedItem(), 0u);
        });
    Run();

    using TCall = std::pair<std::string, T_SDL_Control*>;
    EXPECT_EQ(m_pSink->m_Calls, (std::vector<TCall>{TCall("push", pList), TCall("click", pList)}));
    std::vector<unsigned> Path;
    for (const TSelectionRecorder::TCall& Call : Recorder.m_Calls)
        Path.push_back(std::get<1>(Call));
    // The opening push gives the first 0 and twelve turns the rest. The two turns against the ends
    // and the one after the second press leave no entry.
    EXPECT_EQ(Path, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(ListTest, RefusedPushLeavesTheListAlone)
{
    TListSDL_Control* pList = AddList(3);
    m_pSink->m_bPushAgrees = false;
    Step(Down(SDLK_RETURN));
    Step(
        [&]
        {
            EXPECT_FALSE(pList->IsSelectMode());
            EXPECT_EQ(pList->GetSelectedItem(), YRB_NPOS);
        });
    Step(Up(SDLK_RETURN));
    Run();
    // The push was asked and logged, but as the mode did not open, the release brings no click.
    EXPECT_EQ(m_pSink->m_Calls.size(), 1u);
}

TEST_F(ListTest, EnterSelectModeAsksNeitherPushNorClick)
{
    TListSDL_Control* pList = AddList(3);
    // The call opens the mode, so the first RETURN already ends it instead of asking for a push.
    // The single left turn leads from row 0 to row 1.
    Step([&] { pList->EnterSelectMode(); });
    Step(Down(SDLK_LEFT));
    Step(Down(SDLK_RETURN));
    Step(Up(SDLK_RETURN));
    Step([&] { EXPECT_FALSE(pList->IsSelectMode()); });
    Run();
    EXPECT_EQ(pList->GetSelectedItem(), 1u);
    EXPECT_TRUE(m_pSink->m_Calls.empty());
}

TEST_F(ListTest, CellsOutOfRangeAreRefused)
{
    // With two rows and two columns the valid indices are 0 and 1, so 2 is the first to be refused
    // on either axis. YRB_NPOS is accepted as a column, so the third call fails for its row 5
    // alone.
    TListSDL_Control* pList = AddList(2);
    GetErrorText() = "";
    EXPECT_THROW(pList->SetItem(2, 0, "x"), T_YRB_Exception);
    EXPECT_THROW(pList->SetItemFont(0, 2, nullptr), T_YRB_Exception);
    EXPECT_THROW(pList->SetItemColor(5, YRB_NPOS, 0, 0), T_YRB_Exception);
    EXPECT_THROW(pList->SelectItem(2, false), T_YRB_Exception);
    GetErrorText() = "";
    EXPECT_EQ(pList->GetSelectedItem(), YRB_NPOS);
}

} // namespace
