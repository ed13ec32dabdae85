#ifndef YRB_YTL_STRING_TLS_ITEM_H
#define YRB_YTL_STRING_TLS_ITEM_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/tls_storage.h"

// Each thread's formatting work buffer, so that formatting needs no lock and
// allocates nothing per call.
class TStringTLS_Item : public T_TLS_Storage::TItem
{
public:
    TStringTLS_Item();
    ~TStringTLS_Item() override;

    static void ReserveItemType();
    static void FreeItemType();
    static T_TLS_Storage::TItem* Creator();

    // The calling thread's item, created on its first use.
    static TStringTLS_Item& Get();

    TArray<char, true> m_Buffer;

    static size_t s_szIndex;
};

#endif
