#include "YRB_SDL/basic_controls.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"

#include <algorithm>
#include <cstdint>

// The place the label highlight reports, whoever builds the file.
static const char* const INTERFACE_SOURCE = "sdl_interface";

namespace
{

SDL_Surface* Screen()
{
    return g_SDL_DeviceGlobals.m_pScreen;
}

bool IsEmpty(const TRect<int>& Rect)
{
    return Rect.right <= Rect.left || Rect.bottom <= Rect.top;
}

// The start of an element of the given size on one axis of [iMin, iMax). The
// centre is halved as an unsigned 32-bit sum, as the display has always
// placed it, so a sum below zero lands far outside.
int PlaceOnAxis(TAlignment Alignment, int iMin, int iMax, int iSize, int iOffset,
                int iMaxOffsetFactor)
{
    switch (Alignment)
    {
    case ALIGN_MIN:
        return iMin + iOffset;
    case ALIGN_MAX:
        return iMax - iSize - iMaxOffsetFactor * iOffset;
    default:
        return static_cast<int>(static_cast<uint32_t>(iMin + iMax - iSize) >> 1);
    }
}

bool FitsSDL_Coordinate(int iValue)
{
    return INT16_MIN <= iValue && iValue <= INT16_MAX;
}

// A different focused element only counts when there is one.
template <class T> bool Differs(const T* pFocused, const T* pNormal)
{
    return pFocused && pFocused != pNormal;
}

} // namespace

// ---------------------------------------------------------------------------
// Button

TButtonSDL_Control::TButtonSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TButtonSDL_ControlOwnDefinition(Definition)
{
}

template <class T>
const T* TButtonSDL_Control::SelectElement(const T* pNormal, const T* pPushed, const T* pDisabled,
                                           const T* pFocused) const
{
    const T* pElement = pDisabled;
    if (m_bPushed)
        pElement = pPushed;
    else if (IsUsable())
        pElement = IsFocused() ? pFocused : pNormal;
    return pElement ? pElement : pNormal;
}

const T_SDL_Image* TButtonSDL_Control::GetTextImage() const
{
    return SelectElement(m_pNormalTextImage, m_pPushedTextImage, m_pDisabledTextImage,
                         m_pFocusedTextImage);
}

const T_SDL_Image* TButtonSDL_Control::GetExtraImage() const
{
    return SelectElement(m_pNormalExtraImage, m_pPushedExtraImage, m_pDisabledExtraImage,
                         m_pFocusedExtraImage);
}

// Unlike the elements, the colour tests the disabled state first: a pushed,
// disabled button shows the pushed font in the disabled colour.
unsigned TButtonSDL_Control::GetTextColor() const
{
    unsigned uColor = m_NormalTextColor;
    if (!IsUsable())
        uColor = m_DisabledTextColor;
    else if (m_bPushed)
        uColor = m_PushedTextColor;
    else if (IsFocused())
        uColor = m_FocusedTextColor;
    return uColor == UINT_MAX ? m_NormalTextColor : uColor;
}

bool TButtonSDL_Control::FocusedLookDiffers() const
{
    if (m_pNormalImage && (Differs(m_pFocusedImage, m_pNormalImage) ||
                           Differs(m_pFocusedTextImage, m_pNormalTextImage) ||
                           Differs(m_pFocusedExtraImage, m_pNormalExtraImage)))
        return true;
    return m_pNormalFont &&
           (Differs(m_pFocusedFont, m_pNormalFont) ||
            (m_FocusedTextColor != UINT_MAX && m_FocusedTextColor != m_NormalTextColor));
}

void TButtonSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly && !FocusedLookDiffers())
        return;
    TRect<int> TextRect = GetRect();
    if (m_pNormalImage)
    {
        SelectElement(m_pNormalImage, m_pPushedImage, m_pDisabledImage, m_pFocusedImage)
            ->Draw(Screen(), GetRect(), true);
        if (m_pNormalTextImage)
            DrawTextImage(TextRect);
        DrawExtraImage();
    }
    else
        DrawBackground();
    if (m_pNormalFont)
        DrawCaption(TextRect);
}

void TButtonSDL_Control::DrawBackground() const
{
    if (m_BG_Color == UINT_MAX)
        GetInterface()->DrawBG(GetRect());
    else
        FillSDL_Image(Screen(), GetRect(), m_BG_Color, true);
}

void TButtonSDL_Control::DrawCaption(const TRect<int>& TextRect) const
{
    const T_SGE_Font* pFont =
        SelectElement(m_pNormalFont, m_pPushedFont, m_pDisabledFont, m_pFocusedFont);
    DrawClippedAlignedSDL_Text(Screen(), pFont->m_pFont, m_Text, TextRect, m_TextOffset,
                               m_TextAlignment, GetTextColor(),
                               m_bPushed ? m_PushedTextOffset : TSize<int>(0, 0));
    UpdateSDL_Rect(Screen(), TextRect, true);
}

// The text image's far offset counts twice, the extra image's once.
TPoint<int> TButtonSDL_Control::PlaceImage(const T_SDL_Image& Image,
                                           const TSize<TAlignment>& Alignment,
                                           const TSize<int>& Offset, int iMaxOffsetFactor) const
{
    const TRect<int>& Rect = GetRect();
    TPoint<int> TopLeft(PlaceOnAxis(Alignment.width, Rect.left, Rect.right, Image.m_pSurface->w,
                                    Offset.width, iMaxOffsetFactor),
                        PlaceOnAxis(Alignment.height, Rect.top, Rect.bottom, Image.m_pSurface->h,
                                    Offset.height, 1));
    if (m_bPushed)
    {
        TopLeft.x += m_PushedTextOffset.width;
        TopLeft.y += m_PushedTextOffset.height;
    }
    return TopLeft;
}

void TButtonSDL_Control::DrawTextImage(TRect<int>& TextRect) const
{
    const T_SDL_Image& Image = *GetTextImage();
    const TPoint<int> TopLeft = PlaceImage(Image, m_TextImageAlignment, m_TextImageOffset, 2);
    // The caption keeps clear of the unshifted image.
    const int iShift = m_bPushed ? m_PushedTextOffset.width : 0;
    if (m_TextImageAlignment.width == ALIGN_MIN)
        TextRect.left = TopLeft.x - iShift + Image.m_pSurface->w;
    else if (m_TextImageAlignment.width == ALIGN_MAX)
        TextRect.right = TopLeft.x - iShift;
    DrawImageAt(Image, TopLeft);
}

TPoint<int> TButtonSDL_Control::GetExtraImageCoords() const
{
    return PlaceImage(*GetExtraImage(), m_ExtraImageAlignment, m_ExtraImageOffset, 1);
}

bool TButtonSDL_Control::DrawExtraImage() const
{
    if (!CanDraw() || !m_pNormalExtraImage)
        return false;
    DrawImageAt(*GetExtraImage(), GetExtraImageCoords());
    return true;
}

// At most the control's size of the image is copied. A corner beyond SDL's
// 16-bit coordinates (a centre halved from a sum below zero) lies far off the
// display: drawing it there would wrap it back onto the display.
void TButtonSDL_Control::DrawImageAt(const T_SDL_Image& Image, const TPoint<int>& TopLeft) const
{
    const TRect<int>& Rect = GetRect();
    if (IsEmpty(Rect) || !FitsSDL_Coordinate(TopLeft.x) || !FitsSDL_Coordinate(TopLeft.y))
        return;
    const int iWidth = Rect.GetWidth();
    const int iHeight = Rect.GetHeight();
    SDL_Rect Source = {0, 0, static_cast<Uint16>(std::min(iWidth, Image.m_pSurface->w)),
                       static_cast<Uint16>(std::min(iHeight, Image.m_pSurface->h))};
    SDL_Rect Target = {static_cast<Sint16>(TopLeft.x), static_cast<Sint16>(TopLeft.y), 0, 0};
    SDL_BlitSurface(Image.m_pSurface, &Source, Screen(), &Target);
    UpdateSDL_Rect(Screen(),
                   TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + iWidth, TopLeft.y + iHeight), true);
}

void TButtonSDL_Control::OnKNOB(unsigned uCode)
{
    if (uCode != SDL_KNOB_PUSH_DOWN)
        return;
    Push(true);
    T_SDL_Interface& Interface = *GetInterface();
    if (!Interface.m_pEventSink->OnPush(this))
        return;
    RunSDL_MessageLoop(*this, &TButtonSDL_Control::HandleEvent, Interface.m_Timers,
                       *Interface.m_pEventSink, m_bPushed);
}

// The click comes while the button still looks pushed, so that a screen
// opened from it opens inside the button's loop.
unsigned TButtonSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT || uCode != SDL_KNOB_PUSH_UP)
        return 0;
    GetInterface()->m_pEventSink->OnClick(this);
    Push(false);
    return 0;
}

void TButtonSDL_Control::Push(bool bPushed)
{
    if (bPushed == m_bPushed)
        return;
    m_bPushed = bPushed;
    Redraw(false);
}

void TButtonSDL_Control::SetText(const YString& Text)
{
    if (Text == m_Text)
        return;
    m_Text = Text;
    if (m_pNormalFont)
        Redraw(false);
}

void TButtonSDL_Control::SetBG_Color(unsigned uColor)
{
    if (uColor == m_BG_Color)
        return;
    m_BG_Color = uColor;
    Redraw(false);
}

// ---------------------------------------------------------------------------
// Label highlight

void T_SDL_LabelHighlightManager::Update()
{
    const unsigned uOldLabelID = m_szHighlightedLabelID;
    m_szHighlightedLabelID = UINT_MAX;
    const T_SDL_ControlIterator Focused = m_Interface.m_FocusedControl;
    const unsigned uControlID = Focused.IsValid() ? Focused->Get()->GetID() : UINT_MAX;
    if (uControlID != UINT_MAX)
        for (size_t szI = 0; szI < m_Items.GetN(); ++szI)
            if (m_Items[szI].m_ControlID == uControlID)
            {
                m_szHighlightedLabelID = m_Items[szI].m_LabelID;
                break;
            }
    if (m_szHighlightedLabelID == uOldLabelID)
        return;
    if (uOldLabelID != UINT_MAX)
        SetLabelBG_Color(uOldLabelID, UINT_MAX, 750);
    if (m_szHighlightedLabelID != UINT_MAX)
        SetLabelBG_Color(m_szHighlightedLabelID, g_SDL_Consts.m_uLabelSelectionBG_Color, 757);
}

void T_SDL_LabelHighlightManager::SetLabelBG_Color(unsigned uLabelID, unsigned uColor,
                                                   int iCheckLine)
{
    TButtonSDL_Control* pButton = dynamic_cast<TButtonSDL_Control*>(m_Interface[uLabelID]);
    YRB_CHECK_AT(pButton, INTERFACE_SOURCE, iCheckLine);
    pButton->SetBG_Color(uColor);
}

// ---------------------------------------------------------------------------
// Progress bar

TProgressBarSDL_Control::TProgressBarSDL_Control(const TDefinition& Definition)
    : T_SDL_Control(Definition), TProgressBarSDL_ControlOwnDefinition(Definition)
{
}

int TProgressBarSDL_Control::GetFillWidth(double dValue) const
{
    // An empty range would divide by zero.
    if (Compare(m_dMax, m_dMin) == 0)
        return 0;
    const long double ldWidth = GetRect().GetWidth();
    return static_cast<int>((static_cast<long double>(dValue) - m_dMin) * ldWidth /
                            (static_cast<long double>(m_dMax) - m_dMin));
}

void TProgressBarSDL_Control::OnDraw(bool bFocusOnly) const
{
    if (bFocusOnly)
        return;
    const TRect<int>& Rect = GetRect();
    const int iSplit = Rect.left + GetFillWidth(m_dValue);
    FillSDL_Image(Screen(), TRect<int>(iSplit, Rect.top, Rect.right, Rect.bottom), m_BG_Color,
                  false);
    FillSDL_Image(Screen(), TRect<int>(Rect.left, Rect.top, iSplit, Rect.bottom), m_FG_Color,
                  false);
    if (!IsEmpty(Rect))
        UpdateSDL_Rect(Screen(), Rect, true);
}

void TProgressBarSDL_Control::DynamicRedraw(int iOldWidth, int iNewWidth)
{
    if (iOldWidth == iNewWidth || !CanDraw())
        return;
    const TRect<int>& Rect = GetRect();
    const int iFrom = Rect.left + std::min(iOldWidth, iNewWidth);
    const int iTo = Rect.left + std::max(iOldWidth, iNewWidth);
    FillSDL_Image(Screen(), TRect<int>(iFrom, Rect.top, iTo, Rect.bottom),
                  iNewWidth < iOldWidth ? m_BG_Color : m_FG_Color, true);
}
