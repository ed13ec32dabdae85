/*
 * Lets the user change a button's text in place with the knob, one character at a time. Run copies
 * the text, then stays in its own message loop until End clears the running flag. HandleEvent
 * turns knob codes into changes of the working text, the cursor and the alphabet index, which
 * together are the state of the edit. DrawTicker measures the text held by the button, not the
 * working copy, so the button must get a new text before the ticker is drawn, as Show does.
 */
#include "app/character_editor.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sge_font.h"
#include "YRB_YTL/debug.h"
#include "app/custom_controls.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

namespace
{

// Where the checks of a new edit report their failures.
const char* const CHARACTER_EDITOR_SOURCE = "character_editor";
const int LABEL_CHECK_LINE = 23;
const int FONT_CHECK_LINE = 24;

// The ticker's gap to the knob sign beside it.
const int KNOB_SIGN_GAP = 2;

int TextWidth(const T_SGE_Font& Font, const char* pszText)
{
    return static_cast<int>(GetSDL_TextSize(Font.m_pFont, pszText).width);
}

// Blits the whole image with its top-left corner at the point and updates
// what it covered.
void BlitAt(const T_SDL_Image& Image, int x, int y)
{
    // SDL reads only the corner of the target rectangle; the size comes from the image.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(x, y, x, y));
    SDL_BlitSurface(Image.m_pSurface, nullptr, GetSDL_Screen(), &Target);
    // The blit has stored the clipped rectangle in Target, so the update covers just the pixels
    // drawn.
    UpdateSDL_Rect(GetSDL_Screen(),
                   TRect<int>(Target.x, Target.y, Target.x + Target.w, Target.y + Target.h), true);
}

} // namespace

void EditString(T_SDL_Control* pControl, const char* pszChars, unsigned uMaxLength)
{
    TStringEditor Editor;
    Editor.Run(pControl, pszChars, uMaxLength);
}

void TStringEditor::Run(T_SDL_Control* pControl, const char* pszChars, unsigned uMaxLength)
{
    m_szMaxLength = uMaxLength;
    m_Chars = pszChars;
    m_pLabel = dynamic_cast<TButtonSDL_Control*>(pControl);
    // Read only from a button: any other control fails the check below.
    m_Text = m_pLabel ? m_pLabel->GetText() : YString();
    m_szCursor = 0;
    m_szCharIndex = 0;
    // An empty text gets one blank for the cursor to stand on. The index stays 0, so with the
    // alphabet "ABC" the edit opens on "A".
    if (m_Text.IsEmpty())
        m_Text = " ";
    else
        m_szCharIndex = GetFormatIndex();
    m_pTickerImage = g_ProjectDeviceGlobals.m_Resources.GetImage(IMAGE_TICKER);
    // Both checks must precede Show, which uses the label and, through DrawTicker, its font.
    YRB_CHECK_AT(m_pLabel, CHARACTER_EDITOR_SOURCE, LABEL_CHECK_LINE);
    YRB_CHECK_AT(m_pLabel->GetFont(), CHARACTER_EDITOR_SOURCE, FONT_CHECK_LINE);
    // A first character outside the alphabet is replaced by the alphabet's first one right here;
    // later ones stay until the knob is turned on them.
    SetCharAtCursor();
    m_bRunning = true;
    Show();
    T_SDL_Interface& Screen = *m_pLabel->GetInterface();
    RunSDL_MessageLoop(*this, &TStringEditor::HandleEvent, Screen.m_Timers, *Screen.m_pEventSink,
                       m_bRunning);
    // Paints the button once more without the ticker, which End does not remove.
    m_pLabel->Redraw(false);
}

size_t TStringEditor::GetFormatIndex() const
{
    // Past the last character there is nothing to look up.
    if (m_szCursor >= m_Text.GetLength())
        return 0;
    const size_t szIndex = m_Chars.Find(static_cast<const char*>(m_Text)[m_szCursor]);
    return szIndex == YRB_NPOS ? 0 : szIndex;
}

unsigned TStringEditor::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT)
        return 0;
    const size_t szLength = m_Text.GetLength();
    const size_t szChars = m_Chars.GetLength();
    switch (uCode)
    {
    case SDL_KNOB_PUSH_DOWN:
        // With a maximum of 8, a push at cursor 7 ends the edit. A shorter text first lets the
        // cursor step behind its last character, and the next push ends it there.
        if (m_szCursor == szLength || m_szCursor + 1 == m_szMaxLength)
        {
            End();
            break;
        }
        // On the position after the last character the index stays, so that
        // a turn there starts from the character before.
        if (++m_szCursor < szLength)
            m_szCharIndex = GetFormatIndex();
        // Moving the cursor leaves the text as it was, so the button has to be redrawn explicitly
        // to wipe the old ticker.
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_PUSH_UP:
        m_pLabel->Redraw(false);
        DrawTicker();
        break;
    case SDL_KNOB_LEFT:
        if (m_szCursor == szLength)
            m_Text += " ";
        // Index 0 wraps to the last character: with three characters, (3) - 1 gives 2.
        m_szCharIndex = (m_szCharIndex == 0 ? szChars : m_szCharIndex) - 1;
        SetCharAtCursor();
        Show();
        break;
    case SDL_KNOB_RIGHT:
        // Behind the end a right turn repeats the character before, while a left turn steps back
        // from it: with "ABC" and the text "B", right gives "BB" and left gives "BA".
        if (m_szCursor == szLength)
            m_Text += " ";
        else
            m_szCharIndex = (m_szCharIndex + 1) % szChars;
        SetCharAtCursor();
        Show();
        break;
    case SDL_KNOB_PUSHED_LEFT:
        // A full text refuses the insertion, which keeps the maximum length.
        if (szLength < m_szMaxLength)
            m_Text = m_Text.Left(m_szCursor) + " " + m_Text.Mid(m_szCursor, YRB_NPOS);
        Show();
        break;
    case SDL_KNOB_PUSHED_RIGHT:
        if (m_szCursor < szLength)
            m_Text = m_Text.Left(m_szCursor) + m_Text.Mid(m_szCursor + 1, YRB_NPOS);
        Show();
        break;
    default:
        break;
    }
    return 0;
}

void TStringEditor::SetCharAtCursor()
{
    const char cChar = static_cast<const char*>(m_Chars)[m_szCharIndex];
    m_Text = m_Text.Left(m_szCursor) + YString(cChar, 1) + m_Text.Mid(m_szCursor + 1, YRB_NPOS);
}

// The button redraws itself when its text changed.
void TStringEditor::Show()
{
    m_pLabel->SetText(m_Text);
    DrawTicker();
}

void TStringEditor::End()
{
    // Trimming waits until the end because blanks are valid while editing.
    m_Text.Trim();
    m_pLabel->SetText(m_Text);
    m_bRunning = false;
}

void TStringEditor::DrawTicker() const
{
    const T_SGE_Font& Font = *m_pLabel->GetFont();
    const YString Text = m_pLabel->GetText();
    const int iTextWidth = TextWidth(Font, Text);
    const int iLeadWidth = TextWidth(Font, Text.Left(m_szCursor));
    SDL_Surface* pTicker = m_pTickerImage->m_pSurface;
    const TRect<int>& Rect = m_pLabel->GetRect();
    const int iOffset = m_pLabel->GetTextOffset().width;
    const int y = Rect.bottom - pTicker->h;
    int x = 0;
    switch (m_pLabel->GetTextAlignment().width)
    {
    case ALIGN_MIN:
        x = Rect.left + iOffset + iLeadWidth;
        break;
    case ALIGN_MID:
        x = (Rect.left + Rect.right - iTextWidth) / 2 + (iLeadWidth - pTicker->w) / 2;
        break;
    default:
        x = Rect.right - iOffset - iTextWidth + (iLeadWidth - pTicker->w) / 2;
        break;
    }
    const T_SDL_Image& Knob = GetKnobImage(false);
    // Keeps the ticker and the knob sign inside the button, even when the cursor lies near its
    // edge.
    T_SDL_Clipper Clipper(GetSDL_Screen(), Rect);
    BlitAt(*m_pTickerImage, x, y);
    // Lines up the bottom edges of the two images, whatever their heights.
    BlitAt(Knob, x + pTicker->w + KNOB_SIGN_GAP, y + pTicker->h - Knob.m_pSurface->h);
}
