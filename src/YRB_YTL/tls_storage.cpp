#include "YRB_YTL/tls_storage.h"

#include "YRB_YTL/string_tls_item.h"
#include "YRB_YTL/ytl_tls_item.h"

// Constructed before, and destroyed after, every ordinary static object: any
// static constructor or destructor may report an error, which needs the
// calling thread's error text. The storage itself depends on no other dynamic
// initialisation (the type indexes it sets are constant-initialised).
T_TLS_Storage g_TLS_Storage __attribute__((init_priority(101)));

namespace
{

// Places named in messages: part of the message text, not lines of this file.
const char* const SOURCE_NAME = "tls_storage";
const int KEY_LINE = 16;
const int RESERVE_LINE = 67;
const int FREE_LINE = 54;
const int GET_ITEM_LINE = 82;

// The key holds the thread's link in the shared list of arrays, so that
// cleaning up unlinks it without a search.
template <class TItems> TListItem<TItems>* GetThreadLink(pthread_key_t Key)
{
    return static_cast<TListItem<TItems>*>(pthread_getspecific(Key));
}

// The caller holds the lock (recursive) for the array's sizing as well.
template <class TItems>
TListItem<TItems>* LinkNewThread(TList<TItems>& List, TCriticalSection& Lock, pthread_key_t Key)
{
    TListItem<TItems>* pLink;
    {
        TCriticalSectionLocker Locker(Lock);
        pLink = List.AddLast().m_pItem;
    }
    if (pthread_setspecific(Key, pLink) != 0)
    {
        // The thread could never find it again, so it must not stay listed.
        TCriticalSectionLocker Locker(Lock);
        List.Del(TListIterator<TItems>(pLink));
        throw T_YRB_MemoryException();
    }
    return pLink;
}

} // namespace

T_TLS_Storage::T_TLS_Storage()
    : m_Lock(true), m_TLSKey(), m_bKeyCreated(pthread_key_create(&m_TLSKey, nullptr) == 0)
{
    YRB_VERIFY(m_bKeyCreated, SOURCE_NAME, KEY_LINE);
    T_YTL_TLS_Item::ReserveItemType();
    TStringTLS_Item::ReserveItemType();
}

T_TLS_Storage::~T_TLS_Storage()
{
    TStringTLS_Item::FreeItemType();
    T_YTL_TLS_Item::FreeItemType();
    pthread_key_delete(m_TLSKey);
    // The members then go in reverse order: every thread's array with its
    // items, the creators, the lock.
}

size_t T_TLS_Storage::ReserveItemType(TItemCreator pCreator)
{
    YRB_VERIFY(pCreator, SOURCE_NAME, RESERVE_LINE);
    TCriticalSectionLocker Locker(m_Lock);
    m_ItemCreators.Add(1) = pCreator;
    return m_ItemCreators.GetLast();
}

void T_TLS_Storage::FreeItemType(size_t& szIndex)
{
    {
        TCriticalSectionLocker Locker(m_Lock);
        YRB_VERIFY(szIndex != YRB_NPOS && szIndex == m_ItemCreators.GetN() - 1, SOURCE_NAME,
                   FREE_LINE);
        m_ItemCreators.SetN(szIndex, false);
        for (TListIterator<TThreadItems> Iter = m_ThreadItems.GetFirst(); Iter.IsValid();
             Iter = Iter.GetNext())
        {
            if (Iter->GetN() > szIndex)
                Iter->SetN(szIndex, false);
        }
    }
    szIndex = YRB_NPOS;
}

// Under the lock: other threads reserve types meanwhile, which moves the
// creators, and free them, which shrinks this thread's array too.
T_TLS_Storage::TItem& T_TLS_Storage::GetItem(size_t szIndex) const
{
    TCriticalSectionLocker Locker(m_Lock);
    YRB_VERIFY(szIndex < m_ItemCreators.GetN(), SOURCE_NAME, GET_ITEM_LINE);
    TListItem<TThreadItems>* pLink = GetThreadLink<TThreadItems>(m_TLSKey);
    if (!pLink)
    {
        pLink = LinkNewThread(m_ThreadItems, m_Lock, m_TLSKey);
        pLink->m_Data.SetN(m_ItemCreators.GetN(), false);
    }
    TThreadItems& Items = pLink->m_Data;
    // Types reserved after this thread's array was made start empty.
    if (Items.GetN() <= szIndex)
        Items.SetN(szIndex + 1, false);
    TPtrHolder<TItem, cpp_ptr_deleter>& Holder = Items[szIndex];
    if (!Holder.Get())
        Holder.Set(m_ItemCreators[szIndex]());
    return *Holder.Get();
}

void T_TLS_Storage::CleanThreadChain()
{
    TListItem<TThreadItems>* pLink = GetThreadLink<TThreadItems>(m_TLSKey);
    if (!pLink)
        return;
    {
        TCriticalSectionLocker Locker(m_Lock);
        m_ThreadItems.Del(TListIterator<TThreadItems>(pLink));
    }
    pthread_setspecific(m_TLSKey, nullptr);
}
