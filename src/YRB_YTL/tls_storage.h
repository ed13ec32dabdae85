#ifndef YRB_YTL_TLS_STORAGE_H
#define YRB_YTL_TLS_STORAGE_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/critical_section.h"
#include "YRB_YTL/list.h"
#include "YRB_YTL/ptr_holder.h"

#include <pthread.h>

// Per-thread items by reserved type index. Modules reserve a type with a
// creator; each thread then gets its own item of that type, made on first
// use. All items of a thread go when its outermost block guard ends.
class T_TLS_Storage
{
public:
    class TItem
    {
    public:
        virtual ~TItem() = default;
    };

    typedef TItem* (*TItemCreator)();

    T_TLS_Storage();
    ~T_TLS_Storage();

    T_TLS_Storage(const T_TLS_Storage&) = delete;
    T_TLS_Storage& operator=(const T_TLS_Storage&) = delete;

    size_t ReserveItemType(TItemCreator pCreator);
    // Only the last reserved type can be freed; szIndex becomes YRB_NPOS.
    void FreeItemType(size_t& szIndex);
    TItem& GetItem(size_t szIndex) const;
    void CleanThreadChain();

private:
    typedef TArray<TPtrHolder<TItem, cpp_ptr_deleter>, false> TThreadItems;

    mutable TCriticalSection m_Lock;
    TArray<TItemCreator, true> m_ItemCreators;
    mutable TList<TThreadItems> m_ThreadItems;
    pthread_key_t m_TLSKey;
    bool m_bKeyCreated;
};

extern T_TLS_Storage g_TLS_Storage;

#endif
