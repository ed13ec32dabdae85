/*
 * Exercises g_TLS_Storage, which gives each thread its own item for a reserved type index. The
 * fixture reserves two counting types, the tests take items through GetItem, and the live counters
 * then show which items were made or deleted. Indexes come from one shared stack of types, so they
 * must be freed last first, and a freed index variable turns back into YRB_NPOS. A block guard on
 * a thread ends the life of that thread's items. Tests with a second thread use promises to fix
 * the order of steps.
 */
#include "YRB_YTL/tls_storage.h"

#include "YRB_YTL/common_tls_item.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/file_table.h"
#include "YRB_YTL/string_tls_item.h"
#include "YRB_YTL/ytl_tls_item.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace
{

// One item type per template argument, counting its live items, so that a
// test sees exactly which items the storage created and deleted.
template <int iType> class TCountedItem : public T_TLS_Storage::TItem
{
public:
    TCountedItem() { ++ms_iLive; }
    ~TCountedItem() override { --ms_iLive; }

    static T_TLS_Storage::TItem* Creator() { return new TCountedItem; }

    // Atomic because second threads make and delete items while the main thread reads the count.
    // Each template argument has its own counter, so TItemA and TItemB never mix.
    static inline std::atomic<int> ms_iLive{0};
};

typedef TCountedItem<0> TItemA;
typedef TCountedItem<1> TItemB;

// Reserves two test types after the library's own and frees them again in
// stack order. The guard releases the main thread's items after each test.
class TLS_Storage : public testing::Test
{
protected:
    void SetUp() override
    {
        // A takes the lower index and B the one above it, which is why TearDown has to free B
        // before A.
        m_szIndexA = g_TLS_Storage.ReserveItemType(TItemA::Creator);
        m_szIndexB = g_TLS_Storage.ReserveItemType(TItemB::Creator);
    }

    void TearDown() override
    {
        // An index is still YRB_NPOS if its reservation did not complete, and passing YRB_NPOS to
        // FreeItemType is fatal.
        if (m_szIndexB != YRB_NPOS)
            g_TLS_Storage.FreeItemType(m_szIndexB);
        if (m_szIndexA != YRB_NPOS)
            g_TLS_Storage.FreeItemType(m_szIndexA);
    }

    // Destroyed with the fixture object, so it ends only after TearDown has freed both types.
    TOuterBlockGuard m_Guard;
    size_t m_szIndexA = YRB_NPOS;
    size_t m_szIndexB = YRB_NPOS;
};

using TLS_StorageDeathTest = TLS_Storage;

TEST(TLS_StorageReservation, LibraryTypesComeFirstThenTheCommonModulesTypes)
{
    // Both indexes are set before any test reserves a type. This test does without the fixture,
    // whose two types would occupy the indexes 2 and 3 expected below.
    EXPECT_EQ(T_YTL_TLS_Item::ms_szIndex, 0u);
    EXPECT_EQ(TStringTLS_Item::s_szIndex, 1u);

    // As the common device module reserves and frees its two types.
    TCommonTLS_Item::ReserveItemType();
    TFileTableTLS_Item::ms_szIndex = g_TLS_Storage.ReserveItemType(TFileTableTLS_Item::Creator);
    EXPECT_EQ(TCommonTLS_Item::ms_szIndex, 2u);
    EXPECT_EQ(TFileTableTLS_Item::ms_szIndex, 3u);
    {
        // The inner block ends the guard before the types are freed.
        TOuterBlockGuard Guard;
        auto& FileTable =
            static_cast<TFileTableTLS_Item&>(g_TLS_Storage.GetItem(TFileTableTLS_Item::ms_szIndex));
        EXPECT_EQ(FileTable.m_dwData, 0u);
    }
    // Index 3 goes before index 2, as only the highest reserved index may be freed.
    g_TLS_Storage.FreeItemType(TFileTableTLS_Item::ms_szIndex);
    TCommonTLS_Item::FreeItemType();
    EXPECT_EQ(TFileTableTLS_Item::ms_szIndex, YRB_NPOS);
    EXPECT_EQ(TCommonTLS_Item::ms_szIndex, YRB_NPOS);
}

TEST_F(TLS_Storage, EachThreadHasItsOwnItemOfAType)
{
    T_TLS_Storage::TItem& MainItem = g_TLS_Storage.GetItem(m_szIndexA);
    EXPECT_EQ(&MainItem, &g_TLS_Storage.GetItem(m_szIndexA));
    // Two lookups, one live item: the second call found the first one's item and did not run the
    // creator again.
    EXPECT_EQ(TItemA::ms_iLive, 1);

    // ItemTaken makes pOtherItem readable here without a race. Compared keeps the other thread,
    // and with it its item, alive until the addresses and the count have been checked.
    std::promise<void> ItemTaken;
    std::promise<void> Compared;
    T_TLS_Storage::TItem* pOtherItem = nullptr;
    std::thread Other(
        [&]
        {
            // Ends when the lambda returns, so the item is already deleted once join comes back.
            TOuterBlockGuard Guard;
            pOtherItem = &g_TLS_Storage.GetItem(m_szIndexA);
            EXPECT_EQ(pOtherItem, &g_TLS_Storage.GetItem(m_szIndexA));
            ItemTaken.set_value();
            Compared.get_future().wait();
        });
    ItemTaken.get_future().wait();
    EXPECT_NE(pOtherItem, &MainItem);
    EXPECT_EQ(TItemA::ms_iLive, 2);
    Compared.set_value();
    Other.join();

    EXPECT_EQ(TItemA::ms_iLive, 1) << "the thread's guard deletes its items";
}

TEST_F(TLS_Storage, TypeReservedAfterTheThreadsArrayIsReachable)
{
    // Uses the storage on this thread before the late type exists, so the lookup below needs an
    // index that was not reserved at the thread's first access.
    g_TLS_Storage.GetItem(m_szIndexB);
    size_t szLate = g_TLS_Storage.ReserveItemType(TCountedItem<2>::Creator);

    T_TLS_Storage::TItem& Late = g_TLS_Storage.GetItem(szLate);
    // The cast succeeds only if the creator registered for this very index made the item.
    EXPECT_NE(dynamic_cast<TCountedItem<2>*>(&Late), nullptr);
    EXPECT_EQ(&Late, &g_TLS_Storage.GetItem(szLate));

    // The guard is still open here, so the count of 0 below comes from freeing the type and not
    // from the end of the block.
    g_TLS_Storage.FreeItemType(szLate);
    EXPECT_EQ(szLate, YRB_NPOS);
    EXPECT_EQ(TCountedItem<2>::ms_iLive, 0);
}

TEST_F(TLS_Storage, FreeingTheLastTypeDeletesItsItemsOfEveryThread)
{
    g_TLS_Storage.GetItem(m_szIndexA);
    g_TLS_Storage.GetItem(m_szIndexB);

    std::promise<void> ItemTaken;
    std::promise<void> TypeFreed;
    std::thread Other(
        [&]
        {
            TOuterBlockGuard Guard;
            g_TLS_Storage.GetItem(m_szIndexA);
            g_TLS_Storage.GetItem(m_szIndexB);
            ItemTaken.set_value();
            // The thread keeps its array but does not use the type while it is freed.
            TypeFreed.get_future().wait();
        });
    ItemTaken.get_future().wait();
    EXPECT_EQ(TItemB::ms_iLive, 2);

    // A copy is needed because FreeItemType overwrites the variable passed to it with YRB_NPOS.
    const size_t szFreed = m_szIndexB;
    // Called on the main thread, yet it deletes the waiting thread's item too: the count of B
    // drops from 2 to 0 while both items of A remain.
    g_TLS_Storage.FreeItemType(m_szIndexB);
    EXPECT_EQ(m_szIndexB, YRB_NPOS);
    EXPECT_EQ(TItemB::ms_iLive, 0);
    EXPECT_EQ(TItemA::ms_iLive, 2) << "the other types' items stay";

    TypeFreed.set_value();
    Other.join();

    // The freed index is handed out again and its slot starts empty.
    m_szIndexB = g_TLS_Storage.ReserveItemType(TItemB::Creator);
    // Freeing took the top entry off the type stack, so the next reservation gets the same number.
    EXPECT_EQ(m_szIndexB, szFreed);
    g_TLS_Storage.GetItem(m_szIndexB);
    EXPECT_EQ(TItemB::ms_iLive, 1);
}

// A thread that starts (and takes its items) while the main thread reserves
// and frees types, as a receiver thread does while the modules start.
TEST_F(TLS_Storage, ItemsAreTakenSafelyWhileTypesAreReservedAndFreed)
{
    std::atomic<bool> bStop(false);
    std::thread Other(
        [&]
        {
            while (!bStop)
            {
                // A new guard in each pass makes the thread create and delete its item over and
                // over, instead of once for the whole loop.
                TOuterBlockGuard Guard;
                g_TLS_Storage.GetItem(m_szIndexA);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        // With the fixture's types at 2 and 3, each round takes the indexes 4 to 7 and frees them
        // from 7 down to 4.
        size_t szIndexes[4];
        for (size_t& szIndex : szIndexes)
            szIndex = g_TLS_Storage.ReserveItemType(TCountedItem<3>::Creator);
        for (int j = 3; j >= 0; --j)
            g_TLS_Storage.FreeItemType(szIndexes[j]);
    }
    // The thread must be finished before TearDown, since it uses type A until it stops.
    bStop = true;
    Other.join();
    EXPECT_EQ(TCountedItem<3>::ms_iLive, 0);
}

TEST_F(TLS_Storage, CreatorThatThrowsLeavesTheSlotEmpty)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // enclosing function.
    static bool s_bFail;
    struct TFlaky
    {
        static T_TLS_Storage::TItem* Creator()
        {
            if (s_bFail)
                throw T_YRB_MemoryException();
            return new TCountedItem<3>;
        }
    };
    s_bFail = true;
    size_t szFlaky = g_TLS_Storage.ReserveItemType(TFlaky::Creator);

    EXPECT_THROW(g_TLS_Storage.GetItem(szFlaky), T_YRB_MemoryException);
    // The next GetItem can succeed only if it runs the creator again, so a count of 1 shows that
    // the failed call left nothing behind in the slot.
    s_bFail = false;
    g_TLS_Storage.GetItem(szFlaky);
    EXPECT_EQ(TCountedItem<3>::ms_iLive, 1);

    g_TLS_Storage.FreeItemType(szFlaky);
    EXPECT_EQ(TCountedItem<3>::ms_iLive, 0);
}

TEST_F(TLS_Storage, CleanThreadChainOfAThreadWithoutItemsDoesNothing)
{
    g_TLS_Storage.GetItem(m_szIndexA);
    // This thread has neither a guard nor an item. The call must cope with that and leave the main
    // thread's item alone.
    std::thread([] { g_TLS_Storage.CleanThreadChain(); }).join();
    EXPECT_EQ(TItemA::ms_iLive, 1);
}

TEST_F(TLS_StorageDeathTest, BrokenInvariantsAreFatal)
{
    // Index A lies below B and is therefore not the last one. Each death statement runs in a child
    // process, so the indexes here stay valid for TearDown.
    EXPECT_DEATH(g_TLS_Storage.FreeItemType(m_szIndexA),
                 "szIndex != YRB_NPOS && szIndex == m_ItemCreators.GetN\\(\\) - 1");
    size_t szNone = YRB_NPOS;
    EXPECT_DEATH(g_TLS_Storage.FreeItemType(szNone),
                 "szIndex != YRB_NPOS && szIndex == m_ItemCreators.GetN\\(\\) - 1");
    // One past B is the first index not reserved.
    EXPECT_DEATH(g_TLS_Storage.GetItem(m_szIndexB + 1), "szIndex < m_ItemCreators.GetN\\(\\)");
    EXPECT_DEATH(g_TLS_Storage.ReserveItemType(nullptr), "pCreator");
    EXPECT_DEATH(T_YTL_TLS_Item::ReserveItemType(), "ms_szIndex == YRB_NPOS");
    // The first call passes and the second finds the index already set. Both happen in the child,
    // so the type stays unreserved in the parent.
    EXPECT_DEATH(
        {
            TCommonTLS_Item::ReserveItemType();
            TCommonTLS_Item::ReserveItemType();
        },
        "ms_szIndex == YRB_NPOS");
}

} // namespace
