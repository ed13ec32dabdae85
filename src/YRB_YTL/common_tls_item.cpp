#include "YRB_YTL/common_tls_item.h"

size_t TCommonTLS_Item::ms_szIndex = YRB_NPOS;

void TCommonTLS_Item::ReserveItemType()
{
    YRB_VERIFY(ms_szIndex == YRB_NPOS, "common_tls_item", 17);
    ms_szIndex = g_TLS_Storage.ReserveItemType(Creator);
}

void TCommonTLS_Item::FreeItemType()
{
    if (ms_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(ms_szIndex);
}

T_TLS_Storage::TItem* TCommonTLS_Item::Creator()
{
    return new TCommonTLS_Item;
}
