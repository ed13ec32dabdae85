#ifndef YRB_YTL_YTL_TLS_ITEM_H
#define YRB_YTL_YTL_TLS_ITEM_H

#include "YRB_YTL/tls_storage.h"
#include "YRB_YTL/ystring.h"

#include <cstddef>

// The library's own per-thread item: the thread's error text and the depth of
// its outer block guards. The storage reserves it before anything else.
class T_YTL_TLS_Item : public T_TLS_Storage::TItem
{
public:
    static void ReserveItemType();
    static void FreeItemType();
    static T_TLS_Storage::TItem* Creator();

    // The calling thread's item, created on its first use.
    static T_YTL_TLS_Item& Get();

    YString m_ErrorText;
    size_t m_szOuterBlockCounter = 0;

    static size_t ms_szIndex;
};

#endif
