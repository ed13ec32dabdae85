#include "YRB_YTL/common_device_globals.h"

#include "YRB_YTL/array.h"
#include "YRB_YTL/common_tls_item.h"
#include "YRB_YTL/file_table.h"
#include "YRB_YTL/tls_storage.h"

TCommonDeviceGlobals g_CommonDeviceGlobals;

void TCommonDeviceGlobals::OnInitialize()
{
    TCommonTLS_Item::ReserveItemType();
    TFileTableTLS_Item::ms_szIndex = g_TLS_Storage.ReserveItemType(TFileTableTLS_Item::Creator);
}

// Types are freed in the reverse order of their reservation; a start that
// failed part-way frees only what it reserved.
void TCommonDeviceGlobals::OnUninitialize()
{
    if (TFileTableTLS_Item::ms_szIndex != YRB_NPOS)
        g_TLS_Storage.FreeItemType(TFileTableTLS_Item::ms_szIndex);
    TCommonTLS_Item::FreeItemType();
}
