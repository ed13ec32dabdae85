#ifndef YRB_YTL_TREE_H
#define YRB_YTL_TREE_H

#include "YRB_YTL/exceptions.h"

#include <cstddef>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_TREE_SOURCE = "YRB_YTL/tree";
constexpr int YRB_TREE_GET_PREV_SIBLING_LINE = 89;
constexpr int YRB_TREE_GET_NEXT_SIBLING_LINE = 92;
constexpr int YRB_TREE_GET_LAST_CHILD_LINE = 98;
constexpr int YRB_TREE_ARROW_LINE = 248;
constexpr int YRB_TREE_DEREF_LINE = 251;
constexpr int YRB_TREE_CONST_GET_PREV_SIBLING_LINE = 290;
constexpr int YRB_TREE_CONST_GET_NEXT_SIBLING_LINE = 293;
constexpr int YRB_TREE_CONST_GET_FIRST_CHILD_LINE = 296;
constexpr int YRB_TREE_CONST_GET_LAST_CHILD_LINE = 299;
constexpr int YRB_TREE_GET_N_CHILDREN_LINE = 437;
constexpr int YRB_TREE_GET_DEPTH_LINE = 440;
constexpr int YRB_TREE_CONST_ARROW_LINE = 449;
constexpr int YRB_TREE_ADD_PREV_LINK_LINE = 671;
constexpr int YRB_TREE_ADD_NEXT_LINK_LINE = 672;
constexpr int YRB_TREE_DEL_LINE = 711;
constexpr int YRB_TREE_DEL_ROOT_LINE = 701;

// One element with its place in the tree. Items never move to another parent,
// so the depth is fixed here, once.
template <class T> struct TTreeItem
{
    TTreeItem(TTreeItem* pParent, TTreeItem* pPrevSibling, TTreeItem* pNextSibling)
        : m_Data(), m_pParent(pParent), m_pPrevSibling(pPrevSibling), m_pNextSibling(pNextSibling),
          m_szDepth(pParent ? pParent->m_szDepth + 1 : 0)
    {
    }

    T m_Data;
    TTreeItem* m_pParent;
    TTreeItem* m_pPrevSibling;
    TTreeItem* m_pNextSibling;
    TTreeItem* m_pFirstChild = nullptr;
    TTreeItem* m_pLastChild = nullptr;
    size_t m_szNChildren = 0;
    size_t m_szDepth;
};

// A null item is the invalid iterator: no sibling, no child or no node found.
template <class T> class TTreeIterator
{
public:
    explicit TTreeIterator(TTreeItem<T>* pItem = nullptr) : m_pItem(pItem) {}

    bool IsValid() const { return m_pItem != nullptr; }

    TTreeIterator GetPrevSibling() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_GET_PREV_SIBLING_LINE);
        return TTreeIterator(m_pItem->m_pPrevSibling);
    }

    TTreeIterator GetNextSibling() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_GET_NEXT_SIBLING_LINE);
        return TTreeIterator(m_pItem->m_pNextSibling);
    }

    TTreeIterator GetFirstChild() const { return TTreeIterator(m_pItem->m_pFirstChild); }

    TTreeIterator GetLastChild() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_GET_LAST_CHILD_LINE);
        return TTreeIterator(m_pItem->m_pLastChild);
    }

    T* operator->() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_ARROW_LINE);
        return &m_pItem->m_Data;
    }

    T& operator*() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_DEREF_LINE);
        return m_pItem->m_Data;
    }

    TTreeItem<T>* m_pItem;
};

template <class T> class TTreeConstIterator
{
public:
    explicit TTreeConstIterator(const TTreeItem<T>* pItem = nullptr) : m_pItem(pItem) {}

    TTreeConstIterator(const TTreeIterator<T>& Iter) : m_pItem(Iter.m_pItem) {}

    bool IsValid() const { return m_pItem != nullptr; }

    TTreeConstIterator GetPrevSibling() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_CONST_GET_PREV_SIBLING_LINE);
        return TTreeConstIterator(m_pItem->m_pPrevSibling);
    }

    TTreeConstIterator GetNextSibling() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_CONST_GET_NEXT_SIBLING_LINE);
        return TTreeConstIterator(m_pItem->m_pNextSibling);
    }

    TTreeConstIterator GetFirstChild() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_CONST_GET_FIRST_CHILD_LINE);
        return TTreeConstIterator(m_pItem->m_pFirstChild);
    }

    TTreeConstIterator GetLastChild() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_CONST_GET_LAST_CHILD_LINE);
        return TTreeConstIterator(m_pItem->m_pLastChild);
    }

    size_t GetNChildren() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_GET_N_CHILDREN_LINE);
        return m_pItem->m_szNChildren;
    }

    size_t GetDepth() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_GET_DEPTH_LINE);
        return m_pItem->m_szDepth;
    }

    const T* operator->() const
    {
        YRB_VERIFY(IsValid(), YRB_TREE_SOURCE, YRB_TREE_CONST_ARROW_LINE);
        return &m_pItem->m_Data;
    }

    // Goes through operator-> so that an invalid iterator meets its check.
    const T& operator*() const { return *operator->(); }

    const TTreeItem<T>* m_pItem;
};

// Ordered tree owning all its items. No locking: a tree belongs to one thread at a time.
template <class T> class TTree
{
public:
    TTree() = default;

    // Items are owned through raw links; a member-wise copy would delete them twice.
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    ~TTree()
    {
        if (!IsEmpty())
            DelRoot();
    }

    bool IsEmpty() const { return m_pRoot == nullptr; }

    TTreeIterator<T> GetRoot() { return TTreeIterator<T>(m_pRoot); }
    TTreeConstIterator<T> GetRoot() const { return TTreeConstIterator<T>(m_pRoot); }

    // The tree must be empty: the owner deletes an old root first.
    TTreeIterator<T> AddRoot()
    {
        m_pRoot = new TTreeItem<T>(nullptr, nullptr, nullptr);
        return TTreeIterator<T>(m_pRoot);
    }

    // Links an item whose element is constructed and whose sibling links name
    // the two adjacent children (null for an end) of its parent it is to stand between.
    static TTreeIterator<T> Add(TTreeItem<T>* pItem)
    {
        if (!pItem->m_pParent)
            return TTreeIterator<T>(pItem);
        YRB_VERIFY((pItem->m_pPrevSibling
                        ? pItem->m_pPrevSibling->m_pNextSibling
                        : pItem->m_pParent->m_pFirstChild) == pItem->m_pNextSibling,
                   YRB_TREE_SOURCE, YRB_TREE_ADD_PREV_LINK_LINE);
        YRB_VERIFY((pItem->m_pNextSibling
                        ? pItem->m_pNextSibling->m_pPrevSibling
                        : pItem->m_pParent->m_pLastChild) == pItem->m_pPrevSibling,
                   YRB_TREE_SOURCE, YRB_TREE_ADD_NEXT_LINK_LINE);
        LinkFromPrev(pItem) = pItem;
        LinkFromNext(pItem) = pItem;
        ++pItem->m_pParent->m_szNChildren;
        return TTreeIterator<T>(pItem);
    }

    // The one insertion the program makes: a default element after the parent's last child.
    // A throwing element constructor frees the item (new-expression) before it is linked.
    static TTreeIterator<T> AddLastChild(TTreeIterator<T> Parent)
    {
        TTreeItem<T>* pLastChild = Parent.GetLastChild().m_pItem;
        return Add(new TTreeItem<T>(Parent.m_pItem, pLastChild, nullptr));
    }

    static void Del(TTreeIterator<T> Iter)
    {
        YRB_VERIFY(Iter.IsValid() && Iter.m_pItem->m_pParent, YRB_TREE_SOURCE, YRB_TREE_DEL_LINE);
        TTreeItem<T>* pItem = Iter.m_pItem;
        --pItem->m_pParent->m_szNChildren;
        LinkFromPrev(pItem) = pItem->m_pNextSibling;
        LinkFromNext(pItem) = pItem->m_pPrevSibling;
        DelBranch(Iter);
    }

    // Deletes post-order, children from the last to the first, each with its
    // subtree first. Walks without recursion, so that a hostile file nesting
    // nodes a hundred thousand deep cannot overflow the stack; the parent's
    // last-child link is cut back as the walk goes, and the branch is not
    // unlinked from its own parent.
    static void DelBranch(TTreeIterator<T> Iter)
    {
        Iter.GetLastChild(); // the validity check of an invalid branch
        TTreeItem<T>* const pBranch = Iter.m_pItem;
        TTreeItem<T>* pItem = pBranch;
        for (;;)
        {
            while (pItem->m_pLastChild)
                pItem = pItem->m_pLastChild;
            if (pItem == pBranch)
                break;
            TTreeItem<T>* const pNext =
                pItem->m_pPrevSibling ? pItem->m_pPrevSibling : pItem->m_pParent;
            pItem->m_pParent->m_pLastChild = pItem->m_pPrevSibling;
            delete pItem;
            pItem = pNext;
        }
        delete pBranch;
    }

    void DelRoot()
    {
        YRB_VERIFY(!IsEmpty(), YRB_TREE_SOURCE, YRB_TREE_DEL_ROOT_LINE);
        DelBranch(GetRoot());
        m_pRoot = nullptr;
    }

private:
    // The link that points forward to the item's place: its previous sibling's, or the parent's
    // first child.
    static TTreeItem<T>*& LinkFromPrev(TTreeItem<T>* pItem)
    {
        return pItem->m_pPrevSibling ? pItem->m_pPrevSibling->m_pNextSibling
                                     : pItem->m_pParent->m_pFirstChild;
    }

    // The link that points back to the item's place: its next sibling's, or the parent's last
    // child.
    static TTreeItem<T>*& LinkFromNext(TTreeItem<T>* pItem)
    {
        return pItem->m_pNextSibling ? pItem->m_pNextSibling->m_pPrevSibling
                                     : pItem->m_pParent->m_pLastChild;
    }

    TTreeItem<T>* m_pRoot = nullptr;
};

#endif
