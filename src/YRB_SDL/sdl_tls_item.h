#ifndef YRB_SDL_SDL_TLS_ITEM_H
#define YRB_SDL_SDL_TLS_ITEM_H

#include "YRB_YTL/tls_storage.h"

#include <cstddef>

// The toolkit's per-thread state. Only its own thread reads or writes it.
class T_SDL_TLS_Item : public T_TLS_Storage::TItem
{
public:
    typedef void (*TSelectItemCallback)(unsigned uOldRow, unsigned uNewRow, void* pParam);

    // Reserving is skipped when the type is reserved already; freeing one
    // that is not reserved does nothing.
    static void ReserveItemType();
    static void FreeItemType();
    static T_TLS_Storage::TItem* Creator();
    // The calling thread's item; the type must be reserved.
    static T_SDL_TLS_Item& Get();

    static size_t ms_szIndex;

    // The exit flag of the innermost message loop of this thread, null when
    // none runs. Setting the flag ends that loop at its next check.
    bool* m_pExitFlag = nullptr;
    // The message loops open on this thread, the innermost counted last.
    size_t m_szLoopDepth = 0;
    // Called by a list whenever its selected row changes; a screen that
    // wants the calls saves both fields, sets them and restores them.
    TSelectItemCallback m_pSelectItemCallback = nullptr;
    void* m_pSelectItemCallbackParam = nullptr;
};

#endif
