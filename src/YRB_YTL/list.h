#ifndef YRB_YTL_LIST_H
#define YRB_YTL_LIST_H

#include "YRB_YTL/exceptions.h"

#include <cstddef>
#include <utility>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_LIST_SOURCE = "YRB_YTL/list";
constexpr int YRB_LIST_IS_LAST_LINE = 74;
constexpr int YRB_LIST_GET_PREV_LINE = 77;
constexpr int YRB_LIST_GET_NEXT_LINE = 80;
constexpr int YRB_LIST_ARROW_LINE = 132;
constexpr int YRB_LIST_DEREF_LINE = 135;
constexpr int YRB_LIST_CONST_GET_PREV_LINE = 179;
constexpr int YRB_LIST_CONST_GET_NEXT_LINE = 182;
constexpr int YRB_LIST_CONST_ARROW_LINE = 234;
constexpr int YRB_LIST_CONST_DEREF_LINE = 237;
constexpr int YRB_LIST_ADD_PREV_LINK_LINE = 451;
constexpr int YRB_LIST_ADD_NEXT_LINK_LINE = 452;
constexpr int YRB_LIST_DEL_LINE = 465;
constexpr int YRB_LIST_GET_INDEXED_LINE = 478;
constexpr int YRB_LIST_CONST_GET_INDEXED_LINE = 490;

// One element and its links. Items are allocated one by one and never move,
// so a handle to an element survives any change around it.
template <class T> struct TListItem
{
    template <class... TArgs>
    TListItem(TListItem* pPrev, TListItem* pNext, const TArgs&... Args)
        : m_Data(Args...), m_pPrev(pPrev), m_pNext(pNext)
    {
    }

    T m_Data;
    TListItem* m_pPrev;
    TListItem* m_pNext;
};

// A null item is the invalid iterator: past the last item and before the first.
template <class T> class TListIterator
{
public:
    explicit TListIterator(TListItem<T>* pItem = nullptr) : m_pItem(pItem) {}

    bool IsValid() const { return m_pItem != nullptr; }

    bool IsLast() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_IS_LAST_LINE);
        return m_pItem->m_pNext == nullptr;
    }

    TListIterator GetPrev() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_GET_PREV_LINE);
        return TListIterator(m_pItem->m_pPrev);
    }

    TListIterator GetNext() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_GET_NEXT_LINE);
        return TListIterator(m_pItem->m_pNext);
    }

    T* operator->() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_ARROW_LINE);
        return &m_pItem->m_Data;
    }

    T& operator*() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_DEREF_LINE);
        return m_pItem->m_Data;
    }

    TListItem<T>* m_pItem;
};

template <class T> class TListConstIterator
{
public:
    explicit TListConstIterator(const TListItem<T>* pItem = nullptr) : m_pItem(pItem) {}

    TListConstIterator(const TListIterator<T>& Iter) : m_pItem(Iter.m_pItem) {}

    bool IsValid() const { return m_pItem != nullptr; }

    TListConstIterator GetPrev() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_CONST_GET_PREV_LINE);
        return TListConstIterator(m_pItem->m_pPrev);
    }

    TListConstIterator GetNext() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_CONST_GET_NEXT_LINE);
        return TListConstIterator(m_pItem->m_pNext);
    }

    const T* operator->() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_CONST_ARROW_LINE);
        return &m_pItem->m_Data;
    }

    const T& operator*() const
    {
        YRB_VERIFY(IsValid(), YRB_LIST_SOURCE, YRB_LIST_CONST_DEREF_LINE);
        return m_pItem->m_Data;
    }

    const TListItem<T>* m_pItem;
};

// Doubly linked list owning its items. No locking: a shared list is guarded by its owner.
template <class T> class TList
{
public:
    TList() = default;

    TList(const TList& List) { *this = List; }

    TList& operator=(const TList& List)
    {
        if (this == &List)
            return *this;
        SetN(0);
        for (TListConstIterator<T> Iter = List.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
            AddLast(*Iter);
        return *this;
    }

    ~TList() { SetN(0); }

    // Links an item whose element is constructed and whose m_pPrev and m_pNext
    // name the two adjacent items (null for an end) it is to stand between.
    TListIterator<T> Add(TListItem<T>* pItem)
    {
        YRB_VERIFY((pItem->m_pPrev ? pItem->m_pPrev->m_pNext : m_pFirst) == pItem->m_pNext,
                   YRB_LIST_SOURCE, YRB_LIST_ADD_PREV_LINK_LINE);
        YRB_VERIFY((pItem->m_pNext ? pItem->m_pNext->m_pPrev : m_pLast) == pItem->m_pPrev,
                   YRB_LIST_SOURCE, YRB_LIST_ADD_NEXT_LINK_LINE);
        LinkFromPrev(pItem) = pItem;
        LinkFromNext(pItem) = pItem;
        ++m_szN;
        return TListIterator<T>(pItem);
    }

    TListIterator<T> AddLast(const T& Value) { return AddNew(m_pLast, nullptr, Value); }
    TListIterator<T> AddLast() { return AddNew(m_pLast, nullptr); }
    TListIterator<T> AddFirst(const T& Value) { return AddNew(nullptr, m_pFirst, Value); }
    TListIterator<T> AddFirst() { return AddNew(nullptr, m_pFirst); }

    // Invalidates every iterator to the item; iterators to other items stay valid.
    void Del(TListIterator<T> Iter)
    {
        YRB_VERIFY(Iter.IsValid(), YRB_LIST_SOURCE, YRB_LIST_DEL_LINE);
        TListItem<T>* pItem = Iter.m_pItem;
        --m_szN;
        LinkFromPrev(pItem) = pItem->m_pNext;
        LinkFromNext(pItem) = pItem->m_pPrev;
        delete pItem;
    }

    // Grows or shrinks at the end only, so the items that stay keep their addresses.
    void SetN(size_t szN)
    {
        while (m_szN < szN)
            AddLast();
        while (m_szN > szN)
            Del(GetLast());
    }

    // The index equal to the count gives the invalid iterator.
    TListIterator<T> GetIndexed(size_t szIndex)
    {
        YRB_VERIFY(szIndex <= m_szN, YRB_LIST_SOURCE, YRB_LIST_GET_INDEXED_LINE);
        return Walk(GetFirst(), szIndex);
    }

    TListConstIterator<T> GetIndexed(size_t szIndex) const
    {
        YRB_VERIFY(szIndex <= m_szN, YRB_LIST_SOURCE, YRB_LIST_CONST_GET_INDEXED_LINE);
        return Walk(GetFirst(), szIndex);
    }

    TListIterator<T> GetFirst() { return TListIterator<T>(m_pFirst); }
    TListConstIterator<T> GetFirst() const { return TListConstIterator<T>(m_pFirst); }
    TListIterator<T> GetLast() { return TListIterator<T>(m_pLast); }
    TListConstIterator<T> GetLast() const { return TListConstIterator<T>(m_pLast); }

    size_t GetN() const { return m_szN; }
    bool IsEmpty() const { return m_szN == 0; }

    // Exchanges the items of the two lists; every item keeps its address, so
    // pointers and iterators to it stay valid and now belong to the other list.
    void Swap(TList& List)
    {
        std::swap(m_pFirst, List.m_pFirst);
        std::swap(m_pLast, List.m_pLast);
        std::swap(m_szN, List.m_szN);
    }

private:
    // A throwing element constructor frees the item (new-expression) before
    // anything is linked, so the list stays unchanged.
    template <class... TArgs>
    TListIterator<T> AddNew(TListItem<T>* pPrev, TListItem<T>* pNext, const TArgs&... Args)
    {
        return Add(new TListItem<T>(pPrev, pNext, Args...));
    }

    // The link that points forward to the item's place: its predecessor's, or the list's first.
    TListItem<T>*& LinkFromPrev(TListItem<T>* pItem)
    {
        return pItem->m_pPrev ? pItem->m_pPrev->m_pNext : m_pFirst;
    }

    // The link that points back to the item's place: its successor's, or the list's last.
    TListItem<T>*& LinkFromNext(TListItem<T>* pItem)
    {
        return pItem->m_pNext ? pItem->m_pNext->m_pPrev : m_pLast;
    }

    template <class TIterator> static TIterator Walk(TIterator Iter, size_t szSteps)
    {
        for (; szSteps > 0; --szSteps)
            Iter = Iter.GetNext();
        return Iter;
    }

    TListItem<T>* m_pFirst = nullptr;
    TListItem<T>* m_pLast = nullptr;
    size_t m_szN = 0;
};

#endif
