/*
 * Checks a heap that hands out equal slots from growing blocks, mostly by comparing item addresses
 * with block addresses. TInspectedHeap opens the block list and the block size to the tests, and
 * the fixture records what Take hands out so that TearDown can give it back while the heap still
 * exists. The tests outside the fixture build their own heaps, for slot rounding, failed block
 * allocation and release with items in use.
 */
#include "YRB_YTL/persistent_fixed_item_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Exposes the blocks so that their sizes and order can be checked.
template <class T> class TInspectedHeap : public TPersistentFixedItemHeap<T>
{
public:
    using TPersistentFixedItemHeap<T>::SLOT_SIZE;

    // This is the size of the next block, not of the newest one: it is 32 after Allocate(32) with
    // no block yet, and 128 once the 33rd item has opened the second block of 64.
    size_t GetBlockSize() const { return this->m_szBlockSize; }
    size_t GetNBlocks() const { return this->m_Blocks.GetN(); }
    const void* GetBlock(size_t szI) const { return this->m_Blocks[szI]; }
};

template <size_t szSize> struct TBytes
{
    char m_Bytes[szSize];
};

using TItem = TBytes<12>;
using THeap = TInspectedHeap<TItem>;

// Holds the items handed out, so that every test gives them back before the
// heap is released (which requires an empty heap).
class PersistentFixedItemHeapTest : public testing::Test
{
protected:
    void TearDown() override { FreeAll(); }

    // Items are kept in the order they were taken, which ExpectFillBlock needs to turn an index
    // into an expected address.
    TItem* Take()
    {
        m_Items.push_back(m_Heap.AllocateItem());
        return m_Items.back();
    }

    void Take(size_t szN)
    {
        for (size_t szI = 0; szI < szN; ++szI)
            Take();
    }

    void FreeAll()
    {
        for (TItem* pItem : m_Items)
            m_Heap.FreeItem(pItem);
        // Without this, TearDown would free the same items again after a test that calls FreeAll
        // itself.
        m_Items.clear();
    }

    static uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

    // Items szFirst to szLast - 1 lie one slot apart, starting at the block.
    void ExpectFillBlock(size_t szFirst, size_t szLast, size_t szBlock) const
    {
        // For ExpectFillBlock(32, 96, 1), item index 33 must lie one slot after the start of block
        // 1, that is 16 bytes for the 12-byte TItem. The failure message counts items from one.
        for (size_t szI = szFirst; szI < szLast; ++szI)
            EXPECT_EQ(Address(m_Heap.GetBlock(szBlock)) + (szI - szFirst) * THeap::SLOT_SIZE,
                      Address(m_Items[szI]))
                << "item " << szI + 1;
    }

    THeap m_Heap;
    std::vector<TItem*> m_Items;
};

TEST_F(PersistentFixedItemHeapTest, NewHeapIsNotAllocatedAndReleaseDoesNothing)
{
    EXPECT_FALSE(m_Heap.IsAllocated());
    EXPECT_TRUE(m_Heap.IsEmpty());
    m_Heap.Release();
    EXPECT_FALSE(m_Heap.IsAllocated());
    EXPECT_EQ(0u, m_Heap.GetNBlocks());
}

TEST_F(PersistentFixedItemHeapTest, AllocateTakesNoMemoryUntilTheFirstItem)
{
    m_Heap.Allocate(32);
    EXPECT_TRUE(m_Heap.IsAllocated());
    EXPECT_TRUE(m_Heap.IsEmpty());
    EXPECT_EQ(0u, m_Heap.GetNBlocks());
    EXPECT_EQ(32u, m_Heap.GetBlockSize());
}

TEST_F(PersistentFixedItemHeapTest, BlocksDoubleAndAreHandedOutInAddressOrder)
{
    m_Heap.Allocate(32);
    // One item more than the first block holds, so the second block is opened for a single item
    // and the next size has doubled twice, from 32 to 128.
    Take(33);
    EXPECT_EQ(2u, m_Heap.GetNBlocks());
    EXPECT_EQ(128u, m_Heap.GetBlockSize());
    EXPECT_EQ(33u, m_Heap.GetN());
    ExpectFillBlock(0, 32, 0);
    ExpectFillBlock(32, 33, 1);

    // The second block holds 64: the 97th item opens the third.
    Take(63);
    EXPECT_EQ(2u, m_Heap.GetNBlocks());
    Take();
    EXPECT_EQ(3u, m_Heap.GetNBlocks());
    EXPECT_EQ(256u, m_Heap.GetBlockSize());
    ExpectFillBlock(32, 96, 1);
    ExpectFillBlock(96, 97, 2);
}

TEST_F(PersistentFixedItemHeapTest, FreedSlotsAreReusedLastFreedFirst)
{
    m_Heap.Allocate(4);
    Take(3);
    TItem* pFirst = m_Items[0];
    TItem* pSecond = m_Items[1];
    // The second item is freed before the first, so a queue would hand out pSecond next, while the
    // expected stack order gives pFirst.
    m_Heap.FreeItem(pSecond);
    m_Heap.FreeItem(pFirst);
    // Both pointers are already freed and have to leave the list, or TearDown would free them
    // again.
    m_Items.erase(m_Items.begin(), m_Items.begin() + 2);
    EXPECT_EQ(1u, m_Heap.GetN());

    EXPECT_EQ(pFirst, Take());
    EXPECT_EQ(pSecond, Take());
    // Then the block's untouched slot.
    EXPECT_EQ(Address(pFirst) + 3 * THeap::SLOT_SIZE, Address(Take()));
    EXPECT_EQ(1u, m_Heap.GetNBlocks());
    EXPECT_EQ(4u, m_Heap.GetN());
}

TEST_F(PersistentFixedItemHeapTest, ItemsKeepTheirContentsWhileOthersComeAndGo)
{
    // Starting at two, the blocks hold 2, 4 and 8 items, so seven items spread over three blocks
    // and the contents are checked across block borders.
    m_Heap.Allocate(2);
    Take(7);
    for (size_t szI = 0; szI < m_Items.size(); ++szI)
        std::fill(std::begin(m_Items[szI]->m_Bytes), std::end(m_Items[szI]->m_Bytes),
                  static_cast<char>('a' + szI));
    // Free every other item and take new ones into their slots.
    for (size_t szI = 0; szI < m_Items.size(); szI += 2)
        m_Heap.FreeItem(m_Items[szI]);
    // The new pointers take the even places, so that the list again holds just live items and the
    // odd places keep their original ones.
    for (size_t szI = 0; szI < m_Items.size(); szI += 2)
        m_Items[szI] = m_Heap.AllocateItem();
    Take(5);

    // Items 1, 3 and 5 were never freed and must still be full of 'b', 'd' and 'f'. All 12 bytes
    // are compared, so a write from a neighbouring slot would show.
    for (size_t szI = 1; szI < 7; szI += 2)
        EXPECT_EQ(std::string(12, static_cast<char>('a' + szI)),
                  std::string(m_Items[szI]->m_Bytes, sizeof(m_Items[szI]->m_Bytes)));
    EXPECT_EQ(12u, m_Heap.GetN());
}

TEST_F(PersistentFixedItemHeapTest, AllocateOnAnEmptyHeapStartsOver)
{
    m_Heap.Allocate(32);
    Take(40);
    // Allocate demands an empty heap, so the 40 items go back first. The two blocks they used
    // still exist at this point, and Allocate has to drop them.
    FreeAll();
    m_Heap.Allocate(2);
    EXPECT_EQ(0u, m_Heap.GetNBlocks());
    EXPECT_EQ(2u, m_Heap.GetBlockSize());

    Take(3);
    EXPECT_EQ(2u, m_Heap.GetNBlocks());
    ExpectFillBlock(0, 2, 0);
    ExpectFillBlock(2, 3, 1);
}

TEST_F(PersistentFixedItemHeapTest, ReleaseFreesTheBlocksAndTheHeapCanBeAllocatedAgain)
{
    m_Heap.Allocate(8);
    Take(9);
    FreeAll();
    m_Heap.Release();
    EXPECT_FALSE(m_Heap.IsAllocated());
    EXPECT_EQ(0u, m_Heap.GetNBlocks());

    m_Heap.Allocate(8);
    Take();
    EXPECT_EQ(1u, m_Heap.GetNBlocks());
}

// Measures the slot size from outside: with room for two items in the first block, the first two
// addresses of a fresh heap differ by exactly one slot. Both items are freed before the return
// because the destructor requires an empty heap.
template <class T> size_t SlotDistance()
{
    TPersistentFixedItemHeap<T> Heap;
    Heap.Allocate(2);
    T* pFirst = Heap.AllocateItem();
    T* pSecond = Heap.AllocateItem();
    const size_t szDistance =
        static_cast<size_t>(reinterpret_cast<char*>(pSecond) - reinterpret_cast<char*>(pFirst));
    Heap.FreeItem(pSecond);
    Heap.FreeItem(pFirst);
    return szDistance;
}

TEST(PersistentFixedItemHeap, SlotIsTheItemSizeRoundedUpToEightBytes)
{
    EXPECT_EQ(8u, SlotDistance<char>());
    EXPECT_EQ(8u, SlotDistance<TBytes<8>>());
    EXPECT_EQ(16u, SlotDistance<TBytes<9>>());
    EXPECT_EQ(16u, SlotDistance<TBytes<12>>());
    EXPECT_EQ(24u, SlotDistance<TBytes<17>>());
    EXPECT_EQ(16u, SlotDistance<long double>());
}

TEST(PersistentFixedItemHeapMemory, BlockThatCannotBeHadThrowsAndLeavesTheHeapAsItWas)
{
    // The second row asks for 2^50 slots of 8 bytes each, 2^53 bytes in all. size_t can still
    // express that, so this request fails for lack of memory and not in the size calculation.
    const std::pair<const char*, size_t> Cases[] = {
        {"never allocated", 0},
        {"more than the general heap has", size_t(1) << 50},
        {"byte size beyond size_t", YRB_NPOS / 4},
    };
    for (const auto& [pName, szBlockSize] : Cases)
    {
        SCOPED_TRACE(pName);
        TInspectedHeap<char> Heap;
        // The zero row skips Allocate, so AllocateItem meets a heap that was never set up and must
        // throw as well.
        if (szBlockSize)
            Heap.Allocate(szBlockSize);
        EXPECT_THROW(Heap.AllocateItem(), T_YRB_MemoryException);
        EXPECT_TRUE(Heap.IsEmpty());
        EXPECT_EQ(0u, Heap.GetNBlocks());
        // A failed attempt must not double the size, or the next attempt would ask for even more
        // than the one that failed.
        EXPECT_EQ(szBlockSize, Heap.GetBlockSize());
    }
}

TEST(PersistentFixedItemHeapDeathTest, ReleasingWithItemsInUseEndsTheProcess)
{
    // The destructor row does nothing on purpose: its assertion has to fire when the heap goes out
    // of scope at the end of the death statement.
    const std::pair<const char*, std::function<void(TPersistentFixedItemHeap<int>&)>> Cases[] = {
        {"Release", [](TPersistentFixedItemHeap<int>& Heap) { Heap.Release(); }},
        {"Allocate", [](TPersistentFixedItemHeap<int>& Heap) { Heap.Allocate(32); }},
        {"destructor", [](TPersistentFixedItemHeap<int>&) {}},
    };
    for (const auto& [pName, Operation] : Cases)
    {
        SCOPED_TRACE(pName);
        // The statement runs in a child process, so the heap is built inside it and the item that
        // is never freed does not reach the test process.
        EXPECT_DEATH(
            {
                TPersistentFixedItemHeap<int> Heap;
                Heap.Allocate(32);
                Heap.AllocateItem();
                Operation(Heap);
            },
            "YRB_YTL/persistent_fixed_item_heap:[0-9]+: .*Assertion `!m_szN' failed");
    }
}

} // namespace
