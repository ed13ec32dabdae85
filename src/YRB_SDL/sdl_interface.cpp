/*
 * Runs one screen of controls on the SDL display, from its loaded definition to its result code. A
 * definition is filled from an info node, and Setup turns it into live controls, a background and
 * a focus. Activate then hands events to HandleEvent, which matches hidden key sequences first,
 * then moves the focus or passes the code to the focused control. The list of controls sets both
 * the drawing order and the focus order. Changes to a control erase with its old rectangle and
 * focus before they store the new state, and drawing waits for IsRunning and for the redraw lock
 * count to reach zero.
 */
#include "YRB_SDL/sdl_interface.h"

#include "YRB_SDL/sdl_consts.h"
#include "YRB_SDL/sdl_device_globals.h"
#include "YRB_SDL/sdl_draw.h"
#include "YRB_SDL/sdl_image.h"
#include "YRB_SDL/sdl_resource_storage.h"
#include "YRB_SDL/sdl_text.h"
#include "YRB_SDL/sdl_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/tokens.h"

#include <algorithm>

// The sink of every screen until its first run.
static T_SDL_InterfaceEventSink gs_DefaultSDL_InterfaceEventSink;

namespace
{

// Compares the list items behind the iterators, not the controls, so it can be asked without
// dereferencing either one.
bool IsSame(T_SDL_ControlConstIterator A, T_SDL_ControlConstIterator B)
{
    return A.m_pItem == B.m_pItem;
}

// Turns "no focus" into the null pointer that the sink receives in OnFocusChange.
T_SDL_Control* ControlOf(T_SDL_ControlIterator Iter)
{
    return Iter.IsValid() ? Iter->Get() : nullptr;
}

// Copies the rectangle of the image to the same place of the display.
void BlitSDL_Background(SDL_Surface* pImage, const TRect<int>& Rect)
{
    SDL_Rect Source = ToSDL_Rect(Rect);
    // SDL writes the clipped rectangle back into the target, so it gets a copy of its own; the
    // update below goes by the untouched Rect.
    SDL_Rect Target = Source;
    SDL_BlitSurface(pImage, &Source, GetSDL_Screen(), &Target);
    UpdateSDL_Rect(GetSDL_Screen(), Rect, true);
}

// Ends a run however it ends, so that a screen left by an exception or
// by the thread's exit flag does not go on drawing.
class TRunFlagsReset
{
public:
    explicit TRunFlagsReset(T_SDL_Interface& Interface) : m_Interface(Interface) {}
    ~TRunFlagsReset()
    {
        m_Interface.m_bActivating = false;
        m_Interface.m_bActive = false;
    }

    // A copy would clear the flags at its own end, while the run is still going on.
    TRunFlagsReset(const TRunFlagsReset&) = delete;
    TRunFlagsReset& operator=(const TRunFlagsReset&) = delete;

private:
    T_SDL_Interface& m_Interface;
};

} // namespace

// ---------------------------------------------------------------------------
// Screen definitions

void T_SDL_InterfaceDefinition::Reset()
{
    m_BG_Color = g_SDL_Consts.m_uDefaultInterfaceBG_Color;
    m_pBG_Image = nullptr;
    m_ExtFocusColor = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
    m_ExtFocusSize = g_SDL_Consts.m_DefaultInterfaceExtFocusSize;
    m_ControlDefinitions.SetN(0);
    m_szInitialFocusID = UINT_MAX;
    m_ExtraValues.Clear();
}

// The child nodes come first and the parameters after them, because InitialFocus is checked
// against the control definitions already in the list. Each child's name picks the loader that
// builds its definition. Reset drops whatever an earlier load left behind.
void T_SDL_InterfaceDefinition::Load(TInfoNodeConstIterator Node,
                                     const T_SDL_ResourceStorage& Storage,
                                     const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                                     const TTokens& ColorTokens, const TTokens& StringTokens)
{
    Reset();
    for (TInfoNodeConstIterator Child = Node.GetFirstChild(); Child.IsValid();
         Child = Child.GetNextSibling())
    {
        const T_SDL_ControlLoader pLoader = g_SDL_DeviceGlobals.GetControlLoader(Child->m_Name);
        // Held until it has its place, so that a failing append cannot leak it.
        TControlDefinition Definition(
            pLoader(Child, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens));
        const TListIterator<TControlDefinition> Slot = m_ControlDefinitions.AddLast();
        // HandOut gives the pointer over to the list's slot, so the local holder no longer deletes
        // it.
        Slot->Set(Definition.HandOut());
    }
    for (TInfoParameterConstIterator PIter = Node->m_Parameters.GetFirst(); PIter.IsValid();
         PIter = PIter.GetNext())
        LoadParameter(PIter, Storage, ID_Map, ValueTokens, ColorTokens, StringTokens);
}

// A known name sets its own field; any other name is kept as an extra value instead of being
// refused, so a misspelt name shows up only when someone looks for the right one.
void T_SDL_InterfaceDefinition::LoadParameter(TInfoParameterConstIterator PIter,
                                              const T_SDL_ResourceStorage& Storage,
                                              const T_SDL_ResourceID_Map& ID_Map,
                                              const TTokens& ValueTokens,
                                              const TTokens& ColorTokens,
                                              const TTokens& StringTokens)
{
    const YString& Name = PIter->m_Name;
    if (Name == "BG_Color")
        m_BG_Color = ReadRGB(ColorTokens.Process(PIter->m_Value));
    else if (Name == "BG_Image")
    {
        // An empty value maps to no image, which a background must have.
        m_pBG_Image = nullptr;
        // The assignment is part of the checked expression, so YRB_CHECK has to evaluate its
        // argument in every build.
        YRB_CHECK(m_pBG_Image = Storage.GetImage(ID_Map[PIter->m_Value]));
    }
    else if (Name == "ExtFocusColor")
        m_ExtFocusColor = ReadRGB(ColorTokens.Process(PIter->m_Value));
    else if (Name == "ExtFocusSize")
        m_ExtFocusSize = ReadFromString<TSize<unsigned>>(ValueTokens.Process(PIter->m_Value));
    else if (Name == "InitialFocus")
    {
        m_szInitialFocusID = ID_Map[PIter->m_Value];
        // UINT_MAX stands for "no initial focus" in Setup, so it cannot be taken as the ID of a
        // control.
        YRB_CHECK(m_szInitialFocusID != UINT_MAX);
        CheckInitialFocus(PIter->m_Value);
    }
    else
    {
        // String tokens are replaced first, then colour tokens, then value tokens, so the text of
        // a string token may itself hold colour or value tokens. A name given twice keeps the
        // later value, as bAdded is not looked at.
        bool bAdded;
        *m_ExtraValues.Add(Name, bAdded) =
            ValueTokens.Process(ColorTokens.Process(StringTokens.Process(PIter->m_Value)));
    }
}

// Refuses at load time an ID that no loaded definition has, or whose control starts hidden or
// disabled. With duplicate IDs the first definition decides, just as FindControl returns the first
// control.
void T_SDL_InterfaceDefinition::CheckInitialFocus(const YString& Value) const
{
    TListConstIterator<TControlDefinition> Iter = m_ControlDefinitions.GetFirst();
    while (Iter.IsValid() && (*Iter)->m_ID != m_szInitialFocusID)
        Iter = Iter.GetNext();
    if (!Iter.IsValid())
        ThrowErrorText(YString("Invalid initial focus control ID: \"") + Value + "\".");
    if (!(*Iter)->m_bVisible)
        ThrowErrorText(YString("Attempt to set initial focus to invisible control with ID \"") +
                       Value + "\".");
    if (!(*Iter)->m_bEnabled)
        ThrowErrorText(YString("Attempt to set initial focus to disabled control with ID \"") +
                       Value + "\".");
}

// Throws when the name is absent. The reference points into m_ExtraValues, so it must not be used
// after the next Reset or Load.
const YString& T_SDL_InterfaceDefinition::GetExtraValue(const char* pszName) const
{
    const TTire<YString>::TConstIterator Node = m_ExtraValues.Find(pszName);
    // A trie also has nodes for mere beginnings of names. With only "Title" stored, "Tit" is
    // refused because no value ends there.
    if (!Node.IsValid() || !Node.IsTerminal())
        ThrowErrorText(YString("SDL interface definition extra value \"") + pszName +
                       "\" not found.");
    return *Node;
}

// ---------------------------------------------------------------------------
// Construction

T_SDL_Interface::T_SDL_Interface()
{
    g_SDL_DeviceGlobals.RegisterTimers(&m_Timers);
    Init();
}

// Timers can belong to controls, so they are unregistered and cleared before the controls are
// deleted.
T_SDL_Interface::~T_SDL_Interface()
{
    m_KeyRing.SetN(0, true);
    m_Passwords.SetN(0, true);
    g_SDL_DeviceGlobals.UnregisterTimers(&m_Timers);
    m_Timers.Clear();
    DeleteControls();
}

void T_SDL_Interface::Init()
{
    // The pointer refers to a real sink from the start, so notifications before the first run need
    // no null test.
    m_pEventSink = &gs_DefaultSDL_InterfaceEventSink;
    m_FocusedControl = T_SDL_ControlIterator();
    m_BG_Color = g_SDL_Consts.m_uDefaultInterfaceBG_Color;
    m_pBG_Image = nullptr;
    m_ExtFocusColor = g_SDL_Consts.m_uDefaultInterfaceExtFocusColor;
    m_ExtFocusSize = g_SDL_Consts.m_DefaultInterfaceExtFocusSize;
    m_bActive = false;
    m_bActivating = false;
    m_szRedrawLockCount = 0;
    m_bRedrawPending = false;
}

// Replaces the controls with new ones in the definition's order. The focus is set last, since its
// control has to exist by then, and without a notification. The definition is only read, so it can
// serve several screens, but its background image is kept by pointer and must outlive its use
// here.
void T_SDL_Interface::Setup(const T_SDL_InterfaceDefinition& Definition)
{
    Clear();
    SetBG_Color(Definition.m_BG_Color);
    SetBG_Image(Definition.m_pBG_Image);
    m_ExtFocusColor = Definition.m_ExtFocusColor;
    m_ExtFocusSize = Definition.m_ExtFocusSize;
    for (TListConstIterator<T_SDL_InterfaceDefinition::TControlDefinition> Iter =
             Definition.m_ControlDefinitions.GetFirst();
         Iter.IsValid(); Iter = Iter.GetNext())
        AddControl((*Iter)->CreateControl());
    const unsigned szID = Definition.m_szInitialFocusID;
    SetFocus(szID == UINT_MAX ? T_SDL_ControlIterator() : GetControl(szID), false);
}

// ---------------------------------------------------------------------------
// Running

int T_SDL_Interface::Activate(T_SDL_InterfaceEventSink& Sink, const T_SDL_Interface* pParent)
{
    m_pEventSink = &Sink;
    m_iResult = 1;
    m_bActivating = true;
    {
        TRunFlagsReset Reset(*this);
        Sink.OnActivate();
        // Deactivate called from within OnActivate clears this flag; the screen is then neither
        // drawn nor run.
        if (m_bActivating)
        {
            m_bActivating = false;
            // Has to precede the redraw, which does nothing on a screen that is not running.
            m_bActive = true;
            Redraw(true);
            // The depth of the loop about to start. If no loop is open the thread's depth is 0 and
            // this becomes 1; a dialog run from here makes the thread's depth 2, and
            // IsNestedLoopOpen sees 2 > 1.
            m_szLoopDepth = T_SDL_TLS_Item::Get().m_szLoopDepth + 1;
            RunSDL_MessageLoop(*this, &T_SDL_Interface::HandleEvent, m_Timers, Sink, m_bActive);
        }
    }
    // Comes after the flags are reset, so this screen is already stopped when the parent paints
    // over it. An exception from the run skips this redraw.
    if (pParent)
        pParent->Redraw(true);
    return m_iResult;
}

bool T_SDL_Interface::IsNestedLoopOpen() const
{
    return IsRunning() && T_SDL_TLS_Item::Get().m_szLoopDepth > m_szLoopDepth;
}

// Only stores the result and clears the flags; the loop ends once it sees m_bActive false, so code
// after this call still runs.
void T_SDL_Interface::Deactivate(int iResult)
{
    m_iResult = iResult;
    m_bActivating = false;
    m_bActive = false;
}

// Each knob code goes to the key ring first. The code that completes a hidden sequence is used up
// there, while the earlier codes of that sequence have already had their normal effect. Left moves
// to the next control, right to the previous one.
unsigned T_SDL_Interface::HandleEvent(T_YSDL_Event Event, unsigned uCode)
{
    if (Event != YSDL_KNOB_EVENT || TakePasswordCode(uCode))
        return 0;
    if (uCode == SDL_KNOB_LEFT)
        SetFocus(GetNextFocus(m_FocusedControl), true);
    else if (uCode == SDL_KNOB_RIGHT)
        SetFocus(GetPrevFocus(m_FocusedControl), true);
    else if (m_FocusedControl.IsValid())
        (*m_FocusedControl)->OnKNOB(uCode);
    return 0;
}

// ---------------------------------------------------------------------------
// Hidden key sequences

void T_SDL_Interface::AddPassword(const T_SDL_InterfacePassword& Password)
{
    m_Passwords.Add(1) = Password;
    if (Password.m_Codes.GetN() > m_KeyRing.GetN())
        m_KeyRing.SetN(Password.m_Codes.GetN(), true);
    ZeroKeyRing();
}

bool T_SDL_Interface::TakePasswordCode(unsigned uCode)
{
    const size_t szLength = m_KeyRing.GetN();
    // Without sequences the ring is empty, and the remainder below would divide by zero.
    if (!szLength)
        return false;
    // m_szKeyRingPos is the slot to write next, so the latest code lies one slot before it once it
    // has moved on.
    m_KeyRing[m_szKeyRingPos] = uCode;
    m_szKeyRingPos = (m_szKeyRingPos + 1) % szLength;
    for (size_t szI = 0; szI < m_Passwords.GetN(); ++szI)
    {
        if (!MatchesKeyRing(m_Passwords[szI]))
            continue;
        m_pEventSink->OnPassword(m_Passwords[szI].m_ID);
        // Makes the next match start afresh, so that no code counts towards two sequences. If
        // several sequences match at once, only the one added first is reported.
        ZeroKeyRing();
        return true;
    }
    return false;
}

// The sequence read backwards against the ring read backwards from the
// latest code.
bool T_SDL_Interface::MatchesKeyRing(const T_SDL_InterfacePassword& Password) const
{
    const size_t szLength = m_KeyRing.GetN();
    const size_t szN = Password.m_Codes.GetN();
    for (size_t szBack = 1; szBack <= szN; ++szBack)
    {
        // Adding szLength keeps the unsigned difference from wrapping, as szBack is at most
        // szLength. With length 4 and position 1, one step back is (1 + 4 - 1) % 4 = slot 0 and
        // two steps back is slot 3.
        const size_t szRing = (m_szKeyRingPos + szLength - szBack) % szLength;
        if (m_KeyRing[szRing] != Password.m_Codes[szN - szBack])
            return false;
    }
    return true;
}

void T_SDL_Interface::ZeroKeyRing()
{
    m_KeyRing.ZeroData();
    m_szKeyRingPos = 0;
}

// ---------------------------------------------------------------------------
// Focus

void T_SDL_Interface::SetFocus(T_SDL_ControlIterator Iter, bool bNotify)
{
    if (IsSame(Iter, m_FocusedControl))
        return;
    const T_SDL_ControlIterator Old = m_FocusedControl;
    // Stored before any drawing or notification, so whoever asks for the focus from there gets the
    // new control.
    m_FocusedControl = Iter;
    if (IsRunning())
    {
        if (Old.IsValid())
        {
            (*Old)->Redraw(true);
            EraseExtFocus(Old);
        }
        if (Iter.IsValid())
        {
            (*Iter)->Redraw(true);
            DrawExtFocus(Iter);
        }
    }
    if (bNotify)
        m_pEventSink->OnFocusChange(ControlOf(Old), ControlOf(Iter));
}

// From an invalid iterator the walk begins at the first control, so this also finds a focus when
// there is none.
T_SDL_ControlIterator T_SDL_Interface::GetNextFocus(T_SDL_ControlIterator Iter)
{
    return WalkFocus(Iter, true);
}

T_SDL_ControlIterator T_SDL_Interface::GetPrevFocus(T_SDL_ControlIterator Iter)
{
    return WalkFocus(Iter, false);
}

// One round over the list, the starting control last.
T_SDL_ControlIterator T_SDL_Interface::WalkFocus(T_SDL_ControlIterator Iter, bool bForward)
{
    // As many steps as there are controls. With A, B, C and the focus on B, going forward tries C,
    // then A by wrapping round, then B itself. If none is visible and enabled, or the list is
    // empty, the result is invalid.
    for (size_t szI = 0; szI < m_Controls.GetN(); ++szI)
    {
        if (Iter.IsValid())
            Iter = bForward ? Iter.GetNext() : Iter.GetPrev();
        if (!Iter.IsValid())
            Iter = bForward ? m_Controls.GetFirst() : m_Controls.GetLast();
        if ((*Iter)->IsVisible() && (*Iter)->IsEnabled())
            return Iter;
    }
    return T_SDL_ControlIterator();
}

// ---------------------------------------------------------------------------
// Lookup

T_SDL_ControlIterator T_SDL_Interface::FindControl(unsigned uID)
{
    T_SDL_ControlIterator Iter = m_Controls.GetFirst();
    while (Iter.IsValid() && (*Iter)->GetID() != uID)
        Iter = Iter.GetNext();
    return Iter;
}

T_SDL_ControlIterator T_SDL_Interface::GetControl(unsigned uID)
{
    const T_SDL_ControlIterator Handle = FindControl(uID);
    // The literal counts as true and does not affect the test; it puts a readable text into the
    // checked expression.
    YRB_CHECK("SDL control not found." && Handle.IsValid());
    return Handle;
}

T_SDL_Control* T_SDL_Interface::operator[](unsigned uID)
{
    return GetControl(uID)->Get();
}

void T_SDL_Interface::SetControlText(unsigned uID, const YString& Text)
{
    // The text interface is a separate base that not every control has; the cast gives null for
    // those without it.
    TTextContainer* pTextContainer = dynamic_cast<TTextContainer*>((*this)[uID]);
    YRB_CHECK("Text container SDL control expected." && pTextContainer);
    pTextContainer->SetText(Text);
}

// ---------------------------------------------------------------------------
// Drawing

void T_SDL_Interface::Redraw(bool bDrawBG) const
{
    // The running test comes first, so a stopped screen does not note a pending redraw.
    if (!IsRunning() || DeferWhileLocked())
        return;
    if (bDrawBG)
        DrawBG();
    for (T_SDL_ControlConstIterator Iter = m_Controls.GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext())
        (*Iter)->Redraw(false);
    // The band is drawn after the controls, so that a neighbour reaching into it does not cover
    // it.
    DrawExtFocus(m_FocusedControl);
    m_bRedrawPending = false;
}

// Has to pair with an earlier lock, as the count is unsigned. Locks nest: after two locks the
// first unlock leaves 1 and returns, and only the second one redraws, once and in full, however
// many drawings were put off.
void T_SDL_Interface::UnlockRedraw() const
{
    if (--m_szRedrawLockCount || !m_bRedrawPending)
        return;
    // Cleared here as well, since Redraw returns before clearing it when the screen is not
    // running.
    m_bRedrawPending = false;
    Redraw(true);
}

// Whatever is painted during a lock is repainted by the redraw at its end.
bool T_SDL_Interface::DeferWhileLocked() const
{
    if (!m_szRedrawLockCount)
        return false;
    m_bRedrawPending = true;
    return true;
}

void T_SDL_Interface::DrawBG(const TRect<int>& Rect) const
{
    if (!Rect.IsValid() || DeferWhileLocked())
        return;
    if (m_pBG_Image && m_pBG_Image->m_pSurface)
        BlitSDL_Background(m_pBG_Image->m_pSurface, Rect);
    else
        FillSDL_Image(GetSDL_Screen(), Rect, m_BG_Color, true);
}

void T_SDL_Interface::DrawBG() const
{
    if (!m_pBG_Image)
    {
        FillSDL_Image(GetSDL_Screen(), m_BG_Color, true);
        return;
    }
    SDL_Surface* pImage = m_pBG_Image->m_pSurface;
    if (pImage && pImage->w > 0 && pImage->h > 0)
        BlitSDL_Background(pImage, TRect<int>(0, 0, pImage->w, pImage->h));
}

void T_SDL_Interface::SetBG_Color(unsigned uColor)
{
    if (uColor == m_BG_Color)
        return;
    m_BG_Color = uColor;
    // The colour is not what shows while an image is set, so the change then needs no redraw.
    if (!m_pBG_Image)
        Redraw(true);
}

void T_SDL_Interface::SetBG_Image(const T_SDL_Image* pImage)
{
    if (!pImage && !m_pBG_Image)
        return;
    // The pointer is kept, not the picture. Setting the same image again still redraws, which
    // shows pixels changed in the meantime.
    m_pBG_Image = pImage;
    Redraw(true);
}

// Both flags are tested, so the band must be erased before a control is hidden or disabled;
// afterwards EraseExtFocus would do nothing.
bool T_SDL_Interface::NeedsBand(T_SDL_ControlConstIterator Iter) const
{
    return Iter.IsValid() && (*Iter)->OnNeedExtFocus() && (*Iter)->IsVisible() &&
           (*Iter)->IsEnabled();
}

// The band's area counts when the control asks for a band and has the focus.
bool T_SDL_Interface::HasFocusedBand(T_SDL_ControlConstIterator Iter) const
{
    // Iter must be valid, because it is dereferenced when it matches the focus.
    return IsSame(Iter, m_FocusedControl) && (*Iter)->OnNeedExtFocus();
}

void T_SDL_Interface::DrawExtFocus(T_SDL_ControlConstIterator Iter) const
{
    if (!NeedsBand(Iter) || DeferWhileLocked())
        return;
    TRect<int> Pieces[4];
    const size_t szN =
        SubtractRect((*Iter)->GetFocusRect(m_ExtFocusSize), (*Iter)->GetRect(), Pieces);
    for (size_t szI = 0; szI < szN; ++szI)
        FillSDL_Image(GetSDL_Screen(), Pieces[szI], m_ExtFocusColor, true);
}

void T_SDL_Interface::EraseExtFocus(T_SDL_ControlConstIterator Iter) const
{
    if (!NeedsBand(Iter))
        return;
    TRect<int> Pieces[4];
    const size_t szN =
        SubtractRect((*Iter)->GetFocusRect(m_ExtFocusSize), (*Iter)->GetRect(), Pieces);
    // No lock test is needed above, as DrawBG puts itself off during a lock.
    for (size_t szI = 0; szI < szN; ++szI)
        DrawBG(Pieces[szI]);
}

// Reads the control's current rectangle, so it must be called before a new one is stored. Without
// pNewRect the whole area goes back to background; with it, only the part that the control will
// not cover again at its new place.
void T_SDL_Interface::EraseControl(T_SDL_ControlConstIterator Iter, bool bWithBand,
                                   const TRect<int>* pNewRect) const
{
    const T_SDL_Control& Control = *Iter->Get();
    const TRect<int>& Rect = Control.GetRect();
    const TRect<int> Area = bWithBand ? Control.GetFocusRect(m_ExtFocusSize) : Rect;
    if (!pNewRect)
    {
        DrawBG(Area);
        return;
    }
    if (!Area.IsValid())
        return;
    // Gives the new place the same margins as the old one. With Rect (10, 10, 30, 20), Area (8, 8,
    // 32, 22) and a new rectangle (15, 10, 35, 20), NewArea is (13, 8, 37, 22). The overlap is
    // (13, 8, 32, 22), so only the strip (8, 8, 13, 22) is erased.
    const TRect<int> NewArea(pNewRect->left - (Rect.left - Area.left),
                             pNewRect->top - (Rect.top - Area.top),
                             pNewRect->right + (Area.right - Rect.right),
                             pNewRect->bottom + (Area.bottom - Rect.bottom));
    TRect<int> Overlap = NewArea;
    Overlap &= Area;
    if (!NewArea.IsValid() || !Overlap.IsValid())
    {
        DrawBG(Area);
        return;
    }
    TRect<int> Pieces[4];
    const size_t szN = SubtractRect(Area, Overlap, Pieces);
    for (size_t szI = 0; szI < szN; ++szI)
        DrawBG(Pieces[szI]);
}

// ---------------------------------------------------------------------------
// Placement

T_SDL_ControlIterator T_SDL_Interface::AddControl(T_SDL_Control* pControl)
{
    T_SDL_ControlIterator Iter;
    try
    {
        Iter = m_Controls.AddLast();
    }
    catch (...)
    {
        delete pControl;
        throw;
    }
    Iter->Set(pControl);
    // Precedes the redraw, because drawing reaches the screen through the control's interface
    // pointer.
    pControl->Attach(*this, Iter);
    pControl->Redraw(false);
    return Iter;
}

void T_SDL_Interface::RemoveControl(T_SDL_ControlIterator Iter)
{
    T_SDL_Control* pControl = Iter->Get();
    // No timer may be left for a control that is about to go.
    m_Timers.Remove(pControl);
    const bool bFocused = IsSame(Iter, m_FocusedControl);
    // The erase comes before the focus is dropped, as HasFocusedBand compares with
    // m_FocusedControl and would otherwise leave the band on the display.
    if (IsRunning() && pControl->IsVisible())
        EraseControl(Iter, HasFocusedBand(Iter), nullptr);
    if (bFocused)
        m_FocusedControl = T_SDL_ControlIterator();
    m_Controls.Del(Iter);
}

// Focus and timers refer to controls, so both are dropped before the controls are deleted. The
// redraw at the end shows the bare background if the screen is running.
void T_SDL_Interface::Clear()
{
    if (m_Controls.IsEmpty())
        return;
    m_FocusedControl = T_SDL_ControlIterator();
    m_Timers.Clear();
    DeleteControls();
    m_Passwords.SetN(0, true);
    m_KeyRing.SetN(0, true);
    m_szKeyRingPos = 0;
    Redraw(true);
}

void T_SDL_Interface::DeleteControls()
{
    while (!m_Controls.IsEmpty())
        m_Controls.Del(m_Controls.GetLast());
}

// While running, showing draws the control over what is there, and hiding puts back only the
// background. Controls lying underneath are not repainted; ShowOverlaidControl does that.
void T_SDL_Interface::ShowControl(T_SDL_ControlIterator Iter, bool bVisible)
{
    T_SDL_Control& Control = *Iter->Get();
    if (Control.m_bVisible == bVisible)
        return;
    if (!IsRunning())
    {
        Control.m_bVisible = bVisible;
        return;
    }
    if (bVisible)
    {
        Control.m_bVisible = true;
        Control.Redraw(false);
        return;
    }
    const bool bFocused = IsSame(Iter, m_FocusedControl);
    EraseControl(Iter, HasFocusedBand(Iter), nullptr);
    Control.m_bVisible = false;
    if (bFocused)
        m_FocusedControl = T_SDL_ControlIterator();
}

void T_SDL_Interface::EnableControl(T_SDL_ControlIterator Iter, bool bEnabled)
{
    T_SDL_Control& Control = *Iter->Get();
    if (Control.m_bEnabled == bEnabled)
        return;
    if (!IsRunning() || !Control.m_bVisible)
    {
        Control.m_bEnabled = bEnabled;
        return;
    }
    const bool bFocused = IsSame(Iter, m_FocusedControl);
    // Must happen while the control still counts as enabled, since NeedsBand refuses a disabled
    // one.
    if (!bEnabled && bFocused)
        EraseExtFocus(Iter);
    Control.m_bEnabled = bEnabled;
    Control.Redraw(false);
    if (!bEnabled && bFocused)
        m_FocusedControl = T_SDL_ControlIterator();
}

void T_SDL_Interface::SetControlRect(T_SDL_ControlIterator Iter, const TRect<int>& Rect)
{
    T_SDL_Control& Control = *Iter->Get();
    if (Control.m_Rect == Rect)
        return;
    if (!IsRunning() || !Control.m_bVisible)
    {
        Control.m_Rect = Rect;
        return;
    }
    const bool bBand = HasFocusedBand(Iter);
    // The order matters: the erase needs the old rectangle, the drawing after it the new one.
    EraseControl(Iter, bBand, &Rect);
    Control.m_Rect = Rect;
    Control.Redraw(false);
    if (bBand)
        DrawExtFocus(Iter);
}

void T_SDL_Interface::SetControlCoords(T_SDL_ControlIterator Iter, const TPoint<int>& TopLeft)
{
    // A copy, since SetControlRect compares the new rectangle with the one still stored in the
    // control.
    TRect<int> Rect = (*Iter)->GetRect();
    SetControlRect(Iter, Rect.MoveTo(TopLeft));
}

// For a control lying on top of others. None of its focus changes are notified to the sink.
void T_SDL_Interface::ShowOverlaidControl(T_SDL_ControlIterator Iter, bool bShow, bool bFocus)
{
    if (bShow)
    {
        if (bFocus)
            SetFocus(T_SDL_ControlIterator(), false);
        ShowControl(Iter, true);
        if (bFocus)
            SetFocus(Iter, false);
        return;
    }
    if (!IsRunning())
    {
        ShowControl(Iter, false);
        return;
    }
    // Worked out before hiding, which takes the focus away and with it the band's share of the
    // area.
    const TRect<int> Area =
        HasFocusedBand(Iter) ? (*Iter)->GetFocusRect(m_ExtFocusSize) : (*Iter)->GetRect();
    T_SDL_Clipper Clipper(GetSDL_Screen(), Area);
    ShowControl(Iter, false);
    // ShowControl has already put the background back, so only the controls are drawn again, and
    // the clipper confines them to the area set free.
    Redraw(false);
}

// Draws the image at the control's top left corner, cut to the control's size, with background
// wherever the image does not cover. The control must already be attached to a screen.
void DrawSDL_ControlImage(const T_SDL_Control& Control, const T_SDL_Image* pImage)
{
    const T_SDL_Interface& Screen = *Control.GetInterface();
    const TRect<int>& Rect = Control.GetRect();
    if (!pImage || !pImage->m_pSurface)
    {
        Screen.DrawBG(Rect);
        return;
    }
    SDL_Surface* pSurface = pImage->m_pSurface;
    // Pixels of the key colour are left out by the blit, so the background has to lie under the
    // whole image.
    if (pImage->m_uiColorKey != UINT_MAX)
        Screen.DrawBG(Rect);
    else
    {
        TRect<int> Uncovered[4];
        // An opaque image needs background only beside it. For a 100 by 40 control at (10, 10) and
        // a 60 by 40 image, that is the strip (70, 10, 110, 50).
        const size_t szN = SubtractRect(
            Rect, TRect<int>(Rect.left, Rect.top, Rect.left + pSurface->w, Rect.top + pSurface->h),
            Uncovered);
        for (size_t szI = 0; szI < szN; ++szI)
            Screen.DrawBG(Uncovered[szI]);
    }
    SDL_Rect Source = ToSDL_Rect(TRect<int>(0, 0, std::min(Rect.GetWidth(), pSurface->w),
                                            std::min(Rect.GetHeight(), pSurface->h)));
    // SDL takes only the position from the target rectangle and the size from the source, so an
    // empty one is enough.
    SDL_Rect Target = ToSDL_Rect(TRect<int>(Rect.left, Rect.top, Rect.left, Rect.top));
    SDL_BlitSurface(pSurface, &Source, GetSDL_Screen(), &Target);
    TRect<int> Shown = Rect;
    // The blit keeps to the clip rectangle, so the update is cut to the same part.
    Shown &= GetSDL_ClipRect(GetSDL_Screen());
    UpdateSDL_Rect(GetSDL_Screen(), Shown, true);
}
