#include "YRB_YTL/ytl_tls_item.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "ytl_tls_item";
const int RESERVE_LINE = 17;

} // namespace

// Constant-initialised, so it is valid whenever the storage's constructor runs.
size_t T_YTL_TLS_Item::ms_szIndex = YRB_NPOS;

void T_YTL_TLS_Item::ReserveItemType()
{
    YRB_VERIFY(ms_szIndex == YRB_NPOS, SOURCE_NAME, RESERVE_LINE);
    ms_szIndex = g_TLS_Storage.ReserveItemType(Creator);
}

void T_YTL_TLS_Item::FreeItemType()
{
    if (ms_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(ms_szIndex);
}

T_TLS_Storage::TItem* T_YTL_TLS_Item::Creator()
{
    return new T_YTL_TLS_Item;
}

T_YTL_TLS_Item& T_YTL_TLS_Item::Get()
{
    return static_cast<T_YTL_TLS_Item&>(g_TLS_Storage.GetItem(ms_szIndex));
}
