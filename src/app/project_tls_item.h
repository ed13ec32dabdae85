#ifndef YRB_APP_PROJECT_TLS_ITEM_H
#define YRB_APP_PROJECT_TLS_ITEM_H

#include "YRB_YTL/tls_storage.h"

#include <cstddef>

// The application's per-thread state, made with every member zero on the
// thread's first use. Only its own thread reads or writes it.
class TProjectTLS_Item : public T_TLS_Storage::TItem
{
public:
    typedef void (*TEditValueCallback)(double dValue, void* pContext1, void* pContext2);

    static T_TLS_Storage::TItem* Creator();
    // The calling thread's item; the type must be reserved (the device
    // globals reserve it when they start).
    static TProjectTLS_Item& Get();

    // All ones while the type is not reserved.
    static size_t ms_szIndex;

    // The event that waits of this thread watch to end early. A thread that
    // runs a loop puts its own stop event here for its run and puts the
    // previous one back when it ends (TTerminateEventScope).
    void* m_hTerminateEvent = nullptr;
    // Called by the value editors at each step, so that the screen can
    // preview the value; a screen installs it for an edit and restores the
    // previous three words afterwards.
    TEditValueCallback m_pEditValueCallback = nullptr;
    void* m_pEditValueContext1 = nullptr;
    void* m_pEditValueContext2 = nullptr;
};

// Calls the calling thread's edit-value callback, when one is installed,
// with the value and the item's two context words. The item is read afresh
// at every call: a preview may install another callback meanwhile.
void ReportEditedValue(double dValue);

// Installs a thread's termination event for one scope.
class TTerminateEventScope
{
public:
    explicit TTerminateEventScope(void* hEvent)
        : m_Item(TProjectTLS_Item::Get()), m_hPrevious(m_Item.m_hTerminateEvent)
    {
        m_Item.m_hTerminateEvent = hEvent;
    }
    ~TTerminateEventScope() { m_Item.m_hTerminateEvent = m_hPrevious; }

    TTerminateEventScope(const TTerminateEventScope&) = delete;
    TTerminateEventScope& operator=(const TTerminateEventScope&) = delete;

private:
    TProjectTLS_Item& m_Item;
    void* m_hPrevious;
};

// Installs an edit-value callback with its two context words for one scope
// (one edit) and puts back the three words that were there before.
class TEditValueCallbackScope
{
public:
    TEditValueCallbackScope(TProjectTLS_Item::TEditValueCallback pCallback, void* pContext1,
                            void* pContext2)
        : m_Item(TProjectTLS_Item::Get()), m_pPrevious(m_Item.m_pEditValueCallback),
          m_pPreviousContext1(m_Item.m_pEditValueContext1),
          m_pPreviousContext2(m_Item.m_pEditValueContext2)
    {
        m_Item.m_pEditValueCallback = pCallback;
        m_Item.m_pEditValueContext1 = pContext1;
        m_Item.m_pEditValueContext2 = pContext2;
    }
    ~TEditValueCallbackScope()
    {
        m_Item.m_pEditValueCallback = m_pPrevious;
        m_Item.m_pEditValueContext1 = m_pPreviousContext1;
        m_Item.m_pEditValueContext2 = m_pPreviousContext2;
    }

    TEditValueCallbackScope(const TEditValueCallbackScope&) = delete;
    TEditValueCallbackScope& operator=(const TEditValueCallbackScope&) = delete;

private:
    TProjectTLS_Item& m_Item;
    TProjectTLS_Item::TEditValueCallback m_pPrevious;
    void* m_pPreviousContext1;
    void* m_pPreviousContext2;
};

#endif
