#include "app/project_tls_item.h"

#include "YRB_YTL/array.h"

size_t TProjectTLS_Item::ms_szIndex = YRB_NPOS;

T_TLS_Storage::TItem* TProjectTLS_Item::Creator()
{
    return new TProjectTLS_Item;
}

TProjectTLS_Item& TProjectTLS_Item::Get()
{
    return static_cast<TProjectTLS_Item&>(g_TLS_Storage.GetItem(ms_szIndex));
}
