/*
 * Implements the part common to all screen elements: permission to draw, deferred redraws, and the
 * forwarding of changes to the owning screen. Before attachment, visibility, enabling and position
 * are plain fields; afterwards the screen carries out those changes, addressed by the control's
 * place in its list. Focus and timers live in the screen, so those calls need an attached control.
 * Redraw requests pass through CanDraw, which either allows OnDraw or leaves a pending mark on the
 * locked object.
 */
#include "YRB_SDL/sdl_control.h"

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/time_globals.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const CONTROL_SOURCE = "./YRB_SDL/sdl_control";
const int GET_TEXT_LINE = 146;
const int SET_TEXT_LINE = 154;

} // namespace

T_SDL_Control::T_SDL_Control(const TDefinition& Definition) : T_SDL_ControlOwnDefinition(Definition)
{
}

void T_SDL_Control::Attach(T_SDL_Interface& Interface, T_SDL_ControlIterator Iter)
{
    // Screen and place are stored before the hook runs, because OnAttach may already add timers,
    // which needs both the screen pointer and this control as key.
    m_pInterface = &Interface;
    m_InterfaceIter = Iter;
    OnAttach();
}

// The order of the tests matters. A detached or hidden control, or one on a screen that is not
// running, leaves no pending mark. The screen's lock comes before the control's own, so with both
// held only the screen is marked.
bool T_SDL_Control::CanDraw() const
{
    if (!m_pInterface || !m_InterfaceIter.IsValid() || !m_bVisible || !m_pInterface->IsRunning())
        return false;
    if (m_pInterface->m_szRedrawLockCount)
    {
        m_pInterface->m_bRedrawPending = true;
        return false;
    }
    if (m_szRedrawLockCount)
    {
        m_bRedrawPending = true;
        return false;
    }
    return true;
}

void T_SDL_Control::Redraw(bool bFocusOnly) const
{
    if (!CanDraw())
        return;
    OnDraw(bFocusOnly);
    m_bRedrawPending = false;
}

TRect<int> T_SDL_Control::GetFocusRect(const TSize<unsigned>& Size) const
{
    TRect<int> Rect = m_Rect;
    return Rect.Grow(TSize<int>(static_cast<int>(Size.width), static_cast<int>(Size.height)));
}

void T_SDL_Control::Show(bool bVisible)
{
    if (m_pInterface)
        m_pInterface->ShowControl(m_InterfaceIter, bVisible);
    else
        m_bVisible = bVisible;
}

void T_SDL_Control::Enable(bool bEnabled)
{
    if (m_pInterface)
        m_pInterface->EnableControl(m_InterfaceIter, bEnabled);
    else
        m_bEnabled = bEnabled;
}

void T_SDL_Control::SetRect(const TRect<int>& Rect)
{
    if (Rect == m_Rect)
        return;
    if (m_pInterface)
        m_pInterface->SetControlRect(m_InterfaceIter, Rect);
    else
        m_Rect = Rect;
}

void T_SDL_Control::ShowOverlaid(bool bFocus)
{
    AttachedInterface().ShowOverlaidControl(m_InterfaceIter, true, bFocus);
}

void T_SDL_Control::HideOverlaid()
{
    AttachedInterface().ShowOverlaidControl(m_InterfaceIter, false, false);
}

void T_SDL_Control::SetFocus()
{
    AttachedInterface().SetFocus(m_InterfaceIter, false);
}

void T_SDL_Control::RemoveFocus()
{
    // The check keeps this control from taking the focus away from another one; the default
    // iterator stands for no focused control.
    if (IsFocused())
        m_pInterface->SetFocus(T_SDL_ControlIterator(), false);
}

bool T_SDL_Control::IsFocused() const
{
    return AttachedInterface().m_FocusedControl.m_pItem == m_InterfaceIter.m_pItem;
}

void T_SDL_Control::AddTimer(unsigned uID, unsigned uPeriod)
{
    // The control's address is part of the timer's key, so two controls may use the same ID.
    AttachedInterface().m_Timers.Add(this, uID, uPeriod);
}

bool T_SDL_Control::RemoveTimer(unsigned uID)
{
    return AttachedInterface().m_Timers.Remove(this, uID);
}

void T_SDL_Control::ResetTimer(unsigned uID)
{
    AttachedInterface().m_Timers.Reset(this, uID, g_TimeGlobals.GetMSEC());
}

unsigned T_SDL_Control::SuspendTimer(unsigned uID)
{
    return AttachedInterface().m_Timers.Suspend(this, uID);
}

unsigned T_SDL_Control::ResumeTimer(unsigned uID)
{
    return AttachedInterface().m_Timers.Resume(this, uID);
}

void T_SDL_Control::RemoveAllTimers()
{
    AttachedInterface().m_Timers.Remove(this);
}

YString T_SDL_Control::GetText() const
{
    // The text interface is not a base of this class, so only a run-time cast across the complete
    // object can find it.
    const TTextContainer* pTextContainer = dynamic_cast<const TTextContainer*>(this);
    YRB_CHECK_AT(pTextContainer, CONTROL_SOURCE, GET_TEXT_LINE);
    return pTextContainer->GetText();
}

void T_SDL_Control::SetText(const YString& Text)
{
    TTextContainer* pTextContainer = dynamic_cast<TTextContainer*>(this);
    YRB_CHECK_AT(pTextContainer, CONTROL_SOURCE, SET_TEXT_LINE);
    pTextContainer->SetText(Text);
}

void T_SDL_Control::UnlockRedraw() const
{
    // With two locks held, the first call lowers the count to 1 and returns; the second reaches 0
    // and redraws if a request is pending.
    if (--m_szRedrawLockCount || !m_bRedrawPending)
        return;
    // Cleared before the redraw, which may itself be refused: if the screen is still locked,
    // CanDraw passes the request on to the screen's mark.
    m_bRedrawPending = false;
    Redraw(false);
}

// A control used before it belongs to a screen is an error, not a crash.
T_SDL_Interface& T_SDL_Control::AttachedInterface() const
{
    YRB_CHECK(m_pInterface);
    return *m_pInterface;
}

// ---------------------------------------------------------------------------

T_SDL_TimerSuspender::T_SDL_TimerSuspender(T_SDL_Interface& Interface, unsigned uID) : m_uID(uID)
{
    // On UINT_MAX both pointers stay null, so the destructor resumes nothing and suspends and
    // resumes stay paired.
    if (Interface.m_Timers.Suspend(nullptr, uID) != UINT_MAX)
        m_pInterface = &Interface;
}

T_SDL_TimerSuspender::T_SDL_TimerSuspender(T_SDL_Control* pControl, unsigned uID) : m_uID(uID)
{
    if (pControl->SuspendTimer(uID) != UINT_MAX)
        m_pControl = pControl;
}

T_SDL_TimerSuspender::~T_SDL_TimerSuspender()
{
    // At most one of the pointers is set, and the object it names must still exist here.
    if (m_pControl)
        m_pControl->ResumeTimer(m_uID);
    else if (m_pInterface)
        m_pInterface->m_Timers.Resume(nullptr, m_uID);
}

// ---------------------------------------------------------------------------

void InvokeSDL_ControlTimer(T_SDL_Control* pControl, unsigned uID)
{
    pControl->OnControlTimer(uID);
}
