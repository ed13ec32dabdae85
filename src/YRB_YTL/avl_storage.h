#ifndef YRB_YTL_AVL_STORAGE_H
#define YRB_YTL_AVL_STORAGE_H

#include <algorithm>
#include <cstddef>
#include <utility>

// One element with its place in the tree. Each item is one allocation of the
// general heap (the caller creates it with new) and never moves, so pointers
// into the element stay valid until the storage is cleared.
template <class T> struct T_AVL_StorageItem
{
    template <class... TArgs> explicit T_AVL_StorageItem(const TArgs&... Args) : m_Data(Args...) {}

    T m_Data;
    T_AVL_StorageItem* m_pLeft = nullptr;
    T_AVL_StorageItem* m_pRight = nullptr;
    T_AVL_StorageItem* m_pParent = nullptr;
    // A leaf has height 1; a missing subtree counts 0.
    size_t m_szHeight = 0;
};

// A null item is the invalid iterator: nothing found.
template <class T> class T_AVL_StorageIterator
{
public:
    explicit T_AVL_StorageIterator(T_AVL_StorageItem<T>* pItem = nullptr) : m_pItem(pItem) {}

    bool IsValid() const { return m_pItem != nullptr; }
    T& operator*() const { return m_pItem->m_Data; }
    T* operator->() const { return &m_pItem->m_Data; }

    T_AVL_StorageItem<T>* m_pItem;
};

// A height-balanced binary search tree of elements that is searched by key and
// grows one item at a time; items leave it only all together. The element
// type T names its key type TKey, gives its key with GetKey() and compares
// itself with a key through CompareKey(Key): negative, 0 or positive as its
// own key is smaller than, equal to or greater than Key. No locking: the
// owner serialises its use.
template <class T> class T_AVL_Storage
{
public:
    using TItem = T_AVL_StorageItem<T>;
    using TIterator = T_AVL_StorageIterator<T>;
    using TKey = typename T::TKey;
    // Called with every item whose height an insertion sets, from the new item up.
    using TUpdateFunction = void (*)(TIterator);

    explicit T_AVL_Storage(TUpdateFunction pUpdate = nullptr) : m_pUpdate(pUpdate) {}
    T_AVL_Storage(const T_AVL_Storage&) = delete;
    T_AVL_Storage& operator=(const T_AVL_Storage&) = delete;
    // An owner that forgets to clear must not leak the items.
    ~T_AVL_Storage() { Clear(); }

    TIterator GetRoot() const { return TIterator(m_pRoot); }
    size_t GetN() const { return m_szN; }

    // Exchanges the items of the two storages; every item keeps its address.
    void Swap(T_AVL_Storage& Other)
    {
        std::swap(m_pRoot, Other.m_pRoot);
        std::swap(m_szN, Other.m_szN);
        std::swap(m_pUpdate, Other.m_pUpdate);
    }

    TIterator Find(const TKey& Key) const
    {
        TItem* pItem = m_pRoot;
        while (pItem)
        {
            const int iOrder = pItem->m_Data.CompareKey(Key);
            if (!iOrder)
                break;
            pItem = iOrder > 0 ? pItem->m_pLeft : pItem->m_pRight;
        }
        return TIterator(pItem);
    }

    // The caller adds only keys that Find did not find.
    TIterator Add(TItem* pItem)
    {
        pItem->m_pLeft = pItem->m_pRight = pItem->m_pParent = nullptr;
        pItem->m_szHeight = 0;
        ++m_szN;
        Link(pItem);
        Rebalance(pItem);
        return TIterator(pItem);
    }

    // Deletes the item and both its subtrees; the update callback is not called.
    void Clean(TItem* pItem)
    {
        if (!pItem)
            return;
        Clean(pItem->m_pLeft);
        Clean(pItem->m_pRight);
        delete pItem;
    }

    void Clear()
    {
        Clean(m_pRoot);
        m_pRoot = nullptr;
        m_szN = 0;
    }

private:
    using TLink = TItem* TItem::*;

    static size_t Height(const TItem* pItem) { return pItem ? pItem->m_szHeight : 0; }

    // Makes the new item the child at which a descent by its key ends.
    void Link(TItem* pNew)
    {
        if (!m_pRoot)
        {
            m_pRoot = pNew;
            return;
        }
        const TKey& NewKey = pNew->m_Data.GetKey();
        TItem* pParent = m_pRoot;
        for (;;)
        {
            TItem*& pChild =
                pParent->m_Data.CompareKey(NewKey) < 0 ? pParent->m_pRight : pParent->m_pLeft;
            if (!pChild)
            {
                pChild = pNew;
                pNew->m_pParent = pParent;
                return;
            }
            pParent = pChild;
        }
    }

    // Walks from the new item up to the root. Rotations also fire on a lean of
    // exactly one towards the inside of the parent, turning such a child
    // outwards before the parent itself is balanced; the heights of items a
    // rotation moves are set again when the walk reaches them.
    void Rebalance(TItem* pN)
    {
        while (pN)
        {
            TItem* pP = pN->m_pParent;
            const size_t szHL = Height(pN->m_pLeft);
            const size_t szHR = Height(pN->m_pRight);
            if (szHL > szHR + 1 || (szHL == szHR + 1 && pP && pP->m_pRight == pN))
            {
                pN = Rotate(pN, &TItem::m_pLeft, &TItem::m_pRight);
            }
            else if (szHR > szHL + 1 || (szHR == szHL + 1 && pP && pP->m_pLeft == pN))
            {
                pN = Rotate(pN, &TItem::m_pRight, &TItem::m_pLeft);
            }
            else
            {
                pN->m_szHeight = std::max(szHL, szHR) + 1;
                if (m_pUpdate)
                    m_pUpdate(TIterator(pN));
                pN = pP;
            }
        }
    }

    // N's child on the Lifted side takes N's place, N becomes that child's
    // child on the Other side, and the subtree the child had there moves under
    // N. Returns where the walk goes on: the moved subtree, or N without one.
    TItem* Rotate(TItem* pN, TLink Lifted, TLink Other)
    {
        TItem* pLifted = pN->*Lifted;
        TItem* pMoved = pLifted->*Other;
        TItem* pP = pN->m_pParent;
        (pP ? (pP->m_pLeft == pN ? pP->m_pLeft : pP->m_pRight) : m_pRoot) = pLifted;
        pLifted->m_pParent = pP;
        pLifted->*Other = pN;
        pN->m_pParent = pLifted;
        pN->*Lifted = pMoved;
        if (pMoved)
            pMoved->m_pParent = pN;
        return pMoved ? pMoved : pN;
    }

    TItem* m_pRoot = nullptr;
    size_t m_szN = 0;
    TUpdateFunction m_pUpdate;
};

#endif
