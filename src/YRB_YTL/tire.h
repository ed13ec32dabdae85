#ifndef YRB_YTL_TIRE_H
#define YRB_YTL_TIRE_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/exceptions.h"
#include "YRB_YTL/persistent_fixed_item_heap.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_TIRE_SOURCE = "YRB_YTL/tire";
constexpr unsigned YRB_TIRE_NODE_COPY_LINE = 36;
constexpr unsigned YRB_TIRE_DEC_N_TERM_LINE = 46;
constexpr unsigned YRB_TIRE_GET_FIRST_CHILD_LINE = 80;
constexpr unsigned YRB_TIRE_GET_NEXT_SIBLING_LINE = 83;
constexpr unsigned YRB_TIRE_FIND_CHILD_LINE = 93;
constexpr unsigned YRB_TIRE_IS_LEAF_LINE = 117;
constexpr unsigned YRB_TIRE_IS_LAST_CHILD_LINE = 120;
constexpr unsigned YRB_TIRE_GET_CHAR_LINE = 123;
constexpr unsigned YRB_TIRE_IS_TERMINAL_LINE = 129;
constexpr unsigned YRB_TIRE_DEREF_LINE = 135;
constexpr unsigned YRB_TIRE_ADD_CHILD_LINE = 627;
constexpr unsigned YRB_TIRE_ADD_TEXT_LINE = 315;
constexpr unsigned YRB_TIRE_DEL_LINE = 650;
constexpr unsigned YRB_TIRE_PATH_SIZE_LINE = 711;
constexpr unsigned YRB_TIRE_PREV_SIZE_LINE = 712;
constexpr unsigned YRB_TIRE_RECORD_PATH_LINE = 669;

// The node of one text: the characters on the way from the root spell it.
// The value exists only while the text is registered (m_szNTerm not 0), so a
// mere prefix costs no value object; the trie constructs and destroys it.
template <class T> struct TTireNode
{
    explicit TTireNode(size_t szChar = 0, TTireNode* pNextSibling = nullptr)
        : m_szChar(szChar), m_pNextSibling(pNextSibling)
    {
    }

    // For terminal nodes only: the copy has the code, count and value, no links.
    TTireNode(const TTireNode& Node) : m_szChar(Node.m_szChar), m_szNTerm(Node.m_szNTerm)
    {
        YRB_VERIFY(m_szNTerm, YRB_TIRE_SOURCE, YRB_TIRE_NODE_COPY_LINE);
        new (static_cast<void*>(&m_Data)) T(Node.m_Data);
    }

    TTireNode& operator=(const TTireNode&) = delete;

    // Leaves the value alone: its lifetime follows the count.
    ~TTireNode() {}

    size_t DecNTerm()
    {
        YRB_VERIFY(m_szNTerm, YRB_TIRE_SOURCE, YRB_TIRE_DEC_N_TERM_LINE);
        if (!--m_szNTerm)
            m_Data.~T();
        return m_szNTerm;
    }

    // A character's code is its byte value, 0 to 255; 0 for the root.
    size_t m_szChar;
    union
    {
        T m_Data;
    };
    TTireNode* m_pFirstChild = nullptr;
    // Siblings are linked in ascending order of code.
    TTireNode* m_pNextSibling = nullptr;
    size_t m_szNTerm = 0;
};

// One definition serves the mutable and the read-only iterator. A null node is
// the invalid iterator. The read-only iterator reports each of its checks 94
// lines further down than the mutable one.
template <class T, bool bConst> class TTireNodeIterator
{
    using TNode = std::conditional_t<bConst, const TTireNode<T>, TTireNode<T>>;
    using TValue = std::conditional_t<bConst, const T, T>;

    static constexpr unsigned Line(unsigned uiLine) { return bConst ? uiLine + 94 : uiLine; }

public:
    explicit TTireNodeIterator(TNode* pNode = nullptr) : m_pNode(pNode) {}

    // A mutable iterator converts to a read-only one, never the reverse.
    template <bool bOtherConst, class = std::enable_if_t<bConst && !bOtherConst>>
    TTireNodeIterator(const TTireNodeIterator<T, bOtherConst>& Iter) : m_pNode(Iter.m_pNode)
    {
    }

    bool IsValid() const { return m_pNode != nullptr; }

    TTireNodeIterator GetFirstChild() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_GET_FIRST_CHILD_LINE));
        return TTireNodeIterator(m_pNode->m_pFirstChild);
    }

    TTireNodeIterator GetNextSibling() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_GET_NEXT_SIBLING_LINE));
        return TTireNodeIterator(m_pNode->m_pNextSibling);
    }

    // Stops at the first greater code: children are sorted.
    TTireNodeIterator FindChild(size_t szChar) const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_FIND_CHILD_LINE));
        TNode* pChild = m_pNode->m_pFirstChild;
        while (pChild && pChild->m_szChar < szChar)
            pChild = pChild->m_pNextSibling;
        return TTireNodeIterator(pChild && pChild->m_szChar == szChar ? pChild : nullptr);
    }

    bool IsLeaf() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_IS_LEAF_LINE));
        return !m_pNode->m_pFirstChild;
    }

    bool IsLastChild() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_IS_LAST_CHILD_LINE));
        return !m_pNode->m_pNextSibling;
    }

    size_t GetChar() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_GET_CHAR_LINE));
        return m_pNode->m_szChar;
    }

    bool IsTerminal() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_IS_TERMINAL_LINE));
        return m_pNode->m_szNTerm != 0;
    }

    TValue& operator*() const
    {
        YRB_VERIFY(IsValid(), YRB_TIRE_SOURCE, Line(YRB_TIRE_DEREF_LINE));
        YRB_VERIFY(IsTerminal(), YRB_TIRE_SOURCE, Line(YRB_TIRE_DEREF_LINE));
        return m_pNode->m_Data;
    }

    TNode* m_pNode;
};

template <class T> using TTireIterator = TTireNodeIterator<T, false>;
template <class T> using TTireConstIterator = TTireNodeIterator<T, true>;

// Maps texts to values through a tree of characters. Nodes come from a block
// heap and never move, so iterators stay valid until their node is freed.
// No locking: each trie has one owner that serialises its use.
template <class T> class TTire
{
public:
    using TIterator = TTireIterator<T>;
    using TConstIterator = TTireConstIterator<T>;
    using TNode = TTireNode<T>;

    TTire()
    {
        m_Heap.Allocate(FIRST_BLOCK_SIZE);
        m_pRoot = NewNode();
    }

    // Starts with an unallocated heap and no root. A copy that fails gives its
    // nodes back before the heap goes, which requires an empty heap.
    TTire(const TTire& Tire)
    {
        try
        {
            *this = Tire;
        }
        catch (...)
        {
            CleanRoot();
            throw;
        }
    }

    // Copies level by level with explicit stacks, so that long texts cannot
    // exhaust the call stack.
    TTire& operator=(const TTire& Tire)
    {
        if (this == &Tire)
            return *this;
        CleanRoot();
        m_Heap.Allocate(FIRST_BLOCK_SIZE);
        try
        {
            CopyNodes(*Tire.m_pRoot);
        }
        catch (...)
        {
            // Out of memory half-way: the trie is left empty, not half copied.
            CleanRoot();
            m_pRoot = NewNode();
            throw;
        }
        return *this;
    }

    ~TTire() { CleanRoot(); }

    void Clear()
    {
        if (!m_Heap.IsAllocated())
            return;
        CleanRoot();
        m_Heap.Allocate(FIRST_BLOCK_SIZE);
        m_pRoot = NewNode();
    }

    TIterator GetRoot() { return TIterator(m_pRoot); }
    TConstIterator GetRoot() const { return TConstIterator(m_pRoot); }

    // The parent's child with the code, created in its sorted place when missing.
    TIterator Add(TIterator Parent, size_t szChar, bool& bAdded)
    {
        YRB_VERIFY(Parent.IsValid(), YRB_TIRE_SOURCE, YRB_TIRE_ADD_CHILD_LINE);
        TNode** ppLink = &Parent.m_pNode->m_pFirstChild;
        while (*ppLink && (*ppLink)->m_szChar < szChar)
            ppLink = &(*ppLink)->m_pNextSibling;
        bAdded = !*ppLink || (*ppLink)->m_szChar != szChar;
        if (bAdded)
        {
            TNode* pNew = NewNode(szChar, *ppLink);
            *ppLink = pNew;
        }
        return TIterator(*ppLink);
    }

    // Registers the text once more. bAdded tells whether it was not registered
    // before; the caller stores the value through the iterator. The empty text
    // registers the root.
    TIterator Add(const char* pText, bool& bAdded)
    {
        YRB_VERIFY(pText, YRB_TIRE_SOURCE, YRB_TIRE_ADD_TEXT_LINE);
        bAdded = false;
        TIterator Node = GetRoot();
        bool bChildAdded;
        for (; *pText; ++pText)
            Node = Add(Node, CharCode(*pText), bChildAdded);
        TNode* pNode = Node.m_pNode;
        // Constructed before counting, so that a throwing constructor leaves
        // the node as it was.
        if (!pNode->m_szNTerm)
            new (static_cast<void*>(&pNode->m_Data)) T();
        ++pNode->m_szNTerm;
        bAdded = pNode->m_szNTerm == 1;
        return Node;
    }

    // The node of the whole text, which may be a mere prefix of registered
    // texts: valid but not terminal then.
    TConstIterator Find(const char* pText) const
    {
        TConstIterator Node = GetRoot();
        for (; *pText && Node.IsValid(); ++pText)
            Node = Node.FindChild(CharCode(*pText));
        return Node;
    }

    TIterator Find(const char* pText)
    {
        return TIterator(const_cast<TNode*>(std::as_const(*this).Find(pText).m_pNode));
    }

    bool Has(const char* pText) const
    {
        TConstIterator Node = Find(pText);
        return Node.IsValid() && Node.IsTerminal();
    }

    // Takes one registration back and frees the nodes that became useless:
    // from the deepest up, those neither terminal nor with children.
    void Del(const char* pText)
    {
        YRB_VERIFY(Has(pText), YRB_TIRE_SOURCE, YRB_TIRE_DEL_LINE);
        TPath Path;
        TNode* pNode = RecordPath(reinterpret_cast<const unsigned char*>(pText), Path);
        pNode->DecNTerm();
        Path.VerifyArrays();
        for (size_t szI = Path.GetN(); szI > 0; --szI)
        {
            TNode* pStep = Path.GetNode(szI - 1);
            // A kept node keeps its parent alive.
            if (pStep->m_szNTerm || pStep->m_pFirstChild)
                break;
            *Path.GetPrev(szI - 1) = pStep->m_pNextSibling;
            FreeNode(pStep);
        }
    }

    // Frees the node and its whole subtree, values included, without
    // unlinking it from its parent. Recurses once per character.
    void Clean(TIterator Node)
    {
        TNode* pNode = Node.m_pNode;
        for (TNode* pChild = pNode->m_pFirstChild; pChild;)
        {
            TNode* pNext = pChild->m_pNextSibling;
            Clean(TIterator(pChild));
            pChild = pNext;
        }
        if (pNode->m_szNTerm)
        {
            pNode->m_Data.~T();
            pNode->m_szNTerm = 0;
        }
        FreeNode(pNode);
    }

protected:
    static constexpr size_t FIRST_BLOCK_SIZE = 32;

    TPersistentFixedItemHeap<TNode> m_Heap;
    TNode* m_pRoot = nullptr;

private:
    // The nodes on a text's path and the links that point at them. Texts of
    // up to 64 characters stay in the fixed buffers and take no memory.
    class TPath
    {
    public:
        void Record(TNode* pNode, TNode** ppPrev)
        {
            if (szN == BUFFER_SIZE)
                MoveBuffersToArrays();
            if (szN < BUFFER_SIZE)
            {
                BufferPath[szN] = pNode;
                BufferPrev[szN] = ppPrev;
            }
            else
            {
                ArrayPath.Add(1) = pNode;
                ArrayPrev.Add(1) = ppPrev;
            }
            ++szN;
        }

        void VerifyArrays() const
        {
            if (!UsesArrays())
                return;
            YRB_VERIFY(ArrayPath.GetN() == szN, YRB_TIRE_SOURCE, YRB_TIRE_PATH_SIZE_LINE);
            YRB_VERIFY(ArrayPrev.GetN() == szN, YRB_TIRE_SOURCE, YRB_TIRE_PREV_SIZE_LINE);
        }

        size_t GetN() const { return szN; }
        TNode* GetNode(size_t szI) const { return UsesArrays() ? ArrayPath[szI] : BufferPath[szI]; }
        TNode** GetPrev(size_t szI) const
        {
            return UsesArrays() ? ArrayPrev[szI] : BufferPrev[szI];
        }

    private:
        static constexpr size_t BUFFER_SIZE = 64;

        bool UsesArrays() const { return szN > BUFFER_SIZE; }

        void MoveBuffersToArrays()
        {
            ArrayPath.SetN(BUFFER_SIZE, false);
            ArrayPrev.SetN(BUFFER_SIZE, false);
            for (size_t szI = 0; szI < BUFFER_SIZE; ++szI)
            {
                ArrayPath[szI] = BufferPath[szI];
                ArrayPrev[szI] = BufferPrev[szI];
            }
        }

        TNode* BufferPath[BUFFER_SIZE];
        TNode** BufferPrev[BUFFER_SIZE];
        TArray<TNode*, true> ArrayPath;
        TArray<TNode**, true> ArrayPrev;
        size_t szN = 0;
    };

    static size_t CharCode(char c) { return static_cast<unsigned char>(c); }

    template <class... TArgs> TNode* NewNode(const TArgs&... Args)
    {
        TNode* pSlot = m_Heap.AllocateItem();
        try
        {
            return new (static_cast<void*>(pSlot)) TNode(Args...);
        }
        catch (...)
        {
            m_Heap.FreeItem(pSlot);
            throw;
        }
    }

    // A terminal node brings its value along; any other only its code.
    TNode* CopyNode(const TNode& Source)
    {
        return Source.m_szNTerm ? NewNode(Source) : NewNode(Source.m_szChar);
    }

    void FreeNode(TNode* pNode)
    {
        pNode->~TNode();
        m_Heap.FreeItem(pNode);
    }

    void CleanRoot()
    {
        if (!m_pRoot)
            return;
        Clean(GetRoot());
        m_pRoot = nullptr;
    }

    // Records, for each character, the node reached and the link pointing at
    // it; returns the text's node. Codes are taken as unsigned bytes.
    TNode* RecordPath(const unsigned char* pText, TPath& Path)
    {
        TNode* pNode = m_pRoot;
        for (; *pText; ++pText)
        {
            TNode** ppPrev = &pNode->m_pFirstChild;
            TNode* pNode2 = *ppPrev;
            while (pNode2 && pNode2->m_szChar < (size_t)*pText)
            {
                ppPrev = &pNode2->m_pNextSibling;
                pNode2 = *ppPrev;
            }
            YRB_VERIFY(pNode2 && pNode2->m_szChar <= (size_t)*pText, YRB_TIRE_SOURCE,
                       YRB_TIRE_RECORD_PATH_LINE);
            Path.Record(pNode2, ppPrev);
            pNode = pNode2;
        }
        return pNode;
    }

    // Pre-order, one sibling group at a time: the two stacks walk the source
    // and the copy in step, as both have the same shape.
    void CopyNodes(const TNode& SourceRoot)
    {
        m_pRoot = CopyNode(SourceRoot);
        TArray<const TNode*, true> SourceStack;
        TArray<TNode*, true> CopyStack;
        SourceStack.Add(1) = &SourceRoot;
        CopyStack.Add(1) = m_pRoot;
        while (SourceStack.GetN())
        {
            CopyChildren(*SourceStack[SourceStack.GetLast()], *CopyStack[CopyStack.GetLast()]);
            Advance(SourceStack);
            Advance(CopyStack);
        }
    }

    void CopyChildren(const TNode& Source, TNode& Copy)
    {
        TNode** ppLink = &Copy.m_pFirstChild;
        for (const TNode* pChild = Source.m_pFirstChild; pChild; pChild = pChild->m_pNextSibling)
        {
            *ppLink = CopyNode(*pChild);
            ppLink = &(*ppLink)->m_pNextSibling;
        }
    }

    // To the top's first child, else to the next sibling of the top or of the
    // nearest node below it on the stack that has one.
    template <class TNodePtr> static void Advance(TArray<TNodePtr, true>& Stack)
    {
        TNodePtr pFirstChild = Stack[Stack.GetLast()]->m_pFirstChild;
        if (pFirstChild)
        {
            Stack.Add(1) = pFirstChild;
            return;
        }
        while (Stack.GetN())
        {
            TNodePtr& pTop = Stack[Stack.GetLast()];
            if (pTop->m_pNextSibling)
            {
                pTop = pTop->m_pNextSibling;
                return;
            }
            Stack.DelNoFix(Stack.GetLast(), Stack.GetN());
        }
    }
};

#endif
