#ifndef YRB_SDL_LIST_CONTROL_H
#define YRB_SDL_LIST_CONTROL_H

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>

class T_SDL_Image;
class T_SGE_Font;

// The smallest arrow width, thumb height and column width of an embossed list element.
constexpr size_t MIN_SDL_EMBOSS_SIZE = 2;

// The look of a list, shared by the list and its description. Colours are
// 0x00BBGGRR; images and fonts belong to the resource storage.
struct TListSDL_ControlOwnDefinition
{
    struct TColumn
    {
        YString m_Title;
        size_t m_szWidth = 0;
        TAlignment m_Alignment = ALIGN_MIN;
        // From the edge the texts are aligned to.
        size_t m_szEdgeOffset = 0;
    };

    const T_SDL_Image* m_pArrowUpImage = nullptr;
    // As wide as the up arrow.
    const T_SDL_Image* m_pArrowDnImage = nullptr;
    const T_SGE_Font* m_pHeaderFont = nullptr;
    // For cells without a font of their own.
    const T_SGE_Font* m_pItemFont = nullptr;
    size_t m_szHeaderHeight = 0;
    size_t m_szItemHeight = 0;
    size_t m_szNVisibleItems = 0;
    size_t m_szMinThumbHeight = 0;
    // Taken from the right end of every header cell but the last.
    size_t m_szHeaderSpacing = 2;
    size_t m_szTextsEdgeOffset = 6;
    unsigned m_HeaderColor = 0;
    unsigned m_NormalItemColor = 0;
    unsigned m_SelectedItemColor = 0;
    // The display settings as they are when the description is made.
    unsigned m_NormalBG_Color = g_SDL_Consts.m_uHeaderBG_CenterColor;
    unsigned m_SelectedBG_Color = g_SDL_Consts.m_uListSelectionBG_Color;
    TArray<TColumn> m_Columns;
    bool m_bHeader = true;
    bool m_bExtFocus = true;
};

// A multi-column list with an optional header row, a window of a fixed number
// of rows and, while the rows do not fit, a scroll strip on the right. The
// push key enters a select mode in which the knob moves the selection; every
// change of the selection goes to the thread's selection callback first.
class TListSDL_Control : public T_SDL_Control, protected TListSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TListSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override;
        T_SDL_Control* CreateControl() const override;
    };

    // Sized to the columns and the window; L and T come from the description.
    explicit TListSDL_Control(const TDefinition& Definition);

    bool OnNeedExtFocus() const override { return m_bExtFocus; }
    void OnDraw(bool bFocusOnly) const override;
    void OnKNOB(unsigned uCode) override;

    // Answers the new row's index.
    size_t AddItem(bool bRedraw);
    // Rows and columns must exist; anything else is a verification error.
    void SetItem(size_t szRow, size_t szColumn, const char* pszText);
    // Null: the item font.
    void SetItemFont(size_t szRow, size_t szColumn, const T_SGE_Font* pFont);
    // UINT_MAX colours follow the look; column YRB_NPOS sets the whole row.
    void SetItemColor(size_t szRow, size_t szColumn, unsigned uNormal, unsigned uSelected);
    // Does not call the selection callback.
    void Clear();
    // YRB_NPOS: no selection.
    void SelectItem(size_t szRow, bool bEnsureVisible);
    // Answers the new first visible row.
    size_t SetFirstVisibleItem(size_t szRow);
    // Whether it scrolled.
    bool EnsureVisible(size_t szRow);
    // Select mode for screens that enable and focus the list themselves:
    // neither OnPush nor OnClick is asked.
    void EnterSelectMode();
    // The handler of the select-mode loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);

    size_t GetItemCount() const { return m_Items.GetN(); }
    const YString& GetItem(size_t szRow, size_t szColumn) const { return m_Items[szRow][szColumn]; }
    // YRB_NPOS: none.
    size_t GetSelectedItem() const { return m_szSelectedItem; }
    size_t GetFirstVisibleItem() const { return m_szFirstVisibleItem; }
    bool IsSelectMode() const { return m_bSelectMode; }

    // Drawing pieces.
    void DrawHeader() const;
    void DrawItem(size_t szRow) const;
    void DrawScrollElements() const;
    // Only while the rows do not fit.
    TRect<int> GetThumbRect() const;
    void DrawThumb(const TRect<int>& Thumb) const;
    // The track, within the vertical range.
    void DrawThumbBG(const TSegment<int>& Range) const;
    // Draws the new thumb and only the track the old one uncovers.
    void RedrawThumb(const TRect<int>& Old, const TRect<int>& New) const;

private:
    bool IsScrolling() const { return m_szNVisibleItems < m_Items.GetN(); }
    // The header row and its line below, 0 without header.
    int GetHeaderExtent() const;
    // The left edge of the scroll strip.
    int GetStripLeft() const;
    // The right edge of the rows.
    int GetRowsRight() const;
    TRect<int> GetTrackRect() const;
    void DrawWindowItems() const;
    void DrawCellText(const TRect<int>& Cell, const T_SGE_Font* pFont, const char* pszText,
                      size_t szEdgeOffset, TAlignment Alignment, unsigned uColor) const;
    void DrawArrow(const T_SDL_Image* pImage, int x, int y) const;
    // By the scroll strip's width: +1 widens, -1 narrows.
    void ResizeForStrip(int iDirection);
    void CheckRow(size_t szRow) const;
    void CheckCell(size_t szRow, size_t szColumn) const;
    void NotifySelection(size_t szOld, size_t szNew);
    void MoveSelection(bool bNext);
    void RunSelectMode();

    TArray<TArray<YString>> m_Items;
    TArray<TArray<unsigned>> m_NormalItemColors;
    TArray<TArray<unsigned>> m_SelectedItemColors;
    TArray<TArray<const T_SGE_Font*>> m_ItemFonts;
    // A row with pending changes is not drawn.
    TArray<unsigned> m_ItemLocks;
    size_t m_szFirstVisibleItem = 0;
    size_t m_szSelectedItem = YRB_NPOS;
    bool m_bSelectMode = false;
    bool m_bSelecting = false;
};

#endif
