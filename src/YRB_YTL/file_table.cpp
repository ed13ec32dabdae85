/*
 * Creates the per-thread item and defines its index, initially YRB_NPOS.
 */
#include "YRB_YTL/file_table.h"

size_t TFileTableTLS_Item::ms_szIndex = YRB_NPOS;

T_TLS_Storage::TItem* TFileTableTLS_Item::Creator()
{
    return new TFileTableTLS_Item;
}
