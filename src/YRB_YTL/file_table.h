#ifndef YRB_YTL_FILE_TABLE_H
#define YRB_YTL_FILE_TABLE_H

#include "YRB_YTL/tls_storage.h"

#include <cstddef>
#include <cstdint>

// The file layer's per-thread item. The common device module reserves it
// directly with the storage and frees it through ms_szIndex.
class TFileTableTLS_Item : public T_TLS_Storage::TItem
{
public:
    static T_TLS_Storage::TItem* Creator();

    uint32_t m_dwData = 0;

    static size_t ms_szIndex;
};

#endif
