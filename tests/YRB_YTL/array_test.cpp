/*
 * Checks how TArray manages its count, its capacity and the lifetime of its elements. TInts builds
 * int arrays with a chosen count and capacity, so the capacity rules are tested from known states,
 * and ExpectInts compares the contents. TTracked elements write their construction, destruction
 * and assignment to a static log, from which the ArrayOfObjects tests read the order of events.
 * The last tests cover failed allocations and the fatal checks on misuse.
 */
#include "YRB_YTL/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Exposes the capacity and lets the death tests break the invariant that
// every resizing operation checks.
template <class T, bool bBasicType> class TInspectedArray : public TArray<T, bBasicType>
{
public:
    using TArray<T, bBasicType>::TArray;

    size_t GetNAllocated() const { return this->m_szNAllocated; }
    // Leaves the count one above the capacity, for example 3 in a block of 2, which FixAllocation
    // and SetN treat as fatal.
    void BreakCount() { this->m_szN = this->m_szNAllocated + 1; }
};

class TInts : public TInspectedArray<int, true>
{
public:
    using TInspectedArray::TInspectedArray;

    // Elements 0, 1, ... szN - 1 in a block of the given capacity.
    TInts(size_t szN, size_t szNAllocated)
    {
        // SetN rounds the capacity up to a power of two, so szNAllocated must be 0 or a power of
        // two to be met exactly. TInts(5, 16) fills 0 to 15 and then keeps 0 to 4 in the block of
        // 16.
        SetN(szNAllocated, false);
        for (size_t szI = 0; szI < szNAllocated; ++szI)
            (*this)[szI] = static_cast<int>(szI);
        // Needs szN <= szNAllocated. Lowering the count with SetN would not do here, because that
        // also refits the capacity.
        DelNoFix(szN, szNAllocated);
    }
};

void ExpectInts(const TInts& Ints, const std::vector<int>& Expected)
{
    ASSERT_EQ(Expected.size(), Ints.GetN());
    for (size_t szI = 0; szI < Expected.size(); ++szI)
        EXPECT_EQ(Expected[szI], Ints[szI]) << "index " << szI;
}

TEST(Array, AppendingOneByOneDoublesTheCapacity)
{
    // The block grows only when the count passes it: the third append needs 3 and gets 4, the
    // fourth still fits, the fifth gets 8.
    const size_t Expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    TInts Ints;
    for (size_t szI = 0; szI < std::size(Expected); ++szI)
    {
        Ints.Add(1) = static_cast<int>(szI * 10);
        EXPECT_EQ(Expected[szI], Ints.GetNAllocated()) << "after " << szI + 1 << " appends";
    }
    ExpectInts(Ints, {0, 10, 20, 30, 40, 50, 60, 70, 80});
}

TEST(Array, SetNCapacityRules)
{
    struct TCase
    {
        size_t szN, szNAllocated, szNewN;
        bool bFix;
        size_t szExpectedNAllocated;
    };
    // The capacity becomes the smallest power of two that holds the new count, or 0 for an empty
    // array, when bFix is set, when the count falls or when the block is too small. Otherwise it
    // stays: 2 of 16 grown to 9 keeps 16, while the same array set to 3 with bFix drops to 4.
    const TCase Cases[] = {
        {0, 0, 5, false, 8}, {0, 0, 5, true, 8},  {2, 16, 9, false, 16}, {2, 16, 3, true, 4},
        {3, 4, 1, false, 1}, {5, 16, 5, true, 8}, {5, 16, 5, false, 16}, {0, 8, 0, false, 8},
        {0, 8, 0, true, 0},  {0, 0, 0, true, 0},  {3, 4, 0, false, 0},   {1, 1, 2, false, 2},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "count " << Case.szN << ", capacity " << Case.szNAllocated << ", SetN("
                     << Case.szNewN << ", " << Case.bFix << ")");
        TInts Ints(Case.szN, Case.szNAllocated);
        int* pData = Ints.SetN(Case.szNewN, Case.bFix);
        EXPECT_EQ(Case.szNewN, Ints.GetN());
        EXPECT_EQ(Case.szExpectedNAllocated, Ints.GetNAllocated());
        EXPECT_EQ(Ints.GetDataPtr(), pData);
        EXPECT_EQ(Case.szExpectedNAllocated == 0, pData == nullptr);
        for (size_t szI = 0; szI < std::min(Case.szN, Case.szNewN); ++szI)
            EXPECT_EQ(static_cast<int>(szI), Ints[szI]);
    }
}

TEST(Array, FixAllocationKeepsTheSmallestFittingPowerOfTwo)
{
    struct TCase
    {
        size_t szN, szNAllocated, szExpectedNAllocated;
    };
    const TCase Cases[] = {{5, 16, 8}, {4, 16, 4}, {9, 16, 16}, {1, 4, 1}, {0, 8, 0}, {0, 0, 0}};
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "count " << Case.szN << ", capacity " << Case.szNAllocated);
        TInts Ints(Case.szN, Case.szNAllocated);
        Ints.FixAllocation();
        EXPECT_EQ(Case.szN, Ints.GetN());
        EXPECT_EQ(Case.szExpectedNAllocated, Ints.GetNAllocated());
        EXPECT_EQ(Case.szExpectedNAllocated == 0, Ints.GetDataPtr() == nullptr);
    }
}

TEST(Array, NewAndEmptiedArraysOwnNoStorage)
{
    TInts Fresh;
    TInts Zero(0);
    TInts Cleared(3, 4);
    Cleared.SetN(0, true);
    for (const TInts* pInts : {&Fresh, &Zero, &Cleared})
    {
        EXPECT_EQ(0u, pInts->GetN());
        EXPECT_EQ(0u, pInts->GetNAllocated());
        EXPECT_EQ(nullptr, pInts->GetDataPtr());
    }
    TInts Five(5);
    EXPECT_EQ(5u, Five.GetN());
    EXPECT_EQ(8u, Five.GetNAllocated());
}

TEST(Array, DelNoFixMovesTheTailAndKeepsTheStorage)
{
    struct TCase
    {
        size_t szFirst, szLast;
        std::vector<int> Expected;
    };
    // The range is half-open: {1, 3} removes indices 1 and 2 and moves the values 3 and 4 down. An
    // empty range is accepted, even {5, 5} just past the last element.
    const TCase Cases[] = {{1, 3, {0, 3, 4}}, {0, 5, {}},           {2, 2, {0, 1, 2, 3, 4}},
                           {3, 5, {0, 1, 2}}, {0, 1, {1, 2, 3, 4}}, {5, 5, {0, 1, 2, 3, 4}}};
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "DelNoFix(" << Case.szFirst << ", " << Case.szLast << ")");
        TInts Ints(5, 8);
        const int* pData = Ints.GetDataPtr();
        Ints.DelNoFix(Case.szFirst, Case.szLast);
        ExpectInts(Ints, Case.Expected);
        EXPECT_EQ(8u, Ints.GetNAllocated());
        EXPECT_EQ(pData, Ints.GetDataPtr());
    }
}

TEST(Array, StackPushAndPop)
{
    TInts Stack;
    for (int iValue : {7, 8, 9})
        Stack.Add(1) = iValue;
    EXPECT_EQ(2u, Stack.GetLast());
    EXPECT_EQ(1u, Stack.GetPreLast());
    // GetLast gives an index, not an element, so with three values this is DelNoFix(2, 3), which
    // removes the 9.
    Stack.DelNoFix(Stack.GetLast(), Stack.GetN());
    ExpectInts(Stack, {7, 8});
    EXPECT_EQ(4u, Stack.GetNAllocated());
    Stack.FixAllocation();
    EXPECT_EQ(2u, Stack.GetNAllocated());
}

TEST(Array, CopyFitsTheCapacityToTheCount)
{
    const TInts Source(5, 16);
    // A copy takes its capacity from the source's count, not from its block: 5 of 16 becomes 5 of
    // 8.
    TInts Copy(Source);
    ExpectInts(Copy, {0, 1, 2, 3, 4});
    EXPECT_EQ(8u, Copy.GetNAllocated());

    TInts Assigned(20, 32);
    Assigned = Source;
    ExpectInts(Assigned, {0, 1, 2, 3, 4});
    EXPECT_EQ(8u, Assigned.GetNAllocated());

    Assigned = TInts();
    EXPECT_EQ(0u, Assigned.GetN());
    EXPECT_EQ(nullptr, Assigned.GetDataPtr());
}

TEST(Array, EnsureNNeverShrinks)
{
    TInts Ints(5, 16);
    EXPECT_EQ(Ints.GetDataPtr(), Ints.EnsureN(3));
    EXPECT_EQ(5u, Ints.GetN());
    EXPECT_EQ(16u, Ints.GetNAllocated());

    // When EnsureN has to raise the count it also refits the block: 6 elements would fit in the
    // 16, yet the capacity drops to 8.
    Ints.EnsureN(6);
    EXPECT_EQ(6u, Ints.GetN());
    EXPECT_EQ(8u, Ints.GetNAllocated());
}

TEST(Array, ZeroingTouchesOnlyTheGivenElements)
{
    TInts Ints(5, 8);
    Ints.ZeroData(1, 3);
    ExpectInts(Ints, {0, 0, 0, 3, 4});
    Ints.ZeroData(4, 4);
    ExpectInts(Ints, {0, 0, 0, 3, 4});
    Ints.ZeroData();
    ExpectInts(Ints, {0, 0, 0, 0, 0});

    TInts Empty;
    Empty.ZeroData();
    Empty.ZeroData(0, 0);
    EXPECT_EQ(nullptr, Empty.GetDataPtr());
}

TEST(Array, SetNAndZeroNewDataZeroesOnlyGrownElements)
{
    TInts Ints(3, 4);
    // Index 0 already holds 0, so without this value a wrong zeroing of it would go unseen.
    Ints[0] = 11;
    Ints.SetNAndZeroNewData(6, false);
    ExpectInts(Ints, {11, 1, 2, 0, 0, 0});
    EXPECT_EQ(8u, Ints.GetNAllocated());

    Ints.SetNAndZeroNewData(2, false);
    ExpectInts(Ints, {11, 1});
    EXPECT_EQ(2u, Ints.GetNAllocated());

    Ints.SetNAndZeroNewData(2, true);
    ExpectInts(Ints, {11, 1});
}

TEST(Array, SortOrdersThroughTheComparison)
{
    TInts Ints;
    for (int iValue : {5, -3, 9, 0, 5, -7})
        Ints.Add(1) = iValue;
    Ints.Sort(CompareQSortFunction<int>);
    ExpectInts(Ints, {-7, -3, 0, 5, 5, 9});

    TInts Empty;
    Empty.Sort(CompareQSortFunction<int>);
    EXPECT_EQ(nullptr, Empty.GetDataPtr());
}

TEST(Array, CompareQSortFunctionFollowsTheQSortConvention)
{
    const double Values[] = {1.5, 2.5};
    EXPECT_LT(CompareQSortFunction<double>(&Values[0], &Values[1]), 0);
    EXPECT_GT(CompareQSortFunction<double>(&Values[1], &Values[0]), 0);
    EXPECT_EQ(0, CompareQSortFunction<double>(&Values[1], &Values[1]));
}

TEST(Array, SortExchangesObjectElementsBitwise)
{
    using TRow = TArray<int, true>;
    TArray<TRow> Rows;
    for (int iLength : {3, 1, 2})
    {
        // The reference holds through the inner loop because only Row's own block grows there. The
        // next Rows.Add may move the rows.
        TRow& Row = Rows.Add(1);
        for (int iI = 0; iI < iLength; ++iI)
            Row.Add(1) = iLength;
    }
    Rows.Sort(
        [](const void* p1, const void* p2)
        {
            // The counts are cast before the subtraction, since a size_t difference would wrap
            // instead of going negative.
            return static_cast<int>(static_cast<const TRow*>(p1)->GetN()) -
                   static_cast<int>(static_cast<const TRow*>(p2)->GetN());
        });
    for (size_t szI = 0; szI < Rows.GetN(); ++szI)
    {
        ASSERT_EQ(szI + 1, Rows[szI].GetN());
        // Each row is filled with its own length, so its last element shows that the row kept its
        // own block through the exchanges.
        EXPECT_EQ(static_cast<int>(szI + 1), Rows[szI][szI]);
    }
}

TEST(Array, ObjectFloatsStartAtZero)
{
    TArray<float> Floats(3);
    Floats.SetN(7, false);
    for (size_t szI = 0; szI < Floats.GetN(); ++szI)
        EXPECT_EQ(0.0f, Floats[szI]);
}

// Records every construction, destruction and assignment of the elements.
// Never copy-constructed: the array moves its elements bitwise.
struct TTracked
{
    static std::vector<std::string> Log;
    static int iNextId;
    static int iThrowAtId;

    int m_iId;

    // The id is used up before the throw, and a failed object leaves no entry, since its
    // destructor does not run either.
    TTracked() : m_iId(iNextId++)
    {
        if (m_iId == iThrowAtId)
            throw m_iId;
        Log.push_back("new " + std::to_string(m_iId));
    }
    TTracked(const TTracked&) = delete;
    ~TTracked() { Log.push_back("delete " + std::to_string(m_iId)); }
    // The id is not copied, so after an assignment it still tells which object sits in the slot.
    TTracked& operator=(const TTracked& Other)
    {
        Log.push_back("assign " + std::to_string(Other.m_iId) + " to " + std::to_string(m_iId));
        return *this;
    }
};

std::vector<std::string> TTracked::Log;
int TTracked::iNextId;
// Starts as 0, which would make the object with id 0 throw. Tests set it to -1 before creating
// elements.
int TTracked::iThrowAtId;

class ArrayOfObjects : public testing::Test
{
protected:
    using TObjects = TInspectedArray<TTracked, false>;

    ArrayOfObjects()
    {
        TTracked::Log.clear();
        TTracked::iNextId = 0;
        TTracked::iThrowAtId = -1;
    }

    static std::vector<std::string> TakeLog()
    {
        // The swap also empties the shared log, so calling this after the setup leaves only the
        // entries of the step under test.
        std::vector<std::string> Log;
        Log.swap(TTracked::Log);
        return Log;
    }

    static void ExpectIds(const TObjects& Objects, const std::vector<int>& Expected)
    {
        ASSERT_EQ(Expected.size(), Objects.GetN());
        for (size_t szI = 0; szI < Expected.size(); ++szI)
            EXPECT_EQ(Expected[szI], Objects[szI].m_iId) << "index " << szI;
    }
};

using TLog = std::vector<std::string>;

TEST_F(ArrayOfObjects, GrowthConstructsInIndexOrderAndMovesBitwise)
{
    TObjects Objects;
    Objects.SetN(2, false);
    Objects.Add(3);
    // Growing from 2 to 5 elements needs a block of 8, yet ids 0 and 1 leave no delete or assign
    // entry when the block changes.
    EXPECT_EQ(TLog({"new 0", "new 1", "new 2", "new 3", "new 4"}), TakeLog());
    ExpectIds(Objects, {0, 1, 2, 3, 4});
}

TEST_F(ArrayOfObjects, RemovalDestroysFromTheHighestIndexBeforeTheTailMoves)
{
    TObjects Objects(5);
    TakeLog();
    Objects.DelNoFix(1, 3);
    // Indices 1 and 2 are destroyed, the higher first. Ids 3 and 4 then move down without an
    // entry.
    EXPECT_EQ(TLog({"delete 2", "delete 1"}), TakeLog());
    ExpectIds(Objects, {0, 3, 4});

    Objects.SetN(1, false);
    EXPECT_EQ(TLog({"delete 4", "delete 3"}), TakeLog());
}

TEST_F(ArrayOfObjects, DestructionDestroysFromTheHighestIndex)
{
    {
        TObjects Objects(3);
        TakeLog();
    }
    EXPECT_EQ(TLog({"delete 2", "delete 1", "delete 0"}), TakeLog());
}

TEST_F(ArrayOfObjects, AssignmentAssignsElementByElement)
{
    TObjects Source(2);
    TObjects Target(3);
    TakeLog();
    Target = Source;
    // Source holds ids 0 and 1, Target 2 to 4. The surplus element goes first, then the other two
    // are assigned in place.
    EXPECT_EQ(TLog({"delete 4", "assign 0 to 2", "assign 1 to 3"}), TakeLog());
    EXPECT_EQ(2u, Target.GetNAllocated());
}

TEST_F(ArrayOfObjects, SelfAssignmentChangesNothing)
{
    TObjects Objects(5);
    // Leaves 3 elements in a block of 8. A refit would give 4, so the 8 expected below shows that
    // none took place.
    Objects.DelNoFix(3, 5);
    TakeLog();
    const TTracked* pData = Objects.GetDataPtr();
    const TObjects& Same = Objects;
    Objects = Same;
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(pData, Objects.GetDataPtr());
    EXPECT_EQ(8u, Objects.GetNAllocated());
    ExpectIds(Objects, {0, 1, 2});
}

TEST_F(ArrayOfObjects, ThrowingConstructionLeavesOnlyConstructedElements)
{
    TObjects Objects(2);
    // Ids 0 and 1 exist already. SetN builds id 2 and throws at id 3, so the count stops at 3
    // although the block has grown to 8. If the count covered unbuilt elements, the later SetN(0,
    // true) would destroy objects that never existed.
    TTracked::iThrowAtId = 3;
    EXPECT_THROW(Objects.SetN(6, false), int);
    ExpectIds(Objects, {0, 1, 2});
    EXPECT_EQ(8u, Objects.GetNAllocated());
    TakeLog();
    Objects.SetN(0, true);
    EXPECT_EQ(TLog({"delete 2", "delete 1", "delete 0"}), TakeLog());
}

// A failed allocation throws and leaves the array as it was: same elements,
// same block, still destructible (the sanitizers check the latter).
TEST(ArrayMemory, FailedGrowthLeavesTheArrayAsItWas)
{
    struct TCase
    {
        const char* pName;
        void (*pGrow)(TInts&);
    };
    // The first request has a representable byte size but is far too large to be granted. The
    // second overflows when multiplied by the element size. The third overflows earlier, when
    // YRB_NPOS - 1 is added to the count of 3.
    const TCase Cases[] = {
        {"allocator refuses", [](TInts& Ints) { Ints.SetN(YRB_NPOS / sizeof(int) / 2, false); }},
        {"byte size not representable", [](TInts& Ints) { Ints.SetN(YRB_NPOS, false); }},
        {"count wraps", [](TInts& Ints) { Ints.Add(YRB_NPOS - 1); }},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        TInts Ints(3, 4);
        const int* pData = Ints.GetDataPtr();
        EXPECT_THROW(Case.pGrow(Ints), T_YRB_MemoryException);
        ExpectInts(Ints, {0, 1, 2});
        EXPECT_EQ(4u, Ints.GetNAllocated());
        EXPECT_EQ(pData, Ints.GetDataPtr());
    }
}

TEST(ArrayMemory, FailedGrowthOfObjectsConstructsNothing)
{
    // No fixture resets the statics here, so the test does it itself.
    TTracked::Log.clear();
    TTracked::iThrowAtId = -1;
    TArray<TTracked> Objects;
    EXPECT_THROW(Objects.SetN(YRB_NPOS / sizeof(TTracked) / 2, false), T_YRB_MemoryException);
    EXPECT_EQ(0u, Objects.GetN());
    EXPECT_EQ(nullptr, Objects.GetDataPtr());
    EXPECT_TRUE(TTracked::Log.empty());
}

TEST(ArrayDeathTest, MisuseIsFatal)
{
    TInts Empty;
    TInts One(1, 1);
    TInts Five(5, 8);
    // EXPECT_DEATH runs its statement in a child process, so the same arrays serve all the checks.
    // Ranges are held against the count, not the capacity: an end of 6 is fatal for 5 elements in
    // a block of 8.
    EXPECT_DEATH(Empty.GetLast(), "GetLast.*m_szN >= 1");
    EXPECT_DEATH(One.GetPreLast(), "GetPreLast.*m_szN >= 2");
    EXPECT_DEATH(Five.DelNoFix(3, 2), "DelNoFix.*szFirst <= szLast && szLast <= m_szN");
    EXPECT_DEATH(Five.DelNoFix(4, 6), "DelNoFix.*szFirst <= szLast && szLast <= m_szN");
    EXPECT_DEATH(Five.ZeroData(3, 2), "ZeroData.*szFirst <= szLast && szLast <= m_szN");
    EXPECT_DEATH(Five.ZeroData(0, 6), "ZeroData.*szFirst <= szLast && szLast <= m_szN");
}

TEST(ArrayDeathTest, CountAboveCapacityIsFatal)
{
    // Broken is created inside the statement, so the array with the bad count exists only in the
    // child process.
    EXPECT_DEATH(
        {
            TInts Broken(2, 2);
            Broken.BreakCount();
            Broken.FixAllocation();
        },
        "FixAllocation.*m_szN <= m_szNAllocated");
    EXPECT_DEATH(
        {
            TInts Broken(2, 2);
            Broken.BreakCount();
            Broken.SetN(1, false);
        },
        "SetN.*m_szN <= m_szNAllocated");
}

} // namespace
