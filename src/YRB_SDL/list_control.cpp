/*
 * Keeps a table of text cells with colours and fonts per cell and draws it as a header, a fixed
 * window of rows and a scroll strip. The cell arrays and the row locks grow and empty together, so
 * one row index fits them all. Cell changes are checked, stored and then painted by DrawItem. A
 * push runs a nested message loop in which HandleEvent moves the selection through SelectItem,
 * which scrolls with EnsureVisible. The thumb is worked out from the current row count and first
 * visible row, so the old one must be taken before either changes.
 */
#include "YRB_SDL/list_control.h"

#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{

// A missing image or surface counts as 0 pixels wide, so the strip geometry also works without
// arrows.
int ImageWidth(const T_SDL_Image* pImage)
{
    return pImage && pImage->m_pSurface ? pImage->m_pSurface->w : 0;
}

int ImageHeight(const T_SDL_Image* pImage)
{
    return pImage && pImage->m_pSurface ? pImage->m_pSurface->h : 0;
}

// A 0x00BBGGRR colour has a zero top byte and so can't equal UINT_MAX; the mark takes no real
// colour away.
unsigned ColorOr(unsigned uColor, unsigned uDefault)
{
    return uColor == UINT_MAX ? uDefault : uColor;
}

// Keeps a row from drawing while the selection callback changes it; no row
// is YRB_NPOS.
class TRowLock
{
public:
    TRowLock(TArray<unsigned>& Locks, size_t szRow) : m_Locks(Locks), m_szRow(szRow)
    {
        // A count rather than a flag: when the old and the new row are the same, two locks raise
        // it to 2 and both must go before the row draws again.
        if (m_szRow != YRB_NPOS)
            ++m_Locks[m_szRow];
    }
    ~TRowLock()
    {
        if (m_szRow != YRB_NPOS)
            --m_Locks[m_szRow];
    }

    // A copy would lower the count a second time in its destructor.
    TRowLock(const TRowLock&) = delete;
    TRowLock& operator=(const TRowLock&) = delete;

private:
    TArray<unsigned>& m_Locks;
    size_t m_szRow;
};

template <class T> void FillRow(TArray<T>& Row, size_t szN, T Value)
{
    Row.SetN(szN, true);
    for (size_t szI = 0; szI < szN; ++szI)
        Row[szI] = Value;
}

} // namespace

// ---------------------------------------------------------------------------

TListSDL_Control::TDefinition* TListSDL_Control::TDefinition::CreateCopy() const
{
    // The images and fonts are copied as pointers, so both descriptions refer to the same stored
    // resources.
    return new TDefinition(*this);
}

T_SDL_Control* TListSDL_Control::TDefinition::CreateControl() const
{
    return new TListSDL_Control(*this);
}

TListSDL_Control::TListSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TListSDL_ControlOwnDefinition(Definition)
{
    // A lower thumb would have no room for its embossed edges.
    YRB_CHECK(m_szMinThumbHeight >= MIN_SDL_EMBOSS_SIZE);
    size_t szWidth = 0;
    for (size_t szI = 0; szI < m_Columns.GetN(); ++szI)
        szWidth += m_Columns[szI].m_szWidth;
    // Right and bottom follow from the columns and the window, without the strip, since a new list
    // has no rows. Columns of 100 and 60, five rows of 16 and a header of 20 give 160 by 80 + 21 =
    // 101 pixels.
    m_Rect.right = m_Rect.left + static_cast<int>(szWidth);
    m_Rect.bottom =
        m_Rect.top + static_cast<int>(m_szItemHeight * m_szNVisibleItems) + GetHeaderExtent();
}

// ---------------------------------------------------------------------------
// Rows

size_t TListSDL_Control::AddItem(bool bRedraw)
{
    // Both values depend on the row count, so they are taken before the row is added. GetThumbRect
    // may only be asked while the list scrolls.
    const bool bWasScrolling = IsScrolling();
    const TRect<int> OldThumb = bWasScrolling ? GetThumbRect() : TRect<int>();
    const size_t szColumns = m_Columns.GetN();
    // Each of the five arrays gets its new element here, before anything draws, because DrawItem
    // reads all of them at the same row index.
    m_Items.Add(1).SetN(szColumns, true);
    FillRow(m_NormalItemColors.Add(1), szColumns, static_cast<unsigned>(UINT_MAX));
    FillRow(m_SelectedItemColors.Add(1), szColumns, static_cast<unsigned>(UINT_MAX));
    FillRow(m_ItemFonts.Add(1), szColumns, static_cast<const T_SGE_Font*>(nullptr));
    m_ItemLocks.Add(1) = 0;
    const size_t szRow = m_Items.GetN() - 1;
    // The new width makes the screen redraw the whole list.
    if (!bWasScrolling && IsScrolling())
        ResizeForStrip(1);
    else if (bRedraw && CanDraw())
    {
        // Outside the window this draws nothing, but the thumb still changes, as one more row
        // makes it shorter or moves it.
        DrawItem(szRow);
        if (bWasScrolling)
            RedrawThumb(OldThumb, GetThumbRect());
    }
    return szRow;
}

void TListSDL_Control::SetItem(size_t szRow, size_t szColumn, const char* pszText)
{
    CheckCell(szRow, szColumn);
    m_Items[szRow][szColumn] = pszText;
    if (CanDraw())
        DrawItem(szRow);
}

void TListSDL_Control::SetItemFont(size_t szRow, size_t szColumn, const T_SGE_Font* pFont)
{
    CheckCell(szRow, szColumn);
    // Only the pointer is kept, so the font must live as long as the cell uses it.
    m_ItemFonts[szRow][szColumn] = pFont;
    if (CanDraw())
        DrawItem(szRow);
}

void TListSDL_Control::SetItemColor(size_t szRow, size_t szColumn, unsigned uNormal,
                                    unsigned uSelected)
{
    if (szColumn == YRB_NPOS)
        CheckRow(szRow);
    else
        CheckCell(szRow, szColumn);
    // The range is half open: column 2 gives 2 to 3, and YRB_NPOS gives 0 to the column count.
    // YRB_NPOS is sorted out first, so it never serves as an index.
    const size_t szFirst = szColumn == YRB_NPOS ? 0 : szColumn;
    const size_t szLast = szColumn == YRB_NPOS ? m_Columns.GetN() : szColumn + 1;
    for (size_t szI = szFirst; szI < szLast; ++szI)
    {
        m_NormalItemColors[szRow][szI] = uNormal;
        m_SelectedItemColors[szRow][szI] = uSelected;
    }
    if (CanDraw())
        DrawItem(szRow);
}

void TListSDL_Control::Clear()
{
    if (!m_Items.GetN())
        return;
    // Asked before the rows go, because IsScrolling compares their count with the window and would
    // answer false afterwards.
    const bool bWasScrolling = IsScrolling();
    m_Items.SetN(0, true);
    m_NormalItemColors.SetN(0, true);
    m_SelectedItemColors.SetN(0, true);
    m_ItemFonts.SetN(0, true);
    m_ItemLocks.SetN(0, true);
    // A list whose rows all fit must start at row 0; SetFirstVisibleItem relies on this when it
    // answers 0 without storing anything.
    m_szFirstVisibleItem = 0;
    m_szSelectedItem = YRB_NPOS;
    // The resize and the redraw make one drawing.
    T_SDL_RedrawLocker<T_SDL_Control> Hold(*this);
    if (bWasScrolling)
        ResizeForStrip(-1);
    Redraw(false);
}

// Writing past the rows would corrupt memory; a wrong index is the caller's
// fault, reported as such.
void TListSDL_Control::CheckRow(size_t szRow) const
{
    YRB_CHECK(szRow < m_Items.GetN());
}

void TListSDL_Control::CheckCell(size_t szRow, size_t szColumn) const
{
    CheckRow(szRow);
    YRB_CHECK(szColumn < m_Columns.GetN());
}

void TListSDL_Control::ResizeForStrip(int iDirection)
{
    TRect<int> Rect = m_Rect;
    // The same width that GetStripLeft takes off again, so the rows keep their right edge when the
    // strip comes or goes. A 12 pixel arrow makes the list 14 pixels wider.
    Rect.right += iDirection * (ImageWidth(m_pArrowUpImage) + 2);
    SetRect(Rect);
}

// ---------------------------------------------------------------------------
// Selection and scrolling

void TListSDL_Control::SelectItem(size_t szRow, bool bEnsureVisible)
{
    if (szRow != YRB_NPOS)
        CheckRow(szRow);
    const size_t szOld = m_szSelectedItem;
    // Stored before the callback runs, so GetSelectedItem already answers the new row there.
    m_szSelectedItem = szRow;
    NotifySelection(szOld, szRow);
    // Scrolling redraws every row of the window.
    if (bEnsureVisible && szRow != YRB_NPOS && EnsureVisible(szRow))
        return;
    if (!CanDraw())
        return;
    // The old row must be painted as well, to lose its selected colours. A row outside the window
    // is skipped by DrawItem.
    if (szOld != YRB_NPOS)
        DrawItem(szOld);
    if (szRow != YRB_NPOS)
        DrawItem(szRow);
}

// The callback may change both rows; the locks keep those changes from
// drawing before the rows are drawn as a whole.
void TListSDL_Control::NotifySelection(size_t szOld, size_t szNew)
{
    TRowLock OldLock(m_ItemLocks, szOld);
    TRowLock NewLock(m_ItemLocks, szNew);
    // Selecting the selected row again is no change and isn't reported, though SelectItem still
    // redraws it.
    if (szOld == szNew)
        return;
    const T_SDL_TLS_Item& Item = T_SDL_TLS_Item::Get();
    if (Item.m_pSelectItemCallback)
        Item.m_pSelectItemCallback(static_cast<unsigned>(szOld), static_cast<unsigned>(szNew),
                                   Item.m_pSelectItemCallbackParam);
}

size_t TListSDL_Control::SetFirstVisibleItem(size_t szRow)
{
    // This also protects the subtraction below, which would wrap if there were fewer rows than
    // window places.
    if (!IsScrolling())
        return 0;
    // The last window is always full: with 20 rows and 5 visible ones the first row goes no
    // further than 15.
    szRow = std::min(szRow, m_Items.GetN() - m_szNVisibleItems);
    if (szRow == m_szFirstVisibleItem)
        return szRow;
    // Taken with the old first row still in place, so that RedrawThumb knows what the new thumb
    // uncovers.
    const TRect<int> OldThumb = GetThumbRect();
    m_szFirstVisibleItem = szRow;
    if (!CanDraw())
        return szRow;
    DrawWindowItems();
    RedrawThumb(OldThumb, GetThumbRect());
    return szRow;
}

bool TListSDL_Control::EnsureVisible(size_t szRow)
{
    if (szRow < m_szFirstVisibleItem)
    {
        SetFirstVisibleItem(szRow);
        return true;
    }
    // The first test has ruled out a row above the window, so the unsigned difference can't wrap.
    // With first row 3 and 5 visible rows, row 12 gives 9 >= 5, and the window moves to 12 + 1 - 5
    // = 8, showing rows 8 to 12 with the wanted one last.
    if (szRow - m_szFirstVisibleItem >= m_szNVisibleItems)
    {
        SetFirstVisibleItem(szRow + 1 - m_szNVisibleItems);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Select mode

void TListSDL_Control::OnKNOB(unsigned uCode)
{
    // Turns outside the select mode are ignored here; inside it the loop hands the events to
    // HandleEvent instead.
    if (uCode != SDL_KNOB_PUSH_DOWN)
        return;
    T_SDL_InterfaceEventSink& Sink = *GetInterface()->m_pEventSink;
    // The sink can refuse the push, and then neither the mode nor OnClick follows. OnClick comes
    // only after the loop has ended, when the selection is final.
    if (!Sink.OnPush(this))
        return;
    RunSelectMode();
    Sink.OnClick(this);
}

void TListSDL_Control::EnterSelectMode()
{
    RunSelectMode();
}

void TListSDL_Control::RunSelectMode()
{
    T_SDL_Interface* pInterface = GetInterface();
    YRB_CHECK(pInterface);
    // The user needs a row to start from. This happens before the flags are set, so the callback
    // for this first selection comes ahead of the mode.
    if (m_szSelectedItem == YRB_NPOS && m_Items.GetN())
        SelectItem(0, true);
    // Two flags, because the mode ends in two steps: the second press clears m_bSelectMode, which
    // stops the moves, and its release clears m_bSelecting, which is handed to the loop.
    m_bSelectMode = true;
    m_bSelecting = true;
    RunSDL_MessageLoop(*this, &TListSDL_Control::HandleEvent, pInterface->m_Timers,
                       *pInterface->m_pEventSink, m_bSelecting);
}

// The release of the press that opened the mode comes while the mode is on
// and is ignored: only a second press and release end the loop.
unsigned TListSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    switch (uCode)
    {
    // A left turn goes to the next row and a right turn to the previous one, with or without the
    // push key held.
    case SDL_KNOB_LEFT:
    case SDL_KNOB_PUSHED_LEFT:
        if (m_bSelectMode)
            MoveSelection(true);
        break;
    case SDL_KNOB_RIGHT:
    case SDL_KNOB_PUSHED_RIGHT:
        if (m_bSelectMode)
            MoveSelection(false);
        break;
    case SDL_KNOB_PUSH_DOWN:
        m_bSelectMode = false;
        break;
    case SDL_KNOB_PUSH_UP:
        // First release: m_bSelectMode is still true, so nothing happens. Second press: it becomes
        // false. Second release: the loop ends. Waiting for the release keeps it from reaching
        // whatever handles events after the loop.
        if (!m_bSelectMode)
            m_bSelecting = false;
        break;
    default:
        break;
    }
    return 0;
}

// Both directions keep the selected row in the window, so that the user
// always sees what he selects.
void TListSDL_Control::MoveSelection(bool bNext)
{
    // The rows may have been cleared while the mode is on; the first turn in either direction then
    // selects row 0 if there are rows again.
    if (m_szSelectedItem == YRB_NPOS)
    {
        if (m_Items.GetN())
            SelectItem(0, true);
        return;
    }
    if (bNext)
    {
        // The selection stops at both ends instead of wrapping round, and a turn there causes no
        // callback and no drawing.
        if (m_szSelectedItem + 1 < m_Items.GetN())
            SelectItem(m_szSelectedItem + 1, true);
    }
    else if (m_szSelectedItem)
        SelectItem(m_szSelectedItem - 1, true);
}

// ---------------------------------------------------------------------------
// Geometry

int TListSDL_Control::GetHeaderExtent() const
{
    // The extra pixel is the line that DrawHeader fills under the cells.
    return m_bHeader ? static_cast<int>(m_szHeaderHeight) + 1 : 0;
}

int TListSDL_Control::GetStripLeft() const
{
    // The 2 stands for the one-pixel lines left and right of the arrow, which DrawScrollElements
    // draws.
    return m_Rect.right - ImageWidth(m_pArrowUpImage) - 2;
}

int TListSDL_Control::GetRowsRight() const
{
    return IsScrolling() ? GetStripLeft() : m_Rect.right;
}

TRect<int> TListSDL_Control::GetTrackRect() const
{
    // Each end leaves room for an arrow and the lines above and below it. With top 0, header
    // extent 21 and an arrow 10 high, the lines are at 21 and 32, the arrow covers 22 to 31 and
    // the track starts at 33.
    return TRect<int>(GetStripLeft() + 1,
                      m_Rect.top + GetHeaderExtent() + ImageHeight(m_pArrowUpImage) + 2,
                      m_Rect.right - 1, m_Rect.bottom - ImageHeight(m_pArrowDnImage) - 2);
}

// Unsigned 32-bit arithmetic with truncating divisions, so that the thumb
// lands on the same pixels on every target.
TRect<int> TListSDL_Control::GetThumbRect() const
{
    const uint32_t uN = static_cast<uint32_t>(m_Items.GetN());
    const uint32_t uV = static_cast<uint32_t>(m_szNVisibleItems);
    const uint32_t uTrackTop = static_cast<uint32_t>(GetTrackRect().top);
    const uint32_t uLength = static_cast<uint32_t>(GetTrackRect().GetHeight());
    // Multiplied before dividing, since uV / uN alone would be 0. With 20 rows, 5 visible and a
    // track of 100, the thumb is 5 * 100 / 20 = 25 high.
    uint32_t uHeight = uV * uLength / uN;
    if (uHeight < m_szMinThumbHeight)
        uHeight = static_cast<uint32_t>(m_szMinThumbHeight);
    else
        uHeight = std::min(uHeight, uLength);
    // The free track is shared out over the possible first rows. In the same example first row 7
    // gives 7 * 75 / 15 = 35 below the track top, and the last one, 15, gives 75, so the thumb
    // ends exactly at the track's end. The divisor is above 0 only while the list scrolls.
    const uint32_t uTop =
        uTrackTop + static_cast<uint32_t>(m_szFirstVisibleItem) * (uLength - uHeight) / (uN - uV);
    return TRect<int>(GetStripLeft() + 1, static_cast<int>(uTop), m_Rect.right - 1,
                      static_cast<int>(uTop + uHeight));
}

// ---------------------------------------------------------------------------
// Drawing

void TListSDL_Control::OnDraw(bool bFocusOnly) const
{
    // Nothing in the list's look depends on the focus, so a focus change needs no drawing.
    if (bFocusOnly)
        return;
    DrawHeader();
    DrawWindowItems();
    DrawScrollElements();
}

void TListSDL_Control::DrawWindowItems() const
{
    // Runs over the whole window even when there are fewer rows; DrawItem paints the background
    // for the places without one.
    for (size_t szI = 0; szI < m_szNVisibleItems; ++szI)
        DrawItem(m_szFirstVisibleItem + szI);
}

void TListSDL_Control::DrawHeader() const
{
    if (!m_bHeader)
        return;
    const unsigned uCenter = g_SDL_Consts.m_uHeaderBG_CenterColor;
    const int iTop = m_Rect.top;
    const int iBottom = iTop + static_cast<int>(m_szHeaderHeight);
    int x = m_Rect.left;
    for (size_t szI = 0; szI < m_Columns.GetN(); ++szI)
    {
        const TColumn& Column = m_Columns[szI];
        const TRect<int> Cell(x, iTop, x + static_cast<int>(Column.m_szWidth), iBottom);
        if (szI + 1 < m_Columns.GetN())
        {
            // A column 80 wide with spacing 2 gets a raised part of 78 and a flat gap of 2. The
            // text below is still aligned within the full 80, so it keeps to the column's width.
            const int iGap = Cell.right - static_cast<int>(m_szHeaderSpacing);
            DrawRaisedSDL_Rect(GetSDL_Screen(), TRect<int>(x, iTop, iGap, iBottom), nullptr,
                               uCenter, true);
            FillSDL_Image(GetSDL_Screen(), TRect<int>(iGap, iTop, Cell.right, iBottom), uCenter,
                          true);
        }
        else
            DrawRaisedSDL_Rect(GetSDL_Screen(), Cell, nullptr, uCenter, true);
        DrawCellText(Cell, m_pHeaderFont, Column.m_Title, m_szTextsEdgeOffset, Column.m_Alignment,
                     m_HeaderColor);
        x = Cell.right;
    }
    // Ends where the rows end; the part above the scroll strip is filled by DrawScrollElements.
    FillSDL_Image(GetSDL_Screen(), TRect<int>(m_Rect.left, iBottom, GetRowsRight(), iBottom + 1),
                  uCenter, true);
}

void TListSDL_Control::DrawItem(size_t szRow) const
{
    const size_t szN = m_Items.GetN();
    // The index is tested first, because places below the last row have no lock to read.
    if (szRow < szN && m_ItemLocks[szRow])
        return;
    // The order matters: the subtraction is only reached for rows at or after the first visible
    // one, so it can't wrap.
    if (szRow < m_szFirstVisibleItem || szRow - m_szFirstVisibleItem >= m_szNVisibleItems)
        return;
    const int iItemHeight = static_cast<int>(m_szItemHeight);
    const int iRowsTop = m_Rect.top + GetHeaderExtent();
    const int iTop = iRowsTop + static_cast<int>(szRow - m_szFirstVisibleItem) * iItemHeight;
    const int iRight = GetRowsRight();
    const TRect<int> Row(m_Rect.left, iTop, iRight, iTop + iItemHeight);
    const bool bSelected = szRow < szN && szRow == m_szSelectedItem;
    // The rows together make one sunken panel.
    DrawSunkenSDL_Rect(GetSDL_Screen(), TRect<int>(m_Rect.left, iRowsTop, iRight, m_Rect.bottom),
                       &Row, bSelected ? m_SelectedBG_Color : m_NormalBG_Color, true);
    if (szRow >= szN)
        return;
    int x = m_Rect.left;
    for (size_t szI = 0; szI < m_Columns.GetN(); ++szI)
    {
        const TColumn& Column = m_Columns[szI];
        const TRect<int> Cell(x, iTop, x + static_cast<int>(Column.m_szWidth), Row.bottom);
        // Font and colours fall back separately: a cell can have its own colour and still use the
        // list's item font.
        const T_SGE_Font* pFont = m_ItemFonts[szRow][szI];
        const unsigned uColor = bSelected
                                    ? ColorOr(m_SelectedItemColors[szRow][szI], m_SelectedItemColor)
                                    : ColorOr(m_NormalItemColors[szRow][szI], m_NormalItemColor);
        DrawCellText(Cell, pFont ? pFont : m_pItemFont, m_Items[szRow][szI], Column.m_szEdgeOffset,
                     Column.m_Alignment, uColor);
        x = Cell.right;
    }
}

// A cell without any font shows no text rather than handing the font engine
// a null font.
void TListSDL_Control::DrawCellText(const TRect<int>& Cell, const T_SGE_Font* pFont,
                                    const char* pszText, size_t szEdgeOffset, TAlignment Alignment,
                                    unsigned uColor) const
{
    // An empty text is left out here too, so the text must be a valid string and not null.
    if (!*pszText || !pFont || !pFont->m_pFont)
        return;
    DrawClippedAlignedSDL_Text(GetSDL_Screen(), pFont->m_pFont, pszText, Cell,
                               TSize<int>(static_cast<int>(szEdgeOffset), 0),
                               TSize<TAlignment>(Alignment, ALIGN_MID), uColor, TSize<int>(0, 0));
    UpdateSDL_Rect(GetSDL_Screen(), Cell, true);
}

void TListSDL_Control::DrawScrollElements() const
{
    if (!IsScrolling())
        return;
    const int T = m_Rect.top;
    const int R = m_Rect.right;
    const int B = m_Rect.bottom;
    const int S = GetStripLeft();
    const int h0 = GetHeaderExtent();
    const int UpH = ImageHeight(m_pArrowUpImage);
    const int DnH = ImageHeight(m_pArrowDnImage);
    if (m_bHeader)
        FillSDL_Image(GetSDL_Screen(), TRect<int>(S, T, R, T + h0),
                      g_SDL_Consts.m_uHeaderBG_CenterColor, true);
    // Four horizontal lines enclose the two arrows, and two vertical ones run along the strip's
    // sides. The horizontal ones leave out the outer pixels, which the vertical ones fill.
    const TRect<int> Lines[] = {
        {S + 1, T + h0, R - 1, T + h0 + 1},
        {S + 1, T + h0 + UpH + 1, R - 1, T + h0 + UpH + 2},
        {S + 1, B - DnH - 2, R - 1, B - DnH - 1},
        {S + 1, B - 1, R - 1, B},
        {S, T + h0, S + 1, B},
        {R - 1, T + h0, R, B},
    };
    for (const TRect<int>& Line : Lines)
        FillSDL_Image(GetSDL_Screen(), Line, g_SDL_Consts.m_uHeaderBG_ScrollColor, true);
    DrawArrow(m_pArrowUpImage, S + 1, T + h0 + 1);
    DrawArrow(m_pArrowDnImage, S + 1, B - DnH - 1);
    const TRect<int> Thumb = GetThumbRect();
    // The ranges may reach beyond the track, since DrawThumbBG draws only the track's own
    // rectangle. Leaving out the thumb's range avoids painting those pixels twice.
    DrawThumbBG(TSegment<int>(T, Thumb.top));
    DrawThumbBG(TSegment<int>(Thumb.bottom, B));
    DrawThumb(Thumb);
}

void TListSDL_Control::DrawArrow(const T_SDL_Image* pImage, int x, int y) const
{
    if (!pImage || !pImage->m_pSurface)
        return;
    // The blit takes only the position from this rectangle and the size from the image, so an
    // empty one is enough. SDL writes the clipped result back into it, hence the local variable.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    SDL_BlitSurface(pImage->m_pSurface, nullptr, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(),
                   TRect<int>(x, y, x + pImage->m_pSurface->w, y + pImage->m_pSurface->h), true);
}

void TListSDL_Control::DrawThumb(const TRect<int>& Thumb) const
{
    DrawRaisedSDL_Rect(GetSDL_Screen(), Thumb, nullptr, g_SDL_Consts.m_uHeaderBG_ScrollColor, true);
}

void TListSDL_Control::DrawThumbBG(const TSegment<int>& Range) const
{
    // Full list width, as only the vertical range is meant to limit the track. Drawing the whole
    // track within a limit keeps its border in the right place.
    const TRect<int> Limit(m_Rect.left, Range.m_First, m_Rect.right, Range.m_Last);
    DrawSunkenSDL_Rect(GetSDL_Screen(), GetTrackRect(), &Limit,
                       g_SDL_Consts.m_uHeaderBG_ScrollColor, true);
}

void TListSDL_Control::RedrawThumb(const TRect<int>& Old, const TRect<int>& New) const
{
    DrawThumb(New);
    TSegment<int> Uncovered[2];
    // Moving from 40-65 to 50-75 uncovers 40-50. Two pieces come out when the new thumb lies
    // inside the old one, and none when it covers it.
    const size_t szN = SubtractSegment(TSegment<int>(Old.top, Old.bottom),
                                       TSegment<int>(New.top, New.bottom), Uncovered);
    for (size_t szI = 0; szI < szN; ++szI)
        DrawThumbBG(Uncovered[szI]);
}
