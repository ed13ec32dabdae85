#ifndef YRB_YTL_PERSISTENT_FIXED_ITEM_HEAP_H
#define YRB_YTL_PERSISTENT_FIXED_ITEM_HEAP_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/exceptions.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_PERSISTENT_FIXED_ITEM_HEAP_SOURCE = "YRB_YTL/persistent_fixed_item_heap";
constexpr int YRB_PERSISTENT_FIXED_ITEM_HEAP_RELEASE_LINE = 148;

// Hands out slots for items of one type from blocks that never move, each
// block twice as large as the one before. Returned slots go onto a free list
// and are reused last-freed first; memory goes back to the general heap only
// when the whole heap is released. The caller constructs and destroys the
// items in their slots.
template <class T> class TPersistentFixedItemHeap
{
    // Blocks come from malloc, whose alignment bounds the items'.
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned items are not supported");

public:
    TPersistentFixedItemHeap() = default;
    TPersistentFixedItemHeap(const TPersistentFixedItemHeap&) = delete;
    TPersistentFixedItemHeap& operator=(const TPersistentFixedItemHeap&) = delete;
    ~TPersistentFixedItemHeap() { Release(); }

    // Takes no memory yet: the first block is allocated by the first item.
    void Allocate(size_t szFirstBlockSize)
    {
        Release();
        m_szBlockSize = szFirstBlockSize;
        m_pFreeList = nullptr;
        m_szN = 0;
    }

    void Release()
    {
        if (!IsAllocated())
            return;
        YRB_VERIFY(!m_szN, YRB_PERSISTENT_FIXED_ITEM_HEAP_SOURCE,
                   YRB_PERSISTENT_FIXED_ITEM_HEAP_RELEASE_LINE);
        for (size_t szI = m_Blocks.GetN(); szI > 0; --szI)
        {
            free(m_Blocks[szI - 1]);
            m_Blocks[szI - 1] = nullptr;
        }
        m_Blocks.SetN(0, true);
        m_pFreeList = nullptr;
        m_szBlockSize = 0;
    }

    bool IsAllocated() const { return m_szBlockSize != 0; }
    bool IsEmpty() const { return !m_szN; }
    // The number of slots in use.
    size_t GetN() const { return m_szN; }

    // The slot is uninitialised.
    T* AllocateItem()
    {
        if (!m_pFreeList)
            m_pFreeList = AddBlock();
        void* pSlot = m_pFreeList;
        m_pFreeList = NextFreeSlot(pSlot);
        ++m_szN;
        return static_cast<T*>(pSlot);
    }

    // The caller has destroyed the item in the slot.
    void FreeItem(T* pItem)
    {
        void* pSlot = static_cast<void*>(pItem);
        NextFreeSlot(pSlot) = m_pFreeList;
        m_pFreeList = pSlot;
        --m_szN;
    }

protected:
    // A slot holds the item or, while free, the address of the next free slot.
    static constexpr size_t SLOT_SIZE = (sizeof(T) + 7) / 8 * 8;

    size_t m_szBlockSize = 0;
    TArray<void*, true> m_Blocks;
    void* m_pFreeList = nullptr;
    size_t m_szN = 0;

private:
    static void*& NextFreeSlot(void* pSlot) { return *static_cast<void**>(pSlot); }

    // Returns the first slot of a new block whose slots are chained in address
    // order. On failure the heap is left as it was.
    void* AddBlock()
    {
        // A heap without a block size (never allocated, or released) has no
        // room for an item: a block of no slots would be handed out as one.
        if (!m_szBlockSize || m_szBlockSize > YRB_NPOS / SLOT_SIZE)
            throw T_YRB_MemoryException();
        const size_t szBytes = m_szBlockSize * SLOT_SIZE;
        char* pBlock = static_cast<char*>(malloc(szBytes));
        if (!pBlock)
            throw T_YRB_MemoryException();
        try
        {
            m_Blocks.Add(1) = pBlock;
        }
        catch (...)
        {
            free(pBlock);
            throw;
        }
        memset(pBlock, 0, szBytes);
        for (size_t szOffset = 0; szOffset + SLOT_SIZE < szBytes; szOffset += SLOT_SIZE)
            NextFreeSlot(pBlock + szOffset) = pBlock + szOffset + SLOT_SIZE;
        // The zero fill already ended the chain at the last slot.
        m_szBlockSize *= 2;
        return pBlock;
    }
};

#endif
