#ifndef YRB_YTL_COMMON_TLS_ITEM_H
#define YRB_YTL_COMMON_TLS_ITEM_H

#include "YRB_YTL/tls_storage.h"

#include <cstddef>

// The common module's per-thread item. It holds nothing yet; the type is
// reserved so that its place among the item indexes stays fixed.
class TCommonTLS_Item : public T_TLS_Storage::TItem
{
public:
    static void ReserveItemType();
    static void FreeItemType();
    static T_TLS_Storage::TItem* Creator();

    static size_t ms_szIndex;
};

#endif
