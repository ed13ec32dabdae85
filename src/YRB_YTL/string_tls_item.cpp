#include "YRB_YTL/string_tls_item.h"

#include "YRB_YTL/ytl_consts.h"

// Constant-initialised, so the storage's static constructor finds it unreserved.
size_t TStringTLS_Item::s_szIndex = YRB_NPOS;

TStringTLS_Item::TStringTLS_Item()
{
    m_Buffer.SetNAndZeroNewData(g_YTL_Consts.m_szFormatBufferSize, true);
}

TStringTLS_Item::~TStringTLS_Item() = default;

void TStringTLS_Item::ReserveItemType()
{
    YRB_VERIFY(s_szIndex == YRB_NPOS, "string_tls_item", 19);
    s_szIndex = g_TLS_Storage.ReserveItemType(Creator);
}

void TStringTLS_Item::FreeItemType()
{
    if (s_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(s_szIndex);
}

T_TLS_Storage::TItem* TStringTLS_Item::Creator()
{
    return new TStringTLS_Item;
}

TStringTLS_Item& TStringTLS_Item::Get()
{
    return static_cast<TStringTLS_Item&>(g_TLS_Storage.GetItem(s_szIndex));
}
