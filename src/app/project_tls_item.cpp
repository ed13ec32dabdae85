/*
 * Finds the calling thread's item through one index shared by all threads, and hands edited values
 * to the callback stored there.
 */
#include "app/project_tls_item.h"

#include "YRB_YTL/array.h"

size_t TProjectTLS_Item::ms_szIndex = YRB_NPOS;

T_TLS_Storage::TItem* TProjectTLS_Item::Creator()
{
    return new TProjectTLS_Item;
}

TProjectTLS_Item& TProjectTLS_Item::Get()
{
    // The cast is unchecked, so the slot must hold items made by Creator.
    return static_cast<TProjectTLS_Item&>(g_TLS_Storage.GetItem(ms_szIndex));
}

void ReportEditedValue(double dValue)
{
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    if (Item.m_pEditValueCallback)
        Item.m_pEditValueCallback(dValue, Item.m_pEditValueContext1, Item.m_pEditValueContext2);
}
