#ifndef YRB_SDL_SDL_INTERFACE_H
#define YRB_SDL_SDL_INTERFACE_H

#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/ptr_holder.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/tire.h"
#include "YRB_YTL/ystring.h"

#include <climits>
#include <cstddef>

class T_SDL_Image;

// A screen's layout as the interface resources describe it: colours,
// background, band, initial focus, free extra values and the descriptions of
// its controls. Copies are deep, so a screen may copy its definition, change
// the copy and set itself up from that.
class T_SDL_InterfaceDefinition
{
public:
    using TControlDefinition = TPtrHolder<T_SDL_Control::TDefinition, cpp_ptr_deleter>;
    using TControlDefinitions = TList<TControlDefinition>;

    T_SDL_InterfaceDefinition() { Reset(); }

    // Back to the display settings' defaults, without controls or extra values.
    void Reset();
    // Reads a screen node of the resource file. The controls come first, so
    // "InitialFocus" may name a control written after it. A failure keeps what
    // was read before it.
    void Load(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
              const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
              const TTokens& ColorTokens, const TTokens& StringTokens);
    // A name the node does not define is an error.
    const YString& GetExtraValue(const char* pszName) const;

    unsigned m_BG_Color;
    const T_SDL_Image* m_pBG_Image; // owned by the resource storage
    unsigned m_ExtFocusColor;
    TSize<unsigned> m_ExtFocusSize;
    TControlDefinitions m_ControlDefinitions; // file order: drawing and focus order
    unsigned m_szInitialFocusID;              // UINT_MAX: no control gets the focus
    TTire<YString> m_ExtraValues;

private:
    void LoadParameter(TInfoParameterConstIterator PIter, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens);
    // The first description with the initial focus ID must be visible and enabled.
    void CheckInitialFocus(const YString& Value) const;
};

// Base of every screen class: the screen's reactions, called on the
// user-interface thread while the screen runs.
class T_SDL_InterfaceEventSink
{
public:
    virtual ~T_SDL_InterfaceEventSink() = default;
    // Before the loop starts; nothing draws yet, and Deactivate skips the loop.
    virtual void OnActivate() {}
    // Whether a press that went down on the control goes on to OnClick.
    virtual bool OnPush(T_SDL_Control* /*pControl*/) { return true; }
    virtual void OnClick(T_SDL_Control* /*pControl*/) {}
    virtual void OnTimer(unsigned /*uID*/) {}
    // Either may be null.
    virtual void OnFocusChange(T_SDL_Control* /*pOld*/, T_SDL_Control* /*pNew*/) {}
    // A hidden key sequence was keyed.
    virtual void OnPassword(unsigned /*uID*/) {}
    // Once per cycle of the screen's loop.
    virtual void OnIdle() {}
};

// A hidden key sequence: knob codes in keying order.
struct T_SDL_InterfacePassword
{
    unsigned m_ID = UINT_MAX;
    TArray<unsigned, true> m_Codes;
};

// The toolkit's screen: owns the controls (list order is drawing and focus
// order), the timers, the hidden key sequences, the background and the
// extended-focus band, and runs the screen's modal loop. Only a running
// screen draws; before and between runs the operations change data only.
class T_SDL_Interface
{
public:
    T_SDL_Interface();
    // Draws nothing.
    ~T_SDL_Interface();

    T_SDL_Interface(const T_SDL_Interface&) = delete;
    T_SDL_Interface& operator=(const T_SDL_Interface&) = delete;

    // Back to the settings after construction; controls, timers, sequences
    // and the result stay.
    void Init();
    // Replaces the controls, timers, sequences, background, band and focus
    // with the definition's; the focus changes without notification. Screens
    // call it before adding timers and sequences of their own. A missing
    // initial focus control fails after the controls are built.
    void Setup(const T_SDL_InterfaceDefinition& Definition);

    // Runs the screen until Deactivate or the loop's exit flag; answers the
    // result, 1 unless Deactivate gave another. The parent is redrawn after.
    int Activate(T_SDL_InterfaceEventSink& Sink, const T_SDL_Interface* pParent);
    void Deactivate(int iResult);
    // The handler of the screen's loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);
    void AddPassword(const T_SDL_InterfacePassword& Password);

    void SetFocus(T_SDL_ControlIterator Iter, bool bNotify);
    // The next or previous visible and enabled control, cyclically; none when
    // there is none. No position starts before the first or after the last.
    T_SDL_ControlIterator GetNextFocus(T_SDL_ControlIterator Iter);
    T_SDL_ControlIterator GetPrevFocus(T_SDL_ControlIterator Iter);

    // The first control with the ID.
    T_SDL_ControlIterator FindControl(unsigned uID);
    T_SDL_ControlIterator GetControl(unsigned uID);
    T_SDL_Control* operator[](unsigned uID);
    void SetControlText(unsigned uID, const YString& Text);

    // Drawing: the whole screen (with or without its background), parts of
    // the background and the extended-focus band.
    void Redraw(bool bDrawBG) const;
    void DrawBG(const TRect<int>& Rect) const;
    void DrawBG() const;
    void SetBG_Color(unsigned uColor);
    // Not owned; may be null.
    void SetBG_Image(const T_SDL_Image* pImage);
    void DrawExtFocus(T_SDL_ControlConstIterator Iter) const;
    void EraseExtFocus(T_SDL_ControlConstIterator Iter) const;
    // With a new rectangle only what the move uncovers is repainted.
    void EraseControl(T_SDL_ControlConstIterator Iter, bool bWithBand,
                      const TRect<int>* pNewRect) const;

    // Placement. The screen takes ownership of added controls.
    T_SDL_ControlIterator AddControl(T_SDL_Control* pControl);
    void RemoveControl(T_SDL_ControlIterator Iter);
    // A screen without controls keeps its timers and sequences.
    void Clear();
    void ShowControl(T_SDL_ControlIterator Iter, bool bVisible);
    void EnableControl(T_SDL_ControlIterator Iter, bool bEnabled);
    void SetControlRect(T_SDL_ControlIterator Iter, const TRect<int>& Rect);
    void SetControlCoords(T_SDL_ControlIterator Iter, const TPoint<int>& TopLeft);
    // For controls shown over others; hiding redraws what lay beneath.
    void ShowOverlaidControl(T_SDL_ControlIterator Iter, bool bShow, bool bFocus);

    // A redraw asked for while locked happens once, when the last lock ends.
    void LockRedraw() const { ++m_szRedrawLockCount; }
    void UnlockRedraw() const;
    void DropRedrawLock() const { --m_szRedrawLockCount; }

    // Whether the screen's loop runs (OnActivate has ended).
    bool IsRunning() const { return m_bActive && !m_bActivating; }
    // Whether a loop runs inside the screen's own on the calling thread: a
    // pressed button, an edit or a scroll that passes its idle calls on.
    bool IsNestedLoopOpen() const;

    T_SDL_ControlList m_Controls;
    T_SDL_InterfaceEventSink* m_pEventSink;
    T_SDL_Timers m_Timers;
    TArray<T_SDL_InterfacePassword> m_Passwords;
    TArray<unsigned, true> m_KeyRing;
    size_t m_szKeyRingPos = 0;
    T_SDL_ControlIterator m_FocusedControl;
    unsigned m_BG_Color;
    const T_SDL_Image* m_pBG_Image;
    unsigned m_ExtFocusColor;
    TSize<unsigned> m_ExtFocusSize;
    int m_iResult = 1;
    // The loop depth of the screen's own loop while it runs.
    size_t m_szLoopDepth = 0;
    bool m_bActive;
    bool m_bActivating;
    mutable size_t m_szRedrawLockCount;
    mutable bool m_bRedrawPending;

private:
    T_SDL_ControlIterator WalkFocus(T_SDL_ControlIterator Iter, bool bForward);
    // Stores the code in the ring; true when it completed a sequence.
    bool TakePasswordCode(unsigned uCode);
    bool MatchesKeyRing(const T_SDL_InterfacePassword& Password) const;
    void ZeroKeyRing();
    // Screen-level painting waits while the screen is locked.
    bool DeferWhileLocked() const;
    bool NeedsBand(T_SDL_ControlConstIterator Iter) const;
    bool HasFocusedBand(T_SDL_ControlConstIterator Iter) const;
    void DeleteControls();
};

// Draws the image at the control's top-left corner, clipped to its rectangle,
// with the screen's background where the image leaves the rectangle
// uncovered (under all of it when the image has a colour key), and updates
// the rectangle. Without an image only the background is drawn.
void DrawSDL_ControlImage(const T_SDL_Control& Control, const T_SDL_Image* pImage);

#endif
