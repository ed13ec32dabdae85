#include "YRB_YTL/common_tls_item.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "common_tls_item";
const int RESERVE_LINE = 17;

} // namespace

size_t TCommonTLS_Item::ms_szIndex = YRB_NPOS;

void TCommonTLS_Item::ReserveItemType()
{
    YRB_VERIFY(ms_szIndex == YRB_NPOS, SOURCE_NAME, RESERVE_LINE);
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
