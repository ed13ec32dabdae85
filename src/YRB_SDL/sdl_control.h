#ifndef YRB_SDL_SDL_CONTROL_H
#define YRB_SDL_SDL_CONTROL_H

#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/ptr_holder.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/ystring.h"

#include <climits>
#include <cstddef>
#include <exception>

class T_SDL_Control;
class T_SDL_Interface;
class T_SDL_ResourceStorage;
class T_SDL_ResourceID_Map;
class TTokens;

// The part a control shares with its description.
struct T_SDL_ControlOwnDefinition
{
    unsigned m_ID = UINT_MAX; // UINT_MAX: none
    TRect<int> m_Rect;        // right and bottom exclusive
    bool m_bVisible = true;
    bool m_bEnabled = true;
};

// A screen owns its controls in a list; a control is addressed by its place.
using T_SDL_ControlList = TList<TPtrHolder<T_SDL_Control, cpp_ptr_deleter>>;
using T_SDL_ControlIterator = TListIterator<TPtrHolder<T_SDL_Control, cpp_ptr_deleter>>;
using T_SDL_ControlConstIterator = TListConstIterator<TPtrHolder<T_SDL_Control, cpp_ptr_deleter>>;

// Controls that carry one text.
class TTextContainer
{
public:
    virtual YString GetText() const = 0;
    virtual void SetText(const YString& Text) = 0;

protected:
    ~TTextContainer() = default;
};

// Base of every element a screen shows. The common fields are readable by
// anyone but change only through the operations, which keep the display right.
// Drawing happens only on an active screen and may be deferred by redraw locks.
class T_SDL_Control : protected T_SDL_ControlOwnDefinition
{
public:
    // A loadable description from which the control is made.
    class TDefinition : public T_SDL_ControlOwnDefinition
    {
    public:
        virtual ~TDefinition() = default;
        // The caller owns the results.
        virtual TDefinition* CreateCopy() const = 0;
        virtual T_SDL_Control* CreateControl() const = 0;
    };

    explicit T_SDL_Control(const TDefinition& Definition);
    T_SDL_Control(const T_SDL_Control&) = delete;
    T_SDL_Control& operator=(const T_SDL_Control&) = delete;

    // Timers start here: the screen's timer set is reachable only now.
    virtual void OnAttach() {}
    // True draws the extended-focus band around the control while it has the focus.
    virtual bool OnNeedExtFocus() const { return false; }
    // Draws the whole control inside its rectangle and updates that area. With
    // bFocusOnly only the focus changed; a look that ignores the focus may skip.
    virtual void OnDraw(bool bFocusOnly) const = 0;
    // Knob codes the screen does not use itself, while the control has the focus.
    virtual void OnKNOB(unsigned /*uCode*/) {}
    virtual void OnControlTimer(unsigned /*uID*/) {}
    virtual ~T_SDL_Control() = default;

    unsigned GetID() const { return m_ID; }
    const TRect<int>& GetRect() const { return m_Rect; }
    bool IsVisible() const { return m_bVisible; }
    bool IsEnabled() const { return m_bEnabled; }
    T_SDL_Interface* GetInterface() const { return m_pInterface; }

    // Only the screen's AddControl attaches.
    void Attach(T_SDL_Interface& Interface, T_SDL_ControlIterator Iter);
    // Also for controls that draw parts of themselves outside OnDraw: a "no"
    // caused by a redraw lock marks the locked object for a redraw.
    bool CanDraw() const;
    void Redraw(bool bFocusOnly) const;
    TRect<int> GetFocusRect(const TSize<unsigned>& Size) const;

    // Before attaching these only store; afterwards the screen keeps the display right.
    void Show(bool bVisible);
    void Enable(bool bEnabled);
    void SetRect(const TRect<int>& Rect);

    // The remaining operations need the control attached.
    void ShowOverlaid(bool bFocus);
    void HideOverlaid();
    // Neither sends OnFocusChange.
    void SetFocus();
    void RemoveFocus();
    bool IsFocused() const;

    void AddTimer(unsigned uID, unsigned uPeriod);
    bool RemoveTimer(unsigned uID);
    void ResetTimer(unsigned uID);
    // Both answer the new suspend count, or UINT_MAX without such a timer.
    unsigned SuspendTimer(unsigned uID);
    unsigned ResumeTimer(unsigned uID);
    void RemoveAllTimers();

    // For controls that are text containers only.
    YString GetText() const;
    void SetText(const YString& Text);

    // A redraw asked for while locked happens once, when the last lock ends.
    void LockRedraw() const { ++m_szRedrawLockCount; }
    void UnlockRedraw() const;
    // Ends a lock without drawing, keeping the pending mark for the next redraw.
    void DropRedrawLock() const { --m_szRedrawLockCount; }
    // Whether a redraw was asked for while the control's own lock was held.
    bool IsRedrawPending() const { return m_bRedrawPending; }

private:
    friend class T_SDL_Interface;

    T_SDL_Interface& AttachedInterface() const;

    T_SDL_Interface* m_pInterface = nullptr;
    T_SDL_ControlIterator m_InterfaceIter;
    mutable size_t m_szRedrawLockCount = 0;
    mutable bool m_bRedrawPending = false;
};

// A redraw lock of a screen or a control for the scope. Leaving the scope by
// an exception draws nothing: the pending mark stays for the next redraw.
template <class T> class T_SDL_RedrawLocker
{
public:
    explicit T_SDL_RedrawLocker(const T& Object)
        : m_Object(Object), m_iUncaught(std::uncaught_exceptions())
    {
        m_Object.LockRedraw();
    }

    ~T_SDL_RedrawLocker() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_iUncaught)
            m_Object.DropRedrawLock();
        else
            m_Object.UnlockRedraw();
    }

    T_SDL_RedrawLocker(const T_SDL_RedrawLocker&) = delete;
    T_SDL_RedrawLocker& operator=(const T_SDL_RedrawLocker&) = delete;

private:
    const T& m_Object;
    int m_iUncaught;
};

// Suspends one timer of a screen or of a control for the scope; does nothing
// when there is no such timer.
class T_SDL_TimerSuspender
{
public:
    T_SDL_TimerSuspender(T_SDL_Interface& Interface, unsigned uID);
    T_SDL_TimerSuspender(T_SDL_Control* pControl, unsigned uID);
    // The timer is looked up again: it may have gone meanwhile.
    ~T_SDL_TimerSuspender();

    T_SDL_TimerSuspender(const T_SDL_TimerSuspender&) = delete;
    T_SDL_TimerSuspender& operator=(const T_SDL_TimerSuspender&) = delete;

private:
    T_SDL_Interface* m_pInterface = nullptr;
    T_SDL_Control* m_pControl = nullptr;
    unsigned m_uID;
};

// Reads a control's description from its node of a screen definition, with
// the three token sets of the resource file: values, colours, strings.
typedef T_SDL_Control::TDefinition* (*T_SDL_ControlLoader)(TInfoNodeConstIterator Node,
                                                           const T_SDL_ResourceStorage& Storage,
                                                           const T_SDL_ResourceID_Map& ID_Map,
                                                           const TTokens& ValueTokens,
                                                           const TTokens& ColorTokens,
                                                           const TTokens& StringTokens);

#endif
