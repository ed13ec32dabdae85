/*
 * Implements the button, which also serves as label and picture, the progress bar, the label
 * highlight and the loaders that build control definitions from configuration nodes. A loader
 * fills a definition, from which a control is constructed. The button picks each part of its look
 * by its pushed, usable and focused state, with the normal variant as the fallback, and setters
 * redraw when a visible part changes. A press runs a nested message loop until the release. The
 * list's loader and checks are here too, and its reading steps depend on their order.
 */
#include "YRB_SDL/basic_controls.h"

#include "YRB_SDL/control_node_reader.h"
#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/tokens.h"
#include "YRB_YTL/ystrings.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const INTERFACE_SOURCE = "sdl_interface";
const int UNHIGHLIGHT_LINE = 750;
const int HIGHLIGHT_LINE = 757;

bool IsEmpty(const TRect<int>& Rect)
{
    // The right and bottom edges are exclusive, so equal edges already mean empty, as do reversed
    // ones.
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
    // The offset moves the element inwards from the edge it is aligned to; a centred element
    // ignores it.
    case ALIGN_MIN:
        return iMin + iOffset;
    case ALIGN_MAX:
        // With iMax 100, size 20 and offset 8 the start is 72 for a factor of 1 and 64 for a
        // factor of 2.
        return iMax - iSize - iMaxOffsetFactor * iOffset;
    default:
        // On [10, 110) a size of 20 gives 100 / 2 = 50. On [0, 10) a size of 30 gives the sum -20,
        // which halves to 2147483638 as an unsigned number.
        return static_cast<int>(static_cast<uint32_t>(iMin + iMax - iSize) >> 1);
    }
}

bool FitsSDL_Coordinate(int iValue)
{
    // Rejects the huge starts that PlaceOnAxis gives for an element too large to centre.
    return INT16_MIN <= iValue && iValue <= INT16_MAX;
}

// A different focused element only counts when there is one.
template <class T> bool Differs(const T* pFocused, const T* pNormal)
{
    // A null focused element falls back to the normal one in SelectElement, so it makes no visible
    // difference.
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
    // Pushed is tested before usable, so a pushed button shows its pushed element even when
    // disabled. The focused element needs a button that is usable and not pushed.
    const T* pElement = pDisabled;
    if (m_bPushed)
        pElement = pPushed;
    else if (IsUsable())
        pElement = IsFocused() ? pFocused : pNormal;
    // A state without an element of its own shows the normal one, and each part falls back
    // separately: a button may change its image on a press and keep its font. The result is null
    // only when the normal element is null as well.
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
    // UINT_MAX marks a state colour that is not set, and the normal colour takes its place.
    return uColor == UINT_MAX ? m_NormalTextColor : uColor;
}

bool TButtonSDL_Control::FocusedLookDiffers() const
{
    // Text and extra images count only with a normal image, because OnDraw shows them only then.
    // In the same way the font and text colours below count only with a normal font.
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
    // A change of focus alone needs no repaint when both looks are the same.
    if (bFocusOnly && !FocusedLookDiffers())
        return;
    // This is a copy: DrawTextImage narrows it so that the caption gets the space beside the
    // image.
    TRect<int> TextRect = GetRect();
    if (m_pNormalImage)
    {
        // The background image goes first, as the text image, the extra image and the caption are
        // drawn over it. The result is not null, since the normal image is there to fall back on.
        SelectElement(m_pNormalImage, m_pPushedImage, m_pDisabledImage, m_pFocusedImage)
            ->Draw(GetSDL_Screen(), GetRect(), true);
        if (m_pNormalTextImage)
            DrawTextImage(TextRect);
        DrawExtraImage();
    }
    else
        DrawBackground();
    // The caption does not depend on the image: a label has a font and no image.
    if (m_pNormalFont)
        DrawCaption(TextRect);
}

void TButtonSDL_Control::DrawBackground() const
{
    // UINT_MAX means no colour of its own, and the interface then paints the area. The label
    // highlight uses this value to take its colour away again.
    if (m_BG_Color == UINT_MAX)
        GetInterface()->DrawBG(GetRect());
    else
        FillSDL_Image(GetSDL_Screen(), GetRect(), m_BG_Color, true);
}

void TButtonSDL_Control::DrawCaption(const TRect<int>& TextRect) const
{
    // OnDraw calls this only with a normal font, so the selected font is not null.
    const T_SGE_Font* pFont =
        SelectElement(m_pNormalFont, m_pPushedFont, m_pDisabledFont, m_pFocusedFont);
    // TextRect is what the text image has left of the control, and the text is clipped to it. The
    // pushed offset moves the text along with the images, which PlaceImage shifts by the same
    // amount.
    DrawClippedAlignedSDL_Text(GetSDL_Screen(), pFont->m_pFont, m_Text, TextRect, m_TextOffset,
                               m_TextAlignment, GetTextColor(),
                               m_bPushed ? m_PushedTextOffset : TSize<int>(0, 0));
    UpdateSDL_Rect(GetSDL_Screen(), TextRect, true);
}

// The text image's far offset counts twice, the extra image's once.
TPoint<int> TButtonSDL_Control::PlaceImage(const T_SDL_Image& Image,
                                           const TSize<TAlignment>& Alignment,
                                           const TSize<int>& Offset, int iMaxOffsetFactor) const
{
    const TRect<int>& Rect = GetRect();
    // Only the horizontal far offset takes the caller's factor; the vertical one counts once for
    // both kinds of image.
    TPoint<int> TopLeft(PlaceOnAxis(Alignment.width, Rect.left, Rect.right, Image.m_pSurface->w,
                                    Offset.width, iMaxOffsetFactor),
                        PlaceOnAxis(Alignment.height, Rect.top, Rect.bottom, Image.m_pSurface->h,
                                    Offset.height, 1));
    // The shift comes after the alignment, so it moves the image the same way whichever edge it is
    // aligned to.
    if (m_bPushed)
    {
        TopLeft.x += m_PushedTextOffset.width;
        TopLeft.y += m_PushedTextOffset.height;
    }
    return TopLeft;
}

void TButtonSDL_Control::DrawTextImage(TRect<int>& TextRect) const
{
    // The caller must have checked that there is a normal text image, since the pointer is used
    // without a test.
    const T_SDL_Image& Image = *GetTextImage();
    const TPoint<int> TopLeft = PlaceImage(Image, m_TextImageAlignment, m_TextImageOffset, 2);
    // The caption keeps clear of the unshifted image.
    const int iShift = m_bPushed ? m_PushedTextOffset.width : 0;
    // With the control's left edge at 100, an offset of 8 and an image 16 wide, the image starts
    // at 108 and the caption's area at 124. A pushed offset of 2 moves the image to 110, and
    // taking the shift off again keeps the area at 124. A centred image leaves the area whole, so
    // the caption may lie over it.
    if (m_TextImageAlignment.width == ALIGN_MIN)
        TextRect.left = TopLeft.x - iShift + Image.m_pSurface->w;
    else if (m_TextImageAlignment.width == ALIGN_MAX)
        TextRect.right = TopLeft.x - iShift;
    DrawImageAt(Image, TopLeft);
}

TRect<int> TButtonSDL_Control::GetTextImageRect() const
{
    // Without a normal image the text image is not drawn, so there is no place to report.
    if (!m_pNormalImage || !m_pNormalTextImage)
        return TRect<int>();
    const T_SDL_Image& Image = *GetTextImage();
    // The factor of 2 must match the one in DrawTextImage, or the reported place would differ from
    // the drawn one. The rectangle follows the current state, with the pushed shift included.
    const TPoint<int> TopLeft = PlaceImage(Image, m_TextImageAlignment, m_TextImageOffset, 2);
    return TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + Image.m_pSurface->w,
                      TopLeft.y + Image.m_pSurface->h);
}

TPoint<int> TButtonSDL_Control::GetExtraImageCoords() const
{
    // Needs a normal extra image, as the selected one is used without a test. DrawExtraImage
    // checks for it first.
    return PlaceImage(*GetExtraImage(), m_ExtraImageAlignment, m_ExtraImageOffset, 1);
}

bool TButtonSDL_Control::DrawExtraImage() const
{
    // The result tells whether the image was drawn; OnDraw has no use for it.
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
    // The copy starts at the image's top left corner: a 64 x 16 image on a 40 x 20 control gives
    // its left 40 columns and all 16 rows.
    SDL_Rect Source = ToSDL_Rect(TRect<int>(0, 0, std::min(iWidth, Image.m_pSurface->w),
                                            std::min(iHeight, Image.m_pSurface->h)));
    // SDL_BlitSurface takes only the position from the target rectangle, so its size can stay
    // zero. It also writes the clipped area back into it, which is why this is a local variable.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x, TopLeft.y));
    SDL_BlitSurface(Image.m_pSurface, &Source, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(),
                   TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + iWidth, TopLeft.y + iHeight), true);
}

void TButtonSDL_Control::OnKNOB(unsigned uCode)
{
    // Only the knob's press starts anything here. The release is handled in HandleEvent, inside
    // the loop below.
    if (uCode != SDL_KNOB_PUSH_DOWN)
        return;
    // The pushed look is shown before the sink hears of the press, so the user sees it even if the
    // sink takes time.
    Push(true);
    T_SDL_Interface& Interface = *GetInterface();
    // The sink can turn the press down by returning false; then no loop starts and HandleEvent
    // gives no click for it.
    if (!Interface.m_pEventSink->OnPush(this))
        return;
    // The call returns only after the press is over. HandleEvent clears m_bPushed, the flag handed
    // over here, when the knob comes up.
    RunSDL_MessageLoop(*this, &TButtonSDL_Control::HandleEvent, Interface.m_Timers,
                       *Interface.m_pEventSink, m_bPushed);
    // A press that the loop's exit flag ended gives no click, and the
    // button looks released all the same.
    Push(false);
}

// The click comes while the button still looks pushed, so that a screen
// opened from it opens inside the button's loop.
unsigned TButtonSDL_Control::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT || uCode != SDL_KNOB_PUSH_UP)
        return 0;
    // OnClick may take long, as a whole screen can run inside it. The release below waits until it
    // has returned.
    GetInterface()->m_pEventSink->OnClick(this);
    Push(false);
    return 0;
}

void TButtonSDL_Control::Push(bool bPushed)
{
    // After a normal click HandleEvent has already released the button, so the closing Push(false)
    // in OnKNOB ends here without a second redraw.
    if (bPushed == m_bPushed)
        return;
    // The state must change before the redraw, because drawing reads it to choose the elements,
    // the colour and the shift.
    m_bPushed = bPushed;
    Redraw(false);
}

void TButtonSDL_Control::SetText(const YString& Text)
{
    if (Text == m_Text)
        return;
    // The text is kept even without a font, but nothing shows it then, so there is no need to
    // redraw. The control's rectangle stays as it is, so a longer text is clipped rather than
    // given more room.
    m_Text = Text;
    if (m_pNormalFont)
        Redraw(false);
}

void TButtonSDL_Control::SetBG_Color(unsigned uColor)
{
    // Setting the same colour again costs no redraw.
    if (uColor == m_BG_Color)
        return;
    m_BG_Color = uColor;
    Redraw(false);
}

void TButtonSDL_Control::SetTextAlignment(const TSize<TAlignment>& Alignment)
{
    if (Alignment.width == m_TextAlignment.width && Alignment.height == m_TextAlignment.height)
        return;
    m_TextAlignment = Alignment;
    // The alignment affects the caption alone, which is drawn only with a normal font.
    if (m_pNormalFont)
        Redraw(false);
}

template <class T>
void TButtonSDL_Control::SetLookPair(TSize<T>& Field, const TSize<T>& Value, bool bShown)
{
    // Shared by the setters of alignments and offsets. The new pair is stored in any case and
    // takes effect whenever the part appears; bShown only decides whether to redraw now, so
    // callers pass the condition under which OnDraw draws that part.
    if (Value.width == Field.width && Value.height == Field.height)
        return;
    Field = Value;
    if (bShown)
        Redraw(false);
}

void TButtonSDL_Control::SetTextImageAlignment(const TSize<TAlignment>& Alignment)
{
    // Both images are needed, because OnDraw skips the text image when the normal image is
    // missing.
    SetLookPair(m_TextImageAlignment, Alignment, m_pNormalImage && m_pNormalTextImage);
}

void TButtonSDL_Control::SetTextImageOffset(const TSize<int>& Offset)
{
    SetLookPair(m_TextImageOffset, Offset, m_pNormalImage && m_pNormalTextImage);
}

void TButtonSDL_Control::SetExtraImageAlignment(const TSize<TAlignment>& Alignment)
{
    SetLookPair(m_ExtraImageAlignment, Alignment, m_pNormalImage && m_pNormalExtraImage);
}

void TButtonSDL_Control::SetExtraImageOffset(const TSize<int>& Offset)
{
    SetLookPair(m_ExtraImageOffset, Offset, m_pNormalImage && m_pNormalExtraImage);
}

void TButtonSDL_Control::SetTextOffset(const TSize<int>& Offset)
{
    SetLookPair(m_TextOffset, Offset, m_pNormalFont != nullptr);
}

void TButtonSDL_Control::SetImages(const T_SDL_MultiImage* pNormal, const T_SDL_MultiImage* pPushed,
                                   const T_SDL_MultiImage* pDisabled,
                                   const T_SDL_MultiImage* pFocused)
{
    // The setters of images only store the pointers: the new look appears at the next redraw,
    // which is left to the caller. The images must stay alive as long as the button may draw them.
    // A null state image falls back to the normal one.
    m_pNormalImage = pNormal;
    m_pPushedImage = pPushed;
    m_pDisabledImage = pDisabled;
    m_pFocusedImage = pFocused;
}

void TButtonSDL_Control::SetTextImages(const T_SDL_Image* pNormal, const T_SDL_Image* pPushed,
                                       const T_SDL_Image* pDisabled, const T_SDL_Image* pFocused)
{
    // A null normal image hides the text image in every state, even if state images are given,
    // because OnDraw tests the normal one.
    m_pNormalTextImage = pNormal;
    m_pPushedTextImage = pPushed;
    m_pDisabledTextImage = pDisabled;
    m_pFocusedTextImage = pFocused;
}

void TButtonSDL_Control::SetExtraImages(const T_SDL_Image* pNormal, const T_SDL_Image* pPushed,
                                        const T_SDL_Image* pDisabled, const T_SDL_Image* pFocused)
{
    // As with the text images, the normal one decides whether the part is shown at all.
    m_pNormalExtraImage = pNormal;
    m_pPushedExtraImage = pPushed;
    m_pDisabledExtraImage = pDisabled;
    m_pFocusedExtraImage = pFocused;
}

// ---------------------------------------------------------------------------
// Label highlight

void T_SDL_LabelHighlightManager::Update()
{
    // UINT_MAX stands for no label, both here and in the stored ID. The old ID is kept so that its
    // label can be reset below.
    const unsigned uOldLabelID = m_szHighlightedLabelID;
    m_szHighlightedLabelID = UINT_MAX;
    const T_SDL_ControlIterator Focused = m_Interface.m_FocusedControl;
    const unsigned uControlID = Focused.IsValid() ? Focused->Get()->GetID() : UINT_MAX;
    // A focused control without an ID of its own highlights nothing, and neither does one that no
    // item names. If several items name the control, the first one wins.
    if (uControlID != UINT_MAX)
        for (size_t szI = 0; szI < m_Items.GetN(); ++szI)
            if (m_Items[szI].m_ControlID == uControlID)
            {
                m_szHighlightedLabelID = m_Items[szI].m_LabelID;
                break;
            }
    // When the same label stays highlighted, neither label is redrawn.
    if (m_szHighlightedLabelID == uOldLabelID)
        return;
    // The old label is reset before the new one is coloured. It goes back to having no background
    // colour, not to a colour remembered from before.
    if (uOldLabelID != UINT_MAX)
        SetLabelBG_Color(uOldLabelID, UINT_MAX, UNHIGHLIGHT_LINE);
    if (m_szHighlightedLabelID != UINT_MAX)
        SetLabelBG_Color(m_szHighlightedLabelID, g_SDL_Consts.m_uLabelSelectionBG_Color,
                         HIGHLIGHT_LINE);
}

void T_SDL_LabelHighlightManager::SetLabelBG_Color(unsigned uLabelID, unsigned uColor,
                                                   int iCheckLine)
{
    // Labels are built as buttons, so the cast finds them. An ID that belongs to another kind of
    // control gives null and fails the check, which reports the given place instead of this one.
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
    // The result is cut to whole pixels: with a range of 0 to 200 and a bar 120 wide, a value of
    // 50 gives 30. The value is not limited here, so it has to lie within the range for the fill
    // to stay inside the bar.
    return static_cast<int>((static_cast<long double>(dValue) - m_dMin) * ldWidth /
                            (static_cast<long double>(m_dMax) - m_dMin));
}

void TProgressBarSDL_Control::OnDraw(bool bFocusOnly) const
{
    // The bar looks the same with and without focus.
    if (bFocusOnly)
        return;
    const TRect<int>& Rect = GetRect();
    // The bar is painted as two parts that meet at this column, the background to its right and
    // the fill to its left, so no pixel is painted twice.
    const int iSplit = Rect.left + GetFillWidth(m_dValue);
    FillSDL_Image(GetSDL_Screen(), TRect<int>(iSplit, Rect.top, Rect.right, Rect.bottom),
                  m_BG_Color, false);
    FillSDL_Image(GetSDL_Screen(), TRect<int>(Rect.left, Rect.top, iSplit, Rect.bottom), m_FG_Color,
                  false);
    // Both fills pass false and leave the update to this single call for the whole bar.
    if (!IsEmpty(Rect))
        UpdateSDL_Rect(GetSDL_Screen(), Rect, true);
}

void TProgressBarSDL_Control::DynamicRedraw(int iOldWidth, int iNewWidth)
{
    // Equal widths mean that the change of value is too small to move the edge by a pixel.
    if (iOldWidth == iNewWidth || !CanDraw())
        return;
    const TRect<int>& Rect = GetRect();
    // Only the strip between the two edges changes. On a bar that starts at 10, going from width
    // 30 to 45 paints columns 40 to 54 in the foreground colour, and going back paints the same
    // columns in the background colour.
    const int iFrom = Rect.left + std::min(iOldWidth, iNewWidth);
    const int iTo = Rect.left + std::max(iOldWidth, iNewWidth);
    FillSDL_Image(GetSDL_Screen(), TRect<int>(iFrom, Rect.top, iTo, Rect.bottom),
                  iNewWidth < iOldWidth ? m_BG_Color : m_FG_Color, true);
}

// ---------------------------------------------------------------------------
// Built-in control loaders

namespace
{

// For the checks whose quoted condition is not itself an expression of this
// code; the message is that of YRB_CHECK.
void Verify(bool bCondition, const char* pszCondition)
{
    if (!bCondition)
        ThrowVerificationFailed(pszCondition);
}

const char WHITE[] = "255 255 255";
const char NO_COLOR[] = "none";
const char EMPTY_RECT[] = "[0;0 - 0;0)";

template <class T>
void ReadStateElements(const TControlNodeReader& Reader, const char* const (&Keys)[3],
                       const T* (TControlNodeReader::*Read)(const YString&) const,
                       const T*& pPushed, const T*& pDisabled, const T*& pFocused)
{
    // The keys are taken by position: pushed, disabled, focused. The reading method is a
    // parameter, so one function serves single images, multi-images and fonts.
    pPushed = (Reader.*Read)(Reader.Text(Keys[0], ""));
    pDisabled = (Reader.*Read)(Reader.Text(Keys[1], ""));
    pFocused = (Reader.*Read)(Reader.Text(Keys[2], ""));
}

// Buttons, labels and pictures share one description: the common keys and
// the background colour come first for all of them.
std::unique_ptr<TButtonSDL_Control::TDefinition>
NewButtonDefinition(const TControlNodeReader& Reader, bool bReadEnabled)
{
    // The definition is held by a smart pointer while it is filled, so that a read that throws
    // does not leak it.
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition(
        new TButtonSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, bReadEnabled);
    pDefinition->m_BG_Color = Reader.Color("BG_Color", NO_COLOR);
    return pDefinition;
}

// The text image, the extra image and their state images, which only a
// button with a normal image shows.
void ReadButtonImages(const TControlNodeReader& Reader, TButtonSDL_Control::TDefinition& Def)
{
    // The order in these tables must be the one ReadStateElements expects, or the states would
    // swap their images.
    static const char* const STATE_IMAGES[3] = {"PushedImage", "DisabledImage", "FocusedImage"};
    static const char* const STATE_TEXT_IMAGES[3] = {"PushedTextImage", "DisabledTextImage",
                                                     "FocusedTextImage"};
    static const char* const STATE_EXTRA_IMAGES[3] = {"PushedExtraImage", "DisabledExtraImage",
                                                      "FocusedExtraImage"};
    ReadStateElements(Reader, STATE_IMAGES, &TControlNodeReader::MultiImage, Def.m_pPushedImage,
                      Def.m_pDisabledImage, Def.m_pFocusedImage);
    Def.m_pNormalTextImage = Reader.Image(Reader.Either("TextImage", "NormalTextImage", ""));
    // State images are read only beside a normal one, since without it the part is not drawn in
    // any state.
    if (Def.m_pNormalTextImage)
        ReadStateElements(Reader, STATE_TEXT_IMAGES, &TControlNodeReader::Image,
                          Def.m_pPushedTextImage, Def.m_pDisabledTextImage,
                          Def.m_pFocusedTextImage);
    Def.m_pNormalExtraImage = Reader.Image(Reader.Either("ExtraImage", "NormalExtraImage", ""));
    if (Def.m_pNormalExtraImage)
        ReadStateElements(Reader, STATE_EXTRA_IMAGES, &TControlNodeReader::Image,
                          Def.m_pPushedExtraImage, Def.m_pDisabledExtraImage,
                          Def.m_pFocusedExtraImage);
}

void ReadButtonTexts(const TControlNodeReader& Reader, TButtonSDL_Control::TDefinition& Def)
{
    static const char* const STATE_FONTS[3] = {"PushedTextFont", "DisabledTextFont",
                                               "FocusedTextFont"};
    Def.m_pNormalFont = Reader.Font(Reader.Either("TextFont", "NormalTextFont", ""));
    if (Def.m_pNormalFont)
        ReadStateElements(Reader, STATE_FONTS, &TControlNodeReader::Font, Def.m_pPushedFont,
                          Def.m_pDisabledFont, Def.m_pFocusedFont);
    // The places of the images are read even when the node names no images, so they are already
    // set if SetImages and SetTextImages supply some later.
    Def.m_TextImageAlignment = Reader.Plain<TSize<TAlignment>>("TextImageAlignment", "<min;mid>");
    Def.m_TextImageOffset = Reader.Value<TSize<int>>("TextImageOffset", "<8;0>");
    Def.m_ExtraImageAlignment = Reader.Plain<TSize<TAlignment>>("ExtraImageAlignment", "<max;mid>");
    Def.m_ExtraImageOffset = Reader.Value<TSize<int>>("ExtraImageOffset", "<8;0>");
    Def.m_Text = Reader.String(Reader.Text("Text", ""));
    Def.m_NormalTextColor = Reader.ReadColor(Reader.Either("TextColor", "NormalTextColor", WHITE));
    Def.m_PushedTextColor = Reader.Color("PushedTextColor", NO_COLOR);
    Def.m_DisabledTextColor = Reader.Color("DisabledTextColor", NO_COLOR);
    Def.m_FocusedTextColor = Reader.Color("FocusedTextColor", NO_COLOR);
    Def.m_TextAlignment = Reader.Plain<TSize<TAlignment>>("Alignment", "<mid;mid>");
    Def.m_TextOffset = Reader.Plain<TSize<int>>("TextOffset", "<0;0>");
    // By default the contents of a pushed button move two pixels to the right and two down.
    Def.m_PushedTextOffset = Reader.Value<TSize<int>>("PushedTextOffset", "<2;2>");
}

// A rectangle at the point of "Coords" with the given size.
TRect<int> PlacedRect(const TPoint<int>& TopLeft, int iWidth, int iHeight)
{
    return TRect<int>(TopLeft.x, TopLeft.y, TopLeft.x + iWidth, TopLeft.y + iHeight);
}

bool IsSingle(const T_SDL_MultiImage* pImage)
{
    // A single picture has no corner piece and keeps its surface in the middle, at [1][1], where
    // ImageSDL_ControlLoader reads its size.
    return pImage && !pImage->m_Pieces[0][0].m_pSurface;
}

void ReadListColumn(const TControlNodeReader& Reader, const TInfoParameterConstIterator& Param,
                    TListSDL_Control::TDefinition& Def)
{
    YStrings Pieces;
    // One column is written as width|alignment|edge offset, with its title as the parameter's
    // name. "120|max|4" sets all three; "120" alone takes ALIGN_MIN and the list's own edge
    // offset. Empty pieces are kept, so in "120||4" the 4 stays in third place.
    Pieces.SplitString(Param->m_Value, "|",
                       YStrings::SPLIT_KEEP_EMPTY_FIRST | YStrings::SPLIT_KEEP_EMPTY_MIDDLE |
                           YStrings::SPLIT_KEEP_EMPTY_LAST,
                       true);
    if (Pieces.GetN() < 1 || Pieces.GetN() > 3)
        ThrowErrorText("Invalid SDL list control column format.");
    TListSDL_Control::TDefinition::TColumn& Column = Def.m_Columns.Add(1);
    Column.m_Title = Reader.String(Param->m_Name);
    TListConstIterator<YString> Piece = Pieces.GetFirst();
    Column.m_szWidth = Reader.ReadValue<size_t>(*Piece);
    Piece = Piece.GetNext();
    Column.m_Alignment = Piece.IsValid() ? ReadFromString<TAlignment>(*Piece) : ALIGN_MIN;
    // With a single piece the iterator has already run off the end and must not be moved further.
    if (Piece.IsValid())
        Piece = Piece.GetNext();
    // The list's offset is the default here, so ReadListLook must have read it before the columns.
    Column.m_szEdgeOffset =
        Piece.IsValid() ? Reader.ReadValue<size_t>(*Piece) : Def.m_szTextsEdgeOffset;
}

void ReadListArrowsAndFonts(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                            const T_SDL_ResourceID_Map& ID_Map,
                            TListSDL_Control::TDefinition* pDefinition)
{
    // The assignment is the condition itself: it stores the image and fails the check if there is
    // none. The other resources below are read in the same way.
    YRB_CHECK(pDefinition->m_pArrowUpImage =
                  Storage.GetImage(ID_Map[Node->GetParameterValue("ArrowUpImage")]));
    YRB_CHECK(pDefinition->m_pArrowDnImage =
                  Storage.GetImage(ID_Map[Node->GetParameterValue("ArrowDnImage")]));
    // This reads the surfaces of both arrows, so it has to come after the two checks above.
    CheckSDL_ListArrows(*pDefinition);
    YRB_CHECK(pDefinition->m_pHeaderFont =
                  Storage.GetFont(ID_Map[Node->GetParameterValue("HeaderFont")]));
    YRB_CHECK(pDefinition->m_pItemFont =
                  Storage.GetFont(ID_Map[Node->GetParameterValue("ItemFont")]));
}

void ReadListLook(const TControlNodeReader& Reader, TListSDL_Control::TDefinition* pDefinition)
{
    pDefinition->m_HeaderColor = Reader.Color("HeaderColor", "0 0 0");
    pDefinition->m_NormalItemColor = Reader.Color("NormalItemColor", "0 0 0");
    pDefinition->m_SelectedItemColor = Reader.Color("SelectedItemColor", "0 0 0");
    // The reader takes its default as text, so the constant is written out as a colour string
    // first.
    pDefinition->m_NormalBG_Color =
        Reader.Color("NormalBG_Color", WriteRGB(g_SDL_Consts.m_uHeaderBG_CenterColor, false));
    pDefinition->m_SelectedBG_Color =
        Reader.Color("SelectedBG_Color", WriteRGB(g_SDL_Consts.m_uListSelectionBG_Color, false));
    pDefinition->m_szItemHeight = Reader.Value<size_t>("ItemHeight");
    // CheckSDL_ListItemArea multiplies this by the number of visible items, so neither of them may
    // be zero.
    YRB_CHECK(pDefinition->m_szItemHeight > 0);
    pDefinition->m_szTextsEdgeOffset = Reader.Value<size_t>("TextsEdgeOffset", "6");
    pDefinition->m_szHeaderSpacing = Reader.Value<size_t>("HeaderSpacing", "2");
    pDefinition->m_szNVisibleItems = Reader.Value<size_t>("NVisibleItems");
    YRB_CHECK(pDefinition->m_szNVisibleItems > 0);
}

void ReadListWindow(const TControlNodeReader& Reader, TListSDL_Control::TDefinition* pDefinition)
{
    // Only presence counts: "NoHeader = false" still has no header.
    pDefinition->m_bHeader = !Reader.Has("NoHeader");
    pDefinition->m_bExtFocus = !Reader.Has("NoExtFocus");
    // The height is asked for only when there is a header, so a list without one need not give it.
    pDefinition->m_szHeaderHeight =
        pDefinition->m_bHeader ? Reader.Value<size_t>("HeaderHeight") : 0;
    pDefinition->m_szMinThumbHeight = Reader.Value<size_t>("MinThumbHeight");
    YRB_CHECK(pDefinition->m_szMinThumbHeight >= MIN_SDL_EMBOSS_SIZE);
    // Uses the arrows, the item height, the number of visible items and the thumb height, so all
    // of these must have been read by now.
    CheckSDL_ListItemArea(*pDefinition);
    const TPoint<int> Coords = Reader.Value<TPoint<int>>("Coords");
    // The node gives only the corner; the rectangle has no size yet.
    pDefinition->m_Rect = PlacedRect(Coords, 0, 0);
}

} // namespace

void ReadSDL_ListColumns(const TControlNodeReader& Reader, TInfoNodeConstIterator Columns,
                         TListSDL_Control::TDefinition& Definition)
{
    // A missing node is treated like one without columns, and both end in the error below.
    if (Columns.IsValid())
        for (TInfoParameterConstIterator Param = Columns->m_Parameters.GetFirst(); Param.IsValid();
             Param = Param.GetNext())
            ReadListColumn(Reader, Param, Definition);
    // The check quotes its condition under this name.
    TListSDL_Control::TDefinition* const pDefinition = &Definition;
    if (!pDefinition->m_Columns.GetN())
        ThrowErrorText("SDL list control must have at least one column.");
    // Every column but the last also has to hold the header spacing: with a spacing of 2 it must
    // be 2 pixels wider than the smallest embossed size, while the last needs only that size.
    for (size_t i = 0; i < pDefinition->m_Columns.GetN(); ++i)
        YRB_CHECK(pDefinition->m_Columns[i].m_szWidth >=
                  MIN_SDL_EMBOSS_SIZE +
                      (i == pDefinition->m_Columns.GetLast() ? 0 : pDefinition->m_szHeaderSpacing));
}

void CheckSDL_ListArrows(const TListSDL_Control::TDefinition& Definition)
{
    // Both arrow images must be set before the call. They have to be equally wide, so testing one
    // of them against the smallest embossed size is enough for both.
    const int iUpWidth = Definition.m_pArrowUpImage->m_pSurface->w;
    Verify(iUpWidth == Definition.m_pArrowDnImage->m_pSurface->w,
           "pDefinition->m_pArrowUpImage->GetWidth() == pDefinition->m_pArrowDnImage->GetWidth()");
    Verify(iUpWidth >= static_cast<int>(MIN_SDL_EMBOSS_SIZE),
           "pDefinition->m_pArrowUpImage->GetWidth() >= MIN_SDL_EMBOSS_SIZE");
}

void CheckSDL_ListItemArea(const TListSDL_Control::TDefinition& Definition)
{
    // The visible items must be at least as high as both arrows, the smallest thumb and 4 more
    // pixels together. With arrows 16 high and a thumb of 10 that is 46: five items of 20 pass
    // with 100, two fail with 40.
    Verify(Definition.m_szItemHeight * Definition.m_szNVisibleItems >=
               static_cast<size_t>(Definition.m_pArrowUpImage->m_pSurface->h) +
                   Definition.m_szMinThumbHeight +
                   static_cast<size_t>(Definition.m_pArrowDnImage->m_pSurface->h) + 4,
           "pDefinition->m_szItemHeight * pDefinition->m_szNVisibleItems >= "
           "pDefinition->m_pArrowUpImage->GetHeight() + pDefinition->m_szMinThumbHeight + "
           "pDefinition->m_pArrowDnImage->GetHeight() + 4");
}

T_SDL_Control::TDefinition*
ButtonSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                        const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                        const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    // Buttons read their enabled state from the node; labels and pictures pass false here.
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition =
        NewButtonDefinition(Reader, true);
    pDefinition->m_pNormalImage = Reader.MultiImage(Reader.Either("Image", "NormalImage", ""));
    // Without a normal image the text and extra images are never drawn.
    if (pDefinition->m_pNormalImage)
        ReadButtonImages(Reader, *pDefinition);
    // Read with or without an image, because a button may show only a caption on its background.
    ReadButtonTexts(Reader, *pDefinition);
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect", EMPTY_RECT);
    // The caller gets a raw pointer and becomes the owner. Until this line an exception would have
    // freed the definition.
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
LabelSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition =
        NewButtonDefinition(Reader, false);
    // A label must have a font, while for a button it is optional.
    YRB_CHECK(pDefinition->m_pNormalFont =
                  Storage.GetFont(ID_Map[Node->GetParameterValue("Font")]));
    pDefinition->m_Text = Reader.String(Reader.Text("Text", ""));
    pDefinition->m_NormalTextColor = Reader.Color("Color", WHITE);
    pDefinition->m_TextAlignment = Reader.Plain<TSize<TAlignment>>("Alignment", "<mid;mid>");
    pDefinition->m_TextOffset = Reader.Plain<TSize<int>>("Offset", "<0;0>");
    // "Rect" wins when both keys are given. With "Coords" the size is that of the text in its
    // font, so both must have been read before this point. With neither key the rectangle stays as
    // the definition was created.
    if (Reader.Has("Rect"))
        pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    else if (Reader.Has("Coords"))
    {
        const TSize<size_t> Size =
            GetSDL_TextSize(pDefinition->m_pNormalFont->m_pFont, pDefinition->m_Text);
        pDefinition->m_Rect =
            PlacedRect(Reader.Value<TPoint<int>>("Coords"), static_cast<int>(Size.width),
                       static_cast<int>(Size.height));
    }
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
ImageSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TButtonSDL_Control::TDefinition> pDefinition =
        NewButtonDefinition(Reader, false);
    // There are no keys for state images here, so the picture looks the same in every state
    // through the fallback to the normal image.
    pDefinition->m_pNormalImage = Reader.MultiImage(Reader.Text("Image", ""));
    // "Rect" wins over "Coords", as for labels.
    if (Reader.Has("Rect"))
        pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect");
    else if (Reader.Has("Coords"))
    {
        // Only a single picture has a size of its own.
        Verify(IsSingle(pDefinition->m_pNormalImage),
               "\"Coords require single-type multi-image\" && (pDefinition->m_pNormalImage && "
               "pDefinition->m_pNormalImage->IsSingle())");
        const SDL_Surface* pPicture = pDefinition->m_pNormalImage->m_Pieces[1][1].m_pSurface;
        pDefinition->m_Rect =
            PlacedRect(Reader.Value<TPoint<int>>("Coords"), pPicture->w, pPicture->h);
    }
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
ProgressBarSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                             const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                             const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TProgressBarSDL_Control::TDefinition> pDefinition(
        new TProgressBarSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, false);
    // OnDraw fills the rest of the bar with this colour without testing for "none", so the default
    // is a real colour, unlike that of a button.
    pDefinition->m_BG_Color = Reader.Color("BG_Color", "0 0 0");
    pDefinition->m_FG_Color = Reader.Color("FG_Color", WHITE);
    pDefinition->m_Rect = Reader.Value<TRect<int>>("Rect", EMPTY_RECT);
    return pDefinition.release();
}

T_SDL_Control::TDefinition*
ListSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                      const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                      const TTokens& ColorTokens, const TTokens& StringTokens)
{
    const TControlNodeReader Reader(Node, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
    std::unique_ptr<TListSDL_Control::TDefinition> pDefinition(new TListSDL_Control::TDefinition);
    Reader.ReadCommon(*pDefinition, true);
    // The order of these steps matters. The columns need the edge offset and the header spacing
    // from ReadListLook, and ReadListWindow checks the item area against the arrows read here and
    // the item height read after them.
    ReadListArrowsAndFonts(Node, Storage, ID_Map, pDefinition.get());
    ReadListLook(Reader, pDefinition.get());
    ReadSDL_ListColumns(Reader, TStructuredInfo::GetNode(Node, "Columns"), *pDefinition);
    ReadListWindow(Reader, pDefinition.get());
    return pDefinition.release();
}
