#include "YRB_YTL/string_tls_item.h"

#include "YRB_YTL/ytl_consts.h"

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "string_tls_item";
const int RESERVE_LINE = 19;

} // namespace

// Constant-initialised, so the storage's static constructor finds it unreserved.
size_t TStringTLS_Item::s_szIndex = YRB_NPOS;

TStringTLS_Item::TStringTLS_Item()
{
    m_Buffer.SetNAndZeroNewData(g_YTL_Consts.m_szFormatBufferSize, true);
}

TStringTLS_Item::~TStringTLS_Item() = default;

void TStringTLS_Item::ReserveItemType()
{
    YRB_VERIFY(s_szIndex == YRB_NPOS, SOURCE_NAME, RESERVE_LINE);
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
